// The barcode object's drawing: turned by each quarter angle it still reads as its value, it
// sizes itself to its bars, and text it cannot print leaves only background and frame.
#include "addin_support.h"
#include "addins/barcode/barcode_view.h"
#include "barcode_reader.h"
#include "platform/graphics/canvas.h"

#include <QTransform>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

// The object drawn on a white picture at 96 dpi, its rectangle at (20, 20).
QImage Drawn(TKXAsBarCodeView& view, int width, int height) {
    view.CornerMarks = false;
    view.SetspBounds(20, 20, width, height);
    QImage image(width + 40, height + 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    view.Draw(canvas);
    return image;
}

int DarkPixels(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

} // namespace

// Drawn at 0, 90, 180 and 270 degrees and turned back, the bars read as the value with its
// check digit; the human-readable text strip does not cut into the reading.
TEST(BarcodeView, EachAngleReadsBack) {
    for (int angle = 0; angle < 4; ++angle) {
        SCOPED_TRACE(angle * 90);
        TKXAsBarCodeView view;
        view.Memo().Clear();
        view.Memo().Add("590123412345");
        view.BarInfo().SetAngle(TKXAsBarCodeAngleType(angle));
        const bool upright = angle % 2 == 0;
        const QImage image = Drawn(view, upright ? 380 : 160, upright ? 160 : 380);
        image.save(QString("/tmp/kx_barcode_angle_%1.png").arg(angle * 90));
        const QImage turned = image.transformed(QTransform().rotate(angle * 90));
        EXPECT_EQ(ReadBarcodes(turned), QStringList{"5901234123457"});
    }
}

// AutoSize fits the side along the bars to them, frames and gaps: the width at 0 degrees, the
// height at 90 degrees.
TEST(BarcodeView, AutoSizeChangesTheSideAlongTheBars) {
    TKXAsBarCodeView view;
    view.SetAutoSize(true);
    view.BarInfo().Bar().Modul = 2;
    Drawn(view, 300, 100);
    const int gaps = 2 * view.GetspGap(0);
    EXPECT_EQ(view.GetspCoord(kxciWidth), 190 + gaps); // EAN-13 of "12345678": 95 modules of 2 pixels
    EXPECT_EQ(view.GetspCoord(kxciHeight), 100);

    view.BarInfo().SetAngle(kxat90);
    view.SetspBounds(20, 20, 100, 300);
    QImage image(200, 400, QImage::Format_RGB32);
    TCanvas canvas(&image);
    view.Draw(canvas);
    EXPECT_EQ(view.GetspCoord(kxciWidth), 100);
    EXPECT_EQ(view.GetspCoord(kxciHeight), 190 + 2 * view.GetspGap(1));
}

// Text the object cannot encode draws nothing but background and frame: an expression not yet
// evaluated, letters for a digits-only symbology, an empty memo. Text the symbology refuses
// otherwise falls back to the placeholder's bars.
TEST(BarcodeView, UnprintableTextDrawsNoBars) {
    for (const char* text : {"[Items.Code]", "12AB", ""}) {
        SCOPED_TRACE(text);
        TKXAsBarCodeView view;
        view.Memo().Clear();
        view.Memo().Add(text);
        EXPECT_EQ(DarkPixels(Drawn(view, 300, 100)), 0);
    }
    TKXAsBarCodeView refused;
    refused.Memo().Clear();
    refused.Memo().Add("12345678901234567"); // too long for EAN-13
    EXPECT_EQ(ReadBarcodes(Drawn(refused, 380, 160)), QStringList{"0000123456784"});
}

// EAN-13 prints its first digit left of the bars unless it is 0.
TEST(BarcodeView, Ean13LeadingZeroIsNotPrinted) {
    auto inkLeftOfBars = [](const char* text) {
        TKXAsBarCodeView view;
        view.Memo().Clear();
        view.Memo().Add(text);
        view.SetspGap(0, 20);
        const QImage image = Drawn(view, 230, 100);
        return DarkPixels(image.copy(20, 20, 18, 100));
    };
    EXPECT_GT(inkLeftOfBars("5901234123457"), 0);
    EXPECT_EQ(inkLeftOfBars("0012345678905"), 0);
}

// Code 39 has no lower case: "abc" falls back to the placeholder's bars and caption rather than
// printing the bars of "ABC" under "abc"; upper-case text reads back as itself.
TEST(BarcodeView, Code39LowerCaseFallsBackToThePlaceholder) {
    const std::pair<const char*, const char*> cases[] = {{"ABC-12", "ABC-12"}, {"abc", "12345678"}};
    for (const auto& [text, read] : cases) {
        SCOPED_TRACE(text);
        TKXAsBarCodeView view;
        view.BarInfo().Bar().Typ = bcCode39;
        view.BarInfo().Bar().Checksum = false;
        view.Memo().Clear();
        view.Memo().Add(text);
        const QImage image = Drawn(view, 420, 120);
        EXPECT_EQ(ReadBarcodes(image), QStringList{read});
        EXPECT_EQ(view.BarInfo().Bar().Text, read) << "the caption is the encoded text";
    }
}

// Widths out of all proportion in a stored layout (they would overflow the bar arithmetic) read
// as the nearest sensible ones, and the object draws.
TEST(BarcodeView, StoredModulAndRatioAreKeptInRange) {
    struct Case {
        int32_t Modul;
        double Ratio;
        int ModulRead;
        double RatioRead;
    };
    const Case cases[] = {{INT32_MAX, 3e38, 100, 10}, {-5, -1, 1, 1}, {0, std::nan(""), 1, 2}, {3, 2.5, 3, 2.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Modul);
        TKXAsBarCodeView stored;
        stored.BarInfo().Bar().Modul = c.Modul;
        stored.BarInfo().Bar().Ratio = c.Ratio;
        const std::string bytes = SavedBytes(stored);
        for (TBarcodeType type : {bcEAN13, bcCode39}) {
            TKXAsBarCodeView view;
            LoadBytes(view, bytes);
            EXPECT_EQ(view.BarInfo().Bar().Modul, c.ModulRead);
            EXPECT_DOUBLE_EQ(view.BarInfo().Bar().Ratio, c.RatioRead);
            view.BarInfo().Bar().Typ = type;
            Drawn(view, 300, 100);
        }
    }
}
