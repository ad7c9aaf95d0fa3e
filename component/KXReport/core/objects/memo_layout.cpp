// Memo layout and drawing. Layout always measures in screen pixels at 96 per inch on the
// report's measuring canvas, so the same wrapped lines come out on every device; drawing scales
// those lines and their measured widths to the device.
#include "core/base/rotated_font.h"
#include "core/base/units.h"
#include "core/objects/memo_view.h"
#include "core/objects/word_wrap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/string_list.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numeric>

namespace {

// Held to the integer's range (symmetric, so that it can be negated): a damaged layout's
// sizes and spacings reach here.
int Nearest(double value) {
    if (!(value >= -INT32_MAX)) return -INT32_MAX;
    if (value > INT32_MAX) return INT32_MAX;
    return int(std::nearbyint(value));
}

// Spacings beyond this many pixels (more than 17 m) count as this: what they push away lies
// off any page, and sums of them stay inside the integer.
constexpr int MaxSpacing = 1 << 16;
// Characters are laid out at most this high, for the same reason.
constexpr int MaxFontPixels = 1 << 16;

int Spacing(int32_t pixels) {
    return std::clamp(pixels, -MaxSpacing, MaxSpacing);
}

// Character height in pixels of a size in points at 96 per inch.
int ScreenHeight(int size) {
    return -std::clamp(Nearest(size * 96.0 / 72), -MaxFontPixels, MaxFontPixels);
}

size_t CharLen(std::string_view text, size_t pos) {
    return IsLeadByte(text[pos]) && pos + 1 < text.size() ? 2 : 1;
}

std::vector<std::string_view> Characters(std::string_view text) {
    std::vector<std::string_view> characters;
    for (size_t pos = 0; pos < text.size();) {
        const size_t len = CharLen(text, pos);
        characters.push_back(text.substr(pos, len));
        pos += len;
    }
    return characters;
}

void UseFont(TCanvas& canvas, const TFont& font, int angle, int charWidth) {
    std::unique_ptr<TFont> made = KXCreateRotatedFont(font, angle, charWidth);
    canvas.Font().Assign(made.get());
}

// Spreads `natural` advances so that they add up to `target`: the difference goes to the gaps
// between characters, evenly first, then one pixel at a time at a regular interval.
std::vector<int> Spread(std::vector<int> advances, int target) {
    const int natural = std::accumulate(advances.begin(), advances.end(), 0);
    const int gaps = int(advances.size()) - 1;
    int difference = target - natural;
    if (gaps <= 0 || difference == 0) return advances;
    if (std::abs(difference) >= gaps) {
        const int each = difference / gaps;
        for (int i = 0; i < gaps; ++i)
            advances[size_t(i)] += each;
        difference -= each * gaps;
    }
    const int remaining = std::abs(difference);
    if (remaining > 0) {
        const int interval = std::max(1, gaps / remaining);
        const int sign = difference > 0 ? 1 : -1;
        for (int i = 0, given = 0; i < gaps && given < remaining; i += interval, ++given)
            advances[size_t(i)] += sign;
    }
    return advances;
}

} // namespace

// --- layout --------------------------------------------------------------------------------------

int TKXCustomMemoView::AvailableWidth(bool acrossHeight) const {
    if (acrossHeight)
        return GetspCoord(kxciHeight) - 2 * GetspGap(1) -
               FrameExtraHeight(TopFrame().GetspWidth(), BottomFrame().GetspWidth());
    int available = GetspCoord(kxciWidth) - 2 * GetspGap(0) -
                    FrameExtraWidth(LeftFrame().GetspWidth(), RightFrame().GetspWidth());
    const TKXViewDesigner* designer = GetReportState() == 0 ? OpenDesigner() : nullptr;
    if (designer && designer->DesignerZoom() != 100 && designer->DesignerZoom() > 0)
        available = Nearest(available * 100.0 / designer->DesignerZoom());
    return available;
}

