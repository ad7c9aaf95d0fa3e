#pragma once
// The barcode component: the settings of one linear barcode, its bar pattern for the current
// text, and the drawing of the bars. Patterns come from zint for most symbologies and from our
// own Code 128 encoder where a code set must be forced. Element widths follow Modul and Ratio:
// the two-width symbologies (2 of 5, Code 39, MSI, Codabar) draw narrow elements Modul wide and
// wide ones Modul x Ratio wide; the others draw each module Modul wide.
//
// Check characters: the optional ones (2 of 5, MSI: a modulo-10 digit; Code 39: modulo 43;
// Codabar: modulo 16) are added when Checksum is on and CheckSumMethod is csmModulo10; the
// mandatory ones (Code 93, Code 128, EAN/UPC, POSTNET) are always there.
#include "platform/graphics/types.h"
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/exceptions.h"

#include <cstdint>
#include <vector>

class TCanvas;

enum TBarcodeType : uint8_t {
    bcInterleaved2of5,
    bcIndustrial2of5,
    bcMatrix2of5,
    bcCode39,
    bcCode39Extended,
    bcCode128A,
    bcCode128B,
    bcCode128C,
    bcCode93,
    bcCode93Extended,
    bcMSI,
    bcPostNet,
    bcCodabar,
    bcEAN8,
    bcEAN13,
    bcUPC_A,
    bcUPC_E0,
    bcUPC_E1,
    bcUPC_Supp2,
    bcUPC_Supp5,
    bcEAN128A,
    bcEAN128B,
    bcEAN128C,
};
constexpr int KXBarcodeTypeCount = 23;

enum TCheckSumMethod : uint8_t { csmNone, csmModulo10 };

// Text a symbology cannot encode.
class EBarcodeError : public Exception {
  public:
    using Exception::Exception;
    const char* ClassName() const override { return "EBarcodeError"; }
};

// One element of the pattern: a bar or a gap, its width in pixels; POSTNET's short bars reach
// from the bottom to the middle.
struct TBarElement {
    double Width = 0;
    bool Bar = false;
    bool Short = false;
};

// Whether the symbology encodes digits only.
bool KXBarcodeDigitsOnly(TBarcodeType type);

// A rectangle given along the bars (u from the pattern's start, v across from the bars' top
// end), turned by `angle` inside a picture whose unturned size is `length` along the bars and
// `depth` across them.
TRect KXTurnBarRect(const TRect& rect, int angle, int length, int depth);
// The same for one point.
TPoint KXTurnBarPoint(int u, int v, int angle, int length, int depth);

class TAsBarcode {
  public:
    int Height = 50; // bar length in pixels
    int Modul = 1;
    double Ratio = 2.0;
    TBarcodeType Typ = bcEAN13;
    bool Checksum = true;
    TCheckSumMethod CheckSumMethod = csmModulo10;
    TColor Color = 0xFFFFFF;
    TColor ColorBar = 0;
    int Left = 0, Top = 0;
    AnsiString Text;

    // 0, 90, 180 or 270 (counter-clockwise); other values are taken modulo 360 to the nearest
    // quarter below.
    int Angle() const { return FAngle; }
    void SetAngle(int degrees);

    // The pattern of Text; raises EBarcodeError for text the symbology cannot encode.
    std::vector<TBarElement> Pattern() const;
    // The text as encoded, check characters included (the digits under EAN and UPC bars).
    AnsiString EncodedText() const;
    // Pixels from the first to the last element; raises as Pattern.
    int Width() const;
    // The bars at Left, Top, Height long, turned by Angle about the pattern's start: the
    // rotated picture is Width x Height (0 and 180) or Height x Width (90 and 270) from
    // Left, Top. The gaps take Color, the bars ColorBar.
    void DrawBars(TCanvas& canvas) const;

  private:
    int FAngle = 0;
};
