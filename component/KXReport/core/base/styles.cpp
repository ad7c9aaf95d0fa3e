/*
 * Implements the appearance objects of a report: conditional highlight, frame line, shadow and the
 * list of named text styles. A property table per value class connects its fields and accessors to
 * the published-property system, and the width accessors convert between stored thousandths of a
 * millimetre and the owner view's unit. A style list owns its styles and stores them as a version
 * word, a count and one record per style; ReadStyle and WriteStyle must keep the same field order.
 * After a change to the styles, RefreshMemos hands the list's owner to one process-wide handler,
 * which has to be installed beforehand for the call to have an effect.
 */
#include "core/base/styles.h"

#include "core/base/bracket_scanner.h"
#include "core/base/font_sizes.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/base/units.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/rtl_texts.h"

namespace {

// Number of the UI text that holds the default character set as a decimal number; the TKXTextStyle
// constructor parses it.
constexpr int DefaultCharsetText = 47337;
constexpr int DefaultStyleFontSize = 10;
// A style with an empty name and an empty font name: two lengths, two alignment bytes, the rest
// of the font record (14 bytes), colour, width, height and the format record.
constexpr int64_t MinStyleRecordSize = 2 + 2 + 14 + 12 + int64_t(sizeof(TKXDisplayFormat));

// Returned by reference so that KXSetRefreshMemosHandler and RefreshMemos share one variable. As a
// function-local static it is already null-initialised when code running during static
// initialisation installs a handler.
TKXRefreshMemosHandler& RefreshHandler() {
    static TKXRefreshMemosHandler handler = nullptr;
    return handler;
}

// The frame-line and shadow widths share the published-unit rule.
double PublishedWidth(int32_t width, const TKXCustomView* owner) {
    return KXToUnits(width, KXPublishedUnits(owner));
}

// The reverse of PublishedWidth. The two conversion functions take the unit and the value in
// opposite order, so the arguments cannot simply be copied from one to the other.
int32_t StoredWidth(double value, const TKXCustomView* owner) {
    return KXFromUnits(KXPublishedUnits(owner), value);
}

// Thousandths of a millimetre to screen pixels: the default widths 265 and 1058 in styles.h stand
// for one and four pixels.
int WholePixels(int32_t length) {
    return KXUnitsToPixels(kxutMMThousandths, length);
}

// Color and Condition are bound straight to the fields. Font goes through SetFont, which copies
// the given font's contents, so the highlight keeps its own font object and the caller keeps his.
const TPropTable& HighlightProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TKXHighlight>()
            .Property("Color", TypeInfo::TColor(), &TKXHighlight::Color, &TKXHighlight::Color)
            .Property("Condition", TypeInfo::String(), &TKXHighlight::Condition, &TKXHighlight::Condition)
            .Object("Font", &TKXHighlight::Font, &TKXHighlight::SetFont)
            .Build();
    return table;
}

// Style is written through SetStyle, so choosing a style by property also drops a kept unknown
// style byte. Width passes through the unit conversion in both directions.
const TPropTable& FrameLineProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TKXFrameLine>()
            .Property("Visible", TypeInfo::Boolean(), &TKXFrameLine::Visible, &TKXFrameLine::Visible)
            .Property("Style", TypeInfo::TPenStyle(), &TKXFrameLine::Style, &TKXFrameLine::SetStyle)
            .Property("Color", TypeInfo::TColor(), &TKXFrameLine::Color, &TKXFrameLine::Color)
            .Property("Width", TypeInfo::Extended(), &TKXFrameLine::Width, &TKXFrameLine::SetWidth)
            .Property("DoubleFrame", TypeInfo::Boolean(), &TKXFrameLine::DoubleFrame,
                      &TKXFrameLine::DoubleFrame)
            .Build();
    return table;
}

const TPropTable& ShadowStyleProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TKXShadowStyle>()
            .Property("Visible", TypeInfo::Boolean(), &TKXShadowStyle::Visible, &TKXShadowStyle::Visible)
            .Property("Color", TypeInfo::TColor(), &TKXShadowStyle::Color, &TKXShadowStyle::Color)
            .Property("Width", TypeInfo::Extended(), &TKXShadowStyle::Width, &TKXShadowStyle::SetWidth)
            .Build();
    return table;
}