void TKXCustomMemoView::ShrinkToWidth(TCanvas& canvas) {
    const int available = AvailableWidth(false);
    if (available <= 9) return;
    TStringList& lines = ExpandedLines();
    for (int i = 0; i < lines.Count(); ++i)
        while (canvas.TextWidth(lines.Strings(i)) > available && canvas.Font().Size() > 0)
            canvas.Font().SetSize(canvas.Font().Size() - 1);
    Font().SetSize(canvas.Font().Size());
}

// While designing, a single line of one expression that does not fit is shown unwrapped.
bool TKXCustomMemoView::DesignerKeepsLine(int available, TCanvas& canvas) const {
    const TStringList& lines = ExpandedLines();
    if (GetReportState() != 0 || lines.Count() != 1) return false;
    const AnsiString& line = lines.Strings(0);
    return !line.empty() && line[0] == '[' && KXCachedTextWidth(canvas, line) > available;
}

void TKXCustomMemoView::LayoutText(bool wrapMarks) {
    if (!GetAutoAddBlank()) wrapMarks = false;
    if (RotationType != kxrtNone) SetAllowHtmlTag(false);
    TCanvas& canvas = MeasuringCanvas();
    canvas.Font().Assign(&Font());
    canvas.Font().SetHeight(ScreenHeight(Font().Size()));
    canvas.SetTextCharacterExtra(Spacing(CharacterSpacing));
    if (ScaleFontType == kxstByWidth && GetReportState() != 0) ShrinkToWidth(canvas);
    FWrapped.Clear();
    const bool across = RotationType == kxrtNone || RotationType == kxrt360;
    if (across) UseFont(canvas, canvas.Font(), 0, mmFontScaleWidth);
    if (RotationType == kxrt90 || RotationType == kxrt270) UseFont(canvas, canvas.Font(), 90, 0);
    const int lineHeight = Spacing(LineSpacing) - canvas.Font().Height();
    const int available = AvailableWidth(!across);
    int64_t accumulated = 0;
    const TStringList& lines = ExpandedLines();
    const auto asTheyStand = [&] {
        for (int i = 0; i < lines.Count(); ++i) {
            FWrapped.Add(lines.Strings(i));
            accumulated += lineHeight;
        }
    };
    if (RotationType != kxrt90 && RotationType != kxrt270 && DesignerKeepsLine(available, canvas)) {
        asTheyStand();
    } else {
        const bool wrapped = WrapNeeded;
        if (!wrapped) {
            asTheyStand();
        } else if (GetWordWrap() || (across && GetAllowHtmlTag())) {
            TKXWrapOptions options;
            options.MaxWidth = available;
            options.LineSpacing = Spacing(LineSpacing);
            options.WordBreak = GetWordBreak();
            options.CharWrap = GetCharWrap();
            options.AllowTags = GetAllowHtmlTag();
            options.ByWidth = RotationType != kxrt180;
            options.WrapMarks = wrapMarks;
            accumulated += KXWrapMemo(lines, FWrapped, canvas, options);
        } else {
            asTheyStand();
        }
        if (across && wrapped) FWrapped.Add(AnsiString(1, KXWrapMark));
    }
    TextHeight = int(std::clamp<int64_t>(accumulated - Spacing(LineSpacing), -INT_MAX, INT_MAX));
    LineHeight = lineHeight;
    canvas.SetTextCharacterExtra(0);
    WrapNeeded = false;
}

void TKXCustomMemoView::LayoutAndFit(bool wrapMarks) {
    while (true) {
        LayoutText(wrapMarks);
        const int state = GetReportState();
        if (ScaleFontType != kxstByHeight || (state != 1 && state != 2)) return;
        if (std::abs(DrawRect.Bottom - DrawRect.Top - 2 * GetspGap(1)) >= TextHeight || Font().Size() <= 4)
            return;
        WrapNeeded = true;
        Font().SetSize(Font().Size() - 1);
    }
}

