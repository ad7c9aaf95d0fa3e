// Recordings: a page drawn on a recording replays to the same pixels as drawing it directly,
// scales to another resolution, keeps its pictures, and lists its text runs for the search.
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/recording.h"
#include "platform/rtl/codepage.h"

#include <QImage>
#include <gtest/gtest.h>
#include <memory>

namespace {

QImage WhiteImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so without the fill two images could differ where nothing
    // was drawn.
    image.fill(Qt::white);
    return image;
}

// A small page using most of what the canvas can do.
void DrawPage(TCanvas& canvas) {
    canvas.Font().SetName(KX_ANSI("宋体"));
    canvas.Font().SetSize(9);
    canvas.Font().SetColor(clBlack);
    canvas.Brush().SetColor(clYellow);
    canvas.Rectangle(5, 5, 120, 30);
    // With a clear brush the text is drawn over the yellow box without a background block of its
    // own.
    canvas.Brush().SetStyle(bsClear);
    canvas.TextOut(8, 10, KX_ANSI("第1页 Page one"));
    canvas.Pen().SetStyle(psDot);
    canvas.MoveTo(5, 40);
    canvas.LineTo(150, 40);
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetWidth(3);
    canvas.Brush().SetColor(clRed);
    canvas.Brush().SetStyle(bsBDiagonal);
    // Set after the brush, because choosing a brush can change the background mode.
    canvas.SetBkMode(OPAQUE);
    canvas.Ellipse(10, 50, 70, 90);
    canvas.Pen().SetWidth(1);
    // XOR makes the result depend on the pixels already there, here part of the ellipse, so a
    // replay that changed the order of the records would show.
    canvas.Pen().SetMode(pmXor);
    canvas.Pen().SetColor(clWhite);
    canvas.Brush().SetStyle(bsClear);
    canvas.Rectangle(30, 60, 100, 80);
    canvas.Pen().SetMode(pmCopy);
    canvas.Pen().SetColor(clBlack);
    // The clip starts at x = 80 and the run below at x = 70, so its first ten pixels are cut off.
    TRegion clip(80, 45, 150, 95);
    canvas.SelectClipRgn(&clip);
    canvas.Font().SetName("Arial");
    // A negative height asks for the character height, a positive one for the height of the whole
    // cell.
    canvas.Font().SetHeight(-14);
    canvas.SetTextCharacterExtra(2);
    canvas.TextOut(70, 60, "Clipped run");
    canvas.SetTextCharacterExtra(0);
    // Without this the last run, at x = 155, would fall outside the clip, which ends at 150.
    canvas.SelectClipRgn(nullptr);
    TLogFont lf = canvas.Font().GetLogFont();
    // The angles are in tenths of a degree, so 900 is a quarter turn and the text runs upwards
    // from its origin.
    lf.lfEscapement = lf.lfOrientation = 900;
    canvas.Font().SetLogFont(lf);
    canvas.TextOut(155, 95, "Up");
}

// A 2 x 1 picture (red, blue) that counts its copies.
class TCountedGraphic : public TGraphic {
    KX_CLASS(TCountedGraphic)
  public:
    // The two pixels differ so that a stretched copy shows which half came from which pixel.
    TCountedGraphic() : FImage(2, 1, QImage::Format_RGB32) {
        FImage.setPixelColor(0, 0, Qt::red);
        FImage.setPixelColor(1, 0, Qt::blue);
        ++Alive;
    }
    ~TCountedGraphic() override { --Alive; }
    // Takes over the pixels only. Alive counts objects, so it changes on construction and
    // destruction, not here.
    void Assign(const TPersistent* source) override {
        FImage = dynamic_cast<const TCountedGraphic&>(*source).FImage;
    }
    bool Empty() const override { return false; }
    int Width() const override { return 2; }
    int Height() const override { return 1; }
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream&) const override {}
    void Draw(TCanvas& canvas, const TRect& rect) const override {
        canvas.StretchBlt(rect, FImage, Rect(0, 0, 2, 1), canvas.CopyMode());
    }
    static inline int Alive = 0;
    QImage FImage;
};

// The last argument lets the class information create a new instance, which Assign can then fill.
KX_DEFINE_CLASS(TCountedGraphic, TGraphic, nullptr, &CreateInstance<TCountedGraphic>)

