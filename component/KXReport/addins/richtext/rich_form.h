#pragma once
// The rich-text object's editor, a small word processor: two tool bars, a paragraph ruler,
// menus and a status bar over a rich editor; and its paragraph dialog. The form is also a class
// of the class library, so that the add-in registry names it as the object's editor form and a
// property editor can open it for a rich edit.
#include "platform/rtl/object.h"

#include <QDialog>
#include <QTextEdit>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QSpinBox;
class QButtonGroup;
class QToolBar;
class TJvRichEdit;
class TKXColorPickerButton;
class TKXFontComboBox;
class TKXRichView;
class TKXRuler;

// The rich editor of the form: remembers what its last change was, for the undo captions.
class TKXRichEditor : public QTextEdit {
    Q_OBJECT
  public:
    using QTextEdit::QTextEdit;
    // "typing", "delete", "drag and drop", "cut", "paste", or empty for an unnamed change.
    QString LastAction;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

  private:
    int FPictures = 0;
};

class TKXRichForm : public QDialog, public TObject {
    Q_OBJECT
    KX_CLASS(TKXRichForm)
  public:
    explicit TKXRichForm(QWidget* parent = nullptr);

    TKXRichEditor* Editor() const { return FEditor; }
    TKXRuler* Ruler() const { return FRuler; }
    QAction* Action(int textNumber) const;
    QLabel* PositionPanel() const { return FPosition; }
    QLabel* ModifiedPanel() const { return FModified; }
    QComboBox* SizeCombo() const { return FSize; }
    const QString& FileName() const { return FFileName; }

    // Loads the rich edit's text into the editor.
    void SetText(const TJvRichEdit& text);
    // The editor's text into the rich edit.
    void GetText(TJvRichEdit& text) const;
    // Shows the form for the object and, on OK, copies the text back between the open
    // designer's BeforeChange and AfterChange. Answers whether it was applied.
    bool ShowEditor(TKXRichView& view);
    // The file commands, also for tests.
    void NewFile();
    void OpenFile(const QString& fileName, bool readOnly);
    void SaveFile(const QString& fileName);

  private:
    TKXRichEditor* FEditor;
    TKXRuler* FRuler;
    QToolBar* FTools;
    QToolBar* FFormat;
    TKXFontComboBox* FFontName;
    QComboBox* FSize;
    TKXColorPickerButton* FColor;
    TKXColorPickerButton* FBackground;
    QLabel* FPosition;
    QLabel* FModified;
    QAction *FUndo, *FRedo, *FBold, *FItalic, *FUnderline, *FBullets, *FSuper, *FSub;
    QAction *FLeft, *FCenter, *FRight;
    std::map<int, QAction*> FActions;
    QString FFileName;
    TKXRichView* FView = nullptr;
    QString FSearched;
    bool FUpdating = false;

    QAction* AddAction(int textNumber, std::function<void()> handler, const QKeySequence& key = {});
    void BuildToolBars();
    void BuildMenus();
    void SelectionChanged();
    void TextChanged();
    void MergeFormat(const QTextCharFormat& format);
    void SetAlignment(Qt::Alignment alignment);
    void SetBullets(bool on);
    void Open();
    void Save();
    void SaveAs();
    void Print();
    void Find(bool again);
    void Replace();
    void InsertPicture();
    void InsertExpression();
    void FormatFont();
    void FormatParagraph();
};

// The paragraph's indents, alignment and spacing, in points.
class TKXParaFormatDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TKXParaFormatDlg(QWidget* parent = nullptr);

    QSpinBox *LeftIndent, *RightIndent, *FirstIndent, *SpaceBefore, *SpaceAfter, *LineSpacing;
    QButtonGroup* Alignment;

    // The dialog's values from the block format and back (alignment 0 left, 1 right, 2 centre).
    void SetFormat(const QTextBlockFormat& format);
    void ApplyTo(QTextBlockFormat& format) const;
};