void TKXCustomMemoView::TrimLines() {
    if (!GetWordWrap()) return;
    TStringList& lines = ExpandedLines();
    for (int i = 0; i < lines.Count(); ++i) {
        AnsiString line = lines.Strings(i);
        const size_t end = line.find_last_not_of(' ');
        if (line.empty() || end + 1 == line.size()) continue;
        line.resize(end == AnsiString::npos ? 0 : end + 1);
        lines.SetStrings(i, line);
    }
}

void TKXCustomMemoView::FitWidth(TCanvas& canvas) {
    SetCanvasFont(canvas);
    canvas.SetTextCharacterExtra(Nearest(Spacing(CharacterSpacing) * ScaleX));
    // The widest line: the object grows to show every line whole.
    int textWidth = 0;
    for (int i = 0; i < Memo().Count(); ++i)
        textWidth = std::max(textWidth, canvas.TextWidth(Memo().Strings(i)));
    const int frames = FrameExtraWidth(LeftFrame().GetspWidth(), RightFrame().GetspWidth());
    SetspCoord(kxciWidth,
               Nearest(2 * GetspGap(0) + textWidth / ScaleX + frames - 2 * Spacing(CharacterSpacing)));
}

void TKXCustomMemoView::SetCanvasFont(TCanvas& canvas) {
    canvas.SetBkMode(TRANSPARENT);
    canvas.Font().Assign(&Font());
    if (GetReportState() == 1) {
        // At full scale on the printer the text takes the pixel height it was laid out with at
        // 96 per inch, scaled to the printer. Taking the point size at the printer's resolution
        // instead makes a 10-point line about 2 % wider than its layout (13.33 against 13
        // pixels), so lines that fill their box on the screen were cut at the box's edge on paper.
        // The height is in the printer's pixels, so the font must count at its resolution first.
        canvas.Font().SetPixelsPerInch(canvas.PixelsPerInchY());
        canvas.Font().SetHeight(-Nearest(-ScreenHeight(Font().Size()) * canvas.PixelsPerInchY() / 96.0));
        return;
    }
    const double pixels =
        std::clamp(Font().Size() * 96.0 / 72, -double(MaxFontPixels), double(MaxFontPixels));
    canvas.Font().SetHeight(ScaleY != 1.0 ? -int(std::trunc(pixels * ScaleY)) : -Nearest(pixels));
}

void TKXCustomMemoView::DrawUnderlines() {
    TCanvas& canvas = *Canvas();
    SetCanvasFont(canvas);
    canvas.Pen().SetColor(TopFrame().Color);
    canvas.Pen().SetWidth(Nearest(ScaleY));
    canvas.Pen().SetStyle(psSolid);
    const int fontHeight = canvas.Font().Height();
    const int step = Nearest(Spacing(LineSpacing) * ScaleY) - fontHeight;
    if (step <= 0) return;
    const int left = GetspCoord(kxciLeft), top = GetspCoord(kxciTop), width = GetspCoord(kxciWidth);
    const int count = GetspCoord(kxciHeight) / step;
    for (int i = 0; i < count; ++i) {
        const int y = top + GetspGap(1) + Nearest(2 * ScaleY) + i * step - fontHeight;
        canvas.MoveTo(left, y);
        canvas.LineTo(left + width - 1, y);
    }
}

// --- drawing the lines ---------------------------------------------------------------------------

// One DrawText: the device canvas, the measuring canvas with the layout font, and the geometry.
class TKXMemoDrawing {
  public:
    explicit TKXMemoDrawing(TKXCustomMemoView& memo);
    void Run();

