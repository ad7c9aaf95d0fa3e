/*
 * Exercises how a TKXGridEx is written to and read from its binary block, first through streams
 * and then through the clipboard. Valid blocks must give back the same ranges, texts and sizes,
 * and saving a loaded grid must reproduce its bytes. Other blocks are cut short, altered at
 * computed offsets or built field by field, and loading them must raise a specific exception. The
 * offsets depend on the layout: a header with counts and sizes, then records that each open with
 * their absolute end position. The clipboard tests share one system clipboard, which is cleared
 * before each of them.
 */
#include "core/base/stream_io.h"
#include "core/objects/shape_view.h"
#include "grid_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstring>

namespace {

using Table = std::vector<std::string>;

// Each test gets a fresh fixture object, so its grid starts at the default 10 columns by 6 rows.
// Index 0 is counted in both, which leaves 9 x 5 = 45 cells.
struct GridStream : GridTest {
    TKXGridEx grid;

    void Load(const std::string& bytes) {
        TMemoryStream stream;
        FillStream(stream, bytes);
        grid.LoadFromStream(stream);
    }
    std::string Save() {
        TMemoryStream stream;
        grid.SaveToStream(stream);
        return StreamBytes(stream);
    }
};

// Follows the records' end positions from the first record to the end of the block.
int CountRecords(const std::string& bytes, int colCount, int rowCount) {
    // A leading word, two 4-byte counts, then one 4-byte size for each column and row except index
    // 0. For 10 columns and 6 rows the first record starts at 10 + 4 * 14 = 66.
    size_t pos = 2 + 4 + 4 + 4 * size_t(colCount - 1 + rowCount - 1);
    int count = 0;
    while (pos < bytes.size()) {
        int32_t end;
        std::memcpy(&end, bytes.data() + pos, 4);
        // An end position that does not move forward would keep the loop running forever.
        if (end <= int32_t(pos)) return -1;
        pos = size_t(end);
        ++count;
    }
    // The last record must end exactly at the last byte; an end beyond it also stops the loop and
    // gives -1.
    return pos == bytes.size() ? count : -1;
}

TEST_F(GridStream, HandWrittenBlockLoadsAndWritesBackTheSameBytes) {
    const std::string fixture = ReadGridFixture("merged_4x4.bin");
    ASSERT_FALSE(fixture.empty());
    Load(fixture);
    EXPECT_EQ(grid.ColCount(), 4);
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(Ranges(grid), (Table{"A1=A1", "A2=A2", "A3=第一行\r\n第二行", "B2:C3=合并", "C1=[Shape]"}));
    EXPECT_EQ(grid.GetColWidth(2), 80);
    EXPECT_EQ(grid.GetRowHeight(3), 36);
    // Cell (3, 3) is the far corner of the merged range B2:C3, not its owner, yet it must carry a
    // named view and the merge flag too.
    EXPECT_EQ(grid.Cells(3, 3)->View()->Name(), "Memo5");
    EXPECT_TRUE(grid.Cells(3, 3)->MutilCell);
    const TKXCellInfo& shape = *grid.Cells(3, 1);
    EXPECT_NE(dynamic_cast<TKXShapeView*>(shape.View()), nullptr);
    EXPECT_EQ(shape.GetFont().Name(), "Arial");
    EXPECT_EQ(shape.GetHAlign(), kxhRight);
    ExpectRangesWhole(grid);
    EXPECT_TRUE(Save() == fixture);
}

TEST_F(GridStream, OneRecordPerRangeAndTheWriterRoundTrips) {
    grid.MergeCell(2, 2, 3, 4);
    PutText(grid, 2, 2, "合并");
    grid.Cells(5, 5)->ReCreateView(6, {});
    grid.SetColWidth(4, 90);
    grid.SetRowHeight(5, 33);
    const std::string saved = Save();
    // Merging 2 columns by 3 rows turns six cells into one range, so five of the 45 records
    // disappear and 40 remain.
    EXPECT_EQ(CountRecords(saved, 10, 6), 45 - 5);
    TKXGridEx loaded;
    TMemoryStream stream;
    FillStream(stream, saved);
    loaded.LoadFromStream(stream);
    EXPECT_EQ(Ranges(loaded), Ranges(grid));
    EXPECT_EQ(loaded.Cells(5, 5)->View()->TypeCode, 6);
    EXPECT_EQ(loaded.GetColWidth(4), 90);
    EXPECT_EQ(loaded.GetRowHeight(5), 33);
    // A range is stored once, so loading has to put its text back into all six cells it covers,
    // not just the owner.
    for (int c = 2; c <= 3; ++c)
        for (int r = 2; r <= 4; ++r)
            EXPECT_EQ(cp936::ToUtf8(loaded.Cells(c, r)->GetText()), "合并");
    TMemoryStream again;
    loaded.SaveToStream(again);
    EXPECT_TRUE(StreamBytes(again) == saved);
}

TEST_F(GridStream, LoadingKeepsColumnZeroAndTheStoredCounts) {
    grid.SetColWidth(0, 13);
    grid.SetRowHeight(0, 14);
    Load(ReadGridFixture("merged_4x4.bin"));
    EXPECT_EQ(grid.GetColWidth(0), 13);
    // Unlike the width of column 0, the height of row 0 does not survive loading: the 14 set above
    // becomes 24.
    EXPECT_EQ(grid.GetRowHeight(0), 24);
    EXPECT_EQ(grid.ColCount(), 4);
}

TEST_F(GridStream, EveryTruncationGivesAReadError) {
    const std::string fixture = ReadGridFixture("merged_4x4.bin");
    // The step of 3 makes the cuts fall at varied places within fields, beginning with an empty
    // stream.
    for (size_t length = 0; length < fixture.size(); length += 3) {
        SCOPED_TRACE(length);
        TKXGridEx g;
        TMemoryStream stream;
        FillStream(stream, fixture.substr(0, length));
        EXPECT_THROW(g.LoadFromStream(stream), EReadError);
    }
}

TEST_F(GridStream, RecordsThatBreakTheRangesAreRefused) {
    const std::string fixture = ReadGridFixture("merged_4x4.bin");
    // The fixture is 4 x 4, so six sizes follow the counts and the first record starts at 34.
    // Within the record, the end position takes 4 bytes, then left, top, right and bottom take 2
    // each, at +4, +6, +8 and +10. The cases overwrite the low byte of one of these; a bottom of
    // 2, for instance, stretches A1 over A2, which has its own record.
    const size_t firstRecord = 2 + 4 + 4 + 4 * 6;
    struct Case {
        const char* name;
        size_t offset;
        uint8_t value;
    } cases[] = {
        {"range starts elsewhere", firstRecord + 4, 2},
        {"range leaves the grid", firstRecord + 8, 9},
        {"range overlaps a later owner", firstRecord + 10, 2},
        {"unknown type code", 0, 0},
    };
    // The type code of the first record sits after its fixed fields and its font record.
    const size_t fontName = firstRecord + 4 + 8 + 3;
    // The name length is a little-endian word, and the type code's place depends on it. With a
    // 5-byte name, the length sits at 34 + 15 = 49 and the type code at 49 + 2 + 5 + 12 = 68.
    const size_t nameLength = uint8_t(fixture[fontName]) | uint8_t(fixture[fontName + 1]) << 8;
    cases[3].offset = fontName + 2 + nameLength + 4 + 2 + 4 + 2;
    cases[3].value = 3;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string bytes = fixture;
        bytes[test.offset] = char(test.value);
        TKXGridEx g;
        TMemoryStream stream;
        FillStream(stream, bytes);
        EXPECT_THROW(g.LoadFromStream(stream), EReadError);
        // A refused load must still leave a grid whose ranges are consistent.
        ExpectRangesWhole(g);
    }
}

