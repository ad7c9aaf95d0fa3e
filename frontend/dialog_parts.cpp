/*
 * Builds the widgets and shared behaviour of the print-format dialogs: panel, buttons, list
 * placement, shortcut keys, small question boxes and the writing of layouts to the database. A
 * click, from the mouse or from a key caught by the application-wide filter, runs its handler
 * through CallGuarded. Storing a layout goes through memory and a read-back before the row's blob
 * is touched, and then through one posting routine that rewords full-disk and read-only errors.
 * Errors are raised as exceptions in code page 936 text, while widgets take Unicode, so text is
 * converted at that border.
 */
#include "frontend/dialog_parts.h"

#include "frontend/layout_grid.h"
#include "frontend/layout_runner.h"

#include "output/controls/dialog_support.h"

#include "core/base/resource_manager.h"
#include "platform/db/sql_text.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/hostlib/host_services.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/streams.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A panel button as wide as its caption and a small margin, so that the whole row of buttons
// fits the dialog's width.
class PanelButton : public QToolButton {
  public:
    QSize sizeHint() const override {
        QSize hint = QToolButton::sizeHint();
        // Only ever narrows the style's hint: a 40-pixel caption allows at most 46 pixels, and a
        // hint already below that is kept.
        hint.setWidth(std::min(hint.width(), fontMetrics().horizontalAdvance(text()) + 6));
        return hint;
    }
    // Without this the layout could take the style's wider minimum and undo the narrowing.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

QToolButton* KXAddPanelButton(QHBoxLayout& panel, const char* name, const AnsiString& caption, bool enabled) {
    auto* button = new PanelButton;
    button->setObjectName(name);
    button->setText(cp936::ToUnicode(caption));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A click leaves the keyboard focus where it was, so the list or editor in use keeps receiving
    // keys.
    button->setFocusPolicy(Qt::NoFocus);
    button->setEnabled(enabled);
    panel.addWidget(button);
    return button;
}

// Only unlock, preview and print start enabled. The rest ignore both mouse and key until the
// dialog enables them, because the key filter checks the same enabled state.
TKXFormatButtons KXAddFormatButtons(QHBoxLayout& panel) {
    TKXFormatButtons buttons;
    buttons.New = KXAddPanelButton(panel, "SpeedButton2", KX_ANSI("新增F2"), false);
    buttons.Delete = KXAddPanelButton(panel, "SpeedButton3", KX_ANSI("删除F3"), false);
    buttons.Unlock = KXAddPanelButton(panel, "SpeedButton7", KX_ANSI("编辑F9"), true);
    buttons.Save = KXAddPanelButton(panel, "btnSave", KX_ANSI("保存F10"), false);
    buttons.Cancel = KXAddPanelButton(panel, "btnCancel", KX_ANSI("取消F6"), false);
    buttons.Design = KXAddPanelButton(panel, "SpeedButton4", KX_ANSI("设计F5"), false);
    buttons.Preview = KXAddPanelButton(panel, "BtnPrew", KX_ANSI("预览F7"), true);
    buttons.Print = KXAddPanelButton(panel, "BtnPrint", KX_ANSI("打印F8"), true);
    return buttons;
}

// The panel belongs to the dialog and the layout to the panel; `layout` is only handed out for
// adding buttons.
QWidget* KXMakeButtonPanel(QDialog& dialog, QHBoxLayout*& layout) {
    auto* panel = new QWidget(&dialog);
    panel->setObjectName("Panel1");
    panel->setFixedHeight(41);
    // A plain child widget does not paint its Window colour unless this is set.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor(0xA6, 0xCA, 0xF0)); // the class library's sky blue
    // Greyed captions stay readable on the blue.
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, QColor(0x60, 0x70, 0x80));
    // Styles that etch disabled text draw its shadow in Light; in the panel's own colour the
    // shadow disappears.
    palette.setColor(QPalette::Disabled, QPalette::Light, QColor(0xA6, 0xCA, 0xF0));
    panel->setPalette(palette);
    layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    return panel;
}

void KXSetDialogFont(QWidget& widget, int points) {
    QFont font(QString::fromUtf8(("宋体")));
    font.setPointSize(points);
    widget.setFont(font);
}

void KXCentreOnHost(QDialog& dialog) {
    QRect area = GHostMainForm
                     ? GHostMainForm->frameGeometry()
                     : (QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry() : QRect());
    // With neither a host window nor a screen the rectangle is null, and the dialog stays where it
    // is.
    if (!area.isValid()) return;
    // move() places the frame's corner, hence the frame's rectangle. An 800x600 frame on a
    // 1920x1080 area at the origin goes to (560, 240).
    QRect frame = dialog.frameGeometry();
    frame.moveCenter(area.center());
    dialog.move(frame.topLeft());
}

// The filter sits on the application, so it sees the events of all its widgets and eventFilter has
// to narrow them down. The buttons in `keys` are not owned and must stay alive as long as this
// object can receive keys.
TKXKeyPreview::TKXKeyPreview(QDialog& dialog, std::map<int, QToolButton*> keys)
    : FDialog(dialog), FKeys(std::move(keys)) {
    qApp->installEventFilter(this);
}

