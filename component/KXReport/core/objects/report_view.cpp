/*
 * Gives report objects their shared behaviour: stored geometry and settings, a versioned stream
 * record, frame and shadow drawing, band alignment, text expansion and export as a picture. A
 * record has a common head followed by either a design tail or a prepared tail, and PreparedForm
 * picks the tail for both saving and loading. When a page is filled, PlaceOnEndPage expands the
 * memo's bracketed expressions into ExpandedLines, runs the print hooks and saves the object if it
 * is still visible. The prepared tail stores those expanded lines, and loading puts them back into
 * the memo. Drawing works in screen pixels derived from the stored lengths.
 */
#include "core/objects/report_view.h"

#include "core/base/bracket_scanner.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/objects/object_record.h"
#include "core/base/units.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/typinfo.h"

#include <QMenu>
#include <algorithm>
#include <cmath>

namespace {

// Leads every record. The writers put out their fields without testing it, so a new field needs a
// higher version here and a matching version test at the same place in the reader.
constexpr uint16_t RecordVersion = KXViewRecordVersion;
constexpr int DefaultGapPixels = 2;

int Nearest(double value) {
    if (!(value >= INT32_MIN)) return INT32_MIN;
    if (value > INT32_MAX) return INT32_MAX;
    return int(std::nearbyint(value));
}

// Stays fractional so that callers can scale or add before rounding once.
double Px(int32_t length) {
    return KXToUnits(length, kxutScreenPixels);
}

// Without script events the result is an empty string, which still fills the slot the prepared
// tail reserves for it.
AnsiString BoundProcedure(TKXReportView& view, const char* event) {
    return view.HasScriptEvents() ? VarToStr(view.GetScriptEvents().GetValue(event)) : AnsiString();
}

// The style byte sits at the same place in all versions, but its meaning depends on the version,
// so it is held until the colour and width are read. Version 0 records have no trailing
// double-line boolean.
void ReadFrameLine(TStream& stream, TKXFrameLine& line, uint16_t version) {
    line.Visible = KXReadBoolean(stream);
    const uint8_t style = KXReadByte(stream);
    line.Color = KXReadInteger(stream);
    line.mmWidth = KXReadInteger(stream);
    if (version >= 1) {
        line.SetStyleByte(style);
        line.DoubleFrame = KXReadBoolean(stream);
    } else {
        // Old records coded a double line as a pen style beyond the platform's.
        line.DoubleFrame = style >= 7;
        // A byte of 7 or more becomes a double solid line; a byte of 2 is taken as the pen style
        // numbered 2.
        line.SetStyle(line.DoubleFrame ? psSolid : TPenStyle(style));
    }
}

// The order and sizes must match what ReadFrameLine reads from version 1 on.
void WriteFrameLine(TStream& stream, const TKXFrameLine& line) {
    KXWriteBoolean(stream, line.Visible);
    KXWriteByte(stream, line.StyleByte());
    KXWriteInteger(stream, int32_t(line.Color));
    KXWriteInteger(stream, line.mmWidth);
    KXWriteBoolean(stream, line.DoubleFrame);
}

// Square caps carry a line half its width past each end, so sides drawn one by one fill the
// corners where they meet.
void UsePen(TCanvas& canvas, const TKXFrameLine& line) {
    TPen& pen = canvas.Pen();
    pen.SetGeometric(true);
    pen.SetEndCap(pecSquare);
    pen.SetColor(line.Color);
    pen.SetWidth(line.GetspWidth());
    pen.SetStyle(line.Style);
}

void Line(TCanvas& canvas, int x1, int y1, int x2, int y2) {
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

// Kinds 1 to 3 start at the top left corner: 1 is the full diagonal, 2 the two lines to the
// middles of the bottom and right sides, 3 all three. Kinds 4 to 6 mirror them from the top right
// corner, with 5 as the pair and 6 as all three. Any other value, 0 included, draws nothing.
void DrawDiagonals(TCanvas& canvas, int kind, int l, int t, int r, int b) {
    TPen& pen = canvas.Pen();
    pen.SetGeometric(false);
    pen.SetStyle(psSolid);
    pen.SetColor(clBlack);
    pen.SetWidth(1);
    const int midX = l + (r - l) / 2, midY = t + (b - t) / 2;
    if (kind == 2 || kind == 3) {
        Line(canvas, l, t, midX, b);
        Line(canvas, l, t, r, midY);
    }
    if (kind == 1 || kind == 3) Line(canvas, l, t, r, b);
    if (kind == 5 || kind == 6) {
        Line(canvas, l, midY, r, t);
        Line(canvas, midX, b, r, t);
    }
    if (kind == 4 || kind == 6) Line(canvas, l, b, r, t);
}

void DrawCornerMarks(TCanvas& canvas, int l, int t, int r, int b) {
    TPen& pen = canvas.Pen();
    pen.SetGeometric(false);
    pen.SetStyle(psSolid);
    pen.SetColor(clBlack);
    pen.SetWidth(1);
    Line(canvas, l, t + 3, l, t);
    Line(canvas, l, t, l + 4, t);
    Line(canvas, l, b - 3, l, b);
    Line(canvas, l, b, l + 4, b);
    Line(canvas, r - 3, t, r, t);
    Line(canvas, r, t, r, t + 4);
    Line(canvas, r - 3, b, r, b);
    Line(canvas, r, b, r, b - 4);
}

double GeometryProperty(const TKXReportView& view, int index) {
    return view.GetCoord(index);
}

// Built once, on the first call. AddPopupToggle looks up properties by these names, so renaming
// one here means changing the menu code too.
const TPropTable& ReportViewProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TKXReportView>()
            .Property(
                "Left", TypeInfo::Extended(), [](const TKXReportView& v) { return GeometryProperty(v, 0); },
                [](TKXReportView& v, double x) { v.SetCoord(kxciLeft, x); })
            .Property(
                "Top", TypeInfo::Extended(), [](const TKXReportView& v) { return GeometryProperty(v, 1); },
                [](TKXReportView& v, double x) { v.SetCoord(kxciTop, x); })
            .Property(
                "Width", TypeInfo::Extended(), [](const TKXReportView& v) { return GeometryProperty(v, 2); },
                [](TKXReportView& v, double x) { v.SetCoord(kxciWidth, x); })
            .Property(
                "Height", TypeInfo::Extended(), [](const TKXReportView& v) { return GeometryProperty(v, 3); },
                [](TKXReportView& v, double x) { v.SetCoord(kxciHeight, x); })
            .Property("Visible", TypeInfo::Boolean(), &TKXReportView::Visible, &TKXReportView::Visible)
            .Property("Printable", TypeInfo::Boolean(), &TKXReportView::GetPrintable,
                      &TKXReportView::SetPrintable)
            .Property("PrintFrame", TypeInfo::Boolean(), &TKXReportView::GetPrintFrame,
                      &TKXReportView::SetPrintFrame)
            .Property("Stretched", TypeInfo::Boolean(), &TKXReportView::GetStretched,
                      &TKXReportView::SetStretched)
            .Property(
                "StretchedMax", TypeInfo::Boolean(),
                [](const TKXReportView& v) { return v.GetFlag(kxflStretchedMax); },
                [](TKXReportView& v, bool x) {
                    v.Flags = x ? v.Flags | kxflStretchedMax : v.Flags & ~kxflStretchedMax;
                })
            .Build();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXReportView, TKXView, ReportViewProperties)

TKXReportView::TKXReportView() {
    // The gaps are stored as lengths, so the pixel default is converted once here.
    mmGapLeft = mmGapTop = KXFromUnits(kxutScreenPixels, DefaultGapPixels);
    Flags = kxflPrintable | kxflPrintFrame;
    FormatRecord.Decimals = 2;
    // Copied at construction, so a later change of the global separator does not reach this
    // object. Loading a design record replaces the whole format record.
    FormatRecord.DecimalSeparator = FormatSettings().DecimalSeparator;
}

// --- small accessors -------------------------------------------------------------------------------

double TKXReportView::GetGap(int index) const {
    // Index 0 is the left gap and any other index the top one; the same holds for the other gap
    // accessors.
    return KXToUnits(index == 0 ? mmGapLeft : mmGapTop, GetUnits());
}

void TKXReportView::SetGap(int index, double value) {
    (index == 0 ? mmGapLeft : mmGapTop) = KXFromUnits(GetUnits(), value);
}

int TKXReportView::GetspGap(int index) const {
    return Nearest(Px(index == 0 ? mmGapLeft : mmGapTop));
}

void TKXReportView::SetspGap(int index, int pixels) {
    (index == 0 ? mmGapLeft : mmGapTop) = KXFromUnits(kxutScreenPixels, pixels);
}

// The lines must not be this object's own memo, because it is emptied before the copying starts.
void TKXReportView::SetMemo(const TStrings& lines) {
    Memo().Clear();
    for (int i = 0; i < lines.Count(); ++i)
        Memo().Add(lines.Strings(i));
}

// The data field has no storage of its own: it is the first memo line, or empty when the memo has
// none.
AnsiString TKXReportView::GetDataField() const {
    return Memo().Count() > 0 ? Memo().Strings(0) : AnsiString();
}

// Replaces the whole memo, not just its first line.
void TKXReportView::SetDataField(const AnsiString& text) {
    Memo().SetText(text);
}

// An object either shifts or stretches with another, so naming one partner clears the other. An
// empty name clears just this setting and leaves the other alone.
void TKXReportView::SetShiftWith(const AnsiString& name) {
    FShiftWith = name;
    if (!name.empty()) FStretchWith.clear();
}

void TKXReportView::SetStretchWith(const AnsiString& name) {
    FStretchWith = name;
    if (!name.empty()) FShiftWith.clear();
}

// Without an open designer the zoom counts as 100. At a zoom of 150, 10 pixels become 15.
int TKXReportView::ZoomValue(int pixels) const {
    const int zoom = OpenDesigner() ? OpenDesigner()->DesignerZoom() : 100;
    return Nearest(pixels * zoom / 100.0);
}

void TKXReportView::ScaleCanvasFont(TCanvas& canvas) const {
    const double height = canvas.Font().Size() * 96.0 / 72;
    canvas.Font().SetHeight(ScaleY != 1.0 ? -int(std::trunc(height * ScaleY)) : -Nearest(height));
}

// --- the common object record ----------------------------------------------------------------------

void TKXReportView::SaveToStream(TStream& stream) {
    KXWriteWord(stream, RecordVersion);
    KXWriteString(stream, Name());
    for (int32_t value : {mmLeft, mmTop, mmWidth, mmHeight, mmGapLeft, mmGapTop})
        KXWriteInteger(stream, value);
    KXWriteLongWord(stream, Flags);
    KXWriteLongWord(stream, Flags2);
    KXWriteInteger(stream, int32_t(FillColor));
    KXWriteByte(stream, BandAlign);
    KXWriteByte(stream, Restrictions);
    for (int i = 0; i < 4; ++i)
        WriteFrameLine(stream, Frame(i));
    KXWriteWord(stream, DiagonalKind);
    KXWriteBoolean(stream, Visible);
    KXWriteInteger(stream, ShadowStyle().mmWidth);
    KXWriteInteger(stream, int32_t(ShadowStyle().Color));
    KXWriteBoolean(stream, ShadowStyle().Visible);
    // The record does not say which tail follows, so the loading object must have the same
    // PreparedForm as the one that saved it; otherwise everything after the shadow is misread.
    if (PreparedForm)
        WritePreparedTail(stream);
    else
        WriteDesignTail(stream);
}

void TKXReportView::WriteDesignTail(TStream& stream) {
    KXWriteWord(stream, ReservedWord);
    KXWriteString(stream, DisplayFormat);
    KXWriteLines(stream, Memo());
    KXWriteString(stream, FShiftWith);
    KXWriteString(stream, FStretchWith);
    // Written as raw memory, so the size and field layout of this structure are part of the stored
    // format.
    stream.WriteBuffer(&FormatRecord, sizeof(FormatRecord));
    WriteScriptEvents(stream);
    KXWriteByte(stream, Reserved);
    KXWriteByte(stream, BrushStyle);
    KXWriteInteger(stream, ReservedInteger);
    KXWriteString(stream, ReservedString);
    KXWriteString(stream, Url);
    KXWriteString(stream, ReservedStrings[0]);
    KXWriteString(stream, ReservedStrings[1]);
    KXWriteInteger(stream, Cursor);
    KXWriteString(stream, ExpressionDelimiters);
    KXWriteInteger(stream, TabOrder);
}

void TKXReportView::WritePreparedTail(TStream& stream) {
    // Stores the finished text instead of the memo's expressions. ReadPreparedTail loads it into
    // the memo, so a loaded prepared object has its final text there.
    KXWriteLines(stream, ExpandedLines());
    KXWriteByte(stream, BrushStyle);
    KXWriteInteger(stream, Cursor);
    KXWriteString(stream, BoundProcedure(*this, "OnPreviewClick"));
    KXWriteString(stream, Url);
    KXWriteString(stream, BoundProcedure(*this, "OnPreviewClickUrl"));
}

void TKXReportView::LoadFromStream(TStream& stream) {
    // The version decides which fields are present. A field that an older record lacks keeps the
    // value the object had before loading.
    const uint16_t version = KXReadWord(stream);
    SetName(KXReadString(stream));
    for (int32_t* value : {&mmLeft, &mmTop, &mmWidth, &mmHeight, &mmGapLeft, &mmGapTop})
        *value = KXReadInteger(stream);
    Flags = KXReadLongWord(stream);
    if (version >= 9) Flags2 = KXReadLongWord(stream);
    FillColor = KXReadInteger(stream);
    BandAlign = TKXBandAlign(KXReadByte(stream));
    Restrictions = KXReadByte(stream);
    for (int i = 0; i < 4; ++i)
        ReadFrameLine(stream, Frame(i), version);
    DiagonalKind = KXReadWord(stream);
    Visible = KXReadBoolean(stream);
    if (version >= 10) {
        ShadowStyle().mmWidth = KXReadInteger(stream);
        ShadowStyle().Color = KXReadInteger(stream);
        ShadowStyle().Visible = KXReadBoolean(stream);
    }
    if (PreparedForm) {
        ReadPreparedTail(stream, version);
    } else {
        KXBoundStoredGeometry(*this);
        ReadDesignTail(stream, version);
    }
    // Must come after Flags has been read, since that assignment would wipe out the bit. It
    // applies to both forms of record.
    if (version <= 3) Flags |= kxflStretchedMax;
}

// The version thresholds rise along the stream because newer fields were appended at the end. A
// version 5 record, for example, stops after the reserved strings, leaving Cursor,
// ExpressionDelimiters and TabOrder untouched.
void TKXReportView::ReadDesignTail(TStream& stream, uint16_t version) {
    ReservedWord = KXReadWord(stream);
    DisplayFormat = KXReadString(stream);
    KXReadLines(stream, Memo());
    // Assigned directly rather than through the setters, so the pair comes back just as it was
    // stored.
    FShiftWith = KXReadString(stream);
    FStretchWith = KXReadString(stream);
    stream.ReadBuffer(&FormatRecord, sizeof(FormatRecord));
    if (version >= 2) ReadScriptEvents(stream);
    if (version >= 3) Reserved = KXReadByte(stream);
    if (version >= 5) {
        BrushStyle = KXReadByte(stream);
        ReservedInteger = KXReadInteger(stream);
        ReservedString = KXReadString(stream);
        Url = KXReadString(stream);
        ReservedStrings[0] = KXReadString(stream);
        ReservedStrings[1] = KXReadString(stream);
    }
    if (version >= 6) {
        Cursor = int16_t(KXReadInteger(stream));
        ExpressionDelimiters = KXReadString(stream);
    }
    if (version >= 9) TabOrder = KXReadInteger(stream);
}

void TKXReportView::ReadPreparedTail(TStream& stream, uint16_t version) {
    KXReadLines(stream, Memo());
    if (version >= 5) BrushStyle = KXReadByte(stream);
    const auto readBinding = [&](const char* event) {
        // The string is consumed even when empty, to keep the stream in step; an empty name means
        // no procedure and leaves the events alone.
        const AnsiString procedure = KXReadString(stream);
        if (!procedure.empty()) GetScriptEvents().SetValue(event, Variant(procedure));
    };
    if (version >= 6) {
        Cursor = int16_t(KXReadInteger(stream));
        readBinding("OnPreviewClick");
    }
    if (version >= 7) Url = KXReadString(stream);
    if (version >= 8) readBinding("OnPreviewClickUrl");
}

// --- drawing -------------------------------------------------------------------------------------

TRect TKXReportView::GetClipRgn(bool enlarged) const {
    const double zoom = (OpenDesigner() ? OpenDesigner()->DesignerZoom() : 100) / 100.0;
    // A line is centred on its edge, so the region grows by about half its width, zoomed. For a
    // width of 3 at zoom 100 the left side grows by 2 and the right by 1, and the extra 1 added
    // below makes the right and bottom bounds exclusive. Hidden lines add nothing.
    const auto grow = [&](int index, bool far) {
        const TKXFrameLine& line = Frame(index);
        if (!line.Visible) return 0;
        const int w = line.GetspWidth();
        return Nearest((far ? (w - 1) / 2.0 : w / 2.0) * zoom);
    };
    TRect rect{GetZoomedCoord(kxciLeft) - grow(0, false), GetZoomedCoord(kxciTop) - grow(1, false),
               GetZoomedCoord(kxciRight) + grow(2, true) + 1, GetZoomedCoord(kxciBottom) + grow(3, true) + 1};
    // Added after zooming, so the margin is 10 pixels at any zoom.
    if (enlarged) rect = TRect{rect.Left - 10, rect.Top - 10, rect.Right + 10, rect.Bottom + 10};
    return rect;
}

// State 0 is design time, when frames show whatever PrintFrame says. In other states the report's
// PrintAllObjects can override a cleared PrintFrame.
bool TKXReportView::FramesWanted() const {
    return GetReportState() == 0 || GetPrintFrame() || (Report() && Report()->PrintAllObjects());
}

// Right and bottom come from the summed position and size, rounded together, so the far edge does
// not collect two rounding errors. A left of 10.4 pixels and a width of 10.4 end at 21, where
// rounding each first would give 20. Summing as double also avoids integer overflow.
TRect TKXReportView::FrameCorners() const {
    return TRect{GetspCoord(kxciLeft), GetspCoord(kxciTop),
                 Nearest(Px(Nearest((double(Saved().Left) + Saved().Width) * ScaleX)) + OffsetX),
                 Nearest(Px(Nearest((double(Saved().Top) + Saved().Height) * ScaleY)) + OffsetY)};
}

void TKXReportView::DrawFrame() {
    if (!Canvas()) return;
    const bool designing = GetReportState() == 0;
    // At design time drawing goes on even without visible lines, because the corner marks may
    // still be wanted.
    if (!designing) {
        const bool anyLine = LeftFrame().Visible || TopFrame().Visible || RightFrame().Visible ||
                             BottomFrame().Visible || DiagonalKind != 0;
        if (!anyLine || !FramesWanted()) return;
    }
    const TRect corners = FrameCorners();
    const int l = corners.Left, t = corners.Top, r = corners.Right, b = corners.Bottom;
    TCanvas& canvas = *Canvas();
    canvas.Brush().SetStyle(bsSolid);
    canvas.Pen().SetStyle(psSolid);
    // Drawn before the frame, so visible frame lines paint over the marks.
    if (designing && mmWidth > 0 && mmHeight > 0 && CornerMarks) DrawCornerMarks(canvas, l, t, r, b);
    DrawFrameLines(l, t, r, b);
    DrawDiagonals(canvas, DiagonalKind, l, t, r, b);
}

void TKXReportView::DrawFrameLines(int l, int t, int r, int b) {
    TCanvas& canvas = *Canvas();
    const TKXFrameLine& first = LeftFrame();
    bool uniform = true;
    for (int i = 0; i < 4; ++i) {
        const TKXFrameLine& line = Frame(i);
        uniform = uniform && line.Visible && line.Style == first.Style && line.Color == first.Color &&
                  line.mmWidth == first.mmWidth;
    }
    // Four visible sides alike in style, colour and width go out as one rectangle instead of four
    // lines.
    if (uniform) {
        UsePen(canvas, first);
        // A solid brush would fill the rectangle and cover the contents already drawn.
        canvas.Brush().SetStyle(bsClear);
        // Rectangle leaves out its right and bottom bounds, while r and b belong to the frame,
        // hence the added 1.
        canvas.Rectangle(l, t, r + 1, b + 1);
        const int d = first.GetspWidth() * 2;
        if (first.DoubleFrame) canvas.Rectangle(l + d, t + d, r + 1 - d, b + 1 - d);
        return;
    }
    // Sides follow the index order of Frame: left, top, right, bottom. dx and dy point into the
    // object, so the second line of a double side always falls inside: on a right side 3 pixels
    // wide it is drawn 6 pixels further left.
    const struct Side {
        int x1, y1, x2, y2, dx, dy;
    } sides[] = {{l, t, l, b, 1, 0}, {l, t, r, t, 0, 1}, {r, t, r, b, -1, 0}, {l, b, r, b, 0, -1}};
    for (int i = 0; i < 4; ++i) {
        const TKXFrameLine& line = Frame(i);
        if (!line.Visible) continue;
        const Side& s = sides[i];
        UsePen(canvas, line);
        Line(canvas, s.x1, s.y1, s.x2, s.y2);
        const int d = line.GetspWidth() * 2;
        if (line.DoubleFrame)
            Line(canvas, s.x1 + s.dx * d, s.y1 + s.dy * d, s.x2 + s.dx * d, s.y2 + s.dy * d);
    }
}

void TKXReportView::DrawShadow() {
    const int width = ShadowStyle().GetspWidth();
    if (!Canvas() || !ShadowStyle().Visible || width <= 0 || !FramesWanted()) return;
    // The frame's rectangle runs from (l, t) to (r, b) inclusive; the shadow is that rectangle
    // moved right and down by its width, showing where it sticks out.
    const TRect c = FrameCorners();
    TCanvas& canvas = *Canvas();
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(ShadowStyle().Color);
    // Two strips that do not overlap; this one includes the lower right corner. For corners 0, 0,
    // 10, 5 and a width of 2 it covers x 11 to 12 and y 2 to 7, and the next covers x 2 to 10 and
    // y 6 to 7.
    canvas.FillRect(TRect{c.Right + 1, c.Top + width, c.Right + 1 + width, c.Bottom + 1 + width});
    canvas.FillRect(TRect{c.Left + width, c.Bottom + 1, c.Right + 1, c.Bottom + 1 + width});
}

// --- design-time alignment ---------------------------------------------------------------------

void TKXReportView::PrepareCanvas(TCanvas* canvas) {
    SetCanvas(canvas);
    if (Report()) Report()->SetCurrentObject(this);
    // Beyond this point the stored geometry itself may change, which happens at design time alone.
    // Without a band under the object it stays where it is.
    if (GetReportState() != 0) return;
    if (BandAlign == kxbaNone && !GetParentWidth() && !GetParentHeight()) return;
    if (const TKXView* band = FindBandUnder()) AlignToBand(*band);
}

void TKXReportView::AlignToBand(const TKXView& band) {
    const bool vertical = band.IsVerticalBand();
    const TKXViewPage* page = OpenDesigner() ? OpenDesigner()->CurrentPage() : nullptr;
    // The page width between its margins, in pixels; 0 when there is no current page. Horizontal
    // bands use it in place of a band width.
    const int room = page ? page->PagePixelWidth() - page->LeftMarginPixels() - page->RightMarginPixels() : 0;
    switch (BandAlign) {
    case kxbaLeft:
        mmLeft = vertical ? band.mmLeft : 0;
        break;
    case kxbaRight:
        if (vertical)
            mmLeft = band.mmLeft + band.mmWidth - mmWidth;
        else
            SetspCoord(kxciLeft, room - GetspCoord(kxciWidth));
        break;
    // Top and bottom alignment have no effect on a vertical band, just as left, right and centre
    // on a horizontal band refer to the page width.
    case kxbaBottom:
        if (!vertical) mmTop = band.mmTop + band.mmHeight - mmHeight;
        break;
    case kxbaTop:
        if (!vertical) mmTop = band.mmTop;
        break;
    case kxbaCenter:
        if (vertical)
            SetspCoord(kxciLeft,
                       band.GetspCoord(kxciLeft) + (band.GetspCoord(kxciWidth) - GetspCoord(kxciWidth)) / 2);
        else
            SetspCoord(kxciLeft, (room - GetspCoord(kxciWidth)) / 2);
        break;
    case kxbaNone:
        break;
    }
    // Comes after the alignment and overrides it: on a horizontal band the object starts at 0 and
    // takes the full room.
    if (GetParentWidth()) {
        if (vertical) {
            mmWidth = band.mmWidth;
        } else {
            mmLeft = 0;
            SetspCoord(kxciWidth, room);
        }
    }
    // Likewise replaces any top set by the alignment; vertical bands do not pass on their height.
    if (GetParentHeight() && !vertical) {
        mmTop = band.mmTop;
        mmHeight = band.mmHeight;
    }
}

// --- filling and placing -------------------------------------------------------------------------

void TKXReportView::ExpandBrackets(AnsiString& text) {
    TKXViewReport* report = Report();
    if (report) report->SetExpanding(true);
    // The destructor resets the flag on every way out, including the early return for an unclosed
    // bracket and an exception from an expression.
    struct ClearExpanding {
        TKXViewReport* Report;
        ~ClearExpanding() {
            if (Report) Report->SetExpanding(false);
        }
    } clear{report};
    size_t pos = 0;
    while (pos < text.size()) {
        // The second byte of a double-byte character can have the same value as '[', so both bytes
        // are skipped together.
        if (IsLeadByte(text[pos]) && pos + 1 < text.size()) {
            pos += 2;
            continue;
        }
        if (text[pos] != '[') {
            ++pos;
            continue;
        }
        int start = int(pos) + 1, end = 0;
        AnsiString inner;
        KXGetBracketText(text, start, end, inner);
        // With no closing bracket the rest of the text stays as it is; expressions replaced
        // earlier keep their values.
        if (end <= start || text[size_t(end) - 1] != ']') return;
        // start and end count from 1, pos from 0. In "A[x]B" pos is 1, start 2 and end 4, so 3
        // characters go, brackets included.
        text.erase(pos, size_t(end - start + 1));
        const AnsiString value = ExpandExpression(inner);
        text.insert(pos, value);
        // Moves past the inserted value, so brackets inside the data are not expanded in their
        // turn.
        pos += value.size();
    }
}

void TKXReportView::FillExpandedLines() {
    TStringList& lines = ExpandedLines();
    lines.Clear();
    // While the report appends blanks, the lines stay empty unless the object is a filled copy.
    if (Report() && Report()->AppendingBlank() && !FilledCopy) return;
    AddExpandedMemo(lines);
}

void TKXReportView::AddExpandedMemo(TStringList& lines) {
    for (int i = 0; i < Memo().Count(); ++i) {
        AnsiString line = Memo().Strings(i);
        if (!line.empty() && !GetFlag(kxflTextOnly)) ExpandBrackets(line);
        // Blank lines are added by hand, because splitting an empty text yields no lines and the
        // ones below would move up. This also covers an expression that expands to nothing.
        if (line.empty()) {
            lines.Add({});
            continue;
        }
        TStringList parts;
        // A value containing line breaks becomes several lines.
        parts.SetText(line);
        lines.AddStrings(parts);
    }
}

void TKXReportView::PlaceOnEndPage(TStream& stream) {
    PrepareCanvas(Canvas());
    // Lets the OnBeforePrint handler see the unexpanded memo here. The fill that follows rebuilds
    // these lines from Memo, so the handler's changes to Memo take effect while its changes to
    // these lines do not.
    ExpandedLines().Assign(&Memo());
    if (!FilledCopy && OnBeforePrint) OnBeforePrint(this);
    FillExpandedLines();
    // A filled copy skips the blob loading and the hooks. They run after the fill, which would
    // otherwise clear whatever they put into the expanded lines.
    if (!FilledCopy) {
        if (BlobField) LoadFieldContents();
        if (Report()) Report()->DoBeforePrint(ExpandedLines(), this);
    }
    // Tested after the handlers, so that they can still hide or show the object for this
    // placement. A hidden object writes nothing.
    if (!Visible) return;
    if (!FilledCopy) BeforePlaceOnEndPage(stream);
    KXWriteByte(stream, TypeCode);
    // Type code 100 does not identify the class by itself, so the class name follows it, ahead of
    // the record.
    if (TypeCode == 100) KXWriteString(stream, ClassName());
    SaveToStream(stream);
}

void TKXReportView::GetExportPicture(TPicture& picture, bool withFrames) {
    const int width = GetspCoord(kxciWidth), height = GetspCoord(kxciHeight);
    // The picture takes in the drop shadow, which lies outside the object's rectangle.
    const int shadow = ShadowStyle().Visible ? std::max(ShadowStyle().GetspWidth(), 0) : 0;
    TBitmap bitmap;
    // The frame's far edge lies at the width itself, so the bitmap needs one pixel more than the
    // width, and likewise for the height.
    bitmap.SetWidth(width + 1 + shadow);
    bitmap.SetHeight(height + 1 + shadow);
    bool visible[4];
    for (int i = 0; i < 4; ++i) {
        visible[i] = Frame(i).Visible;
        if (!withFrames) Frame(i).Visible = false;
    }
    // Draw works from the object's own position, so the object is moved to the origin for the
    // picture and put back afterwards. Offsets are saved as well, since they would shift the
    // drawing out of the bitmap.
    const int32_t offsetX = OffsetX, offsetY = OffsetY;
    const int32_t left = mmLeft, top = mmTop, storedWidth = mmWidth, storedHeight = mmHeight;
    OffsetX = OffsetY = 0;
    SetspBounds(0, 0, width, height);
    Draw(*bitmap.Canvas());
    OffsetX = offsetX;
    OffsetY = offsetY;
    // The size is restored too: the whole-pixel size is only for the picture.
    mmLeft = left;
    mmTop = top;
    mmWidth = storedWidth;
    mmHeight = storedHeight;
    for (int i = 0; i < 4; ++i)
        Frame(i).Visible = visible[i];
    picture.Assign(&bitmap);
}

void TKXReportView::DefinePopupMenu(QMenu& menu) {
    menu.addSeparator();
    // The stretch entries appear just for objects that can stretch.
    if (IsStretchable()) {
        AddPopupToggle(menu, 47190, "Stretched");
        AddPopupToggle(menu, 45882, "StretchedMax");
    }
    AddPopupToggle(menu, 45879, "Visible");
    AddPopupToggle(menu, 45880, "Printable");
}

// The property name serves both to read the current mark and to apply the change, so it must be in
// the object's property table. The mark shows this object's value, while a click is passed on
// through SetSelectionProp. The handler keeps its own copy of the name.
void TKXReportView::AddPopupToggle(QMenu& menu, int textNumber, const char* propName) {
    QAction* item = menu.addAction(cp936::ToUnicode(KXLoadText(textNumber)));
    item->setCheckable(true);
    item->setChecked(::GetPropValue(*this, propName).AsBoolean());
    // The menu owns the item; the view outlives the menu it fills.
    QObject::connect(item, &QAction::triggered, item, [this, item, name = AnsiString(propName)] {
        SetSelectionProp(name, Variant(item->isChecked())); // the click has toggled the mark already
    });
}
