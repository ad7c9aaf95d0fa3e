/*
 * Turns the first line of a report object's text into a picture of bars and digits, and keeps,
 * stores and publishes the settings behind it. A draw copies the memo, picks the text that can be
 * encoded, lets auto-size fit the object to the pattern, records bars and digits in a metafile at
 * pattern size and stretches that into the object's rectangle. All these steps work on the single
 * bar component inside the settings object, so each draw rewrites its text, and drawing bars also
 * rewrites its height and offset. Values that come from a stream are brought into range before the
 * drawing code sees them.
 */
#include "addins/barcode/barcode_view.h"

#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "core/base/rotated_font.h"
#include "core/base/stream_io.h"
#include "core/base/text_helpers.h"
#include "core/base/ui_helpers.h"
#include "core/objects/common_properties.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/metafile.h"
#include "platform/script/adapter.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const PlaceholderText = "12345678";
// The widest narrow bar and wide-to-narrow ratio a stored layout may give: larger ones read as
// these, since the bar widths they make would overflow the pattern's arithmetic.
constexpr int32_t MaxModul = 100;
constexpr double MaxRatio = 10;

// The names stand in the order of TBarcodeType, so a symbology added to the enum needs its name at
// the same place here and a higher KXBarcodeTypeCount.
const TTypeInfo& BarcodeTypeInfo() {
    static const TTypeInfo info =
        EnumTypeInfo("TBarcodeType", {"bcInterleaved2of5", "bcIndustrial2of5", "bcMatrix2of5", "bcCode39",
                                      "bcCode39Extended",  "bcCode128A",       "bcCode128B",   "bcCode128C",
                                      "bcCode93",          "bcCode93Extended", "bcMSI",        "bcPostNet",
                                      "bcCodabar",         "bcEAN8",           "bcEAN13",      "bcUPC_A",
                                      "bcUPC_E0",          "bcUPC_E1",         "bcUPC_Supp2",  "bcUPC_Supp5",
                                      "bcEAN128A",         "bcEAN128B",        "bcEAN128C"});
    return info;
}

const TTypeInfo& CheckSumMethodInfo() {
    static const TTypeInfo info = EnumTypeInfo("TCheckSumMethod", {"csmNone", "csmModulo10"});
    return info;
}

const TTypeInfo& AngleTypeInfo() {
    static const TTypeInfo info =
        EnumTypeInfo("TKXAsBarCodeAngleType", {"kxatNone", "kxat90", "kxat180", "kxat270"});
    return info;
}

const TPropTable& InfoProperties() {
    using I = TKXAsBarCodeInfo;
    static const TPropTable table = [] {
        PropertyTableBuilder<I> b;
        b.Property("ShowText", TypeInfo::Boolean(), &I::ShowText, &I::ShowText);
        b.Property(
            "BarType", BarcodeTypeInfo(), [](const I& i) { return i.Bar().Typ; },
            [](I& i, TBarcodeType x) {
                // A value past the end becomes the last symbology: 40 is kept as 22, bcEAN128C.
                i.Bar().Typ = TBarcodeType(std::min<int>(x, KXBarcodeTypeCount - 1));
            });
        b.Property(
            "Checksum", TypeInfo::Boolean(), [](const I& i) { return i.Bar().Checksum; },
            [](I& i, bool x) { i.Bar().Checksum = x; });
        b.Property(
            "CheckSumMethod", CheckSumMethodInfo(), [](const I& i) { return i.Bar().CheckSumMethod; },
            [](I& i, TCheckSumMethod x) { i.Bar().CheckSumMethod = x; });
        // Goes through SetAngle because the angle is held twice, as a quarter number here and in
        // degrees in the bar component.
        b.Property("Angle", AngleTypeInfo(), &I::Angle, &I::SetAngle);
        b.Property(
            "Color", TypeInfo::TColor(), [](const I& i) { return i.Bar().Color; },
            [](I& i, TColor x) { i.Bar().Color = x; });
        b.Property(
            "ColorBar", TypeInfo::TColor(), [](const I& i) { return i.Bar().ColorBar; },
            [](I& i, TColor x) { i.Bar().ColorBar = x; });
        // The setter assigns into the font the settings own and does not replace it, so a pointer
        // taken from the getter stays good.
        b.Object(
            "TextFont", [](const I& i) { return &i.TextFont(); },
            [](I& i, TFont* font) { i.SetTextFont(font); });
        return b.Build();
    }();
    return table;
}

