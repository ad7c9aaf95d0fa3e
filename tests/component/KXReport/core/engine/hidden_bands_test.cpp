// Bands with HideIfEmpty: a band whose memos all come out empty prints as a band that did not
// print, taking no height; one memo with text, or any other object, keeps it.
#include "build_harness.h"

#include "core/objects/shape_view.h"

namespace {

constexpr int32_t H = 10000;

// Rows whose Note is empty on the second and fourth record, and zero on the third.
const std::vector<std::vector<Variant>> NoteRows = {{Variant("a"), Variant(1.0)},
                                                    {Variant(""), Variant(2.0)},
                                                    {Variant(""), Variant(0.0)},
                                                    {Variant(""), Variant(4.0)}};

} // namespace

// The data band shows the note and, with HideZeros, the amount: only the third record comes out
// empty. Its child prints after every printed record; after the hidden one only with
// PrintChildIfInvisible.
TEST_F(BuildTest, HideIfEmptyDropsBandsWhoseMemosAreEmpty) {
    for (const bool childIfInvisible : {false, true}) {
        SCOPED_TRACE(childIfInvisible);
        TearDown();
        SetUp();
        AddTable("Items", {"Note", "Amount"}, NoteRows);
        auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "Note", "[Items.Note]");
        data->SetDataSetName("Items");
        data->SetBandFlag(kxflHideIfEmpty, true);
        data->SetBandFlag(kxflPrintChildIfInvisible, childIfInvisible);
        data->SetChildBand("Child1");
        AddMemo("Amount", 50000, 0, 50000, H, "[Items.Amount]")->SetHideZeros(true);
        AddBandWithMemo<TKXBandChild>("Child1", 20000, 5000, "Line", "-");
        Build();
        const std::string hiddenRow = childIfInvisible ? "  TKXMemoView 0,30000 50000x5000 -\n" : "";
        const int32_t last = childIfInvisible ? 35000 : 30000;
        EXPECT_EQ(Dump(), "page 1 paper 2100x2970 margins 0,0,0,0\n"
                          "  TKXMemoView 0,0 50000x10000 a\n"
                          "  TKXMemoView 50000,0 50000x10000 1\n"
                          "  TKXMemoView 0,10000 50000x5000 -\n"
                          "  TKXMemoView 0,15000 50000x10000\n"
                          "  TKXMemoView 50000,15000 50000x10000 2\n"
                          "  TKXMemoView 0,25000 50000x5000 -\n" +
                              hiddenRow + "  TKXMemoView 0," + std::to_string(last) + " 50000x10000\n" +
                              "  TKXMemoView 50000," + std::to_string(last) + " 50000x10000 4\n" +
                              "  TKXMemoView 0," + std::to_string(last + H) + " 50000x5000 -\n");
    }
}

// Without the flag, or with an object that is no memo, the empty record still prints.
TEST_F(BuildTest, HideIfEmptyKeepsBandsThatPrintSomething) {
    struct Case {
        const char* Name;
        bool Flag, Shape;
    };
    for (const Case& c : {Case{"no flag", false, false}, Case{"a shape", true, true}}) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        AddTable("Items", {"Note"}, {{Variant("")}, {Variant("b")}});
        auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "Note", "[Items.Note]");
        data->SetDataSetName("Items");
        data->SetBandFlag(kxflHideIfEmpty, c.Flag);
        if (c.Shape) Adopt(std::make_unique<TKXShapeView>(), "Shape1", 60000, 0, 1000, 1000);
        Build();
        const std::string dump = Dump();
        EXPECT_NE(dump.find("0,10000 50000x10000 b\n"), std::string::npos) << dump;
    }
}
