/*
 * Shows the page being designed and turns mouse input into selecting, moving, resizing and
 * inserting its objects. MouseDown decides the kind of drag and stores it in FDrag, MouseMove
 * advances it, and MouseUp hands it to one of the finishing methods. Drawing has two layers:
 * RenderObjects fills the cached FImage with the page, and DrawOverlays inverts handles and
 * outlines over a copy of it at each paint. The selection lives in each view's Selected mark and
 * in the designer's SelNum, which must agree. GetMultipleSelection has to run after changes to a
 * selection of two or more, since group resizing scales from the rectangles it remembers.
 */
#include "designer/workarea/work_space.h"

#include "core/base/application.h"
#include "core/base/object_factory.h"
#include "core/base/registries.h"
#include "core/datasource/dictionary.h"
#include "core/objects/memo_view.h"
#include "core/objects/picture_drawing.h"
#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "core/pages/dialog_page.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "designer/contract/designer_form.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/string_list.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>

TKXNewMemoStyle KXNewMemoStyle;

namespace {

// DrawMarkers puts the marker 16 pixels in from the object's right edge, so the picture and the
// clickable square cover the same place.
constexpr int DropDownBox = 16;

// The edges in zoomed coordinates, the same pixels mouse positions come in. Two adjacent objects
// share a value: the Right of one equals the Left of the other, which FindSplitter relies on.
TRect Bounds(const TKXView* view) {
    return {view->GetZoomedCoord(kxciLeft), view->GetZoomedCoord(kxciTop), view->GetZoomedCoord(kxciRight),
            view->GetZoomedCoord(kxciBottom)};
}

// Accepts null, so the result of a failed band lookup can be passed straight in.
TKXCustomBandView* AsBand(TKXView* view) {
    return view && view->BandMark ? dynamic_cast<TKXCustomBandView*>(view) : nullptr;
}

// The band an object belongs to by its top, for an object that sticks out of its band.
TKXView* BandAtTopOf(const std::vector<TKXView*>& objects, const TKXView* view) {
    // Only the vertical position counts and both ends are included. For bands 0 to 100 and 100 to
    // 200, an object whose top is 100 goes to whichever band comes first in the list.
    const int top = view->GetZoomedCoord(kxciTop);
    for (TKXView* band : objects)
        if (band->BandMark && band->GetZoomedCoord(kxciTop) <= top && top <= band->GetZoomedCoord(kxciBottom))
            return band;
    return nullptr;
}

bool IsCrossBand(TKXView* view) {
    const TKXCustomBandView* band = AsBand(view);
    return band && band->IsCrossBand();
}

// On a page with bands, an object that lies wholly on none of them prints at its place once
// per page instead of with a band; a fixed sub-report is meant to lie there.
bool OnNoBand(const TKXView& view, const std::vector<TKXView*>& objects) {
    if (view.BandMark) return false;
    if (auto* sub = dynamic_cast<const TKXSubReportView*>(&view); sub && sub->SubReportType == kxstFixed)
        return false;
    // Stays false on a page without bands, so nothing is marked there; an object counts as stray
    // only after each band has been tried and at least one exists.
    bool bands = false;
    for (TKXView* other : objects)
        if (const TKXCustomBandView* band = AsBand(other)) {
            if (KXLiesOnBand(view, *band)) return false;
            bands = true;
        }
    return bands;
}

// Needed after a drag up or to the left, which leaves the edges reversed: {50, 80, 20, 10} becomes
// {20, 10, 50, 80}.
TRect Normalized(TRect r) {
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
    return r;
}

// The square in the top right corner, edges included: with Right at 200 and Top at 50 it covers x
// from 184 to 200 and y from 50 to 66.
bool InDropDownBox(const TKXView* view, const QPoint& at) {
    const TRect r = Bounds(view);
    return at.x() >= r.Right - DropDownBox && at.x() <= r.Right && at.y() >= r.Top &&
           at.y() <= r.Top + DropDownBox;
}

// The marker bitmaps drawn over objects, loaded once; a missing resource draws nothing.
const TBitmap* Marker(const char* name) {
    static std::map<std::string, std::unique_ptr<TBitmap>> markers;
    auto found = markers.find(name);
    if (found == markers.end()) {
        std::unique_ptr<TBitmap> bitmap;
        // A failed load leaves the pointer null, and the null is stored like a bitmap, so the load
        // is not tried again at each redraw.
        try {
            bitmap = KXLoadBitmap(name);
        } catch (const std::exception&) {
        }
        found = markers.emplace(name, std::move(bitmap)).first;
    }
    // The map keeps ownership; callers only borrow the pointer and must test it for null.
    return found->second.get();
}

// Handle positions of a rectangle: corners 1 top-left, 2 top-right, 3 bottom-left,
// 4 bottom-right; edge middles 5 top, 6 bottom, 7 left, 8 right.
QPoint HandlePoint(const TRect& r, int handle) {
    // Numbering the corners first lets a loop that stops at 4 draw corners alone, and makes a
    // corner win over an edge middle when the handles of a tiny object overlap.
    const int mx = (r.Left + r.Right) / 2, my = (r.Top + r.Bottom) / 2;
    switch (handle) {
    case 1:
        return {r.Left, r.Top};
    case 2:
        return {r.Right, r.Top};
    case 3:
        return {r.Left, r.Bottom};
    case 4:
        return {r.Right, r.Bottom};
    case 5:
        return {mx, r.Top};
    case 6:
        return {mx, r.Bottom};
    case 7:
        return {r.Left, my};
    default:
        return {r.Right, my};
    }
}

// More than decoration: MouseDown takes any cursor other than the arrow and the splitter for a
// resize, and FinishMove looks for the vertical one.
Qt::CursorShape HandleCursor(int handle) {
    switch (handle) {
    case 1:
    case 4:
        return Qt::SizeFDiagCursor;
    case 2:
    case 3:
        return Qt::SizeBDiagCursor;
    case 5:
    case 6:
        return Qt::SizeVerCursor;
    default:
        return Qt::SizeHorCursor;
    }
}

} // namespace

