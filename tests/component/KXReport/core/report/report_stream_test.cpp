// The report stream written and read back: every object kind, band kind and page kind, the
// header fields, the dictionary and the text styles; the header's rules for printers, offsets
// and page order; and how a load reacts to unregistered classes and damaged records.
#include "component/KXReport/core/report/report_stream_support.h"
#include "support/expect_raises.h"

#include "core/base/object_factory.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/base/styles.h"
#include "core/datasource/dictionary.h"
#include "core/objects/calc_memo_view.h"
#include "core/objects/memo_view.h"
#include "core/objects/outline_view.h"
#include "core/objects/picture_view.h"
#include "core/objects/shape_view.h"
#include "core/objects/subreport_view.h"
#include "core/pages/dialog_page.h"
#include "core/report/page_limit.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/string_list.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

class ReportStreamTest : public ::testing::Test {
  protected:
    void SetUp() override { RegisterStreamClasses(); }
};

TEST_F(ReportStreamTest, LayoutOfEveryKindReadsBackAndSavesTheSameBytes) {
    TKXReport original;
    BuildLayout(original);
    const std::string bytes = SaveBytes(original);

    TKXReport loaded;
    LoadBytes(loaded, bytes);
    EXPECT_TRUE(SaveBytes(loaded) == bytes);
    EXPECT_FALSE(loaded.ErrorFlag);
    original.PrinterName = "Default Printer";
    EXPECT_EQ(DumpReport(loaded), DumpReport(original));
    const std::string dump = DumpReport(loaded);
    for (const char* line :
         {"TKXReportPage Page1\n  TKXBandReportTitle Band50 code 50", "  TKXBandOverlay Band66 code 66",
          "  TKXMemoView Memo1 code 0", "  TKXPictureView Picture1 code 1", "  TKXShapeView Shape1 code 6",
          "  TKXOutlineView  code 7 at 0,4000", "  TKXSubReportView SubReport1 code 2",
          "  TTestAddInView AddIn1 code 100", "TKXReportPage Page2\n  TKXMemoView Memo2",
          "TKXDialogPage Dialog1\ninfo Sales|Author|Company|(c)|备注",
          "settings color 0 offsets 0,0 mode 1 taoda 1 double 1 printer Default Printer "
          "options 3 nulls 0",
          "variable Company = 'ACME'", "alias Orders = 订单", "style Heading 黑体"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
    EXPECT_EQ(static_cast<TTestAddInView*>(loaded.FindObject("AddIn1"))->Extra, "own section");
    EXPECT_TRUE(static_cast<TKXReportPage*>(loaded.Pages().Pages(1))->IsSubReportPage);
    EXPECT_FALSE(static_cast<TKXReportPage*>(loaded.Pages().Pages(0))->IsSubReportPage);
}

TEST_F(ReportStreamTest, HeaderStoresFixedPrinterNamesAndPageDataPositionButNoOffsets) {
    TKXReport report;
    report.Pages().AddReportPage()->SetName("Page1");
    report.PrinterName = "No Such Printer";
    report.mmPrintOffsetTop = 5000;
    report.mmPrintOffsetLeft = 7000;
    const std::string bytes = SaveBytes(report);
    ASSERT_EQ(bytes.substr(0, 32), std::string("\x1e\0Kalvexitronia Report File 3.0\x1a", 32));
    EXPECT_EQ(bytes.substr(32, 4), std::string("\x40\0\0\0", 4)); // version 64, reserved word
    EXPECT_NE(bytes.find("\x0f\0Default Printer", 0, 17), std::string::npos);
    uint32_t pageData = 0;
    std::memcpy(&pageData, bytes.data() + 36, 4);
    EXPECT_EQ(bytes.substr(pageData, 16), std::string("\xff\x0d\0TKXReportPage", 16));
    TKXReport loaded;
    LoadBytes(loaded, bytes);
    EXPECT_EQ(loaded.mmPrintOffsetTop, 0);
    EXPECT_EQ(loaded.mmPrintOffsetLeft, 0);
    EXPECT_EQ(loaded.PrinterName, "Default Printer");
}

TEST_F(ReportStreamTest, ShortStreamEmptiesTheReportQuietlyAndWrongMagicAddsOnePage) {
    TKXReport report;
    report.Pages().AddReportPage();
    report.Dictionary().Variables().SetValue("x", 1);
    BoxRecorder boxes;
    LoadBytes(report, std::string(9, 'K'));
    EXPECT_EQ(report.Pages().Count(), 0);
    EXPECT_EQ(report.Dictionary().Variables().Count(), 0);
    EXPECT_TRUE(boxes.Texts.empty());
    EXPECT_FALSE(report.ErrorFlag);

    LoadBytes(report, std::string("\x08\0Kalvexit", 10));
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], cp936::ToUnicode(KXLoadText(47499)));
    EXPECT_EQ(report.Pages().Count(), 1);
    EXPECT_TRUE(dynamic_cast<TKXReportPage*>(report.Pages().Pages(0)));
    EXPECT_TRUE(report.ErrorFlag);
    EXPECT_EQ(report.ErrorText, KXLoadText(47499));
}

