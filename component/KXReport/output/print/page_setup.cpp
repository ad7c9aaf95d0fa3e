/*
 * Runs the page setup dialog on a private copy of a page setting and hands the copy back only on
 * OK. Paper size, orientation, bin and title go into the copy as they are edited, and Refresh then
 * shows the copy in the controls again; margins, columns and check boxes stay in their controls
 * until btnOKClick collects them. The Updating flag keeps changes made by the code from being
 * taken for the user's. On OK the pending edit is stored first, then the controls are read, and
 * done checks the margins against the paper and the printer before the dialog closes.
 */
#include "output/print/page_setup.h"

#include "core/base/ui_helpers.h"
#include "core/base/units.h"
#include "core/printer/printer.h"
#include "output/controls/dialog_support.h"
#include "output/print/page_image.h"
#include "platform/rtl/codepage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <cmath>

namespace {

// Margins moved into the printable area keep this much room from its edge, in millimetres.
constexpr double MarginAllowance = 2.5;
// Held as UTF-8 in the source, so it is shown through QString::fromUtf8, unlike the texts fetched
// by number from the string table.
const char* const MarginsExceedPaper = "页边距超出了纸张大小，请减小页边距或选择更大的纸张。";

// A minimum below zero marks a margin or gap, which gets steps of 0.1; the page size edits pass 0
// and keep the step the edit comes with.
TKXSpinEdit* LengthEdit(QWidget* parent, int x, int y, int width, double minimum) {
    auto* edit = KXPlaced(new TKXSpinEdit(parent), x, y, width, 21);
    edit->SetValueType(kxvtFloat);
    edit->SetMinValue(minimum);
    if (minimum < 0) edit->SetIncrement(0.1);
    return edit;
}

// A sheet with a large "A" standing upright or lying on its side.
QPixmap OrientationPicture(bool landscape) {
    const QSize size = landscape ? QSize(32, 26) : QSize(26, 32);
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // The outline is drawn one pixel past the given width and height, so both are reduced by one
    // to keep it inside the picture.
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    QFont font("Times New Roman");
    font.setPixelSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, "A");
    return picture;
}

// Rounds to nearest, with exact halves going to the even neighbour in the default rounding mode:
// 2.5 gives 2 and 3.5 gives 4.
int Rounded(double value) {
    return static_cast<int>(std::nearbyint(value));
}

// Printer pixels to millimetres, rounded to 0.1.
double UnprintableMillimetres(int pixels, int pixelsPerInch) {
    // Without a resolution no edge can be worked out; 0 then lets every margin that is not
    // negative pass.
    if (pixelsPerInch <= 0) return 0;
    // Multiplying by 10 before rounding and dividing after keeps one decimal: 100 pixels at 600
    // per inch are about 4.23 mm and give 4.2.
    return std::nearbyint(pixels / double(pixelsPerInch) / KXInchesPerMillimetre * 10) / 10;
}

} // namespace

// PageControl1 must exist before the tabs are created, since each adds itself to it. The preview
// group belongs to the dialog, not to a tab, and is created after PageControl1, so it lies above
// it and stays visible whichever tab is open.
TKXPageSetupForm::TKXPageSetupForm(QWidget* parent)
    : QDialog(parent), Setting(std::make_unique<TKXPageSetting>()) {
    KXSetupDialog(*this, 45390, 494, 280);
    PageControl1 = KXPlaced(new QTabWidget(this), 4, 6, 483, 240);
    CreatePaperTab();
    CreateBinTab();
    CreateMarginTab();
    CreateOptionsTab();
    PageControl1->setCurrentWidget(TabSheet1);
    grbPreview = KXPlaced(new QGroupBox(KXText(45399), this), 281, 42, 197, 156);
    PageImage = new TKXPageImage(grbPreview);
    PageImage->setGeometry(5, 20, grbPreview->width() - 10, grbPreview->height() - 30);
    btnOK = KXPlaced(new QPushButton(KXText(47000), this), 324, 252, 75, 23);
    btnOK->setDefault(true);
    btnCancel = KXPlaced(new QPushButton(KXText(47001), this), 412, 252, 75, 23);
    // The order matters: FinishEditing stores the edit still in hand, btnOKClick moves the
    // remaining controls into Setting, and done then checks the margins found there.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        CallGuarded([this] {
            FinishEditing();
            btnOKClick();
        });
        done(mrOk);
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TKXPageSetupForm::~TKXPageSetupForm() = default;