TKXWorkSpace::TKXWorkSpace(TKXCustomDesignerForm* designer, QWidget* parent)
    : QWidget(parent), Designer(designer) {
    setObjectName("WorkSpace");
    // Without tracking, Qt sends move events only while a button is held, and neither the handle
    // cursors nor the outline of a waiting tool would follow the mouse.
    setMouseTracking(true);
    // Qt skips erasing the background, which holds only as long as paintEvent covers the whole
    // area it is asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    DropDownList = new QListWidget(this);
    DropDownList->setObjectName("DropDownList");
    DropDownList->setFrameShape(QFrame::NoFrame);
    DropDownList->hide();
    connect(DropDownList, &QListWidget::itemClicked, this,
            [this] { CallGuarded([this] { DropDownListClick(); }); });
}

TKXWorkSpace::~TKXWorkSpace() = default;

std::vector<TKXView*>& TKXWorkSpace::Objects() const {
    // Stands in when there is no page, so callers can loop without a null test. It is shared by
    // all calls and must stay empty.
    static std::vector<TKXView*> none;
    std::vector<TKXView*>* objects = Designer->PageObjects();
    return objects ? *objects : none;
}

// --- tools ---------------------------------------------------------------------------------------

void TKXWorkSpace::StartInsert(int kind, bool keepTool) {
    if (kind == kxkSelectTool) return SelectTool();
    ToolKind = kind;
    FKeepTool = keepTool;
    // NewObjectSize reads this flag, so it must be set before the first ToolRect for the new tool.
    Designer->BandToolDown = kind == kxkBand;
    // From now on a left press starts an insertion instead of selecting, and plain mouse moves
    // carry the tool's outline along.
    SelectMode = false;
    FCursor = Qt::CrossCursor;
    setCursor(FCursor);
}

// The rectangle of the chosen tool's default size at (x, y).
TRect TKXWorkSpace::ToolRect(int x, int y) const {
    int w = 36, h = 36;
    if (dynamic_cast<TKXDialogPage*>(Designer->Page)) {
        const TKXAddInObjectInfo* info = ToolKind >= kxtcAddIn ? &KXGetAddInObjectInfo(ToolKind - kxtcAddIn) : nullptr;
        // The default size is known only to an instance, so one is created, asked and thrown away.
        // Without a registered class the size stays 36 by 36.
        std::unique_ptr<TKXCustomView> sample =
            info && info->ClassRef ? KXCreateObject(kxtcAddIn, info->ClassRef->Name) : nullptr;
        if (sample) sample->GetDefaultSize(w, h);
    } else {
        NewObjectSize(w, h);
    }
    return {x, y, x + w, y + h};
}

// The designer's new-object size is in page pixels; on the area it takes the zoom, except the
// band tool's width, which is the area's own.
void TKXWorkSpace::NewObjectSize(int& width, int& height) const {
    // At zoom 200 a size of 90 by 20 becomes 180 by 40; with the band tool down it becomes 90 by
    // 40.
    Designer->NewObjectSize(width, height);
    const double zoom = Designer->Zoom / 100.0;
    if (!Designer->BandToolDown) width = int(std::lround(width * zoom));
    height = int(std::lround(height * zoom));
}

void TKXWorkSpace::SelectTool() {
    ToolKind = kxkSelectTool;
    FKeepTool = false;
    Designer->BandToolDown = false;
    SelectMode = true;
    FCursor = Qt::ArrowCursor;
    setCursor(FCursor);
    // An empty rectangle, so the outline of the abandoned tool is no longer drawn.
    FloatRect = {};
    update();
    // Comes last, because the callback may lead back into StartInsert and this method, and should
    // find the selection tool fully in place.
    if (OnToolReset) OnToolReset();
}

// --- state and geometry --------------------------------------------------------------------------

void TKXWorkSpace::ResetState() {
    // Drops a drag in progress without finishing it; the chosen tool stays, so the cursor returns
    // to the arrow or the cross to suit.
    RubberBand = MouseIsDown = Moved = FieldDragActive = false;
    FDrag = Drag::None;
    HandleState = 0;
    FCursor = SelectMode ? Qt::ArrowCursor : Qt::CrossCursor;
    setCursor(FCursor);
}

void TKXWorkSpace::SetPageSize() {
    if (dynamic_cast<TKXDialogPage*>(Designer->Page)) {
        // A dialog page has no margins or zoom here: it fills the parent.
        if (parentWidget()) setGeometry(parentWidget()->rect());
        return;
    }
    auto* page = dynamic_cast<TKXReportPage*>(Designer->Page);
    if (!page) return;
    const double zoom = Designer->Zoom / 100.0;
    const TRect margins = page->GetspMargins();
    // LargeHeight triples the page height before the margins are taken off, so the margins
    // themselves are counted once.
    const int height = page->PagePixelHeight() * (Designer->LargeHeight ? 3 : 1);
    // The widget covers only the part inside the margins, so its origin is the page's top left
    // margin corner. With a page 800 wide, side margins of 40 and zoom 50, it starts at 20 and is
    // 360 wide.
    setGeometry(int(std::lround(margins.Left * zoom)), int(std::lround(margins.Top * zoom)),
                int(std::lround((page->PagePixelWidth() - margins.Left - margins.Right) * zoom)),
                int(std::lround((height - margins.Top - margins.Bottom) * zoom)));
}

void TKXWorkSpace::SnapToGrid(int& x, int& y) const {
    // A grid size of zero or less would divide by zero below, so it counts as no grid.
    if (!Designer->GridAlign || Designer->GridSize <= 0) return;
    // Integer division drops the remainder towards zero: with a grid of 8, 23 becomes 16.
    x = Designer->GridSize * (x / Designer->GridSize);
    y = Designer->GridSize * (y / Designer->GridSize);
}

// Changes the marks and the count only; repainting and SelectionChanged are left to the caller.
void TKXWorkSpace::UnselectAll() {
    for (TKXView* view : Objects())
        view->Selected = false;
    Designer->SelNum = 0;
}

// Bands are selected too, not just the objects on them.
void TKXWorkSpace::SelectAll() {
    for (TKXView* view : Objects())
        view->Selected = true;
    Designer->SelNum = int(Objects().size());
    GetMultipleSelection();
    update();
}

