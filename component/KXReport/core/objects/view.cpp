/*
 * Holds an object's position and size as stored lengths in thousandths of a millimetre and turns
 * them into published units, screen pixels or zoomed designer pixels on request. Drawing works on
 * the same fields: BeginDraw saves them and overwrites them with scaled values, the drawing code
 * reads them through the usual accessors, and EndDraw puts the saved ones back. The rest ties the
 * object to its page and report, gives it a unique name, and answers scripts. The report pointer
 * follows the page, and report state 0 means designing throughout.
 */
#include "core/objects/view.h"

#include "core/base/bracket_scanner.h"
#include "core/base/prop_access.h"
#include "core/base/units.h"
#include "core/objects/dialog_views.h"
#include "core/printer/printer.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr TColor NoFill = 0x1FFFFFFF;

int Nearest(double value) {
    // The negated test also catches NaN, which fails every comparison, so it gives INT32_MIN. In
    // the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    if (!(value >= INT32_MIN)) return INT32_MIN;
    if (value > INT32_MAX) return INT32_MAX;
    return int(std::nearbyint(value));
}

// The two-decimal pixel value of a stored length.
double Px(int32_t length) {
    return KXToUnits(length, kxutScreenPixels);
}

int ViewReportState(const TKXCustomView* view) {
    const auto* v = dynamic_cast<const TKXView*>(view);
    // An object without a report answers -1 here, unlike GetReportState, which answers 0 for it.
    // The constructor registers this function as the report state query.
    return v && v->Report() ? v->Report()->ReportState() : -1;
}

AnsiString WithoutFinalBreak(AnsiString text) {
    // Takes off one break at most: a text ending in two keeps the first.
    if (text.size() >= 2 && text.ends_with("\r\n")) text.resize(text.size() - 2);
    return text;
}

AnsiString WithoutMarkers(const AnsiString& text) {
    AnsiString result = text;
    std::erase(result, '\x01');
    return result;
}

// Windows hatch of each brush style, as the platform's brush styles.
TBrushStyle HatchOf(uint8_t brushStyle) {
    static constexpr TBrushStyle hatches[] = {bsBDiagonal, bsBDiagonal, bsHorizontal, bsVertical,
                                              bsFDiagonal, bsDiagCross, bsCross,      bsBDiagonal};
    // Style 0 means no hatch and is handled by DrawBackground before it gets here; values above 7
    // fall back to the first hatch.
    return brushStyle < 8 ? hatches[brushStyle] : bsBDiagonal;
}

bool IsPosition(int index) {
    return index == kxciLeft || index == kxciTop;
}

// The object's own restrictions, which the object inspector lists member by member.
const TPropTable& ViewProperties() {
    static const TTypeInfo restriction =
        EnumTypeInfo("TKXRestriction", {"kxrtDontModify", "kxrtDontSize", "kxrtDontMove", "kxrtDontDelete",
                                        "kxrtDontEditMemo"});
    static const TTypeInfo restrictions = SetTypeInfo("TKXRestrictions", restriction);
    static const TPropTable table =
        PropertyTableBuilder<TKXView>()
            .Property("Restrictions", restrictions, &TKXView::Restrictions, &TKXView::Restrictions)
            .Default(0)
            .Build();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXView, TKXCustomView, ViewProperties)

TKXView::TKXView()
    : FFrames{TKXFrameLine(this), TKXFrameLine(this), TKXFrameLine(this), TKXFrameLine(this)}, FShadow(this) {
    KXSetReportStateQuery(&ViewReportState);
}

TKXView::~TKXView() = default;

void TKXView::ClearContents() {
    FMemo.Clear();
}

void TKXView::Assign(const TPersistent* source) {
    // The cast removes const because saving is a non-const operation and the source's PreparedForm
    // is changed as well. Any source that is not a TKXView leaves this object untouched.
    auto* view = const_cast<TKXView*>(dynamic_cast<const TKXView*>(source));
    if (!view) return;
    TypeCode = view->TypeCode;
    // Both sides go through the design form of the record.
    view->PreparedForm = false;
    PreparedForm = false;
    TMemoryStream stream;
    view->SaveToStream(stream);
    stream.SetPosition(0);
    LoadFromStream(stream);
    // The name and selection are set separately after the record is loaded. With a designer open,
    // SetName refuses a name that the report already finds, so a copy can keep the name it had.
    SetName(view->Name());
    Selected = view->Selected;
}