TEST_F(ReportStreamTest, UnregisteredAddInsAreNamedInOneMessageAndTheRestLoads) {
    TKXReport report;
    TKXCustomPage& page = *report.Pages().AddReportPage();
    page.SetName("Page1");
    Place(page, std::make_unique<TUnpluggedView>(), "Chart1", 0);
    Place(page, kxtcMemo, "Memo1", 1000);
    Place(page, std::make_unique<TUnpluggedView>(), "Chart2", 2000);
    Place(page, kxtcShape, "Shape1", 3000);
    report.TextStyles().Add()->StyleName = "Kept";
    const std::string bytes = SaveBytes(report);

    TKXReport loaded;
    BoxRecorder boxes;
    LoadBytes(loaded, bytes);
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], "打开的报表含有以下未安装的组件：\rTUnpluggedView\rTUnpluggedView\r"
                              "请安装相应的组件后再打开此报表。");
    EXPECT_TRUE(loaded.ErrorFlag);
    EXPECT_EQ(loaded.ErrorText, "TUnpluggedView\rTUnpluggedView\r");
    EXPECT_EQ(ObjectNames(loaded), "Memo1 Shape1 ");
    EXPECT_EQ(loaded.TextStyles().Count(), 1);
}

TEST_F(ReportStreamTest, PageListKeepsItsOrderAndIgnoresIndexesOutsideIt) {
    TKXReport report;
    TKXPages& pages = report.Pages();
    TKXReportPage* first = pages.AddReportPage();
    TKXDialogPage* dialog = pages.AddDialogPage();
    TKXReportPage* last = pages.AddReportPage();
    EXPECT_EQ(first->PageBin, 0xFFFF);
    EXPECT_EQ(first->PageSize, report.ReportPrinter().PaperSize);
    EXPECT_EQ(pages.Pages(-1), nullptr);
    EXPECT_EQ(pages.Pages(3), nullptr);
    pages.Delete(3);
    pages.Delete(-1);
    pages.Move(2, 0);
    EXPECT_EQ(pages.Pages(0), last);
    EXPECT_EQ(pages.Pages(1), first);
    EXPECT_EQ(pages.Pages(2), dialog);
    report.SetCurrentPage(first);
    report.SetCurrentObject(Place(*first, kxtcShape, "Shape1", 0));
    pages.Delete(1);
    EXPECT_EQ(report.CurrentPage(), nullptr);
    EXPECT_EQ(report.CurrentObject(), nullptr);
    EXPECT_EQ(pages.Count(), 2);
    EXPECT_EQ(pages.Pages(1), dialog);

    report.SetOption(1, true);
    report.SetOption(2, true);
    EXPECT_EQ(report.OptionWord, 2);
    EXPECT_TRUE(report.GetOption(1));
    EXPECT_FALSE(report.GetOption(0));
}

// The calc memo's class unregistered while it lives, whatever an earlier test registered;
// registered again afterwards when it was before.
class WithoutCalcMemoClass {
  public:
    WithoutCalcMemoClass() : FWasRegistered(KXCreateObject(kxtcCalcMemo, "") != nullptr) {
        KXSetObjectCreator(kxtcCalcMemo, nullptr);
    }
    ~WithoutCalcMemoClass() {
        if (FWasRegistered) KXRegisterCalcMemoView();
    }
    WithoutCalcMemoClass(const WithoutCalcMemoClass&) = delete;
    WithoutCalcMemoClass& operator=(const WithoutCalcMemoClass&) = delete;

