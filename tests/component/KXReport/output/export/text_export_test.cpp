#include "output/export/text_export.h"

#include "component/KXReport/core/engine/build_harness.h"
#include "component/KXReport/core/export/export_doubles.h"
#include "core/base/registries.h"
#include "platform/forms/modal_dialogs.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Exports the report without the dialog and answers the file's bytes.
std::string ExportText(ExportReportDouble& report, TKXTextExport& filter) {
    QTemporaryDir dir;
    filter.ShowDialog = false;
    const QString path = dir.filePath("out.txt");
    KXExportTo(report, filter, cp936::FromUnicode(path));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
}

struct Placed {
    int Left, Top;
    const char* Text;
};

std::string ExportPlaced(std::initializer_list<Placed> objects, TKXTextExport& filter) {
    ExportReportDouble report;
    ExportPageDouble& page = report.AddPage();
    int n = 0;
    for (const Placed& object : objects)
        page.Memo("M" + IntToStr(++n), object.Left, object.Top, 200, 14, Ansi(object.Text));
    filter.PageBreaks = false;
    return ExportText(report, filter);
}

TEST(TextExport, PlacesRunsOnTheCharacterGrid) {
    struct Case {
        const char* Name;
        std::initializer_list<Placed> Objects;
        double ScaleX;
        bool KillEmptyLines;
        std::string Expected;
    };
    const Case cases[] = {
        {"7 of 14 pixels rounds to row 0", {{0, 0, "a"}, {13, 7, "b"}}, 1, true, "a b\r\n"},
        {"8 pixels go to row 1", {{0, 0, "a"}, {0, 8, "b"}}, 1, true, "a\r\nb\r\n"},
        {"1.5 rows round to 2, empty row dropped", {{0, 0, "a"}, {0, 21, "b"}}, 1, true, "a\r\nb\r\n"},
        {"empty row kept", {{0, 0, "a"}, {0, 21, "b"}}, 1, false, "a\r\n\r\nb\r\n"},
        {"65 pixels is column 10", {{65, 0, "x"}}, 1, true, "          x\r\n"},
        {"at scale 2 column 20", {{65, 0, "x"}}, 2, true, "                    x\r\n"},
        {"ordered by left edge", {{65, 0, "right"}, {0, 0, "left"}}, 1, true, "left      right\r\n"},
        {"overlapping run appended without blanks",
         {{0, 0, "long text"}, {13, 0, "!"}},
         1,
         true,
         "long text!\r\n"},
        {"Chinese text keeps its bytes", {{0, 0, "中文 abc"}}, 1, true, cp936::FromUtf8("中文 abc\r\n")},
        {"above the top edge goes to the first row", {{0, -30, "up"}, {0, 14, "b"}}, 1, true, "up\r\nb\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TKXTextExport filter;
        filter.ScaleX = c.ScaleX;
        filter.KillEmptyLines = c.KillEmptyLines;
        EXPECT_EQ(ExportPlaced(c.Objects, filter), c.Expected);
    }
}

// A box from 65 to 130 pixels covers the columns 10 to 19. A right-aligned run ends in the
// box's last column, a centred one has the spare columns on either side (the odd one on the
// right), as the page shows them; a neighbour on the left that fills its own columns keeps
// them.
TEST(TextExport, AlignedRunsSitInTheirBoxColumns) {
    struct Case {
        const char* Name;
        TKXHAlign Align;
        const char* Text;
        const char* Left; // the text of a memo on the columns 0 to 9, if any
        std::string Expected;
    };
    const Case cases[] = {
        {"a lone right-aligned run", kxhRight, "888", nullptr, std::string(17, ' ') + "888"},
        {"right-aligned beside a full box", kxhRight, "12.5", "ABCDEFGHIJKL", "ABCDEFGHIJ" + std::string(6, ' ') + "12.5"},
        {"right-aligned Chinese", kxhRight, "甲乙", nullptr, std::string(16, ' ') + "甲乙"},
        {"right-aligned filling the box", kxhRight, "0123456789", "abc", "abc" + std::string(7, ' ') + "0123456789"},
        {"centred", kxhCenter, "abc", nullptr, std::string(13, ' ') + "abc"},
        {"centred, even spare", kxhCenter, "abcd", "left", "left" + std::string(9, ' ') + "abcd"},
        {"centred Chinese", kxhCenter, "甲乙丙", nullptr, std::string(12, ' ') + "甲乙丙"},
        {"left", kxhLeft, "abc", nullptr, std::string(10, ' ') + "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ExportReportDouble report;
        ExportPageDouble& page = report.AddPage();
        page.Memo("Aligned", 65, 0, 65, 14, cp936::FromUtf8(c.Text)).SetHAlign(c.Align);
        if (c.Left) page.Memo("Left", 0, 0, 65, 14, c.Left);
        TKXTextExport filter;
        filter.PageBreaks = false;
        EXPECT_EQ(ExportText(report, filter), cp936::FromUtf8(c.Expected) + "\r\n");
    }
}

// A box 65 pixels wide covers ten character columns (twenty at ScaleX 2), up to the column of
// its right edge, where the neighbour to its right starts. A longer line is cut there as the
// page clips it: a left-aligned line keeps its start, a centred one its middle, a right-aligned
// one its end. A Chinese character that the
// edge would split is cut whole.
TEST(TextExport, ALineWiderThanItsBoxIsCutAtItsRightEdge) {
    struct Case {
        const char* Name;
        int Left;
        TKXHAlign Align;
        TKXRotationType Rotation;
        double ScaleX;
        const char* Text;
        const char* Expected;
    };
    const Case cases[] = {
        {"left keeps the start", 0, kxhLeft, kxrtNone, 1, "ABCDEFGHIJKLMNOP", "ABCDEFGHIJnext"},
        {"a line that fits is whole", 0, kxhLeft, kxrtNone, 1, "甲乙丙丁戊", "甲乙丙丁戊next"},
        {"a character across the edge is cut whole", 0, kxhLeft, kxrtNone, 1, "A甲乙丙丁戊己", "A甲乙丙丁 next"},
        {"every line of a memo", 0, kxhLeft, kxrtNone, 1, "ABCDEFGHIJKL\r\n甲乙丙丁戊己",
         "ABCDEFGHIJnext\r\n甲乙丙丁戊"},
        {"twenty columns at ScaleX 2", 0, kxhLeft, kxrtNone, 2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
         "ABCDEFGHIJKLMNOPQRSTnext"},
        {"centred keeps the middle", 0, kxhCenter, kxrtNone, 1, "abcdefghijklmn", "cdefghijklnext"},
        {"centred Chinese", 0, kxhCenter, kxrtNone, 1, "甲乙丙丁戊己", "乙丙丁戊己next"},
        {"right keeps the end", 65, kxhRight, kxrtNone, 1, "0123456789ABCD", "          456789ABCDnext"},
        {"right-aligned Chinese", 65, kxhRight, kxrtNone, 1, "甲乙丙丁戊己A", "           丙丁戊己Anext"},
        {"a turned line", 0, kxhLeft, kxrt90, 1, "ABCDEFGHIJKLMNOP", "ABCDEFGHIJnext"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ExportReportDouble report;
        ExportPageDouble& page = report.AddPage();
        TKXMemoView& wide = page.Memo("Wide", c.Left, 0, 65, 28, cp936::FromUtf8(c.Text));
        wide.SetHAlign(c.Align);
        wide.RotationType = c.Rotation;
        page.Memo("Next", c.Left + 65, 0, 60, 14, "next");
        TKXTextExport filter;
        filter.ScaleX = c.ScaleX;
        filter.PageBreaks = false;
        EXPECT_EQ(ExportText(report, filter), cp936::FromUtf8(c.Expected) + "\r\n");
    }
}

// A built list of items and amounts: the item memo (0 to 60 mm, the columns 0 to 34) is filled
// by a long title, the amount (60 to 90 mm, the columns 35 to 51) is right-aligned and a note
// (90 to 150 mm, the columns 52 to 86) is centred. The amounts end in column 51, as on the page,
// clear of the title; the notes are centred in their columns.
TEST_F(BuildTest, TextExportSetsAlignedMemosInTheirBoxColumns) {
    AddTable("T", {"Item", "Amount", "Note"},
             {{Variant("Design Patterns for Everyday Programming"), Variant("12345.67"), Variant(cp936::FromUtf8("中文"))},
              {Variant("Go"), Variant("888"), Variant("abc")}});
    AddBand<TKXBandMasterData>("Data", 0, 6000)->SetDataSetName("T");
    AddMemo("Item", 0, 0, 60000, 5000, "[T.Item]");
    AddMemo("Amount", 60000, 0, 30000, 5000, "[T.Amount]")->SetHAlign(kxhRight);
    AddMemo("Note", 90000, 0, 60000, 5000, "[T.Note]")->SetHAlign(kxhCenter);
    const std::string expected = "Design Patterns for Everyday Progra" + std::string(9, ' ') + "12345.67" +
                                 std::string(15, ' ') + cp936::FromUtf8("中文") + "\r\n" + "Go" +
                                 std::string(47, ' ') + "888" + std::string(16, ' ') + "abc\r\n\f";
    QTemporaryDir dir;
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        const QString path = dir.filePath(twoPasses ? "two.txt" : "one.txt");
        TKXTextExport filter;
        filter.ShowDialog = false;
        Report->ExportTo(&filter, cp936::FromUnicode(path));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().toStdString(), expected);
    }
}

TEST(TextExport, LinesOfOneObjectTakeConsecutiveRows) {
    ExportReportDouble report;
    ExportPageDouble& page = report.AddPage();
    page.Memo("Three", 0, 0, 100, 60, "one\r\ntwo\r\nthree");
    page.Memo("Side", 130, 14, 100, 20, "side");
    TKXTextExport filter;
    filter.PageBreaks = false;
    EXPECT_EQ(ExportText(report, filter), "one\r\ntwo                 side\r\nthree\r\n");
}

// A memo whose text is longer than its box hands in only the lines drawn inside it: the
// clipped lines would otherwise land in the rows of the records below.
TEST(TextExport, ClippedMemoLinesStayOutOfTheNextRecords) {
    ExportReportDouble report;
    ExportPageDouble& page = report.AddPage();
    page.Memo("First", 0, 0, 100, 14, "first");
    page.Memo("Long", 0, 14, 100, 14, "memo line 1\r\nmemo line 2\r\nmemo line 3");
    page.Memo("Next", 0, 28, 100, 14, "next");
    page.Memo("Last", 0, 42, 100, 14, "last");
    TKXTextExport filter;
    filter.PageBreaks = false;
    EXPECT_EQ(ExportText(report, filter), "first\r\nmemo line 1\r\nnext\r\nlast\r\n");
}

// A long note in a box some two and a half lines high: its third line starts inside the box
// and is cut off at its foot. A box 34 pixels high covers the character rows 0 and 1 (34 / 14
// rounds to 2, where the next record starts): the third line has no row of its own box left
// and is cut, not written into the next record's row. A box 38 pixels high covers rows 0 to 2
// (38 / 14 rounds to 3): the third line shows partly and is written on row 2.
TEST(TextExport, ALineCutAtTheFootStaysInItsBoxRows) {
    struct Case {
        int Height;
        std::string Expected;
    };
    const Case cases[] = {
        {34, "ABCDEFGHI\r\nJKLMNOPQR\r\n+1+1" + std::string(36, ' ') + "side\r\n"},
        {38, "ABCDEFGHI\r\nJKLMNOPQR\r\nSTUVWXYZ\r\n+1+1" + std::string(36, ' ') + "side\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Height);
        ExportReportDouble report;
        ExportPageDouble& page = report.AddPage();
        TKXMemoView& note = page.Memo("Note", 0, 0, 200, c.Height, "ABCDEFGHI\r\nJKLMNOPQR\r\nSTUVWXYZ");
        const int pitch = std::abs(note.Font().Height()) + note.LineSpacing;
        ASSERT_LT(2 * pitch, c.Height) << "the third line starts inside the box";
        ASSERT_GT(3 * pitch, c.Height) << "the third line is cut off";
        page.Memo("Next", 0, c.Height, 200, 14, "+1+1");
        page.Memo("Side", 260, c.Height, 100, 14, "side");
        TKXTextExport filter;
        filter.PageBreaks = false;
        EXPECT_EQ(ExportText(report, filter), c.Expected);
    }
}

// Boxes lower than a line of their text, as grid rows a few pixels high give: a line centred
// or set at the foot starts above the box and shows its middle or its foot there, so it is
// written; a line lying wholly above or below the box shows nothing and is not.
TEST(TextExport, ALineStartingAboveItsBoxIsWrittenWhenPartOfItShows) {
    struct Case {
        const char* Name;
        TKXVAlign VAlign;
        int Height;
        const char* Text;
        std::string Expected;
    };
    const Case cases[] = {
        {"one letter centred in a 5-pixel row", kxvCenter, 5, "e", "e\r\nnext\r\n"},
        {"one line at the foot of a 3-pixel row", kxvBottom, 3, "low", "low\r\nnext\r\n"},
        {"the upper of two lines at the foot of a 6-pixel row is wholly above it", kxvBottom, 6,
         "gone\r\nshown", "shown\r\nnext\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ExportReportDouble report;
        ExportPageDouble& page = report.AddPage();
        TKXMemoView& low = page.Memo("Low", 0, 28, 100, c.Height, c.Text);
        low.SetVAlign(c.VAlign);
        page.Memo("Next", 0, 42, 100, 14, "next");
        TKXTextExport filter;
        filter.PageBreaks = false;
        EXPECT_EQ(ExportText(report, filter), c.Expected);
    }
}

TEST(TextExport, FrameCodesAndPageBreaks) {
    ExportReportDouble report;
    // Line feeds and carriage returns end a memo's line; the other codes pass through.
    report.AddPage().Memo("F", 0, 0, 200, 14, AnsiString("\x06\x03\x0e\x0c") + "|" + "\x05\x0f\x0b\x09\x07");
    report.AddPage().Memo("G", 0, 0, 200, 14, "p2");
    TKXTextExport plain;
    EXPECT_EQ(ExportText(report, plain), "++++||++++\r\n\fp2\r\n\f");
    // The box-drawing characters of code page 936, two bytes each, so that a GBK reader
    // shows frames.
    TKXTextExport boxes;
    boxes.UsePseudographic = true;
    boxes.PageBreaks = false;
    EXPECT_EQ(ExportText(report, boxes), cp936::FromUtf8("┌└┬┐|│┼┴┘├\r\np2\r\n"));
}

// The ANSI and the OEM code page of the desktops these reports come from are both 936.
TEST(TextExport, OemConversionKeepsChineseTextBeforeFrameCodes) {
    TKXTextExport filter;
    filter.ConvertToOEM = true;
    filter.PageBreaks = false;
    EXPECT_EQ(ExportPlaced({{0, 0, "中文\x05"}}, filter), cp936::FromUtf8("中文|\r\n"));
}

TEST(TextExport, RegistersItselfAndSkipsCancelledDialog) {
    const int before = std::max(0, KXExportFilterCount());
    {
        TKXTextExport filter;
        ASSERT_EQ(KXExportFilterCount(), before + 1);
        EXPECT_EQ(KXGetExportFilterInfo(before).FilterDesc, Ansi("ASCII Text 文件 (*.txt)"));
        EXPECT_EQ(KXGetExportFilterInfo(before).FilterExt, "*.txt");
        ExportReportDouble report;
        report.AddPage().Memo("M", 0, 0, 100, 14, "x");
        QTemporaryDir dir;
        PushModalAnswer(CancelDialog());
        KXExportTo(report, filter, cp936::FromUnicode(dir.filePath("c.txt")));
        EXPECT_FALSE(QFile::exists(dir.filePath("c.txt")));
    }
    EXPECT_EQ(KXExportFilterCount(), before);
}

// On the box's indicator: the middle of a wide box lies past its caption.
void ClickBox(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

TEST(TextExportDialog, FillsAndReadsBackTheSettings) {
    TKXTextExport filter;
    filter.ScaleX = 1.5;
    PushModalAnswer([](QDialog& dialog) {
        auto& form = static_cast<TKXTXTExportForm&>(dialog);
        EXPECT_EQ(form.E1->text(), "1.5");
        EXPECT_TRUE(form.CB1->isChecked());
        EXPECT_FALSE(form.CB4->isEnabled()) << "pseudographics only with frames";
        ClickBox(form.CB3);
        EXPECT_TRUE(form.CB4->isEnabled());
        ClickBox(form.CB4);
        form.E1->setText("abc");
        form.E2->setText("2");
        return mrCancel; // the settings are read back on Cancel too
    });
    EXPECT_EQ(filter.ShowExportDialog(), mrCancel);
    EXPECT_EQ(filter.ScaleX, 1.0) << "a text that is no number gives 1.0";
    EXPECT_EQ(filter.ScaleY, 2.0);
    EXPECT_TRUE(filter.ExportFrames);
    EXPECT_TRUE(filter.UsePseudographic);
}

TEST(TextExport, ShowcaseMatchesItsGoldenFile) {
    ExportReportDouble report;
    BuildShowcase(report);
    TKXTextExport filter;
    const std::string text = ExportText(report, filter);
    QFile golden(KX_TEST_FIXTURES "/export/showcase.txt");
    if (qEnvironmentVariableIsSet("KX_UPDATE_GOLDEN")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
        golden.write(text.data(), qint64(text.size()));
        return;
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << "missing golden file";
    EXPECT_EQ(text, golden.readAll().toStdString());
}

} // namespace
