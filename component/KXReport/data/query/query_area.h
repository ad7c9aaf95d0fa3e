#pragma once
// The query builder's design area and what lives on it: table boxes with their checked field
// lists, and the links drawn between fields. Fields and table names are dragged with the mouse
// inside the window; the window hears of every gesture through the area's callbacks and keeps
// the model, the area only shows it.
#include "data/query/query_model.h"

#include <QFrame>
#include <QListWidget>
#include <QPolygon>
#include <QScrollArea>

#include <functional>

class QLineEdit;
class QMenu;
class TKXQBArea;

// Follows a press and a move past the drag distance on a widget and reports where the button
// was released, so that dragging works with the mouse grab the press gives.
class TKXQBDragTracker : public QObject {
  public:
    // `dropped` gets the row pressed and the global release point.
    TKXQBDragTracker(QListWidget& list, std::function<void(int row, QPoint global)> dropped);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QListWidget& FList;
    std::function<void(int, QPoint)> FDropped;
    QPoint FStart;
    int FRow = -1;
    bool FDragging = false;
};

// A table box's field list: one check mark a field, toggled by a click on the mark or Space.
class TKXQBLbx : public QListWidget {
  public:
    static constexpr int ItemHeight = 16;
    explicit TKXQBLbx(QWidget* parent);
    // Set while a design is read: the check handler stays quiet.
    bool Loading = false;
    std::function<void(int row, bool marked)> MarkClicked;
    void SetMark(int row, bool marked);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class TKXQBTable : public QFrame {
  public:
    TKXQBTable(TKXQBArea& area, const TKXQBTableBox& box);

    const AnsiString& TableName() const { return FName; }
    TKXQBLbx* List() const { return FList; }
    QLineEdit* AliasEdit() const { return FAliasEdit; }
    QMenu* PopupMenu() const { return FMenu; }
    void SetAlias(const AnsiString& alias);
    void ShowAliasEdit();
    // The centre of a field row in area coordinates.
    int RowCentre(int row) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    TKXQBArea& FArea;
    AnsiString FName;
    AnsiString FAlias;
    TKXQBLbx* FList;
    QLineEdit* FAliasEdit;
    QMenu* FMenu;
    QPoint FGrab;
    bool FMoving = false;
    void FinishAliasEdit();
};

// A link's line and hit region, in its own coordinates, and where it sits on the area.
struct TKXQBLinkShape {
    QRect Bounds;
    QPolygon Line;
    QPolygon HitRegion;
};
// The shape of a link between row centre `y1` of box `box1` and `y2` of `box2` (area pixels).
TKXQBLinkShape KXQBLinkShape(const QRect& box1, int y1, const QRect& box2, int y2);

class TKXQBLink : public QWidget {
  public:
    TKXQBLink(TKXQBArea& area, const TKXQBLinkItem& link);
    const TKXQBLinkItem& Item() const { return FItem; }
    void SetItem(const TKXQBLinkItem& item) { FItem = item; }
    const QPolygon& Line() const { return FShape.Line; }
    QMenu* PopupMenu() const { return FMenu; }
    // Follows the boxes of its two tables.
    void Place();

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    TKXQBArea& FArea;
    TKXQBLinkItem FItem;
    TKXQBLinkShape FShape;
    QMenu* FMenu;
};

// The scrolled design area; its canvas holds the boxes and links at unscrolled positions.
class TKXQBArea : public QScrollArea {
  public:
    explicit TKXQBArea(QWidget* parent);

    QWidget* Canvas() const { return FCanvas; }
    TKXQBTable* FindTable(const AnsiString& name) const;
    std::vector<TKXQBTable*> Tables() const;
    std::vector<TKXQBLink*> Links() const;
    // Rebuilds the boxes and links from the model.
    void Show(const TKXQBModel& model);
    void PlaceLinks();
    void FitCanvas();

    // The gestures, answered by the window.
    std::function<void(const AnsiString& table, int row, bool marked)> MarkClicked;
    std::function<void(const AnsiString& table, int row, QPoint global)> FieldDropped;
    std::function<void(const AnsiString& table)> BroughtToFront;
    std::function<void(const AnsiString& table, QPoint position)> Moved;
    std::function<void(const AnsiString& table, const AnsiString& alias)> AliasChanged;
    std::function<void(const AnsiString& table)> UnlinkTable;
    std::function<void(const AnsiString& table)> RemoveTable;
    std::function<void(TKXQBLink& link)> LinkOptions;
    std::function<void(TKXQBLink& link)> Unlink;

  private:
    QWidget* FCanvas;
};
