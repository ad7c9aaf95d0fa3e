/*
 * Shows a report's prepared pages in a scrolled panel and keeps page number, zoom, outline, rulers
 * and status in step. Layout gives each page a PageRect in unscrolled coordinates; the scroll
 * handler turns bar positions into negative offsets, and the panel paints and finds objects
 * through both. While LayoutValid is false the panel paints plain grey and ignores moves and
 * presses. A build calls BuildStarted, BuildProgress for its pages and BuildFinished, and the
 * layout grows along with it. A paint releases the decoded objects of pages that are not visible.
 */
#include "output/preview/preview_view.h"

#include "core/base/designer_contract.h"
#include "core/base/resource_manager.h"
#include "core/base/text_helpers.h"
#include "core/base/units.h"
#include "core/objects/report_view.h"
#include "output/controls/designer_ruler.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/picture.h"
#include "platform/graphics/region.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/number_format.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr TColor GapColor = 0x808080;
constexpr int OutlineDataRole = Qt::UserRole;

int Nearest(double value) {
    return int(std::nearbyint(value));
}

int PageWidthPixels(const TKXEndPage& page) {
    return page.PageInfo.ScreenWidth;
}

int PageHeightPixels(const TKXEndPage& page) {
    return page.PageInfo.ScreenHeight;
}

TRect Moved(const TRect& r, int dx, int dy) {
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// Right and bottom are excluded, so two rectangles that share an edge do not both claim a point on
// it.
bool Contains(const TRect& r, int x, int y) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// The shape of a stored cursor id: 0 the default, -1 none, -2 to -22 the standard cursors.
Qt::CursorShape CursorShape(int id) {
    static const Qt::CursorShape shapes[] = {
        Qt::ArrowCursor,     Qt::BlankCursor,        Qt::ArrowCursor,     Qt::CrossCursor,
        Qt::IBeamCursor,     Qt::SizeAllCursor,      Qt::SizeBDiagCursor, Qt::SizeVerCursor,
        Qt::SizeFDiagCursor, Qt::SizeHorCursor,      Qt::UpArrowCursor,   Qt::WaitCursor,
        Qt::DragMoveCursor,  Qt::ForbiddenCursor,    Qt::SplitHCursor,    Qt::SplitVCursor,
        Qt::DragCopyCursor,  Qt::WaitCursor,         Qt::ForbiddenCursor, Qt::BusyCursor,
        Qt::WhatsThisCursor, Qt::PointingHandCursor, Qt::SizeAllCursor};
    // The negated id is the index: -21 picks entry 21, the pointing hand. A positive id or one
    // below -22 gives the arrow.
    return id <= 0 && -id < int(std::size(shapes)) ? shapes[-id] : Qt::ArrowCursor;
}

// Releases a page's decoded objects. A page that has none is left alone: freeing would first
// wait for its compression, and during a build the newest page is always being compressed.
void ReleaseObjects(TKXEndPage& page) {
    if (page.DecodedPage()) page.FreeObjects();
}

} // namespace

// --- the draw panel --------------------------------------------------------------------------------

TKXDrawPanel::TKXDrawPanel(TKXVirtualPreview* owner) : QWidget(owner), OwnerPreview(owner) {
    // The panel paints every pixel itself: no erase before a paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive just while a button is held, and HoverAt needs them all
    // the time.
    setMouseTracking(true);
    setAutoFillBackground(false);
}

void TKXDrawPanel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    TKXVirtualPreview& view = *OwnerPreview;
    // Page rectangles cannot be relied on until a layout is complete, so the exposed area is
    // filled with the gap's grey.
    if (!view.LayoutValid || !view.EndPages()) {
        painter.fillRect(event->rect(), QColor(0x80, 0x80, 0x80));
        return;
    }
    TCanvas canvas;
    canvas.SetPainter(&painter, 96, 96);
    CallGuarded([&] { PaintPages(canvas, event->region()); });
    // The canvas lets go of the painter before the highlight draws with it directly.
    canvas.ReleaseHandle();
    if (view.Found) PaintHighlight(painter);
    // A refresh request serves one paint of the pages. The early return above leaves it standing
    // for the next paint.
    RefreshPage = -1;
}

