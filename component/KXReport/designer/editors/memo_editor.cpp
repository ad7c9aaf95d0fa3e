/*
 * Edits the text of a report object in a modal window, with buttons that insert expressions, data
 * fields and formatting tags. ShowEditor loads an object's memo, runs the dialog and writes the
 * text back after OK; Execute runs the same window without an object, leaving callers to use
 * SetText and Text. Keys pressed in the memo pass through eventFilter to MemoKey before the memo
 * sees them, and tag buttons end in WrapSelection. FObject is set by ShowEditor for the time of
 * the dialog, so that InsertFromDesigner can tell the designer which object is being edited.
 */
#include "designer/editors/memo_editor.h"

#include "core/base/resource_manager.h"
#include "core/base/ui_helpers.h"
#include "core/export/report_designer.h"
#include "core/objects/memo_view.h"
#include "designer/controls/tool_glyphs.h"
#include "output/controls/dialog_support.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/string_list.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Holds the word wrap setting shared by all editor windows; the font settings read in ShowEditor
// lie in a section named after the designer's class.
const char* const EditorSection = "Form\\TKXEditorForm";

// The bar must get its horizontal layout here, because AddButton adds to that layout and
// BuildButtons casts it back to QHBoxLayout to append a stretch.
QWidget* Bar(QWidget* parent, int height) {
    auto* bar = new QWidget(parent);
    bar->setFixedHeight(height);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(2);
    return bar;
}

// T is the button class, QPushButton or QToolButton. A caption or hint number of 0 means none;
// tool buttons without a caption get their short text from the glyph table in BuildButtons.
template <class T> T* AddButton(QWidget* bar, const char* name, int width, int caption, int hint) {
    auto* button = new T(bar);
    button->setObjectName(name);
    button->setFixedSize(width, 25);
    if (caption) button->setText(KXText(caption));
    if (hint) button->setToolTip(KXText(hint));
    bar->layout()->addWidget(button);
    return button;
}

} // namespace

// --- TKXTagFontDialog ---

TKXTagFontDialog::TKXTagFontDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("FontDialog1");
    setWindowTitle(KXText(45522));
    SetDialogFont(*this, [](int number) { return KXLoadText(number); });
    auto* form = new QFormLayout(this);
    FaceBox = new QFontComboBox(this);
    FaceBox->setObjectName("Face");
    SizeBox = new QSpinBox(this);
    SizeBox->setObjectName("Size");
    // The spin boxes clamp what SetFont hands them, so a size below 1 shows as 1.
    SizeBox->setRange(1, 1638);
    CharsetBox = new QSpinBox(this);
    CharsetBox->setObjectName("Charset");
    CharsetBox->setRange(0, 255);
    ColorBox = new QComboBox(this);
    ColorBox->setObjectName("Color");
    ColorBox->setEditable(true);
    ForEachColorIdent([this](const char* ident, TColor color) {
        ColorBox->addItem(ident, QVariant::fromValue(uint(color)));
    });
    form->addRow(KXText(45522) + ":", FaceBox);
    form->addRow(KXText(45684) + ":", SizeBox);
    form->addRow(QString::fromUtf8("字符集:"), CharsetBox);
    form->addRow(KXText(45685) + ":", ColorBox);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(KXText(47000), QDialogButtonBox::AcceptRole)->setObjectName("OkButton");
    buttons->addButton(KXText(47001), QDialogButtonBox::RejectRole)->setObjectName("CancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void TKXTagFontDialog::SetFont(const TFont& font) {
    FaceBox->setCurrentFont(QFont(cp936::ToUnicode(font.Name())));
    SizeBox->setValue(font.Size());
    CharsetBox->setValue(font.Charset());
    ColorBox->setCurrentText(cp936::ToUnicode(ColorToString(font.Color())));
}

// The colour as the class library names it, without its "cl": Red, or $00BBGGRR.
AnsiString TKXTagFontDialog::FontAttributes() const {
    const QString text = ColorBox->currentText();
    // The typed text is tried as a colour name, then with "cl" in front, and last as a number.
    // Both "clRed" and "Red" therefore give the same colour.
    TColor color = clBlack;
    if (!IdentToColor(cp936::FromUnicode(text), color) &&
        !IdentToColor("cl" + cp936::FromUnicode(text), color))
        color = StringToColor(cp936::FromUnicode(text));
    AnsiString name = ColorToString(color);
    // Only a name loses its prefix: "clRed" becomes "Red", while a value such as $000000FF stays
    // whole.
    if (name.size() > 2 && name.compare(0, 2, "cl") == 0) name.erase(0, 2);
    // The leading space lets FontTag put the result straight after the tag's name. Arial, 10
    // point, charset 1 and red give: face="Arial" size="10" charset="1" color="Red".
    return " face=\"" + cp936::FromUnicode(FaceBox->currentFont().family()) + "\" size=\"" +
           std::to_string(SizeBox->value()) + "\" charset=\"" + std::to_string(CharsetBox->value()) +
           "\" color=\"" + name + "\"";
}

