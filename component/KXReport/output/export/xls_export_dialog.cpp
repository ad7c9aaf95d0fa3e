/*
 * Builds the options dialog of the spreadsheet export and moves settings between its controls and
 * the filter. Edit calls Fill and then runs the dialog modally; the OK button calls Store before
 * it closes, so the filter already holds the new settings when Edit returns. Cancelling skips
 * Store. Each number is held by a spin box paired with a line edit, and the spin box is the side
 * that Store reads for the pages per sheet.
 */
#include "output/export/xls_export_dialog.h"

#include "core/base/resource_manager.h"
#include "core/base/ui_helpers.h"
#include "output/export/xls_export.h"
#include "output/controls/spin_edit.h"
#include "platform/forms/common_dialogs.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The pattern also accepts an empty text and digits of any length, so FollowEdit still has to cope
// with input that is no valid int.
QLineEdit* DigitsEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    return edit;
}

// The up-down follows what is typed into its edit.
void FollowEdit(QSpinBox* upDown, QLineEdit* buddy) {
    // textEdited fires for typing but not for setText, so the text that UpDown writes back does
    // not come round again.
    QObject::connect(buddy, &QLineEdit::textEdited, upDown, [upDown](const QString& text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        // Typing 40000 into a pair limited to 32767 sets the box to 32767, and its change signal
        // corrects the edit. Empty or overflowing text is ignored and the box keeps its last
        // value.
        if (ok) upDown->setValue(std::clamp(value, 1, upDown->maximum()));
    });
}

QSpinBox* UpDown(QWidget* parent, QLineEdit* buddy, int maximum) {
    auto* upDown = new TKXUpDownBox(parent);
    // Set before the signal is connected, so raising the minimum to 1 does not yet write into the
    // edit.
    upDown->setRange(1, maximum);
    QObject::connect(upDown, &QSpinBox::valueChanged, buddy,
                     [buddy](int value) { buddy->setText(QString::number(value)); });
    FollowEdit(upDown, buddy);
    return upDown;
}

} // namespace

// The filter is kept by reference and must outlive the form.
TKXXLSExportForm::TKXXLSExportForm(TKXXLSExport& filter, QWidget* parent) : QDialog(parent), FFilter(filter) {
    setObjectName("TKXXLSExportForm");
    SetDialogFont(*this, KXLoadText);
    KXSetTextProperty(this, "Caption", 46779);
    resize(415, 347);
    Label1 = KXNewCaptioned<QLabel>(this, "Label1", 45378);
    edtExportFileName = new QLineEdit(this);
    edtExportFileName->setObjectName("edtExportFileName");
    btnFileName = KXNewCaptioned<QPushButton>(this, "btnFileName", 0);
    btnFileName->setText("...");
    cbxEmail = KXNewCaptioned<QCheckBox>(this, "cbxEmail", 48506);
    btnOK = KXNewCaptioned<QPushButton>(this, "btnOK", 47000);
    btnOK->setDefault(true);
    btnCancel = KXNewCaptioned<QPushButton>(this, "btnCancel", 47001);
    auto* file = new QHBoxLayout;
    file->addWidget(Label1);
    file->addWidget(edtExportFileName);
    file->addWidget(btnFileName);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cbxEmail);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(file);
    layout->addWidget(BuildRange());
    layout->addWidget(BuildOptions());
    layout->addLayout(buttons);
    connect(btnFileName, &QPushButton::clicked, this, [this] { ChooseFile(); });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // Without a file name the click does nothing and the dialog stays open.
        if (edtExportFileName->text().isEmpty()) return;
        Store();
        SetModalResult(*this, mrOk);
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrCancel); });
}

// Escape and closing the window arrive here in Qt, and so end with the same result as the Cancel
// button.
void TKXXLSExportForm::reject() {
    SetModalResult(*this, mrCancel);
}

// Entering the page list chooses the page-list range.
bool TKXXLSExportForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtPages && event->type() == QEvent::FocusIn) rbdPrintPages->setChecked(true);
    // The event is passed on, so the edit still receives its focus normally.
    return QDialog::eventFilter(watched, event);
}

QWidget* TKXXLSExportForm::BuildRange() {
    GroupBox1 = KXNewCaptioned<QGroupBox>(this, "GroupBox1", 45044);
    rdbPrintAll = KXNewCaptioned<QRadioButton>(GroupBox1, "rdbPrintAll", 45045);
    rbdPrintCurPage = KXNewCaptioned<QRadioButton>(GroupBox1, "rbdPrintCurPage", 45046);
    rbdPrintPages = KXNewCaptioned<QRadioButton>(GroupBox1, "rbdPrintPages", 45047);
    edtPages = new QLineEdit(GroupBox1);
    edtPages->setObjectName("edtPages");
    auto* Label2 = KXNewCaptioned<QLabel>(GroupBox1, "Label2", 45048);
    // Fill does not touch the range, so a new form starts with all pages whatever was chosen
    // before.
    rdbPrintAll->setChecked(true);
    auto* grid = new QGridLayout(GroupBox1);
    grid->addWidget(rdbPrintAll, 0, 0);
    grid->addWidget(rbdPrintCurPage, 1, 0);
    grid->addWidget(rbdPrintPages, 2, 0);
    grid->addWidget(edtPages, 2, 1);
    grid->addWidget(Label2, 3, 0, 1, 2);
    // A click moves the focus to the edit, whose focus event checks this button again; setChecked
    // emits no click, so there is no loop.
    connect(rbdPrintPages, &QRadioButton::clicked, edtPages, [this] { edtPages->setFocus(); });
    edtPages->installEventFilter(this);
    return GroupBox1;
}