  private:
    bool FWasRegistered;
};

// Streams made from a saved layout by changing or adding bytes in its page data.
class DamagedStreamTest : public ReportStreamTest {
  protected:
    void SetUp() override {
        ReportStreamTest::SetUp();
        TKXReport report;
        TKXCustomPage& page = *report.Pages().AddReportPage();
        page.SetName("Page1");
        Place(page, kxtcMemo, "Memo1", 0)->Memo().Add("one");
        Place(page, kxtcShape, "Shape1", 1000);
        report.Script().Add("kept");
        FBytes = SaveBytes(report);
        FMemo = FBytes.find("\x00\x0b\x00TKXMemoView", 0, 14);
        FShape = FBytes.find("\x06\x0c\x00TKXShapeView", 0, 15);
        FDictionary = FBytes.find("Kalvexitronia Dictionary");
        // After the class name, the record version, the name "Page1", Visible and PageSize.
        FPaperWidth = FBytes.find("\xff\x0d\0TKXReportPage", 0, 16) + 16 + 2 + 7 + 1 + 4;
        ASSERT_NE(FMemo, std::string::npos);
        ASSERT_NE(FShape, std::string::npos);
    }
    std::string FBytes;
    size_t FMemo = 0, FShape = 0, FDictionary = 0, FPaperWidth = 0;
};

// Records that cannot be used are skipped by their end position, and an object whose own record
// breaks off stays on its page with what was read; the load says what it repaired.
TEST_F(DamagedStreamTest, ObjectRecordsThatCannotBeUsedAreSkippedByTheirEndPosition) {
    struct Case {
        const char* what;
        size_t at;
        std::string bytes;
        const char* objects;
        const char* noted; // the repair the report's error text lists; null for none
    };
    // A stored calc memo's code is one this load cannot create, whichever tests ran before.
    const WithoutCalcMemoClass noCalcMemo;
    const size_t memoPage = FMemo + 14 + 4;
    const size_t memoNameLength = memoPage + 3; // after the page index and the record version
    const Case cases[] = {
        {"a page index naming no page", memoPage, "\x05", "Shape1 ", "TKXMemoView: 对象记录无法读出，已跳过\r"},
        {"a type code nobody creates", FMemo, "\x05", "Shape1 ", "TKXMemoView: 对象记录无法读出，已跳过\r"},
        {"a record that fails inside the object", memoNameLength, "\xff\xff", " Shape1 ",
         "TKXMemoView: 对象数据已损坏，只读出了一部分\r"},
        {"the calculated memo's code before its class is registered", FShape, "\x04", "Memo1 ",
         "TKXShapeView: 对象记录无法读出，已跳过\r"},
        {"a sound record without an end position", FMemo + 14, std::string(4, '\0'), "Memo1 Shape1 ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = FBytes;
        bytes.replace(c.at, c.bytes.size(), c.bytes);
        TKXReport report;
        LoadBytes(report, bytes);
        EXPECT_EQ(ObjectNames(report), c.objects);
        EXPECT_EQ(report.Script().Text(), "kept\r\n");
        EXPECT_EQ(report.ErrorFlag, c.noted != nullptr);
        EXPECT_EQ(report.LoadDamaged, c.noted != nullptr);
        if (c.noted) EXPECT_EQ(report.ErrorText, cp936::FromUtf8(c.noted)) << report.ErrorText;
    }
}

TEST_F(DamagedStreamTest, FailedReadsLeaveAnEmptyReport) {
    struct Case {
        const char* what;
        size_t at;
        std::string bytes;
        bool append;
    };
    const Case cases[] = {
        {"a record byte between 101 and 252", FBytes.size(), "\x96", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = FBytes;
        if (c.append)
            bytes += c.bytes;
        else
            bytes.replace(c.at, c.bytes.size(), c.bytes);
        TKXReport report;
        try {
            LoadBytes(report, bytes);
            ADD_FAILURE() << "loaded";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), c.append ? "" : KX_ANSI("读取数据时出错：数据不完整或已损坏。"));
        }
        EXPECT_EQ(report.Pages().Count(), 0);
        EXPECT_EQ(report.Script().Count(), 0);
    }
}