// Records where each selected object stands and the frame around them, the starting point for
// resizing them together.
void TKXWorkSpace::GetMultipleSelection() {
    // With fewer than two objects the earlier values stay as they were, so users of
    // LastObjectIndex check SelNum or the range as well.
    if (Designer->SelNum < 2) return;
    const std::vector<TKXView*>& objects = Objects();
    // One entry per object, selected or not, so the same index reaches both lists; it holds only
    // while the object list keeps its order.
    FRemembered.assign(objects.size(), {});
    MinLeft = MinTop = 1 << 30;
    LastObjectIndex = -1;
    TRect last{};
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i]->Selected) continue;
        const TRect r = Bounds(objects[i]);
        FRemembered[i] = {r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top};
        MinLeft = std::min(MinLeft, r.Left);
        MinTop = std::min(MinTop, r.Top);
        // Picks the object whose corner carries the group's resize handle: the furthest right
        // edge, and among equals the lower bottom. Of the corners (200, 90), (300, 50) and (300,
        // 80) the third wins.
        if (LastObjectIndex < 0 || r.Right > last.Right ||
            (r.Right == last.Right && r.Bottom > last.Bottom)) {
            LastObjectIndex = int(i);
            last = r;
        }
    }
    // The frame ends at that object's corner, so its lower right corner lies exactly where the
    // mouse takes hold. StartRect keeps the size before the drag while FloatRect follows the
    // mouse.
    FloatRect = StartRect = {MinLeft, MinTop, last.Right, last.Bottom};
    StartRectValid = true;
}

// --- drawing -------------------------------------------------------------------------------------

void TKXWorkSpace::RedrawRegion(int, const QRegion* region) {
    // The cached image is rendered again as a whole; the region only limits what is repainted on
    // the screen.
    FImageDirty = true;
    if (region)
        update(*region);
    else
        update();
}

void TKXWorkSpace::ShowHandles(int kind) {
    // Handles and outlines are left as they are while the report is in any state other than 0.
    if (!Designer->Report || Designer->Report->State != 0) return;
    if (kind == 0) FImageDirty = true;
    // Kinds 1 and 2 toggle, so a second call with the same value takes the first one back. They
    // touch the overlay only and leave the cached image valid.
    if (kind == 1) FHandlesShown = !FHandlesShown;
    if (kind == 2) FOutlinesShown = !FOutlinesShown;
    update();
}

void TKXWorkSpace::FillBackground(QPainter& painter) {
    auto* dialogPage = dynamic_cast<TKXDialogPage*>(Designer->Page);
    const QColor color = ColorToQColor(dialogPage ? dialogPage->Color : Designer->WorkSpaceColor);
    const int grid = Designer->GridSize;
    // A step of 18 does not divide into the 8 pixel tile used below, so its dots are drawn one by
    // one.
    if (!Designer->ShowGrid || grid == 18) {
        painter.fillRect(rect(), color);
        if (!Designer->ShowGrid) return;
        painter.setPen(Qt::black);
        for (int y = 0; y < height(); y += 18)
            for (int x = 0; x < width(); x += 18)
                painter.drawPoint(x, y);
        return;
    }
    QImage tile(8, 8, QImage::Format_RGB32);
    tile.fill(color);
    tile.setPixel(0, 0, qRgb(0, 0, 0));
    // Three more dots halve the distance within the tile, giving one every 4 pixels both ways once
    // it repeats.
    if (grid == 4) {
        tile.setPixel(4, 0, qRgb(0, 0, 0));
        tile.setPixel(0, 4, qRgb(0, 0, 0));
        tile.setPixel(4, 4, qRgb(0, 0, 0));
    }
    painter.fillRect(rect(), QBrush(tile));
}

void TKXWorkSpace::DrawMarkers(TKXView* view, TCanvas& canvas) {
    const TRect r = Bounds(view);
    if (view->HasBoundScriptEvents())
        if (const TBitmap* marker = Marker("KX_SCRIPT")) canvas.Draw(r.Left + 1, r.Top + 1, marker);
    auto* memo = dynamic_cast<TKXCustomMemoView*>(view);
    // Drawn 9 pixels below the script marker, so an object that has both shows them one under the
    // other.
    if (memo && !memo->Highlight().Condition.empty())
        if (const TBitmap* marker = Marker("KX_HIGHLIGHT")) canvas.Draw(r.Left + 1, r.Top + 10, marker);
    if (KXShowDropDownField && view == DropDownObject)
        if (const TBitmap* marker = Marker("KX_DropDownField")) canvas.Draw(r.Right - 16, r.Top, marker);
}

// The page's objects drawn from the first to the last, so that later objects cover earlier
// ones; bands are left out while a background picture shows, which is drawn under the objects.
void TKXWorkSpace::RenderObjects() {
    // Cleared before the drawing starts, so a redraw asked for while objects are being drawn is
    // kept for the next paint.
    FImageDirty = false;
    if (FImage.size() != size()) FImage = QImage(size(), QImage::Format_RGB32);
    QPainter painter(&FImage);
    FillBackground(painter);
    auto* page = dynamic_cast<TKXReportPage*>(Designer->Page);
    // Leaves a plain background in the image when there is nothing to draw on it.
    if (!Designer->Page || !Designer->Report) return;
    Designer->Report->State = 0;
    const bool background = page && page->HasBackPicture() && page->ShowBackPicture;
    {
        // One painter for the whole page: a canvas on the bare image would begin one for
        // every operation.
        TCanvas canvas;
        canvas.SetPainter(&painter, 96, 96);
        if (background) DrawBackPicture(*page, canvas);
        for (TKXView* view : Objects()) {
            if (background && view->BandMark) continue;
            view->Draw(canvas);
            DrawMarkers(view, canvas);
        }
        // The canvas lets go of the painter before the code below uses it directly.
        canvas.ReleaseHandle();
    }
    if (page) {
        // Marks and frame come after the objects so that nothing covers them.
        MarkObjectsOnNoBand(painter);
        DrawPageFrame(*page, painter);
    }
}

// A dashed red outline and a red corner set apart the objects that belong to no band.
void TKXWorkSpace::MarkObjectsOnNoBand(QPainter& painter) {
    const std::vector<TKXView*>& objects = Objects();
    painter.setBrush(Qt::NoBrush);
    for (TKXView* view : objects) {
        if (!OnNoBand(*view, objects)) continue;
        const TRect r = Bounds(view);
        painter.setPen(QPen(Qt::red, 1, Qt::DashLine));
        painter.drawRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        const QPoint corner[] = {{r.Right - 6, r.Top}, {r.Right, r.Top}, {r.Right, r.Top + 6}};
        painter.setPen(Qt::red);
        painter.setBrush(Qt::red);
        painter.drawPolygon(corner, 3);
        // Back to no brush, or the dashed rectangle of the next stray object would be filled with
        // red.
        painter.setBrush(Qt::NoBrush);
    }
}

