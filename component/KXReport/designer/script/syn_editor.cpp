/*
 * A script and SQL editor on top of QScintilla that speaks code page 936 bytes to its callers
 * while Scintilla counts positions in UTF-8 bytes; EditorPosition and CaretOffset translate
 * between the two. It also offers templates: typing a word starts a timer, the timer or Ctrl+J
 * fills a popup list from Templates, and ApplyTemplate puts the chosen text in place of the word.
 * The popup never takes the focus, so keyPressEvent hands it the navigation keys first. Fields
 * dragged onto the editor are passed to the owner's FieldDropped callback.
 */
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
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

namespace {

// In Text, "|" marks where the caret lands and "/n" stands for a line break; both are resolved
// only when ApplyTemplate inserts the template.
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

// Splits the parts of a stored template, so a name or description must not contain it. The text
// may, since SplitTemplate looks only for the first two.
constexpr char TemplateSeparator = '*';

struct TemplateParts {
    AnsiString Name, Description, Text;
};

// Strips spaces only, not tabs or line breaks. An all-blank text returns early, as there is no
// first character to cut from.
AnsiString Trimmed(const AnsiString& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == AnsiString::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The pieces of a stored template "name * description * text"; false when it has no text.
bool SplitTemplate(const AnsiString& stored, TemplateParts& parts) {
    const size_t first = stored.find(TemplateSeparator);
    const size_t second = first == AnsiString::npos ? first : stored.find(TemplateSeparator, first + 1);
    if (second == AnsiString::npos) return false;
    parts.Name = Trimmed(stored.substr(0, first));
    parts.Description = Trimmed(stored.substr(first + 1, second - first - 1));
    // The text is kept untrimmed because its leading spaces are indentation. "ifs * if (no
    // begin/end) *if | then" gives the name "ifs" and the text "if | then".
    parts.Text = stored.substr(second + 1);
    return true;
}

} // namespace

// Joins each row into the stored form SplitTemplate reads back. No space follows the second
// separator, since it would become part of the inserted text.
std::vector<AnsiString> KXPascalTemplates() {
    std::vector<AnsiString> result;
    for (const TemplateRow& row : TemplateRows)
        result.push_back(AnsiString(row.Name) + " " + TemplateSeparator + " " + row.Description + " " +
                         TemplateSeparator + row.Text);
    return result;
}

// The skeleton a new handler is placed into: KXPlaceHandler declares it in the interface section
// and puts its body in front of "procedure Main", so these lines must stay recognizable to the
// scanner.
std::vector<AnsiString> KXDefaultScript() {
    return {"unit Report;", "", "interface", "", "implementation", "", "procedure Main;", "begin", "",
            "end;",         "", "end."};
}

TKXSynEditor::TKXSynEditor(QWidget* parent) : QsciScintilla(parent) {
    // UTF-8 mode makes Scintilla's positions UTF-8 byte counts, which EditorPosition, CaretOffset
    // and ApplyTemplate all rely on.
    setUtf8(true);
    setEolMode(EolWindows);
    setMarginType(0, NumberMargin);
    setMarginLineNumbers(0, true);
    SetGutterWidth(48);
    connect(this, &QsciScintilla::cursorPositionChanged, this, [this] { emit StatusChanged(); });
    connect(this, &QsciScintilla::selectionChanged, this, [this] { emit StatusChanged(); });
    FCompletion = new QTreeWidget(this);
    FCompletion->setObjectName("CompletionList");
    // A separate top-level window can reach beyond the editor's edges. It must neither activate
    // nor take the focus, because focusOutEvent closes the list and typing has to go on in the
    // editor.
    FCompletion->setWindowFlags(Qt::ToolTip);
    FCompletion->setAttribute(Qt::WA_ShowWithoutActivating);
    FCompletion->setFocusPolicy(Qt::NoFocus);
    FCompletion->setColumnCount(2);
    FCompletion->setHeaderHidden(true);
    FCompletion->setRootIsDecorated(false);
    FCompletion->setIndentation(0);
    FCompletion->setUniformRowHeights(true);
    FCompletion->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FCompletion->hide();
    connect(FCompletion, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        CloseCompletion();
        // The item carries its index in Templates, as the list is filtered and its row number
        // differs. Closing only hides the list, so the item can still be read here.
        ApplyTemplate(size_t(item->data(0, Qt::UserRole).toULongLong()));
    });
    FCompletionTimer = new QTimer(this);
    FCompletionTimer->setObjectName("CompletionTimer");
    // Single shot: the list comes up once after a pause in typing, and each key press stops the
    // wait before a word letter starts it anew.
    FCompletionTimer->setSingleShot(true);
    FCompletionTimer->setInterval(CompletionInterval);
    connect(FCompletionTimer, &QTimer::timeout, this, [this] {
        if (isVisible()) ShowCompletion(false);
    });
}