  private:
    TKXCustomMemoView& M;
    TCanvas& C;
    TCanvas& Measure;
    TRect R;
    int Gx, Gy, S, H;
    bool Tags;
    TFont DeviceFont, LayoutFont;
    // Inline tags change the fonts from line to line: the measuring font at 96 per inch, a copy
    // of the device font that gives the runs' heights before drawing, and the device font.
    // Made at the first line with tags: most memos have none.
    struct TagFonts {
        TFont MeasureFont, ProbeFont;
        TKXHtmlFontStack MeasureStack, ProbeStack, DrawStack;
    };
    std::unique_ptr<TagFonts> FTags;
    TagFonts& Tagged();

    bool Marked(AnsiString& line) const;
    std::pair<int, int> Range() const;
    int ScreenToDevice(int width) const { return Nearest(width * M.ScaleX); }
    int MeasureLine(std::string_view line);
    int MeasureWith(const TFont& font, std::string_view text, int charWidth);
    void RunHorizontal();
    bool DrawTagged(const AnsiString& line, int& y);
    void TextRun(int x, int y, std::string_view text, int target);
    void Export(int x, const AnsiString& line, int y, int height = 1);
    void RunTurned();
    void RunStacked();
};

TKXMemoDrawing::TKXMemoDrawing(TKXCustomMemoView& memo)
    : M(memo), C(*memo.Canvas()), Measure(memo.MeasuringCanvas()), R(memo.DrawRect) {
    if (M.RotationType != kxrtNone) M.SetAllowHtmlTag(false);
    Tags = M.GetAllowHtmlTag();
    M.SetCanvasFont(C);
    S = Nearest(Spacing(M.CharacterSpacing) * M.ScaleX);
    C.SetTextCharacterExtra(S);
    H = Nearest(M.TextHeight * M.ScaleY);
    Gx = M.GetspGap(0);
    Gy = M.GetspGap(1);
    DeviceFont.Assign(&C.Font());
    LayoutFont.Assign(&M.Font());
    LayoutFont.SetHeight(ScreenHeight(M.Font().Size()));
}

TKXMemoDrawing::TagFonts& TKXMemoDrawing::Tagged() {
    if (!FTags) {
        FTags = std::make_unique<TagFonts>();
        FTags->MeasureFont.Assign(&LayoutFont);
        FTags->ProbeFont.Assign(&DeviceFont);
    }
    return *FTags;
}

// A line that ended at a word wrap loses its mark and is justified.
bool TKXMemoDrawing::Marked(AnsiString& line) const {
    const bool across = M.RotationType == kxrtNone || M.RotationType == kxrt360;
    const bool marks = M.GetWordWrap() || (across && M.GetAllowHtmlTag());
    if (!marks || line.empty() || line[0] != KXWrapMark) return false;
    line.erase(0, 1);
    return true;
}

std::pair<int, int> TKXMemoDrawing::Range() const {
    const int count = M.ExpandedLines().Count();
    if (M.DisplayBeginLine >= 0 && M.DisplayEndLine >= 0)
        return {M.DisplayBeginLine, std::min(M.DisplayEndLine, count - 1)};
    return {0, count - 1};
}

// Width of a line in device pixels, measured at 96 per inch and scaled.
int TKXMemoDrawing::MeasureLine(std::string_view line) {
    return MeasureWith(LayoutFont, line, Nearest(M.mmFontScaleWidth / M.ScaleX));
}

// The measuring canvas may be the canvas drawn on (placing, exporting): its font and character
// extra are put back after measuring.
int TKXMemoDrawing::MeasureWith(const TFont& font, std::string_view text, int charWidth) {
    TFont saved;
    saved.Assign(&Measure.Font());
    const int extra = Measure.GetTextCharacterExtra();
    UseFont(Measure, font, 0, charWidth);
    Measure.SetTextCharacterExtra(Spacing(M.CharacterSpacing));
    const int width = KXCachedTextWidth(Measure, text);
    Measure.Font().Assign(&saved);
    Measure.SetTextCharacterExtra(extra);
    return ScreenToDevice(width);
}

