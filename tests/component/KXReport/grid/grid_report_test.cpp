/*
 * Tests how a grid report page is stored, how its rows are tied to bands, and how cells and bands
 * become the flat list of objects that is printed. Records are assembled byte by byte or read from
 * fixture files, loaded, and written back for comparison. Row bands are stored by name, so a
 * loaded page needs its objects in place before AfterLoad can turn the names into pointers. The
 * build tests set up grid and bands first, call CreateObjects, and then read the page's object
 * list, which that call changes in place.
 */
#include "core/base/object_factory.h"
#include "core/base/stream_io.h"
#include "core/base/ui_helpers.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "grid/grid_report.h"
#include "grid_support.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/script/library_units.h"
#include "platform/script/program.h"

#include <cstring>
#include <sstream>

namespace {

using Lines = std::vector<std::string>;

// Gives each test a fresh report with one grid page. The page classes are registered once for the
// suite. The members must stay in this order: `page` is bound to a page that `report` makes, and
// `grid` to a part of that page.
struct GridReportTest : GridTest {
    static void SetUpTestSuite() {
        // A static function of the same name hides the base one, so the base set-up runs only
        // through this call.
        GridTest::SetUpTestSuite();
        KXRegisterPageClasses();
    }
    TKXGridReport report;
    TKXGridReportPage& page = *report.AddGridPage();
    TKXGridEx& grid = page.Grid();

