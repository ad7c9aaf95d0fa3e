/*
 * Shows a query design as movable boxes and links on a canvas and turns mouse and key gestures
 * into calls of the area's callbacks. Show rebuilds everything from a model; the canvas's child
 * widgets are then the only record of what is shown, and Tables, Links and FindTable search them.
 * A link holds table names and field rows, and its position is worked out from the two boxes
 * whenever one moves. The window must set the callbacks before the user can act, because the
 * area's are called without a check.
 */
#include "data/query/query_area.h"

#include "platform/rtl/codepage.h"
#include "output/controls/dialog_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

// --- dragging ----------------------------------------------------------------------------------

TKXQBDragTracker::TKXQBDragTracker(QListWidget& list, std::function<void(int, QPoint)> dropped)
    : QObject(&list), FList(list), FDropped(std::move(dropped)) {
    // Mouse events of a list arrive at its viewport, so the filter goes there. The list is the
    // tracker's parent and deletes it.
    list.viewport()->installEventFilter(this);
}

bool TKXQBDragTracker::eventFilter(QObject*, QEvent* event) {
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    // Moves carry NoButton (0) and left presses LeftButton (1); presses and releases of other
    // buttons have higher values and pass through untouched.
    if (!mouse || mouse->button() > Qt::LeftButton) return false;
    const QPoint pos = mouse->position().toPoint();
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        FStart = pos;
        QListWidgetItem* item = FList.itemAt(pos);
        // The row is fixed at the press, wherever the pointer goes later. A press below the last
        // row gives -1, and no drag can start from it.
        FRow = item ? FList.row(item) : -1;
        FDragging = false;
    } else if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton) && FRow >= 0) {
        // The distance is the sum of both offsets: with a drag distance of 10, a move by (6, 4)
        // starts the drag. It then stays on until the release, even if the pointer returns.
        if ((pos - FStart).manhattanLength() >= QApplication::startDragDistance()) FDragging = true;
        if (FDragging) FList.viewport()->setCursor(Qt::DragMoveCursor);
    } else if (event->type() == QEvent::MouseButtonRelease && FDragging) {
        FDragging = false;
        FList.viewport()->unsetCursor();
        // All drag state is reset before the callback, which may rebuild the area. The position is
        // global because the drop can land on another widget, and the release is kept from the
        // list.
        const int row = FRow;
        FRow = -1;
        FDropped(row, mouse->globalPosition().toPoint());
        return true;
    }
    return false;
}

// --- field list --------------------------------------------------------------------------------

TKXQBLbx::TKXQBLbx(QWidget* parent) : QListWidget(parent) {
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
}

void TKXQBLbx::SetMark(int row, bool marked) {
    if (QListWidgetItem* it = item(row)) it->setCheckState(marked ? Qt::Checked : Qt::Unchecked);
}

void TKXQBLbx::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    QListWidgetItem* it = itemAt(event->position().toPoint());
    // The mark's zone is the left 18 pixels of a row (ItemHeight + 2); a click further right only
    // selects, through the base handler above.
    if (!it || event->button() != Qt::LeftButton || event->position().x() >= ItemHeight + 2) return;
    const bool marked = it->checkState() != Qt::Checked;
    SetMark(row(it), marked);
    if (!Loading && MarkClicked) MarkClicked(row(it), marked);
}

void TKXQBLbx::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space || !currentItem()) return QListWidget::keyPressEvent(event);
    const bool marked = currentItem()->checkState() != Qt::Checked;
    SetMark(currentRow(), marked);
    if (!Loading && MarkClicked) MarkClicked(currentRow(), marked);
}

// --- table box ---------------------------------------------------------------------------------

namespace {
// The space above the list holds the alias, which is painted there and edited in a line edit
// placed over it.
constexpr int ListTop = 24;
constexpr int BoxWidth = 140;
} // namespace