// A block that announces more cells than its records cover is refused before the grid grows;
// one merged record may still cover the whole grid.
TEST_F(GridStream, AnnouncedSizesMustBeCoveredByTheRecords) {
    // Builds a block whose records all start at cell (1, 1), so the announced counts and the
    // covered area can be made to disagree.
    const auto block = [](int32_t cols, int32_t rows, int records, uint16_t right, uint16_t bottom) {
        TMemoryStream stream;
        KXWriteWord(stream, 1);
        KXWriteInteger(stream, cols);
        KXWriteInteger(stream, rows);
        for (int i = 0; i < cols - 1 + rows - 1; ++i)
            KXWriteInteger(stream, 30);
        for (int i = 0; i < records; ++i) {
            const int64_t start = stream.Position();
            // The end position is unknown until the record is written, so a zero holds its place
            // and is overwritten afterwards. The position is then moved back to the end so that
            // the next record follows on.
            KXWriteInteger(stream, 0);
            for (uint16_t value : {uint16_t(1), uint16_t(1), right, bottom})
                KXWriteWord(stream, value);
            KXWriteByte(stream, 0);
            KXWriteByte(stream, 0);
            KXWriteBoolean(stream, false);
            KXWriteFont(stream, TFont());
            KXWriteByte(stream, 6);
            TKXShapeView().SaveToStream(stream);
            const int64_t end = stream.Position();
            stream.SetPosition(start);
            KXWriteInteger(stream, int32_t(end));
            stream.SetPosition(end);
        }
        return StreamBytes(stream);
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"2,000 x 2,000 sizes without cell records", block(2000, 2000, 0, 1, 1), false},
        {"one 1 x 1 record for 3 x 3 cells", block(4, 4, 1, 1, 1), false},
        {"a record running backwards", block(4, 4, 1, 0, 3), false},
        {"one merged record over 40 x 40 cells", block(41, 41, 1, 40, 40), true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TKXGridEx g;
        TMemoryStream stream;
        FillStream(stream, test.bytes);
        if (test.loads) {
            g.LoadFromStream(stream);
            EXPECT_EQ(g.ColCount(), 41);
            // AN is the 40th column (26 + 14), so the single record covers all 1,600 cells.
            EXPECT_EQ(Ranges(g), Table{"A1:AN40=[Shape]"});
            ExpectRangesWhole(g);
            continue;
        }
        EXPECT_THROW(g.LoadFromStream(stream), EReadError);
        // A refusal may leave the grid at its default size or smaller, but must not have enlarged
        // it to the announced counts.
        EXPECT_LE(g.ColCount(), 10);
        EXPECT_LE(g.RowCount(), 6);
    }
}

