/*
 * Breaks text into lines no longer than a given extent and adds up their height. The extent is the
 * text width or, for text set downwards, the sum of the character heights. Input lines are cut
 * into words, which fill an output line until one no longer fits; with tags allowed, the text is
 * first split into elements whose tags change the canvas font before the next text is measured.
 * Such font changes carry over to the following input lines. Measured extents are kept in one
 * static cache shared by all calls, keyed by font, resolution and text.
 */
#include "core/objects/word_wrap.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/string_list.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

// Closing punctuation that may not begin a line, as code page 936 bytes.
constexpr const char* LineStartMarks[] = {
    "\xA1\xA3", ".",        "\xA3\xAC", ",",        "\xA1\xA2", "\xA3\xBB", ";",        "\xA3\xBA",
    ":",        "\xA3\xBF", "?",        "\xA3\xA1", "!",        "\xA1\xAD", "\xA1\xAA", "\xA1\xA4",
    "\xA1\xA5", "\xA1\xAF", "\xA1\xB1", "\xA1\xAB", "\xA1\xC3", "\xA3\xA2", "\xA3\xA7", "\xA3\xE0",
    "\xA3\xFC", "\xA1\xB3", "\xA1\xB5", "\xA1\xB7", "\xA1\xB9", "\xA1\xBB", "\xA3\xAE", "\xA1\xBD",
    "\xA1\xBF", "\xA3\xA9", "\xA3\xDD", "\xA3\xFD"};

// Byte length of the character at `pos`; a lone lead byte at the end counts as one.
size_t CharLen(std::string_view text, size_t pos) {
    return IsLeadByte(text[pos]) && pos + 1 < text.size() ? 2 : 1;
}

// The delimiter stays with the word before it, so a line may end in a blank or a hyphen but the
// break never falls in front of one.
bool IsDelimiter(char c) {
    return c == ' ' || c == '-' || c == '\r';
}

// --- measuring cache -------------------------------------------------------------------------------

// Bounded: a long list repeats few texts, a big report of distinct texts must not grow it without
// end.
constexpr size_t MaxCachedExtents = 1 << 16;

// Shared by all canvases, which is possible because the key holds the font and resolution as well
// as the text.
std::unordered_map<std::string, int>& ExtentCache() {
    static std::unordered_map<std::string, int> cache;
    return cache;
}

// The font, character extra and resolution as raw bytes: built for every lookup, so no
// formatting.
std::string FontKey(TCanvas& canvas, char kind) {
    const TLogFont font = canvas.Font().GetLogFont();
    // The length of the face name is part of the key: without it, face "A" with text "Bc" and face
    // "AB" with text "c" would give the same bytes. Anything else that comes to influence an
    // extent must be added here too, or stale extents are returned.
    const int32_t numbers[] = {font.lfHeight,
                               font.lfWidth,
                               font.lfEscapement,
                               font.lfOrientation,
                               font.lfWeight,
                               font.lfItalic | font.lfUnderline << 8 | font.lfStrikeOut << 16 |
                                   font.lfCharSet << 24,
                               font.lfPitchAndFamily,
                               canvas.GetTextCharacterExtra(),
                               canvas.PixelsPerInchX(),
                               canvas.PixelsPerInchY(),
                               int32_t(font.lfFaceName.size())};
    std::string key(1, kind);
    key.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    key.append(font.lfFaceName);
    return key;
}

// Lookups counts hits and misses, while Measured and Nanoseconds grow only on a miss. The kind
// keeps widths and heights of the same text apart.
template <class Measure>
int CachedExtent(TCanvas& canvas, std::string_view text, char kind, Measure measure) {
    TKXMeasureStats& stats = KXMeasureStats();
    ++stats.Lookups;
    std::string key = FontKey(canvas, kind);
    key.append(text);
    auto& cache = ExtentCache();
    if (auto found = cache.find(key); found != cache.end()) return found->second;
    const auto start = std::chrono::steady_clock::now();
    const int extent = measure(AnsiString(text));
    stats.Nanoseconds +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
            .count();
    ++stats.Measured;
    // The whole cache is dropped at 65536 entries instead of single old ones, so a hit needs no
    // bookkeeping about its age.
    if (cache.size() >= MaxCachedExtents) cache.clear();
    cache.emplace(std::move(key), extent);
    return extent;
}

// --- tags ------------------------------------------------------------------------------------------

