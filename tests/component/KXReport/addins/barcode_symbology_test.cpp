// The barcode component: each symbology encodes a value of its standard's examples with the
// check characters the standard computes, and the bars it draws read back as that value.
#include "addins/barcode/bar_component.h"
#include "addins/barcode/code128.h"
#include "barcode_reader.h"
#include "platform/graphics/canvas.h"

#include <zint.h>

#include <gtest/gtest.h>

namespace {

// The bars drawn at three pixels a module, 60 pixels long, with a quiet zone around them.
QImage Drawn(TAsBarcode& code) {
    code.Modul = 3;
    code.Height = 60;
    code.Left = 40;
    code.Top = 20;
    QImage image(code.Width() + 80, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    code.DrawBars(canvas);
    return image;
}

std::vector<int> ZintModules(int symbology, const std::string& data) {
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = symbology;
    EXPECT_LT(ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.data()), int(data.size())),
              ZINT_ERROR)
        << symbol->errtxt;
    std::vector<int> runs;
    bool bar = true;
    for (int column = 0; column < symbol->width;) {
        int end = column;
        while (end < symbol->width && ((symbol->encoded_data[0][end >> 3] >> (end & 7)) & 1) == bar)
            ++end;
        runs.push_back(end - column);
        column = end;
        bar = !bar;
    }
    ZBarcode_Delete(symbol);
    return runs;
}

struct Symbology {
    TBarcodeType Type;
    const char* Text;
    bool Checksum;
    const char* Read; // what a reader gets back; null where zbar reads no such symbology
};

// Values from the standards' and the usual references' examples; EAN and UPC read back with
// their check digits (zbar gives UPC as EAN-13), Codabar with the start and stop characters
// the object adds.
const Symbology Decodable[] = {
    {bcInterleaved2of5, "12345670", false, "12345670"},
    {bcInterleaved2of5, "123456789", true, "1234567895"}, // check digit 5
    {bcCode39, "CODE39", false, "CODE39"},
    {bcCode39Extended, "Ab", false, "A+B"}, // zbar reads the full-ASCII pair raw
    {bcCode128A, "ABC-123", false, "ABC-123"},
    {bcCode128B, "Wikipedia", false, "Wikipedia"},
    {bcCode128C, "12345678", false, "12345678"},
    {bcCode128C, "123", false, "0123"},
    {bcCode93, "TEST93", false, "TEST93"},
    {bcCode93Extended, "Test 93", false, "Test 93"},
    {bcCodabar, "40156", false, "A40156B"},
    {bcEAN8, "9638507", false, "96385074"},
    {bcEAN13, "590123412345", false, "5901234123457"},
    {bcEAN13, "4006381333931", false, "4006381333931"},
    {bcUPC_A, "03600029145", false, "0036000291452"}, // read as EAN-13
    {bcUPC_E0, "425261", false, "0042100005264"},     // read as the EAN-13 it expands to
    {bcEAN128A, "ABC12", false, "ABC12"},
    {bcEAN128B, "abc12", false, "abc12"},
    {bcEAN128C, "0112345678901231", false, "0112345678901231"},
};

} // namespace

TEST(BarcodeSymbology, DrawnBarsReadBackAsTheirValue) {
    for (const Symbology& c : Decodable) {
        SCOPED_TRACE(std::to_string(int(c.Type)) + " " + c.Text);
        TAsBarcode code;
        code.Typ = c.Type;
        code.Checksum = c.Checksum;
        code.Text = c.Text;
        EXPECT_EQ(ReadBarcodes(Drawn(code)).join(",").toStdString(), c.Read);
    }
}

// Check digits, and the widths the standards give at one pixel a module.
TEST(BarcodeSymbology, CheckDigitsAndWidths) {
    struct Case {
        TBarcodeType Type;
        const char* Text;
        const char* Encoded;
        int Width;
    };
    const Case cases[] = {
        {bcEAN8, "9638507", "96385074", 67},
        {bcEAN13, "590123412345", "5901234123457", 95},
        {bcEAN13, "12", "0000000000123", 95},
        {bcUPC_A, "03600029145", "036000291452", 95},
        {bcUPC_E0, "425261", "04252614", 51},
        {bcUPC_E1, "425261", "14252611", 51},
        {bcUPC_Supp2, "5", "05", 20},
        {bcUPC_Supp5, "52495", "52495", 47},
        {bcCode128C, "12345678", "12345678", 79}, // start, four pairs, check: 11 each; stop 13
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        TAsBarcode code;
        code.Typ = c.Type;
        code.Text = c.Text;
        EXPECT_EQ(code.EncodedText(), c.Encoded);
        EXPECT_EQ(code.Width(), c.Width);
    }
}