// White lines in XOR mode over every row of the hit, as a text selection looks. The hit is kept
// in page pixels, so it follows every zoom and scroll.
void TKXDrawPanel::PaintHighlight(QPainter& painter) {
    const TRect r = OwnerPreview->FoundOnPanel();
    if (r.Right <= r.Left) return;
    const int left = r.Left, top = r.Top;
    const int w = r.Right - r.Left, h = r.Bottom - r.Top;
    // Drops a clip the page drawing may have left on the painter, which could cut the hit.
    painter.setClipping(false);
    // XOR with white inverts the colours, so a second pass over the same pixels would undo it.
    // That is why the highlight follows the pages in the same paint.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(Qt::NoPen);
    painter.fillRect(left, top, w, h + 1, Qt::white);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Works in passes: find the visible pages, fill the gaps around them, draw the frames, then draw
// the contents and release the pages out of view. The VisiblePages list and each page's
// PageVisible outlast the paint: HoverAt reads the list, and the text search the flag.
void TKXDrawPanel::PaintPages(TCanvas& canvas, const QRegion& exposed) {
    TKXVirtualPreview& view = *OwnerPreview;
    TKXEndPages& pages = *view.EndPages();
    const TRegion exposedRegion(exposed);
    canvas.SelectClipRgn(&exposedRegion);
    VisiblePages.clear();
    for (int i = 0; i < pages.Count() && i < view.PageCount; ++i) {
        TKXEndPage& page = *pages.Pages(i);
        const TRect r = Moved(page.PageRect, view.OffsetX, view.OffsetY);
        // Cleared before the tests, so a page that fails either of them counts as hidden. The
        // plain comparison rules out far pages before the canvas is asked.
        page.PageVisible = false;
        if (r.Top > 2000 || r.Bottom < 0) continue;
        page.PageVisible = canvas.RectVisible(r);
        if (!page.PageVisible) continue;
        VisiblePages.push_back(i);
    }
    const int current = view.CurrentPage - 1;
    // With no page in the exposed area the current one is listed all the same, so HoverAt still
    // has a page to test. Its PageVisible stays false, so it is not drawn.
    if (VisiblePages.empty() && current >= 0 && current < std::min(view.PageCount, pages.Count()))
        VisiblePages.push_back(current);
    for (int i : VisiblePages) {
        const TRect r = Moved(pages.Pages(i)->PageRect, view.OffsetX, view.OffsetY);
        // The sheets are cut out of the clip before the grey fill, so they do not flash grey on
        // each paint. The one pixel rim is left to the frame.
        canvas.ExcludeClipRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    }
    canvas.Brush().SetColor(GapColor);
    canvas.Brush().SetStyle(bsSolid);
    canvas.FillRect(TRect{0, 0, width(), height()});
    // Setting the exposed region again removes the holes, or the pages themselves could not be
    // drawn.
    canvas.SelectClipRgn(&exposedRegion);
    for (int i : VisiblePages) {
        TKXEndPage& page = *pages.Pages(i);
        if (page.PageVisible) PaintPageFrame(canvas, page, Moved(page.PageRect, view.OffsetX, view.OffsetY));
    }
    // Runs over all pages and not just the listed ones, since pages that scrolled out of view
    // still hold objects to release.
    for (int i = 0; i < pages.Count(); ++i) {
        TKXEndPage& page = *pages.Pages(i);
        if (!page.PageVisible || i >= view.PageCount) {
            ReleaseObjects(page);
            continue;
        }
        // The old objects are dropped first, so the page is drawn from fresh ones.
        if (i == RefreshPage) page.FreeObjects();
        page.Draw(canvas, Moved(page.PageRect, view.OffsetX, view.OffsetY));
    }
    // The rulers follow the current page's rectangle. The horizontal one is moved right by the
    // left ruler's width, because its parent spans the left ruler as well.
    if (view.Options()->RulerVisible && view.CurrentPage >= 1 && view.CurrentPage <= pages.Count()) {
        const TRect r = Moved(pages.Pages(view.CurrentPage - 1)->PageRect, view.OffsetX, view.OffsetY);
        view.FHorzRuler->Zoom = view.Scale;
        view.FVertRuler->Zoom = view.Scale;
        view.FHorzRuler->setGeometry(r.Left + view.FLeftRuler->width(), 0, r.Right - r.Left, 29);
        view.FVertRuler->setGeometry(0, r.Top, 29, r.Bottom - r.Top);
        view.FHorzRuler->SetScrollOffset(0);
        view.FVertRuler->SetScrollOffset(0);
        // HoverAt adds this to the mouse position and takes 10 off again, which leaves the
        // distance from the page's edge: page at 60, mouse at 100 gives 100 - 50 - 10 = 40.
        RulerOriginX = 10 - r.Left;
        RulerOriginY = 10 - r.Top;
    }
}

void TKXDrawPanel::PaintPageFrame(TCanvas& canvas, TKXEndPage& page, const TRect& r) {
    TKXVirtualPreview& view = *OwnerPreview;
    const double scale = view.Scale;
    canvas.Pen().SetColor(clBlack);
    canvas.Pen().SetWidth(1);
    canvas.Pen().SetStyle(psSolid);
    canvas.SetCopyMode(cmSrcCopy);
    canvas.Brush().SetColor(clWhite);
    canvas.Brush().SetStyle(bsSolid);
    canvas.Rectangle(r);
    // A second line along the bottom and right edges, starting one pixel in, works as the sheet's
    // shadow.
    const TPoint shadow[] = {{r.Left + 1, r.Bottom}, {r.Right, r.Bottom}, {r.Right, r.Top + 1}};
    canvas.Polyline(shadow);
    const int pw = PageWidthPixels(page), ph = PageHeightPixels(page);
    // Margins 0 to 3 are left, top, right and bottom. The last two are measured from the far
    // edges: width 800, right margin 40, scale 1.5 and a page at 10 give 760 * 1.5 + 10 = 1150.
    const TRect m{Nearest(page.GetspMargin(0) * scale) + r.Left, Nearest(page.GetspMargin(1) * scale) + r.Top,
                  Nearest((pw - page.GetspMargin(2)) * scale) + r.Left,
                  Nearest((ph - page.GetspMargin(3)) * scale) + r.Top};
    canvas.Pen().SetColor(GapColor);
    const int tick = Nearest(scale * 20);
    // dx and dy point away from the print area, so the marks lie in the margins and do not touch
    // the contents.
    auto corner = [&](int x, int y, int dx, int dy) {
        canvas.MoveTo(x, y);
        canvas.LineTo(x + dx * tick, y);
        canvas.MoveTo(x, y);
        canvas.LineTo(x, y + dy * tick);
    };
    corner(m.Left, m.Top, -1, -1);
    corner(m.Right, m.Top, 1, -1);
    corner(m.Left, m.Bottom, -1, 1);
    corner(m.Right, m.Bottom, 1, 1);
    if (view.Options()->DrawBorder) {
        const TPen& border = *view.Options()->BorderPen();
        canvas.Pen().Assign(&border);
        canvas.Brush().SetStyle(bsClear);
        // A thick pen straddles its line, so the rectangle grows by half the pen's width to keep
        // the line off the contents: width 4 grows by 2, width 1 by nothing.
        const int grow = border.Width() > 1 ? border.Width() / 2 : 0;
        canvas.Rectangle(m.Left - grow, m.Top - grow, m.Right + 1 + grow, m.Bottom + 1 + grow);
        canvas.Brush().SetStyle(bsSolid);
    }
    // The same entry the print and the exports draw: the index counts from 0.
    TKXBkPicture* background = view.EndPages()->BkPictures(page.BackgroundIndex);
    if (background && background->Picture().Graphic()) {
        // The picture may reach past the sheet, so the clip is narrowed to the inside of the frame
        // and its rectangle put back afterwards.
        const TRegion saved(canvas.ClipRect());
        canvas.IntersectClipRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
        const TRect place{r.Left + Nearest(background->Left * scale),
                          r.Top + Nearest(background->Top * scale),
                          r.Left + Nearest((background->Left + background->Width) * scale),
                          r.Top + Nearest((background->Top + background->Height) * scale)};
        canvas.StretchDraw(place, background->Picture().Graphic());
        canvas.SelectClipRgn(&saved);
    }
    // The border's pen and the clear brush must not carry over into what is drawn next on the
    // shared canvas.
    canvas.Pen().SetColor(clBlack);
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetWidth(1);
    canvas.Brush().SetColor(clWhite);
}

// Finds the object under the mouse and keeps it for the click that may follow. The old result is
// cleared first, so over a gap or bare paper a press finds no object.
void TKXDrawPanel::HoverAt(int x, int y) {
    TKXVirtualPreview& view = *OwnerPreview;
    TKXEndPages& pages = *view.EndPages();
    HoverView = nullptr;
    unsetCursor();
    view.SetStatusText(1, {});
    if (view.Options()->RulerVisible) {
        view.FHorzRuler->SetGuidePosition(x + RulerOriginX - 10);
        view.FVertRuler->SetGuidePosition(y + RulerOriginY - 10);
    }
    const int px = x - view.OffsetX, py = y - view.OffsetY;
    for (int index : VisiblePages) {
        TKXEndPage* page = pages.Pages(index);
        if (!page || !Contains(page->PageRect, px, py)) continue;
        // Without decoded objects there is nothing to test, and a mouse move is no reason to
        // decode a page.
        if (!page->DecodedPage()) return;
        // Objects keep unscaled coordinates, so the mouse is brought to them: 310 on a page at 10
        // with scale 1.5 gives 200. Their positions count from the margins, hence the margins
        // added to the box.
        const int ux = Nearest((px - page->PageRect.Left) / view.Scale);
        const int uy = Nearest((py - page->PageRect.Top) / view.Scale);
        const int ml = page->GetspMargin(0), mt = page->GetspMargin(1);
        const auto& objects = page->DecodedPage()->ViewObjects();
        // Goes backwards, so where objects overlap the one later in the list wins.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
            TKXView* object = *it;
            const TRect box{object->GetspCoord(kxciLeft) + ml, object->GetspCoord(kxciTop) + mt,
                            object->GetspCoord(kxciRight) + ml, object->GetspCoord(kxciBottom) + mt};
            if (!Contains(box, ux, uy)) continue;
            HoverView = object;
            HoverPageNo = index + 1;
            HoverPage = page;
            // A link shows the hand even when the object has a cursor of its own.
            if (!object->Url.empty()) {
                setCursor(Qt::PointingHandCursor);
                view.SetStatusText(1, cp936::ToUnicode(object->Url));
            } else if (object->Cursor != 0) {
                setCursor(CursorShape(object->Cursor));
            }
            return;
        }
        return;
    }
}