void TKXPageSetupForm::CreatePaperTab() {
    TabSheet1 = new QWidget;
    PageControl1->addTab(TabSheet1, KXText(45391));
    KXMakeLabel(TabSheet1, 45371, 11, 5);
    cmbPrinterNames = KXPlaced(new QComboBox(TabSheet1), 12, 20, 241, 21);
    // The activated signal comes only from a choice by the user, so filling the box or setting its
    // index in code does not run the handler.
    connect(cmbPrinterNames, &QComboBox::activated, this, KXGuarded([this] { cmbPrinterNamesChange(); }));
    KXMakeLabel(TabSheet1, 45395, 12, 45);
    cmbPaperNames = KXPlaced(new QComboBox(TabSheet1), 12, 60, 241, 21);
    connect(cmbPaperNames, &QComboBox::activated, this, KXGuarded([this] { cmbPaperNamesChange(); }));
    KXMakeLabel(TabSheet1, 45396, 12, 90);
    KXMakeLabel(TabSheet1, 45397, 12, 114);
    WidthEdit = LengthEdit(TabSheet1, 79, 86, 86, 0);
    HeightEdit = LengthEdit(TabSheet1, 79, 110, 86, 0);
    for (TKXSpinEdit* edit : {WidthEdit, HeightEdit}) {
        edit->installEventFilter(this);
        // The arrows take effect at once, while typed text waits for the event filter to see the
        // edit lose focus.
        edit->OnTopClick = edit->OnBottomClick = [this](QObject*) { SizeEdited(); };
    }
    GroupBox2 = KXPlaced(new QGroupBox(KXText(45392), TabSheet1), 12, 134, 239, 56);
    imgPortrait = KXPlaced(new QLabel(GroupBox2), 20, 17, 26, 32);
    imgPortrait->setPixmap(OrientationPicture(false));
    imgLandScape = KXPlaced(new QLabel(GroupBox2), 17, 20, 32, 26);
    imgLandScape->setPixmap(OrientationPicture(true));
    imgLandScape->hide();
    rdbPortrait = KXPlaced(new QRadioButton(KXText(45393), GroupBox2), 76, 15, 85, 17);
    rdbLandscape = KXPlaced(new QRadioButton(KXText(45394), GroupBox2), 76, 35, 85, 17);
    // One handler serves both buttons. It hangs on clicked, which setChecked does not emit, so
    // Refresh can set them without calling it.
    for (QRadioButton* button : {rdbPortrait, rdbLandscape})
        connect(button, &QRadioButton::clicked, this, KXGuarded([this] { rdbPortraitClick(); }));
    chkUnlimitedHeight = KXPlaced(new QCheckBox(KXText(45413), TabSheet1), 12, 194, 221, 17);
    KXMakeLabel(TabSheet1, 45372, 275, 173);
    edtTitle = KXPlaced(new QLineEdit(TabSheet1), 275, 187, 194, 21);
    edtTitle->installEventFilter(this);
}

void TKXPageSetupForm::CreateBinTab() {
    TabSheet4 = new QWidget;
    PageControl1->addTab(TabSheet4, KXText(45411));
    KXMakeLabel(TabSheet4, 45412, 12, 5);
    lstBinNames = KXPlaced(new QListWidget(TabSheet4), 12, 20, 241, 93);
    // A click on the row already shown also chooses it: a bin the printer lacks shows as its first.
    const auto binChosen = KXGuarded([this] {
        // Refilling the list or selecting a row from code also signals a row change; Updating
        // keeps that out of Setting->Bin, and a cleared list gives row -1.
        const int row = lstBinNames->currentRow();
        if (!Updating && row >= 0 && PrinterInfo) Setting->Bin = PrinterInfo->GetBinId(row);
    });
    connect(lstBinNames, &QListWidget::currentRowChanged, this, binChosen);
    connect(lstBinNames, &QListWidget::itemClicked, this, binChosen);
}