// The property table is typed on the base view, so its barcode entries cast down here. The cast is
// to a reference: a view of another class raises std::bad_cast and never yields null.
TKXAsBarCodeView& BarView(TKXReportView& view) {
    return dynamic_cast<TKXAsBarCodeView&>(view);
}

const TKXAsBarCodeView& BarView(const TKXReportView& view) {
    return dynamic_cast<const TKXAsBarCodeView&>(view);
}

const TPropTable& ViewProperties() {
    using V = TKXReportView;
    static const TPropTable table = [] {
        PropertyTableBuilder<V> b;
        b.Object(
            "BarInfo", [](const V& v) { return &BarView(v).BarInfo(); },
            [](V& v, TKXAsBarCodeInfo* info) { BarView(v).SetBarInfo(info); });
        b.Property("DataField", TypeInfo::String(), &V::GetDataField, &V::SetDataField);
        // Gap 0 is kept free on both the left and the right, gap 1 at both the top and the bottom;
        // Draw takes them off the rectangle.
        b.Property(
            "GapLeft", TypeInfo::Extended(), [](const V& v) { return v.GetGap(0); },
            [](V& v, double x) { v.SetGap(0, x); });
        b.Property(
            "GapTop", TypeInfo::Extended(), [](const V& v) { return v.GetGap(1); },
            [](V& v, double x) { v.SetGap(1, x); });
        b.Property(
            "AutoSize", TypeInfo::Boolean(), [](const V& v) { return BarView(v).GetAutoSize(); },
            [](V& v, bool x) { BarView(v).SetAutoSize(x); });
        KXAddCommonProperties(b, {"LeftFrame", "TopFrame", "RightFrame", "BottomFrame", "FillColor",
                                  "OnPreviewClick", "OnPreviewClickUrl"});
        return b.Build();
    }();
    return table;
}

// Where the human-readable text goes along the bars: characters [first, first + count) of the
// text between start and end (end < start: up to the pattern's length plus end).
struct TextSegment {
    // Start and End are measured along the bars from the pattern's start, before the picture is
    // stretched. Both ends belong to the segment, and a negative or too large position puts a
    // digit beside the bars.
    int First, Count, Start, End;
};

// The fixed offsets are module counts. In an EAN-13 of 95 modules the left guard fills 0 to 2, six
// digits of seven modules fill 3 to 44, the centre guard 45 to 49, and the right digits end at 95
// - 4 = 91, just before the last guard.
std::vector<TextSegment> Segments(TBarcodeType type, const AnsiString& text, int length) {
    switch (type) {
    case bcEAN8:
        return {{0, 4, 3, 30}, {4, 4, 35, length - 4}};
    case bcEAN13: {
        std::vector<TextSegment> segments;
        // The first digit has no bars of its own, so it stands to the left of them; a leading 0 is
        // not shown.
        if (!text.empty() && text[0] != '0') segments.push_back({0, 1, -8, -2});
        segments.push_back({1, 6, 3, 44});
        segments.push_back({7, 6, 49, length - 4});
        return segments;
    }
    case bcUPC_A:
        // The first and the last digit stand outside the bars, ten digits below them. The strips
        // leave out the bars of the two outer digits, which therefore stay long like the guards.
        return {{0, 1, -8, -2}, {1, 5, 10, 44}, {6, 5, 49, 83}, {11, 1, length + 1, length + 8}};
    case bcUPC_E0:
    case bcUPC_E1:
        // Counts on text whose number system digit is already cut off: six digits, then the check
        // digit at index 6.
        return {{0, 6, 3, 44}, {6, 1, length + 1, length + 8}};
    default:
        return {{0, int(text.size()), 0, length}};
    }
}

// Tests a range, so it rests on bcEAN8, bcEAN13, bcUPC_A, bcUPC_E0 and bcUPC_E1 being neighbours
// in the enum. The two supplements lie outside it.
bool IsEanFamily(TBarcodeType type) {
    return type >= bcEAN8 && type <= bcUPC_E1;
}

} // namespace