// --- TKXEditorForm ---

TKXEditorForm::TKXEditorForm(QWidget* parent) : QDialog(parent) {
    setObjectName("KXEditorForm");
    resize(500, 448);
    setWindowTitle(KXText(45060));
    SetDialogFont(*this, [](int number) { return KXLoadText(number); });
    FLineText = KXLoadText(45578);
    FColumnText = KXLoadText(45579);
    // The controls have to exist before the lines below set the state of BtnWordWrap and apply it
    // to Memo.
    BuildButtons();
    FontDialog1 = new TKXTagFontDialog(this);
    TRegIniFile settings(KXRegistryRoot());
    BtnWordWrap->setChecked(settings.ReadBool(EditorSection, "WordWrap", true));
    // Called by hand because the button is connected through clicked, which setChecked does not
    // emit.
    ApplyWordWrap();
}

TKXEditorForm::~TKXEditorForm() {
    // An exception leaving a destructor would end the program, so the write to the settings runs
    // inside CallGuarded. The button is still alive here; child widgets are deleted later, by the
    // base class.
    CallGuarded([this] {
        TRegIniFile(KXRegistryRoot()).WriteBool(EditorSection, "WordWrap", BtnWordWrap->isChecked());
    });
}

void TKXEditorForm::BuildButtons() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget* panel1 = Bar(this, 28);
    panel1->setObjectName("Panel1");
    btnInsExpr = AddButton<QPushButton>(panel1, "btnInsExpr", 80, 45701, 45061);
    btnInsDBField = AddButton<QPushButton>(panel1, "btnInsDBField", 80, 45065, 45062);
    btnCut = AddButton<QToolButton>(panel1, "btnCut", 24, 0, 45091);
    btnCopy = AddButton<QToolButton>(panel1, "btnCopy", 24, 0, 45092);
    btnPaste = AddButton<QToolButton>(panel1, "btnPaste", 24, 0, 45093);
    BtnWordWrap = AddButton<QToolButton>(panel1, "BtnWordWrap", 24, 0, 45063);
    BtnWordWrap->setCheckable(true);
    // The stretch takes the free width, so OK and Cancel, added after it, sit at the right edge.
    static_cast<QHBoxLayout*>(panel1->layout())->addStretch();
    btnOK = AddButton<QPushButton>(panel1, "btnOK", 65, 47000, 0);
    btnCancel = AddButton<QPushButton>(panel1, "btnCancel", 65, 47001, 0);
    QWidget* panel2 = Bar(this, 27);
    panel2->setObjectName("Panel2");
    btnFont = AddButton<QToolButton>(panel2, "btnFont", 24, 0, 0);
    btnBold = AddButton<QToolButton>(panel2, "btnBold", 24, 0, 0);
    btnItalic = AddButton<QToolButton>(panel2, "btnItalic", 24, 0, 0);
    btnUnderline = AddButton<QToolButton>(panel2, "btnUnderline", 24, 0, 0);
    btnSpan = AddButton<QToolButton>(panel2, "btnSpan", 24, 0, 0);
    btnSup = AddButton<QToolButton>(panel2, "btnSup", 24, 0, 0);
    btnSub = AddButton<QToolButton>(panel2, "btnSub", 24, 0, 0);
    static_cast<QHBoxLayout*>(panel2->layout())->addStretch();
    const std::pair<QToolButton*, const char*> glyphs[] = {
        {btnCut, "X"},  {btnCopy, "C"}, {btnPaste, "V"},  {BtnWordWrap, "W"},
        {btnFont, "F"}, {btnBold, "B"}, {btnItalic, "I"}, {btnUnderline, "U"},
        {btnSpan, "S"}, {btnSup, "x²"}, {btnSub, "x₂"}};
    for (const auto& [button, text] : glyphs)
        button->setText(QString::fromUtf8(text));
    QFont bold = btnBold->font();
    bold.setBold(true);
    btnBold->setFont(bold);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Two filters are needed because key events reach the edit itself while mouse events go to its
    // viewport; eventFilter tests for both.
    Memo->installEventFilter(this);
    Memo->viewport()->installEventFilter(this);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(StatusBar);
        panel->setObjectName(QString("StatusPanel%1").arg(i));
        panel->setFixedWidth(i < 2 ? 100 : 50);
        if (i < 2) panel->setAlignment(Qt::AlignCenter);
        StatusBar->addWidget(panel);
        StatusPanels[i] = panel;
    }
    StatusPanel = StatusPanels[0];
    layout->addWidget(panel1);
    layout->addWidget(panel2);
    layout->addWidget(Memo, 1);
    layout->addWidget(StatusBar);

    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrCancel); });
    connect(btnInsExpr, &QPushButton::clicked, this, KXGuarded([this] { InsertFromDesigner(true); }));
    connect(btnInsDBField, &QPushButton::clicked, this, KXGuarded([this] { InsertFromDesigner(false); }));
    connect(BtnWordWrap, &QToolButton::clicked, this, [this] { ApplyWordWrap(); });
    // These go directly to Qt's own slots, and cut and paste there leave a read-only memo
    // unchanged.
    connect(btnCut, &QToolButton::clicked, Memo, &QPlainTextEdit::cut);
    connect(btnCopy, &QToolButton::clicked, Memo, &QPlainTextEdit::copy);
    connect(btnPaste, &QToolButton::clicked, Memo, &QPlainTextEdit::paste);
    const std::tuple<QToolButton*, const char*, const char*> tags[] = {
        {btnBold, "<b>", "</b>"},           {btnItalic, "<i>", "</i>"},  {btnUnderline, "<u>", "</u>"},
        {btnSpan, "<strike>", "</strike>"}, {btnSup, "<sup>", "</sup>"}, {btnSub, "<sub>", "</sub>"}};
    // The structured bindings are copied into the lambda by name, since the loop's variables are
    // gone when a button is clicked; the tag strings themselves are literals and stay valid.
    for (const auto& [button, before, after] : tags)
        connect(button, &QToolButton::clicked, this,
                [this, before = before, after = after] { WrapSelection(before, after); });
    connect(btnFont, &QToolButton::clicked, this, KXGuarded([this] { FontTag(); }));
}

