// The report master's column tree: the ".kxm" file read and written byte for byte, damaged
// files refused without touching the tree, and the grid layout built from the tree.
#include "../grid_support.h"
#include "master_support.h"

#include "core/pages/band_view.h"
#include "grid/grid_report.h"
#include "grid/master/grid_report_master.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"

#include <QTemporaryDir>

namespace {

std::string ReadMasterFixture(const char* name) {
    std::ifstream file(std::string(KX_TEST_FIXTURES) + "/grid/master/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::string SavedBytes(const TKXCustomReportMaster& master) {
    TMemoryStream stream;
    master.SaveToStream(stream);
    return StreamBytes(stream);
}

void LoadBytes(TKXCustomReportMaster& master, const std::string& bytes) {
    TMemoryStream stream;
    FillStream(stream, bytes);
    master.LoadFromStream(stream);
}

TKXGridReportPage& OnlyPage(TKXGridReportMaster& master) {
    EXPECT_EQ(master.GridReport().Pages().Count(), 1);
    return dynamic_cast<TKXGridReportPage&>(*master.GridReport().Pages().Pages(0));
}

struct ReportMasterTest : GridTest {};

} // namespace

// The fixture's fields come back in their nodes, and writing the tree again gives its bytes.
TEST_F(ReportMasterTest, KxmFileReadsAndWritesByteForByte) {
    const std::string bytes = ReadMasterFixture("stock.kxm");
    ASSERT_FALSE(bytes.empty());
    TKXGridReportMaster master;
    LoadBytes(master, bytes);
    ASSERT_EQ(Shape(master.Tree()), "库存(数量,金额) 名称");
    const TKXColumnInfo& amount = master.Tree().Items(0)->Items(1)->Info();
    EXPECT_EQ(amount.DataField, "amount");
    EXPECT_EQ(amount.DataHAlign, 2);
    EXPECT_EQ(amount.DataVAlign, 2);
    EXPECT_EQ(amount.DataColor, TColor(0x00E0FFFF));
    EXPECT_EQ(amount.TitleFont().Name(), cp936::FromUtf8("黑体"));
    EXPECT_EQ(amount.TitleFont().Height(), -16);
    EXPECT_TRUE(amount.TitleFont().Style().Contains(fsBold));
    EXPECT_EQ(amount.TitleFont().Color(), TColor(0x000080));
    EXPECT_EQ(amount.DataFont().Name(), cp936::FromUtf8("宋体"));
    const TKXColumnInfo& name = master.Tree().Items(1)->Info();
    EXPECT_EQ(name.Width, 120);
    EXPECT_EQ(name.TitleHAlign, 0);
    EXPECT_EQ(master.Tree().Items(0)->Info().TitleColor, TColor(0x00C0C0C0));
    EXPECT_EQ(SavedBytes(master), bytes);
}

// An empty tree is the single byte 0; the display format is not part of the file.
TEST_F(ReportMasterTest, EmptyTreeAndDisplayFormatAreNotStored) {
    TKXGridReportMaster master;
    EXPECT_EQ(SavedBytes(master), std::string(1, '\0'));
    LoadBytes(master, ReadMasterFixture("stock.kxm"));
    master.Tree().Items(1)->Info().DisplayFormat = {{kxfkNumber, KXNumberCustomPreset, 2, '.'}, "#,##0.00"};
    EXPECT_EQ(SavedBytes(master), ReadMasterFixture("stock.kxm"));
    TKXColumnInfo copy(master.Tree().Items(1)->Info());
    EXPECT_EQ(copy.DisplayFormat.DisplayFormat, "#,##0.00");
    EXPECT_EQ(copy.DisplayFormat.Record.Kind, kxfkNumber);
    LoadBytes(master, std::string(1, '\0'));
    EXPECT_EQ(master.Tree().Count(), 0);
}

// Files: ".kxm" is added to a bare name; a missing file leaves the tree as it was.
TEST_F(ReportMasterTest, FilesTakeTheDefaultExtension) {
    QTemporaryDir dir;
    const AnsiString base = cp936::FromUnicode(dir.filePath("columns"));
    TKXGridReportMaster master;
    LoadBytes(master, ReadMasterFixture("stock.kxm"));
    master.SaveToFile(base);
    EXPECT_TRUE(FileExists(base + ".kxm"));
    TKXGridReportMaster other;
    AddColumn(other.Tree(), nullptr, "kept");
    other.LoadFromFile(base + "-missing");
    EXPECT_EQ(Shape(other.Tree()), "kept");
    other.LoadFromFile(base);
    EXPECT_EQ(Shape(other.Tree()), "库存(数量,金额) 名称");
    EXPECT_THROW(master.SaveToFile(cp936::FromUnicode(dir.filePath("no/such/folder/x"))), Exception);
}

// A cut or forged file raises the read error and leaves the tree whole.
TEST_F(ReportMasterTest, DamagedFileChangesNothing) {
    const std::string good = ReadMasterFixture("stock.kxm");
    std::string negative = good;
    negative.replace(1, 4, "\xff\xff\xff\xff"); // root count -1
    std::string huge = good;
    huge.replace(1, 4, "\xff\xff\xff\x7f");
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"present byte only", good.substr(0, 1)},
        {"cut inside the first title", good.substr(0, 12)},
        {"cut before the last width", good.substr(0, good.size() - 2)},
        {"negative count", negative},
        {"count beyond the file", huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKXGridReportMaster master;
        AddColumn(master.Tree(), nullptr, "before");
        const std::string before = SavedBytes(master);
        TMemoryStream stream;
        FillStream(stream, c.bytes);
        EXPECT_THROW(master.LoadFromStream(stream), EReadError);
        EXPECT_EQ(SavedBytes(master), before);
    }
}

