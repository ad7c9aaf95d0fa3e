#pragma once
// Shared by the picture tests: fixture bytes, loading and saving graphics through streams, and
// reading back pixels drawn on a white image.
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphic.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <QImage>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace picture_fixtures {

inline AnsiString FixtureBytes(const std::string& name) {
    std::ifstream file(std::string(KX_TEST_FIXTURES) + "/graphics/" + name, std::ios::binary);
    return AnsiString(std::istreambuf_iterator<char>(file), {});
}

inline void LoadBytes(TGraphic& graphic, const AnsiString& bytes) {
    TStringStream stream(bytes);
    graphic.LoadFromStream(stream);
}

inline AnsiString SavedBytes(const TGraphic& graphic) {
    TStringStream stream;
    graphic.SaveToStream(stream);
    return stream.DataString();
}

// The graphic stretched into `rect` of a white image of the given size.
inline QImage Drawn(const TGraphic& graphic, int width, int height, const TRect& rect,
                    TCopyMode copyMode = cmSrcCopy) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    canvas.SetCopyMode(copyMode);
    canvas.StretchDraw(rect, &graphic);
    canvas.ReleaseHandle();
    return image;
}

// Loading `bad` into a graphic holding `good` raises EReadError (short data) or
// EInvalidGraphic and leaves `good` in place.
inline void ExpectLoadFails(TGraphic& graphic, const AnsiString& good, const AnsiString& bad,
                            bool readError) {
    LoadBytes(graphic, good);
    if (readError)
        EXPECT_THROW(LoadBytes(graphic, bad), EReadError);
    else
        EXPECT_THROW(LoadBytes(graphic, bad), EInvalidGraphic);
    EXPECT_EQ(SavedBytes(graphic), good);
}

// `good` cut off at every length, and with each byte set to 0xFF in turn: every form that a
// new G loads is handed to `use`.
template <class G, class Use> void ForEachDamagedThatLoads(const AnsiString& good, Use use) {
    for (size_t i = 0; i < 2 * good.size(); ++i) {
        AnsiString bytes = i % 2 ? good : good.substr(0, i / 2);
        if (i % 2) bytes[i / 2] = '\xFF';
        G graphic;
        try {
            LoadBytes(graphic, bytes);
        } catch (const Exception&) {
            continue;
        }
        use(graphic);
    }
}

// A pixel as a colour value 0x00BBGGRR.
inline TColor PixelAt(const QImage& image, int x, int y) {
    QRgb p = image.pixel(x, y);
    return qRed(p) | qGreen(p) << 8 | qBlue(p) << 16;
}

} // namespace picture_fixtures
