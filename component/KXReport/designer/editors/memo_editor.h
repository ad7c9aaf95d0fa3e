#pragma once
// The memo text editor: one per designer, modal, for a memo object's text with its bracketed
// expressions, data fields and formatting tags; other dialogs use it as a plain text editor.
#include "platform/rtl/ansi_string.h"

#include <QDialog>

class QComboBox;
class QFontComboBox;
class QLabel;
class QPlainTextEdit;
class QStatusBar;
class QToolButton;
class QPushButton;
class QSpinBox;
class TKXView;
class TFont;

// The font chosen for a <font> tag: face, size, charset and colour.
class TKXTagFontDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TKXTagFontDialog(QWidget* parent);
    // Starts from a font.
    void SetFont(const TFont& font);
    // face="..." size="..." charset="..." color="..."
    AnsiString FontAttributes() const;

    QFontComboBox* FaceBox;
    QSpinBox* SizeBox;
    QSpinBox* CharsetBox;
    QComboBox* ColorBox;
};

class TKXEditorForm : public QDialog {
    Q_OBJECT
  public:
    explicit TKXEditorForm(QWidget* parent = nullptr);
    ~TKXEditorForm() override;

    QPushButton* btnInsExpr;
    QPushButton* btnInsDBField;
    QToolButton *btnCut, *btnCopy, *btnPaste, *BtnWordWrap;
    QPushButton *btnOK, *btnCancel;
    QToolButton *btnFont, *btnBold, *btnItalic, *btnUnderline, *btnSpan, *btnSup, *btnSub;
    QPlainTextEdit* Memo;
    QStatusBar* StatusBar;
    // The three panels (100, 100 centred, 50); the first shows the caret's line and column.
    QLabel* StatusPanels[3] = {};
    QLabel* StatusPanel;
    TKXTagFontDialog* FontDialog1;

    // Edits the object's memo text modally; the modal result (1 OK, 2 Cancel).
    virtual int ShowEditor(TKXView* view);
    // Shows the form modally as a plain text editor; true for OK.
    bool Execute();
    TKXView* EditedObject() const { return FObject; }

    // The memo's text and lines in code page 936.
    AnsiString Text() const;
    void SetText(const AnsiString& text);

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TKXView* FObject = nullptr;
    AnsiString FLineText, FColumnText;

    void BuildButtons();
    void UpdateStatus();
    bool MemoKey(int key, Qt::KeyboardModifiers modifiers);
    void InsertFromDesigner(bool expression);
    void WrapSelection(const AnsiString& before, const AnsiString& after);
    void FontTag();
    void ApplyWordWrap();
};
