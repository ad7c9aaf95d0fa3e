/*
 * Builds the dialog, lets it work on the borrowed printer and turns its controls back into a
 * settings value. The caller sets Printer and loads the settings before showing; the show then
 * fills the printer list and offsets, because the constructor has no printer yet. A choice in the
 * printer list takes effect on the printer at once, so the index found on showing is kept and put
 * back when the dialog ends with anything but OK. OK must pass the page text and printer checks.
 * Two integer fields hold the offsets between edits and read-back.
 */
#include "output/print/print_dialog.h"

#include "core/printer/printer.h"
#include "output/controls/dialog_support.h"
#include "core/printer/page_ranges.h"
#include "platform/printing/print_system.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr int OffsetScale = 10000; // thousandths of a millimetre per centimetre shown
constexpr int PageNumberErrorText = 48501;

struct StatusFlag {
    uint32_t Flag;
    int Text;
};

// The spooler's status bits and their texts.
constexpr StatusFlag StatusFlags[] = {
    {0x1, 46848},      {0x2, 46835},      {0x4, 46849},      {0x8, 46845},     {0x10, 46846},
    {0x20, 46838},     {0x40, 46847},     {0x80, 46841},     {0x100, 46837},   {0x200, 46833},
    {0x400, 46850},    {0x800, 46843},    {0x1000, 46840},   {0x2000, 46854},  {0x4000, 46851},
    {0x8000, 46836},   {0x10000, 46855},  {0x20000, 46852},  {0x40000, 46839}, {0x80000, 46844},
    {0x100000, 46853}, {0x200000, 46842}, {0x400000, 46834},
};

// "空闲", "打印" while jobs wait, or the text of a status that is exactly one flag (combined
// flags keep the first text); then the number of waiting jobs.
QString StatusText(const TPrinterStatus& status) {
    QString text = KXText(status.Jobs > 0 ? 46864 : 46865);
    // The comparison is for equality, not a bit test: 0x2 finds its entry, while 0x3 matches none
    // and leaves the idle or printing text.
    for (const StatusFlag& flag : StatusFlags)
        if (status.Status == flag.Flag) text = KXText(flag.Text);
    if (status.Jobs > 0) {
        if (!text.isEmpty()) text += ':';
        text += KXText(46856).replace("%d", QString::number(status.Jobs));
    }
    return text;
}

QPixmap PrinterIcon() {
    QPixmap icon(18, 16);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(5, 1, 8, 5); // the sheet going in
    painter.setBrush(QColor(0xC0, 0xC0, 0xC0));
    painter.drawRect(1, 6, 15, 6); // the body
    painter.setBrush(Qt::white);
    // Painted after the body because the two overlap: the sheet starts at y 11, the body's outline
    // ends at y 12.
    painter.drawRect(4, 11, 10, 3); // the sheet coming out
    painter.fillRect(12, 8, 2, 2, QColor(0x00, 0x80, 0x00));
    return icon;
}

// A fan of numbered sheets at x, each number in the corner the next sheet leaves free.
void DrawSheets(QPainter& painter, int x, const QList<int>& numbers) {
    // Each sheet lies 8 to the right of and 7 below the one before and is painted over it, so the
    // 7 by 7 number box at the top left stays visible. Painting in another order would hide
    // numbers.
    for (int i = 0; i < numbers.size(); ++i) {
        QRect sheet(x + i * 8, 2 + i * 7, 18, 28);
        painter.setBrush(Qt::white);
        painter.drawRect(sheet);
        painter.drawText(QRect(sheet.left() + 1, sheet.top() + 1, 7, 7), Qt::AlignCenter,
                         QString::number(numbers[i]));
    }
}

// Two copies of three pages: page after page per copy (collated), or each page twice.
QPixmap CollatePicture(bool collated) {
    // The size equals that of imgCollate. A fan of three is 2 * 8 + 18 = 34 wide, so the collated
    // fans start at 4 and 56; a fan of two is 26 wide, and the three of them start at 2, 36 and
    // 70.
    QPixmap picture(103, 53);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setPixelSize(8);
    painter.setFont(font);
    painter.setPen(Qt::black);
    if (collated) {
        DrawSheets(painter, 4, {1, 2, 3});
        DrawSheets(painter, 56, {1, 2, 3});
    } else {
        for (int page = 1; page <= 3; ++page)
            DrawSheets(painter, 2 + (page - 1) * 34, {page, page});
    }
    return picture;
}