void TKXMemoDrawing::Run() {
    switch (M.RotationType) {
    case kxrtNone:
        RunHorizontal();
        break;
    case kxrt90:
    case kxrt270:
        RunTurned();
        break;
    case kxrt180:
    case kxrt360:
        RunStacked();
        break;
    }
}

void TKXMemoDrawing::TextRun(int x, int y, std::string_view text, int target) {
    if (text.empty() || M.Placing) return;
    const unsigned options = ETO_CLIPPED | ((M.Flags & 0x80) ? ETO_RTLREADING : 0);
    const AnsiString run(text);
    if (target < 0 || Characters(text).size() < 2) {
        C.ExtTextOut(x, y, options, &R, run);
        return;
    }
    C.SetTextCharacterExtra(0);
    std::vector<int> advances = C.CharacterAdvances(run);
    const int natural = std::accumulate(advances.begin(), advances.end(), 0);
    if (natural != target) advances = Spread(std::move(advances), target);
    C.ExtTextOut(x, y, options, &R, run, advances);
    C.SetTextCharacterExtra(S);
}

// Only lines that show are exported: a line lying wholly below the box (or above it) is
// clipped away on screen and paper, and in an export it would land on the objects beneath. A
// line that starts above the box and reaches into it (a centred line in a box lower than the
// text) shows its lower part there, so it is exported. `height` is the line's height in device
// pixels; the rotated runs pass 1, where only the line's start counts.
void TKXMemoDrawing::Export(int x, const AnsiString& line, int y, int height) {
    if (!M.Exporting || y + std::max(height, 1) <= R.Top || y >= R.Bottom) return;
    if (TKXMemoReport* report = M.MemoReport()) report->ExportTextLine(R, x, &M, line, y);
}

void TKXMemoDrawing::RunHorizontal() {
    // A condensed or widened font: its average character width, scaled to the device.
    if (M.mmFontScaleWidth > 0) UseFont(C, DeviceFont, 0, M.mmFontScaleWidth);
    const TStringList& lines = M.ExpandedLines();
    int y = R.Top + Gy;
    if (M.VAlign() == kxvCenter) y = R.Top + (R.Bottom - R.Top - H - 1) / 2;
    if (M.VAlign() == kxvBottom) y = R.Bottom - Gy - H - 1;
    const int spacing = Nearest(Spacing(M.LineSpacing) * M.ScaleY);
    const auto [first, last] = Range();
    for (int i = first; i <= last; ++i) {
        AnsiString line = lines.Strings(i);
        const bool justify = Marked(line) && M.HAlign() == kxhEuqal;
        if (Tags) {
            if (!DrawTagged(line, y)) return;
            ++M.PrintedLineCount;
            continue;
        }
        const int height = -C.Font().Height();
        if (M.Placing && y + height > R.Bottom) return;
        // Only a centred or right-aligned line needs its width.
        int x = R.Left + Gx, target = -1;
        if (M.HAlign() == kxhCenter)
            x = R.Left + (R.Right - R.Left - MeasureLine(line)) / 2 +
                Nearest(Spacing(M.CharacterSpacing) * M.ScaleX / 2);
        if (M.HAlign() == kxhRight) x = R.Right - Gx - MeasureLine(line) + S;
        if (justify) target = R.Right - R.Left - 2 * Gx;
        TextRun(x, y, line, target);
        Export(x, line, y, height);
        ++M.PrintedLineCount;
        y += height + spacing;
    }
}