TEST_F(GridStream, UnregisteredAddInClassRaisesClassNotFound) {
    TMemoryStream stream;
    KXWriteWord(stream, 1);
    KXWriteInteger(stream, 2);
    KXWriteInteger(stream, 2);
    KXWriteInteger(stream, 64);
    KXWriteInteger(stream, 24);
    KXWriteInteger(stream, 0);
    for (int i = 0; i < 4; ++i)
        KXWriteWord(stream, 1);
    KXWriteByte(stream, 0);
    KXWriteByte(stream, 0);
    KXWriteBoolean(stream, false);
    KXWriteFont(stream, TFont());
    // With type code 100 the view's class is given by name, and this name is not registered.
    KXWriteByte(stream, 100);
    KXWriteString(stream, "TKXNoSuchView");
    const int32_t end = int32_t(stream.Size());
    // The word, two counts and two sizes before the record take 2 + 8 + 8 = 18 bytes.
    stream.SetPosition(18); // the record's end position
    KXWriteInteger(stream, end);
    stream.SetPosition(0);
    EXPECT_THROW(grid.LoadFromStream(stream), EClassNotFound);
}

// Clearing the clipboard keeps a block left by an earlier test from making CanPaste true at the
// start.
struct GridClipboard : GridStream {
    void SetUp() override { QGuiApplication::clipboard()->clear(); }
};