void TKXDrawPanel::mouseMoveEvent(QMouseEvent* event) {
    TKXVirtualPreview& view = *OwnerPreview;
    if (Busy || !view.LayoutValid || !view.EndPages()) return;
    const int x = Nearest(event->position().x()), y = Nearest(event->position().y());
    if (Dragging) {
        TKXScrollBox& box = *view.FScrollBox;
        // The contents follow the mouse: a move of 15 to the right lowers the horizontal position
        // by 15.
        box.HorzScrollBar().SetPosition(box.HorzScrollBar().Position() + DownX - x);
        box.VertScrollBar().SetPosition(box.VertScrollBar().Position() + DownY - y);
        // The panel's contents moved under the mouse: measure the next travel from here.
        DownX = x;
        DownY = y;
        return;
    }
    // Keeps nested moves and presses out until this one is done.
    Busy = true;
    CallGuarded([&] { HoverAt(x, y); });
    Busy = false;
}

void TKXDrawPanel::mousePressEvent(QMouseEvent* event) {
    TKXVirtualPreview& view = *OwnerPreview;
    if (Busy || !view.LayoutValid || view.PageCount < 1) return;
    view.FScrollBox->setFocus();
    if (event->button() != Qt::LeftButton) return;
    // A click handler may run an event loop of its own, for example in a message box; the flag
    // keeps further mouse events from entering meanwhile.
    Busy = true;
    CallGuarded([&] {
        // A left press starts a drag unless ObjectClick reports that it dealt with the click; a
        // drag after a handled click would scroll the pages by surprise.
        Dragging = true;
        int target = view.CurrentPage;
        if (HoverView) {
            // The object's page becomes the target, and ObjectClick may replace it with the page
            // its link names.
            target = HoverPageNo;
            if (view.ObjectClick(event->button(), event->modifiers(), target)) Dragging = false;
        }
        DownX = Nearest(event->position().x());
        DownY = Nearest(event->position().y());
        view.GotoPage(target);
        view.UpdateStatus();
    });
    Busy = false;
}