    // Makes a band and puts it on the page without tying it to a row; a test does that with
    // SetRowBandView. release() gives up the smart pointer's hold, so from SetParentPage on the
    // band is the page's to delete.
    TKXCustomBandView* AddBand(TKXBandType type) {
        TKXView* band = dynamic_cast<TKXView*>(KXCreateBand(type).release());
        band->SetParentPage(&page);
        return static_cast<TKXCustomBandView*>(band);
    }
};

// Objects of the page in their order: class, band type, pixel bounds and first text line.
Lines Dump(TKXCustomPage& page, bool textOnly = true) {
    Lines lines;
    for (int i = 0; i < page.Count(); ++i) {
        TKXView& view = *page.Objects(i);
        const bool band = dynamic_cast<TKXCustomBandView*>(&view) != nullptr;
        // Bands are listed even without text; with textOnly, other objects appear only if they
        // have a memo line, which keeps empty cells out of the expected lists.
        if (textOnly && !band && view.Memo().Count() == 0) continue;
        std::ostringstream out;
        out << view.ClassName();
        if (auto* band = dynamic_cast<TKXCustomBandView*>(&view)) out << " type " << int(band->BandType);
        out << " " << view.GetspCoord(kxciLeft) << "," << view.GetspCoord(kxciTop) << " "
            << view.GetspCoord(kxciWidth) << "x" << view.GetspCoord(kxciHeight);
        if (view.Memo().Count() > 0) out << " " << cp936::ToUtf8(view.Memo().Strings(0));
        lines.push_back(out.str());
    }
    return lines;
}

// --- the grid page record --------------------------------------------------------------------

// Byte writers for records assembled by hand.
struct Bytes {
    std::string data;
    // The comma operator appends first and then yields *this, so writers can be chained in the
    // order of the record's fields.
    Bytes& u8(uint8_t v) { return data.push_back(char(v)), *this; }
    // Low byte first: 0x1234 is written as 34 12.
    Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    // The cast to unsigned before the shift keeps the sign out of the upper half's arithmetic: -12
    // is written as F4 FF FF FF.
    Bytes& i32(int32_t v) { return u16(uint16_t(v)).u16(uint16_t(uint32_t(v) >> 16)); }
    // A 16-bit byte count and then the bytes, with no terminator; an empty string is just two zero
    // bytes.
    Bytes& str(const std::string& s) { return u16(uint16_t(s.size())), data += s, *this; }
    Bytes& raw(const std::string& s) { return data += s, *this; }
    // Lines are stored as the list's text: every line ends in CR LF.
    // Name "Arial", height -12, style bold (2), colour black, character set 134.
    Bytes& font() { return str("Arial").i32(-12).u16(2).i32(0).u16(134); }
    // Unlike str, the length prefix has 32 bits. It counts the line ends too, so "Centre\r\n" is
    // stored with length 8.
    Bytes& lines(const std::string& joined) { return i32(int32_t(joined.size())).raw(joined); }
    // One font serves the three lists, which follow in the order left, centre, right.
    Bytes& message(const std::string& left, const std::string& centre, const std::string& right) {
        return font().lines(left).lines(centre).lines(right);
    }
};

// A plain report page's record as the core writes it, the grid block of the hand-made 4 x 4
// grid fixture, then the grid page's own fields written here from their layout.
// Cell records end in absolute positions: a block stored from `offset` moves them by it.
std::string GridBlockAt(std::string block, size_t offset) {
    int32_t cols, rows;
    std::memcpy(&cols, block.data() + 2, 4);
    std::memcpy(&rows, block.data() + 6, 4);
    // The cell records start after the 10-byte head and one 4-byte value for each column and row
    // except the first of each. For the 4 x 4 grid that is 10 + 4 * 6 = 34.
    size_t pos = 10 + 4 * size_t(cols - 1 + rows - 1);
    while (pos < block.size()) {
        int32_t end;
        std::memcpy(&end, block.data() + pos, 4);
        const int32_t moved = end + int32_t(offset);
        std::memcpy(block.data() + pos, &moved, 4);
        // The walk goes on from the end as it was stored, not the moved one, because `pos` counts
        // from the start of the block. It relies on each stored end lying beyond the record's own
        // start.
        pos = size_t(end);
    }
    return block;
}

// Builds a record as the given version would hold it. Each version keeps the fields of the one
// before and appends its own, so version 0 stops after the band names.
std::string GridPageRecord(uint16_t version) {
    Bytes bytes;
    TKXReportPage plain(nullptr, 9, 2100, 2970, 0xFFFF, 0);
    TMemoryStream stream;
    plain.SaveToStream(stream);
    bytes.raw(StreamBytes(stream)).u16(version);
    // At this point `bytes` holds the plain page and the version number, so its size is exactly
    // the position at which the grid block will begin.
    bytes.raw(GridBlockAt(ReadGridFixture("merged_4x4.bin"), bytes.data.size()));
    bytes.str("Band1").str("").str("Band2"); // rows 1 to 3
    if (version >= 1) {
        bytes.u8(1).message("", "Centre\r\n", "").message("Left\r\n", "", "Right\r\nRight 2\r\n");
        bytes.font().lines("Title\r\n").message("", "", "");
    }
    // The two flags are written with the opposite of the values a page has when its record lacks
    // them, so a flag that is not read shows up in the tests.
    if (version >= 2) bytes.u8(0);
    if (version >= 3) bytes.u8(1);
    return bytes.data;
}

// Loads a version 3 record and checks each group of fields, then saves the page and compares the
// bytes, which also covers fields that have no check of their own.
TEST_F(GridReportTest, HandWrittenPageRecordLoadsAndWritesBackTheSameBytes) {
    const std::string record = GridPageRecord(3);
    TKXGridReportPage loaded(&report, 9, 2100, 2970, 0xFFFF, 0);
    TMemoryStream stream;
    FillStream(stream, record);
    loaded.LoadFromStream(stream);
    // The reader must stop exactly at the end of the record, since in a report file the page's
    // objects follow it.
    EXPECT_EQ(stream.Position(), stream.Size());
    EXPECT_EQ(loaded.Grid().ColCount(), 4);
    EXPECT_EQ(loaded.Grid().RowCount(), 4);
    EXPECT_TRUE(loaded.UseHeaderFooter());
    EXPECT_EQ(loaded.PageHeaderMsg().CenterMemo()->Strings(0), "Centre");
    EXPECT_EQ(loaded.PageFooterMsg().RightMemo()->Count(), 2);
    EXPECT_EQ(loaded.PageCaptionMsg().TitleMemo()->Strings(0), "Title");
    EXPECT_EQ(loaded.PageCaptionMsg().TitleFont()->Name(), "Arial");
    EXPECT_FALSE(loaded.AutoCreateName);
    EXPECT_TRUE(loaded.AutoDeleteNoUseBand);
    EXPECT_EQ(loaded.RowBandCount(), 4);
    // The report reads the page's objects after its record; the names resolve then.
    for (const char* name : {"Band1", "Band2"}) {
        TKXView* band = dynamic_cast<TKXView*>(KXCreateBand(kxbtMasterData).release());
        band->SetParentPage(&loaded);
        band->SetName(name);
    }
    // Must come after the bands have been added and named. The empty name stored for row 2
    // resolves to no band.
    loaded.AfterLoad();
    EXPECT_EQ(loaded.GetRowBandView(1)->Name(), "Band1");
    EXPECT_EQ(loaded.GetRowBandView(2), nullptr);
    EXPECT_EQ(loaded.GetRowBandView(3)->Name(), "Band2");
    TMemoryStream written;
    loaded.SaveToStream(written);
    const std::string again = StreamBytes(written);
    // A difference in length is reported by itself; the loop then compares the common part and
    // stops at the first differing byte, since one shifted field would make the rest differ too.
    EXPECT_EQ(again.size(), record.size());
    for (size_t i = 0; i < std::min(again.size(), record.size()); ++i)
        if (again[i] != record[i]) {
            ADD_FAILURE() << "first difference at " << i;
            break;
        }
}

TEST_F(GridReportTest, OlderRecordsReadByVersion) {
    struct Case {
        uint16_t version;
        bool useHeaderFooter, autoCreateName, autoDelete;
    };
    // Each row gives the flags expected for a version. Fields missing from the record keep their
    // defaults: no header and footer, names created automatically, unused bands not deleted.
    // Version 2, for example, stores the second flag but not the third.
    for (const Case& c : {Case{0, false, true, false}, Case{1, true, true, false},
                          Case{2, true, false, false}, Case{3, true, false, true}}) {
        SCOPED_TRACE(c.version);
        TKXGridReportPage loaded(&report, 9, 2100, 2970, 0xFFFF, 0);
        TMemoryStream stream;
        FillStream(stream, GridPageRecord(c.version));
        loaded.LoadFromStream(stream);
        EXPECT_EQ(stream.Position(), stream.Size());
        EXPECT_EQ(loaded.UseHeaderFooter(), c.useHeaderFooter);
        EXPECT_EQ(loaded.AutoCreateName, c.autoCreateName);
        EXPECT_EQ(loaded.AutoDeleteNoUseBand, c.autoDelete);
    }
}

TEST_F(GridReportTest, TruncatedRecordsRaiseTheReadError) {
    const std::string record = GridPageRecord(3);
    // Tries each proper prefix, from the empty stream up to one byte short of the full record.
    for (size_t size = 0; size < record.size(); ++size) {
        TKXGridReportPage loaded(&report, 9, 2100, 2970, 0xFFFF, 0);
        TMemoryStream stream;
        FillStream(stream, record.substr(0, size));
        EXPECT_THROW(loaded.LoadFromStream(stream), Exception) << size;
        // Even after a failed load the row list must be as long as the grid has rows, or later
        // access by row would miss the list.
        EXPECT_EQ(loaded.RowBandCount(), loaded.Grid().RowCount());
    }
}

// --- the report file -------------------------------------------------------------------------

TEST_F(GridReportTest, ReportFileRoundTripsAndResolvesRowBands) {
    grid.SetColCount(3);
    grid.SetRowCount(4);
    PutText(grid, 1, 1, "标题");
    TKXCustomBandView* title = AddBand(kxbtReportTitle);
    TKXCustomBandView* data = AddBand(kxbtMasterData);
    page.SetRowBandView(1, title);
    page.SetRowBandView(2, data);
    page.SetRowBandView(3, data);
    TMemoryStream first;
    report.SaveToStream(first);

    TKXGridReport loaded;
    // Saving leaves the position at the end of the stream, so it is wound back before loading.
    first.SetPosition(0);
    loaded.LoadFromStream(first);
    auto* again = dynamic_cast<TKXGridReportPage*>(loaded.Pages().Pages(0));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetRowBandView(1)->Name(), title->Name());
    // Rows 2 and 3 shared one band when saved and must share one object again, not two bands of
    // equal name.
    EXPECT_EQ(again->GetRowBandView(3), again->GetRowBandView(2));
    EXPECT_EQ(again->GetRowBandView(2)->Name(), data->Name());
    EXPECT_EQ(Ranges(again->Grid()), (Lines{"A1=标题"}));
    TMemoryStream second;
    loaded.SaveToStream(second);
    // Compared inside EXPECT_TRUE so that a failure does not print two binary streams.
    EXPECT_TRUE(StreamBytes(second) == StreamBytes(first));
}

