#include "core/base/object_factory.h"
#include "core/base/stream_io.h"
#include "core/engine/script_binding.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/printing/pdf_reader.h"
#include "prepared_doubles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A4 at 96 pixels per inch: 210 mm / 25.4 * 96 gives 794 and 297 mm gives 1123. Margins are in
// thousandths of a millimetre, so 10000 is 10 mm, or 38 pixels, the figure that later tests
// expect.
TKXDesignPagePaper A4() {
    TKXDesignPagePaper paper;
    paper.PageInfo.ScreenWidth = 794;
    paper.PageInfo.ScreenHeight = 1123;
    paper.MarginLeft = paper.MarginTop = paper.MarginRight = paper.MarginBottom = 10000;
    return paper;
}

// Places a box the way page formation does: straight into the page's object stream.
void PlaceBox(TKXEndPage& page, const AnsiString& name, int32_t left, int32_t top, TColor fill = 0x1FFFFFFF,
              const AnsiString& line = {}) {
    TKXTestBoxView box;
    box.AutoName = false;
    box.SetName(name);
    box.mmLeft = left;
    box.mmTop = top;
    box.mmWidth = 40000;
    box.mmHeight = 15000;
    box.FillColor = fill;
    box.SetFrameVisible(true);
    box.Memo().Add(name);
    if (!line.empty()) box.Memo().Add(line);
    box.PreparedForm = true;
    box.PlaceOnEndPage(page.Stream());
}

// The report is declared before the list that is built on it, so the list is destroyed first.
// Tests that loop over several levels reuse both members and have to reset the list and its
// switches themselves.
class EndPages : public ::testing::Test {
  protected:
    // A box is stored as an add-in record, so its class has to be registered before a page can be
    // decoded back into objects.
    void SetUp() override { RegisterTestBox(); }
    PreparedReport report;
    TKXEndPages pages{report};
};

