// Built reports printed to the built-in PDF printer: the pages, copies, collation, page lists
// and page sets that reach the file, and one file per document even when the paper changes.
#include "build_harness.h"

#include "core/build/report_operations.h"
#include "core/printer/printer.h"
#include "platform/printing/pdf_reader.h"
#include "platform/printing/qt_print_system.h"
#include "platform/rtl/codepage.h"

#include <QTemporaryDir>

namespace {

constexpr int32_t H = 10000;
constexpr int32_t W = 50000;
const std::pair<int, int> A4{595, 842}, A5{420, 595};

class PrintTest : public BuildTest {
  protected:
    void SetUp() override {
        KXStopPrinterUnit();
        FPrevious = SetPrintSystem(std::make_unique<QtPrintSystem>());
        KXStartPrinterUnit();
        BuildTest::SetUp();
        Report->OnShowError = [](const AnsiString& text) { ADD_FAILURE() << text; };
        Report->PrinterName = PdfPrinterName();
        std::vector<std::vector<Variant>> rows;
        for (int i = 1; i <= 25; ++i)
            rows.push_back({Variant("Item" + std::to_string(i))});
        AddTable("Items", {"Name"}, rows);
        AddBand<TKXBandMasterData>("Data", 0, H)->SetDataSetName("Items");
        AddMemo("Name", 0, 0, W, H, "[Items.Name]");
    }
    void TearDown() override {
        KXPrinter().FileName.clear();
        BuildTest::TearDown();
        KXStopPrinterUnit();
        SetPrintSystem(std::move(FPrevious));
    }
    std::vector<std::pair<int, int>> Print(const char* name, const AnsiString& pages, int copies,
                                           bool collate, int pageSet) {
        const QString file = Dir.filePath(name);
        KXPrinter().FileName = cp936::FromUnicode(file);
        Report->PrintPreparedReport(pages, copies, collate, pageSet);
        return PdfPageSizes(file);
    }
    QTemporaryDir Dir;

  private:
    std::unique_ptr<PrintSystem> FPrevious;
};

} // namespace

// 25 rows of 10 mm on a 297 mm page: 3 pages.
TEST_F(PrintTest, PageListsCopiesAndSets) {
    ASSERT_TRUE(Report->PrepareReport());
    ASSERT_EQ(Report->EndPages().Count(), 3);
    struct Case {
        const char* Name;
        AnsiString Pages;
        int Copies;
        bool Collate;
        int PageSet;
        size_t Expected;
    };
    const Case cases[] = {
        {"all.pdf", "", 1, false, 0, 3},          {"from2.pdf", "2-", 2, true, 0, 4},
        {"uncollated.pdf", "2-", 2, false, 0, 4}, {"list.pdf", "1,3", 1, false, 0, 2},
        {"odd.pdf", "", 1, false, 1, 2},          {"even.pdf", "", 1, false, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto sizes = Print(c.Name, c.Pages, c.Copies, c.Collate, c.PageSet);
        EXPECT_EQ(sizes.size(), c.Expected);
        for (const auto& size : sizes)
            EXPECT_EQ(size, A4);
        EXPECT_EQ(Report->State, 3);
    }
}

// A second design page on A5 that asks for a new job still lands in the same file: the PDF
// printer would otherwise ask for a second file name in the middle of the document.
TEST_F(PrintTest, PaperChangeKeepsOneFile) {
    TKXReportPage* second = Report->Pages().AddReportPage();
    second->SetName("Page2");
    second->ChangePaper(11, 0, 0, 0xFFFF, 0);
    second->NewPrintJob = true;
    ASSERT_TRUE(Report->PrepareReport());
    ASSERT_EQ(Report->EndPages().Count(), 4);
    EXPECT_EQ(Report->EndPages().Pages(3)->PageSize, 11);
    const auto sizes = Print("mixed.pdf", "", 1, false, 0);
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{A4, A4, A4, A5}));
}
