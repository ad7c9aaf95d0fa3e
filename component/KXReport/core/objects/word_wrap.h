#pragma once
// Breaking memo lines into output lines that fit a width, measured on a canvas with its current
// font. Works on code page 936 bytes: a lead byte and its trail byte always stay together. Also
// the small set of inline tags in HTML form that change the font inside a line (<b>, <i>, <u>,
// <strike>, <font ...>, <sup>, <sub> and their closing forms): the reader that splits a line
// into tags and text runs, and the application of one tag to a font, which the memo's drawing
// and splitting code use too.
#include "platform/graphics/types.h"
#include "platform/rtl/ansi_string.h"

#include <cstdint>
#include <memory>
#include <vector>

class TCanvas;
class TFont;
class TStrings;

// The character that marks a line ended by a word wrap, and, alone on the last line, tells that
// the lines are already wrapped.
constexpr char KXWrapMark = '\x01';

// One attribute pair while a tag's attributes are read.
struct TKXHtmlParaValue {
    AnsiString Name;
    AnsiString Value;
};

// A tag (name in lower case, attributes) or a text run (empty name).
struct TKXtmlElement {
    AnsiString TagName;
    AnsiString Text;
    std::vector<AnsiString> ParaNames;
    std::vector<AnsiString> ParaValues;
    AnsiString TagText; // everything between "<" and ">", untrimmed
    // A tag, including one with an empty name ("<>" or "< >").
    bool IsTag = false;
};

class TKXHtmlList {
  public:
    int Count() const { return int(FItems.size()); }
    const TKXtmlElement& Items(int index) const { return *FItems[size_t(index)]; }
    TKXtmlElement& Add();
    void Clear() { FItems.clear(); }

  private:
    std::vector<std::unique_ptr<TKXtmlElement>> FItems;
};

// Copies of fonts opened by <font>, <sup> and <sub>, closed again by their end tags.
class TKXHtmlFontStack {
  public:
    TKXHtmlFontStack();
    ~TKXHtmlFontStack();
    TKXHtmlFontStack(const TKXHtmlFontStack&) = delete;
    TKXHtmlFontStack& operator=(const TKXHtmlFontStack&) = delete;

    void Push(const TFont& font);
    // The last copy, now owned by the caller; null when the stack is empty.
    std::unique_ptr<TFont> Pop();
    int Count() const { return int(FFonts.size()); }

  private:
    std::vector<std::unique_ptr<TFont>> FFonts;
};

// Clears `list` and fills it with the tags and text runs of `text`, in order.
void KXParseHtmlText(std::string_view text, TKXHtmlList& list);

// Changes `font` as the tag says; text runs and unknown tags change nothing. `scale` is the
// device scale of a font size (1 for layout). With a recorder, opening tags are recorded and a
// closing tag removes its opening one, so that the open tags can be written again later.
void KXApplyHtmlTag(TFont& font, const TKXtmlElement& element, TKXHtmlFontStack& stack, double scale,
                    TStrings* recorder);

// A colour attribute: "#RRGGBB", or a colour name with or without "cl"; black when unknown.
TColor KXHtmlColor(std::string_view value);

// Whether `piece` is one of the closing punctuation marks that may not begin a line.
bool KXIsLineStartMark(std::string_view piece);

struct TKXWrapOptions {
    int MaxWidth = 0;       // pixels
    int LineSpacing = 0;    // pixels
    bool WordBreak = false; // the line-start rule
    bool CharWrap = false;
    bool AllowTags = false;
    bool ByWidth = true; // false: characters stacked one below the other, measured by height
    bool WrapMarks = false;
};

// Appends the wrapped lines of `input` to `output` and answers their total height in pixels.
int KXWrapMemo(const TStrings& input, TStrings& output, TCanvas& canvas, const TKXWrapOptions& options);

// Text extents on a canvas, remembered per font, character spacing and device resolution, so a
// text that recurs (a long list of short memos) is measured once.
int KXCachedTextWidth(TCanvas& canvas, std::string_view text);
int KXCachedTextHeight(TCanvas& canvas, std::string_view text);

// Work done by the measuring cache since the last reset, for benchmarks.
struct TKXMeasureStats {
    int64_t Lookups = 0;
    int64_t Measured = 0;    // lookups that had to measure on the canvas
    int64_t Nanoseconds = 0; // time spent measuring on the canvas
};
TKXMeasureStats& KXMeasureStats();
void KXClearMeasureCache();