TKXQBTable::TKXQBTable(TKXQBArea& area, const TKXQBTableBox& box)
    : QFrame(area.Canvas()), FArea(area), FName(box.Name), FAlias(box.Alias) {
    setObjectName(cp936::ToUnicode(box.Name));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setToolTip(cp936::ToUnicode(box.Name));
    setAutoFillBackground(true);
    FList = new TKXQBLbx(this);
    FList->Loading = true;
    // Marks must have an entry for each field, as both are read with the same index.
    for (size_t i = 0; i < box.Fields.size(); ++i) {
        auto* item = new QListWidgetItem(cp936::ToUnicode(box.Fields[i]), FList);
        item->setSizeHint(QSize(0, TKXQBLbx::ItemHeight));
        // The list toggles the marks itself, only on the mark.
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        item->setCheckState(box.Marks[i] ? Qt::Checked : Qt::Unchecked);
    }
    FList->Loading = false;
    // The box is made tall enough for all its rows, which is why the list has no scroll bars: 3
    // fields give a list of 3 * 16 + 4 = 52 pixels and a box of 52 + 24 + 2 = 78.
    const int listHeight = int(box.Fields.size()) * TKXQBLbx::ItemHeight + 4;
    setGeometry(box.Left, box.Top, BoxWidth, listHeight + ListTop + 2);
    FList->setGeometry(2, ListTop, BoxWidth - 4, listHeight);
    FList->MarkClicked = [this](int row, bool marked) { FArea.MarkClicked(FName, row, marked); };
    new TKXQBDragTracker(*FList, [this](int row, QPoint global) { FArea.FieldDropped(FName, row, global); });

    FAliasEdit = new QLineEdit(this);
    FAliasEdit->setGeometry(20, 2, BoxWidth - 24, 20);
    FAliasEdit->hide();
    connect(FAliasEdit, &QLineEdit::editingFinished, this, [this] { FinishAliasEdit(); });

    FMenu = new QMenu(this);
    FMenu->addAction(KXText(48356), this, [this] { FArea.UnlinkTable(FName); });
    FMenu->addAction(KXText(48357), this, [this] { FArea.RemoveTable(FName); });
    FMenu->addSeparator();
    FMenu->addAction(KXText(48358), this, [this] { ShowAliasEdit(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    FList->setContextMenuPolicy(Qt::CustomContextMenu);
    auto popup = [this](QWidget* from, QPoint at) { FMenu->popup(from->mapToGlobal(at)); };
    connect(this, &QWidget::customContextMenuRequested, this, [this, popup](QPoint at) { popup(this, at); });
    // A scroll area reports the menu position in viewport coordinates, so the viewport, not the
    // list, has to do the mapping.
    connect(FList, &QWidget::customContextMenuRequested, this,
            [this, popup](QPoint at) { popup(FList->viewport(), at); });
}

void TKXQBTable::SetAlias(const AnsiString& alias) {
    FAlias = alias;
    update();
}

void TKXQBTable::ShowAliasEdit() {
    FAliasEdit->setText(cp936::ToUnicode(FAlias));
    FAliasEdit->show();
    FAliasEdit->setFocus();
    FAliasEdit->selectAll();
}

void TKXQBTable::FinishAliasEdit() {
    // Hiding the edit takes its focus, which can finish the editing a second time; the check ends
    // that second call.
    if (FAliasEdit->isHidden()) return;
    FAliasEdit->hide();
    const AnsiString alias = cp936::FromUnicode(FAliasEdit->text());
    // An empty or unchanged alias is dropped. A new one is only reported; FAlias and the caption
    // change when SetAlias is called.
    if (!alias.empty() && alias != FAlias) FArea.AliasChanged(FName, alias);
}

int TKXQBTable::RowCentre(int row) const {
    // For a box at y = 100, row 2 gives 100 + 24 + 32 + 8 + 1 = 165.
    return y() + ListTop + row * TKXQBLbx::ItemHeight + TKXQBLbx::ItemHeight / 2 + 1;
}

void TKXQBTable::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawText(QRect(0, 6, width(), 14), Qt::AlignHCenter | Qt::AlignTop, cp936::ToUnicode(FAlias));
}

void TKXQBTable::mousePressEvent(QMouseEvent* event) {
    raise();
    FArea.BroughtToFront(FName);
    if (event->button() != Qt::LeftButton) return QFrame::mousePressEvent(event);
    // The grab point is kept in box coordinates, so the same spot of the box stays under the
    // pointer during the move.
    FGrab = event->position().toPoint();
    FMoving = true;
}

void TKXQBTable::mouseMoveEvent(QMouseEvent* event) {
    if (!FMoving) return;
    const QPoint to = pos() + event->position().toPoint() - FGrab;
    // The box cannot leave the canvas at the left or top; to the right and below it may go on, and
    // FitCanvas enlarges the canvas on release.
    move(std::max(0, to.x()), std::max(0, to.y()));
    FArea.PlaceLinks();
}

void TKXQBTable::mouseReleaseEvent(QMouseEvent* event) {
    if (!FMoving || event->button() != Qt::LeftButton) return;
    FMoving = false;
    // The new position is reported once, at the end of the move, while the links follow at every
    // step.
    FArea.Moved(FName, pos());
    FArea.PlaceLinks();
    FArea.FitCanvas();
}

// --- link --------------------------------------------------------------------------------------

namespace {

QPolygon Points(std::initializer_list<QPoint> points) {
    return QPolygon(QList<QPoint>(points));
}

// The arrangement's polyline and hit polygon for a link of width w and height h.
void Shape(TKXQBLinkShape& shape, int kind, int w, int h) {
    // In link coordinates the higher row is at y = 7 and the lower at h - 7. The hit polygon is a
    // band reaching 5 pixels to either side of the line's middle stretch, so the short ends at the
    // boxes take no clicks.
    switch (kind) {
    case 0: // a box linked to itself
        shape.Line = Points({{0, 7}, {10, 7}, {10, h - 7}, {0, h - 7}});
        shape.HitRegion = Points({{15, 2}, {5, 12}, {5, h - 2}, {15, h - 12}});
        break;
    case 1: // apart, the left box's row higher
        shape.Line = Points({{0, 7}, {15, 7}, {w - 15, h - 7}, {w, h - 7}});
        shape.HitRegion = Points({{20, 2}, {10, 12}, {w - 20, h - 2}, {w - 10, h - 12}});
        break;
    case 2: // apart, the right box's row higher
        shape.Line = Points({{w, 7}, {w - 15, 7}, {15, h - 7}, {0, h - 7}});
        shape.HitRegion = Points({{w - 20, 2}, {w - 10, 12}, {20, h - 2}, {10, h - 12}});
        break;
    case 3: // overlapping, the row of the box with the smaller right edge higher
        shape.Line = Points({{0, 7}, {15, 7}, {w - 5, h - 7}, {w - 15, h - 7}});
        shape.HitRegion = Points({{20, 2}, {10, 12}, {w - 10, h - 2}, {w, h - 12}});
        break;
    case 4: // overlapping, the row of the box with the larger right edge higher
        shape.Line = Points({{w - 15, 7}, {w - 5, 7}, {15, h - 7}, {0, h - 7}});
        shape.HitRegion = Points({{w - 10, 2}, {w, 12}, {20, h - 2}, {10, h - 12}});
        break;
    default: // overlapping and narrow
        shape.Line = Points({{0, 7}, {w - 12, 7}, {w - 12, h - 7}, {0, h - 7}});
        shape.HitRegion = Points({{w - 17, 2}, {w - 7, 12}, {w - 7, h - 2}, {w - 17, h - 12}});
        break;
    }
}

} // namespace

TKXQBLinkShape KXQBLinkShape(const QRect& box1, int y1, const QRect& box2, int y2) {
    TKXQBLinkShape shape;
    // Seven pixels are added above and below the rows: rows at 100 and 140 give top 93 and height
    // 54, so they lie at 7 and 47 inside the link.
    const int top = std::min(y1, y2) - 7;
    const int height = std::max(y1, y2) + 7 - top;
    // This is the first pixel past the box; QRect::right() would be one less.
    const int right1 = box1.x() + box1.width();
    const int right2 = box2.x() + box2.width();
    int kind;
    // A self-link is recognised by equal geometry. It loops out 15 pixels to the right of the box.
    if (box1 == box2) {
        shape.Bounds = QRect(right1, top, 15, height);
        kind = 0;
    } else {
        const bool firstLeft = box1.x() <= box2.x();
        const int leftRight = firstLeft ? right1 : right2;
        const int rightLeft = firstLeft ? box2.x() : box1.x();
        const int leftY = firstLeft ? y1 : y2;
        const int rightY = firstLeft ? y2 : y1;
        // With at least 15 pixels between the boxes the link spans the gap, from the left box's
        // right edge to the right box's left edge.
        if (rightLeft - leftRight >= 15) {
            shape.Bounds = QRect(leftRight, top, rightLeft - leftRight, height);
            kind = leftY <= rightY ? 1 : 2;
        } else {
            // Otherwise both ends leave from right edges, and the bounds reach 15 pixels past the
            // larger one. Right edges of 140 and 150 give a width of 25, below 28, and so the
            // narrow shape; 140 and 153 give 28 and a slanted one.
            const int smaller = std::min(right1, right2);
            shape.Bounds = QRect(smaller, top, std::max(right1, right2) + 15 - smaller, height);
            const int smallerY = right1 <= right2 ? y1 : y2;
            const int largerY = right1 <= right2 ? y2 : y1;
            kind = shape.Bounds.width() < 28 ? 5 : smallerY <= largerY ? 3 : 4;
        }
    }
    Shape(shape, kind, shape.Bounds.width(), shape.Bounds.height());
    return shape;
}

TKXQBLink::TKXQBLink(TKXQBArea& area, const TKXQBLinkItem& link)
    : QWidget(area.Canvas()), FArea(area), FItem(link) {
    FMenu = new QMenu(this);
    FMenu->addAction(cp936::ToUnicode(link.Table1 + " :: " + link.Table2))->setEnabled(false);
    FMenu->addSeparator();
    FMenu->addAction(KXText(48359), this, [this] { FArea.LinkOptions(*this); });
    FMenu->addAction(KXText(48356), this, [this] { FArea.Unlink(*this); });
}

void TKXQBLink::Place() {
    TKXQBTable* box1 = FArea.FindTable(FItem.Table1);
    TKXQBTable* box2 = FArea.FindTable(FItem.Table2);
    // Without both boxes the link keeps its last place and shape.
    if (!box1 || !box2) return;
    FShape = KXQBLinkShape(box1->geometry(), box1->RowCentre(FItem.Field1), box2->geometry(),
                           box2->RowCentre(FItem.Field2));
    setGeometry(FShape.Bounds);
    // The mask limits the widget to the hit band, so clicks elsewhere in its bounds reach the
    // boxes beneath; raise() keeps the band itself above them.
    setMask(QRegion(FShape.HitRegion));
    raise();
}

void TKXQBLink::mousePressEvent(QMouseEvent* event) {
    FMenu->popup(event->globalPosition().toPoint());
}

// --- area --------------------------------------------------------------------------------------

namespace {

// Draws the links' lines under the boxes.
class TCanvas : public QWidget {
  public:
    TCanvas(TKXQBArea& area) : FArea(area) { setAutoFillBackground(true); }

  protected:
    // The canvas paints the lines because the link widgets are masked to their hit bands, which
    // would cut the ends off. Each line is moved from link to canvas coordinates: with the link at
    // (140, 93), the point (0, 7) lands at (140, 100).
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(Qt::black, 2));
        for (TKXQBLink* link : FArea.Links())
            painter.drawPolyline(link->Line().translated(link->pos()));
    }

  private:
    TKXQBArea& FArea;
};

} // namespace

