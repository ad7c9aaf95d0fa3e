// The data components on a dialog page draw with a glyph each, so that a connection, a table
// and a query can be told apart. The drawn row is saved as data-components.png in the test's
// working folder (the build folder) to be looked at.
#include "data/ado/ado_components.h"
#include "data/remote/remote_components.h"
#include "data_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"

#include <QDir>
#include <QImage>

#include <functional>
#include <memory>
#include <set>

namespace {

template <class T> std::unique_ptr<TKXDialogComponent> Make() {
    return std::make_unique<T>();
}

// The pixels of the 24 x 24 glyph drawn at the component's left + 2, top + 2.
std::vector<QRgb> GlyphPixels(const QImage& image, int left, int top) {
    std::vector<QRgb> pixels;
    for (int y = top + 2; y < top + 26; ++y)
        for (int x = left + 2; x < left + 26; ++x)
            pixels.push_back(image.pixel(x, y));
    return pixels;
}

} // namespace

TEST(DataComponentGlyphs, EachComponentDrawsItsOwnGlyph) {
    StartDataComponents();
    const std::function<std::unique_ptr<TKXDialogComponent>()> makers[] = {
        Make<TKXDADODatabase>,    Make<TKXDADOTable>,         Make<TKXDADOQuery>,
        Make<TKXDDCOMConnection>, Make<TKXDSocketConnection>, Make<TKXDClientDataSet>,
    };
    QImage image(10 + 40 * int(std::size(makers)), 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    std::set<std::vector<QRgb>> glyphs;
    const QRgb face = ColorToQColor(clBtnFace).rgb();
    for (size_t i = 0; i < std::size(makers); ++i) {
        std::unique_ptr<TKXDialogComponent> component = makers[i]();
        SCOPED_TRACE(component->ClassName());
        const int left = 10 + 40 * int(i);
        component->SetspBounds(left, 10, 28, 28);
        component->Draw(canvas);
        const std::vector<QRgb> pixels = GlyphPixels(image, left, 10);
        const auto drawn = std::count_if(pixels.begin(), pixels.end(), [&](QRgb p) { return p != face; });
        EXPECT_GT(drawn, 60) << "a blank square";
        glyphs.insert(pixels);
    }
    EXPECT_EQ(glyphs.size(), std::size(makers)) << "two components look the same";
    image.save(QDir::current().filePath("data-components.png"));
}