void ReadAttributes(std::string_view text, TKXtmlElement& element) {
    // Reads pairs of the form name="value" from left to right: face="Arial" size="12" gives face
    // with Arial, then size with 12. The equal sign and the quote must touch; at the first missing
    // quote the reading stops and the pairs found so far stay.
    while (true) {
        const size_t equal = text.find("=\"");
        if (equal == std::string_view::npos) return;
        const std::string_view rest = text.substr(equal + 2);
        const size_t quote = rest.find('"');
        if (quote == std::string_view::npos) return;
        const TKXHtmlParaValue pair{LowerCase(Trim(text.substr(0, equal))),
                                    AnsiString(rest.substr(0, quote))};
        // Names and values are parallel lists, matched by index when the tag is applied, so both
        // must grow together.
        element.ParaNames.push_back(pair.Name);
        element.ParaValues.push_back(pair.Value);
        text = rest.substr(quote + 1);
    }
}

// Takes the text between the brackets. TagText keeps it unchanged so that wrapping can write the
// tag back as it was, while TagName is lowered for comparing: FONT size="9" gets the name font and
// one attribute.
void ReadTag(std::string_view tagText, TKXtmlElement& element) {
    element.IsTag = true;
    element.TagText = AnsiString(tagText);
    const AnsiString trimmed = Trim(tagText);
    // Without a blank this is npos, and the substring below takes the whole tag as its name.
    const size_t blank = trimmed.find(' ');
    element.TagName = LowerCase(std::string_view(trimmed).substr(0, blank));
    if (blank != AnsiString::npos) ReadAttributes(Trim(std::string_view(trimmed).substr(blank + 1)), element);
}

// Gives a form that KXHtmlColor reads back: a named color without its "cl" prefix, otherwise hex
// digits. Red is the lowest byte of a TColor, so 0xFF8000 becomes #0080FF.
AnsiString RecordedColor(TColor color) {
    AnsiString ident;
    if (ColorToIdent(color, ident)) return SameText(ident.substr(0, 2), "cl") ? ident.substr(2) : ident;
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", unsigned(color) & 0xFF, (unsigned(color) >> 8) & 0xFF,
                  (unsigned(color) >> 16) & 0xFF);
    return hex;
}

// Writes the font as it stands after the change, so the recorded tag carries all four attributes
// even when the source tag set only one.
AnsiString RecordedFontTag(const TFont& font) {
    const auto quoted = [](const AnsiString& value) { return "\"" + value + "\""; };
    return "<font face=" + quoted(font.Name()) + " size=" + quoted(std::to_string(font.Size())) +
           " charset=" + quoted(std::to_string(int(font.Charset()))) +
           " color=" + quoted(RecordedColor(font.Color())) + ">";
}

AnsiString Unquoted(std::string_view value) {
    AnsiString result;
    for (char c : value)
        if (c != '"') result += c;
    return result;
}

// The name must already be in lower case, as ReadAttributes leaves it; other attribute names are
// ignored. A size or charset that is no number keeps the font's current one.
void ApplyFontAttribute(TFont& font, const AnsiString& name, const AnsiString& value, double scale) {
    if (name == "face") {
        font.SetName(value);
    } else if (name == "size") {
        // The font sizes a device can make; anything else in a layout is damage, not a size.
        const int size = std::clamp(StrToIntDef(Trim(Unquoted(value)), font.Size()), 1, 1638);
        // Points become pixels at 96 per inch, and the height is negative because it means the
        // character height without the leading above it. Size 10 is 13.33 pixels: unscaled it is
        // rounded to -13, while at scale 2 the 26.67 is cut to -26.
        const double pixels = size * 96.0 / 72;
        font.SetHeight(scale != 1.0 ? -int(std::trunc(scale * pixels)) : -int(std::nearbyint(pixels)));
    } else if (name == "color") {
        font.SetColor(KXHtmlColor(value));
    } else if (name == "charset") {
        font.SetCharset(TFontCharset(StrToIntDef(Trim(value), font.Charset())));
    }
}

// Records an opening tag, or removes the opening tag that a closing one ends.
void Record(TStrings* recorder, const AnsiString& name, const AnsiString& opening) {
    if (!recorder) return;
    if (name.empty() || name[0] != '/') {
        recorder->Add(opening);
        return;
    }
    // For "/b" this is "<b>". Only the last entry is compared: after "<b>" and "<i>", a "/b" meets
    // "<i>" and is added as "</b>".
    const AnsiString open = "<" + name.substr(1) + ">";
    const int last = recorder->Count() - 1;
    if (last >= 0 && recorder->Strings(last).starts_with(open))
        recorder->Delete(last);
    else
        recorder->Add("<" + name + ">");
}