void TKXDrawPanel::mouseReleaseEvent(QMouseEvent*) {
    Dragging = false;
}

// The double click's own press came before this event, so no later press is swallowed.
void TKXDrawPanel::mouseDoubleClickEvent(QMouseEvent*) {
    Dragging = false;
    CallGuarded([&] { OwnerPreview->EditPage(OwnerPreview->CurrentPage - 1); });
}

// --- the view --------------------------------------------------------------------------------------

TKXVirtualPreview::TKXVirtualPreview(QWidget* parent) : TKXCustomPreview(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    FSplitter = new QSplitter(Qt::Horizontal, this);
    FOutline = new QTreeWidget(FSplitter);
    FOutline->setHeaderHidden(true);
    FOutline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FOutline->resize(180, FOutline->height());
    FOutline->hide();
    connect(FOutline, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { CallGuarded([&] { OutlineClick(item); }); });
    FScrollBox = new TKXScrollBox(FSplitter);
    FScrollBox->HorzScrollBar().SmallChange = 20;
    FScrollBox->HorzScrollBar().LargeChange = 300;
    FScrollBox->VertScrollBar().SmallChange = 20;
    FScrollBox->VertScrollBar().LargeChange = 300;
    // The bars do not move any widget. Their changes become offsets in ScrollBarChanged, and the
    // panel stays as large as the visible area.
    FScrollBox->OnChange = [this](TKXScrollBar*, TKXScrollBarKind kind) { ScrollBarChanged(kind); };
    FScrollBox->setFocusPolicy(Qt::StrongFocus);
    auto* inner = new QWidget(FScrollBox);
    FScrollBox->setViewport(inner);
    auto* grid = new QVBoxLayout(inner);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    FTopRuler = new QWidget(inner);
    FTopRuler->setFixedHeight(29);
    FHorzRuler = new TKXDesignerRuler(FTopRuler);
    FHorzRuler->SetOrientation(0);
    FTopRuler->hide();
    grid->addWidget(FTopRuler);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    FLeftRuler = new QWidget(inner);
    FLeftRuler->setFixedWidth(29);
    FVertRuler = new TKXDesignerRuler(FLeftRuler);
    FVertRuler->SetOrientation(1);
    FLeftRuler->hide();
    row->addWidget(FLeftRuler);
    // Created with the view as parent, because the constructor takes its owner from the same
    // argument, then moved in beside the rulers.
    FDrawPanel = new TKXDrawPanel(this);
    FDrawPanel->setParent(inner);
    row->addWidget(FDrawPanel, 1);
    grid->addLayout(row, 1);
    // The filter brings the panel's wheel and resize events to this view; the resize is what
    // starts a new layout when the window changes.
    FDrawPanel->installEventFilter(this);
    // Gives extra width to the scroll box, so the outline keeps its size when the window grows.
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setChildrenCollapsible(false);
    connect(FSplitter, &QSplitter::splitterMoved, this, [this] { CallGuarded([&] { Resized(); }); });
    outer->addWidget(FSplitter, 1);
    FStatusBar = new QStatusBar(this);
    const int widths[3] = {140, 260, 100};
    for (int i = 0; i < 3; ++i) {
        // A panel of fixed size takes a new text without laying out the bar again: a build
        // writes panel 0 after every page.
        FStatusPanels[i] = new QLabel(FStatusBar);
        FStatusPanels[i]->setFixedSize(widths[i], FStatusPanels[i]->fontMetrics().height());
        FStatusBar->addWidget(FStatusPanels[i]);
    }
    FStatusPacer = std::make_unique<TKXPaintPacer>(*FStatusBar);
    // When the pacer lets a paint through, the held status is made from the latest numbers; the
    // texts in between are not built at all.
    FStatusPacer->OnLetThrough = [this] {
        if (FStatusHeld) SetStatusText(0, BuildStatus(FHeldPage, FHeldFirstPass));
    };
    FVertBarPacer = std::make_unique<TKXPaintPacer>(*FScrollBox->verticalScrollBar(), BuildBarInterval);
    outer->addWidget(FStatusBar);
}

// The window watched for the wheel can outlive the view, so the filter is taken off. A report
// still connected gets back the info that Connect saved.
TKXVirtualPreview::~TKXVirtualPreview() {
    if (FWheelSource) FWheelSource->removeEventFilter(this);
    if (FPreviewReport) FPreviewReport->EndPages().Report().ReportInfo() = SavedInfo;
}

// Null without a preview report, so callers test the result before they use it.
TKXEndPages* TKXVirtualPreview::EndPages() const {
    return FPreviewReport ? &FPreviewReport->EndPages() : nullptr;
}

bool TKXVirtualPreview::CanModifyPages() const {
    return KXDesignerClass && FPreviewReport && FPreviewReport->ModifyPrepared();
}

// A held status is not in the label yet, so it is built here and the caller sees the current
// state.
QString TKXVirtualPreview::StatusText(int panel) const {
    if (panel == 0 && FStatusHeld) return BuildStatus(FHeldPage, FHeldFirstPass);
    return FStatusPanels[panel]->text();
}

void TKXVirtualPreview::SetStatusText(int panel, const QString& text) {
    // A direct write discards the held status, which would otherwise replace the new text at the
    // next paint.
    if (panel == 0) FStatusHeld = false;
    FStatusPanels[panel]->setText(text);
}

bool TKXVirtualPreview::OutlineVisible() const {
    // Asks for the explicit hidden state, which holds even while the window itself is not on the
    // screen; isVisible would be false then.
    return !FOutline->isHidden();
}

// --- the engine's side ---

