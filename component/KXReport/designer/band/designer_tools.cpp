// The band designer's geometric tools: the align and size toolbars, the band-row arrangement
// and the arrow keys. Coordinates are work-area pixels at the current zoom; the setters refuse
// objects whose restrictions forbid moving or sizing them.
#include "core/pages/band_view.h"
#include "core/pages/page.h"
#include "designer/band/designer_window.h"
#include "designer/workarea/work_space.h"

#include <algorithm>
#include <numeric>

namespace {

int Get(const TKXView* view, int index) {
    return view->GetZoomedCoord(index);
}

// An object whose restrictions forbid the change keeps its old value. SpaceEqually and
// ArrangeBandRows therefore read the neighbour back after setting it, while LayBandRow and
// JoinEndToEnd advance a computed edge whether or not the object moved.
void Set(TKXView* view, int index, int pixels) {
    view->SetZoomedCoord(index, pixels);
}

// -1 says "no band type" and must stay outside the values that IsCrossBand and MovesByKey compare
// with.
int BandTypeOf(const TKXView* view) {
    const auto* band = view->BandMark ? dynamic_cast<const TKXCustomBandView*>(view) : nullptr;
    return band ? int(band->BandType) : -1;
}

// Relies on the cross band types standing next to each other in the enumeration, from header to
// footer.
bool IsCrossBand(const TKXView* view) {
    const int type = BandTypeOf(view);
    return type >= kxbtCrossHeader && type <= kxbtCrossFooter;
}

// Bands that move with the arrow keys: overlay and cross bands.
bool MovesByKey(const TKXView* view) {
    return !view->BandMark || BandTypeOf(view) == kxbtOverlay || IsCrossBand(view);
}

// Gives a new vector in page order, so callers may sort or reverse it without touching the page's
// own list.
std::vector<TKXView*> SelectedOf(const std::vector<TKXView*>& objects, bool bands) {
    std::vector<TKXView*> selected;
    for (TKXView* view : objects)
        if (view->Selected && (bands || !view->BandMark)) selected.push_back(view);
    return selected;
}

// The objects that are not bands and lie within the band's vertical extent, in page order.
std::vector<TKXView*> ObjectsInBand(const std::vector<TKXView*>& objects, const TKXView* band) {
    // Both edges count as inside: a band from 100 to 160 takes an object from 100 to 160 but not
    // one from 150 to 170. Membership is geometry alone, so the list has to be fetched before the
    // objects are moved.
    std::vector<TKXView*> inside;
    for (TKXView* view : objects)
        if (!view->BandMark && Get(view, kxciTop) >= Get(band, kxciTop) &&
            Get(view, kxciBottom) <= Get(band, kxciBottom))
            inside.push_back(view);
    return inside;
}

// The selected object that is not a band whose edge `index` is the smallest (`greatest`
// false) or greatest; the band itself when none.
const TKXView* Extreme(const std::vector<TKXView*>& objects, int index, bool greatest, const TKXView* band) {
    // The strict comparison keeps the first object in page order on a tie. Falling back to the
    // band means LayBandRow takes the band's own top when no object is selected.
    const TKXView* found = nullptr;
    for (const TKXView* view : SelectedOf(objects, false))
        if (!found ||
            (greatest ? Get(view, index) > Get(found, index) : Get(view, index) < Get(found, index)))
            found = view;
    return found ? found : band;
}

// Lays the band's objects out in a row from the left edge (or from `rightEdge` leftwards).
void LayBandRow(const std::vector<TKXView*>& objects, const TKXView* band, bool fromRight, int rightEdge) {
    std::vector<TKXView*> row = ObjectsInBand(objects, band);
    // The common top is read before the loop, because the object it comes from may itself be in
    // the row and move.
    const int top = Get(Extreme(objects, fromRight ? kxciRight : kxciLeft, fromRight, band), kxciTop);
    // Reversing keeps page order reading from left to right. With widths 40 and 60 and a right
    // edge of 500 the second object goes to 440 and the first to 400; laid from the left they
    // stand at 0 and 40.
    if (fromRight) std::reverse(row.begin(), row.end());
    int edge = fromRight ? rightEdge : 0;
    for (TKXView* view : row) {
        const int width = Get(view, kxciWidth);
        Set(view, kxciLeft, fromRight ? edge - width : edge);
        edge += fromRight ? -width : width;
        Set(view, kxciTop, top);
    }
}

// Selection sort by the coordinate, exchanging on strictly smaller values.
void SortBy(std::vector<TKXView*>& list, int index) {
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
            if (Get(list[j], index) < Get(list[i], index)) std::swap(list[i], list[j]);
}

// Equal steps between the first and the last object of the list, in the list's order.
void SpaceEqually(std::vector<TKXView*> list, int index) {
    // Guards the division below: AlignTool counts selected bands towards its minimum, so fewer
    // than two plain objects can arrive here.
    if (list.size() < 2) return;
    // The division drops its remainder, which ends up in the last gap. Four objects running from
    // 10 to 111 get a step of 33, so the inner ones stand at 43 and 76 and the last gap is 35. The
    // first and last objects never move.
    const int step = (Get(list.back(), index) - Get(list.front(), index)) / int(list.size() - 1);
    for (size_t i = 1; i + 1 < list.size(); ++i)
        Set(list[i], index, Get(list[i - 1], index) + step);
}

// The objects one after the other from the first (sorted) one's far edge.
void JoinEndToEnd(std::vector<TKXView*> list, int position, int extent) {
    // Sorts the by-value copy, so the page's stacking order stays as it is. An object at 10 with
    // width 50 puts the next one at 60, whatever gap or overlap was there before.
    SortBy(list, position);
    if (list.empty()) return;
    int edge = Get(list.front(), position) + Get(list.front(), extent);
    for (size_t i = 1; i < list.size(); ++i) {
        Set(list[i], position, edge);
        edge += Get(list[i], extent);
    }
}

// BeforeChange for the selection and the objects of these bands, which the band tools move
// whether they are selected or not: all of them go into the undo step.
void BeforeBandChange(TKXDesignerForm& form, const std::vector<TKXView*>& objects,
                      const std::vector<TKXView*>& bands) {
    // AddUndoAction picks its objects by the Selected flag, so the flag is borrowed for the moment
    // of recording and then taken back. SelNum is left alone because the user's selection does not
    // change. An object inside two of the bands is added once, since it is already flagged the
    // second time.
    std::vector<TKXView*> added;
    for (const TKXView* band : bands)
        for (TKXView* view : ObjectsInBand(objects, band))
            if (!view->Selected) {
                view->Selected = true;
                added.push_back(view);
            }
    form.BeforeChange();
    for (TKXView* view : added)
        view->Selected = false;
}

// The values are the tool numbers AlignTool receives. Their order matters: everything from
// kxatCenterWindowHorz on works with a single selected object.
enum AlignTools {
    kxatLeft,
    kxatCenterHorz,
    kxatRight,
    kxatTop,
    kxatCenterVert,
    kxatBottom,
    kxatSpaceHorz,
    kxatSpaceVert,
    kxatCenterWindowHorz,
    kxatCenterWindowVert,
    kxatJoinHorz,
    kxatJoinVert,
};

} // namespace

