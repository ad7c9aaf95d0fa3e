// Damaged but loadable values in a layout: positions and sizes near the ends of the stored
// integer, a font height of INT_MIN, huge spacings and font width scales. Each layout is
// written and read back, built, and its design and prepared pages drawn, with no undefined
// arithmetic on the way (the sanitizer build stops at any).
#include "build_harness.h"

#include "core/storage/end_pages.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/streams.h"

#include <QImage>
#include <QTemporaryDir>

#include <climits>
#include <functional>

namespace {

constexpr int32_t H = 10000;

// Each view draws at its own stored bounds on an image of 400 by 300, so positions far outside it
// still go through the coordinate arithmetic. No pixel is checked; the drawing only has to return.
void DrawDesign(TKXReportPage& page) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    for (TKXView* view : page.ViewObjects())
        view->Draw(canvas);
}

// Gives each prepared page a new image and passes the image's full size as the target rectangle.
// With no prepared pages the loop does nothing, and that counts as a pass too.
void DrawPrepared(TKXEndPages& pages) {
    for (int i = 0; i < pages.Count(); ++i) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        TCanvas canvas(&image);
        pages.Pages(i)->Draw(canvas, TRect{0, 0, image.width(), image.height()});
    }
}

TEST_F(BuildTest, ExtremeStoredValuesLoadBuildAndDraw) {
    struct Case {
        const char* Name;
        // Takes the band as well as the memo because one case changes the band's height; the
        // others change only the memo.
        std::function<void(TKXBand&, TKXMemoView&)> Patch;
    };
    const Case cases[] = {
        {"left near 2^31", [](TKXBand&, TKXMemoView& m) { m.mmLeft = INT32_MAX - 100; }},
        {"left at -2^31", [](TKXBand&, TKXMemoView& m) { m.mmLeft = INT32_MIN; }},
        {"width near 2^31", [](TKXBand&, TKXMemoView& m) { m.mmWidth = INT32_MAX; }},
        {"height near 2^31", [](TKXBand&, TKXMemoView& m) { m.mmHeight = INT32_MAX; }},
        {"band height near 2^31", [](TKXBand& b, TKXMemoView&) { b.mmHeight = INT32_MAX; }},
        {"font height INT_MIN", [](TKXBand&, TKXMemoView& m) { m.Font().SetHeight(INT32_MIN); }},
        {"font size INT_MAX", [](TKXBand&, TKXMemoView& m) { m.Font().SetSize(INT32_MAX); }},
        {"line spacing INT_MAX", [](TKXBand&, TKXMemoView& m) { m.LineSpacing = INT32_MAX; }},
        {"line spacing INT_MIN", [](TKXBand&, TKXMemoView& m) { m.LineSpacing = INT32_MIN; }},
        {"character spacing INT_MAX", [](TKXBand&, TKXMemoView& m) { m.CharacterSpacing = INT32_MAX; }},
        {"character spacing INT_MIN", [](TKXBand&, TKXMemoView& m) { m.CharacterSpacing = INT32_MIN; }},
        {"font width scale INT_MAX", [](TKXBand&, TKXMemoView& m) { m.SetFontScaleWidth(INT32_MAX); }},
        {"gaps INT_MAX", [](TKXBand&, TKXMemoView& m) { m.mmGapLeft = m.mmGapTop = INT32_MAX; }},
    };
    for (const Case& c : cases)
        for (const bool stretched : {false, true}) {
            // The 13 cases run plain and stretched, which makes 26 rounds, and the trace names the
            // round that failed.
            SCOPED_TRACE(testing::Message() << c.Name << (stretched ? ", stretched" : ""));
            // The test framework has already called SetUp once, so each round first tears that
            // down and empties the containers before it sets up again. The framework's own
            // TearDown then matches the last SetUp.
            TearDown();
            Sources.clear();
            Tables.clear();
            SetUp();
            // Error messages are swallowed, and ErrorFlag is not checked: a build that ends with
            // an error on such values still passes.
            Report->OnShowError = [](const AnsiString&) {};
            AddTable("Items", {"Name"}, {{Variant("A few words to wrap over lines")}, {Variant("two")}});
            auto* band = AddBand<TKXBandMasterData>("Data", 0, H);
            band->SetDataSetName("Items");
            TKXMemoView* memo = AddMemo("Name", 0, 0, 40000, H, "[Items.Name] and more words");
            memo->SetWordWrap(true);
            memo->SetStretched(stretched);
            band->SetBandFlag(kxflStretched, stretched);
            // The patch comes after all the normal settings, so that none of them overwrites the
            // extreme value, and before the save, so that the value passes through the stored
            // form.
            c.Patch(*band, *memo);

            TMemoryStream layout;
            Report->SaveToStream(layout);
            // The save leaves the position at the end of the stream; without the reset the load
            // would find nothing to read.
            layout.SetPosition(0);
            Report->LoadFromStream(layout);
            // The page is fetched from the report again, and band and memo are not used after the
            // load, so nothing here depends on those objects outliving it.
            auto* page = dynamic_cast<TKXReportPage*>(Report->GetPage(0));
            ASSERT_NE(page, nullptr);
            DrawDesign(*page);
            Report->PrepareReport();
            DrawPrepared(Report->EndPages());

            // Removed with its file at the end of the round, so every round writes to a directory
            // of its own.
            QTemporaryDir dir;
            const AnsiString file = dir.filePath("extreme.kxp").toStdString();
            KXSavePreparedReport(Report->EndPages(), file);
            TKXEndPages& pages = Report->EndPages();
            // Loads into the same page container that was just saved, so the second drawing works
            // on what came from the file.
            KXLoadPreparedReport(pages, file);
            DrawPrepared(pages);
        }
}

} // namespace