// Accepts the opening and the closing form alike; the caller looks at the slash itself. The style
// is set only when the result is true.
bool StyleTag(const AnsiString& name, TFontStyle& style) {
    static const struct {
        const char* Name;
        TFontStyle Style;
    } tags[] = {{"b", fsBold}, {"i", fsItalic}, {"u", fsUnderline}, {"strike", fsStrikeOut}};
    const std::string_view bare =
        name.starts_with('/') ? std::string_view(name).substr(1) : std::string_view(name);
    for (const auto& tag : tags)
        if (bare == tag.Name) {
            style = tag.Style;
            return true;
        }
    return false;
}

// --- wrapping --------------------------------------------------------------------------------------

class Wrapper {
  public:
    Wrapper(TStrings& output, TCanvas& canvas, const TKXWrapOptions& options)
        : FOutput(output), FCanvas(canvas), FOptions(options) {}

    void Paragraph(const AnsiString& input);
    // Held to the integer: many lines of a huge spacing add up past it.
    int Total() const { return int(std::min<int64_t>(FTotal, INT_MAX)); }
    void StartParagraphHeight(int height) { FLineHeight = height; }

  private:
    // The three references must outlive the wrapper, which copies none of them.
    TStrings& FOutput;
    TCanvas& FCanvas;
    const TKXWrapOptions& FOptions;
    // The line being filled, including its tags. The tags are not counted in FWidth.
    AnsiString FLine;
    int64_t FWidth = 0; // huge extents add up past the integer
    // Height added for each finished line. It can only grow within an input line, and
    // StartParagraphHeight sets it anew for the next one.
    int FLineHeight = 0;
    int64_t FTotal = 0;
    // True from the end of a line until text is added again, so that a paragraph ending exactly
    // with a line does not produce an empty one after it.
    bool FFresh = false;
    // The current line gets KXWrapMark in front when it ends.
    bool FMark = false;

    int Extent(std::string_view piece);
    bool Fits(std::string_view piece, int room);
    void Words(std::string_view text);
    void LineStartRule(std::string_view word, std::string_view next);
    void AddPiece(std::string_view piece);
    std::string_view FillEmptyLine(std::string_view piece);
    std::string_view FillByCharacters(std::string_view piece);
    void MarkWordWrap();
    void EndLine();
};

// Downward text is measured character by character, so a double-byte character must be taken
// whole.
int Wrapper::Extent(std::string_view piece) {
    if (piece.empty()) return 0;
    if (FOptions.ByWidth) return KXCachedTextWidth(FCanvas, piece);
    int height = 0;
    for (size_t pos = 0; pos < piece.size();) {
        const size_t len = CharLen(piece, pos);
        height += KXCachedTextHeight(FCanvas, piece.substr(pos, len));
        pos += len;
    }
    return height;
}

// Whether the piece's extent is at most `room`. A long piece is first judged by its beginning,
// so that a huge text without a break point is not measured whole once per output line.
bool Wrapper::Fits(std::string_view piece, int room) {
    constexpr size_t Probe = 512;
    // With a negative character extra a longer text can be narrower than its beginning, so the
    // shortcut is not valid then.
    if (piece.size() > Probe * 2 && FCanvas.GetTextCharacterExtra() >= 0) {
        // Steps by whole characters and therefore stops at 512 or 513 bytes, never inside a
        // double-byte character.
        size_t cut = 0;
        while (cut < Probe)
            cut += CharLen(piece, cut);
        // Extents of a longer text are never smaller, but a whole-pixel rounding.
        if (Extent(piece.substr(0, cut)) > room + 1) return false;
    }
    return Extent(piece) <= room;
}