// All the refusals come before the undo step is recorded, so a tool that does nothing leaves no
// step behind. The last selected object is the reference the others are aligned to.
void TKXDesignerForm::AlignTool(int tool) {
    if (!Page) return;
    std::vector<TKXView*>& objects = Page->ViewObjects();
    const std::vector<TKXView*> all = SelectedOf(objects, true);
    const std::vector<TKXView*> plain = SelectedOf(objects, false);
    TKXView* band = nullptr;
    const bool bandRow = FindSelectedBand(band) && !IsCrossBand(band);
    // Spacing needs two fixed ends and something between them, aligning needs a reference and
    // another object, and the window and join tools can work on one.
    const int minimum = tool == kxatSpaceHorz || tool == kxatSpaceVert ? 3
                        : tool >= kxatCenterWindowHorz                 ? 1
                                                                       : 2;
    const bool edgeTool = tool == kxatLeft || tool == kxatRight;
    // A single selected band that is not a cross band is enough for the left and right tools,
    // which then lay out its objects in a row instead of aligning edges.
    if (SelNum < minimum && !(edgeTool && bandRow)) return;
    if (tool == kxatJoinHorz && plain.empty()) return;
    if (tool == kxatJoinVert && (plain.empty() || band)) return;
    // The reference's edges are copied before anything moves, as the reference is among the
    // objects that the loops set.
    TKXView* reference = LastSelected();
    const int refLeft = Get(reference, kxciLeft), refTop = Get(reference, kxciTop);
    const int refWidth = Get(reference, kxciWidth), refHeight = Get(reference, kxciHeight);
    // The row layout moves objects that need not be selected, so they have to be put into the undo
    // step by way of their band.
    if (edgeTool && bandRow)
        BeforeBandChange(*this, objects, {band});
    else
        BeforeChange();
    switch (tool) {
    case kxatLeft:
    case kxatRight:
        if (bandRow) {
            LayBandRow(objects, band, tool == kxatRight, Area()->width());
            break;
        }
        for (TKXView* view : all)
            Set(view, kxciLeft, tool == kxatLeft ? refLeft : refLeft + refWidth - Get(view, kxciWidth));
        break;
    case kxatCenterHorz:
        // Centring leaves bands where they are, unlike the edge tools. A reference at 100 with
        // width 80 sends an object of width 30 to 100 + 40 - 15 = 125.
        for (TKXView* view : plain)
            Set(view, kxciLeft, refLeft + refWidth / 2 - Get(view, kxciWidth) / 2);
        break;
    case kxatTop:
    case kxatBottom:
        for (TKXView* view : all)
            Set(view, kxciTop, tool == kxatTop ? refTop : refTop + refHeight - Get(view, kxciHeight));
        break;
    case kxatCenterVert:
        for (TKXView* view : plain)
            Set(view, kxciTop, refTop + refHeight / 2 - Get(view, kxciHeight) / 2);
        break;
    case kxatSpaceHorz:
    case kxatSpaceVert:
        SpaceEqually(plain, tool == kxatSpaceHorz ? kxciLeft : kxciTop);
        break;
    case kxatCenterWindowHorz:
    case kxatCenterWindowVert: {
        const bool horz = tool == kxatCenterWindowHorz;
        const int low = horz ? kxciLeft : kxciTop, high = horz ? kxciRight : kxciBottom;
        // The starting values are reversed extremes, so the first object replaces both. The
        // selection is then moved as one group: spanning 100 to 300 in a room of 800 it shifts by
        // 200 and ends at 300 to 500, with the distances inside it kept. Bands widen the span but
        // do not move.
        int from = 1 << 30, to = -(1 << 30);
        for (TKXView* view : all) {
            from = std::min(from, Get(view, low));
            to = std::max(to, Get(view, high));
        }
        const int room = horz ? Area()->width() : Area()->height();
        for (TKXView* view : plain)
            Set(view, low, Get(view, low) - from - (to - from - room) / 2);
        break;
    }
    case kxatJoinHorz:
        JoinEndToEnd(plain, kxciLeft, kxciWidth);
        break;
    case kxatJoinVert:
        JoinEndToEnd(plain, kxciTop, kxciHeight);
        break;
    }
    AfterChange();
    Area()->GetMultipleSelection();
}

