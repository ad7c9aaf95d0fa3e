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

// Text runs that the queue's thread may draw together, each overlapped by the next thing drawn:
// runs in other colours, a block over a run, a run in a clip that cuts it, an opaque run.
void DrawOverlappingRuns(TCanvas& canvas) {
    canvas.Font().SetName("DejaVu Sans");
    canvas.Font().SetSize(20);
    canvas.SetBkMode(TRANSPARENT);
    const TColor colours[] = {clBlack, clRed, clBlack, clBlue};
    for (int i = 0; i < 4; ++i) {
        canvas.Font().SetColor(colours[i]);
        canvas.TextOut(10 + i * 4, 10, "MMMM");
    }
    canvas.TextOut(10, 50, "WWWW");
    canvas.Brush().SetColor(clLime);
    canvas.FillRect(Rect(20, 50, 50, 90)); // over the run before it
    canvas.SetBkMode(TRANSPARENT);         // which a solid brush had made opaque
    canvas.Font().SetColor(clBlack);
    canvas.TextOut(10, 100, "HHHH");
    TRegion clip(10, 140, 40, 200);
    canvas.SelectClipRgn(&clip);
    canvas.TextOut(10, 140, "HHHH"); // cut at x = 40
    canvas.SelectClipRgn(nullptr);
    canvas.SetBkMode(OPAQUE);
    canvas.Brush().SetColor(clYellow);
    canvas.TextOut(40, 100, "HH"); // its cell covers the end of the run before it
}

QImage Painted(bool queued, void (*draw)(TCanvas&) = &DrawScene) {
    QImage image(220, 220, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    {
        TPaintQueue queue(painter);
        TCanvas canvas;
        canvas.SetPainter(&painter, 96, 96, queued ? &queue : nullptr);
        draw(canvas);
        canvas.ReleaseHandle();
        queue.Finish();
    }
    painter.end();
    return image;
}

// Whether any pixel of the area has the colour.
bool Shows(const QImage& image, const QRect& area, QRgb colour) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    return false;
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

TEST(PaintQueue, TextRunsDrawnTogetherKeepTheirOrderColoursAndClips) {
    const QImage direct = Painted(false, &DrawOverlappingRuns);
    const QImage queued = Painted(true, &DrawOverlappingRuns);
    ASSERT_FALSE(direct.isNull());
    EXPECT_TRUE(Shows(direct, QRect(10, 10, 100, 30), qRgb(0, 0, 255)));  // the last colour on top
    EXPECT_FALSE(Shows(direct, QRect(20, 50, 30, 40), qRgb(0, 0, 0)));    // the block hides its run
    EXPECT_FALSE(Shows(direct, QRect(40, 140, 100, 40), qRgb(0, 0, 0)));  // the clip cuts its run
    EXPECT_TRUE(Shows(direct, QRect(10, 140, 30, 40), qRgb(0, 0, 0)));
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