void TKXWorkSpace::DrawBackPicture(TKXReportPage& page, TCanvas& canvas) {
    const double zoom = Designer->Zoom / 100.0;
    const TRect margins = page.GetspMargins();
    // The picture's place counts from the page edge, but the widget begins at the margin. A left
    // of 50 with a margin of 40 at zoom 200 gives 20; a picture that begins inside the margin gets
    // a negative place and is cut off.
    const int left = int(std::lround((page.GetspValue(kxpmBackPictureLeft) - margins.Left) * zoom));
    const int top = int(std::lround((page.GetspValue(kxpmBackPictureTop) - margins.Top) * zoom));
    const TGraphic* graphic = page.BackPicture().Graphic();
    // A negative width or height stands for the graphic's own size; the two are decided
    // separately.
    const int w = page.BackPictureWidth >= 0 ? page.BackPictureWidth : graphic->Width();
    const int h = page.BackPictureHeight >= 0 ? page.BackPictureHeight : graphic->Height();
    canvas.StretchDraw({left, top, left + int(w * zoom), top + int(h * zoom)}, graphic);
}

// The grey frame of a report page and the dotted outlines of its columns.
void TKXWorkSpace::DrawPageFrame(TKXReportPage& page, QPainter& painter) {
    // The objects were drawn with this same painter, so the mode and clipping are set afresh
    // rather than taken as they were left.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(0, 0, width() - 1, height() - 1);
    const int columns = page.ColumnCount();
    if (columns < 2) return;
    const int gap = int(std::lround(page.GetspValue(kxpmColumnGap) * Designer->Zoom / 100.0));
    // The gaps lie only between columns. For a width of 620, a gap of 20 and 3 columns each column
    // is (620 - 40) / 3 = 193 wide, and the next begins 213 further on.
    const int columnWidth = (width() - (columns - 1) * gap) / columns;
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    for (int i = 0, x = 0; i < columns; ++i, x += columnWidth + gap)
        painter.drawRect(x, 0, columnWidth + 1, height() - 1);
}

// Handles, drag outlines, the floating rectangle and the splitter line, all inverted over what
// lies below so that they show on any colour.
void TKXWorkSpace::DrawOverlays(QPainter& painter) {
    // Works on the copy made by paintEvent, so nothing has to be inverted back. White flips every
    // colour bit, silver only the upper two of each channel, which makes the outlines softer than
    // the handles.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const std::vector<TKXView*>& objects = Objects();
    const QColor silver(0xC0, 0xC0, 0xC0);
    if (FOutlinesShown) {
        painter.setPen(silver);
        painter.setBrush(Qt::NoBrush);
        for (TKXView* view : objects)
            if (view->Selected) {
                const TRect r = Bounds(view);
                if (Designer->Selection) // the whole rectangle inverted
                    painter.fillRect(r.Left, r.Top, r.Right - r.Left + 1, r.Bottom - r.Top + 1, Qt::white);
                else
                    painter.drawRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
            }
    }
    // Handles stay away while a button is down, when the outlines show the selection instead.
    if (FHandlesShown && !MouseIsDown) {
        // One object offers all eight handles; in a larger selection only the corners are shown.
        const int handles = Designer->SelNum == 1 ? 8 : 4;
        for (size_t i = 0; i < objects.size(); ++i) {
            if (!objects[i]->Selected) continue;
            const TRect r = Bounds(objects[i]);
            for (int h = 1; h <= handles; ++h) {
                // The differently coloured corner is the one HoverCursor reacts to: dragging it
                // resizes the whole selection.
                const bool last = h == 4 && int(i) == LastObjectIndex && Designer->SelNum >= 2;
                const QPoint p = HandlePoint(r, h);
                painter.fillRect(p.x() - 2, p.y() - 2, 5, 5,
                                 last ? QColor(0x00, 0x80, 0x80) : QColor(Qt::white));
            }
        }
    }
    painter.setPen(silver);
    painter.setBrush(Qt::NoBrush);
    // FloatRect serves several uses: the selection frame, the rectangle being drawn, the new frame
    // of a group resize, and the default-size outline that follows the mouse while a tool waits.
    if (FDrag == Drag::Band || FDrag == Drag::Insert || FDrag == Drag::ResizeMany ||
        (!SelectMode && !MouseIsDown && FloatRect.Right > FloatRect.Left) || FieldDragActive) {
        const TRect r = Normalized(FloatRect);
        painter.drawRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    }
    if (FDrag == Drag::Split) painter.drawLine(FSplitX, 0, FSplitX, height());
}

void TKXWorkSpace::paintEvent(QPaintEvent* event) {
    if (DrawingSuspended || !Designer->Page) {
        QPainter(this).fillRect(event->rect(), Qt::white);
        return;
    }
    Designer->ScrollRulers();
    // Moving the mouse or toggling handles leaves the image valid, so such a paint costs only a
    // copy and the overlay.
    if (FImageDirty || FImage.size() != size()) RenderObjects();
    // QImage shares its data until written to; the painter below makes the copy real, and FImage
    // stays free of overlays.
    QImage frame = FImage;
    {
        // This painter must end before the frame is drawn to the screen, hence the inner block.
        QPainter overlay(&frame);
        DrawOverlays(overlay);
    }
    QPainter painter(this);
    painter.drawImage(event->rect(), frame, event->rect());
}

void TKXWorkSpace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Background, page frame and columns all depend on the size.
    FImageDirty = true;
}

// --- hit tests -----------------------------------------------------------------------------------

bool TKXWorkSpace::HitsHandle(const QPoint& at, int hx, int hy) const {
    // The reach grows by a pixel during a single resize. Otherwise a handle at 100 takes positions
    // from 98 to 103, one more on the far side than on the near side.
    const int t = FDrag == Drag::ResizeOne ? 3 : 2;
    return hx - t <= at.x() && at.x() <= hx + t + 1 && hy - t <= at.y() && at.y() <= hy + t + 1;
}

int TKXWorkSpace::HitObject(const QPoint& at) const {
    const std::vector<TKXView*>& objects = Objects();
    // Runs backwards because later objects are drawn over earlier ones, so the first hit is the
    // one the user sees. Right and bottom edges do not count as inside.
    for (int i = int(objects.size()) - 1; i >= 0; --i) {
        const TRect r = objects[size_t(i)]->GetClipRgn(false);
        if (at.x() >= r.Left && at.x() < r.Right && at.y() >= r.Top && at.y() < r.Bottom) return i;
    }
    return -1;
}