TKXKeyPreview::~TKXKeyPreview() {
    qApp->removeEventFilter(this);
}

// True stops the key after a click; false lets it travel on as if there were no filter. A disabled
// button therefore leaves its key to the focused control. Only the key code is compared, not the
// modifiers.
bool TKXKeyPreview::eventFilter(QObject* watched, QEvent* event) {
    // Key presses also pass through the native window object, which is no widget; skipping it
    // keeps the cast below valid.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // Keys of other windows (those a command opened, closed with Enter or Esc, say) leave the
    // dialog's record alone.
    if (widget->window() != &FDialog) return false;
    // An unhandled key goes on from its widget to the widget's parents as the same event; only
    // its first arrival clicks.
    const bool passedOn = event == FLastEvent && FLastWidget && widget == FLastWidget->parentWidget();
    // Recorded even when no button matches, so a handler that enables a button on the way up
    // cannot make the same press click it. The event pointer is only compared, never dereferenced.
    // As a later event may reuse its address, the parent check above is needed too.
    FLastEvent = event;
    FLastWidget = widget;
    if (passedOn) return false;
    auto found = FKeys.find(static_cast<QKeyEvent*>(event)->key());
    if (found == FKeys.end() || !found->second->isEnabled()) return false;
    // The key is spent on its button: a button that opens a window (the designer, a preview)
    // runs its own message loop, after which the key must not reach the dialog a second time.
    found->second->click();
    return true;
}

namespace {

// OK and Cancel of the engine's UI texts; a missing text keeps the button's own.
void SetOkCancelTexts(QAbstractButton* ok, QAbstractButton* cancel) {
    // A null button is skipped, which lets a box with OK alone pass nullptr for Cancel.
    for (auto [button, number] : {std::pair{ok, 47000}, std::pair{cancel, 47001}})
        if (const QString text = KXText(number); button && !text.isEmpty()) button->setText(text);
}

} // namespace

// `answer` is written only on OK, and an empty entry confirmed with OK still returns true.
bool KXAskPassword(const AnsiString& caption, AnsiString& answer) {
    QDialog box(QApplication::activeWindow());
    box.setObjectName("PasswordBox");
    box.setWindowTitle(cp936::ToUnicode(caption));
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(cp936::ToUnicode(caption)));
    auto* edit = new QLineEdit;
    edit->setObjectName("Value");
    edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    SetOkCancelTexts(buttons->button(QDialogButtonBox::Ok), buttons->button(QDialogButtonBox::Cancel));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    if (ShowModalDialog(box) != mrOk) return false;
    answer = cp936::FromUnicode(edit->text());
    return true;
}

bool KXConfirmDelete(const AnsiString& text) {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(("删除信息")), cp936::ToUnicode(text),
                    QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
    // Enter pressed without looking must not delete anything.
    box.setDefaultButton(QMessageBox::Cancel);
    SetOkCancelTexts(box.button(QMessageBox::Ok), box.button(QMessageBox::Cancel));
    const TModalResult result = ShowModalDialog(box);
    // A message box's result can be a standard-button value instead of an accept code, so the
    // clicked button decides first. With none clicked, either form of OK counts and anything else
    // means no.
    if (QAbstractButton* pressed = box.clickedButton()) return box.standardButton(pressed) == QMessageBox::Ok;
    return result == mrOk || result == QMessageBox::Ok;
}

void KXShowMessage(const AnsiString& text) {
    QMessageBox box(QMessageBox::NoIcon, QString(), cp936::ToUnicode(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    SetOkCancelTexts(box.button(QMessageBox::Ok), nullptr);
    ShowModalDialog(box);
}

void KXOnClick(QToolButton* button, std::function<void()> handler) {
    // The button is also the connection's context, so the handler goes away with it. CallGuarded
    // keeps exceptions from travelling through Qt's signal dispatch.
    QObject::connect(button, &QToolButton::clicked, button,
                     [handler = std::move(handler)] { CallGuarded(handler); });
}

void KXSetUpPrintFormatForm(QDialog& form, const char* name, int width, int height) {
    form.setObjectName(name);
    form.setWindowTitle(QString::fromUtf8("打印格式选择"));
    // This replaces the whole flag set, leaving out minimise and maximise buttons. It also hides a
    // visible window, so it belongs before the first show.
    form.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint);
    form.resize(width, height);
    KXSetDialogFont(form, 9);
}

// The form must not have a layout yet. Both widgets become its children, so a grid not allocated
// on the heap has to be destroyed before the form's widget base is.
void KXPlaceLayoutGrid(QDialog& form, QWidget* panel, TKXLayoutGrid& grid) {
    grid.setObjectName("DBGrid1");
    KXSetDialogFont(grid, 12);
    grid.horizontalHeader()->setStyleSheet(
        "QHeaderView::section { color: white; background-color: palette(highlight); }");
    auto* layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel);
    layout->addWidget(&grid);
}

