// The in-place editor of memo cells.
#include "core/objects/view.h"
#include "grid/grid.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/text_output.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"

#include <QKeyEvent>
#include <QTextBlock>

namespace {

QFont EditorFont(const TFont& font) {
    QFont result(cp936::ToUnicode(font.Name()));
    // The sign of the height is dropped and zero is raised to 1, since Qt takes no pixel size
    // below 1: -13 and 13 both give 13 pixels.
    result.setPixelSize(std::max(std::abs(font.Height()), 1));
    result.setBold(font.Style().Contains(fsBold));
    result.setItalic(font.Style().Contains(fsItalic));
    result.setUnderline(font.Style().Contains(fsUnderline));
    result.setStrikeOut(font.Style().Contains(fsStrikeOut));
    return result;
}

// The edit's text in the engine's form: lines joined with CR LF.
AnsiString ToEngineText(const QString& text) {
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return cp936::FromUnicode(lines);
}

QString ToEditText(const AnsiString& text) {
    QString lines = cp936::ToUnicode(text);
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return lines;
}

} // namespace

TKXInplaceEdit::TKXInplaceEdit(TKXGridEx& grid) : QPlainTextEdit(grid.viewport()), FGrid(grid) {
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(2, 2, 2, 2);
    hide();
}

bool TKXInplaceEdit::event(QEvent* event) {
    bool handled = false;
    CallGuarded([&] { handled = QPlainTextEdit::event(event); });
    return handled;
}

// Loads the cell's text, font and colour. FOriginal keeps the text as loaded, so that Escape can
// put it back. The caret goes to the end, where PassToGrid hands a first Right or End straight to
// the grid.
void TKXInplaceEdit::UpdateContents(TKXCellInfo& cell) {
    FOriginal = cell.GetText();
    setFont(EditorFont(cell.GetFont()));
    QPalette colours = palette();
    colours.setColor(QPalette::Text, ColorToQColor(cell.GetFont().Color()));
    setPalette(colours);
    setPlainText(ToEditText(FOriginal));
    moveCursor(QTextCursor::End);
}

AnsiString TKXInplaceEdit::EditText() const {
    return ToEngineText(toPlainText());
}

// Decides whether a key leaves the edit. Left and Home go only from the start of the text, Right
// and End only from its end, or with the whole text selected, and not with Ctrl. In "abc" a caret
// at 0 lets Left go, a caret at 1 keeps both arrows, and a selection from 0 to 3 releases both.
bool TKXInplaceEdit::PassToGrid(QKeyEvent* event) {
    const QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();
    const int length = toPlainText().size();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    case Qt::Key_Tab:
        return !(event->modifiers() & Qt::AltModifier);
    case Qt::Key_Left:
    case Qt::Key_Home:
        return !ctrl && start == 0 && (end == 0 || end == length);
    case Qt::Key_Right:
    case Qt::Key_End:
        return !ctrl && end == length && (start == length || start == 0);
    case Qt::Key_Insert:
        return !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    default:
        return false;
    }
}

void TKXInplaceEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        // Putting the loaded text back discards the typing, so a later HideEditor does not store
        // it.
        setPlainText(ToEditText(FOriginal));
        FGrid.setFocus();
        FGrid.KeyDown(event);
        return;
    }
    if (PassToGrid(event)) {
        // At the text's edge Home and End act as Left and Right, so the grid gets the arrow key
        // and the modifiers in a new event.
        const int passed = key == Qt::Key_Home ? Qt::Key_Left : key == Qt::Key_End ? Qt::Key_Right : key;
        QKeyEvent forwarded(QEvent::KeyPress, passed, event->modifiers());
        FGrid.setFocus();
        FGrid.KeyDown(&forwarded);
        // No cell to go to: the editor is still open, and typing goes on in it.
        if (isVisible() && FGrid.FEditorMode) setFocus();
        return;
    }
    // The keys that stay with the edit go past the grid's key handler first.
    if (FGrid.OnKeyDown) {
        int stays = key;
        FGrid.OnKeyDown(FGrid, stays, event->modifiers());
        if (stays == 0) return;
    }
    if (key == Qt::Key_F2) {
        moveCursor(QTextCursor::End);
        return;
    }
    if (!FGrid.KeyPress(event)) return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter puts no line break in the text. Without kxgoAlwaysShowEditor it closes the editor,
        // which stores the text; with it, it switches between selecting the whole text and a caret
        // at the end.
        if (!(FGrid.Options & kxgoAlwaysShowEditor)) {
            FGrid.HideEditor();
            FGrid.setFocus();
        } else if (textCursor().selectedText().size() == toPlainText().size()) {
            moveCursor(QTextCursor::End);
        } else {
            selectAll();
        }
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TKXInplaceEdit::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    FGrid.FocusEntered();
}

