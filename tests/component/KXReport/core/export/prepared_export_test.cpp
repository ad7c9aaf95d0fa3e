/*
 * Runs prepared pages through an export filter and checks what the filter receives. Memos are
 * serialized into page streams, and an export call then has the selected pages decoded again. The
 * first test wires the callbacks by hand: the report double passes decoded pages to the export
 * driver and drawn lines to the driver's current filter. The second uses a full report and watches
 * its state, page total, progress window and progress handler.
 */
#include "core/export/prepared_export.h"

#include "../storage/prepared_doubles.h"
#include "core/base/stream_io.h"
#include "core/objects/memo_view.h"
#include "core/storage/end_pages.h"
#include "core/report/report.h"
#include "platform/rtl/codepage.h"

#include <gtest/gtest.h>

namespace {

// A report whose prepared pages go to an export in progress and whose memos hand their drawn
// lines to that export's filter.
class ExportingReport : public PreparedReport, public PlainMemoReport {
  public:
    TKXEndPagesExport* Export = nullptr;
    void ExportPageContent(TKXPreparedPage& page) override {
        if (Export) Export->PageDecoded(page);
    }
    // The report callback and the filter take the same values in a different order, so the
    // arguments are rearranged here. Lines drawn while no filter is current are dropped.
    void ExportTextLine(const TRect& rect, int x, TKXView* memo, const AnsiString& line, int y) override {
        if (Export && Export->CurrentExportFilter())
            Export->CurrentExportFilter()->ExportTextLine(rect, x, y, line, memo);
    }
};

// Writes a memo into the page's object stream, as page formation leaves it.
void PlaceMemo(TKXEndPage& page, const AnsiString& name, int left, int top, const AnsiString& text) {
    TKXMemoView memo;
    memo.AutoName = false;
    memo.SetName(name);
    memo.SetspBounds(left, top, 200, 20);
    memo.Memo().SetText(text);
    // No build runs here to expand the text, so the expanded lines are filled by hand from the raw
    // ones.
    memo.ExpandedLines().Assign(&memo.Memo());
    memo.PreparedForm = true;
    // The type code must come before the memo's own data in the stream.
    KXWriteByte(page.Stream(), memo.TypeCode);
    memo.SaveToStream(page.Stream());
}

class Recorder : public TKXExportFilter {
  public:
    std::vector<std::string> Seen;
    void ExportPageContent(TKXExportPage& page) override {
        Seen.push_back("page " + std::to_string(page.ScreenWidth()) + "x" +
                       std::to_string(page.ScreenHeight()) + " margin " +
                       std::to_string(page.GetspMargin(0)) + " paper " + std::to_string(page.PaperWidth()));
        // Each memo sends its lines through the report and back to ExportTextLine below, so a
        // page's entry in Seen comes before those of its memos.
        for (TKXView* view : page.ExportObjects())
            static_cast<TKXReportView*>(view)->ExportTextLines();
    }
    void ExportTextLine(const TRect&, int, int y, const AnsiString& text, TKXView* view) override {
        Seen.push_back(view->Name() + " " + std::to_string(y) + " " + cp936::ToUtf8(text));
    }
};

TEST(PreparedExport, DrivesTheFilterOverDecodedPreparedPages) {
    KXRegisterMemoView();
    ExportingReport report;
    TKXEndPages pages{report};
    TKXDesignPagePaper paper;
    paper.PageInfo.ScreenWidth = 794;
    paper.PageInfo.ScreenHeight = 1123;
    paper.MarginLeft = paper.MarginTop = 10000;
    for (int p = 1; p <= 3; ++p)
        PlaceMemo(*pages.AddFromPage(paper), "M" + std::to_string(p), 10, 10 * p,
                  cp936::FromUtf8("第") + std::to_string(p) + cp936::FromUtf8("页"));
    TKXEndPagesExport driver(pages, "t");
    report.Export = &driver;
    Recorder filter;
    filter.PageList().Add("1");
    filter.PageList().Add("3");
    KXExportTo(driver, filter, "x");
    // Page 2 is not in the page list and leaves no entry. The margin of 10000 thousandths of a
    // millimetre is 10 / 25.4 * 96 = 37.8, rounded to 38 pixels. Each text line sits 2 pixels
    // below its memo's top: 10 gives 12, 30 gives 32.
    EXPECT_EQ(filter.Seen, (std::vector<std::string>{"page 794x1123 margin 38 paper 2100", "M1 12 第1页",
                                                     "page 794x1123 margin 38 paper 2100", "M3 32 第3页"}));
    EXPECT_EQ(pages.Pages(0)->DecodedPage(), nullptr) << "the decoded objects are freed again";
}

// A report exports in its exporting state (a report whose pages were read from a file is idle
// until then), knows the page total, shows the progress window only with ShowProgress and tells
// its progress handler of each page exported.
TEST(PreparedExport, ReportStateAndProgressWhileExporting) {
    KXRegisterMemoView();
    struct Progress : TKXExportProgressWindow {
        void ShowPage(int, int) override {}
        void StartBar(int, const AnsiString&) override {}
        void StepBar() override {}
    };
    struct StateRecorder : TKXExportFilter {
        std::vector<int> States;
        void ExportPageContent(TKXExportPage&) override { States.push_back(KXCurrentReport->State); }
    };
    for (bool showProgress : {true, false}) {
        SCOPED_TRACE(showProgress ? "with progress" : "without progress");
        TKXReport report;
        TKXDesignPagePaper paper;
        for (int p = 1; p <= 3; ++p)
            PlaceMemo(*report.EndPages().AddFromPage(paper), "M" + std::to_string(p), 10, 10, "x");
        report.ShowProgress = showProgress;
        std::vector<int> progress;
        report.OnProgress = [&](int pageNo) { progress.push_back(pageNo); };
        int windows = 0;
        // The factory is process-wide and this one captures a local counter, so the previous one
        // is put back before the loop pass ends.
        auto previous = KXSetExportProgressFactory([&](TKXReport&, const AnsiString&, const AnsiString&) {
            ++windows;
            return std::make_unique<Progress>();
        });
        StateRecorder filter;
        filter.PageList().Add("1");
        filter.PageList().Add("3");
        report.ExportTo(&filter, "x");
        KXSetExportProgressFactory(previous);
        EXPECT_EQ(filter.States, (std::vector<int>{2, 2}));
        // The total counts all prepared pages, not just the two exported.
        EXPECT_EQ(report.TotalPages(), 3);
        EXPECT_EQ(windows, showProgress ? 1 : 0);
        // The handler gets page numbers within the report, so the second call reports 3, not 2.
        EXPECT_EQ(progress, (std::vector<int>{1, 3}));
        report.EndPages().Clear();
    }
}

} // namespace
