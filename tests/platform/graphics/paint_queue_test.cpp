// The paint queue: a canvas that hands its operations to the queue's thread paints exactly what
// it paints at once, in the same order, also when a picture borrows the painter in between; work
// on the painter runs in order and a failure reaches the caller once.
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/paint_queue.h"
#include "platform/graphics/region.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

// A picture that paints with the canvas's own painter over what was queued before it.
class TBorrowingGraphic : public TGraphic {
    KX_CLASS(TBorrowingGraphic)
  public:
    bool Empty() const override { return false; }
    int Width() const override { return 40; }
    int Height() const override { return 40; }
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream&) const override {}
    void Draw(TCanvas& canvas, const TRect& rect) const override {
        QPainter* painter = canvas.Painter();
        painter->fillRect(QRect(rect.Left, rect.Top, 40, 40), Qt::blue);
        canvas.Brush().SetColor(clYellow);
        canvas.FillRect(Rect(rect.Left + 10, rect.Top + 10, rect.Left + 20, rect.Top + 20));
    }
};

KX_DEFINE_CLASS(TBorrowingGraphic, TGraphic)

// Text, shapes, a clip and a picture that borrows the painter, each partly over the one before.
void DrawScene(TCanvas& canvas) {
    canvas.Brush().SetColor(clRed);
    canvas.FillRect(Rect(150, 10, 210, 60));
    canvas.FillRect(Rect(10, 10, 120, 60));
    canvas.Font().SetName("DejaVu Sans");
    canvas.Font().SetSize(12);
    for (int line = 0; line < 12; ++line) {
        // Measuring goes on beside the queue's painting, as a report lays out its next memo.
        const AnsiString text = "Line " + std::to_string(line) + " of the page";
        canvas.TextOut(12, 12 + line * 16, text);
        canvas.TextRect(Rect(12, 200, 12 + canvas.TextExtent(text).cx / 2, 216), 12, 200, text);
    }
    TBorrowingGraphic graphic;
    canvas.Draw(30, 20, &graphic);
    canvas.Draw(150, 70, &graphic);
    canvas.Pen().SetColor(clGreen);
    canvas.Pen().SetWidth(3);
    canvas.MoveTo(0, 0);
    canvas.LineTo(200, 150);
    TRegion clip(100, 100, 180, 180);
    canvas.SelectClipRgn(&clip);
    canvas.Brush().SetColor(clNavy);
    canvas.Ellipse(80, 80, 200, 200);
    canvas.TextOut(90, 150, "clipped text");
}

QImage Painted(bool queued) {
    QImage image(220, 220, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    {
        TPaintQueue queue(painter);
        TCanvas canvas;
        canvas.SetPainter(&painter, 96, 96, queued ? &queue : nullptr);
        DrawScene(canvas);
        canvas.ReleaseHandle();
        queue.Finish();
    }
    painter.end();
    return image;
}

} // namespace

TEST(PaintQueue, ACanvasPaintsThroughItWhatItPaintsAtOnce) {
    const QImage direct = Painted(false);
    const QImage queued = Painted(true);
    ASSERT_FALSE(direct.isNull());
    EXPECT_EQ(direct.pixel(200, 20) & 0xFFFFFF, 0xFF0000u); // a block queued before the pictures
    EXPECT_EQ(direct.pixel(185, 75) & 0xFFFFFF, 0x0000FFu); // the borrowed painter's blue
    EXPECT_EQ(direct.pixel(165, 85) & 0xFFFFFF, 0xFFFF00u); // drawn while the painter was lent
    EXPECT_TRUE(direct == queued);
}

TEST(PaintQueue, RunsWorkInOrderAndPassesAFailureOnOnce) {
    QImage image(4, 4, QImage::Format_RGB32);
    QPainter painter(&image);
    TPaintQueue queue(painter);
    std::vector<int> done; // touched by the queue's thread only until Finish returns
    for (int i = 0; i < 1000; ++i)
        queue.Post([&done, i](QPainter&) { done.push_back(i); });
    EXPECT_TRUE(queue.Run([&done](QPainter& p) { return p.isActive() && done.size() == 1000; }));
    queue.Finish();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(done[size_t(i)], i);

    queue.Post([](QPainter&) { throw std::runtime_error("the device failed"); });
    EXPECT_THROW(queue.Finish(), std::runtime_error);
    EXPECT_NO_THROW(queue.Finish());
    queue.Post([&done](QPainter&) { done.push_back(-1); }); // the queue goes on working
    queue.Finish();
    EXPECT_EQ(done.back(), -1);

    queue.Discard();
    EXPECT_TRUE(queue.Run([](QPainter&) { return true; }));
}