TEST_F(GridClipboard, CutAndPasteElsewhereRestoresContentsRangesAndSizes) {
    grid.MergeCell(2, 2, 3, 3);
    PutText(grid, 2, 2, "块");
    PutText(grid, 4, 2, "x");
    grid.SetColWidth(3, 90);
    grid.SetRowHeight(2, 40);
    EXPECT_FALSE(grid.CanPaste());
    grid.CutToClipboard({2, 2, 4, 3});
    EXPECT_TRUE(grid.CanPaste());
    EXPECT_EQ(Ranges(grid), Table{});
    grid.SetSelection({5, 3, 5, 3});
    grid.PasteFromClipboard({5, 3, 5, 3});
    // The block moves by three columns and one row: B2:C3 becomes E3:F4 and D2 becomes G3. The
    // width of column 3 likewise goes to column 6, and the height of row 2 to row 3.
    EXPECT_EQ(Ranges(grid), (Table{"E3:F4=块", "G3=x"}));
    EXPECT_EQ(grid.GetColWidth(6), 90);
    EXPECT_EQ(grid.GetRowHeight(3), 40);
    EXPECT_EQ(grid.GetSelection(), (TKXGridRect{5, 3, 7, 4}));
    ExpectRangesWhole(grid);
}

TEST_F(GridClipboard, ABlockTooShortForItsSizesIsRefusedBeforeTheGridGrows) {
    grid.CopyToClipboard({1, 1, 1, 1});
    // The format name is taken from a real copy, so the altered block is offered under the name
    // that the grid looks for.
    const QString format = QGuiApplication::clipboard()->mimeData()->formats().value(0);
    QByteArray block = QGuiApplication::clipboard()->mimeData()->data(format);
    const int32_t huge = 60000;
    std::memcpy(block.data() + 8, &huge, 4);
    std::memcpy(block.data() + 12, &huge, 4);
    auto* data = new QMimeData;
    data->setData(format, block);
    // The clipboard takes ownership of the QMimeData, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    grid.SetSelection({2, 2, 2, 2});
    EXPECT_THROW(grid.PasteFromClipboard({2, 2, 2, 2}), EReadError);
    EXPECT_EQ(grid.ColCount(), 10);
    EXPECT_EQ(grid.RowCount(), 6);
}

TEST_F(GridClipboard, PastingIntoPartOfARangeChangesNothing) {
    PutText(grid, 2, 2, "p");
    grid.CopyToClipboard({2, 2, 3, 3});
    // The copied block is 2 x 2, and each target makes it cover only part of the merged range. In
    // the first case it would fill E2:F3 inside E1:F4; in the last, D4:E5 would take just the
    // corner D4 of C3:D4. The paste is expected to do nothing, without an exception.
    const TKXGridRect ranges[] = {{5, 1, 6, 4}, {4, 4, 7, 4}, {5, 5, 7, 5}, {3, 3, 4, 4}};
    const TKXGridRect targets[] = {{5, 2, 5, 2}, {6, 3, 6, 3}, {5, 4, 5, 4}, {4, 4, 4, 4}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        TKXGridEx g;
        g.MergeCell(ranges[i].Left, ranges[i].Top, ranges[i].Right, ranges[i].Bottom);
        const Table before = Ranges(g);
        g.SetSelection(targets[i]);
        g.PasteFromClipboard(targets[i]);
        EXPECT_EQ(Ranges(g), before);
    }
}

TEST_F(GridClipboard, PastingAtTheLastColumnGrowsTheGridAndNamesViewsUniquely) {
    grid.CreateViewsName();
    PutText(grid, 1, 1, "n");
    grid.CopyToClipboard({1, 1, 3, 3});
    grid.SetSelection({9, 4, 9, 4});
    grid.PasteFromClipboard({9, 4, 9, 4});
    // Three columns from column 9 reach column 11, and three rows from row 4 reach row 6; with
    // index 0 counted, that makes 12 and 7.
    EXPECT_EQ(grid.ColCount(), 12);
    EXPECT_EQ(grid.RowCount(), 7);
    EXPECT_EQ(cp936::ToUtf8(grid.Cells(9, 4)->GetText()), "n");
    std::set<AnsiString> names;
    for (int c = 1; c < grid.ColCount(); ++c)
        for (int r = 1; r < grid.RowCount(); ++r) {
            const AnsiString& name = grid.Cells(c, r)->View()->Name();
            EXPECT_FALSE(name.empty());
            // The insertion reports false for a name already in the set, so a pasted view that
            // kept its source's name would fail here.
            EXPECT_TRUE(names.insert(name).second) << name;
        }
    ExpectRangesWhole(grid);
}

} // namespace