// --- geometry ----------------------------------------------------------------------------------

TKXUnitType TKXView::GetUnits() const {
    return KXPublishedUnits(this);
}

int TKXView::GetReportState() const {
    // Without a report the object counts as being designed, so drawing then uses the design
    // branches.
    return FReport ? FReport->ReportState() : 0;
}

TKXViewDesigner* TKXView::OpenDesigner() const {
    return FReport ? FReport->Designer() : nullptr;
}

int32_t TKXView::StoredCoord(int index) const {
    switch (index) {
    case kxciLeft:
        return mmLeft;
    case kxciTop:
        return mmTop;
    case kxciWidth:
        return mmWidth;
    case kxciHeight:
        return mmHeight;
    case kxciRight:
        // Right and bottom are not stored but derived. The sum is made in 64 bits and then
        // clamped, so a large left plus a large width cannot overflow.
        return KXClampLength(int64_t(mmLeft) + mmWidth);
    case kxciBottom:
        return KXClampLength(int64_t(mmTop) + mmHeight);
    }
    return 0;
}

void TKXView::StoreCoord(int index, int32_t value) {
    // Right and bottom have no field of their own, so writing them does nothing; change the width
    // or height instead.
    switch (index) {
    case kxciLeft:
        mmLeft = value;
        break;
    case kxciTop:
        mmTop = value;
        break;
    case kxciWidth:
        mmWidth = value;
        break;
    case kxciHeight:
        mmHeight = value;
        break;
    }
}

bool TKXView::GeometryAllowed(int index) const {
    const TKXDesignerRestrictions designer = OpenDesigner() ? OpenDesigner()->GetDesignerRestrictions() : 0;
    const bool position = IsPosition(index);
    const TKXRestriction own = position ? kxrtDontMove : kxrtDontSize;
    const TKXDesignerRestriction global = position ? kxdrDontMoveObj : kxdrDontSizeObj;
    // Either side can forbid a change: the object's own restrictions or the designer's. Left and
    // top are governed by the move bits, other indexes by the size bits, and the modify bit blocks
    // both. An object with just kxrtDontSize set can still be moved.
    if (Restrictions & (1u << kxrtDontModify | 1u << own)) return false;
    return !(designer & (1u << kxdrDontModifyObj | 1u << global));
}

double TKXView::GetCoord(int index) const {
    return index >= 0 && index <= 3 ? KXToUnits(StoredCoord(index), GetUnits()) : 0;
}

void TKXView::SetCoord(int index, double value) {
    if (index < 0 || index > 3) return;
    // Restrictions bind only while a designer is open; without one, values are stored unchecked.
    if (OpenDesigner() && !GeometryAllowed(index)) return;
    StoreCoord(index, KXFromUnits(GetUnits(), value));
}

int TKXView::GetspCoord(int index) const {
    // Each edge is rounded from its own stored length, so right may differ from rounded left plus
    // rounded width: 10.4 and 10.4 give 10 and 10, but a right edge of 21.
    return index >= 0 && index <= 5 ? Nearest(Px(StoredCoord(index))) : 0;
}

void TKXView::SetspCoord(int index, int pixels) {
    // Stores without asking GeometryAllowed, so callers that must respect the restrictions check
    // them first.
    StoreCoord(index, KXFromUnits(kxutScreenPixels, pixels));
}

void TKXView::SetspBounds(int left, int top, int width, int height) {
    SetspCoord(kxciLeft, left);
    SetspCoord(kxciTop, top);
    SetspCoord(kxciWidth, width);
    SetspCoord(kxciHeight, height);
}

int TKXView::GetZoomedCoord(int index) const {
    if (index < 0 || index > 5) return 0;
    const int zoom = OpenDesigner() ? OpenDesigner()->DesignerZoom() : 100;
    // The zoom is applied to the stored length before the conversion, so rounding to pixels
    // happens once. The product is a double and cannot overflow an int.
    return KXUnitsToPixels(kxutMMThousandths, double(zoom) * StoredCoord(index) / 100);
}