// Pages compressed on the worker thread while the next ones are formed come back complete and
// in order.
TEST_F(EndPages, CompressionThreadKeepsEveryPageInOrder) {
    report.Threaded = true;
    pages.Compressed = true;
    pages.AddBackPicture(0, 0, 794, 1123, nullptr);
    constexpr int PageCount = 300;
    for (int i = 0; i < PageCount; ++i) {
        TKXEndPage& page = *pages.AddFromPage(A4());
        // A page is handed over as soon as its successor exists, so the worker compresses it while
        // this loop is still filling the next one.
        if (i > 0) pages.Pages(i - 1)->Compress();
        for (int j = 0; j < 5; ++j)
            PlaceBox(page, "P" + std::to_string(i) + "_" + std::to_string(j), j * 1000, i);
    }
    // The last page has no successor to trigger its compression in the loop.
    pages.Pages(PageCount - 1)->Compress();
    // The threads' end notifications hand the compressed bytes over through the event loop.
    QElapsedTimer waited;
    waited.start();
    const auto allDone = [&] {
        for (int i = 0; i < pages.Count(); ++i)
            if (!pages.Pages(i)->CompressionDone()) return false;
        return true;
    };
    // The time limit turns a lost notification into a failed expectation below instead of a test
    // that hangs.
    while (!allDone() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(allDone());
    EXPECT_EQ(report.BeginPages, PageCount);
    ASSERT_EQ(pages.Count(), PageCount);
    for (int i = 0; i < PageCount; ++i) {
        SCOPED_TRACE(i);
        TKXEndPage& page = *pages.Pages(i);
        page.StreamToObjects(false);
        // Decoding reads from the compressed bytes without replacing them, unlike a packed page,
        // whose stream comes back raw.
        EXPECT_TRUE(page.StreamCompressed());
        ASSERT_EQ(page.DecodedPage()->Count(), 5);
        // Name and top both carry the page number, so a swapped or truncated page shows up: page 7
        // must end with box P7_4 at top 7.
        EXPECT_EQ(page.DecodedPage()->Objects(4)->Name(), "P" + std::to_string(i) + "_4");
        EXPECT_EQ(page.DecodedPage()->Objects(4)->mmTop, i);
        page.FreeObjects();
    }
}

// Waiting for a page's compression runs events; one that frees the pages meanwhile ends the
// waiting caller's work silently instead of letting it touch the freed page.
TEST_F(EndPages, PagesFreedWhileWaitingForCompressionAbortTheReader) {
    report.Threaded = true;
    // The highest level and 3000 boxes give the worker a long job, so the reader really has
    // something to wait for.
    report.Level = kxzcMax;
    pages.Compressed = true;
    TKXEndPage& page = *pages.InsertFromPage(0, A4());
    for (int j = 0; j < 3000; ++j)
        PlaceBox(page, "Box" + std::to_string(j), j, j);
    // Queued before the thread can end, so it runs in the first batch of events at the latest.
    QMetaObject::invokeMethod(
        qApp, [this] { pages.Clear(); }, Qt::QueuedConnection);
    page.Compress();
    // No events have run since Compress, so the page cannot count as done yet, even if the worker
    // has already finished.
    EXPECT_FALSE(page.CompressionDone());
    // The wait inside this call runs the queued Clear, which frees the page. The reference is
    // dangling afterwards, so the checks that follow may only use the list.
    EXPECT_THROW(page.StreamToObjects(false), EAbort);
    EXPECT_EQ(pages.Count(), 0);
}

TEST_F(EndPages, StreamsTakeTheReportsZlibLevel) {
    struct Case {
        // The second byte of a zlib header holds the level class in its top two bits: 0x01 gives
        // 0, 0x9C gives 2 and 0xDA gives 3. That makes the level visible without unpacking
        // anything.
        TKXCompressLevel Level;
        uint8_t Header;
    } cases[] = {{kxzcFastest, 0x01}, {kxzcDefault, 0x9C}, {kxzcMax, 0xDA}};
    pages.Compressed = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Level));
        report.Level = c.Level;
        TKXEndPage& page = *pages.InsertFromPage(pages.Count(), A4());
        PlaceBox(page, "Box", 0, 0);
        // Threading is not switched on here, and the stream is inspected straight away, so the
        // compression has to be complete when this call returns.
        page.Compress();
        ASSERT_TRUE(page.StreamCompressed());
        EXPECT_EQ(page.Stream().Memory()[0], 0x78);
        EXPECT_EQ(page.Stream().Memory()[1], c.Header);
    }
}

TEST_F(EndPages, UncompressedReportsKeepRawStreams) {
    report.Level = kxzcNone;
    TKXEndPage& page = *pages.InsertFromPage(0, A4());
    PlaceBox(page, "Box", 0, 0);
    const int64_t size = page.Stream().Size();
    page.Compress();
    EXPECT_FALSE(page.StreamCompressed());
    EXPECT_EQ(page.Stream().Size(), size);
    // A raw stream begins with the type code of its first record, and the test box is an add-in. A
    // compressed stream would begin with 0x78 instead.
    EXPECT_EQ(page.Stream().Memory()[0], kxtcAddIn);
}