// A line with inline tags: measured run by run at 96 per inch, then drawn run by run with each
// run sitting on the line's bottom (superscript at the top).
bool TKXMemoDrawing::DrawTagged(const AnsiString& line, int& y) {
    TKXHtmlList elements;
    KXParseHtmlText(line, elements);
    TagFonts& tags = Tagged();
    std::vector<int> widths(size_t(elements.Count()), 0);
    int lineWidth = 0, lineHeight = -C.Font().Height();
    for (int i = 0; i < elements.Count(); ++i) {
        const TKXtmlElement& element = elements.Items(i);
        if (element.IsTag) {
            KXApplyHtmlTag(tags.MeasureFont, element, tags.MeasureStack, 1.0, nullptr);
            KXApplyHtmlTag(tags.ProbeFont, element, tags.ProbeStack, M.ScaleY, nullptr);
            continue;
        }
        widths[size_t(i)] = MeasureWith(tags.MeasureFont, element.Text, 0);
        lineWidth += widths[size_t(i)];
        lineHeight = std::max(lineHeight, -tags.ProbeFont.Height());
    }
    if (M.Placing && y + lineHeight > R.Bottom) return false;
    int x = R.Left + Gx;
    if (M.HAlign() == kxhCenter)
        x = R.Left + (R.Right - R.Left - lineWidth) / 2 + Nearest(Spacing(M.CharacterSpacing) * M.ScaleX / 2);
    if (M.HAlign() == kxhRight) x = R.Right - Gx - lineWidth + S;
    const bool recording = M.Placing && M.SplitMode == 2;
    if (recording && !M.FTagRecorder) M.FTagRecorder = std::make_unique<TStringList>();
    Export(x, line, y, lineHeight);
    const int top = y;
    int runY = top;
    bool superscript = false;
    for (int i = 0; i < elements.Count(); ++i) {
        const TKXtmlElement& element = elements.Items(i);
        if (element.IsTag) {
            KXApplyHtmlTag(C.Font(), element, tags.DrawStack, M.ScaleY,
                           recording ? M.FTagRecorder.get() : nullptr);
            if (element.TagName == "sup") superscript = true;
            if (element.TagName == "/sup") superscript = false;
            continue;
        }
        if (!superscript) runY = top + lineHeight + C.Font().Height();
        TextRun(x, runY, element.Text, widths[size_t(i)]);
        x += widths[size_t(i)];
    }
    y += lineHeight + Nearest(Spacing(M.LineSpacing) * M.ScaleY);
    return true;
}

// 90 and 270 degrees: lines run up (90) or down (270) the object, the next line to the right
// (90) or to the left (270).
void TKXMemoDrawing::RunTurned() {
    const bool up = M.RotationType == kxrt90;
    UseFont(C, DeviceFont, up ? 90 : 270, 0);
    const TStringList& lines = M.ExpandedLines();
    const int height = -C.Font().Height(), spacing = Nearest(Spacing(M.LineSpacing) * M.ScaleX);
    const int across = R.Right - R.Left, along = R.Bottom - R.Top;
    int x;
    if (up)
        x = M.VAlign() == kxvTop      ? R.Left + Gx
            : M.VAlign() == kxvCenter ? R.Left + (across - H) / 2
                                      : R.Right - H - Gx;
    else
        x = M.VAlign() == kxvTop      ? R.Right - Gx
            : M.VAlign() == kxvCenter ? R.Right - (across - H) / 2
                                      : R.Left + Gx + H;
    const auto [first, last] = Range();
    for (int i = first; i <= last; ++i) {
        AnsiString line = lines.Strings(i);
        const bool justify = Marked(line) && M.HAlign() == kxhEuqal;
        const int w = MeasureLine(line);
        int start = up ? R.Bottom - Gy : R.Top + Gy; // the reading start
        if (M.HAlign() == kxhRight) start = up ? R.Top + Gy + w : R.Bottom - Gy - w;
        if (M.HAlign() == kxhCenter) start = up ? R.Top + (along + w) / 2 : R.Top + (along - w) / 2;
        const std::vector<std::string_view> characters = Characters(line);
        if (justify && characters.size() > 1) {
            const int gap = int(std::trunc(double(along - w + S - 2 * Gy) / double(characters.size() - 1)));
            int pos = start;
            for (std::string_view character : characters) {
                const int extent = ScreenToDevice(KXCachedTextWidth(Measure, character));
                if (!M.Placing) C.ExtTextOut(x, pos, ETO_CLIPPED, &R, AnsiString(character));
                pos += up ? -(extent + gap) : extent + gap;
            }
        } else if (!M.Placing) {
            C.ExtTextOut(x, start, ETO_CLIPPED, &R, line);
        }
        Export(x, line, start);
        ++M.PrintedLineCount;
        x += up ? height + spacing : -(height + spacing);
    }
}

