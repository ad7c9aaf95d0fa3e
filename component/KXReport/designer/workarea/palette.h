#pragma once
// The object palette: the column of tool buttons at the left of both designer windows. Its
// chosen kind tells the work area what the next rectangle drawn on the page creates.
#include <QFrame>

#include <vector>

class QMenu;
class QToolButton;
class TKXCustomDesignerForm;
class TKXWorkSpace;

// Kinds the palette chooses: -1 none, an object type code, 5 a band, 100 + i add-in entry i.
enum : int {
    kxpkNone = -1,
    kxpkMemo = 0,
    kxpkPicture = 1,
    kxpkSubReport = 2,
    kxpkCalcMemo = 4,
    kxpkBand = 5,
    kxpkShape = 6,
    kxpkAddIn = 100,
};

class TKXToolbarComponent : public QFrame {
    Q_OBJECT
  public:
    // Sets itself as the designer's palette.
    explicit TKXToolbarComponent(TKXCustomDesignerForm* designer);

    TKXCustomDesignerForm* Designer;
    QMenu* BandMenu;
    QMenu* GroupMenu;
    QToolButton* SelectButton;
    QToolButton* UpButton;
    QToolButton* DownButton;
    int FirstVisible = 3; // index into Buttons() of the first shown tool button
    int PageKind = 0;     // 1 dialog page, 2 report page, 0 not built yet
    QToolButton* BandButton = nullptr;
    QToolButton* MemoButton = nullptr;
    int ChosenKind = kxpkNone;

    // Rebuilds the tool buttons when the current page's kind changed.
    void RebuildForPage();
    // Selection, up and down buttons first, then the tool buttons in order.
    const std::vector<QToolButton*>& Buttons() const { return FButtons; }
    // The selection tool goes down and no kind stays chosen.
    void ClickSelect();

  signals:
    // A tool was chosen (kxpkNone: the selection tool); the designer window passes it on to
    // the work area.
    void ToolChosen(int kind, bool keepTool);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::vector<QToolButton*> FButtons;
    bool FLayingOut = false;

    QToolButton* AddToolButton(const QString& glyph, int tag, const QString& hint, bool grouped);
    void LayOut();
    void ToolClicked(QToolButton* button);
    void ToolPressed(QToolButton* button, Qt::KeyboardModifiers modifiers);
    void GroupClicked(QToolButton* button);
    void BandMenuAboutToShow();
    void InsertBand(int bandType);
    void ResetWorkSpaceCursor();
};

// Joins a designer window's palette and work area: the chosen tool goes to the work area, and
// the palette's selection button goes down again when the work area drops back to selecting.
void KXConnectPalette(TKXToolbarComponent& palette, TKXWorkSpace& area);