// A long list keeps its finished pages raw only in a window of the pages finished last; the
// others are compressed (the file's bytes) or, in an uncompressed list, packed in memory. Either
// way every page reads back whole, a packed page's stream comes back raw where it was left,
// and the file holds the bytes of pages that were never packed.
TEST_F(EndPages, OnlyAWindowOfFinishedPagesStaysRaw) {
    report.IsBuilt = true;
    // Ten boxes with 5000 characters each make a page of over 50,000 bytes, and sixty pages about
    // 3 MB, enough to push the early pages out of the raw window.
    const std::string text(5000, 'x');
    constexpr int PageCount = 60, Boxes = 10;
    const auto name = [](int page, int box) {
        return "P" + std::to_string(page) + "_" + std::to_string(box);
    };
    for (TKXCompressLevel level : {kxzcNone, kxzcFastest}) {
        SCOPED_TRACE(int(level));
        report.Level = level;
        // Emptied before the switch changes, so no page from the previous level is left in the
        // list.
        pages.Clear();
        pages.Compressed = level != kxzcNone;
        // The reference list gets the same boxes, but its pages are inserted without ever being
        // stored, so its file shows what saving yields from untouched pages.
        PreparedReport plainReport;
        plainReport.IsBuilt = true;
        plainReport.Level = level;
        TKXEndPages plain{plainReport};
        plain.Compressed = pages.Compressed;
        std::vector<QByteArray> raw;
        for (int i = 0; i < PageCount; ++i) {
            TKXEndPage& page = *pages.AddFromPage(A4());
            TKXEndPage& never = *plain.InsertFromPage(i, A4());
            for (int j = 0; j < Boxes; ++j) {
                PlaceBox(page, name(i, j), j * 1000, i, 0x1FFFFFFF, text);
                PlaceBox(never, name(i, j), j * 1000, i, 0x1FFFFFFF, text);
            }
            // Copied while the page is complete and still raw; adding the next page may already
            // compress or pack it.
            raw.emplace_back(reinterpret_cast<const char*>(page.Stream().Memory()),
                             int(page.Stream().Size()));
        }
        // Adding a page finishes the one before it, so the last page has to be stored by hand.
        // Being the newest, it is still expected to stay raw below.
        pages.Pages(PageCount - 1)->Store();

        int64_t rawBytes = 0, largest = 0;
        for (int i = 0; i < PageCount; ++i) {
            TKXEndPage& page = *pages.Pages(i);
            largest = std::max(largest, int64_t(raw[size_t(i)].size()));
            if (!page.StreamCompressed() && !page.StreamPacked()) rawBytes += raw[size_t(i)].size();
        }
        // The limit is the larger of a fixed floor and the window's page count times the largest
        // page, so small pages may stay raw in greater numbers than the window.
        EXPECT_LE(rawBytes, std::max(KXRawPagesFloor, KXRawPagesWindow * largest));
        EXPECT_EQ(pages.Pages(0)->StreamCompressed(), level != kxzcNone);
        EXPECT_EQ(pages.Pages(0)->StreamPacked(), level == kxzcNone);
        EXPECT_FALSE(pages.Pages(PageCount - 1)->StreamCompressed() ||
                     pages.Pages(PageCount - 1)->StreamPacked());

        TMemoryStream file, expected;
        pages.SaveToStream(file);
        plain.SaveToStream(expected);
        // Sizes must agree before the comparison, which would otherwise read past the end of the
        // shorter file.
        ASSERT_EQ(file.Size(), expected.Size());
        EXPECT_EQ(std::memcmp(file.Memory(), expected.Memory(), size_t(file.Size())), 0);

        // Every seventh page, from 0 to 56, covers pages that left the window long ago as well as
        // some finished near the end.
        for (int i = 0; i < PageCount; i += 7) {
            SCOPED_TRACE(i);
            TKXEndPage& page = *pages.Pages(i);
            page.StreamToObjects(false);
            ASSERT_EQ(page.DecodedPage()->Count(), Boxes);
            EXPECT_EQ(page.DecodedPage()->Objects(Boxes - 1)->Name(), name(i, Boxes - 1));
            EXPECT_EQ(page.DecodedPage()->Objects(Boxes - 1)->Memo().Strings(1), text);
            page.FreeObjects();
        }
        if (level == kxzcNone) {
            TMemoryStream& first = pages.Pages(0)->Stream();
            EXPECT_FALSE(pages.Pages(0)->StreamPacked());
            // The position is back at the end, where writing the last box left it, so another
            // record would be appended and not overwrite the first.
            EXPECT_EQ(first.Position(), raw[0].size());
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(first.Memory()), int(first.Size())), raw[0]);
        }
    }
}