TKXQBArea::TKXQBArea(QWidget* parent) : QScrollArea(parent) {
    setObjectName("KXQBArea");
    FCanvas = new TCanvas(*this);
    QPalette palette = FCanvas->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    FCanvas->setPalette(palette);
    setWidget(FCanvas);
    // The canvas fills the viewport, and scroll bars appear once the minimum size set by FitCanvas
    // exceeds it.
    setWidgetResizable(true);
}

TKXQBTable* TKXQBArea::FindTable(const AnsiString& name) const {
    for (TKXQBTable* table : Tables())
        if (table->TableName() == name) return table;
    return nullptr;
}

std::vector<TKXQBTable*> TKXQBArea::Tables() const {
    std::vector<TKXQBTable*> tables;
    // The boxes and links do not declare Q_OBJECT, so dynamic_cast is needed to tell them apart,
    // here and in Links.
    for (QObject* child : FCanvas->children())
        if (auto* table = dynamic_cast<TKXQBTable*>(child)) tables.push_back(table);
    return tables;
}

std::vector<TKXQBLink*> TKXQBArea::Links() const {
    std::vector<TKXQBLink*> links;
    for (QObject* child : FCanvas->children())
        if (auto* link = dynamic_cast<TKXQBLink*>(child)) links.push_back(link);
    return links;
}