QLabel* InfoLabel(QWidget* parent, int y) {
    auto* label = new QLabel(parent);
    label->setGeometry(59, y, 244, 12);
    return label;
}

TKXSpinEdit* FloatOffsetEdit(QWidget* parent, int y) {
    auto* edit = KXPlaced(new TKXSpinEdit(parent), 119, y, 83, 21);
    edit->SetValueType(kxvtFloat);
    // Negative offsets are allowed. One step of 0.1 cm changes the stored offset by 1000.
    edit->SetMinValue(-2147483647);
    edit->SetIncrement(0.1);
    return edit;
}

} // namespace

TKXPrintDialogForm::TKXPrintDialogForm(QWidget* parent) : QDialog(parent) {
    KXSetupDialog(*this, 45040, 512, 320);
    CreateControls();
}

TKXPrintDialogForm::~TKXPrintDialogForm() = default;

void TKXPrintDialogForm::CreateControls() {
    CreatePrinterGroup();
    CreatePagesGroup();
    CreateCopiesGroup();
    CreateScaleAndOffsetGroups();
    Label5 = KXMakeLabel(this, 45052, 10, 290);
    cmbPrintAll = KXPlaced(new QComboBox(this), 122, 286, 143, 21);
    // The order of the items is the PageSet value that ReadSettings takes from the index: 0 all, 1
    // odd, 2 even.
    cmbPrintAll->addItems({KXText(45053), KXText(45054), KXText(45055)});
    Label5->setBuddy(cmbPrintAll);
    btnOK = KXPlaced(new QPushButton(KXText(47000), this), 341, 285, 80, 22);
    btnOK->setDefault(true);
    btnCancel = KXPlaced(new QPushButton(KXText(47001), this), 429, 285, 80, 22);
    // Both buttons go through the overridden done, so the checks on OK and the printer's
    // restoration on Cancel cannot be bypassed here.
    connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TKXPrintDialogForm::CreatePrinterGroup() {
    GroupBox1 = KXPlaced(new QGroupBox(KXText(45041), this), 4, 6, 505, 101);
    QLabel* name = KXMakeLabel(GroupBox1, 45049, 8, 20);
    cmbPrinters = KXPlaced(new QComboBox(GroupBox1), 59, 15, 346, 22);
    cmbPrinters->setIconSize(QSize(18, 16));
    name->setBuddy(cmbPrinters);
    // The activated signal comes from the user's choice and not from setCurrentIndex, which is why
    // FormShow calls the handler itself.
    connect(cmbPrinters, &QComboBox::activated, this, KXGuarded([this] { cmbPrintersChange(); }));
    btnPrinterProp = KXPlaced(new QPushButton(KXText(45042), GroupBox1), 411, 14, 75, 22);
    connect(btnPrinterProp, &QPushButton::clicked, this, KXGuarded([this] { btnPrinterPropClick(); }));
    KXMakeLabel(GroupBox1, 45056, 9, 39);
    KXMakeLabel(GroupBox1, 45057, 9, 54);
    KXMakeLabel(GroupBox1, 45058, 9, 68);
    KXMakeLabel(GroupBox1, 46831, 9, 83);
    lblStatus = InfoLabel(GroupBox1, 39);
    lblType = InfoLabel(GroupBox1, 54);
    lblPosition = InfoLabel(GroupBox1, 68);
    lblCommon = InfoLabel(GroupBox1, 83);
    chkTaoda = KXPlaced(new QCheckBox(KXText(45375), GroupBox1), 372, 42, 128, 17);
    chkColorPrint = KXPlaced(new QCheckBox(KXText(45369), GroupBox1), 372, 57, 128, 17);
}

void TKXPrintDialogForm::CreatePagesGroup() {
    GroupBox2 = KXPlaced(new QGroupBox(KXText(45044), this), 4, 109, 266, 102);
    rdbPrintAll = KXPlaced(new QRadioButton(KXText(45045), GroupBox2), 8, 15, 77, 17);
    rdbPrintAll->setChecked(true);
    rbdPrintCurPage = KXPlaced(new QRadioButton(KXText(45046), GroupBox2), 8, 33, 93, 17);
    rbdPrintPapges = KXPlaced(new QRadioButton(KXText(45047), GroupBox2), 8, 50, 93, 17);
    edtPages = KXPlaced(new QLineEdit(GroupBox2), 102, 45, 159, 21);
    edtPages->installEventFilter(this);
    // Connected to clicked rather than toggled: when the edit gains focus, eventFilter checks this
    // button by program, which emits no clicked and so does not ask for the focus again.
    connect(rbdPrintPapges, &QRadioButton::clicked, this,
            [this] { edtPages->setFocus(Qt::OtherFocusReason); });
    auto* hint = KXPlaced(new QLabel(KXText(45048), GroupBox2), 8, 70, 251, 29);
    hint->setWordWrap(true);
}

void TKXPrintDialogForm::CreateCopiesGroup() {
    GroupBox3 = KXPlaced(new QGroupBox(KXText(45043), this), 273, 109, 236, 103);
    QLabel* copies = KXMakeLabel(GroupBox3, 45050, 8, 20);
    CopiesEdit = KXPlaced(new TKXSpinEdit(GroupBox3), 126, 15, 64, 21);
    CopiesEdit->SetMinValue(1);
    CopiesEdit->SetValue(1);
    copies->setBuddy(CopiesEdit);
    imgCollate = KXPlaced(new QLabel(GroupBox3), 11, 44, 103, 53);
    chkCollate = KXPlaced(new QCheckBox(KXText(45051), GroupBox3), 128, 58, 100, 17);
    chkCollate->setChecked(true);
    connect(chkCollate, &QCheckBox::toggled, this, [this] { chkCollateClick(); });
    // The box was checked before its signal was connected, so the first picture has to be drawn by
    // hand.
    chkCollateClick();
}

void TKXPrintDialogForm::CreateScaleAndOffsetGroups() {
    GroupBox4 = KXPlaced(new QGroupBox(KXText(46860), this), 273, 214, 236, 61);
    KXMakeLabel(GroupBox4, 46863, 7, 16);
    KXMakeLabel(GroupBox4, 46861, 7, 38);
    ScaleEdit = KXPlaced(new TKXSpinEdit(GroupBox4), 95, 12, 136, 21);
    ScaleEdit->SetMinValue(1);
    ScaleEdit->SetValue(100);
    // Stays empty until cmbPrintersChange fills it with the papers of the selected printer.
    cmbScalePapers = KXPlaced(new QComboBox(GroupBox4), 95, 35, 136, 21);

    GroupBox5 = KXPlaced(new QGroupBox(KXText(45414), this), 4, 214, 266, 61);
    KXMakeLabel(GroupBox5, 45370, 12, 16);
    KXMakeLabel(GroupBox5, 45404, 12, 39);
    OffsetTopEdit = FloatOffsetEdit(GroupBox5, 12);
    OffsetTopEdit->setProperty("Tag", 1);
    OffsetLeftEdit = FloatOffsetEdit(GroupBox5, 35);
    OffsetLeftEdit->setProperty("Tag", 2);
    // Both edits share one handler, which tells them apart by the Tag property: 2 is the left
    // offset, any other value the top one.
    OffsetTopEdit->OnChange = OffsetLeftEdit->OnChange = [this](QObject* Sender) { OffsetChange(Sender); };
}

// --- inputs and outputs ------------------------------------------------------------------------

void TKXPrintDialogForm::SetCopies(int value) {
    CopiesEdit->SetValue(value);
}

int TKXPrintDialogForm::GetCopies() const {
    return std::max(CopiesEdit->AsInteger(), 1);
}

int TKXPrintDialogForm::GetScale() const {
    int scale = 0;
    // Parses the text itself to tell unreadable input from a small number: "abc" gives 100, "0"
    // gives 1.
    if (!TryStrToInt(ScaleEdit->text().toStdString(), scale)) return 100;
    return std::max(scale, 1);
}

void TKXPrintDialogForm::GetScalePaper(int& width, int& height, int& paperSize) const {
    paperSize = -1;
    const int item = cmbScalePapers->currentIndex();
    // Item 0 stands for no paper, so item 3 is paper 2 of the printer. With item 0, no selection
    // or no printer, width and height keep what the caller passed in.
    TKXPrinterInfo* info = Printer && item > 0 ? Printer->GetPrinterInfo() : nullptr;
    if (!info) return;
    paperSize = info->GetPaperId(item - 1);
    width = info->GetPaperWidth(item - 1);
    height = info->GetPaperHeight(item - 1);
}

void TKXPrintDialogForm::LoadSettings(const TKXPrintSettings& settings) {
    SetCopies(settings.Copies);
    chkCollate->setChecked(settings.Collate);
    chkTaoda->setChecked(settings.Taoda);
    chkColorPrint->setChecked(settings.ColorPrint);
    // The offsets go into the fields, not the edits; FormShow copies them over. A dialog that is
    // never shown therefore returns them unchanged.
    PrintOffsetTop = settings.PrintOffsetTop;
    PrintOffsetLeft = settings.PrintOffsetLeft;
    rbdPrintCurPage->setEnabled(settings.AllowCurrentPage);
    PageCount = settings.PageCount;
}

TKXPrintSettings TKXPrintDialogForm::ReadSettings(const TKXPrintSettings& base) const {
    // Starting from base carries through the inputs that have no control to read, such as
    // PageCount and AllowCurrentPage.
    TKXPrintSettings settings = base;
    settings.Copies = GetCopies();
    settings.Collate = chkCollate->isChecked();
    settings.Taoda = chkTaoda->isChecked();
    settings.ColorPrint = chkColorPrint->isChecked();
    settings.PrintOffsetTop = PrintOffsetTop;
    settings.PrintOffsetLeft = PrintOffsetLeft;
    settings.Scale = GetScale();
    GetScalePaper(settings.ScalePaperWidth, settings.ScalePaperHeight, settings.ScalePaperSize);
    settings.PageChoice = rbdPrintPapges->isChecked()    ? kxpcPageList
                          : rbdPrintCurPage->isChecked() ? kxpcCurrentPage
                                                         : kxpcAll;
    settings.PageText =
        settings.PageChoice == kxpcPageList ? cp936::FromUnicode(edtPages->text()) : AnsiString();
    // A combo box without a selection reports -1, which counts as all pages.
    settings.PageSet = std::max(cmbPrintAll->currentIndex(), 0);
    settings.PrinterChanged = PrinterChanged;
    return settings;
}

// --- the printer -------------------------------------------------------------------------------

int TKXPrintDialogForm::ListIndexOfItem(int item) {
    // Steps over list index 1, the place of the printer that is not offered: items 0, 1, 2 become
    // list indexes 0, 2, 3. FormShow must leave out exactly that entry, or the choice would select
    // a neighbouring printer.
    return item == 0 ? 0 : item + 1;
}

int TKXPrintDialogForm::ItemOfListIndex(int index) {
    // Indexes 2 and 3 become items 1 and 2. Index 1 has no item of its own and falls back to item
    // 0, as index 0 does.
    return index > 1 ? index - 1 : 0;
}

void TKXPrintDialogForm::ShowPrinterInfo() {
    // Cleared first, so that an early return for a missing handle, printer or status leaves blanks
    // instead of the previous printer's details.
    for (QLabel* label : {lblType, lblPosition, lblCommon, lblStatus})
        label->clear();
    TKXPrinterInfo* info = Printer && Printer->GetPrinterHandle() ? Printer->GetPrinterInfo() : nullptr;
    if (!info) return;
    const std::optional<TPrinterStatus> status = CurrentPrintSystem().PrinterStatus(info->Device);
    if (!status) return;
    lblType->setText(cp936::ToUnicode(status->DriverName));
    lblPosition->setText(cp936::ToUnicode(status->PortName));
    lblCommon->setText(cp936::ToUnicode(status->Comment));
    lblStatus->setText(StatusText(*status));
}

void TKXPrintDialogForm::cmbPrintersChange() {
    const int item = cmbPrinters->currentIndex();
    if (!Printer || item < 0) return;
    // Must come before the labels and papers are refilled, since both are read from the printer's
    // current selection.
    Printer->SetPrinterIndex(ListIndexOfItem(item));
    ShowPrinterInfo();
    cmbScalePapers->clear();
    cmbScalePapers->addItem(KXText(46862));
    if (TKXPrinterInfo* info = Printer->GetPrinterInfo()) {
        // Held while the names are read, so that code taking the same lock cannot change the list
        // during the loop.
        CriticalSectionGuard guard(info->Lock);
        // Stops before the last name, which is not offered: five names give items 1 to 4 for
        // papers 0 to 3. GetScalePaper relies on this shift by one.
        for (int i = 0; i + 1 < info->PaperNames.Count(); ++i)
            cmbScalePapers->addItem(cp936::ToUnicode(info->PaperNames.Strings(i)));
    }
    // An earlier paper choice is dropped, because its index belonged to the previous printer's
    // list.
    cmbScalePapers->setCurrentIndex(0);
}

void TKXPrintDialogForm::btnPrinterPropClick() {
    // The flag is set on a confirmed dialog and not reset by a later cancelled one, as the earlier
    // changes still stand.
    if (Printer && Printer->PropertiesDialog()) PrinterChanged = true;
    ShowPrinterInfo();
}

void TKXPrintDialogForm::chkCollateClick() {
    imgCollate->setPixmap(CollatePicture(chkCollate->isChecked()));
}

void TKXPrintDialogForm::OffsetChange(QObject* Sender) {
    auto* edit = static_cast<TKXSpinEdit*>(Sender);
    // 0.25 cm becomes 2500. Rounding instead of cutting off keeps a product just below a whole
    // number from losing one unit.
    const int value = static_cast<int>(std::nearbyint(edit->Value() * OffsetScale));
    if (edit->property("Tag").toInt() == 2)
        PrintOffsetLeft = value;
    else
        PrintOffsetTop = value;
}

// --- showing and closing -----------------------------------------------------------------------

void TKXPrintDialogForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Running FormShow again then would discard the user's choices and overwrite
    // SavedPrinterIndex.
    if (event->spontaneous()) return;
    KXCentreOnScreen(*this);
    CallGuarded([this] { FormShow(); });
}