void TKXPageSetupForm::CreateMarginTab() {
    TabSheet2 = new QWidget;
    PageControl1->addTab(TabSheet2, KXText(45398));
    GroupBox3 = KXPlaced(new QGroupBox(KXText(45398), TabSheet2), 12, 8, 229, 119);
    KXMakeLabel(GroupBox3, 45401, 8, 19);
    KXMakeLabel(GroupBox3, 45403, 8, 43);
    KXMakeLabel(GroupBox3, 45400, 8, 67);
    KXMakeLabel(GroupBox3, 45402, 8, 93);
    // The very low minimum allows negative margins to be entered.
    TopEdit = LengthEdit(GroupBox3, 119, 21, 105, -2147483647);
    BottomEdit = LengthEdit(GroupBox3, 119, 44, 105, -2147483647);
    LeftEdit = LengthEdit(GroupBox3, 119, 68, 105, -2147483647);
    RightEdit = LengthEdit(GroupBox3, 119, 92, 105, -2147483647);
    for (TKXSpinEdit* edit : {TopEdit, BottomEdit, LeftEdit, RightEdit})
        edit->OnTopClick = edit->OnBottomClick = [this](QObject*) { MarginEdited(); };
    GroupBox5 = KXPlaced(new QGroupBox(KXText(45408), TabSheet2), 12, 131, 229, 77);
    KXMakeLabel(GroupBox5, 45409, 8, 24);
    KXMakeLabel(GroupBox5, 45410, 8, 52);
    ColumnCountEdit = KXPlaced(new TKXSpinEdit(GroupBox5), 119, 21, 105, 21);
    ColumnCountEdit->SetMinValue(1);
    ColumnGapEdit = LengthEdit(GroupBox5, 119, 51, 105, -2147483647);
    // Leaving one of these edits only redraws the page; their values are read when OK is pressed.
    for (TKXSpinEdit* edit : {TopEdit, BottomEdit, LeftEdit, RightEdit, ColumnCountEdit, ColumnGapEdit})
        edit->installEventFilter(this);
}

void TKXPageSetupForm::CreateOptionsTab() {
    TabSheet3 = new QWidget;
    PageControl1->addTab(TabSheet3, KXText(45405));
    auto* options = KXPlaced(new QGroupBox(KXText(45406), TabSheet3), 12, 12, 229, 157);
    auto box = [options](int text, int y, int width) {
        return KXPlaced(new QCheckBox(KXText(text), options), 8, y, width, 17);
    };
    chkPrintToPrevPage = box(45407, 14, 181);
    chkDoublePass = box(45374, 31, 181);
    chkTaoda = box(45375, 48, 181);
    chkColorPrint = box(45369, 64, 181);
    chkNewPage = box(45368, 81, 217);
    chkConvertNulls = box(45415, 98, 217);
    chkPageMode = box(45270, 114, 217);
}

// --- executing -----------------------------------------------------------------------------------

bool TKXPageSetupForm::Execute() {
    LoadSetting();
    return ShowModalDialog(*this) == mrOk;
}

// The disabled column edits and the hidden check box are still loaded and read back on OK, so the
// setting keeps its values for them.
bool TKXPageSetupForm::ExecuteForPreview() {
    ColumnCountEdit->setEnabled(false);
    ColumnGapEdit->setEnabled(false);
    chkUnlimitedHeight->hide();
    return Execute();
}

// Margins and column gap are millimetres in the setting and centimetres in the edits, so 15
// becomes 1.5. Title, printer and paper follow in FormShow, and chkPageMode is filled by
// KXExecutePageSetup because it is not part of the setting.
void TKXPageSetupForm::LoadSetting() {
    chkPrintToPrevPage->setChecked(Setting->PrintToPrevPage);
    chkDoublePass->setChecked(Setting->DoublePass);
    chkUnlimitedHeight->setChecked(Setting->UnlimitedHeight);
    chkTaoda->setChecked(Setting->Taoda);
    chkColorPrint->setChecked(Setting->ColorPrint);
    chkNewPage->setChecked(Setting->AutoPageLength);
    chkConvertNulls->setChecked(Setting->ConvertNulls);
    ColumnCountEdit->SetValue(Setting->ColumnCount);
    ColumnGapEdit->SetValue(Setting->ColumnGap / 10);
    TopEdit->SetValue(Setting->MarginTop / 10);
    BottomEdit->SetValue(Setting->MarginBottom / 10);
    LeftEdit->SetValue(Setting->MarginLeft / 10);
    RightEdit->SetValue(Setting->MarginRight / 10);
}

void TKXPageSetupForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. Running FormShow again then would put the printer choice back to the current
    // printer.
    if (event->spontaneous()) return;
    KXCentreOnScreen(*this);
    CallGuarded([this] { FormShow(); });
}

void TKXPageSetupForm::FormShow() {
    if (ColumnCountEdit->Value() < 1) ColumnCountEdit->SetValue(1);
    cmbPrinterNames->clear();
    TKXPrinterList& list = KXPrinterList();
    {
        // The lock is held while the names are copied, as the list is shared.
        CriticalSectionGuard guard(list.Lock);
        for (int i = 0; i < list.Printers.Count(); ++i)
            cmbPrinterNames->addItem(cp936::ToUnicode(list.Printers.Strings(i)));
    }
    cmbPrinterNames->setCurrentIndex(KXPrinter().PrinterIndex);
    edtTitle->setText(cp936::ToUnicode(Setting->Title));
    // Setting the index does not emit activated, so the handler is called directly to fill the
    // papers and bins and do the first Refresh.
    cmbPrinterNamesChange();
}

// --- handlers ------------------------------------------------------------------------------------

void TKXPageSetupForm::cmbPrinterNamesChange() {
    // With no printer information the lists and the setting stay as they are, and Refresh does
    // nothing until a printer that has it is chosen.
    PrinterInfo = KXPrinterList().GetPrinterInfo(cmbPrinterNames->currentIndex());
    if (!PrinterInfo) return;
    {
        CriticalSectionGuard guard(PrinterInfo->Lock);
        // The earlier value is put back rather than false, so a caller that had already raised the
        // flag would keep it.
        const bool updating = Updating;
        Updating = true;
        cmbPaperNames->clear();
        for (int i = 0; i < PrinterInfo->PaperNames.Count(); ++i)
            cmbPaperNames->addItem(cp936::ToUnicode(PrinterInfo->PaperNames.Strings(i)));
        lstBinNames->clear();
        for (int i = 0; i < PrinterInfo->BinNames.Count(); ++i)
            lstBinNames->addItem(cp936::ToUnicode(PrinterInfo->BinNames.Strings(i)));
        Updating = updating;
    }
    // The printer's papers are compared upright, so a landscape page is turned back first: 2970 by
    // 2100 is looked up as 2100 by 2970.
    const bool landscape = Setting->Orientation == kxpoLandscape;
    const int width = landscape ? Setting->PageHeight : Setting->PageWidth;
    const int height = landscape ? Setting->PageWidth : Setting->PageHeight;
    // The page keeps its size when the printer changes and only the paper id is looked up anew.
    // The first paper within 0.1 mm both ways wins, so 2101 by 2970 matches 2100 by 2970; without
    // a match the custom paper stands.
    int paper = PrinterInfo->CustomPaperIndex();
    for (int i = 0; i < PrinterInfo->GetPaperCount(); ++i)
        if (std::abs(PrinterInfo->GetPaperWidth(i) - width) <= 1 &&
            std::abs(PrinterInfo->GetPaperHeight(i) - height) <= 1) {
            paper = i;
            break;
        }
    Setting->PaperSize = PrinterInfo->GetPaperId(paper);
    Refresh();
}

void TKXPageSetupForm::cmbPaperNamesChange() {
    const int index = cmbPaperNames->currentIndex();
    if (index < 0 || !PrinterInfo) return;
    Setting->PaperSize = PrinterInfo->GetPaperId(index);
    // Custom paper has no size of its own to take over, so the present one stays as the starting
    // point. Other papers bring theirs, with the sides swapped for landscape.
    if (index != PrinterInfo->CustomPaperIndex()) {
        const bool landscape = Setting->Orientation == kxpoLandscape;
        const int width = PrinterInfo->GetPaperWidth(index), height = PrinterInfo->GetPaperHeight(index);
        Setting->PageWidth = landscape ? height : width;
        Setting->PageHeight = landscape ? width : height;
    }
    Refresh();
}

void TKXPageSetupForm::rdbPortraitClick() {
    Setting->SetOrientation(rdbPortrait->isChecked() ? kxpoPortrait : kxpoLandscape);
    Refresh();
}

// Clicking Cancel takes the focus from an edit, which then reports that it was left. By that time
// the focus is already on the button, so the handlers can tell and drop the text.
bool TKXPageSetupForm::CancelFocused() const {
    return QApplication::focusWidget() == btnCancel;
}