void TKXView::SetZoomedCoord(int index, int pixels) {
    if (index < 0 || index > 3 || !GeometryAllowed(index)) return;
    const int zoom = OpenDesigner() ? OpenDesigner()->DesignerZoom() : 100;
    const int before = GetspCoord(index);
    // The zoom is divided out again: 50 pixels at zoom 200 are stored as 25 screen pixels. The
    // move passed on to the children is likewise measured in unzoomed pixels.
    StoreCoord(index, KXFromUnits(kxutScreenPixels, double(pixels) * 100 / zoom));
    if (IsPosition(index) && IsContainer()) MoveChildren(index, GetspCoord(index) - before);
}

void TKXView::MoveChildren(int index, int delta) {
    if (!FPage || delta == 0) return;
    for (TKXView* view : FPage->ViewObjects()) {
        auto* control = dynamic_cast<TKXDialogControl*>(view);
        // A child is recognised by its ParentControl holding this object's name, compared without
        // regard to case, so the link depends on the names staying in step.
        if (control && control != this && KXSameText(control->ParentControl, Name()))
            control->SetspCoord(index, control->GetspCoord(index) + delta);
    }
}

void TKXView::GetFramedRect(TRect& rect) const {
    // Left and top grow by the whole frame width, right and bottom by half of it plus one pixel
    // for the exclusive edge. With frames 3 wide, a left of 10 becomes 7 and a right of 100
    // becomes 102.
    rect.Left = GetspCoord(kxciLeft) - LeftFrame().GetspWidth();
    rect.Top = GetspCoord(kxciTop) - TopFrame().GetspWidth();
    rect.Right = GetspCoord(kxciRight) + RightFrame().GetspWidth() / 2 + 1;
    rect.Bottom = GetspCoord(kxciBottom) + BottomFrame().GetspWidth() / 2 + 1;
}

namespace {

int FrameExtra(const TKXFrameLine& line, int width) {
    if (!line.Visible) return 0;
    // The width is the caller's; the line only tells whether it shows and is doubled. A width of 3
    // adds 2, and a double frame adds 6 more, 8 in all.
    return Nearest(width / 2.0) + (line.DoubleFrame ? Nearest(width * 2.0) : 0);
}

} // namespace

int TKXView::FrameExtraHeight(int top, int bottom) const {
    return FrameExtra(TopFrame(), top) + FrameExtra(BottomFrame(), bottom);
}

int TKXView::FrameExtraWidth(int left, int right) const {
    return FrameExtra(LeftFrame(), left) + FrameExtra(RightFrame(), right);
}

void TKXView::SetFrameVisible(bool value) {
    for (auto& frame : FFrames)
        frame.Visible = value;
}

TRect TKXView::GetClipRgn(bool enlarged) const {
    // The added pixel makes the right and bottom exclusive, as region rectangles expect.
    TRect rect{GetZoomedCoord(kxciLeft), GetZoomedCoord(kxciTop), GetZoomedCoord(kxciRight) + 1,
               GetZoomedCoord(kxciBottom) + 1};
    if (enlarged) rect = TRect{rect.Left - 10, rect.Top - 10, rect.Right + 10, rect.Bottom + 10};
    return rect;
}

// --- drawing -----------------------------------------------------------------------------------

