/*
 * Shows a cross or a tick depending on the value of an expression. While a page is built,
 * PlaceOnEndPage evaluates the first line and puts the whole-number text in its place, then writes
 * the object to the page's stream. Drawing does not evaluate anything: it copies the memo to the
 * expanded lines and MarkShown looks at the first character only. TruncatedValue and MarkShown
 * therefore have to agree that zero is the one value whose text begins with "0".
 */
#include "addins/checkbox/checkbox_view.h"

#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/objects/common_properties.h"
#include "platform/graphics/canvas.h"
#include "platform/script/adapter.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace {

const TTypeInfo& CheckStyleInfo() {
    static const TTypeInfo info = EnumTypeInfo("TKXCheckStyle", {"kxcsCross", "kxcsCheck"});
    return info;
}

// The property table is typed for TKXReportView, so its accessors cast down here. The reference
// cast throws std::bad_cast for a view of another class.
TKXCheckBoxView& Check(TKXReportView& view) {
    return dynamic_cast<TKXCheckBoxView&>(view);
}

const TKXCheckBoxView& Check(const TKXReportView& view) {
    return dynamic_cast<const TKXCheckBoxView&>(view);
}

const TPropTable& CheckBoxProperties() {
    using V = TKXReportView;
    static const TPropTable table = [] {
        PropertyTableBuilder<V> b;
        b.Property(
            "CheckColor", TypeInfo::TColor(), [](const V& v) { return Check(v).CheckColor; },
            [](V& v, TColor x) { Check(v).CheckColor = x; });
        // Keeping the lowest bit confines the value to the two styles; LoadFromStream does the
        // same with the stored byte.
        b.Property(
            "CheckStyle", CheckStyleInfo(), [](const V& v) { return Check(v).CheckStyle; },
            [](V& v, TKXCheckStyle x) { Check(v).CheckStyle = TKXCheckStyle(x & 1); });
        b.Property("DataField", TypeInfo::String(), &V::GetDataField, &V::SetDataField);
        KXAddCommonProperties(b, {"ShiftWith", "ReprintOnOverFlow", "OnPreviewClick", "OnPreviewClickUrl"});
        return b.Build();
    }();
    return table;
}

// The whole-number text of the expression's value, truncated towards zero, the expression
// evaluated as the memos evaluate theirs. A value that is no number raises the conversion
// error; no value at all (a Null field, an empty text) counts as zero, so that a record without
// a value prints no mark instead of stopping the report.
AnsiString TruncatedValue(TKXView& view, const AnsiString& expression) {
    // Takes off one pair of enclosing brackets: "[Total]" becomes "Total", while "[]" is too short
    // and stays as it is.
    AnsiString text = expression;
    if (text.size() > 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    // Without a report there is nothing to evaluate with, and the text itself is taken as the
    // value.
    const AnsiString value = view.Report() ? view.Report()->ExpandExpression(&view, text) : text;
    if (Trim(value).empty()) return "0";
    // Adding zero turns -0 into 0, whose text begins with "0" as the drawing expects.
    const double number = std::trunc(Variant(value).AsDouble()) + 0.0;
    char digits[64];
    // A number of more than 63 digits is cut to fit the buffer, which does no harm as only its
    // first character is looked at. A negative one begins with "-" and counts as not zero.
    std::snprintf(digits, sizeof digits, "%.0f", number);
    return digits;
}

} // namespace

KX_DEFINE_CLASS(TKXCheckBoxView, TKXReportView, CheckBoxProperties, CreateInstance<TKXCheckBoxView>)

TKXCheckBoxView::TKXCheckBoxView() {
    BaseName = "Check";
}

void TKXCheckBoxView::SaveToStream(TStream& stream) {
    TKXReportView::SaveToStream(stream);
    // A version word that the reader skips; it must stay in both methods, or the colour and style
    // would be read from the wrong place.
    KXWriteWord(stream, 0);
    KXWriteInteger(stream, int32_t(CheckColor));
    KXWriteByte(stream, CheckStyle);
}

void TKXCheckBoxView::LoadFromStream(TStream& stream) {
    TKXReportView::LoadFromStream(stream);
    KXReadWord(stream);
    CheckColor = KXReadInteger(stream);
    CheckStyle = TKXCheckStyle(KXReadByte(stream) & 1);
}