// DisplayFormat, mmWidth and mmHeight are not published here; they travel only through Assign and
// the binary record.
const TPropTable& TextStyleProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TKXTextStyle>()
            .Property("StyleName", TypeInfo::String(), &TKXTextStyle::StyleName, &TKXTextStyle::StyleName)
            .Object("Font", &TKXTextStyle::Font, &TKXTextStyle::SetFont)
            .Property("HAlign", TypeInfo::TKXHAlign(), &TKXTextStyle::HAlign, &TKXTextStyle::HAlign)
            .Property("VAlign", TypeInfo::TKXVAlign(), &TKXTextStyle::VAlign, &TKXTextStyle::VAlign)
            .Property("FillColor", TypeInfo::TColor(), &TKXTextStyle::FillColor, &TKXTextStyle::FillColor)
            .Build();
    return table;
}

// Reads the fields in exactly the order WriteStyle writes them. The alignment bytes are cast
// without a range check, because the enums have a fixed one-byte type and unnamed values are to
// survive a load and save.
void ReadStyle(TStream& stream, TKXTextStyle& style) {
    style.StyleName = KXReadString(stream);
    style.HAlign = TKXHAlign(KXReadByte(stream));
    style.VAlign = TKXVAlign(KXReadByte(stream));
    KXReadFont(stream, *style.Font());
    style.FillColor = KXReadInteger(stream);
    style.mmWidth = KXReadInteger(stream);
    style.mmHeight = KXReadInteger(stream);
    // The format record is stored as its raw memory image, so any change to the layout or size of
    // TKXDisplayFormat changes the file format, and MinStyleRecordSize with it.
    stream.ReadBuffer(&style.DisplayFormat, sizeof(style.DisplayFormat));
}

void WriteStyle(TStream& stream, const TKXTextStyle& style) {
    KXWriteString(stream, style.StyleName);
    KXWriteByte(stream, uint8_t(style.HAlign));
    KXWriteByte(stream, uint8_t(style.VAlign));
    KXWriteFont(stream, *style.Font());
    KXWriteInteger(stream, int32_t(style.FillColor));
    KXWriteInteger(stream, style.mmWidth);
    KXWriteInteger(stream, style.mmHeight);
    stream.WriteBuffer(&style.DisplayFormat, sizeof(style.DisplayFormat));
}

} // namespace

// The names stand in the order of the enumerators, so that kxhRight, with value 2, is the third; a
// new enumerator needs its name at the same place.
const TTypeInfo& TypeInfo::TKXHAlign() {
    static const TTypeInfo type = EnumTypeInfo("TKXHAlign", {"kxhLeft", "kxhCenter", "kxhRight", "kxhEuqal"});
    return type;
}

const TTypeInfo& TypeInfo::TKXVAlign() {
    static const TTypeInfo type = EnumTypeInfo("TKXVAlign", {"kxvTop", "kxvCenter", "kxvBottom"});
    return type;
}

// The four value classes are registered with a property table and a function that creates them;
// the list class has neither.
KX_DEFINE_CLASS(TKXHighlight, TPersistent, HighlightProperties, CreateInstance<TKXHighlight>)
KX_DEFINE_CLASS(TKXFrameLine, TPersistent, FrameLineProperties, CreateInstance<TKXFrameLine>)
KX_DEFINE_CLASS(TKXShadowStyle, TPersistent, ShadowStyleProperties, CreateInstance<TKXShadowStyle>)
KX_DEFINE_CLASS(TKXTextStyle, TPersistent, TextStyleProperties, CreateInstance<TKXTextStyle>)
KX_DEFINE_CLASS(TKXTextStyles, TPersistent)

// --- TKXHighlight ------------------------------------------------------------------------------

TKXHighlight::TKXHighlight() = default;

// A source of another class, or null, fails the cast and is left to the base class.
void TKXHighlight::Assign(const TPersistent* source) {
    const auto* highlight = dynamic_cast<const TKXHighlight*>(source);
    if (!highlight) {
        TPersistent::Assign(source);
        return;
    }
    FFont.Assign(&highlight->FFont);
    Color = highlight->Color;
}

