#pragma once
// The options dialog of the spreadsheet export: file, page range, pages per worksheet, frames,
// pictures and whether the file is opened or mailed afterwards.
#include "output/export/image_options.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TKXXLSExport;

class TKXXLSExportForm : public QDialog, public TKXExportImageOptions {
  public:
    explicit TKXXLSExportForm(TKXXLSExport& filter, QWidget* parent = nullptr);

    // Fills the controls from the filter and shows the dialog: 1 when confirmed (the choices are
    // then the filter's), 2 when cancelled.
    int Edit();

    QLabel* Label1;
    QLineEdit* edtExportFileName;
    QPushButton* btnFileName;
    QGroupBox* GroupBox1;
    QRadioButton *rdbPrintAll, *rbdPrintCurPage, *rbdPrintPages;
    QLineEdit* edtPages;
    QGroupBox* GroupBox2;
    QLineEdit* edPages;
    QSpinBox* UpDown2;
    QCheckBox *chkWYB, *chkExportFrames, *chkShowAfterGenerate;
    QCheckBox* cbxEmail;
    QPushButton *btnOK, *btnCancel;

  protected:
    // Escape and the window's close box answer as Cancel does.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TKXXLSExport& FFilter;

    QWidget* BuildRange();
    QWidget* BuildOptions();
    void Fill();
    void Store();
    void ChooseFile();
};
