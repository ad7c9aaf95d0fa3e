#pragma once
// The drawing tools of a canvas: font, pen and brush. Each tells its owner about every change
// through OnChange, so that a canvas picks up a new colour or size before it next draws.
#include "platform/graphics/types.h"
#include "platform/rtl/object.h"
#include "platform/rtl/typinfo.h"

#include <cstdint>

class TGraphic;

// The logical font description of the device layer (what a font handle stands for): heights
// in pixels of the device it is used on, escapement and orientation in tenths of a degree
// counter-clockwise, lfWidth the average character width (0 = the font's own).
struct TLogFont {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    AnsiString lfFaceName;
    friend bool operator==(const TLogFont&, const TLogFont&) = default;
};

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr uint8_t DEFAULT_PITCH = 0;
constexpr uint8_t FIXED_PITCH = 1;
constexpr uint8_t VARIABLE_PITCH = 2;

using TFontCharset = uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;
constexpr TFontCharset SHIFTJIS_CHARSET = 128;
constexpr TFontCharset HANGEUL_CHARSET = 129;
constexpr TFontCharset GB2312_CHARSET = 134;
constexpr TFontCharset CHINESEBIG5_CHARSET = 136;
constexpr TFontCharset OEM_CHARSET = 255;

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

// The name of a new font (the class library's default), in UTF-8.
inline constexpr char DefaultFontNameUtf8[] = "宋体";

// A set of font styles; element n is bit n, as the class library stores the set.
class TFontStyles {
  public:
    constexpr TFontStyles() = default;
    constexpr TFontStyles(std::initializer_list<TFontStyle> styles) {
        for (TFontStyle style : styles)
            FBits |= Bit(style);
    }
    static constexpr TFontStyles FromBits(uint8_t bits) {
        TFontStyles result;
        result.FBits = bits & 0x0F;
        return result;
    }
    constexpr uint8_t Bits() const { return FBits; }
    constexpr bool Contains(TFontStyle style) const { return (FBits & Bit(style)) != 0; }
    constexpr void Include(TFontStyle style) { FBits |= Bit(style); }
    constexpr void Exclude(TFontStyle style) { FBits &= static_cast<uint8_t>(~Bit(style)); }
    constexpr bool Empty() const { return FBits == 0; }
    friend constexpr bool operator==(TFontStyles, TFontStyles) = default;

  private:
    static constexpr uint8_t Bit(TFontStyle style) { return static_cast<uint8_t>(1u << style); }
    uint8_t FBits = 0;
};

enum TFontPitch { fpDefault, fpVariable, fpFixed };

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// Binary raster operations of pens, in the class library's order (stored as bytes in layouts).
enum TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};
// How the ends of a wide line look: a plain pen has round ends; a geometric pen may ask for
// square ends (reaching half the width beyond the end point) or flat ones.
enum TPenEndCap { pecRound, pecSquare, pecFlat };

enum TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

// Windows' MulDiv: a * b / c rounded half away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

// The common base: a change notification for the owner.
class TGraphicsObject : public TPersistent {
    KX_CLASS(TGraphicsObject)
  public:
    TNotifyEvent OnChange;

  protected:
    virtual void Changed();
};

class TFont : public TGraphicsObject {
    KX_CLASS(TFont)
  public:
    TFont();

    void Assign(const TPersistent* source) override;

    const AnsiString& Name() const { return FName; }
    void SetName(const AnsiString& value);
    // Negative: the character height (em size) in pixels; positive: the cell height.
    int Height() const { return FHeight; }
    void SetHeight(int value);
    // Points, through PixelsPerInch: Size = -MulDiv(Height, 72, PixelsPerInch).
    int Size() const;
    void SetSize(int value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch value);
    // The resolution that Size converts at; changing it keeps Height.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int value) { FPixelsPerInch = value; }

    // The logical font the properties describe, with the escapement, orientation and
    // character width of the last SetLogFont. Changing the name, height, style, character set
    // or pitch makes a new upright font of natural width, as a new font handle would.
    TLogFont GetLogFont() const;
    // Takes every property from a logical font (the colour stays).
    void SetLogFont(const TLogFont& logFont);

  private:
    void ResetLogFontExtras();

    AnsiString FName;
    int FHeight;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    TFontCharset FCharset = DEFAULT_CHARSET;
    TFontPitch FPitch = fpDefault;
    int FPixelsPerInch = 96;
    int FEscapement = 0;
    int FOrientation = 0;
    int FWidth = 0;
};

// Everything a pen draws with, as a value (canvases keep and record it in this form).
struct TPenData {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;
    bool Geometric = false;
    TPenEndCap EndCap = pecRound;
    friend bool operator==(const TPenData&, const TPenData&) = default;
};

class TPen : public TGraphicsObject {
    KX_CLASS(TPen)
  public:
    void Assign(const TPersistent* source) override;

    TColor Color() const { return FData.Color; }
    void SetColor(TColor value);
    // Device pixels; 0 and 1 both draw one pixel wide. Negative values are ignored.
    int Width() const { return FData.Width; }
    void SetWidth(int value);
    TPenStyle Style() const { return FData.Style; }
    void SetStyle(TPenStyle value);
    TPenMode Mode() const { return FData.Mode; }
    void SetMode(TPenMode value);
    // A geometric pen draws its dash styles at any width (a plain pen wider than one pixel
    // draws them solid) with the end caps of EndCap.
    bool Geometric() const { return FData.Geometric; }
    void SetGeometric(bool value);
    TPenEndCap EndCap() const { return FData.EndCap; }
    void SetEndCap(TPenEndCap value);

    const TPenData& Data() const { return FData; }
    void SetData(const TPenData& value);

  private:
    TPenData FData;
};

struct TBrushData {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    const TGraphic* Bitmap = nullptr; // pattern brush when set (not owned)
    friend bool operator==(const TBrushData&, const TBrushData&) = default;
};

class TBrush : public TGraphicsObject {
    KX_CLASS(TBrush)
  public:
    void Assign(const TPersistent* source) override;

    TColor Color() const { return FData.Color; }
    // A colour makes a clear brush solid, as the class library did.
    void SetColor(TColor value);
    TBrushStyle Style() const { return FData.Style; }
    void SetStyle(TBrushStyle value);
    // An 8 x 8 pattern bitmap (its top-left 8 x 8 pixels are used); borrowed, not owned.
    // While set, it replaces Style.
    const TGraphic* Bitmap() const { return FData.Bitmap; }
    void SetBitmap(const TGraphic* value);

    const TBrushData& Data() const { return FData; }
    void SetData(const TBrushData& value);

  private:
    TBrushData FData;
};

// The pen style type, shared by every class that publishes a pen style.
namespace TypeInfo {
const TTypeInfo& TPenStyle();
} // namespace TypeInfo