TColor PixelAt(const QImage& image, int x, int y) {
    return QColorToColor(image.pixelColor(x, y));
}

} // namespace

TEST(RecordingReplay, SameSizeGivesTheSamePixelsAsDirectDrawing) {
    QImage direct = WhiteImage(180, 110);
    {
        TCanvas canvas(&direct);
        DrawPage(canvas);
    }
    TCanvasRecording recording(180, 110);
    {
        TCanvas canvas;
        canvas.SetRecording(&recording);
        DrawPage(canvas);
        // While recording there is no device behind the canvas and so no painter to hand out.
        EXPECT_EQ(canvas.Painter(), nullptr);
    }
    QImage replayed = WhiteImage(180, 110);
    TCanvas target(&replayed);
    // The destination has the recording's own size, so the scale is 1 and every pixel must match.
    recording.Play(target, Rect(0, 0, 180, 110));
    EXPECT_EQ(replayed, direct);
}

TEST(RecordingReplay, ScalesIntoTheDestinationKeepingTheTargetsState) {
    TCanvasRecording recording(40, 20);
    {
        TCanvas canvas;
        canvas.SetRecording(&recording);
        canvas.Brush().SetColor(clBlack);
        canvas.FillRect(Rect(10, 5, 20, 10));
        canvas.Pen().SetColor(clRed);
        canvas.MoveTo(0, 15);
        canvas.LineTo(40, 15); // one pixel at 96 per inch
    }
    QImage image = WhiteImage(200, 100);
    TCanvas target(&image);
    target.Brush().SetColor(clLime);
    // Set before the replay, in the target's own pixels, to show that the recording works inside
    // this clip and does not replace it.
    target.IntersectClipRect(0, 0, 150, 100);
    recording.Play(target, Rect(0, 0, 200, 100)); // five times as large
    // The block (10, 5, 20, 10) becomes (50, 25, 100, 50) with the right and bottom edges left
    // out: x = 50 and 99 are inside, 49 and 100 outside.
    EXPECT_EQ(PixelAt(image, 50, 25), clBlack);
    EXPECT_EQ(PixelAt(image, 99, 49), clBlack);
    EXPECT_EQ(PixelAt(image, 100, 49), clWhite);
    EXPECT_EQ(PixelAt(image, 49, 25), clWhite);
    // The line at y = 15 lands on 75, and five pixels around it are rows 73 to 77.
    for (int y = 73; y < 78; ++y) // the pen grew to five pixels, centred on the line
        EXPECT_EQ(PixelAt(image, 100, y), clRed) << y;
    EXPECT_EQ(PixelAt(image, 100, 72), clWhite);
    // The scaled line reaches x = 200, so only the clip at 150 keeps this pixel white.
    EXPECT_EQ(PixelAt(image, 160, 75), clWhite); // the target's clip still holds
    // The replay painted with a black brush, so the lime one must have been put back.
    EXPECT_EQ(target.Brush().Color(), clLime);
    EXPECT_EQ(target.ClipRect(), Rect(0, 0, 150, 100));
}

TEST(RecordingReplay, TextKeepsItsScaledPositions) {
    TCanvasRecording recording(100, 30);
    std::vector<int> advances;
    {
        TCanvas canvas;
        canvas.SetRecording(&recording);
        canvas.Font().SetName(KX_ANSI("宋体"));
        canvas.Font().SetHeight(-12);
        canvas.TextOut(4, 6, KX_ANSI("中A"));
        // Measured in the source recording's units, to be compared with the scaled advances below.
        advances = canvas.CharacterAdvances(KX_ANSI("中A"));
    }
    TCanvasRecording scaled(600, 180, 600, 600);
    TCanvas printer;
    printer.SetRecording(&scaled);
    // The scale is 625 / 100 = 6.25 across and 187 / 30, about 6.23, down. The origin (4, 6) gives
    // 25 and 37.4, rounded to 37, and the font height -12 gives -75.
    recording.Play(printer, Rect(0, 0, 625, 187));
    ASSERT_EQ(scaled.Count(), 1);
    const TCanvasRecord& run = scaled.Records()[0];
    EXPECT_EQ(run.Origin, Point(25, 37));
    EXPECT_EQ(run.State->Font.lfHeight, -75);
    ASSERT_EQ(run.Advances.size(), 2u);
    EXPECT_EQ(run.Advances[0], static_cast<int>(std::lround(advances[0] * 6.25)));
    // The end of the run is rounded as a whole, so that rounding errors don't add up. Two advances
    // of 6 would each scale to 37.5 and round to 38, 76 together, while the run is 75 long; the
    // second must then be 37.
    EXPECT_EQ(run.Advances[0] + run.Advances[1],
              static_cast<int>(std::lround((advances[0] + advances[1]) * 6.25)));
}

