/*
 * Checks the grid that turns freely placed report objects into columns and rows of cells, and the
 * filter base class that collects those objects. AddObject takes the objects in drawing order and
 * gives each its kind and style; Prepare then merges the edges and shares out the cells, so edges,
 * spans and CellAt are read only after it. Where objects overlap, the later one has priority. Most
 * tests compare whole layouts as text, and the last one runs an export through a filter that
 * records what it is handed.
 */
#include "output/export/page_grid.h"

#include "component/KXReport/core/export/export_doubles.h"
#include "core/objects/subreport_view.h"
#include "platform/graphics/jpeg.h"

#include <gtest/gtest.h>

namespace {

struct Rect {
    int Left, Top, Width, Height;
};

std::vector<int> Edges(const std::vector<TKXIEMValue>& edges) {
    std::vector<int> values;
    for (TKXIEMValue edge : edges)
        values.push_back(edge.Value);
    return values;
}

TEST(PageGrid, CloseEdgesMergeIntoTheLaterOne) {
    struct Case {
        int Precision;
        std::vector<int> In, Out;
    };
    // Edges are sorted and grouped. A group reaches as far as Precision from its first edge, that
    // distance included, and keeps its last edge. With 10, the edges 100 and 108 give 108, but 116
    // is 16 away from 100 and opens the next group, which ends at 124. Negative edges shift all of
    // them: -10, 0, 40 become 0, 10, 50, and the zero edge is dropped.
    const Case cases[] = {
        {1, {100, 101}, {101}},       {1, {100, 102}, {100, 102}},  {10, {100, 110}, {110}},
        {10, {100, 111}, {100, 111}}, {10, {110, 100, 105}, {110}}, {10, {100, 108, 116, 124}, {108, 124}},
        {1, {0, 50}, {50}},          // no zero edge
        {1, {-10, 0, 40}, {10, 50}}, // moved right of zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.In));
        TKXIEMList list;
        list.Precision = c.Precision;
        for (int value : c.In)
            list.ColEdges.push_back({value});
        list.Prepare();
        EXPECT_EQ(Edges(list.ColEdges), c.Out);
    }
}

// Places memos with the rectangles on one page and answers each object's cells
// ("cols first-last rows first-last") and the cell map, one letter per object.
std::string Layout(std::initializer_list<Rect> rects) {
    // The objects must be listed in drawing order, since a later one wins the cells it shares with
    // an earlier one. Each memo has a text, so none counts as blank.
    ExportReportDouble report;
    ExportPageDouble& page = report.AddPage();
    TKXIEMList list;
    char name = 'A';
    for (const Rect& r : rects)
        list.AddObject(&page.Memo(AnsiString(1, name++), r.Left, r.Top, r.Width, r.Height, "x"));
    list.Prepare();
    std::string text;
    for (size_t i = 0; i < list.Objects.size(); ++i) {
        const TKXIEMData& d = *list.Objects[i];
        // Spans count columns and rows from 1, while CellAt counts from 0: an object with "1-1
        // 1-1" is found in CellAt(0, 0).
        text += std::string(1, char('A' + i)) + ": " + std::to_string(d.FirstCol) + "-" +
                std::to_string(d.LastCol) + " " + std::to_string(d.FirstRow) + "-" +
                std::to_string(d.LastRow) + " w" + std::to_string(d.Width) + " h" + std::to_string(d.Height) +
                "\n";
    }
    for (int r = 0; r < list.RowCount(); ++r) {
        for (int c = 0; c < list.ColCount(); ++c) {
            // Cells refer to the objects' own data, so the holder is recognised by its address. A
            // cell that no object holds becomes a dot.
            const TKXIEMData* cell = list.CellAt(c, r);
            int index = -1;
            for (size_t i = 0; i < list.Objects.size(); ++i)
                if (list.Objects[i].get() == cell) index = int(i);
            text += index < 0 ? '.' : char('A' + index);
        }
        text += "\n";
    }
    return text;
}

TEST(PageGrid, ObjectRectanglesBecomeMergedCells) {
    struct Case {
        const char* Name;
        std::initializer_list<Rect> Objects;
        const char* Expected;
    };
    // An object's span is the rectangle left to it after later objects have taken their cells, and
    // the map can still show its letter outside that span. In the second case A is cut to column
    // 1, 50 wide and 40 high, yet the map's second row has A in column 2 as well. In the last case
    // the smallest left and top, -4 and -28, move to zero, so B starts at 4, 30 and its column
    // edges are 4 and 54.
    const Case cases[] = {
        {"side by side",
         {{0, 0, 100, 20}, {100, 0, 50, 20}},
         "A: 1-1 1-1 w100 h20\nB: 2-2 1-1 w50 h20\nAB\n"},
        {"later object on the first row cuts the earlier back",
         {{0, 0, 100, 40}, {50, 0, 100, 20}},
         "A: 1-1 1-2 w50 h40\nB: 2-3 1-1 w100 h20\nABB\nAA.\n"},
        {"overlap further down cuts the earlier back above it",
         {{0, 0, 100, 40}, {50, 20, 100, 20}},
         "A: 1-2 1-1 w100 h20\nB: 2-3 2-2 w100 h20\nAA.\nABB\n"},
        {"later object over the earlier's first cell: the earlier starts after it",
         {{0, 0, 100, 40}, {0, 0, 50, 20}},
         "A: 2-2 1-2 w50 h40\nB: 1-1 1-1 w50 h20\nBA\nAA\n"},
        {"zero width takes the cell after its edge",
         {{0, 0, 100, 20}, {30, 0, 0, 20}},
         "A: 1-1 1-1 w30 h20\nB: 2-2 1-1 w0 h20\nAB\n"},
        {"merged left edge starts in the column of the later edge",
         {{0, 0, 100, 20}, {101, 20, 50, 20}},
         "A: 1-1 1-1 w100 h20\nB: 2-2 2-2 w50 h20\nA.\n.B\n"},
        {"objects in the margin move the grid and every object with it",
         {{-4, -28, 50, 30}, {0, 2, 50, 30}},
         "A: 1-2 1-1 w50 h30\nB: 2-3 2-2 w50 h30\nAA.\n.BB\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Layout(c.Objects), c.Expected);
    }
}

// Every object that shows something gets a cell, however objects coincide. One that later
// objects cover whole takes the last cell of its span from an object with other cells left;
// when there is none, that cell is split at its middle and it takes the second half.
TEST(PageGrid, ObjectsCoveredWholeKeepACellOfTheirOwn) {
    struct Case {
        const char* Name;
        std::initializer_list<Rect> Objects;
        const char* Expected;
    };
    // In the case of three, A is served first and halves the 60-pixel cell, then B halves the 30
    // left to C, which gives 30, 15 and 15. With two later objects side by side, A's last cell
    // belongs to C, so C is the one that is split, 25 and 25, and B keeps its 50. The column of 4
    // pixels is too narrow to halve, so its height of 40 is split and A gets the lower 20.
    const Case cases[] = {
        {"the same rectangle: the cell is split, the earlier object takes the right half",
         {{0, 0, 50, 20}, {0, 0, 50, 20}},
         "A: 2-2 1-1 w25 h20\nB: 1-1 1-1 w25 h20\nBA\n"},
        {"three on one rectangle: split twice",
         {{0, 0, 60, 20}, {0, 0, 60, 20}, {0, 0, 60, 20}},
         "A: 3-3 1-1 w30 h20\nB: 2-2 1-1 w15 h20\nC: 1-1 1-1 w15 h20\nCBA\n"},
        {"covered by two later objects side by side",
         {{0, 0, 100, 20}, {0, 0, 50, 20}, {50, 0, 50, 20}},
         "A: 3-3 1-1 w25 h20\nB: 1-1 1-1 w50 h20\nC: 2-2 1-1 w25 h20\nBCA\n"},
        {"covered by a later object spanning two cells: one is taken, nothing split",
         {{0, 0, 50, 20}, {0, 0, 100, 20}, {50, 20, 50, 20}},
         "A: 1-1 1-1 w50 h20\nB: 2-2 1-1 w50 h20\nC: 2-2 2-2 w50 h20\nAB\n.C\n"},
        {"a narrow column is split across instead",
         {{0, 0, 4, 40}, {0, 0, 4, 40}},
         "A: 1-1 2-2 w4 h20\nB: 1-1 1-1 w4 h20\nB\nA\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Layout(c.Objects), c.Expected);
    }
}

// Two objects on the same rectangle: the later one is drawn over the earlier and takes the
// cell, unless it shows nothing there (no text, no graphic, no fill), when the earlier one's
// text still shows on the page and keeps the cell. When both show something, the earlier one
// takes the second half of the split cell.
TEST(PageGrid, ABlankSeeThroughObjectLeavesTheCellToTheTextUnderIt) {
    enum Kind { Memo, EmptyPicture, Picture };
    struct Case {
        // Holder is the object expected in the first cell, A for the one below and B for the one
        // above.
        const char* Name;
        const char* Under;
        Kind OverKind;
        const char* Over;
        TColor OverFill;
        char Holder;
    };
    // Spaces count as no text, while a fill counts as showing something even on an empty object,
    // because it hides what lies below. If neither object shows anything, the usual rule applies
    // and the later one takes the cell.
    const Case cases[] = {
        {"blank over a text", "a97", Memo, "", clNone, 'A'},
        {"spaces over a text", "a97", Memo, "  ", clNone, 'A'},
        {"filled blank over a text", "a97", Memo, "", clWhite, 'B'},
        {"text over a text", "a97", Memo, "x", clNone, 'B'},
        {"blank over a blank", "", Memo, "", clNone, 'B'},
        {"empty picture over a text", "a97", EmptyPicture, "", clNone, 'A'},
        {"filled empty picture over a text", "a97", EmptyPicture, "", clWhite, 'B'},
        {"picture over a text", "a97", Picture, "", clNone, 'B'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ExportReportDouble report;
        ExportPageDouble& page = report.AddPage();
        TKXIEMList list;
        list.AddObject(&page.Memo("A", 0, 0, 50, 20, c.Under));
        TKXReportView* over = nullptr;
        if (c.OverKind == Memo) {
            over = &page.Memo("B", 0, 0, 50, 20, c.Over);
        } else {
            TKXPictureView& picture = page.Place<TKXPictureView>("B", 0, 0, 50, 20);
            if (c.OverKind == Picture) picture.SetPicture(QuarterPicture(50, 20).get());
            over = &picture;
        }
        over->FillColor = c.OverFill;
        list.AddObject(over);
        list.Prepare();
        // Only when both objects show something is the shared cell split, giving a second column
        // whose cell goes to the object below. Otherwise one of them holds the single cell and the
        // other has none.
        const bool both = list.Objects[0]->ShowsSomething && list.Objects[1]->ShowsSomething;
        ASSERT_EQ(list.ColCount(), both ? 2 : 1);
        ASSERT_EQ(list.RowCount(), 1);
        EXPECT_EQ(list.CellAt(0, 0), list.Objects[size_t(c.Holder - 'A')].get());
        if (both) EXPECT_EQ(list.CellAt(1, 0), list.Objects[0].get());
    }
}

TEST(PageGrid, EqualMemosShareOneStyle) {
    ExportReportDouble report;
    ExportPageDouble& page = report.AddPage();
    TKXMemoView& a = page.Memo("A", 0, 0, 50, 20, "a");
    TKXMemoView& b = page.Memo("B", 60, 0, 50, 20, "b");
    TKXMemoView& c = page.Memo("C", 120, 0, 50, 20, "c");
    // Switches to lower case if the name is already all upper case, and to upper case otherwise.
    // The names then differ in case alone, whatever the default font is.
    c.Font().SetName(UpperCase(a.Font().Name()) == a.Font().Name() ? LowerCase(a.Font().Name())
                                                                   : UpperCase(a.Font().Name()));
    TKXIEMList list;
    for (TKXReportView* view :
         {static_cast<TKXReportView*>(&a), static_cast<TKXReportView*>(&b), static_cast<TKXReportView*>(&c)})
        list.AddObject(view);
    // A style is numbered when an object first needs it, already in AddObject, so Prepare is not
    // called here. B matches A and reuses style 0.
    EXPECT_EQ(list.Objects[0]->StyleIndex, 0);
    EXPECT_EQ(list.Objects[1]->StyleIndex, 0);
    EXPECT_EQ(list.Objects[2]->StyleIndex, 1) << "font names compare with case";
    EXPECT_EQ(list.Objects[0]->GetLines().Text(), "a\r\n");
    TKXMemoView& dashed = page.Memo("D", 180, 0, 50, 20, "d");
    // The pen style of one frame line is the only thing set differently here, and it must be
    // enough for a new style.
    dashed.LeftFrame().SetStyle(psDash);
    list.AddObject(&dashed);
    EXPECT_EQ(list.Objects[3]->StyleIndex, 2) << "frame lines compare with their pen styles";
}

// Bands of 10 mm are 37.8 pixels: rounding each size on its own would lay the second object a
// pixel over the first and hide it.
TEST(PageGrid, ObjectsMeetingOnThePageMeetOnTheGrid) {
    ExportReportDouble report;
    ExportPageDouble& page = report.AddPage();
    TKXIEMList list;
    for (int32_t top : {20000, 30000, 40000}) {
        TKXMemoView& memo = page.Memo("M", 0, 0, 50, 20, "m");
        // Positions are in thousandths of a millimetre, so the tops are 20, 30 and 40 mm, or 75.6,
        // 113.4 and 151.2 pixels at 96 per inch.
        memo.mmTop = top;
        memo.mmHeight = 10000;
        list.AddObject(&memo);
    }
    list.Prepare();
    // Both ends of an object are rounded as positions on the page. The first one ends at 30 mm,
    // which is 113, just where the second begins; its rounded top of 76 plus a rounded height of
    // 38 would give 114 and overlap.
    EXPECT_EQ(Edges(list.RowEdges), (std::vector<int>{76, 113, 151, 189}));
    // Row 0 is the empty strip above the first edge at 76, so the objects fill rows 1 to 3.
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(list.CellAt(0, row), list.Objects[size_t(row) - 1].get()) << row;
}

TEST(PageGrid, PicturesAndPages) {
    ExportReportDouble report;
    ExportPageDouble& page = report.AddPage();
    TKXShapeView& shape = page.Place<TKXShapeView>("S", 10, 10, 30, 20);
    TKXIEMList list;
    // With pictures off the shape is still added, but as kind 0 without any lines.
    list.ExportImages = false;
    list.AddObject(&shape);
    EXPECT_EQ(list.Objects[0]->Kind, 0);
    EXPECT_FALSE(list.Objects[0]->HasLines());
    EXPECT_EQ(list.Objects[0]->StyleIndex, 0);
    list.ExportImages = true;
    // Objects added from here on belong to the second page and are moved below the end of the
    // first.
    list.NewPage();
    list.AddObject(&shape);
    const TKXIEMData& drawn = *list.Objects[1];
    EXPECT_EQ(drawn.Kind, 2);
    ASSERT_TRUE(dynamic_cast<TJPEGImage*>(drawn.Picture()));
    // A drawn picture is one pixel wider than its object, 30 + 1, which leaves room for the line
    // on the far edge.
    EXPECT_EQ(drawn.Picture()->Width(), 31);
    // The first page ends at the shape's bottom, 10 + 20 = 30, and the shape's own top of 10 is
    // added to that.
    EXPECT_EQ(drawn.Top, 40) << "the second page lies below the first";
    EXPECT_EQ(shape.GetspCoord(kxciLeft), 10) << "the object keeps its place";
    EXPECT_EQ(list.PageEnd(0), 30);
    // The last page is not closed by another NewPage and answers this number instead of the
    // shape's bottom, 40 + 20 = 60.
    EXPECT_EQ(list.PageEnd(1), 16777215);
}

// Collects what the main filter made of a page.
class CollectingFilter : public TKXMainExportFilter {
  public:
    std::vector<std::pair<AnsiString, int>> Seen; // names and kinds
    std::vector<int> RunsPerObject;
    // Copies names and counts while the page's objects are at hand, so the test can look at them
    // after the export has ended. Further pages would add to the same lists.
    void PageContentReady(TKXExportPage&) override {
        for (auto& data : Objects) {
            Seen.emplace_back(data->View->Name(), data->Kind);
            RunsPerObject.push_back(data->TextRunCount());
        }
    }
};

TEST(MainExportFilter, CollectsMemosAsTextAndOtherObjectsAsPictures) {
    ExportReportDouble report;
    ExportPageDouble& page = report.AddPage();
    page.Memo("Text", 10, 10, 100, 40, "one\r\ntwo");
    // Rotated text is not exported as text; the memo is drawn and handed over as a picture, kind
    // 2, with no text runs.
    page.Memo("Turned", 10, 60, 40, 100, "up").RotationType = kxrt90;
    page.Place<TKXSubReportView>("Sub", 0, 200, 100, 20);
    page.Place<TKXShapeView>("Shape", 200, 10, 50, 50);
    CollectingFilter filter;
    filter.ShowDialog = false;
    KXExportTo(report, filter, "x.htm");
    // The subreport does not appear at all, and the other objects keep the order in which they
    // were placed.
    EXPECT_EQ(filter.Seen,
              (std::vector<std::pair<AnsiString, int>>{{"Text", 0}, {"Turned", 2}, {"Shape", 2}}));
    // The two lines of the first memo give two runs, one per line, and pictures have none.
    EXPECT_EQ(filter.RunsPerObject, (std::vector<int>{2, 0, 0}));
    EXPECT_EQ(filter.PageNo, 1);
}

} // namespace