// The cursor the selection tool shows over the handles and splitter of the selection.
void TKXWorkSpace::HoverCursor(const QPoint& at) {
    // Starts from the arrow at each call, so the result depends only on the position given.
    // MouseDown calls it again on the press and then chooses the drag from FCursor and
    // HandleState.
    FCursor = Qt::ArrowCursor;
    HandleState = 0;
    const std::vector<TKXView*>& objects = Objects();
    if (Designer->SelNum == 0) {
        // An empty rectangle at the mouse, so that with nothing selected the rectangle still
        // carries the current position.
        FloatRect = {at.x(), at.y(), at.x(), at.y()};
        Designer->InvalidatePositionBox();
    } else if (Designer->SelNum == 1) {
        auto selected = std::find_if(objects.begin(), objects.end(), [](TKXView* v) { return v->Selected; });
        if (selected != objects.end()) {
            const TRect r = Bounds(*selected);
            for (int h = 1; h <= 8 && HandleState == 0; ++h) {
                const QPoint p = HandlePoint(r, h);
                if (HitsHandle(at, p.x(), p.y())) HandleState = h;
            }
            if (HandleState) FCursor = HandleCursor(HandleState);
        }
    } else {
        // The remembered index may be older than the object list, so it is checked against the
        // present length.
        if (LastObjectIndex >= 0 && size_t(LastObjectIndex) < objects.size()) {
            const TRect r = Bounds(objects[size_t(LastObjectIndex)]);
            if (HitsHandle(at, r.Right, r.Bottom)) FCursor = Qt::SizeFDiagCursor;
        }
        // The group's resize corner takes precedence; a shared edge is looked for only where that
        // corner was not hit.
        if (FCursor == Qt::ArrowCursor) FindSplitter(at);
    }
    setCursor(FCursor);
}

// Two selected objects side by side, the mouse on the left edge of the right one: the edge
// they share can be dragged. The right one is looked for first, so that a large selection
// costs one pass per candidate.
void TKXWorkSpace::FindSplitter(const QPoint& at) {
    const std::vector<TKXView*>& objects = Objects();
    for (TKXView* right : objects) {
        if (!right->Selected) continue;
        const TRect b = Bounds(right);
        if (std::abs(at.x() - b.Left) > 2 || at.y() < b.Top || at.y() > b.Bottom) continue;
        for (TKXView* left : objects) {
            // The edges must match exactly: objects one pixel apart or overlapping offer no
            // splitter.
            if (left == right || !left->Selected || Bounds(left).Right != b.Left) continue;
            FCursor = Qt::SplitHCursor;
            // FSplitX moves with the drag while FSplitStart stays, and FinishSplit applies the
            // difference to the two objects remembered here.
            FSplitX = FSplitStart = b.Left;
            FSplitLeft = left;
            FSplitRight = right;
            return;
        }
    }
}

// The topmost non-band object under the mouse offers the field list when it has a data field
// and lies in a master data band over a data set (not a record count). An object that sticks
// out of its band goes with the band its top lies in.
void TKXWorkSpace::DetectDropDown(const QPoint& at) {
    if (!KXShowDropDownField || !dynamic_cast<TKXReportPage*>(Designer->Page)) return;
    TKXView* found = nullptr;
    TKXView* band = nullptr;
    const std::vector<TKXView*>& objects = Objects();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        if ((*it)->BandMark) continue;
        const TRect r = Bounds(*it);
        if (at.x() < r.Left || at.x() > r.Right || at.y() < r.Top || at.y() > r.Bottom) continue;
        TKXView* ownerView = Designer->FindBandOfView(*it);
        if (!ownerView) ownerView = BandAtTopOf(objects, *it);
        const TKXCustomBandView* owner = AsBand(ownerView);
        if (dynamic_cast<TKXReportView*>(*it) && owner && owner->BandType == kxbtMasterData &&
            !owner->DataSetName().empty() && !owner->DataSetIsCount) {
            found = *it;
            band = ownerView;
        }
        // Stops at the topmost object under the mouse even when it does not qualify, so a field
        // hidden beneath it is not offered.
        break;
    }
    // The marker is part of the cached image, so the costly redraw happens only when the object
    // changes, not with each mouse move.
    if (found == DropDownObject) return;
    DropDownObject = found;
    DropDownBand = band;
    RedrawRegion();
}

void TKXWorkSpace::ShowDropDownList() {
    const auto* band = dynamic_cast<TKXCustomBandView*>(DropDownBand);
    if (!band || !Designer->Report) return;
    TStringList fields;
    Designer->Report->Dictionary().GetFieldList(band->DataSetName(), fields);
    DropDownList->clear();
    // The first line of the text decides which field is preselected; an object without text
    // compares as an empty string.
    const AnsiString current =
        DropDownObject->Memo().Count() > 0 ? DropDownObject->Memo().Strings(0) : AnsiString();
    for (int i = 0; i < fields.Count(); ++i) {
        DropDownList->addItem(cp936::ToUnicode(fields.Strings(i)));
        const AnsiString bracketed = "[" + band->DataSetName() + ".\"" + fields.Strings(i) + "\"]";
        // Two spellings count as the current field: for set Orders and field Total, both
        // [Orders."Total"] and [Total].
        if (current == bracketed || current == "[" + fields.Strings(i) + "]") DropDownList->setCurrentRow(i);
    }
    const TRect r = Bounds(DropDownObject);
    // The list opens just under the 16 pixel square. If it would pass the lower edge it moves up:
    // in an area 500 high a start at 400 becomes 300.
    int x = r.Left, y = r.Top + 18;
    const int w = std::max(80, r.Right - r.Left), h = 200;
    if (x < 0) x = 0;
    if (y + h > height()) y = height() - h;
    DropDownList->setGeometry(x, y, w, h);
    DropDownList->show();
    DropDownList->raise();
}

void TKXWorkSpace::DropDownListClick() {
    DropDownList->hide();
    QListWidgetItem* item = DropDownList->currentItem();
    auto* view = dynamic_cast<TKXReportView*>(DropDownObject);
    const auto* band = dynamic_cast<TKXCustomBandView*>(DropDownBand);
    // Needs the object, its band and a chosen row; with any of them missing the list just closes
    // and no change is recorded.
    if (!view || !band || !item) return;
    // The two calls bracket the edit, so the field and the memo setting below both belong inside
    // them.
    Designer->BeforeChange();
    view->SetDataField("[" + band->DataSetName() + ".\"" + cp936::FromUnicode(item->text()) + "\"]");
    if (auto* memo = dynamic_cast<TKXCustomMemoView*>(view)) memo->SetDBFieldOnly(true);
    Designer->AfterChange();
    RedrawRegion();
}