TEST(RecordingPictures, KeepTheirOwnCopyOfTheGraphic) {
    TCanvasRecording recording(10, 10);
    {
        // The graphic is destroyed at the end of this block, so the one still alive afterwards is
        // the recording's own copy.
        auto graphic = std::make_unique<TCountedGraphic>();
        TCanvas canvas;
        canvas.SetRecording(&recording);
        canvas.StretchDraw(Rect(0, 0, 4, 2), graphic.get());
        ASSERT_EQ(recording.Count(), 1);
        // The picture is kept as one record of its own kind, not as the StretchBlt that its Draw
        // would make.
        EXPECT_EQ(recording.Records()[0].Kind, TRecordKind::Graphic);
    }
    EXPECT_EQ(TCountedGraphic::Alive, 1);
    QImage image = WhiteImage(20, 20);
    TCanvas target(&image);
    recording.Play(target, Rect(0, 0, 20, 20));
    // Red fills x = 0 to 3 and blue 4 to 7, on rows 0 to 3; the pixels just past those edges stay
    // white.
    EXPECT_EQ(PixelAt(image, 0, 0), clRed); // (0, 0, 4, 2) twice as large
    EXPECT_EQ(PixelAt(image, 3, 3), clRed);
    EXPECT_EQ(PixelAt(image, 4, 0), clBlue);
    EXPECT_EQ(PixelAt(image, 7, 3), clBlue);
    EXPECT_EQ(PixelAt(image, 0, 4), clWhite);
    EXPECT_EQ(PixelAt(image, 8, 0), clWhite);
    // The recording owns its copy, so clearing it must bring the count down to 0.
    recording.Clear();
    EXPECT_EQ(TCountedGraphic::Alive, 0);
}

TEST(RecordingText, RunsAreListedInDrawingOrderWithTheirDeviceRectangles) {
    TCanvasRecording recording(200, 100);
    TCanvas canvas;
    canvas.SetRecording(&recording);
    canvas.Font().SetName("Arial");
    canvas.Font().SetHeight(-16);
    canvas.Rectangle(0, 0, 10, 10);
    canvas.TextOut(20, 10, "First");
    // Measured while the font is still the one the run was drawn with; measuring adds no record.
    const TSize first = canvas.TextExtent("First");
    canvas.LineTo(5, 5);
    const TRect box = Rect(20, 40, 50, 50);
    // The text starts at y = 38, above the box, so bounds taken from the text alone would differ
    // from the box.
    canvas.TextRect(box, 22, 38, "Second, clipped");
    TLogFont lf = canvas.Font().GetLogFont();
    lf.lfEscapement = lf.lfOrientation = 900;
    canvas.Font().SetLogFont(lf);
    canvas.TextOut(100, 90, KX_ANSI("竖"));
    const TSize upright = canvas.TextExtent(KX_ANSI("竖"));

    const std::vector<TRecordedText> runs = recording.TextRuns();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].RecordIndex, 1);
    EXPECT_EQ(runs[0].Text, "First");
    EXPECT_EQ(runs[0].Bounds, Bounds(20, 10, first.cx, first.cy));
    EXPECT_EQ(runs[0].Font.lfFaceName, "Arial");
    EXPECT_EQ(runs[1].RecordIndex, 3);
    EXPECT_EQ(runs[1].Bounds, box); // filled, so the whole rectangle
    EXPECT_EQ(runs[2].Text, KX_ANSI("竖"));
    // The extent is measured as if the text were level. Turned upwards, its length cx goes up from
    // y = 90 and its height cy goes right from x = 100; an extent of 16 x 18 would give (100, 74,
    // 118, 90).
    EXPECT_EQ(runs[2].Bounds, Rect(100, 90 - upright.cx, 100 + upright.cy, 90));
}
