// A designed report page drawn as the designer draws it, at zoom 1 and 2: bands with their
// captions, the 13 shapes, pictures in each placement mode and a sub-report. The pictures are
// written to designed-page-*.png in the temporary folder for a look.
#include "component/KXReport/core/printer/printer_fixture.h"
#include "core/objects/picture_view.h"
#include "core/objects/shape_view.h"
#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "page_doubles.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/picture.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Page is declared after Report, so it is destroyed first, while the report it was given still
// exists.
class DesignedPageTest : public FakePrintersTest {
  protected:
    void SetUp() override {
        FakePrintersTest::SetUp();
        // The printer has to be in place before the page is made, because a page takes its paper
        // from the printer.
        Install({Printer("Office", {9}, {{2100, 2970}})});
        Page = std::make_unique<TKXReportPage>(&Report, 9, 2100, 2970, 0xFFFF, 0);
        Report.OpenDesigner(Page.get());
        Build();
    }

    // The new view is handed to the page by SetParentPage and is not freed here, so the returned
    // reference is good for as long as the page keeps the view.
    template <class T> T& Add(const char* name, int left, int top, int width, int height) {
        auto* view = new T;
        view->SetParentPage(Page.get());
        view->SetName(name);
        view->SetspBounds(left, top, width, height);
        return *view;
    }

    void Build() {
        // Horizontal bands get just a top and a height, and the cross-tab band below just a left
        // and a width. The zeros are deliberate: drawing has to stretch a band over the page in
        // the other direction.
        Add<TKXBandReportTitle>("ReportTitle1", 0, 20, 0, 40);
        auto& data = Add<TKXBandMasterData>("MasterData1", 0, 80, 0, 60);
        data.SetDataSetName("Customers");
        data.Columns = 3;
        Add<TKXBandGroupHeader>("GroupHeader1", 0, 160, 0, 30);
        Add<TKXBandCrossData>("CrossData1", 710, 0, 60, 0);
        static const char* const names[] = {"Rect",  "Round",     "Ellipse", "Triangle", "Diag1",
                                            "Diag2", "Square",    "RoundSq", "Circle",   "HLine",
                                            "Sides", "TopBottom", "VLine"};
        for (int i = 0; i < 13; ++i) {
            // Seven shapes go in a row, 60 pixels apart, with rows 50 apart. Shape 8, for
            // instance, lands in column 1 of the second row, at left 70 and top 260.
            auto& shape = Add<TKXShapeView>(names[i], 10 + (i % 7) * 60, 210 + (i / 7) * 50, 50, 40);
            shape.Shape = TKXShapeType(i);
            shape.Pen().SetColor(0x800000);
            shape.Pen().SetWidth(2);
            shape.Brush().SetColor(0x80FFFF);
        }
        TPicture picture;
        picture.LoadFromFile(FixturePath("graphics", "two_images.ico"));
        struct Mode {
            const char* Name;
            bool Stretched, Ratio, Center;
        };
        // Ratio is tried together with stretching, and centring both with a kept ratio and with
        // the picture's own size.
        const Mode modes[] = {{"Stretched", true, false, false},
                              {"Ratio", true, true, false},
                              {"RatioCentred", true, true, true},
                              {"OwnSize", false, false, false},
                              {"OwnSizeCentred", false, false, true}};
        for (int i = 0; i < 5; ++i) {
            auto& view = Add<TKXPictureView>(modes[i].Name, 10 + i * 90, 320, 80, 50);
            view.SetPicture(&picture);
            view.SetPictureFlag(kxflPictureStretched, modes[i].Stretched);
            view.SetPictureFlag(kxflPictureRatio, modes[i].Ratio);
            view.SetPictureFlag(kxflPictureCenter, modes[i].Center);
            view.SetFrameVisible(true);
        }
        // No picture is set here, so drawing also has to cope with a picture view that holds none.
        Add<TKXPictureView>("Empty", 460, 320, 100, 50);
        Add<TKXSubReportView>("SubReport1", 10, 390, 200, 30);
    }