// --- mouse ---------------------------------------------------------------------------------------

void TKXWorkSpace::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    CallGuarded([&] { MouseDown(at, event->button(), event->modifiers()); });
}

void TKXWorkSpace::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Passes the set of buttons held down, since for a move Qt reports no single button that
    // caused it.
    CallGuarded([&] { MouseMove(at, event->buttons(), event->modifiers()); });
}

void TKXWorkSpace::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    CallGuarded([&] { MouseUp(at, event->button(), event->modifiers()); });
}

void TKXWorkSpace::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The double click stands in for the second press, so no press is left over to skip.
    CallGuarded([&] {
        // Qt sends a release after a double click too; with this flag down MouseUp returns at once
        // and finishes no drag.
        MouseIsDown = false;
        FDrag = Drag::None;
        FOutlinesShown = false;
        FHandlesShown = true;
        if (Designer->SelNum == 1) Designer->EditSelectedObject();
    });
}

void TKXWorkSpace::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if ((SelectMode || MouseIsDown) && !FieldDragActive) return;
    // Pushes the waiting tool's outline far outside the widget instead of emptying it; the next
    // mouse move computes a fresh rectangle.
    FloatRect = {FloatRect.Left - 10000, FloatRect.Top - 10000, FloatRect.Right - 10000,
                 FloatRect.Bottom - 10000};
    update();
}

void TKXWorkSpace::MouseDown(const QPoint& at, Qt::MouseButton button, Qt::KeyboardModifiers keys) {
    DropDownList->hide();
    BandMoved = false;
    if (button != Qt::LeftButton && button != Qt::RightButton) return;
    // The position may have changed since the last move event, so cursor and handle are worked out
    // for the exact point of the press.
    if (SelectMode) HoverCursor(at);
    FHandlesShown = false;
    MouseIsDown = true;
    const bool left = button == Qt::LeftButton;
    // Ctrl starts a selection frame even on top of an object, where a plain press would take hold
    // of it. With a tool chosen, every left press starts an insertion.
    if (left && ((keys & Qt::ControlModifier) || !SelectMode)) {
        int x = at.x(), y = at.y();
        if (!SelectMode) {
            SnapToGrid(x, y);
            // Keeps the default-size rectangle aside while FloatRect starts out empty; if it is
            // still empty on release, MouseUp knows it was a click.
            StartRect = ToolRect(x, y);
        }
        FloatRect = {x, y, x, y};
        RubberBand = true;
        FDrag = SelectMode ? Drag::Band : Drag::Insert;
        UnselectAll();
        StartRectValid = false;
        update();
        return;
    }
    std::vector<TKXView*>& objects = Objects();
    bool hitSelected = false;
    // Any other cursor means the press is on a handle or a splitter, and then the selection must
    // stay as it is.
    if (FCursor == Qt::ArrowCursor) {
        const int hit = HitObject(at);
        if (hit < 0) {
            UnselectAll();
            // A right press on empty ground goes on to the menu with nothing selected; only the
            // left button starts a selection frame.
            if (left) {
                FloatRect = {at.x(), at.y(), at.x(), at.y()};
                RubberBand = true;
                FDrag = Drag::Band;
                StartRectValid = false;
                Designer->SelectionChanged(true);
                update();
                return;
            }
        } else {
            TKXView* view = objects[size_t(hit)];
            if (keys & Qt::ShiftModifier) {
                view->Selected = !view->Selected;
                Designer->SelNum += view->Selected ? 1 : -1;
            } else if (view->Selected) {
                // Pressing an object that is already selected keeps the whole selection, so a
                // group can be dragged by any of its members.
                hitSelected = true;
            } else if (!(KXShowDropDownField && InDropDownBox(view, at))) {
                UnselectAll();
                view->Selected = true;
                Designer->SelNum = 1;
            }
        }
    }
    if (KXShowDropDownField && !(keys & Qt::ShiftModifier) && DropDownObject &&
        InDropDownBox(DropDownObject, at))
        ShowDropDownList();
    // After all changes to the selection and before the drag begins, so the remembered rectangles
    // fit what is about to move.
    GetMultipleSelection();
    if (!hitSelected) Designer->SelectionChanged(true);
    if (Designer->SelNum == 0) StartRectValid = false;
    LastPoint = at;
    Moved = false;
    FFirstMove = true;
    if (!left) {
        FHandlesShown = true;
        MouseIsDown = false;
        // The right button ends here: the mouse state is put back first, so no drag is pending
        // when the menu opens.
        Designer->SelectionChanged(true);
        update();
        if (OnObjectMenu) OnObjectMenu(mapToGlobal(at));
        return;
    }
    FOutlinesShown = true;
    // The order matters: an arrow over a selection means moving, the splitter is told by its
    // cursor, and what is left is a handle of one object or the corner of a group.
    if (Designer->SelNum == 0)
        FDrag = Drag::None;
    else if (FCursor == Qt::ArrowCursor)
        FDrag = Drag::Moving;
    else if (FCursor == Qt::SplitHCursor)
        FDrag = Drag::Split;
    else if (Designer->SelNum == 1) {
        FDrag = Drag::ResizeOne;
        // Handles 1, 3 and 7 lie on the left edge and 1, 2 and 5 on the top. The middles of top
        // and bottom leave the width alone, those of the sides the height: handle 7 moves the left
        // edge and nothing else.
        FFollowLeft = HandleState == 1 || HandleState == 3 || HandleState == 7;
        FFollowTop = HandleState == 1 || HandleState == 2 || HandleState == 5;
        FSizeX = HandleState <= 4 || HandleState >= 7;
        FSizeY = HandleState <= 6;
    } else
        FDrag = Drag::ResizeMany;
    update();
}

