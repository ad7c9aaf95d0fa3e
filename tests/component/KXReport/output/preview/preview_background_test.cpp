// A built report in the preview: every prepared page shows the background picture of the design
// page it was formed from.
#include "component/KXReport/core/engine/build_harness.h"

#include "output/preview/preview_view.h"

#include "core/pages/band_view.h"
#include "core/report/report.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"

#include <QDir>
#include <QTest>

namespace {

constexpr int32_t H = 20000;
constexpr int32_t TextLeft = 120000; // right of the pictures
constexpr int PictureWidth = 200, PictureHeight = 100;

struct Share {
    int Red = 0, Blue = 0;
};

// Pure red and pure blue pixels inside a page's rectangle of the grab.
Share Colours(const QImage& image, const TRect& page) {
    Share share;
    for (int y = std::max(page.Top, 0); y < std::min(page.Bottom, image.height()); ++y)
        for (int x = std::max(page.Left, 0); x < std::min(page.Right, image.width()); ++x) {
            const QRgb pixel = image.pixel(x, y);
            share.Red += qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
            share.Blue += qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
        }
    return share;
}

class PreviewBackgroundTest : public BuildTest {
  protected:
    void SetUp() override {
        BuildTest::SetUp();
        SetBackground(*Page, Qt::red);
        AddBand<TKXBandReportTitle>("Title", 0, H);
        AddMemo("Heading", TextLeft, 0, 60000, H, "Loans");

        Page = Report->Pages().AddReportPage();
        Page->SetName("Page2");
        Page->PageInfo.ScreenWidth = 768;
        Page->PageInfo.ScreenHeight = 384;
        Page->MarginLeft = Page->MarginTop = Page->MarginRight = Page->MarginBottom = 0;
        SetBackground(*Page, Qt::blue);
        std::vector<std::vector<Variant>> rows;
        for (int i = 1; i <= 8; ++i)
            rows.push_back({Variant(AnsiString("Book " + std::to_string(i)))});
        AddTable("Items", {"Name"}, rows);
        AddBand<TKXBandMasterData>("Data", 0, H)->SetDataSetName("Items");
        AddMemo("Name", TextLeft, 0, 60000, H, "[Items.Name]");
    }
    void TearDown() override {
        View.reset();
        BuildTest::TearDown();
    }
    static void SetBackground(TKXReportPage& page, Qt::GlobalColor colour) {
        QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
        image.fill(colour);
        TBitmap bitmap;
        bitmap.SetImage(image);
        TPicture picture;
        picture.SetGraphic(&bitmap);
        page.SetBackPicture(&picture);
        page.BackPictureWidth = PictureWidth;
        page.BackPictureHeight = PictureHeight;
    }
    // The preview at 100 percent with the page in view; its drawing panel grabbed.
    QImage ShowPage(int index) {
        if (!View) {
            View = std::make_unique<TKXVirtualPreview>();
            View->resize(900, 700);
            View->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(View.get()));
            View->Connect(Report.get());
            View->SetZoom(100);
        }
        View->GotoPage(index + 1);
        QCoreApplication::processEvents();
        const QImage image = View->DrawPanel()->grab().toImage();
        if (!qEnvironmentVariableIsEmpty("KX_GRAB_DIR"))
            image.save(QDir(qEnvironmentVariable("KX_GRAB_DIR"))
                           .filePath(QString("preview_background_%1.png").arg(index + 1)));
        return image;
    }
    // The page's rectangle on the panel, inside its frame.
    TRect OnPanel(int index) const {
        const TRect r = Report->EndPages().Pages(index)->PageRect;
        return {r.Left + View->OffsetX + 1, r.Top + View->OffsetY + 1, r.Right + View->OffsetX - 1,
                r.Bottom + View->OffsetY - 1};
    }

    std::unique_ptr<TKXVirtualPreview> View;
};

} // namespace

// The first design page forms one page with the red picture, the second design page two pages
// with the blue one; each shows its own picture, at its size, and not the other one.
TEST_F(PreviewBackgroundTest, EachPageShowsItsDesignPagesPicture) {
    ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    ASSERT_EQ(Report->EndPages().Count(), 3);
    ASSERT_EQ(Report->EndPages().BkPictureCount(), 2);
    const int area = PictureWidth * PictureHeight;
    const struct {
        int Page;
        int Red, Blue;
    } cases[] = {{0, area, 0}, {1, 0, area}, {2, 0, area}};
    for (const auto& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.Page + 1));
        const QImage image = ShowPage(c.Page);
        ASSERT_TRUE(Report->EndPages().Pages(c.Page)->PageVisible);
        const Share share = Colours(image, OnPanel(c.Page));
        EXPECT_NEAR(share.Red, c.Red, area / 50);
        EXPECT_NEAR(share.Blue, c.Blue, area / 50);
    }
}

// A design page that hides its picture shows none, not the first entry's picture (index 0).
TEST_F(PreviewBackgroundTest, APageThatHidesItsPictureShowsNone) {
    Page->ShowBackPicture = false;
    ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    ASSERT_EQ(Report->EndPages().Count(), 3);
    const int area = PictureWidth * PictureHeight;
    for (int page : {1, 2}) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        const QImage image = ShowPage(page);
        const Share share = Colours(image, OnPanel(page));
        EXPECT_EQ(share.Red, 0);
        EXPECT_EQ(share.Blue, 0);
    }
    const QImage first = ShowPage(0);
    EXPECT_NEAR(Colours(first, OnPanel(0)).Red, area, area / 50);
}