void TKXSynEditor::GetLines(TStrings& lines) const {
    lines.SetText(AnsiText());
}

void TKXSynEditor::SetLines(const TStrings& lines) {
    AnsiString text = lines.Text();
    // Drops one final line break, which would otherwise show as an extra empty line: "a\r\nb\r\n"
    // is loaded as "a\r\nb". Further empty lines at the end are kept.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    setText(cp936::ToUnicode(text));
}

AnsiString TKXSynEditor::AnsiText() const {
    return cp936::FromUnicode(text());
}

// Makes a new lexer owned by the editor. Colors live in the lexer, so SetReservedWordColor and
// SetCommentColor have to be called again after each switch.
void TKXSynEditor::SetHighlighter(TKXSynHighlighter kind) {
    QsciLexer* lexer = kind == TKXSynHighlighter::Pascal ? static_cast<QsciLexer*>(new QsciLexerPascal(this))
                                                         : static_cast<QsciLexer*>(new QsciLexerSQL(this));
    lexer->setDefaultFont(font());
    // Without a style number the font applies to every style of the lexer.
    lexer->setFont(font());
    setLexer(lexer);
}

void TKXSynEditor::SetGutterWidth(int pixels) {
    setMarginWidth(0, pixels);
}

// Acts on the current lexer only. Before the first SetHighlighter call both casts give null and
// the color is dropped.
void TKXSynEditor::SetReservedWordColor(const QColor& color) {
    if (auto* pascal = dynamic_cast<QsciLexerPascal*>(lexer()))
        pascal->setColor(color, QsciLexerPascal::Keyword);
    if (auto* sql = dynamic_cast<QsciLexerSQL*>(lexer())) sql->setColor(color, QsciLexerSQL::Keyword);
}

void TKXSynEditor::SetCommentColor(const QColor& color) {
    // Pascal has three comment styles, for braces, parentheses with stars, and double slashes;
    // each needs the color separately.
    if (auto* pascal = dynamic_cast<QsciLexerPascal*>(lexer()))
        for (int style :
             {QsciLexerPascal::Comment, QsciLexerPascal::CommentParenthesis, QsciLexerPascal::CommentLine})
            pascal->setColor(color, style);
    if (auto* sql = dynamic_cast<QsciLexerSQL*>(lexer()))
        for (int style : {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine})
            sql->setColor(color, style);
}

// Makes the present text the starting point, so undo cannot go back past it, for instance to the
// text before a load.
void TKXSynEditor::ClearUndo() {
    SendScintilla(SCI_EMPTYUNDOBUFFER);
}

bool TKXSynEditor::CanPaste() const {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return !isReadOnly() && data && data->hasText();
}

// Turns an offset in code page 936 bytes into a Scintilla position by converting the text in front
// of it and measuring that in UTF-8. Behind one Chinese character, offset 2 becomes position 3.
// Offsets outside the text are clamped to its ends. The whole text is converted on each call, so
// avoid it in tight loops.
int TKXSynEditor::EditorPosition(int offset) const {
    const AnsiString all = AnsiText();
    offset = std::clamp(offset, 0, int(all.size()));
    return int(cp936::ToUnicode(std::string_view(all).substr(0, size_t(offset))).toUtf8().size());
}

