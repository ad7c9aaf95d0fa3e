#include "output/controls/designer_ruler.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The ruler's band is 13 pixels thick and centred: in a 29 pixel high ruler rows 8 to 20.
constexpr int RulerHeight = 29;
constexpr int BandTop = 8;

QImage Grab(TKXDesignerRuler& ruler) {
    return ruler.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool IsInk(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 128;
}

// The rows of column x inside the band that carry ink.
int TickLength(const QImage& image, int x) {
    int length = 0;
    while (length < 13 && IsInk(image, x, BandTop + length))
        ++length;
    return length;
}

// The label as the ruler would draw it alone, to compare with the grabbed pixels.
QImage LabelPicture(const QString& text, const QSize& size, int x, int y) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font("Small Fonts");
    font.setPixelSize(8);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    painter.drawText(QRect(x, y, metrics.horizontalAdvance(text) + 1, metrics.height()),
                     Qt::AlignLeft | Qt::AlignTop, text);
    return image;
}

bool LabelDrawnAt(const QImage& ruler, const QString& text, int tickX) {
    const QFontMetrics metrics([] {
        QFont f("Small Fonts");
        f.setPixelSize(8);
        return f;
    }());
    const QRect area(tickX + 2, BandTop, metrics.horizontalAdvance(text) + 1, 13);
    const QImage expected =
        LabelPicture(text, ruler.size(), tickX + 2, RulerHeight - BandTop - metrics.height());
    // Rows under the quarter-long ticks, which may cross a label.
    for (int y = area.top() + 4; y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (IsInk(ruler, x, y) != IsInk(expected, x, y)) return false;
    return true;
}

struct TickCase {
    TKXUnitType units;
    double zoom;
    int labelTick;       // the x of the first labelled tick after 0
    QString firstLabel;  // its label
    QString secondLabel; // the label two label steps on
    int halfTick;        // a tick drawn half long, or -1
    int shortTick;       // a tick drawn a quarter long
};

TEST(DesignerRuler, TicksAndLabelsFollowTheUnit) {
    const TickCase cases[] = {
        {kxutScreenPixels, 1, 96, "96", "192", 48, 10},  {kxutScreenPixels, 2, 192, "96", "192", 96, 19},
        {kxutInches, 1, 96, "1", "2", 48, 12},           {kxutMillimeters, 1, 38, "10", "20", -1, 8},
        {kxutMMThousandths, 1, 38, "10k", "20k", -1, 8},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.units << " zoom " << c.zoom);
        TKXDesignerRuler ruler;
        ruler.SetUnits(c.units);
        ruler.Zoom = c.zoom;
        ruler.resize(420, RulerHeight);
        ruler.show();
        const QImage image = Grab(ruler);
        EXPECT_EQ(TickLength(image, c.labelTick), 13);
        EXPECT_TRUE(LabelDrawnAt(image, c.firstLabel, c.labelTick));
        const int second = static_cast<int>(std::nearbyint(2 * (c.labelTick == 38 ? 37.7953 : c.labelTick)));
        EXPECT_TRUE(LabelDrawnAt(image, c.secondLabel, second));
        if (c.halfTick >= 0) {
            EXPECT_EQ(TickLength(image, c.halfTick), 6);
        }
        EXPECT_EQ(TickLength(image, c.shortTick), 3);
        EXPECT_EQ(TickLength(image, c.shortTick + 3), 0); // between ticks the band is clear
    }
}

TEST(DesignerRuler, ScrollOffsetShiftsTheTicksAndNeverGoesNegative) {
    TKXDesignerRuler ruler;
    ruler.resize(300, RulerHeight);
    ruler.show();
    ruler.SetScrollOffset(-5);
    EXPECT_EQ(ruler.ScrollOffset(), 0);
    ruler.SetScrollOffset(48);
    const QImage image = Grab(ruler);
    EXPECT_EQ(TickLength(image, 48), 13); // the tick of 96 moved to 48
    EXPECT_TRUE(LabelDrawnAt(image, "96", 48));
    EXPECT_EQ(TickLength(image, 0), 6); // the half tick of 48 sits on the edge
}

TEST(DesignerRuler, GuideLineIsInvertedAndKeptInsideTheBand) {
    TKXDesignerRuler ruler;
    ruler.resize(300, RulerHeight);
    ruler.show();
    ruler.SetGuidePosition(150);
    const QImage image = Grab(ruler);
    EXPECT_EQ(TickLength(image, 150), 13);
    ruler.SetGuidePosition(-20);
    EXPECT_EQ(ruler.GuideX(), 0);
}

TEST(DesignerRuler, VerticalRulerWritesLabelsDownwards) {
    TKXDesignerRuler ruler;
    ruler.SetOrientation(1);
    ruler.resize(RulerHeight, 300);
    ruler.show();
    const QImage image = Grab(ruler);
    int ink = 0;
    for (int x = BandTop; x < BandTop + 13; ++x)
        ink += IsInk(image, x, 96);
    EXPECT_EQ(ink, 13); // the full tick of 96 runs across the band
    int labelRows = 0;
    for (int y = 98; y < 98 + 20; ++y)
        for (int x = BandTop; x < BandTop + 13; ++x)
            if (IsInk(image, x, y)) {
                ++labelRows;
                break;
            }
    EXPECT_GT(labelRows, 8); // two digits, one below the other
}

} // namespace