AnsiString TKXEditorForm::Text() const {
    return cp936::FromUnicode(Memo->toPlainText());
}

void TKXEditorForm::SetText(const AnsiString& text) {
    Memo->setPlainText(cp936::ToUnicode(text));
}

void TKXEditorForm::ApplyWordWrap() {
    Memo->setLineWrapMode(BtnWordWrap->isChecked() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

int TKXEditorForm::ShowEditor(TKXView* view) {
    FObject = view;
    ApplyWordWrap();
    TStringList lines;
    // The work is done on a copy, so removing line marks from a word-wrapped memo does not touch
    // the object, and Cancel leaves it as it was.
    lines.Assign(&view->Memo());
    auto* memo = dynamic_cast<TKXCustomMemoView*>(view);
    if (memo && memo->GetWordWrap()) KXRemoveLineMarks(lines);
    AnsiString text = lines.Text();
    // Without this cut the editor would show an empty last line after the text.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    SetText(text);
    const AnsiString section = "Form\\" + (KXCurrentDesigner ? KXCurrentDesigner->ClassName() : AnsiString());
    TRegIniFile settings(KXRegistryRoot());
    QFont font(cp936::ToUnicode(settings.ReadString(section, "TextFontName", "Arial")),
               settings.ReadInteger(section, "TextFontSize", 10));
    // A memo object is shown in its own typeface, always at 10 point so that it stays readable,
    // and its font also presets the tag dialog. For other objects the font from the settings is
    // used.
    if (memo) {
        font = QFont(cp936::ToUnicode(memo->Font().Name()), 10);
        FontDialog1->SetFont(memo->Font());
    }
    Memo->setFont(font);
    // kxrtDontModify is a bit number, so it is shifted into a mask. A locked object opens for
    // reading only, and OK then writes nothing back.
    Memo->setReadOnly(view->Restrictions & (1 << kxrtDontModify));
    const int result = ShowModalDialog(*this);
    if (result == mrOk && !Memo->isReadOnly()) {
        TStringList edited;
        // Qt's text has bare "\n" breaks; passing it through a line list gives it the same form as
        // the object's own text, so the comparison is not upset by line endings.
        edited.SetText(Text());
        if (edited.Text() != view->Memo().Text()) {
            // Must come before Assign, while the object still has its old text.
            if (KXCurrentDesigner) KXCurrentDesigner->BeforeChange();
            view->Memo().Assign(&edited);
            if (memo) memo->SetDBFieldOnly(false);
        }
    }
    FObject = nullptr;
    return result;
}

bool TKXEditorForm::Execute() {
    // No object stands behind this call, so the designer is later given a null view. The memo is
    // unlocked because an earlier ShowEditor may have left it read-only.
    FObject = nullptr;
    Memo->setReadOnly(false);
    return ShowModalDialog(*this) == mrOk;
}

void TKXEditorForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Memo->setFocus();
    UpdateStatus();
}

void TKXEditorForm::UpdateStatus() {
    const QTextCursor cursor = Memo->textCursor();
    const QTextBlock block = Memo->document()->findBlock(cursor.selectionStart());
    const int line = block.blockNumber() + 1;
    const int column = cursor.selectionStart() - block.position() + 1;
    StatusPanel->setText(
        cp936::ToUnicode(FLineText + std::to_string(line) + FColumnText + std::to_string(column)));
}

bool TKXEditorForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        bool consumed = false;
        // The keypad flag is masked out so that Ctrl with the keypad's Enter still equals plain
        // Ctrl in MemoKey.
        CallGuarded([&] { consumed = MemoKey(key->key(), key->modifiers() & ~Qt::KeypadModifier); });
        if (consumed) return true;
    }
    if ((watched == Memo && event->type() == QEvent::KeyRelease) ||
        (watched == Memo->viewport() && event->type() == QEvent::MouseButtonRelease))
        QMetaObject::invokeMethod(
            this, [this] { UpdateStatus(); }, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

// Insert asks for a field; Ctrl+A, Ctrl+X edit; Ctrl+W and Ctrl+Enter confirm; Esc and Ctrl+Q
// cancel.
bool TKXEditorForm::MemoKey(int key, Qt::KeyboardModifiers modifiers) {
    // An exact comparison: Ctrl+Shift+A, for example, is not taken here and goes on to the memo.
    // Returning true keeps the key from the memo.
    const bool ctrl = modifiers == Qt::ControlModifier;
    if (key == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        InsertFromDesigner(false);
        return true;
    }
    if (ctrl && key == Qt::Key_A) {
        Memo->selectAll();
        return true;
    }
    if (ctrl && key == Qt::Key_X) {
        Memo->cut();
        return true;
    }
    if (ctrl && (key == Qt::Key_W || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        btnOK->click();
        return true;
    }
    if (key == Qt::Key_Escape || (ctrl && key == Qt::Key_Q)) {
        btnCancel->click();
        return true;
    }
    return false;
}

// A locked memo only shows its text: the buttons and keys that would write into it do nothing.
void TKXEditorForm::InsertFromDesigner(bool expression) {
    if (!KXCurrentDesigner || Memo->isReadOnly()) return;
    AnsiString text;
    // The designer is given the object only when it is a TKXReportView; for other kinds, or under
    // Execute, it gets null.
    TKXView* view = dynamic_cast<TKXReportView*>(FObject) ? FObject : nullptr;
    if (expression)
        KXCurrentDesigner->InsertExpression(view, text);
    else
        KXCurrentDesigner->InsertDBField(view, text);
    // An empty answer must not reach the memo, since inserting replaces the current selection.
    if (!text.empty()) Memo->insertPlainText(cp936::ToUnicode(text));
    Memo->setFocus();
}

void TKXEditorForm::WrapSelection(const AnsiString& before, const AnsiString& after) {
    if (Memo->isReadOnly()) return;
    // Inserting replaces the selection, so "Total" comes back between its two tags. With nothing
    // selected an empty pair goes in at the caret. Line breaks arrive from selectedText as U+2029
    // and become line breaks again on insertion.
    const QString selected = Memo->textCursor().selectedText();
    Memo->insertPlainText(cp936::ToUnicode(before) + selected + cp936::ToUnicode(after));
    Memo->setFocus();
}

void TKXEditorForm::FontTag() {
    // The lock is tested first, so a read-only memo does not even open the font dialog.
    if (Memo->isReadOnly() || ShowModalDialog(*FontDialog1) != mrOk) return;
    WrapSelection("<font" + FontDialog1->FontAttributes() + ">", "</font>");
}
