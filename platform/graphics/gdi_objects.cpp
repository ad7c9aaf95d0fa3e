/*
 * Holds the state and change handling of fonts, pens and brushes, and the tables that publish
 * their properties by name. A property setter stores a value only when it differs from the current
 * one and then calls Changed, which runs OnChange. A font keeps separate fields; a pen and a brush
 * keep one value struct, and their setters edit a copy and pass it to SetData. Assign and
 * SetLogFont write the fields directly and notify once at the end, even when nothing differed.
 * Type descriptors and tables are function-local statics, built on first use.
 */
#include "platform/graphics/gdi_objects.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

const TTypeInfo& FontPitchType() {
    static const TTypeInfo type = EnumTypeInfo("TFontPitch", {"fpDefault", "fpVariable", "fpFixed"});
    return type;
}

const TTypeInfo& FontStyleType() {
    static const TTypeInfo type =
        EnumTypeInfo("TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
    return type;
}

// Calling FontStyleType() here makes sure the element type is built before the set type that
// refers to it.
const TTypeInfo& FontStylesType() {
    static const TTypeInfo type = SetTypeInfo("TFontStyles", FontStyleType());
    return type;
}

const TTypeInfo& PenStyleType() {
    static const TTypeInfo type = EnumTypeInfo(
        "TPenStyle", {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"});
    return type;
}

// The names follow TPenMode one for one; moving a name without its enumerator would make it stand
// for another mode.
const TTypeInfo& PenModeType() {
    static const TTypeInfo type =
        EnumTypeInfo("TPenMode", {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy",
                                  "pmMergePenNot", "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge",
                                  "pmNotMerge", "pmMask", "pmNotMask", "pmXor", "pmNotXor"});
    return type;
}

const TTypeInfo& BrushStyleType() {
    static const TTypeInfo type =
        EnumTypeInfo("TBrushStyle", {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                                     "bsBDiagonal", "bsCross", "bsDiagCross"});
    return type;
}

// The table handles the style set as a plain integer, fsBold in bit 0 up to fsStrikeOut in bit 3:
// bold with underline is 1 + 4 = 5.
int64_t StyleBits(const TFont& font) {
    return font.Style().Bits();
}
// FromBits drops bits beyond the four styles, so 0x1F becomes 0x0F.
void SetStyleBits(TFont& font, int64_t bits) {
    font.SetStyle(TFontStyles::FromBits(static_cast<uint8_t>(bits)));
}

// Size is marked as not stored because it is computed from Height, and SetSize itself ends in
// SetHeight. Escapement, orientation, character width and PixelsPerInch are not published.
const TPropTable& FontProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TFont>()
            .Property("Charset", TypeInfo::TFontCharset(), &TFont::Charset, &TFont::SetCharset)
            .Property("Color", TypeInfo::TColor(), &TFont::Color, &TFont::SetColor)
            .Property("Height", TypeInfo::Integer(), &TFont::Height, &TFont::SetHeight)
            .Property("Name", TypeInfo::TFontName(), &TFont::Name, &TFont::SetName)
            .Property("Pitch", FontPitchType(), &TFont::Pitch, &TFont::SetPitch)
            .Default(fpDefault)
            .Property("Size", TypeInfo::Integer(), &TFont::Size, &TFont::SetSize)
            .Stored(false)
            .Property("Style", FontStylesType(), &StyleBits, &SetStyleBits)
            .Build();
    return table;
}

// The defaults repeat the initial values in TPenData and have to stay in step with them.
const TPropTable& PenProperties() {
    static const TPropTable table = PropertyTableBuilder<TPen>()
                                        .Property("Color", TypeInfo::TColor(), &TPen::Color, &TPen::SetColor)
                                        .Default(clBlack)
                                        .Property("Mode", PenModeType(), &TPen::Mode, &TPen::SetMode)
                                        .Default(pmCopy)
                                        .Property("Style", PenStyleType(), &TPen::Style, &TPen::SetStyle)
                                        .Default(psSolid)
                                        .Property("Width", TypeInfo::Integer(), &TPen::Width, &TPen::SetWidth)
                                        .Default(1)
                                        .Build();
    return table;
}

// Color stands before Style because the two setters affect each other: SetColor turns a clear
// brush solid, so a clear style has to be set after the colour to last.
const TPropTable& BrushProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TBrush>()
            .Property("Color", TypeInfo::TColor(), &TBrush::Color, &TBrush::SetColor)
            .Default(clWhite)
            .Property("Style", BrushStyleType(), &TBrush::Style, &TBrush::SetStyle)
            .Default(bsSolid)
            .Build();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TGraphicsObject, TPersistent)
KX_DEFINE_CLASS(TFont, TGraphicsObject, FontProperties, &CreateInstance<TFont>)
KX_DEFINE_CLASS(TPen, TGraphicsObject, PenProperties, &CreateInstance<TPen>)
KX_DEFINE_CLASS(TBrush, TGraphicsObject, BrushProperties, &CreateInstance<TBrush>)

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    // Two 32-bit factors give at most 2 to the power 62, so neither the product nor the added half
    // overflows 64 bits.
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t half = std::llabs(c) / 2;
    // The sign is set aside so that adding half rounds away from zero on both sides: for -11 * 72
    // / 96 the magnitude is (792 + 48) / 96 = 8 and the result -8.
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

void TGraphicsObject::Changed() {
    if (OnChange) OnChange(this);
}

// --- TFont -----------------------------------------------------------------------------------

namespace {

// The class library's default font on the reference desktop: 8 points at 96 per inch.
constexpr int DefaultFontHeight = -11;

// A cast would not do: fpVariable is 1 and fpFixed 2, while VARIABLE_PITCH is 2 and FIXED_PITCH 1.
uint8_t PitchByte(TFontPitch pitch) {
    switch (pitch) {
    case fpFixed:
        return FIXED_PITCH;
    case fpVariable:
        return VARIABLE_PITCH;
    default:
        return DEFAULT_PITCH;
    }
}

// Only the low two bits hold the pitch. The rest of the byte is not kept, so 0x31 reads as fpFixed
// and GetLogFont later gives back plain 1.
TFontPitch PitchOfByte(uint8_t pitchAndFamily) {
    switch (pitchAndFamily & 3) {
    case FIXED_PITCH:
        return fpFixed;
    case VARIABLE_PITCH:
        return fpVariable;
    default:
        return fpDefault;
    }
}

} // namespace

namespace {

const AnsiString& DefaultFontName() {
    static const AnsiString name = KX_ANSI(DefaultFontNameUtf8);
    return name;
}

} // namespace

// The default name is converted once: every object read from a page makes fonts.
TFont::TFont() : FName(DefaultFontName()), FHeight(DefaultFontHeight) {}

// Copies the fields rather than calling the setters, which would clear escapement, orientation and
// width and notify for each property. The target keeps its own OnChange. A null source or another
// class goes to the base.
void TFont::Assign(const TPersistent* source) {
    const auto* font = dynamic_cast<const TFont*>(source);
    if (!font) {
        TGraphicsObject::Assign(source);
        return;
    }
    FName = font->FName;
    FHeight = font->FHeight;
    FStyle = font->FStyle;
    FColor = font->FColor;
    FCharset = font->FCharset;
    FPitch = font->FPitch;
    FPixelsPerInch = font->FPixelsPerInch;
    FEscapement = font->FEscapement;
    FOrientation = font->FOrientation;
    FWidth = font->FWidth;
    Changed();
}

// Setters call this before Changed, so that a listener asking for GetLogFont already sees the
// upright font of natural width.
void TFont::ResetLogFontExtras() {
    FEscapement = 0;
    FOrientation = 0;
    FWidth = 0;
}

// An empty name is ignored, and the font keeps the one it has.
void TFont::SetName(const AnsiString& value) {
    if (value.empty() || value == FName) return;
    FName = value;
    ResetLogFontExtras();
    Changed();
}

void TFont::SetHeight(int value) {
    value = std::max(value, -INT_MAX); // negatable, as SetSize keeps it
    if (value == FHeight) return;
    FHeight = value;
    ResetLogFontExtras();
    Changed();
}

// With the default height of -11 at 96 per inch this is -(-8) = 8 points. A positive cell height
// gives a negative size.
int TFont::Size() const {
    return -MulDiv(FHeight, 72, FPixelsPerInch);
}

// A size whose height does not fit an int (a damaged font record) takes the largest height
// there is: no such font can be drawn anyway, and the height must stay negatable.
void TFont::SetSize(int value) {
    // For 8 points at 96 per inch: 768 pixels, plus 36, divided by 72 is 11, so the height becomes
    // -11.
    const int64_t pixels = int64_t(value) * FPixelsPerInch;
    const int64_t height = -((pixels + (pixels < 0 ? -36 : 36)) / 72); // MulDiv's rounding, in 64 bits
    SetHeight(int(std::clamp<int64_t>(height, -INT_MAX, INT_MAX)));
}

void TFont::SetStyle(TFontStyles value) {
    if (value == FStyle) return;
    FStyle = value;
    ResetLogFontExtras();
    Changed();
}

// The colour is no part of the logical font, so the escapement, orientation and width stay.
void TFont::SetColor(TColor value) {
    if (value == FColor) return;
    FColor = value;
    Changed();
}

void TFont::SetCharset(TFontCharset value) {
    if (value == FCharset) return;
    FCharset = value;
    ResetLogFontExtras();
    Changed();
}

void TFont::SetPitch(TFontPitch value) {
    if (value == FPitch) return;
    FPitch = value;
    ResetLogFontExtras();
    Changed();
}

// Precision and quality fields keep their zero defaults. The weight is either 400 or 700, whatever
// weight SetLogFont was given.
TLogFont TFont::GetLogFont() const {
    TLogFont lf;
    lf.lfHeight = FHeight;
    lf.lfWidth = FWidth;
    lf.lfEscapement = FEscapement;
    lf.lfOrientation = FOrientation;
    lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = FStyle.Contains(fsItalic);
    lf.lfUnderline = FStyle.Contains(fsUnderline);
    lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
    lf.lfCharSet = FCharset;
    lf.lfPitchAndFamily = PitchByte(FPitch);
    lf.lfFaceName = FName;
    return lf;
}

// Weights from 700 up count as bold, so 900 comes back from GetLogFont as 700 and 600 as 400. The
// extras are stored here, which is why the resetting setters are not used. PixelsPerInch stays as
// it was.
void TFont::SetLogFont(const TLogFont& logFont) {
    TFontStyles style;
    if (logFont.lfWeight >= FW_BOLD) style.Include(fsBold);
    if (logFont.lfItalic) style.Include(fsItalic);
    if (logFont.lfUnderline) style.Include(fsUnderline);
    if (logFont.lfStrikeOut) style.Include(fsStrikeOut);
    FName = logFont.lfFaceName;
    FHeight = logFont.lfHeight;
    FStyle = style;
    FCharset = logFont.lfCharSet;
    FPitch = PitchOfByte(logFont.lfPitchAndFamily);
    FEscapement = logFont.lfEscapement;
    FOrientation = logFont.lfOrientation;
    FWidth = logFont.lfWidth;
    Changed();
}

// --- TPen ------------------------------------------------------------------------------------

void TPen::Assign(const TPersistent* source) {
    if (const auto* pen = dynamic_cast<const TPen*>(source)) {
        FData = pen->FData;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

// The single point where the pen's property setters store and notify; setting an equal value is
// silent.
void TPen::SetData(const TPenData& value) {
    if (value == FData) return;
    FData = value;
    Changed();
}

void TPen::SetColor(TColor value) {
    TPenData data = FData;
    data.Color = value;
    SetData(data);
}

void TPen::SetWidth(int value) {
    if (value < 0) return;
    TPenData data = FData;
    data.Width = value;
    SetData(data);
}

void TPen::SetStyle(TPenStyle value) {
    TPenData data = FData;
    data.Style = value;
    SetData(data);
}

void TPen::SetMode(TPenMode value) {
    TPenData data = FData;
    data.Mode = value;
    SetData(data);
}

void TPen::SetGeometric(bool value) {
    TPenData data = FData;
    data.Geometric = value;
    SetData(data);
}

void TPen::SetEndCap(TPenEndCap value) {
    TPenData data = FData;
    data.EndCap = value;
    SetData(data);
}

// --- TBrush ----------------------------------------------------------------------------------

void TBrush::Assign(const TPersistent* source) {
    // The bitmap pointer is copied, not the picture, so both brushes then rely on the same
    // borrowed graphic staying alive.
    if (const auto* brush = dynamic_cast<const TBrush*>(source)) {
        FData = brush->FData;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

// Bitmaps compare by pointer: setting the same graphic again after its pixels changed does not
// notify.
void TBrush::SetData(const TBrushData& value) {
    if (value == FData) return;
    FData = value;
    Changed();
}

// Colour and style change in one SetData call, giving one notification. Setting white on a clear
// white brush still notifies, because the style becomes solid.
void TBrush::SetColor(TColor value) {
    TBrushData data = FData;
    data.Color = value;
    if (data.Style == bsClear) data.Style = bsSolid;
    SetData(data);
}

// A clear brush takes white, so that a later solid style starts from white.
void TBrush::SetStyle(TBrushStyle value) {
    TBrushData data = FData;
    data.Style = value;
    if (value == bsClear) data.Color = clWhite;
    SetData(data);
}

// Null ends the pattern; Color and Style are kept meanwhile and apply again.
void TBrush::SetBitmap(const TGraphic* value) {
    TBrushData data = FData;
    data.Bitmap = value;
    SetData(data);
}

// Gives other classes the same descriptor object that the pen's own table uses.
const TTypeInfo& TypeInfo::TPenStyle() {
    return PenStyleType();
}