// The reverse of EditorPosition: cuts the UTF-8 text at the caret and counts what is left in code
// page 936 bytes, so position 3 behind one Chinese character gives 2.
int TKXSynEditor::CaretOffset() const {
    const long position = const_cast<TKXSynEditor*>(this)->SendScintilla(SCI_GETCURRENTPOS);
    const QByteArray utf8 = text().toUtf8().left(int(position));
    return int(cp936::FromUnicode(QString::fromUtf8(utf8)).size());
}

void TKXSynEditor::SetCaretOffset(int offset) {
    SendScintilla(SCI_GOTOPOS, long(EditorPosition(offset)));
}

// The caret ends up at `end`, so CaretOffset afterwards returns the end of the selection, which
// lets a repeated search go on behind the match.
void TKXSynEditor::SelectOffsets(int start, int end) {
    SendScintilla(SCI_SETSEL, long(EditorPosition(start)), long(EditorPosition(end)));
}

void TKXSynEditor::InsertLine(int line, const AnsiString& text) {
    // There is no line to insert in front of here, so the break goes before the new text instead
    // of after it. In a text of three lines, 3 or more appends and 0 to 2 inserts.
    if (line >= lines()) {
        append("\r\n" + cp936::ToUnicode(text));
        return;
    }
    insertAt(cp936::ToUnicode(text) + "\r\n", line, 0);
}

// Gives the run of letters, digits and underscores that ends at the caret, and its line and
// columns for replacing it. In "  ifb" with the caret at column 5, `start` is 2, `end` is 5 and
// the word is "ifb". With no such character before the caret the word is empty and `start` equals
// `end`.
QString TKXSynEditor::WordBeforeCaret(int& line, int& start, int& end) const {
    getCursorPosition(&line, &end);
    const QString before = text(line).left(end);
    start = int(before.size());
    while (start > 0 && (before[start - 1].isLetterOrNumber() || before[start - 1] == '_'))
        --start;
    return before.mid(start);
}

// Returns indexes into Templates, in stored order. An empty prefix fits every well-formed
// template; entries SplitTemplate rejects are skipped.
std::vector<size_t> TKXSynEditor::MatchingTemplates(const QString& prefix) const {
    std::vector<size_t> found;
    for (size_t i = 0; i < Templates.size(); ++i) {
        TemplateParts parts;
        if (SplitTemplate(Templates[i], parts) &&
            cp936::ToUnicode(parts.Name).startsWith(prefix, Qt::CaseInsensitive))
            found.push_back(i);
    }
    return found;
}

// The word before the caret gives way to the template's text; the caret goes to its "|".
void TKXSynEditor::ApplyTemplate(size_t index) {
    TemplateParts parts;
    if (index >= Templates.size() || !SplitTemplate(Templates[index], parts)) return;
    int line = 0, start = 0, end = 0;
    WordBeforeCaret(line, start, end);
    QString expanded = cp936::ToUnicode(parts.Text).replace("/n", "\r\n");
    // For "if | then" this is 3: the mark is removed and the caret lands behind "if ". A text
    // without a mark, such as that of "trycf", puts the caret at its end. Only the first "|" is
    // taken out.
    const int caret = int(expanded.indexOf('|'));
    if (caret >= 0) expanded.remove(caret, 1);
    // Groups removal and insertion, so a single undo brings the typed word back.
    beginUndoAction();
    setSelection(line, start, line, end);
    removeSelectedText();
    // Read after the removal, when the caret stands where the word began; this is the base for the
    // caret's final position.
    const long at = SendScintilla(SCI_GETCURRENTPOS);
    insert(expanded);
    // `caret` counts QString characters, while Scintilla wants UTF-8 bytes, so the text in front
    // of it is measured again.
    const int caretBytes = int(expanded.left(caret < 0 ? expanded.size() : caret).toUtf8().size());
    SendScintilla(SCI_GOTOPOS, at + caretBytes);
    endUndoAction();
}