// 180 degrees: upright characters stacked in columns read top to bottom, columns from right to
// left. 360 degrees: characters turned on their side, set one after the other along the line.
void TKXMemoDrawing::RunStacked() {
    const bool columns = M.RotationType == kxrt180;
    if (!columns) UseFont(C, DeviceFont, 90, 0);
    const TStringList& lines = M.ExpandedLines();
    const auto [first, last] = Range();
    const int spacing = Nearest(Spacing(M.LineSpacing) * (columns ? M.ScaleX : M.ScaleY));
    std::vector<int> thickness;
    int W = 0;
    for (int i = first; i <= last; ++i) {
        int widest = 0;
        const AnsiString line = lines.Strings(i);
        for (std::string_view character : Characters(line))
            widest = std::max(widest, C.TextWidth(AnsiString(character)) - S);
        thickness.push_back(widest);
        W += thickness.back() + (i > first ? spacing : 0);
    }
    int cross;
    if (columns)
        cross = M.VAlign() == kxvTop      ? R.Right - Gx
                : M.VAlign() == kxvCenter ? R.Left + (R.Right - R.Left + W) / 2
                                          : R.Left + Gx + W;
    else
        cross = M.VAlign() == kxvTop      ? R.Top + Gy
                : M.VAlign() == kxvCenter ? R.Top + (R.Bottom - R.Top - H) / 2
                                          : R.Bottom - Gy - H;
    for (int i = first; i <= last; ++i) {
        AnsiString line = lines.Strings(i);
        const bool justify = Marked(line) && M.HAlign() == kxhEuqal;
        const std::vector<std::string_view> characters = Characters(line);
        std::vector<int> steps;
        int extent = 0;
        for (std::string_view character : characters) {
            const AnsiString text(character);
            steps.push_back(C.TextHeight(text)); // along the line a character takes its cell height
            extent += steps.back() + (steps.size() > 1 ? S : 0);
        }
        const int room = columns ? R.Bottom - R.Top : R.Right - R.Left;
        const int low = columns ? R.Top : R.Left;
        int pos = low + (columns ? Gy : Gx);
        if (M.HAlign() == kxhRight) pos = low + room - (columns ? Gy : Gx) - extent;
        if (M.HAlign() == kxhCenter) pos = low + (room - extent) / 2;
        int gap = S;
        if (justify && characters.size() > 1)
            gap = int(
                std::trunc(double(room - extent - (columns ? 2 * Gy : 0)) / double(characters.size() - 1)));
        const int thick = thickness[size_t(i - first)];
        for (size_t c = 0; c < characters.size(); ++c) {
            if (!M.Placing) {
                if (columns)
                    C.ExtTextOut(cross - thick, pos, ETO_CLIPPED, &R, AnsiString(characters[c]));
                else
                    C.ExtTextOut(pos, cross + thick, ETO_CLIPPED, &R, AnsiString(characters[c]));
            }
            pos += steps[c] + gap;
        }
        Export(columns ? cross - thick : low, line, columns ? low : cross);
        ++M.PrintedLineCount;
        cross += columns ? -(thick + spacing) : thick + spacing;
    }
}

void TKXCustomMemoView::DrawText() {
    if (!Canvas()) return;
    PrintedLineCount = 0;
    TKXMemoDrawing drawing(*this);
    drawing.Run();
    Canvas()->SetTextCharacterExtra(0);
}
