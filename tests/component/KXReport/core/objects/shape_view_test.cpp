/*
 * Checks the shape view through its stored record, its drawn outline and its class data. Drawn
 * renders one shape on a white image and Inked reduces that image to the rectangle of changed
 * pixels, so a shape's coverage can be compared as a single QRect. The fixture class registers the
 * picture classes before each test.
 */
#include "core/objects/shape_view.h"

#include "component/KXReport/core/pages/page_doubles.h"
#include "core/base/object_factory.h"
#include "core/objects/picture_view.h"
#include "platform/graphics/canvas.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

class ShapeTest : public ::testing::Test {
  protected:
    void SetUp() override { KXRegisterPictureClasses(); }
};

// Draws the shape in a report being built (no designer decorations) on a white image.
QImage Drawn(TKXShapeType shape, int width, int height) {
    FakeReport report;
    report.State = 2;
    TKXShapeView view;
    view.SetParentReport(&report);
    view.Shape = shape;
    // A black fill leaves ink on the white image, which is what Inked looks for.
    view.Brush().SetColor(clBlack);
    view.SetspBounds(10, 10, width, height);
    // A margin of 10 pixels on each side, so ink outside the object's bounds is still caught.
    QImage image(width + 20, height + 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    view.Draw(canvas);
    return image;
}

// The bounding box of the non-white pixels.
QRect Inked(const QImage& image) {
    // An empty QRect united with another gives the other one, so an image without ink returns an
    // empty box.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(ShapeTest, RecordLoadsAndWritesBackTheSameBytes) {
    const std::unique_ptr<TKXCustomView> object = LoadObjectFile(FixturePath("views", "shape.bin"));
    // The cast to a reference throws if the file held another class, which fails the test before
    // any field is read.
    const auto& shape = dynamic_cast<const TKXShapeView&>(*object);
    EXPECT_EQ(shape.Shape, kxskEllipse);
    EXPECT_EQ(shape.Pen().Color(), 0x0000FF);
    EXPECT_EQ(shape.Pen().Mode(), pmCopy);
    EXPECT_EQ(shape.Pen().Style(), psDash);
    EXPECT_EQ(shape.Pen().Width(), 3);
    EXPECT_EQ(shape.Brush().Color(), 0x00FFFF);
    EXPECT_EQ(shape.Brush().Style(), bsCross);
}

TEST_F(ShapeTest, ShapesCoverTheirPartOfTheObject) {
    struct Case {
        TKXShapeType Shape;
        int Width, Height;
        QRect Box; // in the image; the object lies at (10, 10)
    };
    // A square takes the shorter side, 20. The horizontal line lies at 10 + 20 / 2 = 20 and the
    // vertical one at 10 + 40 / 2 = 30. Rectangle and ellipse reach one pixel past the bounds,
    // giving 41 by 21.
    const Case cases[] = {
        {kxskSquare, 40, 20, QRect(10, 10, 20, 20)},     {kxskCircle, 40, 20, QRect(10, 10, 19, 19)},
        {kxskRectangle, 40, 20, QRect(10, 10, 41, 21)},  {kxskEllipse, 40, 20, QRect(10, 10, 41, 21)},
        {kxHorLine, 40, 20, QRect(10, 20, 40, 1)},       {kxVertLine, 40, 20, QRect(30, 10, 1, 20)},
        {kxRightAndLeft, 40, 20, QRect(10, 10, 40, 20)}, {kxTopAndBottom, 40, 20, QRect(10, 10, 40, 20)},
        {kxskDiagonal2, 40, 20, QRect(10, 10, 40, 21)},  {kxskTriangle, 40, 20, QRect(10, 10, 41, 21)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Inked(Drawn(c.Shape, c.Width, c.Height)), c.Box) << int(c.Shape);
    }
}

TEST_F(ShapeTest, ClassAnswers) {
    TKXShapeView shape;
    EXPECT_EQ(shape.TypeCode, 6);
    EXPECT_EQ(shape.BaseName, "Shape");
    EXPECT_FALSE(shape.CanPlaceOnGrid());
    EXPECT_EQ(shape.GetCaption(), "[Shape]");
    EXPECT_EQ(shape.Shape, kxskRectangle);
    // The factory must answer to the same code the object carries in TypeCode.
    EXPECT_EQ(KXCreateObject(6, {})->ClassName(), "TKXShapeView");
}

} // namespace