void TKXVirtualPreview::SetReport(TKXCustomReport* report) {
    FReport = report;
    // A report of another kind leaves this null, and the view then behaves as if it were empty.
    FPreviewReport = dynamic_cast<TKXPreviewReport*>(report);
    if (FPreviewReport) PageCount = FPreviewReport->EndPages().Count();
}

void TKXVirtualPreview::ReleaseReport() {
    if (FPreviewReport) FPreviewReport->EndPages().Report().ReportInfo() = SavedInfo;
    FReport = nullptr;
    FPreviewReport = nullptr;
    LayoutValid = false;
    PageCount = 0;
    // These point into the pages of the report being released, so they are cleared together with
    // it.
    FDrawPanel->HoverView = nullptr;
    FDrawPanel->HoverPage = nullptr;
    FDrawPanel->VisiblePages.clear();
    FDrawPanel->update();
}

void TKXVirtualPreview::ShowReport(TKXCustomReport* report) {
    Building = false;
    if (OnBeforeShowReport) OnBeforeShowReport(report);
    Connect(report);
}

void TKXVirtualPreview::Connect(TKXCustomReport* report) {
    SetReport(report);
    ClearSearch();
    PageCount = 0;
    FTopRuler->setVisible(Options()->RulerVisible);
    FLeftRuler->setVisible(Options()->RulerVisible);
    FHorzRuler->SetUnits(Options()->RulerUnit);
    FVertRuler->SetUnits(Options()->RulerUnit);
    RefreshToolbar();
    if (FPreviewReport) {
        PageCount = FPreviewReport->EndPages().Count();
        // Kept so that ReleaseReport or the destructor can put it back.
        SavedInfo = FPreviewReport->EndPages().Report().ReportInfo();
        ZoomMode = FPreviewReport->InitialZoom();
        if (ZoomMode == pzDefault) Scale = 1.0;
        BuildOutline();
        GotoPage(1);
        Redraw(true);
        HookWheel();
        return;
    }
    // With no pages to show, bars, status and outline are emptied, so nothing of the previous
    // report stays on display.
    LayoutValid = false;
    EmptyScrollBars();
    SetStatusText(0, {});
    SetStatusText(1, {});
    FOutline->clear();
    ShowOutline(false);
    FDrawPanel->update();
}

// Watches the window for wheel events, so the pages scroll with the mouse over other parts of it
// too. OwnerForm comes before the parent, and the old window's filter is removed before the new
// one is set.
void TKXVirtualPreview::HookWheel() {
    QWidget* form =
        OwnerForm ? OwnerForm : (parentWidget() && parentWidget()->isWindow() ? parentWidget() : nullptr);
    if (form == FWheelSource) return;
    if (FWheelSource) FWheelSource->removeEventFilter(this);
    FWheelSource = form;
    if (form) form->installEventFilter(this);
}

bool TKXVirtualPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && (watched == FWheelSource || watched == FDrawPanel)) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        CallGuarded([&] { wheel->angleDelta().y() > 0 ? WheelUp() : WheelDown(); });
        // Consumed, so the scroll box does not scroll a second time for the same event.
        return true;
    }
    // The resize is passed on after the new layout, since the panel still needs it.
    if (event->type() == QEvent::Resize && watched == FDrawPanel) CallGuarded([&] { Resized(); });
    return TKXCustomPreview::eventFilter(watched, event);
}

void TKXVirtualPreview::WheelUp() {
    TKXScrollBar& bar = FScrollBox->VertScrollBar();
    bar.SetPosition(bar.Position() - bar.SmallChange);
}

void TKXVirtualPreview::WheelDown() {
    TKXScrollBar& bar = FScrollBox->VertScrollBar();
    bar.SetPosition(bar.Position() + bar.SmallChange);
}

// The layout state starts from nothing, so the first page of the new build is laid out from
// scratch. The Building flag keeps the text search away while pages are still written.
void TKXVirtualPreview::BuildStarted(TKXCustomReport*) {
    NeedRepaint = false;
    FLayoutState = {};
    Building = true;
    ClearSearch();
    RefreshToolbar();
}

void TKXVirtualPreview::BuildProgress(TKXCustomReport*, int) {
    if (!FPreviewReport) return;
    const int prepared = FPreviewReport->EndPages().Count();
    const bool firstPass = FPreviewReport->InFirstPass();
    // Pages of a first pass are counted but not shown: with a PageCount of 0 Layout returns at
    // once, and the status gives just the number prepared.
    PageCount = firstPass ? 0 : prepared;
    // Each page changes the status and the vertical bar's range. The status paints at the pace
    // people read; the bar, costly to paint and showing little more than the status does, more
    // slowly. The horizontal bar changes only with a page wider than the others.
    if (!firstPass) FVertBarPacer->BeforeChange();
    Layout(true);
    // The first page is painted at once, so there is something to read while the build goes on.
    if (PageCount == 1) FDrawPanel->repaint();
    // A status the panel would not paint yet is made when it paints: a fast build reports
    // thousands of pages a second.
    if (FStatusPacer->BeforeChange()) {
        SetStatusText(0, BuildStatus(prepared, firstPass));
    } else {
        FStatusHeld = true;
        FHeldPage = prepared;
        FHeldFirstPass = firstPass;
    }
}

// The current page is read when the text is built, so a held status shows a page change made since
// it was held.
QString TKXVirtualPreview::BuildStatus(int prepared, bool firstPass) const {
    if (firstPass) return cp936::ToUnicode(Format("%s %d", {KXLoadText(47204), prepared}));
    return cp936::ToUnicode(Format("%s %d/%d", {KXLoadText(47004), CurrentPage, PageCount}));
}