void TKXPrintDialogForm::FormShow() {
    if (!Printer) return;
    const QPixmap icon = PrinterIcon();
    cmbPrinters->clear();
    TKXPrinterList& list = KXPrinterList();
    {
        CriticalSectionGuard guard(list.Lock);
        for (int i = 0; i < list.Printers.Count(); ++i)
            if (i != KXVirtualPrinterIndex)
                cmbPrinters->addItem(icon, cp936::ToUnicode(list.Printers.Strings(i)));
    }
    // Has to be saved before cmbPrintersChange below, which already sets the printer's index;
    // otherwise Cancel would restore the wrong one.
    SavedPrinterIndex = Printer->PrinterIndex;
    const int item = ItemOfListIndex(SavedPrinterIndex);
    // An index beyond the filled list falls back to the first item.
    cmbPrinters->setCurrentIndex(item < cmbPrinters->count() ? item : 0);
    chkCollateClick();
    cmbPrintAll->setCurrentIndex(0);
    // The label's width depends on its text, so the combo box is placed 11 pixels after its end.
    cmbPrintAll->move(Label5->x() + Label5->width() + 11, cmbPrintAll->y());
    cmbScalePapers->setCurrentIndex(-1);
    cmbPrintersChange();
    // Both values are read before either edit is set, so a change handler that runs meanwhile
    // cannot alter the second one. A stored 2500 is shown as 0.25.
    const int top = PrintOffsetTop, left = PrintOffsetLeft;
    OffsetTopEdit->SetValue(double(top) / OffsetScale);
    OffsetLeftEdit->SetValue(double(left) / OffsetScale);
}