    QImage Draw(int zoom) {
        Report.Designer.ZoomPercent = zoom;
        // The image grows with the zoom, 800 by 440 at 100 and 1600 by 880 at 200. It must be
        // filled before drawing, since a new QImage has undefined pixels.
        QImage image(800 * zoom / 100, 440 * zoom / 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        TCanvas canvas(&image);
        for (TKXView* view : Page->ViewObjects())
            view->Draw(canvas);
        return image;
    }

    FakePageReport Report;
    std::unique_ptr<TKXReportPage> Page;
};

void Save(const QImage& image, const char* name) {
    // The result of save is ignored, so a folder that cannot be written to does not fail a test.
    image.save(QDir::temp().filePath(name));
}

TEST_F(DesignedPageTest, BandsFillThePrintableWidthWithACheckerboardAndABlueFrame) {
    for (int zoom : {100, 200}) {
        SCOPED_TRACE(zoom);
        const QImage image = Draw(zoom);
        Save(image, zoom == 100 ? "designed-page-zoom1.png" : "designed-page-zoom2.png");
        const int z = zoom / 100;
        // 794 - 57 - 57 gives 680 at zoom 1 and 1360 at zoom 2.
        const int right = (794 - 57 - 57) * z; // the page less its margins, zoomed
        const QRgb frame = qRgb(0x80, 0x80, 0xFF);
        EXPECT_EQ(image.pixel(0, 20 * z), frame);
        EXPECT_EQ(image.pixel(right, 20 * z), frame);
        // The title band is 40 high from top 20, so its lower edge is at 60. The frame includes
        // the pixel at right, and the check below samples the one beyond it.
        EXPECT_EQ(image.pixel(right, 60 * z), frame);
        EXPECT_NE(image.pixel(right + 1, 40 * z), frame);
        // Checkerboard inside, away from the caption: white and silver neighbours.
        const QRgb a = image.pixel(right - 4, 50 * z), b = image.pixel(right - 3, 50 * z);
        // Neighbours must differ at zoom 2 as well, so the pattern is not magnified along with the
        // band.
        EXPECT_NE(a, b);
        EXPECT_TRUE(a == qRgb(192, 192, 192) || a == qRgb(255, 255, 255));
        // The cross-tab band stands over the page height.
        EXPECT_EQ(image.pixel(710 * z, 5 * z), frame);
    }
}

TEST_F(DesignedPageTest, BackgroundPictureShowsThroughTheBands) {
    // The bitmap's content does not matter; the page just needs to have a picture. The red fill
    // below plays its part on the image.
    TBitmap bitmap;
    bitmap.SetWidth(10);
    bitmap.SetHeight(10);
    TPicture picture;
    picture.Assign(&bitmap);
    Page->SetBackPicture(&picture);
    QImage image(800, 100, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0)); // the background picture, as the designer drew it first
    TCanvas canvas(&image);
    Page->Objects(0)->Draw(canvas); // the report title at 20..60
    const QRgb a = image.pixel(400, 50), b = image.pixel(401, 50);
    EXPECT_NE(a, b);
    // White cells leave the red as it is and silver ones darken it, as a bitwise and would: 255
    // and 192 give 192, 0 and 192 give 0.
    for (QRgb pixel : {a, b})
        EXPECT_TRUE(pixel == qRgb(255, 0, 0) || pixel == qRgb(192, 0, 0)) << std::hex << pixel;
}

TEST_F(DesignedPageTest, BandTitlesDrawAStripAboveEachBand) {
    struct TitledDesigner : FakeDesigner {
        bool BandTitles() const override { return true; }
    } titled;
    // The designer is wired by hand because Report.OpenDesigner would install the report's own
    // one, which is not this override.
    titled.Page = Page.get();
    Report.View.OpenDesigner = &titled;
    QImage image(800, 440, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    for (TKXView* view : Page->ViewObjects())
        view->Draw(canvas);
    // The bands' regions, outlined in green for the look: each takes in its title strip.
    canvas.Pen().SetColor(0x00C000);
    // With a clear brush Rectangle draws just the outline. A filled one would cover the pixels
    // sampled below.
    canvas.Brush().SetStyle(bsClear);
    for (TKXView* view : Page->ViewObjects()) {
        if (!view->BandMark) continue;
        const TRect region = view->GetClipRgn(false);
        canvas.Rectangle(region);
        // The strip is 18 pixels high, so the master data band at top 80 has a region from 62. Y
        // 70 is then inside its strip and y 85 inside the band itself.
        EXPECT_EQ(region.Top, view->IsVerticalBand() ? 0 : view->GetspCoord(kxciTop) - 18);
    }
    Save(image, "designed-page-titles.png");
    // The strip above the master data band (top 80) in the button face colour.
    EXPECT_EQ(image.pixel(300, 70), ColorToQColor(clBtnFace).rgb());
    EXPECT_EQ(image.pixel(300, 85) == ColorToQColor(clBtnFace).rgb(), false);
}

} // namespace