void TKXVirtualPreview::BuildFinished(TKXCustomReport*) {
    Building = false;
    // The pacers are released first, so the last held status and the bar's final range can be
    // painted.
    FStatusPacer->LetThrough();
    FVertBarPacer->LetThrough();
    if (!FPreviewReport) return;
    PageCount = FPreviewReport->EndPages().Count();
    RefreshToolbar();
    BuildOutline();
    LayoutPages();
    // In these cases the current page is drawn once more from fresh objects; otherwise what was
    // painted during the build stands.
    if (Columns > 1 || FPreviewReport->AutoPageLength() || NeedRepaint) {
        FDrawPanel->RefreshPage = CurrentPage - 1;
        FDrawPanel->update();
    }
}

// --- layout ---

void TKXVirtualPreview::SetZoom(double percent) {
    Scale = percent / 100;
    ZoomMode = pzDefault;
    FixedScale = Scale;
    Resized();
    FDrawPanel->update();
    StatusChanged();
}

// The scale itself is worked out in Layout, from the panel's size and the current page. FixedScale
// keeps the last percentage.
void TKXVirtualPreview::SetZoomMode(TKXPreviewZoom mode) {
    ZoomMode = mode;
    Resized();
    FDrawPanel->update();
    StatusChanged();
}

void TKXVirtualPreview::Redraw(bool resetPosition) {
    LayoutValid = true;
    // Starts from the fixed scale; in a fitting mode the layout that follows replaces it.
    Scale = FixedScale;
    if (resetPosition) {
        CurrentPage = 1;
        // The last positions are zeroed before the bars move, so the scroll handler works out a
        // travel of 0 and shifts no pixels.
        OffsetX = OffsetY = LastHorzPos = LastVertPos = 0;
        FScrollBox->HorzScrollBar().SetPosition(0);
        FScrollBox->VertScrollBar().SetPosition(0);
    }
    UpdateStatus();
    Resized();
    if (TKXEndPages* pages = EndPages())
        for (int i = 0; i < pages->Count(); ++i)
            pages->Pages(i)->FreeObjects();
    FDrawPanel->update();
}

// Scrolls back to the current page after the layout, because a new scale or width moves the pages
// under an unchanged scroll position.
void TKXVirtualPreview::Resized() {
    if (PageCount > 0 && CurrentPage >= 1) {
        LayoutPages();
        ScrollToCurrentPage();
        StatusChanged();
        return;
    }
    EmptyScrollBars();
}

void TKXVirtualPreview::EmptyScrollBars() {
    for (TKXScrollBar* bar : {&FScrollBox->HorzScrollBar(), &FScrollBox->VertScrollBar()}) {
        bar->SetRange(2);
        bar->SetPageSize(1);
    }
}

// Counts the columns over the pages not yet counted: a row takes pages while they fit, and the
// page that does not fit starts no count of its own in the next row.
int TKXVirtualPreview::CountColumns(int panelWidth) {
    TKXEndPages& pages = *EndPages();
    TKXPageLayoutState& s = FLayoutState;
    // Counted stays in the state between calls, so a build that adds a page measures just that
    // one.
    for (; s.Counted < PageCount; ++s.Counted) {
        const int w = Nearest(PageWidthPixels(*pages.Pages(s.Counted)) * Scale);
        // In a panel 1000 wide with pages of 300 and X at 10, the ends are 320, 630 and 940. The
        // next would be 1250, so the run closes with 3 columns.
        const int f = s.X + 10 + w;
        if (f <= panelWidth) {
            s.X = f;
            ++s.Run;
        } else {
            s.Columns = std::max(s.Columns, s.Run);
            s.Run = 0;
            s.X = 10;
        }
    }
    // The unfinished last run counts too. If no page fits at all there is still one column, which
    // PlacePages needs to move forward.
    int columns = std::max(s.Columns, s.Run);
    if (columns == 0) columns = 1;
    if (ZoomMode == pzOnePage) columns = 1;
    if (ZoomMode == pzTwoPages) columns = 2;
    return columns;
}

// Places the pages from the first one of the last row that was not full: the rows above it keep
// their places.
void TKXVirtualPreview::PlacePages(int panelWidth) {
    TKXEndPages& pages = *EndPages();
    TKXPageLayoutState& s = FLayoutState;
    for (int first = s.RowStart, top = s.RowTop; first < PageCount; first += Columns) {
        int left = 10, rowHeight = 0;
        for (int i = first; i < std::min(PageCount, first + Columns); ++i) {
            TKXEndPage& page = *pages.Pages(i);
            const int w = Nearest(PageWidthPixels(page) * Scale), h = Nearest(PageHeightPixels(page) * Scale);
            // A single column is centred: a page 600 wide in a panel of 1000 starts at 200. A page
            // as wide as the panel or wider starts at the left gap.
            const int x = Columns == 1 && w < panelWidth ? (panelWidth - w) / 2 : left;
            page.PageRect = TRect{x, top, x + w, top + h};
            s.MaxRight = std::max(s.MaxRight, x + w);
            s.MaxBottom = std::max(s.MaxBottom, top + h);
            rowHeight = std::max(rowHeight, h);
            left += w + 10;
        }
        // The tallest page of a row decides where the next row starts.
        top += rowHeight + 10;
        // Only a full row is final. With 3 columns and 7 pages the start saved is 6, so the row
        // holding the seventh page is placed again when more arrive.
        if (first + Columns <= PageCount) {
            s.RowStart = first + Columns;
            s.RowTop = top;
        }
    }
    auto fit = [](TKXScrollBar& bar, int range, int page) {
        bar.SetRange(range);
        bar.SetPageSize(page);
        // After zooming out the old position may lie past the end: with a range of 1000 and a
        // LargeChange of 300, position 900 is pulled back to 700.
        if (bar.Position() > range - bar.LargeChange) bar.SetPosition(range - bar.LargeChange);
    };
    fit(FScrollBox->HorzScrollBar(), s.MaxRight + 10, FScrollBox->viewport()->width());
    fit(FScrollBox->VertScrollBar(), s.MaxBottom + 10, FScrollBox->viewport()->height());
}