// Nodes know their place; deleting one frees its subtree and closes the gap.
TEST_F(ReportMasterTest, TreeNodesKeepTheirOrder) {
    TKXTree tree;
    TKXTreeNode* a = AddColumn(tree, nullptr, "A");
    AddColumn(tree, a, "A1");
    TKXTreeNode* a2 = AddColumn(tree, a, "A2");
    AddColumn(tree, a2, "A21");
    TKXTreeNode* b = AddColumn(tree, nullptr, "B");
    EXPECT_EQ(tree.Depth(), 3);
    EXPECT_EQ(tree.LeafCount(), 3);
    EXPECT_EQ(a->GetNextSibling(), b);
    EXPECT_EQ(b->GetNextSibling(), nullptr);
    EXPECT_EQ(a2->Index(), 1);
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(a->Items(2), nullptr);
    EXPECT_EQ(tree.Items(-1), nullptr);
    a->Items(0)->Delete();
    EXPECT_EQ(Shape(tree), "A(A2(A21)) B");
    EXPECT_EQ(a2->Index(), 0);
    a->Delete();
    EXPECT_EQ(Shape(tree), "B");
    EXPECT_EQ(b->Index(), 0);
    tree.Clear();
    EXPECT_EQ(tree.Count(), 0);
}

// Headings of inner nodes span their leaves, leaves reach down to the last heading row, and the
// data row binds every leaf to its field of the dataset.
TEST_F(ReportMasterTest, HeadingsBecomeMergedCells) {
    TKXGridReportMaster master;
    TKXTreeNode* a = AddColumn(master.Tree(), nullptr, "A");
    AddColumn(master.Tree(), a, "A1", "qty");
    AddColumn(master.Tree(), a, "A2", "amount");
    AddColumn(master.Tree(), nullptr, "B", "name");
    master.AutoHCenter = true;
    master.AutoAppendBlank = true;
    ASSERT_TRUE(master.MakeReport());
    TKXGridReportPage& page = OnlyPage(master);
    const TKXGridEx& grid = page.Grid();
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.ColCount(), 4);
    EXPECT_TRUE(page.AutoHCenter);
    EXPECT_EQ(Ranges(grid), (std::vector<std::string>{"A1:B1=A", "A2=A1", "A3=[.\"qty\"]", "B2=A2",
                                                      "B3=[.\"amount\"]", "C1:C2=B", "C3=[.\"name\"]"}));
    ExpectRangesWhole(grid);
    auto* header = dynamic_cast<TKXCustomBandView*>(page.GetRowBandView(1));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->BandType, kxbtColumnHeader);
    EXPECT_EQ(page.GetRowBandView(2), header);
    auto* data = dynamic_cast<TKXCustomBandView*>(page.GetRowBandView(3));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->BandType, kxbtMasterData);
    EXPECT_TRUE(data->GetBandFlag(kxflAutoAppendBlank));
}

// Cell formats come from the records; widths from Width, else the page's default.
TEST_F(ReportMasterTest, CellsTakeTheRecordsFormats) {
    TKXGridReportMaster master;
    LoadBytes(master, ReadMasterFixture("stock.kxm"));
    AddColumn(master.Tree(), nullptr, "empty");
    AddColumn(master.Tree(), nullptr, "expression", "[Sum(x)]");
    ASSERT_TRUE(master.MakeReport());
    const TKXGridEx& grid = OnlyPage(master).Grid();
    EXPECT_EQ(grid.GetColWidth(1), 80);
    EXPECT_EQ(grid.GetColWidth(2), grid.DefaultColWidth()); // width 0 and no dataset
    EXPECT_EQ(grid.GetColWidth(3), 120);
    const TKXCellInfo& heading = *grid.GetCellInfo(1, 1);
    EXPECT_EQ(heading.GetFont().Name(), cp936::FromUtf8("黑体"));
    EXPECT_EQ(heading.GetFillColor(), TColor(0x00C0C0C0));
    const TKXCellInfo& amount = *grid.Cells(2, 3);
    EXPECT_EQ(amount.GetHAlign(), kxhRight);
    EXPECT_EQ(amount.GetVAlign(), kxvBottom);
    EXPECT_EQ(amount.GetFillColor(), TColor(0x00E0FFFF));
    EXPECT_EQ(amount.GetFont().Height(), -12);
    EXPECT_EQ(grid.Cells(3, 1)->GetHAlign(), kxhLeft);
    EXPECT_EQ(grid.Cells(3, 1)->GetVAlign(), kxvTop);
    EXPECT_EQ(grid.Cells(4, 3)->GetText(), "");         // no field
    EXPECT_EQ(grid.Cells(5, 3)->GetText(), "[Sum(x)]"); // an expression stands as it is
}

// The smallest trees: one root gives three rows and two columns; none gives an empty page.
TEST_F(ReportMasterTest, SmallestTrees) {
    TKXGridReportMaster master;
    ASSERT_TRUE(master.MakeReport());
    EXPECT_EQ(OnlyPage(master).Count(), 0);
    AddColumn(master.Tree(), nullptr, "only", "f");
    ASSERT_TRUE(master.MakeReport());
    const TKXGridEx& grid = OnlyPage(master).Grid();
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(Ranges(grid), (std::vector<std::string>{"A1=only", "A2=[.\"f\"]"}));
}