namespace {

// The arguments each text is formatted with: 47511 none, 47700 the layout's name and the reason,
// 47836 the file, 47837 the group code, 47843 the layout's name.
constexpr int ReadOnlyDatabaseText = 47511;
constexpr int LayoutDoesNotReadBackText = 47700;
constexpr int MissingDatabaseFileText = 47836;
constexpr int NoSystemConnectionText = 47837;
constexpr int FullDatabaseText = 47843;

// SQLite says "database or disk is full", or "disk I/O error" when a write went short (a file
// size limit); PostgreSQL "could not extend file" with "No space left on device".
bool SaysFull(const char* message) {
    // The message is lowercased first, so the phrases searched for must be lower case.
    const QString text = cp936::ToUnicode(message).toLower();
    return text.contains("disk is full") || text.contains("disk i/o error") || text.contains("no space left");
}

// Spellings differ by database: SQLite writes "readonly database", PostgreSQL "read-only
// transaction".
bool SaysReadOnly(const char* message) {
    const QString text = cp936::ToUnicode(message).toLower();
    return text.contains("readonly") || text.contains("read-only") || text.contains("read only");
}

} // namespace

// Errors that are neither a full disk nor a read-only database are rethrown unchanged.
void KXPostLayoutRow(TZNAdoQuery& table) {
    try {
        table.Post();
    } catch (const EDatabaseError& e) {
        if (SaysFull(e.what()))
            throw EDatabaseError(Format(KXLoadText(FullDatabaseText), {table.FieldByName("report_name")->AsString()}));
        if (!SaysReadOnly(e.what())) throw;
        throw EDatabaseError(KXLoadText(ReadOnlyDatabaseText));
    }
}

TBlobField& KXLayoutData(TDataSet& table) {
    auto* field = dynamic_cast<TBlobField*>(table.FieldByName("report_data"));
    // A column of another field type ends here as well, since the cast then gives null.
    if (!field) throw EDatabaseError(KXLoadText(48329));
    return *field;
}

void KXStoreLayout(TZNAdoQuery& table, TKXLayoutRunner& report) {
    TMemoryStream bytes;
    report.SaveToStream(bytes);
    const AnsiString why = report.ReadBackError(bytes);
    if (!why.empty())
        throw Exception(Format(KXLoadText(LayoutDoesNotReadBackText),
                               {table.FieldByName("report_name")->AsString(), why}));
    // Writing and the read-back may both have moved the position; the blob has to be loaded from
    // the first byte.
    bytes.SetPosition(0);
    KXLayoutData(table).LoadFromStream(bytes);
    KXPostLayoutRow(table);
}

void KXOpenHostSystemDatabase(const AnsiString& groupCode) {
    if (!GConnect_SYS) throw EDatabaseError(Format(KXLoadText(NoSystemConnectionText), {groupCode}));
    if (GConnect_SYS->Connected()) return;
    try {
        GConnect_SYS->Open();
    } catch (const EDatabaseError&) {
        const AnsiString text = GConnect_SYS->ConnectionString();
        // An empty connection string counts as no connection given, but is looked at only after
        // opening has failed.
        if (text.empty()) throw EDatabaseError(Format(KXLoadText(NoSystemConnectionText), {groupCode}));
        const ConnectionSettings settings = ParseConnectionString(ResolveDataLink(text));
        const QString& file = settings.DatabaseName;
        // In-memory databases and "file:" URIs name no plain path, so they are not looked up on
        // disk. A directory counts as missing too.
        if (settings.Driver == "QSQLITE" && file != ":memory:" && !file.startsWith("file:", Qt::CaseInsensitive) &&
            !QFileInfo(file).isFile())
            throw EDatabaseError(Format(KXLoadText(MissingDatabaseFileText), {cp936::FromUnicode(file)}));
        throw;
    }
}

// The handlers hold `table` by reference, so it must outlive the last click. Outside an edit or
// insert both do nothing.
void KXConnectSaveAndCancel(TZNAdoQuery& table, QToolButton* save, QToolButton* cancel) {
    KXOnClick(save, [&table] {
        if (table.State() == dsEdit || table.State() == dsInsert) KXPostLayoutRow(table);
    });
    KXOnClick(cancel, [&table] {
        if (table.State() == dsEdit || table.State() == dsInsert) table.Cancel();
    });
}

// Every field must be set, since the filter dereferences the button it finds. The fields stand in
// another order than in TKXFormatButtons, so copy them by name. The keys must agree with the
// captions, such as F9 for "编辑F9". Esc clicks Close while it is enabled, otherwise it goes on to
// the dialog.
std::map<int, QToolButton*> KXPrintFormatKeys(const TKXPrintFormatButtons& b) {
    return {{Qt::Key_Escape, b.Close}, {Qt::Key_F2, b.New},    {Qt::Key_F3, b.Delete},
            {Qt::Key_F5, b.Design},    {Qt::Key_F6, b.Cancel}, {Qt::Key_F7, b.Preview},
            {Qt::Key_F8, b.Print},     {Qt::Key_F9, b.Unlock}, {Qt::Key_F10, b.Save}};
}