// Relies on the paper box being set already, which is why Refresh asks only after selecting the
// paper.
bool TKXPageSetupForm::IsCustomPaper() const {
    return PrinterInfo && cmbPaperNames->currentIndex() == PrinterInfo->CustomPaperIndex();
}

// Centimetres become tenths of a millimetre, 21.0 giving 2100. Rounding is needed because a
// product can fall just short: 0.29 * 100 is slightly under 29 and a plain cast would make it 28.
void TKXPageSetupForm::StoreSize() {
    Setting->PageWidth = Rounded(WidthEdit->Value() * 100);
    Setting->PageHeight = Rounded(HeightEdit->Value() * 100);
}

// Refresh afterwards writes the rounded size back into the edits and redraws the page.
void TKXPageSetupForm::SizeEdited() {
    if (CancelFocused()) return;
    StoreSize();
    Refresh();
}

void TKXPageSetupForm::MarginEdited() {
    if (CancelFocused() || Updating) return;
    RedrawPage();
}

bool TKXPageSetupForm::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed and still passed on, so the edit does its own work on losing
    // focus.
    if (event->type() == QEvent::FocusOut) CallGuarded([&] { EditLeft(watched); });
    return QDialog::eventFilter(watched, event);
}

// Whatever is neither a size edit nor the title is one of the margin and column edits, as no
// others have the filter installed.
void TKXPageSetupForm::EditLeft(QObject* edit) {
    if (edit == WidthEdit || edit == HeightEdit)
        SizeEdited();
    else if (edit == edtTitle) {
        if (!CancelFocused()) Setting->Title = cp936::FromUnicode(edtTitle->text());
    } else
        MarginEdited();
}

// Enter presses OK without leaving the edit in hand, so its text is stored as leaving would.
void TKXPageSetupForm::FinishEditing() {
    QWidget* focused = QApplication::focusWidget();
    // Margin and column edits are left out because btnOKClick reads them directly.
    if (focused == edtTitle || focused == WidthEdit || focused == HeightEdit) EditLeft(focused);
}

// Brings the controls in line with Setting. Does nothing while an update is running, which stops
// it from calling itself through the signals of the controls it sets.
void TKXPageSetupForm::Refresh() {
    if (Updating || !PrinterInfo) return;
    Updating = true;
    // Lowers the flag on every way out, exceptions included; if it stayed up, later bin choices
    // and refreshes would be ignored.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{Updating};
    const bool portrait = Setting->Orientation == kxpoPortrait;
    rdbPortrait->setChecked(portrait);
    rdbLandscape->setChecked(!portrait);
    imgPortrait->setVisible(portrait);
    imgLandScape->setVisible(!portrait);
    WidthEdit->SetValue(Setting->PageWidth / 100.0);
    HeightEdit->SetValue(Setting->PageHeight / 100.0);
    // For a bin the printer lacks, the row shown differs from the setting; as Updating is up,
    // Setting->Bin keeps its value.
    lstBinNames->setCurrentRow(PrinterInfo->GetBinIndex(Setting->Bin));
    cmbPaperNames->setCurrentIndex(PrinterInfo->GetPaperIndex(Setting->PaperSize));
    const bool custom = IsCustomPaper();
    KXEnableControls({WidthEdit, HeightEdit}, custom);
    // Only custom paper has an editable size, and here the setting takes over what the edits hold,
    // before the page is drawn from it.
    if (custom) StoreSize();
    RedrawPage();
}

// The page size comes from Setting but the margins from the edits, since margins reach Setting
// only on OK.
void TKXPageSetupForm::RedrawPage() {
    PageImage->Redraw(Setting->PageWidth, Setting->PageHeight, TopEdit->Value(), BottomEdit->Value(),
                      LeftEdit->Value(), RightEdit->Value());
}

// --- closing -------------------------------------------------------------------------------------

void TKXPageSetupForm::btnOKClick() {
    Setting->PrintToPrevPage = chkPrintToPrevPage->isChecked();
    Setting->DoublePass = chkDoublePass->isChecked();
    Setting->UnlimitedHeight = chkUnlimitedHeight->isChecked();
    Setting->Taoda = chkTaoda->isChecked();
    Setting->ColorPrint = chkColorPrint->isChecked();
    Setting->AutoPageLength = chkNewPage->isChecked();
    Setting->ConvertNulls = chkConvertNulls->isChecked();
    Setting->SetMargin(0, LeftEdit->Value() * 10);
    Setting->SetMargin(1, TopEdit->Value() * 10);
    Setting->SetMargin(2, RightEdit->Value() * 10);
    Setting->SetMargin(3, BottomEdit->Value() * 10);
    Setting->SetColumnCount(static_cast<int>(ColumnCountEdit->Value()));
    Setting->SetMargin(4, ColumnGapEdit->Value() * 10);
}