bool TKXPrintDialogForm::eventFilter(QObject* watched, QEvent* event) {
    // Entering the page list selects the matching choice. The event is still passed on, so the
    // edit receives its focus normally.
    if (watched == edtPages && event->type() == QEvent::FocusIn) rbdPrintPapges->setChecked(true);
    return QDialog::eventFilter(watched, event);
}

void TKXPrintDialogForm::done(int result) {
    // Stays false if the guarded block is left by an exception, and the dialog is then not closed.
    bool close = false;
    CallGuarded([&] {
        if (result != mrOk && Printer) Printer->SetPrinterIndex(SavedPrinterIndex);
        close = result != mrOk || FormCloseQuery();
    });
    if (close) QDialog::done(result);
}

bool TKXPrintDialogForm::FormCloseQuery() {
    const QString pages = edtPages->text().trimmed();
    // The trimmed text is written back because ReadSettings later takes the page list from the
    // edit.
    edtPages->setText(pages);
    TKXPageTextCheck check = KXCheckPageText(cp936::FromUnicode(pages));
    // A list that cannot be read or names no page of the report would print nothing.
    if (check == TKXPageTextCheck::Accepted && rbdPrintPapges->isChecked()) {
        try {
            TKXPageList list = KXPageNumbers(cp936::FromUnicode(pages), PageCount);
            // With PageCount 0 the number of pages is unknown, so an empty result proves nothing
            // and is let through.
            if (PageCount > 0 && !list.All && list.Pages.empty()) check = TKXPageTextCheck::Malformed;
        } catch (const Exception&) {
            // A list that fails while being expanded gets the same message as one with bad syntax.
            check = TKXPageTextCheck::Malformed;
        }
    }
    if (check == TKXPageTextCheck::Malformed)
        KXMessageBox(this, KXText(PageNumberErrorText), KXText(47437), QMessageBox::Critical, QMessageBox::Ok);
    // Other refusals than Malformed also keep the dialog open, but without a message from here.
    if (check != TKXPageTextCheck::Accepted) {
        edtPages->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (!PrinterStillThere()) {
        KXMessageBox(this, KXText(47210), KXText(47206), QMessageBox::Critical, QMessageBox::Ok);
        cmbPrinters->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

// The printer list is read once per process; a printer removed since then would take the job
// into nothing, so the dialog asks the print system once more before it closes.
bool TKXPrintDialogForm::PrinterStillThere() {
    TKXPrinterInfo* info = Printer ? Printer->GetPrinterInfo() : nullptr;
    if (!info || KXPrinterList().NoPrinters()) return true;
    const std::optional<std::vector<AnsiString>> installed = CurrentPrintSystem().EnumPrinters();
    // Only a list that was read and lacks the device counts as a removal. If the print system
    // returns no list, OK goes ahead.
    return !installed || std::find(installed->begin(), installed->end(), info->Device) != installed->end();
}

bool KXExecutePrintDialog(TKXPrinter& printer, TKXPrintSettings& settings, bool show) {
    TKXPrintDialogForm form;
    // Needed before showing: without a printer FormShow returns at once and leaves the lists
    // empty.
    form.Printer = &printer;
    form.LoadSettings(settings);
    if (show) {
        if (ShowModalDialog(form) != mrOk) return false;
    } else {
        // Unasked, the job goes to a real printer: the paper-only printer stands for the default.
        if (printer.PrinterIndex == KXVirtualPrinterIndex) printer.SetPrinterIndex(0);
        // Fills just the labels. The paper list stays empty and the page choice at its default, so
        // the read-back gives no scale paper and all pages.
        form.ShowPrinterInfo();
    }
    // Reached only without Cancel, which is how a cancelled dialog leaves the caller's settings
    // untouched.
    settings = form.ReadSettings(settings);
    return true;
}