void TKXVirtualPreview::LayoutPages() {
    Layout(false);
}

// With `onlyNew`, pages added since the last layout are placed after the others when nothing
// else changed (a build adds a page at a time); otherwise every page is laid out again.
void TKXVirtualPreview::Layout(bool onlyNew) {
    TKXEndPages* pages = EndPages();
    if (!pages || PageCount < 1 || CurrentPage < 1) return;
    PageCount = std::min(PageCount, pages->Count());
    // Stays false while rectangles and bars change, so a paint in between fills grey instead of
    // using half a layout.
    LayoutValid = false;
    TKXEndPage& current = *pages->Pages(std::min(CurrentPage, PageCount) - 1);
    const double pw = PageWidthPixels(current), ph = PageHeightPixels(current);
    const int W = FDrawPanel->width(), H = FDrawPanel->height();
    // Guards the divisions below. The fit leaves a gap of 10 at each edge: a panel of 820 and a
    // page of 800 give scale 1. Two pages side by side have three gaps, hence 30.
    if (pw > 0 && ph > 0) {
        if (ZoomMode == pzPageWidth) Scale = (W - 20) / pw;
        if (ZoomMode == pzOnePage) Scale = (H - 20) / ph;
        if (ZoomMode == pzTwoPages) Scale = (W - 30) / (2 * pw);
    }
    // Decoded objects keep text laid out for the scale they were last drawn at.
    if (Scale != FDecodedScale) {
        for (int i = 0; i < pages->Count(); ++i)
            ReleaseObjects(*pages->Pages(i));
        FDecodedScale = Scale;
    }
    const TKXPageLayoutState& s = FLayoutState;
    // Adding at the end is correct only for the same page list, scale and panel width with no
    // counted page gone, as the earlier rectangles rest on these.
    const bool extend =
        onlyNew && s.Pages == pages && s.Scale == Scale && s.PanelWidth == W && s.Counted <= PageCount;
    if (!extend) FLayoutState = {pages, Scale, W};
    const int columns = CountColumns(W);
    // A new page can change the number of columns. The counting stays valid then, but the rows
    // have to be placed again from the top.
    if (columns != Columns || !extend) FLayoutState.RestartPlacing();
    Columns = columns;
    PlacePages(W);
    LayoutValid = true;
}

// --- scrolling and pages ---

void TKXVirtualPreview::ScrollBarChanged(TKXScrollBarKind kind) {
    if (kind == kxsbHorizontal) {
        const int pos = FScrollBox->HorzScrollBar().Position();
        OffsetX = -pos;
        // Shifts the pixels already painted, so just the uncovered strip needs painting. From
        // position 100 to 140 the travel is -40, and the contents move left.
        FDrawPanel->scroll(LastHorzPos - pos, 0);
        LastHorzPos = pos;
        return;
    }
    const int pos = FScrollBox->VertScrollBar().Position();
    OffsetY = -pos;
    FDrawPanel->scroll(0, LastVertPos - pos);
    LastVertPos = pos;
    if (TKXEndPages* pages = EndPages()) {
        for (int i = 0; i < std::min(PageCount, pages->Count()); ++i) {
            const TRect& r = pages->Pages(i)->PageRect;
            if (r.Top < 11 + pos && 11 + pos < r.Bottom) {
                CurrentPage = i + 1;
                break;
            }
        }
    }
    UpdateStatus();
}

void TKXVirtualPreview::GotoPage(int n) {
    // Asking for the current page does not scroll; OutlineClick sets CurrentPage to -1 beforehand
    // to get past this.
    if (n == CurrentPage) return;
    if (n <= 0) n = 1;
    const int page = std::min(n, PageCount);
    CurrentPage = page;
    ScrollToCurrentPage();
    // The scroll makes the first page of the row at the top current; in a row of several pages
    // (or a last row that cannot reach the top) the page asked for stays the current one.
    CurrentPage = page;
    UpdateStatus();
}

void TKXVirtualPreview::ScrollToCurrentPage() {
    TKXEndPages* pages = EndPages();
    if (!pages) return;
    pages->CurPage = CurrentPage;
    if (TKXEndPage* page = pages->Pages(CurrentPage - 1))
        FScrollBox->VertScrollBar().SetPosition(page->PageRect.Top - 10);
}

void TKXVirtualPreview::StatusChanged() {
    if (OnStatusChange) OnStatusChange(this);
}

void TKXVirtualPreview::UpdateStatus() {
    if (!FPreviewReport) {
        SetStatusText(0, {});
        return;
    }
    if (OnPageChanged) OnPageChanged(this);
    SetStatusText(
        0, cp936::ToUnicode(KXLoadText(47004) + " " + IntToStr(CurrentPage) + "/" + IntToStr(PageCount)));
    // The report's page list is told the page as well, so both agree on which one is current.
    FPreviewReport->EndPages().CurPage = CurrentPage;
}

// --- the outline ---

void TKXVirtualPreview::ShowOutline(bool show) {
    FOutline->setVisible(show);
}

// The splitter, not the tree, decides the tree's width.
void TKXVirtualPreview::SetOutlineWidth(int width) {
    // The total is kept above the wanted width, so the second size stays positive even before the
    // splitter has been laid out.
    const int total = std::max(FSplitter->width(), width + 1);
    FSplitter->setSizes({width, total - width});
}

