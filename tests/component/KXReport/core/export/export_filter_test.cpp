/*
 * Checks the export driver, KXExportTo, against a filter that logs the calls it gets. The driver
 * asks the dialog, begins the export, takes each chosen page through begin, content and end, and
 * then ends the export. While a page's content is exported, its memos send their lines through the
 * report double back to the same filter, so the log shows lines nested inside pages. Other tests
 * stop the driver early, rename the file or raise an error midway, and look at what is left on
 * disk and in the filter.
 */
#include "core/export/export_filter.h"
#include "export_doubles.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Writes down every call of the driver's protocol and the text lines it receives.
class RecordingFilter : public TKXExportFilter {
  public:
    std::vector<std::string> Calls;
    int DialogAnswer = 1;
    int ThrowOnPage = 0; // 1-based page whose content raises; 0 for none

    void BeginExport() override { Calls.push_back("BeginExport"); }
    // The base version must run as well: it frees the page list, which a test below relies on.
    void EndExport() override {
        Calls.push_back("EndExport");
        TKXExportFilter::EndExport();
    }
    void BeginExportPage() override { Calls.push_back("BeginExportPage"); }
    void EndExportPage() override { Calls.push_back("EndExportPage"); }
    void ExportPageContent(TKXExportPage& page) override {
        Calls.push_back("ExportPageContent");
        // Counts down once per page: with 2, page 1 lowers it to 1 and page 2 to 0, which raises.
        // A value of 0 skips the decrement. The call is logged before the error.
        if (ThrowOnPage && --ThrowOnPage == 0) throw EStreamError("disk full");
        for (TKXView* view : page.ExportObjects())
            if (auto* object = dynamic_cast<TKXReportView*>(view)) object->ExportTextLines();
    }
    void ExportTextLine(const TRect&, int x, int y, const AnsiString& text, TKXView* view) override {
        Calls.push_back("Line " + view->Name() + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                        cp936::ToUtf8(text));
    }
    int ShowExportDialog() override {
        Calls.push_back("ShowExportDialog");
        return DialogAnswer;
    }
};

// Three pages by default, but tests also ask for 5 or 0. The memo of page p is named Mp, stands at
// a top of 20 * p and holds two lines.
struct ThreePages {
    ExportReportDouble report;
    ThreePages(int pages = 3) {
        for (int p = 1; p <= pages; ++p) {
            ExportPageDouble& page = report.AddPage();
            page.Memo("M" + IntToStr(p), 10, 20 * p, 200, 40,
                      Ansi("第") + IntToStr(p) + Ansi("页\r\nline b"));
        }
    }
};

TEST(ExportDriver, CallsTheProtocolInOrderAndHandsOnTextLines) {
    ThreePages doc;
    RecordingFilter filter;
    KXExportTo(doc.report, filter, "out.txt");
    std::vector<std::string> expected{"ShowExportDialog", "BeginExport"};
    for (int p = 1; p <= 3; ++p) {
        // Lines are drawn 2 pixels inside the object, one line pitch (the default font's
        // 13 pixels and 2 of spacing) apart.
        const std::string y1 = std::to_string(20 * p + 2), y2 = std::to_string(20 * p + 2 + 15);
        for (std::string call : {"BeginExportPage", "ExportPageContent"})
            expected.push_back(call);
        expected.push_back("Line M" + std::to_string(p) + " 12," + y1 + " 第" + std::to_string(p) + "页");
        expected.push_back("Line M" + std::to_string(p) + " 12," + y2 + " line b");
        expected.push_back("EndExportPage");
    }
    expected.push_back("EndExport");
    EXPECT_EQ(filter.Calls, expected);
    EXPECT_EQ(filter.PageCount, 3);
    EXPECT_EQ(filter.FileName, "out.txt");
    EXPECT_EQ(doc.report.Progress, (std::vector<int>{1, 2, 3}));
    // The driver must take the filter back out of the report, which would otherwise keep a pointer
    // to a filter that dies with the test.
    EXPECT_EQ(doc.report.Filter, nullptr);
    EXPECT_FALSE(filter.Stream) << "a filter without the create-file flag gets no stream";
}

TEST(ExportDriver, ExportsOnlyThePagesOfItsList) {
    ThreePages doc(5);
    RecordingFilter filter;
    // Page numbers are listed as text and count from 1.
    filter.PageList().Add("2");
    filter.PageList().Add("4");
    KXExportTo(doc.report, filter, "out.txt");
    EXPECT_EQ(doc.report.Progress, (std::vector<int>{2, 4}));
    EXPECT_EQ(std::count(filter.Calls.begin(), filter.Calls.end(), "ExportPageContent"), 2);
    EXPECT_FALSE(filter.HasPages()) << "EndExport frees the page list";
}