TEST_F(EndPages, NewPagesTakeTheDesignPageAndTheLastBackground) {
    pages.AddBackPicture(0, 0, 10, 10, nullptr);
    pages.AddBackPicture(0, 0, 10, 10, nullptr);
    TKXDesignPagePaper paper = A4();
    paper.Position = 2;
    paper.NewPrintJob = true;
    paper.Duplex = 1;
    // Index 5 lies beyond the empty list, yet the page is simply added. The next insert at 0 moves
    // it to index 1, and this reference stays valid.
    TKXEndPage& shown = *pages.InsertFromPage(5, paper);
    paper.ShowBackPicture = false;
    TKXEndPage& hidden = *pages.InsertFromPage(0, paper);
    EXPECT_EQ(pages.Pages(0), &hidden);
    EXPECT_EQ(shown.BackgroundIndex, 1);
    // Hiding the background does not clear the index: of the two pictures, 0 and 1, both pages
    // note the last one.
    EXPECT_EQ(hidden.BackgroundIndex, 1);
    TKXEndPage& copy = *pages.InsertFromEndPage(1, shown);
    EXPECT_EQ(copy.BackgroundIndex, 1);
    EXPECT_EQ(copy.DesignPagePosition, 2);
    EXPECT_TRUE(copy.NewPrintJob);
    EXPECT_EQ(copy.Duplex, 1);
    EXPECT_EQ(copy.GetspMargin(0), 38);
    // Margins are numbered 0 to 3; an index past them answers 0.
    EXPECT_EQ(copy.GetspMargin(4), 0);
}

TEST_F(EndPages, ClearHookLeavesThePages) {
    pages.InsertFromPage(0, A4());
    pages.Outline.Add("Title");
    int hooked = 0;
    pages.OnClear = [&](TKXEndPages* sender) {
        EXPECT_EQ(sender, &pages);
        ++hooked;
    };
    // With a hook set, Clear only calls it and leaves pages and outline alone, so emptying the
    // list is up to the hook. Once the hook is removed, the same call empties both.
    pages.Clear();
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(pages.Count(), 1);
    pages.OnClear = nullptr;
    pages.Clear();
    EXPECT_EQ(pages.Count(), 0);
    EXPECT_EQ(pages.Outline.Count(), 0);
    EXPECT_EQ(pages.Pages(0), nullptr);
}

TEST_F(EndPages, DrawingTwiceDecodesOnce) {
    TKXEndPage& page = *pages.InsertFromPage(0, A4());
    PlaceBox(page, "Box", 0, 0);
    QImage image(794, 1123, QImage::Format_RGB32);
    TCanvas canvas(&image);
    page.Draw(canvas, TRect{0, 0, 794, 1123});
    TKXPreparedPage* decoded = page.DecodedPage();
    ASSERT_NE(decoded, nullptr);
    page.Draw(canvas, TRect{0, 0, 794, 1123});
    // The same pointer after the second drawing shows that the decoded objects were reused.
    EXPECT_EQ(page.DecodedPage(), decoded);
    EXPECT_EQ(report.Current, nullptr); // restored after drawing
    // Drawing on an image leaves state 2; the PDF helper below expects 1 after drawing on the
    // printer.
    EXPECT_EQ(report.State, 2);
    page.FreeObjects();
    EXPECT_EQ(page.DecodedPage(), nullptr);
}

// While a page is drawn its objects' scripts find it as their page, with the properties of a
// report page: its own number among the prepared pages, its paper and its margins.
TEST_F(EndPages, DrawnPageAnswersPagePropertiesToScripts) {
    for (int i = 0; i < 3; ++i)
        PlaceBox(*pages.InsertFromPage(i, A4()), "Box", 0, 0);
    // The middle of three pages, so that its number, 2, differs both from its index and from the
    // total.
    TKXEndPage& page = *pages.Pages(1);
    QImage image(794, 1123, QImage::Format_RGB32);
    TCanvas canvas(&image);
    page.Draw(canvas, TRect{0, 0, 794, 1123});
    script::ScriptArgs onView;
    // The decoded objects exist only because the page has just been drawn. The script path then
    // goes from the object to its ParentPage and from there to the page's properties.
    onView.Obj = Variant::FromObject(page.DecodedPage()->Objects(0));
    onView.ObjectKind = script::ObjKind::Object;
    Variant parent;
    ASSERT_TRUE(KXScriptGetMember("ParentPage", onView, parent));
    script::ScriptArgs onPage;
    onPage.Obj = parent;
    onPage.ObjectKind = script::ObjKind::Object;
    // Paper sizes are in tenths of a millimetre, so 2100 is 210 mm, while the SP margins are in
    // pixels, 38 for 10 mm.
    const std::pair<const char*, int> expected[] = {
        {"CurPageNo", 2}, {"TotalPages", 3},    {"PageWidth", 2100},    {"PageHeight", 2970},
        {"PageSize", 9},  {"SPMarginLeft", 38}, {"SPMarginBottom", 38}, {"PageOrientation", 0}};
    for (const auto& [name, number] : expected) {
        SCOPED_TRACE(name);
        Variant value;
        ASSERT_TRUE(KXScriptGetMember(name, onPage, value));
        EXPECT_EQ(value.AsInteger(), number);
    }
}

