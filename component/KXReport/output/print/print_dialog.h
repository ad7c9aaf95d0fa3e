#pragma once
// The print dialog: the printer (with what the spooler tells about it and the driver's own
// settings dialog), the pages, copies and collation, a scale in percent or to a paper, the
// print offsets and the background and colour switches. It changes only the printer index of
// the printer it is given; everything else the caller reads back, most simply as one
// TKXPrintSettings value through KXExecutePrintDialog.
#include "output/controls/spin_edit.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/ansi_string.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TKXPrinter;

enum TKXPageChoice { kxpcAll, kxpcCurrentPage, kxpcPageList };

// What the report's print routines hand the dialog and read back from it.
struct TKXPrintSettings {
    // --- in and out ---
    int Copies = 1;
    bool Collate = true;
    bool Taoda = false; // print without the background picture
    bool ColorPrint = true;
    int PrintOffsetTop = 0; // thousandths of a millimetre
    int PrintOffsetLeft = 0;
    // --- in ---
    bool AllowCurrentPage = true; // the preview offers its current page, the report does not
    int PageCount = 0;            // the prepared pages; 0 when not known yet
    // --- out ---
    int Scale = 100;         // percent
    int ScalePaperSize = -1; // the paper to fit every page to; -1 for none
    int ScalePaperWidth = 0; // tenths of a millimetre, portrait
    int ScalePaperHeight = 0;
    TKXPageChoice PageChoice = kxpcAll;
    AnsiString PageText;         // the page list, when PageChoice is kxpcPageList
    int PageSet = 0;             // 0 all pages, 1 odd pages, 2 even pages
    bool PrinterChanged = false; // the driver's settings dialog was confirmed
};

class TKXPrintDialogForm : public QDialog {
    Q_OBJECT
  public:
    explicit TKXPrintDialogForm(QWidget* parent = nullptr);
    ~TKXPrintDialogForm() override;

    QGroupBox* GroupBox1;
    QComboBox* cmbPrinters;
    QPushButton* btnPrinterProp;
    QLabel* lblStatus;
    QLabel* lblType;
    QLabel* lblPosition;
    QLabel* lblCommon;
    QCheckBox* chkTaoda;
    QCheckBox* chkColorPrint;
    QGroupBox* GroupBox2;
    QRadioButton* rdbPrintAll;
    QRadioButton* rbdPrintCurPage;
    QRadioButton* rbdPrintPapges;
    QLineEdit* edtPages;
    QGroupBox* GroupBox3;
    QLabel* imgCollate;
    QCheckBox* chkCollate;
    QLabel* Label5;
    QComboBox* cmbPrintAll;
    QGroupBox* GroupBox4;
    QComboBox* cmbScalePapers;
    QGroupBox* GroupBox5;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    int SavedPrinterIndex = 0;
    TKXSpinEdit* ScaleEdit;
    TKXSpinEdit* OffsetTopEdit;
    TKXSpinEdit* OffsetLeftEdit;
    int PrintOffsetTop = 0; // thousandths of a millimetre
    int PrintOffsetLeft = 0;
    TKXSpinEdit* CopiesEdit;
    bool PrinterChanged = false;
    TKXPrinter* Printer = nullptr; // borrowed; set before showing
    // The prepared pages the page list is checked against; 0 when not known.
    int PageCount = 0;

    void SetCopies(int value);
    // At least 1: no copies would print nothing while the job reports success.
    int GetCopies() const;
    // Percent: 1 at least, 100 when the edit cannot be read.
    int GetScale() const;
    // paperSize -1 when no paper is chosen, else the chosen paper's id and portrait size.
    void GetScalePaper(int& width, int& height, int& paperSize) const;
    // Refills the four printer labels for the printer selected on Printer.
    void ShowPrinterInfo();

    // The settings' inputs into the controls, and the controls read back.
    void LoadSettings(const TKXPrintSettings& settings);
    TKXPrintSettings ReadSettings(const TKXPrintSettings& base) const;

    // Ends the dialog; OK first checks the page text and the printer, others restore the
    // printer that was selected when the dialog was shown.
    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateControls();
    void CreatePrinterGroup();
    void CreatePagesGroup();
    void CreateCopiesGroup();
    void CreateScaleAndOffsetGroups();
    void FormShow();
    void cmbPrintersChange();
    void btnPrinterPropClick();
    void chkCollateClick();
    void OffsetChange(QObject* Sender);
    bool FormCloseQuery();
    bool PrinterStillThere();
    // The printer list index of a combo item, and back: the virtual printer is never offered.
    static int ListIndexOfItem(int item);
    static int ItemOfListIndex(int index);
};

// Shows the print dialog for `printer` (or, with `show` false, only fills it and reads it back,
// as a report that prints without asking does) and returns true with `settings` filled when it
// ends with OK. Cancel leaves the printer and `settings` as they were.
bool KXExecutePrintDialog(TKXPrinter& printer, TKXPrintSettings& settings, bool show = true);