// --- TKXFrameLine ------------------------------------------------------------------------------

TKXFrameLine::TKXFrameLine(TKXCustomView* owner) : Owner(owner) {}

void TKXFrameLine::Assign(const TPersistent* source) {
    const auto* line = dynamic_cast<const TKXFrameLine*>(source);
    if (!line) {
        TPersistent::Assign(source);
        return;
    }
    Visible = line->Visible;
    // Style and the kept byte are copied as a pair. Going through SetStyle would clear the byte,
    // and the copy would save a plain solid line in its place.
    Style = line->Style;
    FUnknownStyle = line->FUnknownStyle;
    Color = line->Color;
    mmWidth = line->mmWidth;
    DoubleFrame = line->DoubleFrame;
}

void TKXFrameLine::SetStyle(TPenStyle value) {
    Style = value;
    FUnknownStyle = 0;
}

// Style is a public field and can change without SetStyle, so the kept byte counts only while the
// style is still solid. Example: a stored 200 loads as psSolid with 200 kept and is saved as 200;
// once Style is psDash, the value of psDash is saved.
uint8_t TKXFrameLine::StyleByte() const {
    return Style == psSolid && FUnknownStyle != 0 ? FUnknownStyle : uint8_t(Style);
}

void TKXFrameLine::SetStyleByte(uint8_t value) {
    const bool known = value <= psInsideFrame;
    SetStyle(known ? TPenStyle(value) : psSolid);
    // Has to follow SetStyle, which resets the kept byte to 0. An unknown value is above
    // psInsideFrame and so is never 0, which leaves 0 free to mean that nothing is kept.
    if (!known) FUnknownStyle = value;
}

double TKXFrameLine::Width() const {
    return PublishedWidth(mmWidth, Owner);
}

void TKXFrameLine::SetWidth(double value) {
    mmWidth = StoredWidth(value, Owner);
}

int TKXFrameLine::GetspWidth() const {
    return WholePixels(mmWidth);
}

void TKXFrameLine::SetspWidth(int pixels) {
    mmWidth = KXFromUnits(kxutScreenPixels, pixels);
}

// Comparing pixels instead of mmWidth makes two lines equal when their stored widths differ but
// come out as the same number of pixels.
bool TKXFrameLine::IsEqual(const TKXFrameLine& other) const {
    return Visible == other.Visible && Color == other.Color && GetspWidth() == other.GetspWidth() &&
           DoubleFrame == other.DoubleFrame;
}

// --- TKXShadowStyle ----------------------------------------------------------------------------

TKXShadowStyle::TKXShadowStyle(TKXCustomView* owner) : Owner(owner) {
    // Replaces the initial value from the class declaration by what the unit conversion yields for
    // four pixels.
    SetspWidth(4);
}

void TKXShadowStyle::Assign(const TPersistent* source) {
    const auto* shadow = dynamic_cast<const TKXShadowStyle*>(source);
    if (!shadow) {
        TPersistent::Assign(source);
        return;
    }
    Visible = shadow->Visible;
    Color = shadow->Color;
    mmWidth = shadow->mmWidth;
}

double TKXShadowStyle::Width() const {
    return PublishedWidth(mmWidth, Owner);
}

void TKXShadowStyle::SetWidth(double value) {
    mmWidth = StoredWidth(value, Owner);
}

int TKXShadowStyle::GetspWidth() const {
    return WholePixels(mmWidth);
}

void TKXShadowStyle::SetspWidth(int pixels) {
    mmWidth = KXFromUnits(kxutScreenPixels, pixels);
}

// --- TKXTextStyle ------------------------------------------------------------------------------

TKXTextStyle::TKXTextStyle(TKXTextStyles* collection)
    : FFont(std::make_unique<TFont>()), FCollection(collection) {
    FFont->SetName(KXDefaultFontName());
    FFont->SetSize(DefaultStyleFontSize);
    FFont->SetColor(clBlack);
    // A text that is missing or not a number falls back to DEFAULT_CHARSET.
    FFont->SetCharset(TFontCharset(StrToIntDef(KXLoadText(DefaultCharsetText), DEFAULT_CHARSET)));
}

