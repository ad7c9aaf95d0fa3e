#pragma once
// The highlighting code editor of the report script (Pascal) and of SQL text. It works on
// code page 936 text at its edges: lines in and out, byte offsets of the script's own tokens.
#include "platform/rtl/ansi_string.h"

#include <Qsci/qsciscintilla.h>

#include <functional>
#include <vector>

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
    // one was found. Ctrl+J runs it.
    bool ExpandTemplate();

    // Field drops: `canDrop` says whether a drop is taken now; `dropped` gets the field text
    // after the caret moved to the drop point.
    std::function<bool()> CanDropField;
    std::function<void(const AnsiString& fieldText)> FieldDropped;

  signals:
    void StatusChanged();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    bool FGroupUndo = true;
    bool AcceptsField(const QMimeData* data) const;
    // The position in the editor's own (UTF-8) text of a byte offset of the code page 936 text.
    int EditorPosition(int offset) const;
};

// The editor's 22 Pascal code templates.
std::vector<AnsiString> KXPascalTemplates();
// The twelve lines of a new report's script.
std::vector<AnsiString> KXDefaultScript();