TEST_F(EndPages, ExportFreesTheDecodedObjects) {
    TKXEndPage& page = *pages.InsertFromPage(0, A4());
    PlaceBox(page, "Box", 0, 0);
    page.StreamToObjects(false);
    page.ExportPage();
    EXPECT_EQ(report.Exports, 1);
    EXPECT_EQ(page.DecodedPage(), nullptr);
    // The objects must also be freed when the export raises, or a failed export would leave the
    // page decoded.
    report.ExportRaises = true;
    EXPECT_THROW(page.ExportPage(), Exception);
    EXPECT_EQ(report.Exports, 2);
    EXPECT_EQ(page.DecodedPage(), nullptr);
}

// Records that store stream positions (pictures) count them from the start of the page's own
// object stream, so the page reads back from a file at any offset, compressed or not.
TEST_F(EndPages, PositionsInObjectsCountFromThePageStream) {
    for (TKXCompressLevel level : {kxzcNone, kxzcFastest}) {
        SCOPED_TRACE(int(level));
        report.Level = level;
        report.IsBuilt = true;
        pages.Clear();
        pages.Compressed = level != kxzcNone;
        // Two pages, so the second one's stream starts well inside the file, where positions
        // counted from the file's start would be wrong.
        for (int i = 0; i < 2; ++i) {
            TKXEndPage& page = *pages.AddFromPage(A4());
            // The box comes first so that the picture record does not start at position 0 of its
            // page stream, where a wrong base could go unnoticed.
            PlaceBox(page, "Box", 0, 0);
            TKXTestPictureView picture;
            picture.AutoName = false;
            picture.PreparedForm = true;
            // Widths 3 and 4 tell the two pages' pictures apart after loading.
            picture.Picture.Bitmap()->SetWidth(3 + i);
            picture.Picture.Bitmap()->SetHeight(2);
            picture.PlaceOnEndPage(page.Stream());
        }
        pages.Pages(1)->Compress();
        TStringStream file;
        pages.SaveToStream(file);
        PreparedReport other;
        other.Level = level;
        TKXEndPages copy(other);
        file.SetPosition(0);
        copy.LoadFromStream(file);
        for (int i = 0; i < 2; ++i) {
            copy.Pages(i)->StreamToObjects(false);
            TKXPreparedPage& decoded = *copy.Pages(i)->DecodedPage();
            ASSERT_EQ(decoded.Count(), 2);
            EXPECT_EQ(static_cast<TKXTestPictureView*>(decoded.Objects(1))->Picture.Width(), 3 + i);
        }
    }
}

// --- drawing on the screen and through the PDF printer ---------------------------------------------

void PlaceSample(TKXEndPage& page) {
    // Colours keep red in the low byte, so 0x00C0FF is drawn as red FF, green C0, blue 00.
    PlaceBox(page, "Title", 0, 0, 0x00C0FF);
    PlaceBox(page, "Left", 5000, 30000);
    PlaceBox(page, "Right", 100000, 30000, 0xFFC0C0);
    PlaceBox(page, "Bottom", 60000, 200000, 0x80FF80);
}

