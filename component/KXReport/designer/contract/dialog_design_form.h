#pragma once
// The floating window in which a dialog page is designed. It stays in front of its designer,
// takes the page's bounds, caption, colour and font, refuses to close, and hands its keys to
// the designer with the clipboard shortcuts in their other form. Where the page's own place
// would put it over the designer's tool windows, it shows inside the work area instead; the page
// keeps its place, which is where the dialog shows when the report runs.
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
    QPoint ShownPlace(const QRect& stored) const;

    TKXCustomDesignerForm* FDesigner;
    bool FBound = false;
    QPoint FShift; // from the page's place to where the window shows
};