TEST(ExportDriver, PageRanges) {
    ThreePages doc(5);
    RecordingFilter filter;
    // Set by hand because the driver does not run here; the ranges depend on the report's page
    // count and preview page.
    filter.Report = &doc.report;
    doc.report.PreviewPage = 2;
    filter.SetPageRange(3, "3 -");
    filter.SetPageRange(2, "");
    // The open range "3 -" runs to the last of the 5 pages. Mode 2 then adds preview page 2 behind
    // them: the list grows in the order of the calls and is not sorted.
    EXPECT_EQ(filter.PageList().Text(), "3\r\n4\r\n5\r\n2\r\n");
    filter.SetPageRange(1, "");
    filter.SetPageRange(3, "1-2, 5,4-3");
    // The list has started over after mode 1. Spaces after a comma do no harm, and the backward
    // range 4-3 adds no page.
    EXPECT_EQ(filter.PageList().Text(), "1\r\n2\r\n5\r\n");
    EXPECT_THROW(filter.SetPageRange(3, "1,x"), EConvertError);
    // A range running past the last page stops there instead of listing pages that do not exist.
    filter.SetPageRange(1, "");
    filter.SetPageRange(3, "4-2000000000");
    EXPECT_EQ(filter.PageList().Text(), "4\r\n5\r\n");
}

TEST(ExportDriver, NothingHappensWhenStoppedBeforeTheStart) {
    struct Case {
        const char* Name;
        bool Go;
        int Answer;
        int Pages;
    };
    // Each row differs from a normal run in one point: the handler refuses, the dialog answers
    // something other than 1, or there are no pages.
    const Case cases[] = {{"before-export handler", false, 1, 3},
                          {"dialog cancelled", true, 2, 3},
                          {"empty report", true, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        ThreePages doc(c.Pages);
        RecordingFilter filter;
        // With this flag a normal run creates the file, so its absence below shows that the driver
        // stopped before opening it.
        filter.CreateFile = 1;
        filter.DialogAnswer = c.Answer;
        bool after = false;
        filter.OnBeforeExport = [&](AnsiString&, bool& go) { go = c.Go; };
        filter.OnAfterExport = [&](const AnsiString&) { after = true; };
        const AnsiString name = cp936::FromUnicode(dir.filePath("a.txt"));
        KXExportTo(doc.report, filter, name);
        EXPECT_FALSE(after);
        EXPECT_FALSE(QFile::exists(dir.filePath("a.txt")));
        // Only BeginExport is counted, since the dialog may already have been logged when the
        // driver stops.
        EXPECT_EQ(std::count(filter.Calls.begin(), filter.Calls.end(), "BeginExport"), 0);
    }
}

TEST(ExportDriver, RenamedFileIsCreatedAndReported) {
    QTemporaryDir dir;
    ThreePages doc;
    RecordingFilter filter;
    filter.CreateFile = 1;
    AnsiString reported;
    filter.OnBeforeExport = [&](AnsiString& name, bool&) {
        // The name is passed by reference, so the handler's change decides which file is created
        // and which name the later event reports.
        name = cp936::FromUnicode(dir.filePath("b.txt"));
    };
    filter.OnAfterExport = [&](const AnsiString& name) { reported = name; };
    KXExportTo(doc.report, filter, cp936::FromUnicode(dir.filePath("a.txt")));
    EXPECT_EQ(reported, cp936::FromUnicode(dir.filePath("b.txt")));
    // The filter writes nothing itself, so the file exists only because the driver created it.
    EXPECT_TRUE(QFile::exists(dir.filePath("b.txt")));
    EXPECT_FALSE(filter.Stream) << "the file is closed after the export";
}

TEST(ExportDriver, AnErrorEndsTheExportBeforeItReachesTheCaller) {
    QTemporaryDir dir;
    ThreePages doc;
    RecordingFilter filter;
    filter.CreateFile = 1;
    // Page 1 goes through and page 2 raises, so the error comes when the file is already open.
    filter.ThrowOnPage = 2;
    bool after = false;
    filter.OnAfterExport = [&](const AnsiString&) { after = true; };
    EXPECT_THROW(KXExportTo(doc.report, filter, cp936::FromUnicode(dir.filePath("a.txt"))), EStreamError);
    // The filter still gets its EndExport after the error, as the last call, so it can release
    // what it holds.
    EXPECT_EQ(filter.Calls.back(), "EndExport");
    EXPECT_FALSE(after) << "a failed export is not reported as written";
    EXPECT_FALSE(QFile::exists(dir.filePath("a.txt"))) << "a failed export leaves no file";
    EXPECT_FALSE(filter.Stream);
    EXPECT_EQ(doc.report.Filter, nullptr);
}

TEST(ExportDriver, WriteStringWritesTheBytesOnly) {
    TStringStream stream;
    TKXExportFilter::WriteString(stream, Ansi("页a"));
    // The text is three bytes in code page 936, two for the Chinese character and one for the
    // letter. Comparing the whole stream would reveal a length prefix or a terminator.
    EXPECT_EQ(stream.DataString(), Ansi("页a"));
}

} // namespace