// POSTNET: five digits and the check digit that makes the sum a multiple of ten, two tall
// frame bars, each digit two tall and three short bars.
TEST(BarcodeSymbology, PostnetBarsHaveTwoHeights) {
    TAsBarcode code;
    code.Typ = bcPostNet;
    code.Text = "12345";
    int bars = 0, tall = 0;
    for (const TBarElement& element : code.Pattern()) {
        bars += element.Bar;
        tall += element.Bar && !element.Short;
    }
    EXPECT_EQ(bars, 32);
    EXPECT_EQ(tall, 14);
    EXPECT_EQ(code.Width(), 63);
}

// The two-width symbologies no reader here knows: narrow elements take Modul, wide ones
// Modul x Ratio, element for element as zint lays out the modules.
TEST(BarcodeSymbology, TwoWidthSymbologiesFollowModulAndRatio) {
    struct Case {
        TBarcodeType Type;
        int Symbology;
        const char* Text;
    };
    for (const Case& c :
         {Case{bcIndustrial2of5, BARCODE_C25IND, "1234"}, Case{bcMatrix2of5, BARCODE_C25STANDARD, "1234"},
          Case{bcMSI, BARCODE_MSI_PLESSEY, "1234"}}) {
        SCOPED_TRACE(c.Text);
        TAsBarcode code;
        code.Typ = c.Type;
        code.Checksum = false;
        code.Text = c.Text;
        code.Modul = 2;
        code.Ratio = 2.5;
        const std::vector<int> modules = ZintModules(c.Symbology, c.Text);
        const std::vector<TBarElement> pattern = code.Pattern();
        ASSERT_EQ(pattern.size(), modules.size());
        for (size_t i = 0; i < modules.size(); ++i)
            EXPECT_EQ(pattern[i].Width, modules[i] > 1 ? 5.0 : 2.0) << i;
    }
}

// Our Code 128 tables agree with zint's automatic Code 128 wherever zint must choose the same
// set: every printable character in set B, every digit pair in set C.
TEST(BarcodeSymbology, Code128AgreesWithZint) {
    std::string printable;
    for (char c = ' '; c < 127; ++c)
        printable += c;
    for (size_t i = 0; i < printable.size(); i += 8) {
        const std::string text = "a" + printable.substr(i, 8);
        EXPECT_EQ(KXCode128Modules(text, TCode128Set::B, false), ZintModules(BARCODE_CODE128B, text)) << text;
    }
    std::string pairs;
    for (int i = 0; i < 100; ++i)
        pairs += std::to_string(i / 10) + std::to_string(i % 10);
    for (size_t i = 0; i < pairs.size(); i += 20) {
        const std::string text = pairs.substr(i, 20);
        EXPECT_EQ(KXCode128Modules(text, TCode128Set::C, false), ZintModules(BARCODE_CODE128, text)) << text;
    }
}

// What the symbologies refuse raises, so that the object can fall back to its placeholder text.
TEST(BarcodeSymbology, UnencodableTextRaises) {
    struct Case {
        TBarcodeType Type;
        const char* Text;
    };
    for (const Case& c :
         {Case{bcEAN13, "12345678901234"}, Case{bcEAN13, "4006381333932"}, Case{bcCode128A, "abc"},
          Case{bcCode128C, "12a4"}, Case{bcCode93, "lower"}, Case{bcUPC_E0, "1234567"},
          Case{bcInterleaved2of5, "12.5"}, Case{bcCode39, "a\x01"}, Case{bcCode39, "abc"}}) {
        SCOPED_TRACE(c.Text);
        TAsBarcode code;
        code.Typ = c.Type;
        code.Text = c.Text;
        EXPECT_THROW(code.Pattern(), EBarcodeError);
    }
}