// Works on the expanded lines, so the memo keeps its expression for the next record. A copy that
// is already filled skips both the field contents and the before-print step.
void TKXCheckBoxView::PlaceOnEndPage(TStream& stream) {
    PrepareCanvas(Canvas());
    ExpandedLines().Assign(&Memo());
    if (!FilledCopy) {
        if (BlobField) LoadFieldContents();
        if (Report()) Report()->DoBeforePrint(ExpandedLines(), this);
    }
    // Tested after DoBeforePrint, so an object hidden during that step writes nothing to the page.
    if (!Visible) return;
    if (ExpandedLines().Count() > 0)
        ExpandedLines().SetStrings(0, TruncatedValue(*this, ExpandedLines().Strings(0)));
    // Type code and class name come ahead of the object's own data.
    KXWriteByte(stream, TypeCode);
    KXWriteString(stream, ClassName());
    SaveToStream(stream);
}

// In report state 0 the mark shows whatever the memo holds. Otherwise no lines, an empty first
// line or a leading "0" mean no mark.
bool TKXCheckBoxView::MarkShown() const {
    if (GetReportState() == 0) return true;
    if (ExpandedLines().Count() == 0) return false;
    const AnsiString& first = ExpandedLines().Strings(0);
    return !first.empty() && first[0] != '0';
}

void TKXCheckBoxView::Draw(TCanvas& canvas) {
    PrepareCanvas(&canvas);
    // MarkShown reads the expanded lines, so they must be refreshed from the memo before it is
    // called.
    ExpandedLines().Assign(&Memo());
    BeginDraw();
    DrawBackground();
    DrawFrame();
    if (MarkShown()) {
        // The mark keeps 3 units away from each edge; an object 6 units wide or high leaves no
        // room and gets none.
        const int l = GetspCoord(kxciLeft) + 3, t = GetspCoord(kxciTop) + 3;
        const int r = GetspCoord(kxciRight) - 3, b = GetspCoord(kxciBottom) - 3;
        if (r > l && b > t) DrawMark(canvas, {l, t, r, b});
    }
    EndDraw();
}

// The mark fills a square as high as the rectangle, at its top and centred across it, clipped
// to the rectangle; its strokes are an eighth of the square wide.
void TKXCheckBoxView::DrawMark(TCanvas& canvas, const TRect& rect) const {
    // In a rectangle 40 wide and 20 high the square is 20 and starts 10 from the left. In one 10
    // wide and 30 high it starts 10 left of the rectangle, and the clip cuts off what sticks out.
    const int size = rect.Height();
    const int left = rect.Left + (rect.Width() - size) / 2, top = rect.Top;
    // Maps fractions of the square to canvas points: with a size of 20, (0.15, 0.55) lies 3 right
    // and 11 down from its corner.
    auto at = [&](double x, double y) {
        return TPoint{left + int(std::lround(x * size)), top + int(std::lround(y * size))};
    };
    TRegion clip;
    // The clip in force is saved so that it can be put back at the end; if there was none, the
    // last call removes clipping altogether.
    const bool hadClip = canvas.GetClipRgn(clip);
    canvas.IntersectClipRect(rect.Left, rect.Top, rect.Right, rect.Bottom);
    TPen& pen = canvas.Pen();
    pen.SetStyle(psSolid);
    pen.SetColor(CheckColor);
    // Squares below 8 units would give a width of 0, hence the minimum of 1; a square of 40 gets
    // 5.
    pen.SetWidth(std::max(1, size / 8));
    pen.SetGeometric(true);
    pen.SetEndCap(pecRound);
    if (CheckStyle == kxcsCheck) {
        const std::array<TPoint, 3> tick = {at(0.15, 0.55), at(0.4, 0.82), at(0.88, 0.18)};
        canvas.Polyline(tick);
    } else {
        canvas.MoveTo(at(0.2, 0.2).X, at(0.2, 0.2).Y);
        canvas.LineTo(at(0.8, 0.8).X, at(0.8, 0.8).Y);
        canvas.MoveTo(at(0.8, 0.2).X, at(0.8, 0.2).Y);
        canvas.LineTo(at(0.2, 0.8).X, at(0.2, 0.8).Y);
    }
    canvas.SelectClipRgn(hadClip ? &clip : nullptr);
}

void KXRegisterCheckBoxView() {
    script::GlobalAdapter().AddClass("KX_CheckBox", TKXCheckBoxView::StaticClassInfo());
    KXRegisterAddInObject(TKXCheckBoxView::StaticClassInfo(), "KX_CHBOXOBJECT", KXLoadText(47224), nullptr);
}