// Tools 0 narrowest, 1 widest, 2 smallest height, 3 largest height.
void TKXDesignerForm::SizeTool(int tool) {
    if (!Page || SelNum < 2) return;
    // Tool 0 is width and smallest, 3 is height and greatest. Widths of 30, 80 and 50 all become
    // 30 with tool 0 and 80 with tool 1.
    const bool width = tool < 2, greatest = tool % 2 == 1;
    TKXView* reference = LastSelected();
    if (width && reference->BandMark) return;
    // A band takes part only along its own free direction: cross bands in width, the others in
    // height. Plain objects take part in both.
    std::vector<TKXView*> sized;
    for (TKXView* view : SelectedOf(Page->ViewObjects(), true))
        if (!view->BandMark || IsCrossBand(view) == width) sized.push_back(view);
    if (sized.empty()) return;
    const int index = width ? kxciWidth : kxciHeight;
    const auto [low, high] = std::minmax_element(sized.begin(), sized.end(), [index](TKXView* a, TKXView* b) {
        return Get(a, index) < Get(b, index);
    });
    const int value = Get(greatest ? *high : *low, index);
    BeforeChange();
    for (TKXView* view : sized)
        Set(view, index, value);
    AfterChange();
    Area()->GetMultipleSelection();
}

void TKXDesignerForm::ArrangeBandRows() {
    TKXView* last = LastSelected();
    if (!Page || !last || !last->Selected || !last->BandMark) return;
    std::vector<TKXView*>& objects = Page->ViewObjects();
    std::vector<TKXView*> bands;
    for (TKXView* view : objects)
        if (view->BandMark && view->Selected && (SelNum > 1 || view == last)) bands.push_back(view);
    BeforeBandChange(*this, objects, bands);
    // The first band in page order is the pattern: its objects' left edge and widths are applied
    // column by column to the later bands. A pattern starting at 10 with widths 40 and 60 puts the
    // next row at 10 and 50. Objects beyond the pattern's columns keep their own width.
    int firstLeft = 0;
    std::vector<int> widths;
    for (size_t b = 0; b < bands.size(); ++b) {
        std::vector<TKXView*> row = ObjectsInBand(objects, bands[b]);
        std::stable_sort(row.begin(), row.end(),
                         [](TKXView* x, TKXView* y) { return Get(x, kxciLeft) < Get(y, kxciLeft); });
        if (row.empty()) continue;
        if (b == 0) {
            firstLeft = Get(row.front(), kxciLeft);
            for (TKXView* view : row)
                widths.push_back(Get(view, kxciWidth));
        } else {
            Set(row.front(), kxciLeft, firstLeft);
            for (size_t i = 0; i < row.size() && i < widths.size(); ++i)
                Set(row[i], kxciWidth, widths[i]);
        }
        // Widths must be final by now, since each object starts at the right edge its left
        // neighbour has at this moment.
        for (size_t i = 1; i < row.size(); ++i) {
            Set(row[i], kxciLeft, Get(row[i - 1], kxciRight));
            Set(row[i], kxciTop, Get(row.front(), kxciTop));
            Set(row[i], kxciHeight, Get(row.front(), kxciHeight));
        }
    }
    Area()->GetMultipleSelection();
    AfterChange();
}