KX_DEFINE_CLASS(TKXAsBarCodeInfo, TPersistent, InfoProperties)
KX_DEFINE_CLASS(TKXAsBarCodeView, TKXReportView, ViewProperties, CreateInstance<TKXAsBarCodeView>)

// --- TKXAsBarCodeInfo ----------------------------------------------------------------------------

TKXAsBarCodeInfo::TKXAsBarCodeInfo() : FTextFont(std::make_unique<TFont>()) {
    FTextFont->SetName("Arial");
    FTextFont->SetSize(9);
    FTextFont->SetColor(clBlack);
}

TKXAsBarCodeInfo::~TKXAsBarCodeInfo() = default;

// The mask keeps the quarter in 0 to 3, so 5 becomes 1, or 90 degrees. Both copies are set here
// because auto-size reads the quarter while the drawing reads the degrees.
void TKXAsBarCodeInfo::SetAngle(TKXAsBarCodeAngleType value) {
    FAngle = TKXAsBarCodeAngleType(value & 3);
    FBar.SetAngle(FAngle * 90);
}

// Copies the whole bar component, its current text included, and assigns the font into the one
// already owned. A null source or one of another class is left to the base.
void TKXAsBarCodeInfo::Assign(const TPersistent* source) {
    const auto* info = dynamic_cast<const TKXAsBarCodeInfo*>(source);
    if (!info) return TPersistent::Assign(source);
    FBar = info->FBar;
    ShowText = info->ShowText;
    SetAngle(info->FAngle);
    FTextFont->Assign(info->FTextFont.get());
}

// --- TKXAsBarCodeView ----------------------------------------------------------------------------

TKXAsBarCodeView::TKXAsBarCodeView() : FInfo(std::make_unique<TKXAsBarCodeInfo>()) {
    BaseName = "Bar";
    Memo().Add(PlaceholderText);
}

TKXAsBarCodeView::~TKXAsBarCodeView() = default;

// The order and width of these fields are the stored format, and LoadFromStream reads them back
// one for one. The leading word is the format's version; Color is not written.
void TKXAsBarCodeView::SaveToStream(TStream& stream) {
    TKXReportView::SaveToStream(stream);
    const TAsBarcode& bar = FInfo->Bar();
    KXWriteWord(stream, 1);
    KXWriteBoolean(stream, FInfo->ShowText);
    KXWriteInteger(stream, bar.Modul);
    // Narrowed to float, so a ratio of 2.2 comes back as about 2.20000005.
    KXWriteSingle(stream, float(bar.Ratio));
    KXWriteByte(stream, bar.Typ);
    KXWriteBoolean(stream, bar.Checksum);
    KXWriteByte(stream, bar.CheckSumMethod);
    KXWriteByte(stream, FInfo->Angle());
    KXWriteInteger(stream, int32_t(bar.ColorBar));
    KXWriteFont(stream, FInfo->TextFont());
}

void TKXAsBarCodeView::LoadFromStream(TStream& stream) {
    TKXReportView::LoadFromStream(stream);
    TAsBarcode& bar = FInfo->Bar();
    // Put back to the default of a fresh component, or an object loaded a second time would keep
    // its former gap colour.
    bar.Color = TAsBarcode().Color; // not stored
    const uint16_t version = KXReadWord(stream);
    FInfo->ShowText = KXReadBoolean(stream);
    bar.Modul = std::clamp<int32_t>(KXReadInteger(stream), 1, MaxModul);
    // std::clamp would hand a NaN straight through, so a ratio that is not finite takes the
    // default of 2 before any clamping.
    const double ratio = KXReadSingle(stream);
    bar.Ratio = std::isfinite(ratio) ? std::clamp(ratio, 1.0, MaxRatio) : TAsBarcode().Ratio;
    bar.Typ = TBarcodeType(std::min<int>(KXReadByte(stream), KXBarcodeTypeCount - 1));
    bar.Checksum = KXReadBoolean(stream);
    // Only the lowest bit counts, which keeps the result inside the enum: 2 reads as csmNone, 3 as
    // csmModulo10.
    bar.CheckSumMethod = TCheckSumMethod(KXReadByte(stream) & 1);
    FInfo->SetAngle(TKXAsBarCodeAngleType(KXReadByte(stream)));
    bar.ColorBar = KXReadInteger(stream);
    // A version 0 block ends before the font. Reading one there would eat bytes that belong to
    // whatever follows, so the font in place is kept.
    if (version != 0) KXReadFont(stream, FInfo->TextFont());
}