// FCollection is not copied: the style stays in its own list. The name is copied, so assigning
// between two styles of one list leaves a duplicate, of which FindStyle returns the first.
void TKXTextStyle::Assign(const TPersistent* source) {
    const auto* style = dynamic_cast<const TKXTextStyle*>(source);
    if (!style) return;
    FFont->Assign(style->FFont.get());
    HAlign = style->HAlign;
    VAlign = style->VAlign;
    DisplayFormat = style->DisplayFormat;
    FillColor = style->FillColor;
    mmWidth = style->mmWidth;
    mmHeight = style->mmHeight;
    StyleName = style->StyleName;
}

// A style made by Add is already counted: the first one in an empty list finds a count of 1 and
// becomes "Style1". If "Style1" is taken, by this style too, the search goes on to "Style2".
// Without a collection the name is "Style0".
void TKXTextStyle::SetUniqueName() {
    int n = FCollection ? FCollection->Count() : 0;
    while (FCollection && FCollection->FindStyle("Style" + IntToStr(n)))
        ++n;
    StyleName = "Style" + IntToStr(n);
}

int TKXTextStyle::GetspSize(int index) const {
    return WholePixels(index == 0 ? mmWidth : mmHeight);
}

// --- TKXTextStyles -----------------------------------------------------------------------------

TKXTextStyles::~TKXTextStyles() = default;

void TKXTextStyles::Assign(const TPersistent* source) {
    const auto* styles = dynamic_cast<const TKXTextStyles*>(source);
    if (!styles) {
        TPersistent::Assign(source);
        return;
    }
    // Without this test, assigning a list to itself would clear the very styles the loop is about
    // to copy.
    if (styles == this) return;
    Clear();
    for (const auto& item : styles->FItems)
        Add()->Assign(item.get());
}

TKXTextStyle* TKXTextStyles::GetItem(int index) const {
    if (index < 0 || index >= Count()) throw EListError(KXRtlText(rtltext::ListIndex, {index}));
    return FItems[size_t(index)].get();
}

// The list owns the new style, whose name is empty until the caller sets one. Styles are held by
// pointer, so the result stays valid while the list grows, but not after Clear, Assign or
// LoadFromStream.
TKXTextStyle* TKXTextStyles::Add() {
    FItems.push_back(std::make_unique<TKXTextStyle>(this));
    return FItems.back().get();
}

void TKXTextStyles::Clear() {
    FItems.clear();
}

TKXTextStyle* TKXTextStyles::FindStyle(const AnsiString& name) const {
    for (const auto& item : FItems)
        if (KXSameText(item->StyleName, name)) return item.get();
    return nullptr;
}

// Does nothing for a list without an owner, such as the global styles. Neither Assign nor
// LoadFromStream calls it, so the caller does so after changing styles.
void TKXTextStyles::RefreshMemos() {
    if (FOwner && RefreshHandler()) RefreshHandler()(FOwner);
}

// The list changes only once the whole record has been read, so that a cut stream leaves the
// styles as they were.
void TKXTextStyles::LoadFromStream(TStream& stream) {
    // The version is not evaluated, but it must be consumed to reach the count.
    KXReadWord(stream); // version
    const int32_t count = KXReadInteger(stream);
    // Multiplied in 64 bits, since a large count would overflow 32. A damaged count raises here
    // instead of creating a huge number of styles first.
    KXRequireBytes(stream, int64_t(count) * MinStyleRecordSize);
    std::vector<std::unique_ptr<TKXTextStyle>> items;
    for (int32_t i = 0; i < count; ++i) {
        items.push_back(std::make_unique<TKXTextStyle>(this));
        ReadStyle(stream, *items.back());
    }
    // Destroys the previous styles, so pointers obtained from the list earlier become invalid.
    FItems = std::move(items);
}

void TKXTextStyles::SaveToStream(TStream& stream) const {
    KXWriteWord(stream, 0);
    KXWriteInteger(stream, Count());
    for (const auto& item : FItems)
        WriteStyle(stream, *item);
}

// A later call replaces the earlier handler for all lists; null turns refreshing off.
void KXSetRefreshMemosHandler(TKXRefreshMemosHandler handler) {
    RefreshHandler() = handler;
}