// --- arrow keys ----------------------------------------------------------------------------------

namespace {

struct Edges {
    int Left, Top, Right, Bottom;
};

Edges EdgesOf(const TKXView* view) {
    return {Get(view, kxciLeft), Get(view, kxciTop), Get(view, kxciRight), Get(view, kxciBottom)};
}

// How far `other` lies from `s` in the key's direction; the axes are exchanged for Up and Down
// so that one rule serves both. `ahead` is the key pointing to growing coordinates.
int Distance(Edges s, Edges other, bool vertical, bool ahead) {
    if (vertical) {
        s = {s.Top, s.Left, s.Bottom, s.Right};
        other = {other.Top, other.Left, other.Bottom, other.Right};
    }
    // From here x runs along the key's direction and y across it; the first part measures the gap
    // across, which is 0 when the start object lies within the other's extent.
    const auto [x1, y1, x2, y2] = s;
    const auto [a1, b1, a2, b2] = other;
    int cross;
    if (b2 <= y1)
        cross = y1 - b2;
    else if (b1 >= y2)
        cross = b1 - y2;
    else if (y1 >= b1 && y2 <= b2)
        cross = 0;
    else
        cross = b1 - y1;
    if (ahead ? x1 >= a1 : a2 >= x2) cross = 10000;
    // Objects apart are measured between facing edges, overlapping ones between like edges. For
    // the right key, a start of 0 to 50 and another object from 80 give 30.
    if (ahead) return cross + (a1 < x2 ? a1 - x1 : a1 - x2);
    return cross + (x1 < a2 ? x2 : x1) - a2;
}

TKXView* Nearest(const std::vector<TKXView*>& objects, const TKXView* s, int key) {
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
    const bool ahead = key == Qt::Key_Right || key == Qt::Key_Down;
    TKXView* best = nullptr;
    // Only a distance below 10000 is accepted, and on a tie the first object in page order wins.
    // Null means there is no candidate.
    int bestDistance = 10000;
    for (TKXView* view : objects) {
        if (view->Selected || view->BandMark) continue;
        const int distance = Distance(EdgesOf(s), EdgesOf(view), vertical, ahead);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = view;
        }
    }
    return best;
}

