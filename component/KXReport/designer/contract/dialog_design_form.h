#pragma once
// The floating window in which a dialog page is designed. It stays in front of its designer,
// takes the page's bounds, caption, colour and font, refuses to close, and hands its keys to
// the designer with the clipboard shortcuts in their other form.
#include <QWidget>

class TKXCustomDesignerForm;

class TKXDialogDesignForm : public QWidget {
    Q_OBJECT
  public:
    explicit TKXDialogDesignForm(TKXCustomDesignerForm* designer);

    TKXCustomDesignerForm* Designer() const { return FDesigner; }
    // Takes the current dialog page's bounds, caption, colour and font, then follows moves
    // and resizes.
    void Bind();

  protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void FormResize();

    TKXCustomDesignerForm* FDesigner;
    bool FBound = false;
};
