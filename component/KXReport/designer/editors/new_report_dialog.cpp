/*
 * Lets the user choose what a new report starts from, and collects the description and picture for
 * a new template. Each show of the new-report dialog refills both lists; a selection then enables
 * OK and records the result in public fields, which the caller reads after the dialog closes.
 * Report, TemplateMask and ReportKind must therefore be set before showing, since the refill and
 * the preview use them. Choosing a template file loads it into the caller's report just to show
 * its description and picture. The new-template dialog likewise starts empty on each show, and its
 * caller reads the comment box and Picture() afterwards.
 */
#include "designer/editors/new_report_dialog.h"

#include "core/base/resource_manager.h"
#include "core/report/report.h"
#include "core/storage/unreadable_file.h"
#include "designer/contract/designer_form.h"
#include "designer/editors/wizards.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/string_list.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

AnsiString KXTemplateFolder;

namespace {

// Texts are stored in code page 936, so each one is converted before Qt shows it. A missing text
// is not replaced here; Caption does that.
QString Text(int number) {
    return cp936::ToUnicode(KXLoadText(number));
}

// A caption from a numbered text; a missing or empty text keeps `fallback`.
QString Caption(int number, const char* fallback) {
    const QString text = Text(number);
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

// Both buttons close the dialog through SetModalResult, so callers compare the outcome with mrOk
// or mrCancel. The box is a child of the dialog, which deletes it.
QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(Caption(47000, "OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(Caption(47001, "Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog,
                     [dialog] { SetModalResult(*dialog, mrOk); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog,
                     [dialog] { SetModalResult(*dialog, mrCancel); });
    return buttons;
}

// The 28 x 32 images of both lists: a page with a folded corner for templates, and for wizards
// the same page with a wand stroke.
QIcon ListImage(bool wizard) {
    QPixmap pixmap(28, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygon({{3, 1}, {19, 1}, {25, 7}, {25, 30}, {3, 30}}));
    painter.drawLine(19, 1, 19, 7);
    painter.drawLine(19, 7, 25, 7);
    // Draws the text lines at y = 12, 16, 20 and 24; the loop stops at 28, inside the page's lower
    // edge at 30.
    for (int y = 12; y < 27; y += 4)
        painter.drawLine(7, y, 21, y);
    if (wizard) {
        painter.setPen(QPen(QColor(0, 0, 160), 2));
        painter.drawLine(6, 27, 20, 13);
    }
    return QIcon(pixmap);
}

// The list sorts its items by caption, so an item's row says nothing about the order it was added
// in. That is why both fill methods store what they need as item data instead of relying on rows.
QListWidget* NewList(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(28, 32));
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setSortingEnabled(true);
    return list;
}

// The folder of the listed templates, always ending with the path delimiter.
AnsiString TemplateFolder() {
    // With no template directory configured, the folder of the running program is used. The
    // delimiter is added only when absent, so "/a/b" and "/a/b/" both give "/a/b/".
    AnsiString folder = KXTemplateDir;
    if (folder.empty()) folder = ExtractFilePath(ParamStr(0));
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

} // namespace

// --- TKXTemplForm --------------------------------------------------------------------------------

TKXTemplForm::TKXTemplForm(QWidget* parent) : QDialog(parent) {
    setObjectName("TKXTemplForm");
    SetDialogFont(*this, KXLoadText);
    setWindowTitle(Caption(45780, "New report"));
    Tabs = new QTabWidget(this);
    TemplateList = NewList(Tabs);
    TemplateList->setObjectName("TemplateList");
    WizardList = NewList(Tabs);
    WizardList->setObjectName("WizardList");
    Tabs->addTab(TemplateList, Caption(45782, "Templates"));
    Tabs->addTab(WizardList, Caption(45783, "Wizards"));
    auto* preview = new QGroupBox(Caption(45781, "Preview"), this);
    PreviewMemo = new QPlainTextEdit(preview);
    PreviewMemo->setObjectName("PreviewMemo");
    PreviewMemo->setReadOnly(true);
    PreviewImage = new QLabel(preview);
    PreviewImage->setObjectName("PreviewImage");
    PreviewImage->setMinimumSize(64, 64);
    auto* previewLayout = new QVBoxLayout(preview);
    previewLayout->addWidget(PreviewImage);
    previewLayout->addWidget(PreviewMemo);
    Buttons = OkCancel(this);
    auto* body = new QHBoxLayout;
    body->addWidget(Tabs, 2);
    body->addWidget(preview, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(Buttons);
    resize(520, 320);
    // Choosing a template reads a file, which can fail, so this handler runs inside CallGuarded.
    // The wizard handler only looks up a list entry and is called directly.
    connect(TemplateList, &QListWidget::itemSelectionChanged, this,
            [this] { CallGuarded([this] { TemplateClick(); }); });
    connect(WizardList, &QListWidget::itemSelectionChanged, this, [this] { WizardClick(); });
    connect(TemplateList, &QListWidget::itemDoubleClicked, this, [this] { ItemDoubleClicked(); });
    connect(WizardList, &QListWidget::itemDoubleClicked, this, [this] { ItemDoubleClicked(); });
    // Changing the tab disables OK, so a choice made on one tab can't be confirmed while the other
    // one is in view.
    connect(Tabs, &QTabWidget::currentChanged, this, [this] { SetOkEnabled(false); });
}

TKXTemplForm::~TKXTemplForm() = default;

// The lists are filled here and not in the constructor because the caller sets the mask and the
// report kind after constructing the dialog. Files added to the folder since the last show also
// appear.
void TKXTemplForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FillTemplates();
    FillWizards();
}

// The items hold the template's full file name (empty for the blank report) as their data.
void TKXTemplForm::FillTemplates() {
    KXTemplateFolder = TemplateFolder();
    // Clearing a list that has a selection would otherwise signal a selection change and run
    // TemplateClick in the middle of the refill.
    const QSignalBlocker blocker(TemplateList);
    TemplateList->clear();
    const QIcon image = ListImage(false);
    auto* blank = new QListWidgetItem(image, Text(45839), TemplateList);
    // The empty name marks the blank report: TemplateClick passes it on as an empty TemplateFile
    // and loads nothing.
    blank->setData(Qt::UserRole, QString());
    const QDir folder(cp936::ToUnicode(KXTemplateFolder));
    // Hidden files are listed too, but subfolders are not searched.
    const QFileInfoList files =
        folder.entryInfoList({cp936::ToUnicode(TemplateMask)}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : files) {
        // Only the last extension is dropped from the caption, so "sales.2.kxt" is shown as
        // "sales.2".
        auto* item = new QListWidgetItem(image, file.completeBaseName(), TemplateList);
        item->setData(Qt::UserRole, file.absoluteFilePath());
    }
    PreviewMemo->clear();
    PreviewImage->clear();
    SetOkEnabled(false);
}

// Item data is the wizard's index in the list.
void TKXTemplForm::FillWizards() {
    const QSignalBlocker blocker(WizardList);
    WizardList->clear();
    const std::vector<const TKXWizardClass*>& wizards = KXWizardList();
    const QIcon image = ListImage(true);
    for (size_t i = 0; i < wizards.size(); ++i) {
        // Wizards of another report kind are skipped, but the stored index still counts them. With
        // registered kinds 1, 2, 1 and a ReportKind of 1, the two items carry 0 and 2.
        if (wizards[i]->GetReportKind() != ReportKind) continue;
        auto* item = new QListWidgetItem(image, cp936::ToUnicode(wizards[i]->GetName()), WizardList);
        item->setData(Qt::UserRole, int(i));
    }
    SetOkEnabled(false);
}

// Runs on each selection change, including one that leaves nothing selected, which only disables
// OK. The result fields are set before the file is read, so they name the chosen template whatever
// the preview does.
void TKXTemplForm::TemplateClick() {
    const QList<QListWidgetItem*> chosen = TemplateList->selectedItems();
    SetOkEnabled(!chosen.isEmpty());
    if (chosen.isEmpty()) return;
    ResultKind = 1;
    TemplateFile = cp936::FromUnicode(chosen.front()->data(Qt::UserRole).toString());
    // The old preview goes first, so nothing of the previous template stays in view beside a blank
    // report or a file that fails to load.
    PreviewMemo->clear();
    PreviewImage->clear();
    if (TemplateFile.empty() || !Report) return;
    TStringList description;
    TBitmap picture;
    // LoadTemplate fills the report itself as well as the two locals, so after a preview the
    // caller's report holds the template's pages even if the dialog is then cancelled.
    KXReadingFile(TKXFileKind::Template, TemplateFile, [&] { Report->LoadTemplate(TemplateFile, &description, &picture); });
    PreviewMemo->setPlainText(cp936::ToUnicode(description.Text()));
    if (!picture.Empty()) PreviewImage->setPixmap(QPixmap::fromImage(picture.Image()));
}

void TKXTemplForm::WizardClick() {
    const QList<QListWidgetItem*> chosen = WizardList->selectedItems();
    SetOkEnabled(!chosen.isEmpty());
    if (chosen.isEmpty()) return;
    ResultKind = 2;
    // The index is valid only while the wizard list stays as it was when FillWizards ran;
    // registering appends and does no harm, but emptying the list would.
    WizardClass = KXWizardList()[size_t(chosen.front()->data(Qt::UserRole).toInt())];
}

void TKXTemplForm::ItemDoubleClicked() {
    // The OK button's state serves as the test for a valid choice, so a double click can't confirm
    // what the button would not.
    if (Buttons->button(QDialogButtonBox::Ok)->isEnabled()) SetModalResult(*this, mrOk);
}

void TKXTemplForm::SetOkEnabled(bool value) {
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(value);
}

// --- TKXTemplNewForm -----------------------------------------------------------------------------

TKXTemplNewForm::TKXTemplNewForm(QWidget* parent) : QDialog(parent), FPicture(std::make_unique<TBitmap>()) {
    setObjectName("TKXTemplNewForm");
    SetDialogFont(*this, KXLoadText);
    setWindowTitle(Caption(45320, "New report template"));
    auto* label = new QLabel(Caption(45321, "&Comment"), this);
    CommentMemo = new QPlainTextEdit(this);
    CommentMemo->setObjectName("CommentMemo");
    label->setBuddy(CommentMemo);
    auto* group = new QGroupBox(Caption(45322, "Icon"), this);
    PictureImage = new QLabel(group);
    PictureImage->setObjectName("PictureImage");
    PictureImage->setMinimumSize(64, 64);
    auto* browse = new QPushButton(Caption(45323, "&File..."), group);
    browse->setObjectName("BrowseButton");
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(PictureImage);
    groupLayout->addWidget(browse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(CommentMemo);
    layout->addWidget(group);
    layout->addWidget(OkCancel(this));
    connect(browse, &QPushButton::clicked, this, [this] { CallGuarded([this] { Browse(); }); });
}

// Defined here because the header only declares TBitmap, and destroying the unique_ptr needs the
// complete type.
TKXTemplNewForm::~TKXTemplNewForm() = default;

// Drops the comment and picture of the previous use. The bitmap object is replaced, so a reference
// obtained from Picture() is good only until the next show, and a picture loaded before showing is
// lost.
void TKXTemplNewForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CommentMemo->clear();
    FPicture = std::make_unique<TBitmap>();
    PictureImage->clear();
    CommentMemo->setFocus();
}

// The image is refreshed only after the file has been read, so the label keeps its old picture if
// loading fails with an exception.
void TKXTemplNewForm::LoadPicture(const AnsiString& fileName) {
    FPicture->LoadFromFile(fileName);
    PictureImage->setPixmap(QPixmap::fromImage(FPicture->Image()));
}

void TKXTemplNewForm::Browse() {
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(Text(47217) + " (*.bmp)");
    // Cancelling the file dialog keeps the picture chosen earlier.
    if (ShowModalDialog(dialog) != mrOk) return;
    const QStringList files = dialog.selectedFiles();
    if (!files.isEmpty()) LoadPicture(cp936::FromUnicode(files.front()));
}