void TKXView::BeginDraw() {
    // There is one save slot, so calls must not nest: a second BeginDraw before EndDraw would save
    // the scaled values and lose the real ones.
    FSaved = {mmLeft, mmTop, mmWidth, mmHeight, mmGapLeft, mmGapTop, {}, FShadow.mmWidth, mmFontScaleWidth};
    for (size_t i = 0; i < 4; ++i)
        FSaved.FrameWidths[i] = FFrames[i].mmWidth;
    // While designing, the offset and scale come from the designer's zoom. In other states they
    // must have been set before the call.
    if (GetReportState() == 0) {
        OffsetX = OffsetY = 0;
        ScaleX = ScaleY = OpenDesigner() ? OpenDesigner()->DesignerZoom() / 100.0 : 1.0;
    }
    // The offset is in pixels and is converted before it is added; the stored length is scaled
    // alone. With offset 0 and scale 1.5, a left of 10000 becomes 15000.
    mmLeft = KXClampLength(int64_t(KXFromUnits(kxutScreenPixels, OffsetX)) + Nearest(mmLeft * ScaleX));
    mmTop = KXClampLength(int64_t(KXFromUnits(kxutScreenPixels, OffsetY)) + Nearest(mmTop * ScaleY));
    mmWidth = Nearest(mmWidth * ScaleX);
    mmHeight = Nearest(mmHeight * ScaleY);
    mmFontScaleWidth = Nearest(mmFontScaleWidth * ScaleX);
    mmGapLeft = Nearest(mmGapLeft * ScaleX);
    mmGapTop = Nearest(mmGapTop * ScaleY);

    std::array<int32_t, 4> scaled{};
    // A hidden frame gets width 0 for the duration of the drawing, so code reading the widths
    // needs no visibility test to leave out its space.
    for (size_t i = 0; i < 4; ++i)
        scaled[i] = FFrames[i].Visible ? Nearest(FFrames[i].mmWidth * ScaleX) : 0;
    // A frame is centred on the edge, so about half of it lies inside the object. For 3 pixels,
    // left and top give 2 (1.5 rounded), right and bottom give 1, which splits the odd pixel
    // consistently.
    const int l = Nearest(Px(scaled[0]) / 2);
    const int t = Nearest(Px(scaled[1]) / 2);
    const int r = Nearest((Px(scaled[2]) - 1) / 2);
    const int b = Nearest((Px(scaled[3]) - 1) / 2);
    for (size_t i = 0; i < 4; ++i)
        FFrames[i].mmWidth = scaled[i];
    FShadow.mmWidth = Nearest(ScaleX * FShadow.mmWidth);

    // This must follow the scaling above, because right and bottom are computed from the scaled
    // fields. With edges at 10 and 109 and 3 pixel frames, DrawRect runs from 12 to 109, its right
    // side exclusive.
    DrawRect =
        TRect{Nearest(Px(mmLeft)) + l, Nearest(Px(mmTop)) + t, Nearest(Px(StoredCoord(kxciRight))) - r + 1,
              Nearest(Px(StoredCoord(kxciBottom))) - b + 1};
    const auto inset = [this](int index) {
        const TKXFrameLine& line = FFrames[size_t(index)];
        // A double frame takes two further line widths off its side, 6 pixels for a 3 pixel line.
        return line.DoubleFrame ? Nearest(Px(line.mmWidth) * 2) : 0;
    };
    DrawRect.Left += inset(0);
    DrawRect.Top += inset(1);
    DrawRect.Right -= inset(2);
    DrawRect.Bottom -= inset(3);
}

void TKXView::EndDraw() {
    // Undoes the scaling exactly from the saved values instead of dividing, which would gather
    // rounding errors. DrawRect, the offsets and the scales keep what BeginDraw gave them.
    mmLeft = FSaved.Left;
    mmTop = FSaved.Top;
    mmWidth = FSaved.Width;
    mmHeight = FSaved.Height;
    mmGapLeft = FSaved.GapLeft;
    mmGapTop = FSaved.GapTop;
    for (size_t i = 0; i < 4; ++i)
        FFrames[i].mmWidth = FSaved.FrameWidths[i];
    FShadow.mmWidth = FSaved.ShadowWidth;
    mmFontScaleWidth = FSaved.FontScaleWidth;
}