void TKXWorkSpace::MouseMove(const QPoint& at, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys) {
    // Covers hovering as well as a flag left up while the left button is no longer held.
    if (!MouseIsDown || !(buttons & Qt::LeftButton)) {
        if (!SelectMode) {
            int x = at.x(), y = at.y();
            SnapToGrid(x, y);
            FloatRect = ToolRect(x, y);
            setCursor(Qt::CrossCursor);
            Designer->InvalidatePositionBox();
            update();
            return;
        }
        HoverCursor(at);
        if (FCursor == Qt::ArrowCursor) DetectDropDown(at);
        return;
    }
    if (FDrag == Drag::Band || FDrag == Drag::Insert) {
        int x = at.x(), y = at.y();
        // A selection frame follows the mouse exactly; only the rectangle for a new object keeps
        // to the grid.
        if (FDrag == Drag::Insert) SnapToGrid(x, y);
        FloatRect.Right = x;
        FloatRect.Bottom = y;
        Moved = true;
        update();
        return;
    }
    // A press that selected nothing, such as a Shift click that cleared the last mark, has nothing
    // to drag.
    if (FDrag == Drag::None) return;
    int dx = at.x() - LastPoint.x(), dy = at.y() - LastPoint.y();
    const int grid = Designer->GridSize;
    if (Designer->GridAlign && grid > 0) {
        // Waits until one direction has covered a full grid step, then takes whole steps only:
        // with a grid of 8, a distance of 13 moves the objects by 8.
        if (std::abs(dx) < grid && std::abs(dy) < grid) return;
        dx -= dx % grid;
        dy -= dy % grid;
    }
    if (dx == 0 && dy == 0) return;
    if (std::exchange(FFirstMove, false)) {
        // The band's objects join the selection before the undo step records it, so that undoing
        // the drag puts them back too.
        if (FDrag == Drag::Moving) SelectBandContents(keys);
        // Recorded with the first real movement and before anything changes, so a plain click
        // leaves no undo step.
        Designer->AddUndoAction(2);
    }
    Moved = true;
    switch (FDrag) {
    case Drag::Split:
        // Splitting and group resizing only move a line or frame here; the objects change once, on
        // release.
        FSplitX += dx;
        break;
    case Drag::ResizeMany:
        FloatRect.Right += dx;
        FloatRect.Bottom += dy;
        break;
    case Drag::Moving:
        DragMove(dx, dy);
        break;
    case Drag::ResizeOne:
        DragResizeOne(dx, dy);
        break;
    default:
        break;
    }
    // Advances by the distance used, not to the mouse: after 13 pixels taken as 8, the other 5
    // count towards the next step.
    LastPoint += QPoint(dx, dy);
    Designer->InvalidatePositionBox();
    update();
}

// A single band dragged without Alt takes the objects lying wholly inside it along.
void TKXWorkSpace::SelectBandContents(Qt::KeyboardModifiers keys) {
    TKXView* band = nullptr;
    if (Designer->SelNum != 1 || (keys & Qt::AltModifier) || !Designer->FindSelectedBand(band) || !band) return;
    const TRect b = Bounds(band);
    for (TKXView* view : Objects()) {
        const TRect r = Bounds(view);
        if (view->BandMark || view->Selected) continue;
        if (r.Left >= b.Left && r.Right <= b.Right && r.Top >= b.Top && r.Bottom <= b.Bottom) {
            view->Selected = true;
            ++Designer->SelNum;
        }
    }
    // The selection may have grown from one to many, so the group's frame and rectangles are taken
    // anew.
    GetMultipleSelection();
}

void TKXWorkSpace::DragMove(int dx, int dy) {
    std::vector<TKXView*>& objects = Objects();
    TKXView* band = nullptr;
    const bool bandSelected = Designer->FindSelectedBand(band);
    for (TKXView* view : objects) {
        if (!view->Selected) continue;
        const bool cross = IsCrossBand(view);
        // With a band in the selection, sideways movement reaches cross bands only; the rest moves
        // up and down.
        if (dx && (cross || !bandSelected)) {
            view->SetZoomedCoord(kxciLeft, view->GetZoomedCoord(kxciLeft) + dx);
            Designer->SetModified(true);
            // FinishMove reads this flag to decide whether the bands need arranging, and a cross
            // band shifted sideways does not ask for it.
            if (!cross) BandMoved = true;
        }
        if (dy) {
            view->SetZoomedCoord(kxciTop, view->GetZoomedCoord(kxciTop) + dy);
            Designer->SetModified(true);
            BandMoved = true;
        }
    }
    FImageDirty = true;
}

// The edge that follows the mouse stays the same while the object flips past its other edge.
void TKXWorkSpace::DragResizeOne(int dx, int dy) {
    std::vector<TKXView*>& objects = Objects();
    auto selected = std::find_if(objects.begin(), objects.end(), [](TKXView* v) { return v->Selected; });
    if (selected == objects.end()) return;
    TKXView* view = *selected;
    const bool band = view->BandMark, cross = IsCrossBand(view);
    TRect r = Bounds(view);
    // An ordinary band cannot change its width, nor a cross band its height below.
    if (FSizeX && dx && (!band || cross)) {
        if (FFollowLeft)
            r.Left += dx;
        else
            r.Right += dx;
        // With edges at 100 and 120, dragging the left one by 30 gives 130 and 120. They are
        // swapped to 120 and 130, and from then on the right edge follows the mouse.
        if (r.Right < r.Left) {
            std::swap(r.Left, r.Right);
            FFollowLeft = !FFollowLeft;
        }
    }
    if (FSizeY && dy && !cross) {
        // A band's top stays put: even when its upper handle is held, the movement goes to the
        // bottom edge.
        if (FFollowTop && !band)
            r.Top += dy;
        else
            r.Bottom += dy;
        if (band) {
            // A band cannot be made shorter than what lies on it: if its lowest object ends at
            // 180, dragging the bottom to 150 leaves it at 180.
            int lowest = r.Top;
            for (TKXView* inside : objects)
                if (!inside->BandMark && Designer->FindBandOfView(inside) == view)
                    lowest = std::max(lowest, Bounds(inside).Bottom);
            r.Bottom = std::max(r.Bottom, lowest);
            BandMoved = true;
        }
        if (r.Bottom < r.Top) {
            std::swap(r.Top, r.Bottom);
            FFollowTop = !FFollowTop;
        }
    }
    // After the first step the handle is stated as the corner on the two followed edges, even if
    // an edge middle was taken; FSizeX and FSizeY still limit the directions.
    HandleState = FFollowTop ? (FFollowLeft ? 1 : 2) : (FFollowLeft ? 3 : 4);
    view->SetZoomedCoord(kxciLeft, r.Left);
    view->SetZoomedCoord(kxciTop, r.Top);
    // Width and height are written after left and top, from edges already put in order, so neither
    // is negative.
    view->SetZoomedCoord(kxciWidth, r.Right - r.Left);
    view->SetZoomedCoord(kxciHeight, r.Bottom - r.Top);
    Designer->SetModified(true);
    FImageDirty = true;
}

