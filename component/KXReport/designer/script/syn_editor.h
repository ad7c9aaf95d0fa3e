#pragma once
// The highlighting code editor of the report script (Pascal) and of SQL text. It works on
// code page 936 text at its edges: lines in and out, byte offsets of the script's own tokens.
#include "platform/rtl/ansi_string.h"

#include <Qsci/qsciscintilla.h>

#include <functional>
#include <vector>

class QTimer;
class QTreeWidget;
class TStrings;

enum class TKXSynHighlighter { Pascal = 1, Sql = 2 };

class TKXSynEditor : public QsciScintilla {
    Q_OBJECT
  public:
    explicit TKXSynEditor(QWidget* parent = nullptr);

    // The text as lines, and the text replaced by lines (the undo buffer keeps the change).
    void GetLines(TStrings& lines) const;
    void SetLines(const TStrings& lines);
    // The whole text in code page 936.
    AnsiString AnsiText() const;

    void SetHighlighter(TKXSynHighlighter kind);
    void SetGutterWidth(int pixels);
    void SetGroupUndo(bool value) { FGroupUndo = value; }
    void SetReservedWordColor(const QColor& color);
    void SetCommentColor(const QColor& color);
    void ClearUndo();
    bool CanCut() const { return hasSelectedText(); }
    bool CanCopy() const { return hasSelectedText(); }
    bool CanPaste() const;
    bool CanUndo() const { return isUndoAvailable(); }
    bool CanRedo() const { return false; }
    void CutToClipboard() { cut(); }
    void CopyToClipboard() { copy(); }
    void PasteFromClipboard() { paste(); }
    void DeleteSelection() { removeSelectedText(); }
    void Undo() { undo(); }
    void Redo() {}

    // Caret and selection by byte offsets of the code page 936 text.
    int CaretOffset() const;
    void SetCaretOffset(int offset);
    void SelectOffsets(int start, int end);
    // Inserts text at a line (0-based; the end of the text when beyond it) as a whole line.
    void InsertLine(int line, const AnsiString& text);

    // The code templates: "name * description * text"; "|" marks the caret, "/n" a line break.
    std::vector<AnsiString> Templates;
    // Replaces the word before the caret by the text of the template of that name; true when
    // one was found.
    bool ExpandTemplate();

    // Code completion: a drop-down list (at most 8 rows of 13 pixels) of the templates whose
    // names start with the word before the caret, their name and description. It drops down
    // 800 ms after a letter of such a word is typed, or at once on Ctrl+J, where a word that
    // names the only fitting template is expanded directly. While it is open, typing narrows
    // it; Up, Down, Page Up and Page Down choose a row; Enter, Tab or a double click expands
    // the row's template in place of the word; Esc or any other key closes it.
    static constexpr int CompletionRows = 8;
    static constexpr int CompletionItemHeight = 13;
    static constexpr int CompletionInterval = 800;
    bool ShowCompletion(bool expandSingle);
    void CloseCompletion();
    QTreeWidget* CompletionList() const { return FCompletion; }

    // Field drops: `canDrop` says whether a drop is taken now; `dropped` gets the field text
    // after the caret moved to the drop point.
    std::function<bool()> CanDropField;
    std::function<void(const AnsiString& fieldText)> FieldDropped;

  signals:
    void StatusChanged();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    bool FGroupUndo = true;
    QTreeWidget* FCompletion = nullptr;
    QTimer* FCompletionTimer = nullptr;
    // The word of letters, digits and "_" that ends at the caret: its line and first index.
    QString WordBeforeCaret(int& line, int& start, int& end) const;
    // The templates whose names start with `prefix` (any case), in their order.
    std::vector<size_t> MatchingTemplates(const QString& prefix) const;
    void ApplyTemplate(size_t index);
    bool CompletionKey(QKeyEvent* event);
    void PlaceCompletion();
    bool AcceptsField(const QMimeData* data) const;
    // The position in the editor's own (UTF-8) text of a byte offset of the code page 936 text.
    int EditorPosition(int offset) const;
};

// The editor's 22 Pascal code templates.
std::vector<AnsiString> KXPascalTemplates();
// The twelve lines of a new report's script.
std::vector<AnsiString> KXDefaultScript();