void TKXView::DrawBackground() {
    if (!FCanvas) return;
    TCanvas& canvas = *FCanvas;
    const bool designing = GetReportState() == 0;
    if (!designing && FillColor == NoFill && BrushStyle == 0) return;
    const int left = GetspCoord(kxciLeft), top = GetspCoord(kxciTop);
    const int right = GetspCoord(kxciRight), bottom = GetspCoord(kxciBottom);
    if (designing) {
        // In the designer a white ground goes down first, reaching out under the frames, so that
        // whatever lies beneath does not show through.
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(clWhite);
        canvas.FillRect(TRect{left - Nearest((LeftFrame().GetspWidth() - 1) / 2.0),
                              top - Nearest((TopFrame().GetspWidth() - 1) / 2.0),
                              right + Nearest(RightFrame().GetspWidth() / 2.0) + 1,
                              bottom + Nearest(BottomFrame().GetspWidth() / 2.0) + 1});
    }
    // The designer keeps the fill inside the frames, while other states fill the full rectangle
    // between the edges.
    const TRect area = designing ? DrawRect : TRect{left, top, right, bottom};
    const bool filled = FillColor != NoFill;
    const TColor fill = filled ? FillColor : clWhite;
    if (BrushStyle == 0) {
        if (!filled && !designing) return;
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(fill);
        canvas.FillRect(area);
        return;
    }
    // A hatch has no colour of its own and borrows that of the top frame, even when that frame is
    // hidden.
    canvas.Brush().SetColor(TopFrame().Color);
    canvas.Brush().SetStyle(HatchOf(BrushStyle));
    // The hatch's gaps show the fill colour; without one (outside design) they stay clear.
    if (filled || designing) {
        canvas.SetBkMode(OPAQUE);
        canvas.SetBkColor(fill);
    } else {
        canvas.SetBkMode(TRANSPARENT);
    }
    canvas.FillRect(area);
}

// --- naming and placement ------------------------------------------------------------------------

void TKXView::SetName(const AnsiString& name) {
    if (name != Name()) {
        // While designing, a name the report already finds is refused and nothing else happens,
        // not even NameChanged. An empty name is accepted. An open designer implies a report, so
        // FReport needs no test.
        if (!name.empty() && OpenDesigner() && FReport->FindObject(name)) return;
        TKXCustomView::SetName(name);
    }
    NameChanged();
    if (WrappedComponent) WrappedComponent->SetName(name);
}

bool TKXView::NameTaken(TKXViewReport& report, const AnsiString& name) const {
    return report.FindObject(name) != nullptr;
}

void TKXView::CreateUniqueName(TKXViewReport* report) {
    // The old name is cleared first so that the object does not block its own candidate. Clearing
    // through the base class skips NameChanged.
    TKXCustomView::SetName({});
    if (!report) return;
    for (int n = 1;; ++n) {
        const AnsiString candidate = BaseName + IntToStr(n);
        // Counting starts at 1 each time, so gaps are reused: with Shape1 and Shape3 present, the
        // next is Shape2.
        if (NameTaken(*report, UpperCase(candidate))) continue;
        SetName(candidate);
        return;
    }
}

void TKXView::SetParentPage(TKXViewPage* page) {
    if (page == FPage) return;
    if (FPage) {
        // A page frees its objects from the last one: the search starts at the end, so that
        // freeing a page of many objects does not take time growing with their square.
        std::vector<TKXView*>& views = FPage->ViewObjects();
        // Stepping the reverse iterator forward once before base() gives the plain iterator to the
        // very element found; base() alone would point to the one after it.
        if (const auto found = std::find(views.rbegin(), views.rend(), this); found != views.rend())
            views.erase(std::next(found).base());
    }
    FPage = page;
    if (page) {
        page->ViewObjects().push_back(this);
        // The name is chosen before FReport changes, which is why the new page's report is passed
        // in. Prepared objects keep the name they carry.
        if (AutoName && !PreparedForm) CreateUniqueName(page->ViewReport());
    }
    // Leaving a page also drops the report, so the designer and state queries fall back to their
    // defaults.
    FReport = page ? page->ViewReport() : nullptr;
}

// --- report and designer services ----------------------------------------------------------------

TKXCustomPrinter* TKXView::GetPrinter() const {
    return FReport ? FReport->ReportPrinter() : &KXPrinter();
}

AnsiString TKXView::ExpandExpression(const AnsiString& expression) {
    return FReport ? FReport->ExpandExpression(this, expression) : AnsiString();
}

bool TKXView::HasBoundScriptEvents() {
    if (!HasScriptEvents()) return false;
    const TKXVariables& events = GetScriptEvents();
    for (int i = 0; i < events.Count(); ++i)
        if (!VarToStr(events.ValueAt(i)).empty()) return true;
    return false;
}

void TKXView::SetSelectionProp(const AnsiString& propName, const Variant& value) {
    TKXViewDesigner* designer = OpenDesigner();
    if (!designer || !designer->CurrentPage()) return;
    // One pair of change calls surrounds the whole selection, however many objects are written.
    designer->BeforeChange();
    for (TKXView* view : designer->CurrentPage()->ViewObjects())
        if (view->Selected) KXSetPropValue(view, propName, value);
    designer->AfterChange();
}