// Prints the page through the PDF printer and renders the PDF at 96 per inch.
QImage PrintedAt96(PreparedReport& report, TKXEndPage& page) {
    QTemporaryDir dir;
    TKXPrinter& printer = report.ThePrinter;
    EXPECT_EQ(printer.GetPrinterName(), "KXReport PDF");
    printer.ColorPrint = true; // as printing sets it from the report
    // The paper is set before the page info is filled, because the drawing rectangle below is
    // taken from that info.
    printer.SetPrinterInfo(9, 2100, 2970, KXDefaultBin, kxpoPortrait, true);
    TKXPageInfo info;
    printer.FillPageInfo(info);
    printer.FileName = dir.filePath("page.pdf").toStdString();
    printer.BeginDoc();
    printer.NewPage();
    page.Draw(printer.GetCanvas(), TRect{0, 0, info.PrinterWidth, info.PrinterHeight});
    EXPECT_EQ(report.State, 1);
    printer.EndPage();
    // The document has to be ended before pdftoppm opens the file.
    printer.EndDoc();
    // Callers draw the page again with other settings, and freeing makes the next drawing decode
    // it afresh.
    page.FreeObjects();
    QProcess render;
    render.start("pdftoppm",
                 {"-r", "96", "-png", "-singlefile", dir.filePath("page.pdf"), dir.filePath("printed")});
    EXPECT_TRUE(render.waitForFinished(60000));
    // The picture is loaded into memory here because the temporary folder is deleted on return.
    return QImage(dir.filePath("printed.png")).convertToFormat(QImage::Format_RGB32);
}

TEST_F(EndPages, ScreenAndPdfPrinterDrawTheSamePage) {
    TKXEndPage& page = *pages.InsertFromPage(0, A4());
    PlaceSample(page);
    QImage screen(794, 1123, QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        // The inner scope ends the canvas before the image is compared and saved.
        TCanvas canvas(&screen);
        page.Draw(canvas, TRect{0, 0, 794, 1123});
    }
    page.FreeObjects();
    const QImage printed = PrintedAt96(report, page);
    ASSERT_EQ(printed.size(), screen.size());
    // Left in the temporary folder for a look when the pictures differ.
    screen.save(QDir::temp().filePath("kx_prepared_screen.png"));
    printed.save(QDir::temp().filePath("kx_prepared_printed.png"));
    // Compared in both directions, so that something drawn in just one of the pictures is noticed
    // whichever one it is.
    EXPECT_EQ(PixelsWithoutMatch(screen, printed), 0);
    EXPECT_EQ(PixelsWithoutMatch(printed, screen), 0);
}

// Printing without all objects (Taoda) leaves out the objects that are not printable, and the
// user's print offsets move the rest.
TEST_F(EndPages, PrintingHonoursPrintableAndOffsets) {
    TKXEndPage& page = *pages.InsertFromPage(0, A4());
    PlaceBox(page, "Kept", 0, 0, 0x00C0FF);
    TKXTestBoxView hidden;
    hidden.AutoName = false;
    hidden.PreparedForm = true;
    hidden.mmLeft = 100000;
    hidden.mmWidth = hidden.mmHeight = 20000;
    hidden.FillColor = 0xFF0000;
    hidden.SetPrintable(false);
    hidden.PlaceOnEndPage(page.Stream());
    report.PrintAll = false;
    report.OffsetLeft = 10000; // 10 mm: 38 pixels
    report.OffsetTop = 5000;
    const QImage printed = PrintedAt96(report, page);
    printed.save(QDir::temp().filePath("kx_prepared_taoda.png"));
    // The kept box from (38 + 38, 38 + 19): margins and offsets.
    EXPECT_EQ(printed.pixel(80, 62), qRgb(0xFF, 0xC0, 0x00));
    // The box starts at pixel 76, so 72 is still paper. Without the 38 pixel offset it would start
    // at 38 and cover this point.
    EXPECT_EQ(printed.pixel(72, 62), qRgb(0xFF, 0xFF, 0xFF));
    // The unprintable box would span pixels 454 to 530 across and 57 to 133 down: margin 38,
    // offset 38 and 100 mm, or 378 pixels, to the left edge. The probe at 456, 87 lies inside it
    // and must stay white.
    EXPECT_EQ(printed.pixel(38 + 378 + 40, 57 + 30), qRgb(0xFF, 0xFF, 0xFF));
    report.PrintAll = true;
    // The same point turns blue once all objects are printed, which shows that the probe does hit
    // the box and that the white above came from leaving it out.
    EXPECT_EQ(PrintedAt96(report, page).pixel(38 + 378 + 40, 57 + 30), qRgb(0x00, 0x00, 0xFF));
}

} // namespace