// Reads ExpandedLines, so Draw has to fill them first. The result is empty when there is no line,
// when the first line is empty or starts with '[', or when a digits-only symbology meets anything
// but a strict number.
AnsiString TKXAsBarCodeView::TextToEncode() const {
    if (ExpandedLines().Count() == 0) return {};
    const AnsiString text = ExpandedLines().Strings(0);
    if (text.empty() || text[0] == '[') return {};
    if (KXBarcodeDigitsOnly(FInfo->Bar().Typ) && !KXIsStrictNumber(text)) return {};
    return text;
}

// textWidth is the pattern's length in pixels. It sets the width for 0 and 180 degrees and the
// height for 90 and 270, as the bars follow each other along that side. A pattern of 95 with a gap
// of 2 and a frame extra of 1 gives 1 + 4 + 95 = 100.
void TKXAsBarCodeView::ApplyAutoSize(int textWidth) {
    const int angle = FInfo->Angle();
    if (angle == kxatNone || angle == kxat180)
        SetspCoord(kxciWidth, FrameExtraWidth(LeftFrame().GetspWidth(), RightFrame().GetspWidth()) +
                                  2 * GetspGap(0) + textWidth);
    else
        SetspCoord(kxciHeight, FrameExtraHeight(TopFrame().GetspWidth(), BottomFrame().GetspWidth()) +
                                   2 * GetspGap(1) + textWidth);
}

// The order matters: the memo lines are copied before TextToEncode reads them, and the bar text is
// set before its width is measured. The size is settled before BeginDraw.
void TKXAsBarCodeView::Draw(TCanvas& canvas) {
    if (mmWidth < 0 || mmHeight < 0) return;
    const int textHeight = KXTextHeight("aa", FInfo->TextFont());
    PrepareCanvas(&canvas);
    ExpandedLines().Assign(&Memo());
    TAsBarcode& bar = FInfo->Bar();
    const AnsiString text = TextToEncode();
    // The placeholder serves the measuring only, so an object without usable text still gets a
    // sensible size. The bars below are drawn only when the real text is not empty.
    bar.Text = text.empty() ? AnsiString(PlaceholderText) : text;
    if (GetAutoSize()) {
        try {
            ApplyAutoSize(bar.Width());
        } catch (const std::exception&) {
            // A text that cannot be measured leaves the size alone.
        }
    }
    BeginDraw();
    DrawBackground();
    if (!text.empty()) {
        const int gapX = GetspGap(0), gapY = GetspGap(1);
        const TRect rect{DrawRect.Left + gapX, DrawRect.Top + gapY, DrawRect.Right - gapX,
                         DrawRect.Bottom - gapY};
        DrawBarsInto(canvas, rect, textHeight);
    }
    DrawFrame();
    EndDraw();
}