TKXView* TKXView::FindBandUnder() const {
    TKXViewDesigner* designer = OpenDesigner();
    if (!designer || !designer->CurrentPage()) return nullptr;
    const int x = GetspCoord(kxciLeft), y = GetspCoord(kxciTop);
    TKXView* found = nullptr;
    for (TKXView* view : designer->CurrentPage()->ViewObjects()) {
        if (!view->BandMark) continue;
        // The object's top left corner alone decides, and all four edges count as inside. When
        // bands overlap or share an edge, the later one in the page's list wins.
        if (x >= view->GetspCoord(kxciLeft) && x <= view->GetspCoord(kxciRight) &&
            y >= view->GetspCoord(kxciTop) && y <= view->GetspCoord(kxciBottom))
            found = view;
    }
    return found;
}

// --- script properties ---------------------------------------------------------------------------

Variant TKXView::ScriptValue() const {
    // An empty result counts as the number 0, so arithmetic in scripts works, unless ValueShown
    // asks for the empty text itself. Only the first expanded line is used.
    if (FExpanded.Count() == 0) return ValueShown ? Variant(AnsiString()) : Variant(0);
    const AnsiString first = WithoutMarkers(FExpanded.Strings(0));
    return ValueShown || !first.empty() ? Variant(first) : Variant(0);
}

bool TKXView::GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                           Variant& value) {
    // Names are compared in upper case as they arrive. MEMO gives the lines as written and MEMO1
    // the expanded ones; the text and number names read the expanded lines with the markers
    // removed. A method name with too few arguments goes on to the base class.
    if (name == "MEMO") {
        value = WithoutFinalBreak(FMemo.Text());
    } else if (name == "MEMO1") {
        value = WithoutFinalBreak(FExpanded.Text());
    } else if (name == "ASSTRING" || name == "TEXT") {
        value = WithoutFinalBreak(WithoutMarkers(FExpanded.Text()));
    } else if (name == "VALUE" || name == "CALCVALUE") {
        value = ScriptValue();
    } else if (name == "ASFLOAT" || name == "ASNUMBER" || name == "ASDATE" || name == "ASTIME" ||
               name == "ASDATETIME") {
        value = ScriptValue().AsDouble();
    } else if (name == "ASINTEGER") {
        value = ScriptValue().AsInteger();
    } else if (name == "ASBOOLEAN") {
        value = ScriptValue().AsBoolean();
    } else if (name == "PARENTPAGE") {
        value = Variant::FromObject(FPage ? FPage->PageObject() : nullptr);
    } else if (name == "SETSPBOUNDS" && args.Count() >= 4) {
        SetspBounds(args.Arg(0).AsInteger(), args.Arg(1).AsInteger(), args.Arg(2).AsInteger(),
                    args.Arg(3).AsInteger());
    } else if (name == "SETFRAMEVISIBLE" && args.Count() >= 1) {
        SetFrameVisible(args.Arg(0).AsBoolean());
    } else {
        return TKXCustomView::GetPropValue(object, name, args, value);
    }
    return true;
}

bool TKXView::SetPropValue(TObject* object, const AnsiString& name, const Variant& value) {
    static const char* const memoNames[] = {"MEMO",   "ASSTRING", "TEXT",       "ASFLOAT",   "ASNUMBER",
                                            "ASDATE", "ASTIME",   "ASDATETIME", "ASINTEGER", "ASBOOLEAN"};
    if (std::find(std::begin(memoNames), std::end(memoNames), name) != std::end(memoNames)) {
        // These names all replace the unexpanded memo, while reading them back uses the expanded
        // lines, so a value written here shows up once those lines are filled again. MEMO1 writes
        // the expanded lines directly.
        FMemo.SetText(VarToStr(value));
    } else if (name == "MEMO1") {
        FExpanded.SetText(VarToStr(value));
    } else if (name == "PARENTPAGE") {
        // A value that is not a TKXViewPage casts to null, which takes the object off its page.
        SetParentPage(dynamic_cast<TKXViewPage*>(value.AsObject()));
    } else {
        return TKXCustomView::SetPropValue(object, name, value);
    }
    return true;
}