// Expands without showing the list. Unlike the list, the name must match in full and in case; the
// first of several equal names wins. False means nothing was changed.
bool TKXSynEditor::ExpandTemplate() {
    int line = 0, start = 0, end = 0;
    const AnsiString word = cp936::FromUnicode(WordBeforeCaret(line, start, end));
    if (word.empty()) return false;
    for (size_t i = 0; i < Templates.size(); ++i) {
        TemplateParts parts;
        if (!SplitTemplate(Templates[i], parts) || parts.Name != word) continue;
        ApplyTemplate(i);
        return true;
    }
    return false;
}

// `requested` (Ctrl+J): an empty word lists every template, and a word that names the only
// fitting template expands it. Otherwise the list needs a word and closes when nothing fits.
bool TKXSynEditor::ShowCompletion(bool requested) {
    int line = 0, start = 0, end = 0;
    const QString word = WordBeforeCaret(line, start, end);
    // A read-only editor finds nothing even on request, so the list closes and no template can be
    // applied through it.
    const std::vector<size_t> found =
        isReadOnly() || (word.isEmpty() && !requested) ? std::vector<size_t>{} : MatchingTemplates(word);
    if (found.empty()) {
        CloseCompletion();
        return false;
    }
    TemplateParts only;
    // The name must be complete, not merely the only one left. With the built-in templates, "ifs"
    // expands at once, "func" shows a list of one row, and "ife" shows two, as it also begins
    // "ifeb".
    if (requested && found.size() == 1 && SplitTemplate(Templates[found.front()], only) &&
        cp936::ToUnicode(only.Name).compare(word, Qt::CaseInsensitive) == 0) {
        CloseCompletion();
        ApplyTemplate(found.front());
        return true;
    }
    FCompletion->clear();
    for (size_t index : found) {
        TemplateParts parts;
        SplitTemplate(Templates[index], parts);
        auto* item = new QTreeWidgetItem(FCompletion, {cp936::ToUnicode(parts.Name), cp936::ToUnicode(parts.Description)});
        item->setData(0, Qt::UserRole, qulonglong(index));
        item->setSizeHint(0, QSize(0, CompletionItemHeight));
    }
    // The first row is preselected, so Enter or Tab takes it without any arrow key.
    FCompletion->setCurrentItem(FCompletion->topLevelItem(0));
    PlaceCompletion();
    return true;
}

// Below the word, as many rows high as it holds (at most 8), as wide as its texts.
void TKXSynEditor::PlaceCompletion() {
    int line = 0, start = 0, end = 0;
    WordBeforeCaret(line, start, end);
    // Anchored at the start of the word rather than the caret, so the list stays in place while
    // the word grows.
    const long position = positionFromLineIndex(line, start);
    const int x = int(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, position));
    const int y = int(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, position)) + textHeight(line);
    const int count = FCompletion->topLevelItemCount();
    int widths[2] = {};
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < count; ++row)
            widths[column] = std::max(widths[column], FCompletion->fontMetrics().horizontalAdvance(
                                                          FCompletion->topLevelItem(row)->text(column)) + 12);
    FCompletion->setColumnWidth(0, widths[0]);
    const int frame = 2 * FCompletion->frameWidth();
    // The scroll bar takes its width from the rows, so it is added only when there are more rows
    // than fit.
    const int bar = count > CompletionRows ? FCompletion->verticalScrollBar()->sizeHint().width() : 0;
    FCompletion->setFixedSize(widths[0] + widths[1] + frame + bar,
                              std::min(count, CompletionRows) * CompletionItemHeight + frame);
    // The list is a top-level window, so the viewport point has to be turned into screen
    // coordinates.
    FCompletion->move(viewport()->mapToGlobal(QPoint(x, y)));
    FCompletion->show();
    FCompletion->raise();
}