// Line feeds are dropped and each carriage return ends a paragraph of its own, wrapped by the
// recursive call; what follows the last one is handled below. "A" with a carriage return after it
// thus gives the line "A" and an empty line.
void Wrapper::Paragraph(const AnsiString& input) {
    AnsiString text;
    text.reserve(input.size());
    for (char c : input)
        if (c != '\n') text += c;
    for (size_t cr = text.find('\r'); cr != AnsiString::npos; cr = text.find('\r')) {
        Paragraph(text.substr(0, cr));
        text.erase(0, cr + 1);
    }
    FLine.clear();
    // Must be false here, or an empty paragraph would add no line at all.
    FFresh = false;
    // A paragraph that ended at a word wrap before keeps its mark once, however often it is
    // wrapped again.
    FMark = !text.empty() && text[0] == KXWrapMark;
    if (FMark) text.erase(0, 1);
    if (!FOptions.AllowTags) {
        Words(text);
    } else {
        TKXHtmlList elements;
        TKXHtmlFontStack stack;
        KXParseHtmlText(text, elements);
        // Tags wait here until the next text arrives and are then put in front of it.
        AnsiString pending;
        for (int i = 0; i < elements.Count(); ++i) {
            const TKXtmlElement& element = elements.Items(i);
            if (element.IsTag) {
                // Applied to the canvas's own font, so that the words that follow are measured in
                // the font the tag asks for.
                KXApplyHtmlTag(FCanvas.Font(), element, stack, 1.0, nullptr);
                pending += "<" + element.TagText + ">";
                continue;
            }
            FLine += pending;
            // The tallest font met so far in the input line sets the height, also for the lines
            // that follow it in the same paragraph.
            FLineHeight = std::max(FLineHeight, FOptions.LineSpacing - FCanvas.Font().Height());
            Words(element.Text);
            pending.clear();
        }
        FLine += pending;
    }
    if (!FFresh) EndLine();
}

void Wrapper::Words(std::string_view text) {
    // Set after a delimiter that stands directly before a double-byte character: "ab-" is then
    // followed by an empty word before that character. It has no extent but passes through the
    // same checks.
    bool emptyWordDue = false;
    while (!text.empty() || emptyWordDue) {
        size_t len = 0;
        if (emptyWordDue) {
            emptyWordDue = false;
        } else if (IsLeadByte(text[0])) {
            // Each double-byte character is a word of its own, so a line may break between any two
            // of them. Single-byte text runs up to and including a delimiter, or up to the next
            // lead byte.
            len = CharLen(text, 0);
        } else {
            while (len < text.size() && !IsLeadByte(text[len])) {
                if (IsDelimiter(text[len++])) {
                    emptyWordDue = len < text.size() && IsLeadByte(text[len]);
                    break;
                }
            }
        }
        const std::string_view word = text.substr(0, len);
        text.remove_prefix(len);
        if (FOptions.WordBreak && !text.empty() && IsLeadByte(text[0]))
            LineStartRule(word, text.substr(0, CharLen(text, 0)));
        AddPiece(word);
    }
}

// Ends the line before a word that would leave a closing mark alone at the next line's start.
void Wrapper::LineStartRule(std::string_view word, std::string_view next) {
    if (FLine.empty()) return;
    const int wordExtent = Extent(word), nextExtent = Extent(next);
    if (FWidth + wordExtent + nextExtent <= FOptions.MaxWidth) return;
    // A closing mark may be squeezed to half its extent. With MaxWidth 100, a word of 12 and a
    // mark of 12, a line at 80 stays open since 80 + 12 + 6 is 98. At 84 the sum is 102, so the
    // line ends here and word and mark move on together.
    if (!KXIsLineStartMark(next) || FWidth + wordExtent + nextExtent / 2 <= FOptions.MaxWidth) return;
    if (!FOptions.CharWrap) MarkWordWrap();
    EndLine();
}

// Each round either places the piece and returns or ends a line and goes on with the rest. It
// comes to an end because an empty line takes at least one character.
void Wrapper::AddPiece(std::string_view piece) {
    while (true) {
        // A wrap mark standing alone as a word is dropped, not measured or written.
        if (piece.size() == 1 && piece[0] == KXWrapMark) return;
        // Must agree with the half extent in LineStartRule, which leaves the line open in the
        // expectation that the mark is accepted here.
        const bool half = FOptions.WordBreak && !FLine.empty() && KXIsLineStartMark(piece);
        const int64_t room = FOptions.MaxWidth - FWidth;
        if (half ? Extent(piece) / 2 <= room : Fits(piece, room)) {
            FLine += piece;
            FWidth += half ? Extent(piece) / 2 : Extent(piece);
            // An empty piece puts nothing on the line, so it must not make Paragraph write another
            // one.
            if (!piece.empty()) FFresh = false;
            return;
        }
        if (FLine.empty())
            piece = FillEmptyLine(piece);
        else if (FOptions.CharWrap)
            piece = FillByCharacters(piece);
        else
            MarkWordWrap();
        EndLine();
        if (piece.empty()) return;
    }
}