// A record header that cannot be read after a sound record is skipped: the reading goes on at the
// next record header, and the load says which object the damaged record followed.
TEST_F(DamagedStreamTest, ADamagedHeaderAfterASoundRecordIsSkipped) {
    for (const std::string& end : {std::string("\x10\0\0\0", 4), std::string("\0\0\0\x10", 4)}) {
        std::string bytes = FBytes;
        bytes.replace(FShape + 15, 4, end);
        TKXReport report;
        BoxRecorder boxes;
        LoadBytes(report, bytes);
        EXPECT_TRUE(boxes.Texts.empty());
        EXPECT_EQ(ObjectNames(report), "Memo1 ");
        EXPECT_EQ(report.Script().Text(), "kept\r\n");
        EXPECT_EQ(report.LoadNotes, KX_ANSI("Memo1 之后的对象记录已损坏，已跳过；后面的记录已重新找到并读出\r"));
    }
}

// The dictionary's reader stops after a magic it does not know; the bytes after it belong to
// the damaged dictionary and must not be read as records of the layout.
TEST_F(DamagedStreamTest, WrongDictionaryMagicStopsTheRead) {
    std::string bytes = FBytes;
    bytes[FDictionary] = 'X';
    TKXReport report;
    BoxRecorder boxes;
    ExpectRaises<EReadError>([&] { LoadBytes(report, bytes); }, KX_ANSI("读取数据时出错：数据不完整或已损坏。"));
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], cp936::ToUnicode(KXLoadText(47500)));
    EXPECT_EQ(report.Pages().Count(), 0);
}

TEST_F(DamagedStreamTest, PageOfAClassNobodyCreatesEndsTheReadWithTheMissingClassMessage) {
    std::string bytes = FBytes + "\xff\x0b" + std::string(1, '\0') + "TKXGridPage" + std::string(40, '\0');
    TKXReport report;
    BoxRecorder boxes;
    LoadBytes(report, bytes);
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_TRUE(boxes.Texts[0].contains("组件：\rTKXGridPage\r请安装"));
    EXPECT_EQ(ObjectNames(report), "Memo1 Shape1 ");
}

// An object record names its page in one byte: a layout with objects beyond the 256th page
// (257 pages, or a chain of 256 sub-reports on pages of their own) is refused before its file is
// touched, with the reason and not as a failed write (a full disk); PrepareReport answers false
// with that reason instead of raising. 256 pages, and empty pages beyond them, are stored.
TEST_F(DamagedStreamTest, ObjectsBeyondThe256thPageAreRefusedSayingSo) {
    TKXReport report;
    for (int i = 0; i < 257; ++i)
        report.Pages().AddReportPage();
    for (int i = 0; i < 256; ++i)
        Place(*report.Pages().Pages(i), kxtcMemo, ("Memo" + std::to_string(i + 1)).c_str(), 0);
    TMemoryStream stream;
    report.SaveToStream(stream);
    Place(*report.Pages().Pages(256), kxtcSubReport, "SubReport1", 0);
    const auto saying = [](const std::function<void()>& step) {
        try {
            step();
        } catch (const EWriteError& error) {
            return "a write error: " + std::string(error.what());
        } catch (const EKXTooManyPages& error) {
            const QString text = cp936::ToUnicode(error.Message());
            return std::string(text.contains(QString::fromUtf8("257 页")) &&
                                       text.contains(QString::fromUtf8("256 页"))
                                   ? "too many pages"
                                   : error.what());
        }
        return std::string("nothing");
    };
    TMemoryStream refused;
    EXPECT_EQ(saying([&] { report.SaveToStream(refused); }), "too many pages");
    const QTemporaryDir folder;
    const AnsiString file = cp936::FromUnicode(folder.filePath("pages.kxf"));
    EXPECT_EQ(saying([&] { report.SaveToFile(file); }), "too many pages");
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    std::vector<QString> shown;
    report.OnShowError = [&shown](const AnsiString& text) { shown.push_back(cp936::ToUnicode(text)); };
    bool prepared = true;
    EXPECT_EQ(saying([&] { prepared = report.PrepareReport(); }), "nothing");
    EXPECT_FALSE(prepared);
    EXPECT_TRUE(report.ErrorFlag);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains(QString::fromUtf8("257 页"))) << shown[0].toStdString();
    EXPECT_EQ(report.Pages().Count(), 257);
    EXPECT_NE(report.FindObject("SubReport1"), nullptr);
}

} // namespace