void TKXVirtualPreview::BuildOutline() {
    FOutline->clear();
    TKXEndPages* pages = EndPages();
    if (!pages) return;
    QTreeWidgetItem* previous = nullptr;
    int previousLevel = 0;
    // Each line holds text, page index, vertical position and level, separated by the character 1.
    // A number that cannot be read counts as 0.
    for (int i = 0; i < pages->Outline.Count(); ++i) {
        const AnsiString line = pages->Outline.Strings(i);
        int position = 1;
        const AnsiString text = KXNextToken(line, "\x01", position);
        const int pageIndex = StrToIntDef(KXNextToken(line, "\x01", position), 0);
        const int y = StrToIntDef(KXNextToken(line, "\x01", position), 0);
        const int level = StrToIntDef(KXNextToken(line, "\x01", position), 0);
        QTreeWidgetItem* parent = nullptr;
        if (previous) {
            if (level > previousLevel) {
                parent = previous;
            } else {
                // The same level shares the parent of the previous item, and each level less goes
                // one parent up: from level 3 to 1 takes two steps. Running out of parents makes a
                // top item. A jump of several levels down gives a direct child.
                parent = previous->parent();
                for (int up = previousLevel - level; up > 0 && parent; --up)
                    parent = parent->parent();
            }
        }
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FOutline);
        item->setText(0, cp936::ToUnicode(text));
        // OutlineClick reads the page index and the unscaled vertical position back from here.
        item->setData(0, OutlineDataRole, QPoint(pageIndex, y));
        previous = item;
        previousLevel = level;
    }
    FOutline->expandAll();
    ShowOutline(FOutline->topLevelItemCount() > 0);
}

void TKXVirtualPreview::OutlineClick(QTreeWidgetItem* item) {
    TKXEndPages* pages = EndPages();
    if (!item || !pages) return;
    const QPoint data = item->data(0, OutlineDataRole).toPoint();
    const int index = data.x();
    if (index < 0 || index >= PageCount) return;
    // Makes GotoPage scroll even when the page is current already, since the user may have
    // scrolled within it.
    CurrentPage = -1;
    GotoPage(index + 1);
    TKXEndPage& page = *pages->Pages(index);
    const int b = Nearest(page.GetspMargin(1) * Scale);
    const int c = Nearest(data.y() * Scale);
    // In a single column this is the page's height plus the gap of 10, so the factor below comes
    // to about 1. With height 1000, margin 40 and position 200 at scale 1, the bar moves 240 + 5
    // further.
    const int d = page.PageRect.Bottom - (index > 0 ? pages->Pages(index - 1)->PageRect.Bottom : 0);
    const int e = std::max(1, Nearest(PageHeightPixels(page) * Scale));
    TKXScrollBar& bar = FScrollBox->VertScrollBar();
    bar.SetPosition(bar.Position() + Nearest(double(b + c) * (d - 10) / e) + 5);
}

// --- object clicks ---

bool TKXVirtualPreview::ObjectClick(Qt::MouseButton button, Qt::KeyboardModifiers shift, int& targetPage) {
    TKXDrawPanel& panel = *FDrawPanel;
    TKXView* view = panel.HoverView;
    bool handled = false;
    // An address starting with # does nothing here, but the click handlers below still run.
    if (!view->Url.empty() && view->Url[0] != '#') {
        if (view->Url[0] == '@') {
            // "@12" makes page 12 the target, which the mouse press then goes to. The click does
            // not count as handled for that, so a drag can still start.
            const AnsiString number = KXCleanNumberText(view->Url.substr(1, 9999));
            if (KXIsStrictNumber(number)) {
                // A strict number may still fail to convert to an integer; the target then stays
                // the object's own page.
                try {
                    targetPage = StrToInt(number);
                } catch (const Exception&) {
                }
            }
        } else if (auto* reportView = dynamic_cast<TKXReportView*>(view);
                   reportView && reportView->OnPreviewClickUrl) {
            // The object's own handler takes the place of opening the address.
            reportView->OnPreviewClickUrl(reportView);
            handled = true;
        } else {
            QDesktopServices::openUrl(QUrl::fromUserInput(cp936::ToUnicode(view->Url)));
            handled = true;
        }
    }
    bool modified = false;
    const int mouseButton = button == Qt::RightButton ? 1 : button == Qt::MiddleButton ? 2 : 0;
    // The bits add up: Shift and Ctrl together give 1 + 4 = 5.
    const uint32_t shiftState = (shift & Qt::ShiftModifier ? 1u : 0u) | (shift & Qt::AltModifier ? 2u : 0u) |
                                (shift & Qt::ControlModifier ? 4u : 0u);
    if (auto* reportView = dynamic_cast<TKXReportView*>(view); reportView && reportView->OnPreviewClick) {
        reportView->OnPreviewClick(reportView, mouseButton, shiftState, modified);
        handled = true;
    }
    // The report's handler runs after the object's own one, not in its place, and both are given
    // the same modified flag.
    if (TKXPreviewClickEvent click =
            FPreviewReport ? FPreviewReport->ObjectClickEvent() : TKXPreviewClickEvent{}) {
        click(view, mouseButton, shiftState, modified);
        handled = true;
    }
    if (modified && panel.HoverPage) {
        // The changed objects are written to the page's stream first, because Redraw frees the
        // decoded objects and the change would go with them. Redraw(false) keeps the current page.
        panel.HoverPage->ObjectsToStream();
        panel.HoverPage->StreamToObjects(true);
        if (panel.HoverPageNo == CurrentPage) Redraw(false);
    }
    return handled;
}