// A piece too wide for an empty line is broken by characters; every line takes at least one.
std::string_view Wrapper::FillEmptyLine(std::string_view piece) {
    size_t pos = 0;
    while (pos < piece.size()) {
        const size_t len = CharLen(piece, pos);
        const int extent = Extent(piece.substr(pos, len));
        // Stops when the limit is reached, not only when it is passed: with characters of 10 and
        // MaxWidth 30, a piece of 40 puts two on this line. The remaining 20 go back to AddPiece,
        // where they fit whole.
        if (FWidth + extent >= FOptions.MaxWidth && !FLine.empty()) break;
        FLine += piece.substr(pos, len);
        FWidth += extent;
        FFresh = false;
        pos += len;
    }
    return piece.substr(pos);
}

// Character wrap: the leading characters that still fit, never the piece's last one.
std::string_view Wrapper::FillByCharacters(std::string_view piece) {
    size_t pos = 0;
    while (pos < piece.size()) {
        const size_t len = CharLen(piece, pos);
        // The single extents need not add up to the extent of the whole piece, so all characters
        // might seem to fit although the piece did not. Keeping the last one back ensures that
        // something is left for the next line. With characters of 10 and room for 25, "abcde"
        // gives "ab" here and returns "cde".
        if (pos + len >= piece.size()) break;
        const int extent = Extent(piece.substr(pos, len));
        if (FWidth + extent > FOptions.MaxWidth) break;
        FLine += piece.substr(pos, len);
        FWidth += extent;
        FFresh = false;
        pos += len;
    }
    return piece.substr(pos);
}

void Wrapper::MarkWordWrap() {
    // Only ever sets the mark, so one taken over from the input in Paragraph survives. A line that
    // already begins with the mark gets no second one.
    if (FOptions.WrapMarks && !FLine.empty() && FLine[0] != KXWrapMark) FMark = true;
}

void Wrapper::EndLine() {
    // The mark goes on the line that was broken, not on its continuation; Paragraph strips it when
    // that line is wrapped again.
    if (FMark) FLine.insert(FLine.begin(), KXWrapMark);
    FOutput.Add(FLine);
    FTotal += FLineHeight;
    FLine.clear();
    FFresh = true;
    FWidth = 0;
    FMark = false;
}

} // namespace

// --- tag lists and stacks ----------------------------------------------------------------------

TKXtmlElement& TKXHtmlList::Add() {
    // Elements are held by pointer so that a returned reference stays valid while the list grows.
    FItems.push_back(std::make_unique<TKXtmlElement>());
    return *FItems.back();
}

TKXHtmlFontStack::TKXHtmlFontStack() = default;
TKXHtmlFontStack::~TKXHtmlFontStack() = default;

// Stores a copy, since the caller goes on to change the font it passed.
void TKXHtmlFontStack::Push(const TFont& font) {
    auto copy = std::make_unique<TFont>();
    copy->Assign(&font);
    FFonts.push_back(std::move(copy));
}

std::unique_ptr<TFont> TKXHtmlFontStack::Pop() {
    // Null tells the caller that a closing tag had no opening one.
    if (FFonts.empty()) return nullptr;
    std::unique_ptr<TFont> last = std::move(FFonts.back());
    FFonts.pop_back();
    return last;
}

void KXParseHtmlText(std::string_view text, TKXHtmlList& list) {
    list.Clear();
    AnsiString rest(text);
    while (!rest.empty()) {
        // Trimmed in each round, so blanks right after a tag are lost while those before it stay:
        // "a <b> x" gives "a ", the tag and "x".
        rest = Trim(rest);
        if (rest.empty()) break;
        const size_t open = rest.find('<');
        if (open == AnsiString::npos) {
            list.Add().Text = rest;
            rest.clear();
        } else if (open > 0) {
            list.Add().Text = rest.substr(0, open);
            rest.erase(0, open);
        } else if (const size_t close = rest.find('>'); close != AnsiString::npos) {
            ReadTag(std::string_view(rest).substr(1, close - 1), list.Add());
            rest.erase(0, close + 1);
        } else {
            list.Add(); // an unclosed "<" drops the rest of the text
            rest.clear();
        }
    }
}