void TKXInplaceEdit::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    FGrid.FocusLeft(event->reason());
    // Losing the window's activation closes even an editor that is kept showing. It stays open
    // when the focus went to the grid, as it does when keyPressEvent hands a key over.
    if (event->reason() == Qt::ActiveWindowFocusReason || !(FGrid.Options & kxgoAlwaysShowEditor)) {
        if (!FGrid.hasFocus() && FGrid.FEditorMode) FGrid.HideEditor();
    }
}

// --- the grid's side ---------------------------------------------------------------------------

bool TKXGridEx::CanEditShow() const {
    // The range's own object decides, wherever in the range the current cell is: the other
    // positions hold copies that a new kind of object given to the range leaves as they were.
    const TKXCellInfo* cell = GetCellInfo(FCurCol, FCurRow);
    return (Options & kxgoEditing) && !(Options & kxgoRowSelect) && FEditorMode &&
           (hasFocus() || (FEditor && FEditor->hasFocus()) || (Options & kxgoAlwaysShowEditor)) && cell &&
           cell->IsMemoView();
}

void TKXGridEx::ShowEditor() {
    FEditorMode = true;
    UpdateEdit();
}

void TKXGridEx::UpdateEdit() {
    if (!CanEditShow()) return;
    if (!FEditor) FEditor = new TKXInplaceEdit(*this);
    TKXCellInfo& owner = *GetCellInfo(FCurCol, FCurRow);
    // Reloading is limited to a new range or a hidden editor, as it would overwrite what is being
    // typed. Text pending for the previous range is stored first, while FEditCol and FEditRow
    // still point to it.
    if (FEditCol != owner.StartCol || FEditRow != owner.StartRow || !FEditor->isVisible()) {
        if (FEditor->isVisible()) SetEditText(FEditor->EditText());
        FEditCol = owner.StartCol;
        FEditRow = owner.StartRow;
        FEditor->UpdateContents(owner);
    }
    FEditor->setGeometry(GetCellRect(FCurCol, FCurRow).adjusted(2, 2, -2, -2));
    const bool focus = hasFocus();
    FEditor->show();
    if (focus) FEditor->setFocus();
}

void TKXGridEx::HideEditor() {
    // Clearing the mode first keeps the focus loss caused by hide() from entering HideEditor again
    // through focusOutEvent. FEditCol and FEditRow are reset last because SetEditText finds its
    // cell by them.
    FEditorMode = false;
    if (!FEditor || !FEditor->isVisible()) return;
    const AnsiString text = FEditor->EditText();
    FEditor->hide();
    SetEditText(text);
    FEditCol = FEditRow = -1;
}

void TKXGridEx::SetEditText(const AnsiString& text) {
    TKXCellInfo* cell = GetCellInfo(FEditCol, FEditRow);
    // Unchanged text ends here, with no callback and no repaint. OnCellTextHook runs while the
    // cell still holds the old text, OnCellTextSet after the whole range has the new one.
    if (!cell || text == cell->GetText()) return;
    if (OnCellTextHook) OnCellTextHook(*this, *cell);
    cell->SetText(text);
    // The other cells of a merged range carry copies of the owner's text.
    for (int c = cell->StartCol; c <= cell->EndCol; ++c)
        for (int r = cell->StartRow; r <= cell->EndRow; ++r)
            if (Cells(c, r) != cell) Cells(c, r)->SetText(text);
    Repaint();
    if (OnCellTextSet) OnCellTextSet(*this, *cell);
}
