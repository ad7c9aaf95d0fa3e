/*
 * Turns a barcode's type and text into bars and paints them on a canvas at a quarter-turn angle.
 * The text is checked and encoded either by the Code 128 encoder or, for the other types, by zint,
 * and both give the same list of alternating bar and gap widths in modules. Pattern scales that
 * list to drawing units, and Width and DrawBars add up its elements. Nothing is cached: each of
 * these calls encodes again from the current fields, and text that the type can't carry ends in an
 * EBarcodeError.
 */
#include "addins/barcode/bar_component.h"

#include "addins/barcode/code128.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/rtl_texts.h"
#include "core/base/resource_manager.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// What zint is asked to encode: the symbology, the prepared text and its option 2.
struct ZintRequest {
    int Symbology = 0;
    AnsiString Data;
    int Option2 = 0;
};

// Module widths alternating bar and gap (bar first), and which bars are tall (POSTNET).
struct Runs {
    std::vector<int> Widths;
    std::vector<bool> Tall;
    AnsiString Text;
};

// Empty text doesn't count as digits, so RequireDigits rejects it too.
bool IsDigits(const AnsiString& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

AnsiString RequireDigits(const AnsiString& text) {
    if (!IsDigits(text)) throw EBarcodeError(Format(KXLoadText(48313), {text}));
    return text;
}

// Text already at or over the length comes back unchanged: "42" padded to 5 gives "00042",
// "123456" stays as it is.
AnsiString PadLeft(const AnsiString& text, size_t length) {
    return text.size() < length ? AnsiString(length - text.size(), '0') + text : text;
}

// EAN and UPC take their data digits zero-padded to `dataLength`, or the data digits and the
// check digit, which zint then verifies.
ZintRequest EanRequest(const AnsiString& text, size_t dataLength, int symbology, int checkedSymbology) {
    // Checked before the padding, so that empty text throws instead of becoming a code of zeros.
    // For EAN-8, "123" becomes "0000123" and eight digits go to the symbology that verifies the
    // last one.
    RequireDigits(text);
    if (text.size() <= dataLength) return {symbology, PadLeft(text, dataLength), 0};
    if (text.size() == dataLength + 1) return {checkedSymbology, text, 0};
    throw EBarcodeError(Format(KXLoadText(48314), {text}));
}

// UPC-E: six digits after the number system digit, and optionally the check digit.
ZintRequest UpcERequest(const AnsiString& text, char numberSystem) {
    // Up to six digits get the number system digit put in front: "123" with system 0 becomes
    // "0000123". Seven or eight digits must already start with that digit.
    RequireDigits(text);
    if (text.size() <= 6) return {BARCODE_UPCE, numberSystem + PadLeft(text, 6), 0};
    if (text[0] != numberSystem)
        throw EBarcodeError(Format(KXLoadText(48315), {AnsiString(1, numberSystem)}));
    if (text.size() == 7) return {BARCODE_UPCE, text, 0};
    if (text.size() == 8) return {BARCODE_UPCE_CHK, text, 0};
    throw EBarcodeError(Format(KXLoadText(48314), {text}));
}

// The characters Code 39 and Code 93 encode without their full-ASCII extension; lower case is
// not among them.
bool BasicCharacters(const AnsiString& text) {
    // Empty text passes this test, as all_of holds for an empty range.
    static const std::string allowed = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
    return std::all_of(text.begin(), text.end(), [](char c) { return allowed.find(c) != std::string::npos; });
}

bool IsCodabarGuard(char c) {
    c = char(std::toupper(static_cast<unsigned char>(c)));
    return c >= 'A' && c <= 'D';
}

// Maps the barcode type to zint's symbology and checks the text first, so that most unsuitable
// input fails with a message from the resources rather than zint's own. The check digit option is
// 1 only when Checksum is on and the method is csmModulo10.
ZintRequest Request(const TAsBarcode& code) {
    const AnsiString& text = code.Text;
    const int check = code.Checksum && code.CheckSumMethod == csmModulo10 ? 1 : 0;
    switch (code.Typ) {
    case bcInterleaved2of5:
        return {BARCODE_C25INTER, RequireDigits(text), check};
    case bcIndustrial2of5:
        return {BARCODE_C25IND, RequireDigits(text), check};
    case bcMatrix2of5:
        return {BARCODE_C25STANDARD, RequireDigits(text), check};
    case bcCode39:
        if (!BasicCharacters(text)) throw EBarcodeError(Format(KXLoadText(48316), {"Code 39", text}));
        return {BARCODE_CODE39, text, check};
    case bcCode39Extended:
        return {BARCODE_EXCODE39, text, check};
    case bcCode93:
        if (!BasicCharacters(text)) throw EBarcodeError(Format(KXLoadText(48316), {"Code 93", text}));
        return {BARCODE_CODE93, text, 0};
    case bcCode93Extended:
        // Same symbology as plain Code 93; the two types differ only in that the plain one refuses
        // characters outside the basic set.
        return {BARCODE_CODE93, text, 0};
    case bcMSI:
        return {BARCODE_MSI_PLESSEY, RequireDigits(text), check};
    case bcPostNet:
        return {BARCODE_POSTNET, RequireDigits(text), 0};
    case bcCodabar:
        // Text without its own start and stop characters gets A and B.
        if (text.size() >= 2 && IsCodabarGuard(text.front()) && IsCodabarGuard(text.back()))
            return {BARCODE_CODABAR, text, check};
        return {BARCODE_CODABAR, "A" + text + "B", check};
    case bcEAN8:
        return EanRequest(text, 7, BARCODE_EANX, BARCODE_EANX_CHK);
    case bcEAN13:
        return EanRequest(text, 12, BARCODE_EANX, BARCODE_EANX_CHK);
    case bcUPC_A:
        return EanRequest(text, 11, BARCODE_UPCA, BARCODE_UPCA_CHK);
    case bcUPC_E0:
        return UpcERequest(text, '0');
    case bcUPC_E1:
        return UpcERequest(text, '1');
    case bcUPC_Supp2:
        if (text.size() > 2) throw EBarcodeError(Format(KXLoadText(48314), {text}));
        // The digit check runs inside the padding call, so empty text throws rather than turning
        // into "00".
        return {BARCODE_EANX, PadLeft(RequireDigits(text), 2), 0};
    case bcUPC_Supp5:
        if (text.size() > 5) throw EBarcodeError(Format(KXLoadText(48314), {text}));
        return {BARCODE_EANX, PadLeft(RequireDigits(text), 5), 0};
    default:
        throw EBarcodeError(Format(KXLoadText(48317), {int(code.Typ)}));
    }
}

// zint packs eight modules to a byte, lowest bit first: column 11 is bit 3 of byte 1.
bool ModuleSet(const zint_symbol& symbol, int row, int column) {
    return (symbol.encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

Runs ZintRuns(const ZintRequest& request) {
    // The deleter frees the symbol on each way out, including the throws below.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol) throw EBarcodeError(KXRtlText(rtltext::OutOfMemory));
    symbol->symbology = request.Symbology;
    symbol->option_2 = request.Option2;
    symbol->show_hrt = 1;
    const int result = ZBarcode_Encode(
        symbol.get(), reinterpret_cast<const unsigned char*>(request.Data.data()), int(request.Data.size()));
    // Results below ZINT_ERROR are warnings, and the symbol is still used.
    if (result >= ZINT_ERROR) throw EBarcodeError(symbol->errtxt);
    const int row = symbol->rows - 1; // POSTNET: row 0 marks the tall bars, row 1 all bars
    Runs runs;
    runs.Text = reinterpret_cast<const char*>(symbol->text);
    // The expected colour flips after each run, so even indexes are bars and odd ones gaps.
    // Modules 1101 give widths 2, 1, 1. A symbol starting with a gap would get a bar of width 0
    // first, which keeps that parity.
    bool bar = true;
    for (int column = 0; column < symbol->width;) {
        int end = column;
        while (end < symbol->width && ModuleSet(*symbol, row, end) == bar)
            ++end;
        runs.Widths.push_back(end - column);
        // Only a bar in a symbol of several rows can be tall; it is tall when row 0 is also set at
        // its first column.
        runs.Tall.push_back(bar && symbol->rows > 1 && ModuleSet(*symbol, 0, column));
        column = end;
        bar = !bar;
    }
    return runs;
}

// The index into the sets is the distance from the A member of the type's family, so A, B and C
// must stay consecutive in the enumeration, for the GS1 types as well.
Runs Code128Runs(const TAsBarcode& code) {
    const TCode128Set sets[] = {TCode128Set::A, TCode128Set::B, TCode128Set::C};
    const bool gs1 = code.Typ >= bcEAN128A;
    const int index = gs1 ? code.Typ - bcEAN128A : code.Typ - bcCode128A;
    if (sets[index] == TCode128Set::C) RequireDigits(code.Text);
    Runs runs;
    try {
        runs.Widths = KXCode128Modules(code.Text, sets[index], gs1);
    } catch (const Exception& error) {
        // Encoder errors are rethrown as EBarcodeError, so callers meet the same exception type as
        // on the zint path.
        throw EBarcodeError(error.Message());
    }
    runs.Tall.assign(runs.Widths.size(), false);
    runs.Text = code.Text;
    return runs;
}

bool IsCode128(TBarcodeType type) {
    return (type >= bcCode128A && type <= bcCode128C) || type >= bcEAN128A;
}

// Types whose elements are only narrow or wide, so that Ratio sets the wide width. The first
// comparison depends on the order of the enumeration: each type up to bcCode39Extended is
// included.
bool TwoWidths(TBarcodeType type) {
    return type <= bcCode39Extended || type == bcMSI || type == bcCodabar;
}

Runs EncodeRuns(const TAsBarcode& code) {
    return IsCode128(code.Typ) ? Code128Runs(code) : ZintRuns(Request(code));
}

} // namespace

// Has to agree with the types for which Request and Code128Runs call RequireDigits. The default
// case takes the whole range from bcEAN8 to bcUPC_Supp5, so a type inserted between them counts as
// digits only.
bool KXBarcodeDigitsOnly(TBarcodeType type) {
    switch (type) {
    case bcInterleaved2of5:
    case bcIndustrial2of5:
    case bcMatrix2of5:
    case bcCode128C:
    case bcMSI:
    case bcPostNet:
    case bcEAN128C:
        return true;
    default:
        return type >= bcEAN8 && type <= bcUPC_Supp5;
    }
}

// Here u runs along the code and v across it, both from the unturned top left corner. With length
// 100 and depth 40, the point (10, 0) at 90 degrees lands on (0, 90), so the code reads upwards.
TPoint KXTurnBarPoint(int u, int v, int angle, int length, int depth) {
    switch (angle) {
    case 90:
        return {v, length - u};
    case 180:
        return {length - u, depth - v};
    case 270:
        return {depth - v, u};
    default:
        return {u, v};
    }
}

TRect KXTurnBarRect(const TRect& rect, int angle, int length, int depth) {
    const TPoint a = KXTurnBarPoint(rect.Left, rect.Top, angle, length, depth);
    const TPoint b = KXTurnBarPoint(rect.Right, rect.Bottom, angle, length, depth);
    // Turning can swap the corners, so they are sorted again. With length 100 and depth 40 at 90
    // degrees, (10, 0)-(12, 40) maps to (0, 90) and (40, 88), giving (0, 88)-(40, 90).
    return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// Brings the angle into 0 to 270 and rounds it down to a quarter turn: -90 becomes 270, 135
// becomes 90. KXTurnBarPoint treats other values as unturned.
void TAsBarcode::SetAngle(int degrees) {
    degrees %= 360;
    if (degrees < 0) degrees += 360;
    FAngle = degrees / 90 * 90;
}

std::vector<TBarElement> TAsBarcode::Pattern() const {
    const Runs runs = EncodeRuns(*this);
    const bool twoWidths = TwoWidths(Typ);
    std::vector<TBarElement> elements;
    for (size_t i = 0; i < runs.Widths.size(); ++i) {
        const int modules = runs.Widths[i];
        TBarElement element;
        // For two-width types the encoder's module count only tells wide from narrow: with Modul 2
        // and Ratio 2.5 a wide element is 5, whether it had 2 or 3 modules. Other types scale with
        // the count.
        element.Width = twoWidths ? (modules > 1 ? Modul * Ratio : Modul) : double(Modul) * modules;
        element.Bar = i % 2 == 0;
        element.Short = Typ == bcPostNet && element.Bar && !runs.Tall[i];
        elements.push_back(element);
    }
    return elements;
}

AnsiString TAsBarcode::EncodedText() const {
    return EncodeRuns(*this).Text;
}

// Rounds the sum once, as DrawBars does for its length, so both agree on the size.
int TAsBarcode::Width() const {
    double width = 0;
    for (const TBarElement& element : Pattern())
        width += element.Width;
    return int(std::lround(width));
}

void TAsBarcode::DrawBars(TCanvas& canvas) const {
    const std::vector<TBarElement> pattern = Pattern();
    double total = 0;
    for (const TBarElement& element : pattern)
        total += element.Width;
    const int length = int(std::lround(total));
    // Takes a rectangle in unturned coordinates, turns it, and only then moves it by Left and Top.
    auto fill = [&](const TRect& along, TColor color) {
        TRect r = KXTurnBarRect(along, FAngle, length, Height);
        r = {r.Left + Left, r.Top + Top, r.Right + Left, r.Bottom + Top};
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(color);
        canvas.FillRect(r);
    };
    // The background goes first over the full area; gaps are then simply left unpainted.
    fill({0, 0, length, Height}, Color);
    double u = 0;
    for (const TBarElement& element : pattern) {
        // Edges are rounded from the running sum, so rounding errors don't pile up: two elements
        // of 2.5 cover 0 to 3 and 3 to 5, with no hole or overlap.
        const int start = int(std::lround(u));
        u += element.Width;
        if (!element.Bar) continue;
        // A short bar starts at half the height and reaches the same bottom edge as the tall ones.
        fill({start, element.Short ? Height / 2 : 0, int(std::lround(u)), Height}, ColorBar);
    }
}