// S moved so that it touches N on the key's side, when it lies before N on that side.
void MoveAgainst(TKXView* s, const TKXView* n, int key) {
    // The facing edges end on the same coordinate: with S from 0 to 50 and N starting at 80, the
    // right key puts S at 30. Objects that overlap along the key's direction are left as they are.
    const Edges a = EdgesOf(s), b = EdgesOf(n);
    switch (key) {
    case Qt::Key_Right:
        if (b.Left >= a.Right) Set(s, kxciLeft, b.Left - Get(s, kxciWidth));
        break;
    case Qt::Key_Down:
        if (a.Bottom < b.Top) Set(s, kxciTop, b.Top - Get(s, kxciHeight));
        break;
    case Qt::Key_Left:
        if (a.Left >= b.Right) Set(s, kxciLeft, b.Right);
        break;
    case Qt::Key_Up:
        if (a.Top >= b.Bottom) Set(s, kxciTop, b.Bottom);
        break;
    }
}

} // namespace

// True tells the caller that the key is used up, even if nothing moved. Ctrl moves by one pixel
// and wins over Shift, which resizes by one; Alt pushes the object against its nearest neighbour,
// and the bare key passes the selection on to that neighbour.
bool TKXDesignerForm::ArrowKey(int key, Qt::KeyboardModifiers shift) {
    if (!Page || SelNum == 0) return false;
    const int dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
    const int dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
    std::vector<TKXView*>& objects = Page->ViewObjects();
    const bool ctrl = shift & Qt::ControlModifier;
    if (ctrl || (shift & Qt::ShiftModifier)) {
        const bool resize = !ctrl;
        const std::vector<TKXView*> selected = SelectedOf(objects, true);
        // One object that would shrink below zero stops the resize for the whole selection, before
        // an undo step is recorded.
        if (resize && (dx < 0 || dy < 0))
            for (TKXView* view : selected)
                if (Get(view, kxciWidth) + dx < 0 || Get(view, kxciHeight) + dy < 0) return true;
        AddUndoAction(kxuaModified);
        SetModified(true);
        for (TKXView* view : selected) {
            if (resize) {
                Set(view, kxciWidth, Get(view, kxciWidth) + dx);
                Set(view, kxciHeight, Get(view, kxciHeight) + dy);
            } else if (MovesByKey(view)) {
                Set(view, kxciLeft, Get(view, kxciLeft) + dx);
                Set(view, kxciTop, Get(view, kxciTop) + dy);
            }
        }
        RefreshStatus();
        Area()->GetMultipleSelection();
        Area()->RedrawRegion();
        return true;
    }
    if (SelNum != 1) return true;
    TKXView* s = LastSelected();
    if (TKXView* n = Nearest(objects, s, key)) {
        if (shift & Qt::AltModifier) {
            AddUndoAction(kxuaModified);
            SetModified(true);
            MoveAgainst(s, n, key);
            Area()->RedrawRegion();
        } else {
            UnselectAll();
            n->Selected = true;
            // UnselectAll has set the count to 0; it must be kept in step with the Selected flags
            // by hand.
            SelNum = 1;
            Area()->RedrawRegion();
        }
    }
    SelectionChanged(true);
    return true;
}