QWidget* TKXXLSExportForm::BuildOptions() {
    GroupBox2 = KXNewCaptioned<QGroupBox>(this, "GroupBox2", 45379);
    auto* Label3 = KXNewCaptioned<QLabel>(GroupBox2, "Label3", 45382);
    edPages = DigitsEdit(GroupBox2, "edPages");
    UpDown2 = UpDown(GroupBox2, edPages, 32767);
    chkExportImages = KXNewCaptioned<QCheckBox>(GroupBox2, "chkExportImages", 46821);
    chkWYB = KXNewCaptioned<QCheckBox>(GroupBox2, "chkWYB", 46775);
    chkExportFrames = KXNewCaptioned<QCheckBox>(GroupBox2, "chkExportFrames", 46778);
    chkShowAfterGenerate = KXNewCaptioned<QCheckBox>(GroupBox2, "chkShowAfterGenerate", 45380);
    // Has to run before the next call and the grid below, which use UpDown1, edJPEGQuality and
    // gbExportImages.
    BuildImageOptions(GroupBox2, 46788);
    FollowEdit(UpDown1, edJPEGQuality);
    auto* grid = new QGridLayout(GroupBox2);
    grid->addWidget(Label3, 0, 0);
    grid->addWidget(edPages, 0, 1);
    grid->addWidget(UpDown2, 0, 2);
    grid->addWidget(chkExportImages, 1, 0);
    grid->addWidget(chkWYB, 1, 1);
    grid->addWidget(chkExportFrames, 2, 0);
    grid->addWidget(chkShowAfterGenerate, 2, 1);
    grid->addWidget(gbExportImages, 3, 0, 1, 3);
    return GroupBox2;
}

// The result is the modal one, mrOk or mrCancel.
int TKXXLSExportForm::Edit() {
    Fill();
    return ShowModalDialog(*this);
}

void TKXXLSExportForm::Fill() {
    const TKXXLSExport& f = FFilter;
    edtExportFileName->setText(cp936::ToUnicode(f.FileName));
    chkExportFrames->setChecked(f.ExportFrames);
    chkShowAfterGenerate->setChecked(f.ShowAfterExport);
    UpDown2->setValue(std::clamp(f.PagesOfSheet, 1, 32767));
    // The pixel format serves directly as the list index, limited to the entries the list has.
    cmbPixelFormat->setCurrentIndex(std::clamp(int(f.PixelFormat), 0, cmbPixelFormat->count() - 1));
    chkExportImages->setChecked(f.ExportImages);
    ShowImageFormat(f.ExportImageFormat);
    UpDown1->setValue(std::clamp(f.JPEGQuality, 1, 100));
    // setValue emits nothing when the box already holds the value, so the text is set explicitly.
    edJPEGQuality->setText(QString::number(UpDown1->value()));
    // The box stands for two precisions only: a filter holding 5 shows it unticked, and OK then
    // stores 10.
    chkWYB->setChecked(f.ExportPrecision < 2);
    // The form opens with 100 pages per worksheet whatever the filter holds.
    UpDown2->setValue(100);
    edPages->setText("100");
    ImageRule();
}

void TKXXLSExportForm::Store() {
    // Range 1 is all pages, 2 the current page and 3 the typed list, which is passed on as it
    // stands.
    TKXXLSExport& f = FFilter;
    if (rdbPrintAll->isChecked())
        f.SetPageRange(1, {});
    else if (rbdPrintCurPage->isChecked())
        f.SetPageRange(2, {});
    else
        f.SetPageRange(3, cp936::FromUnicode(edtPages->text()));
    f.FileName = cp936::FromUnicode(edtExportFileName->text());
    f.ExportFrames = chkExportFrames->isChecked();
    f.ShowAfterExport = chkShowAfterGenerate->isChecked();
    // Read from the box, not the edit, so the value lies within 1 to 32767 even if the edit was
    // left empty.
    f.PagesOfSheet = UpDown2->value();
    f.ExportImages = chkExportImages->isChecked();
    f.ExportPrecision = chkWYB->isChecked() ? 1 : 10;
    // With images off, the filter keeps its earlier format, pixel format and quality.
    if (f.ExportImages) StoreImageOptions(f.ExportImageFormat, f.PixelFormat, f.JPEGQuality);
    // FinishExport looks at this only when ShowAfterExport is on, and then mails the file instead
    // of opening it.
    KXXLSSendByMail = cbxEmail->isChecked();
}

void TKXXLSExportForm::ChooseFile() {
    AnsiString fileName = cp936::FromUnicode(edtExportFileName->text());
    // The extension chosen here also picks the format: ".htm" leads to the HTML writer, ".xls" to
    // the binary one.
    const AnsiString filter = KXLoadText(47219) + "(*.xls);;" + KXLoadText(47220) + "(*.htm)";
    if (AskSaveFileName({}, filter, "xls", fileName))
        edtExportFileName->setText(cp936::ToUnicode(fileName));
}