void KXApplyHtmlTag(TFont& font, const TKXtmlElement& element, TKXHtmlFontStack& stack, double scale,
                    TStrings* recorder) {
    const AnsiString& name = element.TagName;
    TFontStyle style;
    if (name == "font") {
        // The whole font is saved before the first change, so the closing tag also takes back
        // styles switched in between.
        stack.Push(font);
        for (size_t i = 0; i < element.ParaNames.size(); ++i)
            ApplyFontAttribute(font, element.ParaNames[i], element.ParaValues[i], scale);
        Record(recorder, name, RecordedFontTag(font));
    } else if (StyleTag(name, style)) {
        // Style tags only switch their style on or off and do not use the stack, so they need no
        // proper nesting.
        TFontStyles styles = font.Style();
        if (name[0] == '/')
            styles.Exclude(style);
        else
            styles.Include(style);
        font.SetStyle(styles);
        Record(recorder, name, "<" + name + ">");
    } else if (name == "sup" || name == "sub") {
        stack.Push(font);
        // Two thirds in whole numbers: size 10 becomes 6 and size 12 becomes 8.
        font.SetSize(font.Size() * 2 / 3);
        Record(recorder, name, "<" + name + ">");
    } else if (name == "/font" || name == "/sup" || name == "/sub") {
        // The three closing tags share one stack and each restores the latest saved font,
        // whichever tag saved it. With nothing saved the font stays as it is.
        if (std::unique_ptr<TFont> previous = stack.Pop()) font.Assign(previous.get());
        Record(recorder, name, {});
    }
}

// Accepts #RRGGBB or a color name with or without "cl"; a value it cannot read gives black. Red
// goes to the lowest byte, so #0080FF becomes 0xFF8000.
TColor KXHtmlColor(std::string_view value) {
    if (value.starts_with('#')) {
        if (value.size() < 7) return clBlack;
        unsigned rgb[3];
        for (int i = 0; i < 3; ++i) {
            const AnsiString digits(value.substr(size_t(1 + 2 * i), 2));
            char* end = nullptr;
            rgb[i] = unsigned(std::strtoul(digits.c_str(), &end, 16));
            // Both characters must be consumed as hex digits, otherwise the value is not a color.
            if (end != digits.c_str() + 2) return clBlack;
        }
        return TColor(rgb[0] | rgb[1] << 8 | rgb[2] << 16);
    }
    const AnsiString ident =
        SameText(value.substr(0, 2), "cl") ? AnsiString(value) : "cl" + AnsiString(value);
    TColor color;
    return IdentToColor(ident, color) ? color : clBlack;
}

bool KXIsLineStartMark(std::string_view piece) {
    // The whole piece must equal a mark: "," matches, ",a" does not.
    for (const char* mark : LineStartMarks)
        if (piece == mark) return true;
    return false;
}

int KXWrapMemo(const TStrings& input, TStrings& output, TCanvas& canvas, const TKXWrapOptions& options) {
    // Lines are appended and the output is not cleared first. It must not be the input list,
    // because the loop reads the input's count anew each round and would never reach the end.
    output.BeginUpdate();
    // Ends the update in its destructor, so an exception while wrapping cannot leave the list in
    // its updating state.
    struct EndUpdate {
        TStrings& List;
        ~EndUpdate() { List.EndUpdate(); }
    } endUpdate{output};
    Wrapper wrapper(output, canvas, options);
    for (int i = 0; i < input.Count(); ++i) {
        // Font heights are negative, so subtracting adds them: spacing 2 and height -13 give 15.
        // The font is read per input line because tags of the line before may have changed it.
        wrapper.StartParagraphHeight(options.LineSpacing - canvas.Font().Height());
        wrapper.Paragraph(input.Strings(i));
    }
    return wrapper.Total();
}

int KXCachedTextWidth(TCanvas& canvas, std::string_view text) {
    return CachedExtent(canvas, text, 'w', [&](const AnsiString& s) { return canvas.TextWidth(s); });
}

int KXCachedTextHeight(TCanvas& canvas, std::string_view text) {
    return CachedExtent(canvas, text, 'h', [&](const AnsiString& s) { return canvas.TextHeight(s); });
}

// One set of counters for the whole program, returned by reference; CachedExtent adds to it.
TKXMeasureStats& KXMeasureStats() {
    static TKXMeasureStats stats;
    return stats;
}

void KXClearMeasureCache() {
    // The counters in KXMeasureStats are left as they are.
    ExtentCache().clear();
}