// Works in pattern units and lets the stretch do the scaling. A pattern 95 long in an upright
// rectangle of 190 x 100 gives a scale of 2 and a depth of 50, so a 95 x 50 picture is recorded
// and doubled.
void TKXAsBarCodeView::DrawBarsInto(TCanvas& canvas, const TRect& rect, int textHeight) {
    TAsBarcode& bar = FInfo->Bar();
    try {
        // A trial run: the pattern is thrown away and only the exception counts, which swaps in
        // the placeholder.
        bar.Pattern();
    } catch (const std::exception&) {
        bar.Text = PlaceholderText;
    }
    int length = 0;
    try {
        length = bar.Width();
    } catch (const std::exception&) {
        return; // not even the fallback text fits the symbology
    }
    if (length <= 0) return;
    const bool upright = bar.Angle() == 0 || bar.Angle() == 180;
    const double scale = double(upright ? rect.Width() : rect.Height()) / length;
    // Gaps wider than the object leave a side of zero or less. Stopping here also protects the
    // division that follows.
    if (scale <= 0) return;
    const int depth = int(std::lround((upright ? rect.Height() : rect.Width()) / scale));
    const int pictureWidth = upright ? length : depth, pictureHeight = upright ? depth : length;
    if (pictureWidth <= 0 || pictureHeight <= 0) return;

    const int t = FInfo->ShowText ? textHeight : 0;
    // Room taken from the bars for the text. With a text height of 14, other symbologies give up
    // 16 and keep clear of it, while the EAN family gives up only 7, so its guards reach down
    // between the digits.
    const int reduce = !FInfo->ShowText ? 0 : IsEanFamily(bar.Typ) ? t / 2 : t + 2;
    bar.Height = depth - reduce;
    // The bars lie at the top end of the depth; turning moves them down (180) or right (270).
    bar.Left = bar.Angle() == 270 ? reduce : 0;
    bar.Top = bar.Angle() == 180 ? reduce : 0;

    TMetafile metafile;
    metafile.SetWidth(pictureWidth);
    metafile.SetHeight(pictureHeight);
    {
        // The block ends the life of the recording canvas before StretchDraw plays the metafile.
        TMetafileCanvas picture(&metafile, nullptr);
        // Bars come before text, because the text strips paint over the lower ends of the EAN
        // family's bars. If the text leaves no height for bars, the text is drawn alone.
        if (bar.Height > 0) bar.DrawBars(picture);
        if (FInfo->ShowText) DrawHumanText(picture, length, depth, t);
    }
    canvas.StretchDraw(rect, &metafile);
}

// Places everything as if the bars stood upright and lets the two turning helpers map it to the
// angle. For each segment it first clears a strip in the gap colour, then writes the characters on
// it.
void TKXAsBarCodeView::DrawHumanText(TCanvas& canvas, int length, int depth, int textHeight) {
    const TAsBarcode& bar = FInfo->Bar();
    const int angle = bar.Angle();
    // The EAN family shows its text as encoded, check digit included; the others show the text as
    // it was given.
    AnsiString text = IsEanFamily(bar.Typ) ? bar.EncodedText() : bar.Text;
    // UPC-E shows its six digits and the check digit; the number system is in the bars.
    if ((bar.Typ == bcUPC_E0 || bar.Typ == bcUPC_E1) && text.size() > 7) text = text.substr(1);
    const int stripDepth = angle == 0 || angle == 180 ? textHeight + 2 : textHeight;
    const std::unique_ptr<TFont> font = KXCreateRotatedFont(FInfo->TextFont(), angle, 0);
    canvas.SetFont(*font);
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(bar.Color);
    for (const TextSegment& segment : Segments(bar.Typ, text, length)) {
        if (segment.First >= int(text.size())) continue;
        const AnsiString part = text.substr(size_t(segment.First), size_t(segment.Count));
        // End is the last pixel covered, hence the + 1: 3 to 44 clears 42 pixels.
        canvas.FillRect(
            KXTurnBarRect({segment.Start, depth - stripDepth, segment.End + 1, depth}, angle, length, depth));
        // EAN digits start at the left edge of their strip, other text is centred: a text 35 wide
        // under a pattern of 95 starts at 30.
        const int start =
            IsEanFamily(bar.Typ) ? segment.Start : (length - KXTextWidth(part, FInfo->TextFont())) / 2;
        const TPoint at = KXTurnBarPoint(start, depth - stripDepth, angle, length, depth);
        canvas.TextOut(at.X, at.Y, part);
    }
}

// The settings class is registered beside the view, since the view's BarInfo hands out a settings
// object.
void KXRegisterBarCodeView() {
    script::Adapter& adapter = script::GlobalAdapter();
    adapter.AddClass("KX_AsBarView", TKXAsBarCodeInfo::StaticClassInfo());
    adapter.AddClass("KX_AsBarView", TKXAsBarCodeView::StaticClassInfo());
    KXRegisterAddInObject(TKXAsBarCodeView::StaticClassInfo(), "KX_BARCODEOBJECT", KXLoadText(47338),
                          nullptr);
}