TEST_F(GridReportTest, StoredFileLoadsAndWritesBackTheSameBytes) {
    std::ifstream file(std::string(KX_TEST_FIXTURES) + "/grid_report/four_rows.kxf", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    ASSERT_FALSE(bytes.empty());
    TKXGridReport loaded;
    TMemoryStream stream;
    FillStream(stream, bytes);
    loaded.LoadFromStream(stream);
    auto& gridPage = dynamic_cast<TKXGridReportPage&>(*loaded.Pages().Pages(0));
    EXPECT_EQ(Ranges(gridPage.Grid()), (Lines{"A1:C1=标题 [Date]", "A2=名称", "A3=[Items.\"name\"]",
                                              "B2=数量", "B3=[Items.\"qty\"]", "B4=[Sum([Items.\"qty\"])]"}));
    for (int r = 1; r <= 4; ++r)
        EXPECT_NE(gridPage.GetRowBandView(r), nullptr) << r;
    TMemoryStream written;
    loaded.SaveToStream(written);
    EXPECT_TRUE(StreamBytes(written) == bytes);
}

// A sample of cut and damaged copies of a stored grid report (the fuzz target tries the rest) load or fail
// with the runtime's errors; what loads builds its band page.
TEST_F(GridReportTest, DamagedFilesFailCleanly) {
    std::ifstream file(std::string(KX_TEST_FIXTURES) + "/grid_report/four_rows.kxf", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    std::vector<std::string> inputs;
    // The cuts begin with the empty file and grow in steps of 41 bytes.
    for (size_t size = 0; size < bytes.size(); size += 41)
        inputs.push_back(bytes.substr(0, size));
    for (size_t pos = 0; pos < bytes.size(); pos += 29) {
        inputs.push_back(bytes);
        // XOR with a value other than zero changes the byte whatever it was, so each of these
        // copies really differs from the stored file.
        inputs.back()[pos] = char(inputs.back()[pos] ^ 0xA5);
    }
    for (const std::string& input : inputs) {
        TKXGridReport damaged;
        TMemoryStream stream;
        FillStream(stream, input);
        // Answers are queued beforehand for dialogs that the loader may open on an error, so that
        // the test need not wait for a user.
        for (int i = 0; i < 4; ++i)
            PushModalAnswer(CancelDialog());
        // The build is inside the try as well, so it may also fail with the runtime's Exception;
        // an exception of another type escapes and fails the test.
        try {
            damaged.LoadFromStream(stream);
            // Damaged counts can describe an enormous grid. Only pages under 20000 cells are
            // built, and the product is taken in 64 bits so that it cannot overflow and slip under
            // the limit.
            for (int i = 0; i < damaged.Pages().Count(); ++i)
                if (auto* gridPage = dynamic_cast<TKXGridReportPage*>(damaged.Pages().Pages(i)))
                    if (int64_t(gridPage->Grid().ColCount()) * gridPage->Grid().RowCount() < 20000)
                        gridPage->CreateObjects();
        } catch (const Exception&) {
        }
        // Answers that were not used must not carry over to the next input.
        ClearModalAnswers();
    }
}

TEST_F(GridReportTest, BandReportStreamIsRefusedByTheGridReport) {
    TKXGridReport fresh;
    TKXReport band;
    band.Pages().AddReportPage();
    TMemoryStream stream;
    band.SaveToStream(stream);
    stream.SetPosition(0);
    PushModalAnswer(CancelDialog());
    // The loader may throw or return after the cancelled dialog; the test accepts both and judges
    // by the state of the report afterwards.
    try {
        fresh.LoadFromStream(stream);
    } catch (const Exception&) {
    }
    ClearModalAnswers();
    // The wrong magic text: the loader's error, and none of the band report's pages.
    EXPECT_TRUE(fresh.ErrorFlag);
    EXPECT_EQ(fresh.Pages().Count(), 1);
    EXPECT_EQ(fresh.Pages().Pages(0)->Count(), 0);
}

// --- rows and bands --------------------------------------------------------------------------

TEST_F(GridReportTest, RowListFollowsTheGridAndDeletedBands) {
    // The bands of rows 1 and 2 start as data, summary. The insertion at row 2 makes them data,
    // summary, summary, and deleting row 1 leaves summary in rows 1 and 2. Deleting that band must
    // then clear both rows.
    grid.SetRowCount(4);
    TKXCustomBandView* data = AddBand(kxbtMasterData);
    TKXCustomBandView* summary = AddBand(kxbtReportSummary);
    page.SetRowBandView(1, data);
    page.SetRowBandView(2, summary);
    grid.InsertRow(2, true);
    EXPECT_EQ(page.RowBandCount(), 5);
    EXPECT_EQ(page.GetRowBandView(2), summary); // the new row joins the band of the row it pushed down
    EXPECT_EQ(page.GetRowBandView(3), summary);
    grid.DeleteRow(1, true);
    EXPECT_EQ(page.GetRowBandView(1), summary);
    page.Delete(page.FindObjectIndex(summary->Name()));
    EXPECT_EQ(page.GetRowBandView(1), nullptr);
    EXPECT_EQ(page.GetRowBandView(2), nullptr);
}

// A row accepts any view, not just a band, so the clean-up on deletion may not depend on the
// object's type. The closing CreateObjects would run into a deleted object if the row still held
// it.
TEST_F(GridReportTest, DeletingAnObjectThatIsNoBandAlsoClearsItsRows) {
    grid.SetRowCount(3);
    auto* memo = dynamic_cast<TKXView*>(KXCreateObject(kxtcMemo, "").release());
    memo->SetParentPage(&page);
    page.SetRowBandView(2, memo);
    page.Delete(page.FindObjectIndex(memo->Name()));
    EXPECT_EQ(page.GetRowBandView(2), nullptr);
    page.CreateObjects();
}

TEST_F(GridReportTest, SwitchingHeaderFooterOnDeletesRowHeaderBands) {
    grid.SetRowCount(3);
    TKXCustomBandView* header = AddBand(kxbtPageHeader);
    page.SetRowBandView(1, header);
    page.SetUseHeaderFooter(true);
    EXPECT_EQ(page.GetRowBandView(1), nullptr);
    EXPECT_EQ(page.Count(), 0);
    // Switching back off does not bring the deleted band back.
    page.SetUseHeaderFooter(false);
    EXPECT_EQ(page.Count(), 0);
}

TEST_F(GridReportTest, HeaderFooterSwitchDeletesTheRowsBandAndNoOtherObject) {
    grid.SetRowCount(3);
    auto* memo = dynamic_cast<TKXView*>(KXCreateObject(kxtcMemo, "").release());
    memo->SetParentPage(&page);
    TKXCustomBandView* footer = AddBand(kxbtPageFooter);
    // Both objects get an empty name, and the memo comes first on the page. A deletion that looked
    // the band up by name would hit the memo instead.
    memo->SetName("");
    footer->SetName("");
    page.SetRowBandView(1, footer);
    page.SetUseHeaderFooter(true);
    ASSERT_EQ(page.Count(), 1);
    EXPECT_EQ(page.Objects(0), memo);
    EXPECT_EQ(page.GetRowBandView(1), nullptr);
}

// --- the build step --------------------------------------------------------------------------

TEST_F(GridReportTest, BuildPlacesBandsOverTheirRowsAndViewsOverTheirCells) {
    // Each column and row takes one pixel more than its set size. Rows 1 to 3 give the data band 3
    // * 26 = 78, and the merged cell is 65 + 81 = 146 wide and 2 * 26 = 52 high, which is also
    // where column 3 and row 4 begin.
    grid.SetColCount(4);
    grid.SetRowCount(6);
    grid.SetColWidth(1, 64);
    grid.SetColWidth(2, 80);
    grid.SetColWidth(3, 50);
    for (int r = 1; r <= 5; ++r)
        grid.SetRowHeight(r, 25);
    grid.MergeCell(1, 1, 2, 2);
    PutText(grid, 1, 1, "合并");
    PutText(grid, 3, 4, "合计");
    grid.GetCellInfo(1, 1)->SetFillColor(grid.Color);
    grid.GetCellInfo(3, 4)->SetFillColor(clRed);
    TKXCustomBandView* data = AddBand(kxbtMasterData);
    TKXCustomBandView* summary = AddBand(kxbtReportSummary);
    AddBand(kxbtColumnHeader); // assigned to no row
    for (int r = 1; r <= 3; ++r)
        page.SetRowBandView(r, data);
    page.SetRowBandView(4, summary);
    page.CreateObjects();
    // Bands keep their width; the unused column header is gone for the run.
    EXPECT_EQ(Dump(page), (Lines{"TKXBandMasterData type 6 0,0 0x78", "TKXBandReportSummary type 1 0,78 0x26",
                                 "TKXMemoView 0,0 146x52 合并", "TKXMemoView 146,78 51x26 合计"}));
    // Twelve owner cells; the three of row 5, which has no band, get no object.
    EXPECT_EQ(page.Count(), 2 + 3 * 5 - 3 - 3);
    // A cell filled with the grid's own colour gets this special value in its object, while the
    // red of the other cell is passed on as it is.
    EXPECT_EQ(page.Objects(2)->FillColor, TColor(0x1FFFFFFF));
    const int total = page.FindObjectIndex(grid.GetCellInfo(3, 4)->View()->Name());
    ASSERT_GE(total, 0);
    EXPECT_EQ(page.Objects(total)->FillColor, clRed);
}

TEST_F(GridReportTest, ARunsObjectsGoWithTheReloadedLayout) {
    grid.SetColCount(3);
    grid.SetRowCount(3);
    page.SetRowBandView(1, AddBand(kxbtMasterData));
    const AnsiString unused = AddBand(kxbtColumnHeader)->Name();
    // The layout has to be saved before CreateObjects, which removes the unused band and adds cell
    // objects to the page itself.
    const std::unique_ptr<TMemoryStream> layout = report.SaveLayout();
    page.CreateObjects();
    EXPECT_EQ(page.FindObjectIndex(unused), -1);
    EXPECT_EQ(page.Count(), 1 + 2); // the band and the cells of its row
    report.RestoreLayout(*layout);
    // The page is fetched from the report again, because `page` was bound before the reload.
    auto& restored = dynamic_cast<TKXGridReportPage&>(*report.Pages().Pages(0));
    EXPECT_EQ(restored.Count(), 2);
    EXPECT_GE(restored.FindObjectIndex(unused), 0);
    EXPECT_NE(restored.GetRowBandView(1), nullptr);
}

// With only a centre text, the centre memo takes the full width between the margins, and the empty
// left and right memos are still made, with width 0 at the two edges. The height is one text line
// plus 2, plus 10 for the band.
TEST_F(GridReportTest, HeaderMessagesMakeOnePageHeaderBand) {
    grid.SetRowCount(2);
    page.PageHeaderMsg().CenterMemo()->Add("Centre");
    page.SetUseHeaderFooter(true);
    page.CreateObjects();
    const int w = page.PagePixelWidth() - page.GetspValue(kxpmMarginLeft) - page.GetspValue(kxpmMarginRight);
    const int h = KXTextHeight("1234", *page.PageHeaderMsg().Font()) + 2 + 10;
    const std::string size = "x" + std::to_string(h);
    // Memos without text must be listed here, as two of the three expected ones are empty.
    const Lines all = Dump(page, false);
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(Lines(all.begin(), all.begin() + 4),
              (Lines{"TKXBandPageHeader type 2 0,0 " + std::to_string(w) + size, "TKXMemoView 0,0 0" + size,
                     "TKXMemoView 0,0 " + std::to_string(w) + size + " Centre",
                     "TKXMemoView " + std::to_string(w) + ",0 0" + size}));
}

TEST_F(GridReportTest, TitleAloneMakesTheHeaderBand) {
    grid.SetRowCount(2);
    page.PageCaptionMsg().TitleMemo()->Add("One");
    page.PageCaptionMsg().TitleMemo()->Add("Two");
    page.SetUseHeaderFooter(true);
    page.CreateObjects();
    // Each title line adds its text height plus 2, while the extra 10 is added once for the band.
    const int h = 2 * (KXTextHeight("1234", *page.PageCaptionMsg().TitleFont()) + 2) + 10;
    ASSERT_EQ(page.Count(), 2); // the grid's row has no band: its cells print nothing
    EXPECT_EQ(page.Objects(0)->GetspCoord(kxciHeight), h);
    EXPECT_EQ(page.Objects(1)->Memo().Text(), "One\r\nTwo\r\n");
}

TEST_F(GridReportTest, FindObjectAndAllObjectsReachTheCellViews) {
    grid.SetColCount(3);
    grid.SetRowCount(2);
    grid.Cells(2, 1)->View()->SetName("Total");
    AddBand(kxbtMasterData);
    // The name is found regardless of case, and in a cell view that is not in the page's own
    // object list.
    EXPECT_EQ(page.FindObject("TOTAL"), grid.Cells(2, 1)->View());
    // Three columns and two rows give two cells, as counting starts at 1; the band is the third
    // object.
    EXPECT_EQ(page.AllObjects().size(), 3u);
}

// The first page takes the very name that the second page's counter would give next. If the
// counter stands at 7, Memo7 is taken and the split must hand out Memo8 and Memo9.
TEST_F(GridReportTest, NewNamesAvoidTheCellViewsOfOtherGridPages) {
    TKXGridEx& second = report.AddGridPage()->Grid();
    const int next = second.NameCounter();
    const AnsiString taken = "Memo" + std::to_string(next);
    grid.Cells(1, 1)->View()->SetName(taken);
    second.MergeCell(1, 1, 2, 1);
    second.SplitCell(1, 1, 2, 1);
    // The split names both cells again, each with a name no page of the report carries.
    EXPECT_EQ(second.Cells(1, 1)->View()->Name(), "Memo" + std::to_string(next + 1));
    EXPECT_EQ(second.Cells(2, 1)->View()->Name(), "Memo" + std::to_string(next + 2));
}
} // namespace

namespace {

TEST_F(GridReportTest, ScriptsReachTheGridAndThePageMessages) {
    // Both registrations come before Compile, since the script's signature names the grid classes.
    script::RegisterLibraryUnits(script::GlobalAdapter());
    KXRegisterGridReportScript();
    // The page answers "Grid" by name, as every persistent object answers its script properties.
    Variant value;
    ASSERT_TRUE(page.GetPropValue(&page, "GRID", {}, value));
    EXPECT_EQ(value.AsObject(), &grid);
    script::Program program;
    program.SetSource("function Probe(P: TKXGridReportPage; G: TKXGridEx): Integer;\r\n"
                      "begin\r\n"
                      "  G.ColWidths[2] := 77;\r\n"
                      "  G.MergeCell(1, 1, 2, 1);\r\n"
                      "  P.RowBandViews[1] := P.RowBandViews[2];\r\n"
                      "  if P.PageCaptionMsg = nil then Result := 0\r\n"
                      "  else Result := G.ColWidths[2] + G.GetCellRect(G.GetCellInfo(2, 1)).Left;\r\n"
                      "end;\r\n"
                      "begin end.\r\n");
    program.Compile();
    grid.SetColCount(4);
    grid.SetRowCount(3);
    grid.SetColWidth(1, 50);
    // The band goes to row 2 only; the script copies it to row 1, which the last check confirms.
    page.SetRowBandView(2, AddBand(kxbtMasterData));
    std::vector<Variant> args{Variant::FromObject(&page), value};
    // Read before the script runs; widening column 2 does not move column 1. After the merge, cell
    // (2, 1) answers with the range that starts in column 1, so the script returns 77 plus this
    // value.
    const int left = grid.GetCellRect(1, 1).left();
    EXPECT_EQ(program.CallRoutine("", "Probe", args).AsInteger(), 77 + left);
    EXPECT_EQ(grid.GetColWidth(2), 77);
    EXPECT_EQ(grid.GetCellInfo(2, 1)->StartCol, 1);
    EXPECT_EQ(page.GetRowBandView(1), page.GetRowBandView(2));
}

} // namespace
