#include "designer/script/syn_editor.h"

#include "designer/controls/field_drag.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/string_list.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexersql.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>

namespace {

struct TemplateRow {
    const char* Name;
    const char* Description;
    const char* Text;
};

const TemplateRow TemplateRows[] = {
    {"arrayd", "array declaration (var)", "array[0..|] of ;"},
    {"arrayc", "array declaration (const)", "array[0..|] of = ()"},
    {"ifeb", "if then else", "if | then/nbegin/n/nend/nelse/nbegin/n/nend;"},
    {"ife", "if then (no begin/end) else (no begin/end)", "if | then/n/nelse"},
    {"ifb", "if statement", "if | then/nbegin/n/nend;"},
    {"ifs", "if (no begin/end)", "if | then"},
    {"casee", "case statement (with else)", "case | of /n  : ;/n  : ;/nelse/n  ;/nend;"},
    {"cases", "case statement", "case | of/n  : ;/n  : ;/nend;"},
    {"forb", "for statement", "for | :=  to  do/nbegin/n/nend;"},
    {"fors", "for (no begin/end)", "for | :=  to  do"},
    {"whiles", "while (no begin)", "while | do"},
    {"whileb", "while statement", "while | do/nbegin/n/nend;"},
    {"procedure", "procedure declaration", "procedure |();/nbegin/n/nend;"},
    {"function", "function declaration", "function |(): ;/nbegin/n/nend;"},
    {"withs", "with (no begin)", "with | do"},
    {"withb", "with statement", "with | do/nbegin/n/nend;"},
    {"trycf", "try finally (with Create/Free)",
     "variable := typename.Create;/ntry/n/nfinally/n  variable.Free;/nend;"},
    {"tryf", "try finally", "try/n  |/nfinally/n/nend;"},
    {"trye", "try except", "try/n  |/nexcept/n/nend;"},
    {"classc", "class declaration (with Create/Destroy overrides)",
     "T| = class(T)/nprivate/n/nprotected/n/npublic/n  constructor Create; override;/n  destructor Destroy; "
     "override;/npublished/n/nend;"},
    {"classd", "class declaration (no parts)", "T| = class(T)/n/nend;"},
    {"classf", "class declaration (all parts)",
     "T| = class(T)/nprivate/n/nprotected/n/npublic/n/npublished/n/nend;"},
};

constexpr char TemplateSeparator = '*';

// The pieces of a stored template: name, text.
bool SplitTemplate(const AnsiString& stored, AnsiString& name, AnsiString& text) {
    const size_t first = stored.find(TemplateSeparator);
    const size_t second = first == AnsiString::npos ? first : stored.find(TemplateSeparator, first + 1);
    if (second == AnsiString::npos) return false;
    name = stored.substr(0, first);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    text = stored.substr(second + 1);
    return true;
}

QColor FromBgr(unsigned bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

} // namespace

std::vector<AnsiString> KXPascalTemplates() {
    std::vector<AnsiString> result;
    for (const TemplateRow& row : TemplateRows)
        result.push_back(AnsiString(row.Name) + " " + TemplateSeparator + " " + row.Description + " " +
                         TemplateSeparator + row.Text);
    return result;
}

std::vector<AnsiString> KXDefaultScript() {
    return {"unit Report;", "", "interface", "", "implementation", "", "procedure Main;", "begin", "",
            "end;",         "", "end."};
}

TKXSynEditor::TKXSynEditor(QWidget* parent) : QsciScintilla(parent) {
    setUtf8(true);
    setEolMode(EolWindows);
    setMarginType(0, NumberMargin);
    setMarginLineNumbers(0, true);
    SetGutterWidth(48);
    connect(this, &QsciScintilla::cursorPositionChanged, this, [this] { emit StatusChanged(); });
    connect(this, &QsciScintilla::selectionChanged, this, [this] { emit StatusChanged(); });
}

void TKXSynEditor::GetLines(TStrings& lines) const {
    lines.SetText(AnsiText());
}

void TKXSynEditor::SetLines(const TStrings& lines) {
    AnsiString text = lines.Text();
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    setText(cp936::ToUnicode(text));
}

AnsiString TKXSynEditor::AnsiText() const {
    return cp936::FromUnicode(text());
}

void TKXSynEditor::SetHighlighter(TKXSynHighlighter kind) {
    QsciLexer* lexer = kind == TKXSynHighlighter::Pascal ? static_cast<QsciLexer*>(new QsciLexerPascal(this))
                                                         : static_cast<QsciLexer*>(new QsciLexerSQL(this));
    lexer->setDefaultFont(font());
    lexer->setFont(font());
    setLexer(lexer);
}

void TKXSynEditor::SetGutterWidth(int pixels) {
    setMarginWidth(0, pixels);
}

void TKXSynEditor::SetReservedWordColor(const QColor& color) {
    if (auto* pascal = dynamic_cast<QsciLexerPascal*>(lexer()))
        pascal->setColor(color, QsciLexerPascal::Keyword);
    if (auto* sql = dynamic_cast<QsciLexerSQL*>(lexer())) sql->setColor(color, QsciLexerSQL::Keyword);
}

void TKXSynEditor::SetCommentColor(const QColor& color) {
    if (auto* pascal = dynamic_cast<QsciLexerPascal*>(lexer()))
        for (int style :
             {QsciLexerPascal::Comment, QsciLexerPascal::CommentParenthesis, QsciLexerPascal::CommentLine})
            pascal->setColor(color, style);
    if (auto* sql = dynamic_cast<QsciLexerSQL*>(lexer()))
        for (int style : {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine})
            sql->setColor(color, style);
}

void TKXSynEditor::ClearUndo() {
    SendScintilla(SCI_EMPTYUNDOBUFFER);
}

bool TKXSynEditor::CanPaste() const {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return !isReadOnly() && data && data->hasText();
}

int TKXSynEditor::EditorPosition(int offset) const {
    const AnsiString all = AnsiText();
    offset = std::clamp(offset, 0, int(all.size()));
    return int(cp936::ToUnicode(std::string_view(all).substr(0, size_t(offset))).toUtf8().size());
}

int TKXSynEditor::CaretOffset() const {
    const long position = const_cast<TKXSynEditor*>(this)->SendScintilla(SCI_GETCURRENTPOS);
    const QByteArray utf8 = text().toUtf8().left(int(position));
    return int(cp936::FromUnicode(QString::fromUtf8(utf8)).size());
}

void TKXSynEditor::SetCaretOffset(int offset) {
    SendScintilla(SCI_GOTOPOS, long(EditorPosition(offset)));
}

void TKXSynEditor::SelectOffsets(int start, int end) {
    SendScintilla(SCI_SETSEL, long(EditorPosition(start)), long(EditorPosition(end)));
}

void TKXSynEditor::InsertLine(int line, const AnsiString& text) {
    if (line >= lines()) {
        append("\r\n" + cp936::ToUnicode(text));
        return;
    }
    insertAt(cp936::ToUnicode(text) + "\r\n", line, 0);
}

bool TKXSynEditor::ExpandTemplate() {
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    const QString before = text(line).left(index);
    int start = int(before.size());
    while (start > 0 && (before[start - 1].isLetterOrNumber() || before[start - 1] == '_'))
        --start;
    const AnsiString word = cp936::FromUnicode(before.mid(start));
    if (word.empty()) return false;
    for (const AnsiString& stored : Templates) {
        AnsiString name, body;
        if (!SplitTemplate(stored, name, body) || name != word) continue;
        QString expanded = cp936::ToUnicode(body).replace("/n", "\r\n");
        const int caret = int(expanded.indexOf('|'));
        if (caret >= 0) expanded.remove(caret, 1);
        beginUndoAction();
        setSelection(line, start, line, index);
        removeSelectedText();
        const long at = SendScintilla(SCI_GETCURRENTPOS);
        insert(expanded);
        const int caretBytes = int(expanded.left(caret < 0 ? expanded.size() : caret).toUtf8().size());
        SendScintilla(SCI_GOTOPOS, at + caretBytes);
        endUndoAction();
        return true;
    }
    return false;
}

void TKXSynEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_J && event->modifiers() == Qt::ControlModifier) {
        ExpandTemplate();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

bool TKXSynEditor::AcceptsField(const QMimeData* data) const {
    return data && data->hasFormat(KXFieldDragFormat) && !isReadOnly() && (!CanDropField || CanDropField());
}

void TKXSynEditor::dragEnterEvent(QDragEnterEvent* event) {
    if (AcceptsField(event->mimeData())) return event->acceptProposedAction();
    QsciScintilla::dragEnterEvent(event);
}

void TKXSynEditor::dragMoveEvent(QDragMoveEvent* event) {
    if (AcceptsField(event->mimeData())) return event->acceptProposedAction();
    QsciScintilla::dragMoveEvent(event);
}

// The field goes in place of the selection, or at the caret when nothing is selected.
void TKXSynEditor::dropEvent(QDropEvent* event) {
    if (!AcceptsField(event->mimeData())) return QsciScintilla::dropEvent(event);
    event->acceptProposedAction();
    const QByteArray payload = event->mimeData()->data(KXFieldDragFormat);
    if (FieldDropped) FieldDropped(AnsiString(payload.constData(), size_t(payload.size())));
    setFocus();
}