void TKXWorkSpace::MouseUp(const QPoint&, Qt::MouseButton button, Qt::KeyboardModifiers) {
    // Passes over releases that end no drag, such as the one after a double click or that of the
    // right button.
    if (button != Qt::LeftButton || !MouseIsDown) return;
    MouseIsDown = false;
    FOutlinesShown = false;
    // The drag is cleared before the finishing methods run, so a repaint they cause no longer
    // draws its frame.
    const Drag drag = std::exchange(FDrag, Drag::None);
    FHandlesShown = true;
    switch (drag) {
    case Drag::Insert:
        // A click gives the tool's default size at the point where it was pressed.
        if (FloatRect.Left == FloatRect.Right && FloatRect.Top == FloatRect.Bottom)
            FloatRect = {StartRect.Left, StartRect.Top, StartRect.Left, StartRect.Top};
        // A rectangle drawn up or to the left reaches InsertObject with its edges in order.
        FloatRect = Normalized(FloatRect);
        RubberBand = false;
        InsertObject();
        break;
    case Drag::Band:
        FinishRubberBand();
        break;
    case Drag::Split:
        FinishSplit();
        break;
    case Drag::ResizeMany:
        FinishResizeMany();
        break;
    // Moving, resizing one object and a press without a drag all end here, since the objects
    // already have their new places.
    default:
        FinishMove();
        break;
    }
    Moved = false;
    HandleState = 0;
    FDrag = Drag::None;
    RedrawRegion();
}

void TKXWorkSpace::FinishRubberBand() {
    RubberBand = false;
    const TRect band = Normalized(FloatRect);
    for (TKXView* view : Objects()) {
        // Bands are not caught by the frame, and objects already marked are skipped so that SelNum
        // counts each one once.
        if (view->BandMark || view->Selected) continue;
        const TRect r = Bounds(view);
        // Touching is enough; an object need not lie wholly inside the frame.
        if (r.Left <= band.Right && r.Right >= band.Left && r.Top <= band.Bottom && r.Bottom >= band.Top) {
            view->Selected = true;
            ++Designer->SelNum;
        }
    }
    GetMultipleSelection();
    Designer->SelectionChanged(true);
}

void TKXWorkSpace::FinishSplit() {
    const int delta = FSplitX - FSplitStart;
    if (!Moved || !FSplitLeft || !FSplitRight || delta == 0) return;
    // What one side gains the other loses, so the outer edges stay: widths of 100 and 80 with a
    // shift of 15 become 115 and 65.
    const int leftWidth = FSplitLeft->GetZoomedCoord(kxciWidth) + delta;
    const int rightWidth = FSplitRight->GetZoomedCoord(kxciWidth) - delta;
    // If either object would vanish, neither is changed and the splitter falls back.
    if (leftWidth > 0 && rightWidth > 0) {
        FSplitLeft->SetZoomedCoord(kxciWidth, leftWidth);
        FSplitRight->SetZoomedCoord(kxciLeft, FSplitRight->GetZoomedCoord(kxciLeft) + delta);
        FSplitRight->SetZoomedCoord(kxciWidth, rightWidth);
        Designer->SetModified(true);
    }
    GetMultipleSelection();
    Designer->SelectionChanged(true);
}

// Every selected object scales from the selection's top-left corner; the width takes the
// rounding of its right edge so that adjacent objects stay adjacent.
void TKXWorkSpace::FinishResizeMany() {
    // Copies, because GetMultipleSelection at the end overwrites both rectangles.
    const TRect start = StartRect, now = FloatRect;
    const int startWidth = start.Right - start.Left, startHeight = start.Bottom - start.Top;
    // A start frame without width or height gives no scale and would divide by zero.
    if (!Moved || startWidth <= 0 || startHeight <= 0) return;
    const double kx = double(now.Right - now.Left) / startWidth,
                 ky = double(now.Bottom - now.Top) / startHeight;
    const auto scaled = [](int origin, int offset, int size, double k, int& outPos, int& outSize) {
        const double a = offset * k, b = size * k;
        outPos = origin + int(std::lround(a));
        // Makes position plus size equal the rounded right edge. With a factor of 1.1, offset 33
        // and size 33, the position is 36 and the end 72.6 rounds to 73, so the size becomes 37; a
        // neighbour at offset 66 starts at 73 as well.
        outSize = int(std::lround(b)) + int(std::lround(a + b) - std::lround(a) - std::lround(b));
    };
    std::vector<TKXView*>& objects = Objects();
    for (size_t i = 0; i < objects.size() && i < FRemembered.size(); ++i) {
        if (!objects[i]->Selected) continue;
        // Scaling starts from the remembered rectangle, so the result depends on the whole drag
        // and not on its single steps.
        const Remembered& r = FRemembered[i];
        int left, width, top, height;
        scaled(MinLeft, r.Left - MinLeft, r.Width, kx, left, width);
        scaled(MinTop, r.Top - MinTop, r.Height, ky, top, height);
        objects[i]->SetZoomedCoord(kxciLeft, left);
        objects[i]->SetZoomedCoord(kxciTop, top);
        objects[i]->SetZoomedCoord(kxciWidth, width);
        objects[i]->SetZoomedCoord(kxciHeight, height);
    }
    Designer->SetModified(true);
    GetMultipleSelection();
    Designer->SelectionChanged(true);
}

void TKXWorkSpace::FinishMove() {
    if (!Moved) {
        // MouseDown held this call back when an already selected object was pressed, so a plain
        // click reports it here.
        Designer->SelectionChanged(true);
        return;
    }
    if (Designer->SelNum == 0) return;
    TKXView* band = nullptr;
    const bool bandSelected = Designer->FindSelectedBand(band);
    // Bands are arranged only if one is selected and something moved or its height was changed;
    // with AutoChangeBandPos off they stay where they were dropped.
    if (Designer->AutoChangeBandPos && bandSelected && (FCursor == Qt::SizeVerCursor || BandMoved))
        Designer->Page->ArrangeBands();
    // Places have changed, possibly through the arranging too, so the group's frame is measured
    // again for the next drag.
    GetMultipleSelection();
    Designer->SelectionChanged(true);
}