// Stopping the timer as well keeps a pending wait from reopening the list just after it was
// closed.
void TKXSynEditor::CloseCompletion() {
    FCompletionTimer->stop();
    FCompletion->hide();
}

// Handles a key for the open list; true means the key is used up and must not reach the editor. It
// expects at least one row, which holds because ShowCompletion never shows an empty list; the
// clamp needs that for its upper bound. Moves stop at the first and last row instead of wrapping.
bool TKXSynEditor::CompletionKey(QKeyEvent* event) {
    const int count = FCompletion->topLevelItemCount();
    const int row = FCompletion->indexOfTopLevelItem(FCompletion->currentItem());
    const auto moveTo = [&](int target) {
        FCompletion->setCurrentItem(FCompletion->topLevelItem(std::clamp(target, 0, count - 1)));
        return true;
    };
    switch (event->key()) {
    case Qt::Key_Up:
        return moveTo(row - 1);
    case Qt::Key_Down:
        return moveTo(row + 1);
    case Qt::Key_PageUp:
        return moveTo(row - CompletionRows);
    case Qt::Key_PageDown:
        return moveTo(row + CompletionRows);
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        CloseCompletion();
        if (row >= 0) ApplyTemplate(size_t(FCompletion->currentItem()->data(0, Qt::UserRole).toULongLong()));
        return true;
    case Qt::Key_Escape:
        CloseCompletion();
        return true;
    // Other keys go on to the editor; keyPressEvent then refilters or closes the list.
    default:
        return false;
    }
}

// The open list gets the key first, then Ctrl+J, then the editor. The order matters: the base
// class must have put the letter into the text before ShowCompletion reads the word before the
// caret.
void TKXSynEditor::keyPressEvent(QKeyEvent* event) {
    if (FCompletion->isVisible() && CompletionKey(event)) return;
    FCompletionTimer->stop();
    if (event->key() == Qt::Key_J && event->modifiers() == Qt::ControlModifier) {
        ShowCompletion(true);
        return;
    }
    QsciScintilla::keyPressEvent(event);
    const QString typed = event->text();
    // Letters pressed with Ctrl or Alt are shortcuts, not typing, and must not bring up the list.
    const bool wordLetter = typed.size() == 1 && (typed[0].isLetterOrNumber() || typed[0] == '_') &&
                            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (FCompletion->isVisible()) {
        // Backspace refilters the open list by the shortened word, but does not start the timer
        // when the list is closed.
        if (wordLetter || event->key() == Qt::Key_Backspace)
            ShowCompletion(false);
        else
            CloseCompletion();
    } else if (wordLetter && !isReadOnly()) {
        FCompletionTimer->start();
    }
}

// The list is its own window and would stay on the screen after the editor loses the focus or is
// hidden, so both events close it.
void TKXSynEditor::focusOutEvent(QFocusEvent* event) {
    CloseCompletion();
    QsciScintilla::focusOutEvent(event);
}

void TKXSynEditor::hideEvent(QHideEvent* event) {
    CloseCompletion();
    QsciScintilla::hideEvent(event);
}

// The click may move the caret away from the word the list belongs to.
void TKXSynEditor::mousePressEvent(QMouseEvent* event) {
    CloseCompletion();
    QsciScintilla::mousePressEvent(event);
}

// Shared by the enter, move and drop events so that they agree on what is taken. Without a
// CanDropField callback, an editable editor takes every field; any other drag is left to
// QScintilla's own handling.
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
    // The payload is passed on as raw bytes with its size. The editor inserts nothing itself; that
    // is up to the callback.
    if (FieldDropped) FieldDropped(AnsiString(payload.constData(), size_t(payload.size())));
    // The drag began in another control, so the focus is brought here for typing to go on in the
    // script.
    setFocus();
}