// Other results than OK close without a check. When the margins do not fit, the return skips
// QDialog::done, so the dialog stays open on the margin tab.
void TKXPageSetupForm::done(int result) {
    if (result == mrOk) {
        if (!MarginsFitPaper()) {
            KXMessageBox(this, QString::fromUtf8(MarginsExceedPaper), KXText(47437), QMessageBox::Warning,
                         QMessageBox::Ok);
            PageControl1->setCurrentWidget(TabSheet2);
            return;
        }
        FormCloseQuery();
    }
    QDialog::done(result);
}

// Margins that meet or cross on the paper leave nothing to print on; a page without a height
// limit only needs room across.
bool TKXPageSetupForm::MarginsFitPaper() {
    // Tenths of a millimetre become millimetres to match the margins: a width of 2100 is 210 mm,
    // and margins of 105 and 105 are refused because they meet.
    const double width = Setting->PageWidth / 10.0, height = Setting->PageHeight / 10.0;
    if (Setting->MarginLeft + Setting->MarginRight >= width) return false;
    return Setting->UnlimitedHeight || Setting->MarginTop + Setting->MarginBottom < height;
}

// Offers to raise margins that lie in the edge the printer cannot reach. The printer must be given
// the chosen paper, bin and orientation first, as its offsets are read afterwards. Answering No
// keeps the margins and the dialog still closes.
void TKXPageSetupForm::FormCloseQuery() {
    try {
        TKXPrinter& printer = KXPrinter();
        printer.SetPrinterIndex(cmbPrinterNames->currentIndex());
        printer.SetPrinterInfo(Setting->PaperSize, Setting->PageWidth, Setting->PageHeight, Setting->Bin,
                               TKXPrinterOrientation(Setting->Orientation), false);
        TKXPageInfo scratch;
        printer.FillPageInfo(scratch);
        const double minimum[4] = {
            UnprintableMillimetres(printer.OffsetLeft, printer.PixelsPerInchX),
            UnprintableMillimetres(printer.OffsetTop, printer.PixelsPerInchY),
            UnprintableMillimetres(printer.OffsetRight, printer.PixelsPerInchX),
            UnprintableMillimetres(printer.OffsetBottom, printer.PixelsPerInchY),
        };
        // Same order as the minimums above, left, top, right, bottom, since the loops pair them by
        // index. The pointers let the last loop change the setting in place.
        double* margins[4] = {&Setting->MarginLeft, &Setting->MarginTop, &Setting->MarginRight,
                              &Setting->MarginBottom};
        bool outside = false;
        for (int i = 0; i < 4; ++i)
            outside = outside || *margins[i] < minimum[i];
        if (!outside) return;
        if (KXMessageBox(this, KXText(45213), KXText(47437), QMessageBox::Warning,
                         QMessageBox::Yes | QMessageBox::No) != mrYes)
            return;
        // Only the margins that are too small move: with a minimum of 4.2 mm, a margin of 3
        // becomes 6.7 while one of 5 stays.
        for (int i = 0; i < 4; ++i)
            if (*margins[i] < minimum[i]) *margins[i] = minimum[i] + MarginAllowance;
    } catch (const std::exception&) {
        // The dialog closes with OK whatever the printer made of the choice.
    }
}

// Works on a copy, so after Cancel the three arguments are unchanged. The printer index is only
// handed out; the dialog itself starts from the current printer.
bool KXExecutePageSetup(TKXPageSetting& setting, int& printerIndex, bool& pageMode, bool forPreview) {
    TKXPageSetupForm form;
    *form.Setting = setting;
    form.chkPageMode->setChecked(pageMode);
    if (!(forPreview ? form.ExecuteForPreview() : form.Execute())) return false;
    setting = *form.Setting;
    printerIndex = form.cmbPrinterNames->currentIndex();
    pageMode = form.chkPageMode->isChecked();
    return true;
}
