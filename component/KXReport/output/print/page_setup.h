#pragma once
// The page setup dialog: printer, paper, orientation and size, bin, margins, columns, title
// and print options of one TKXPageSetting that the form owns. On OK it selects the printer and
// paper on KXPrinter and offers to move margins that lie outside the printable area.
#include "core/printer/paper.h"
#include "output/controls/spin_edit.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TKXPageImage;

class TKXPageSetupForm : public QDialog {
    Q_OBJECT
  public:
    explicit TKXPageSetupForm(QWidget* parent = nullptr);
    ~TKXPageSetupForm() override;

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QComboBox* cmbPrinterNames;
    QComboBox* cmbPaperNames;
    QGroupBox* GroupBox2;
    QLabel* imgPortrait;
    QLabel* imgLandScape;
    QRadioButton* rdbPortrait;
    QRadioButton* rdbLandscape;
    QCheckBox* chkUnlimitedHeight;
    QLineEdit* edtTitle;
    QWidget* TabSheet4;
    QListWidget* lstBinNames;
    QWidget* TabSheet2;
    QGroupBox* GroupBox3;
    QGroupBox* GroupBox5;
    QWidget* TabSheet3;
    QCheckBox* chkPrintToPrevPage;
    QCheckBox* chkDoublePass;
    QCheckBox* chkTaoda;
    QCheckBox* chkColorPrint;
    QCheckBox* chkNewPage;
    QCheckBox* chkConvertNulls;
    QCheckBox* chkPageMode; // read and written by the callers only
    QGroupBox* grbPreview;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    TKXPageImage* PageImage;
    std::unique_ptr<TKXPageSetting> Setting;
    bool Updating = false;
    TKXPrinterInfo* PrinterInfo = nullptr; // borrowed: the printer chosen in the dialog
    TKXSpinEdit* HeightEdit;
    TKXSpinEdit* WidthEdit;
    TKXSpinEdit* TopEdit;
    TKXSpinEdit* BottomEdit;
    TKXSpinEdit* LeftEdit;
    TKXSpinEdit* RightEdit;
    TKXSpinEdit* ColumnCountEdit;
    TKXSpinEdit* ColumnGapEdit;

    // Loads Setting into the controls and shows the dialog modally; true for OK.
    bool Execute();
    // The same for prepared pages, which have no columns and no unlimited height.
    bool ExecuteForPreview();

    // OK first takes the edits into Setting and checks the margins against the paper and the
    // printer.
    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreatePaperTab();
    void CreateBinTab();
    void CreateMarginTab();
    void CreateOptionsTab();
    void LoadSetting();
    void FormShow();
    void cmbPrinterNamesChange();
    void cmbPaperNamesChange();
    void rdbPortraitClick();
    void SizeEdited();
    void MarginEdited();
    // An edit that was left: the size edits store the size, the title its text, the others
    // redraw the page.
    void EditLeft(QObject* edit);
    void FinishEditing();
    void Refresh();
    void RedrawPage();
    void StoreSize();
    bool CancelFocused() const;
    bool IsCustomPaper() const;
    void btnOKClick();
    bool MarginsFitPaper();
    void FormCloseQuery();
};

// Runs the page setup on a copy of `setting` and, on OK, writes the result back, with the
// printer list index chosen and the page-order switch. False (nothing changed) on Cancel.
bool KXExecutePageSetup(TKXPageSetting& setting, int& printerIndex, bool& pageMode, bool forPreview = false);