void TKXQBArea::Show(const TKXQBModel& model) {
    // A copy is walked because setParent() changes the canvas's own child list.
    const QObjectList children = FCanvas->children();
    for (QObject* child : children)
        if (auto* widget = qobject_cast<QWidget*>(child)) {
            // Detaching at once hides the old widgets from Tables and Links. Deletion is deferred,
            // as Show may be called from a handler of one of them.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
    for (const TKXQBTableBox& box : model.Tables)
        (new TKXQBTable(*this, box))->show();
    for (const TKXQBLinkItem& item : model.Links)
        (new TKXQBLink(*this, item))->show();
    // Links are placed only when all boxes exist, since Place looks up both by name.
    PlaceLinks();
    FitCanvas();
}

void TKXQBArea::PlaceLinks() {
    for (TKXQBLink* link : Links())
        link->Place();
    // The lines belong to the canvas, so moving the link widgets alone would leave the old lines
    // on screen.
    FCanvas->update();
}

void TKXQBArea::FitCanvas() {
    QRect extent;
    for (TKXQBTable* table : Tables())
        extent |= table->geometry();
    // Only boxes count towards the extent. The 20 pixels leave room for a link's 15-pixel bend at
    // the right: a box at x = 50, 140 wide, has right() = 189 and gives a minimum width of 209.
    // Without boxes right() is -1 and the minimum is 19.
    FCanvas->setMinimumSize(extent.right() + 20, extent.bottom() + 20);
}
