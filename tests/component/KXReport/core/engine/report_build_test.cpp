// Whole builds through PrepareReport: passes, the script, errors and the layout kept around a
// build. The pages are compared with golden dumps like the page engine's cases.
#include "build_harness.h"

#include "core/base/units.h"
#include "core/report/report_operations.h"
#include "core/engine/script_binding.h"
#include "core/datasource/dictionary.h"
#include "core/export/export_filter.h"
#include "core/pages/dialog_page.h"
#include "core/printer/paper.h"
#include "output/preview/preview_view.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/script/library_units.h"
#include "test_edit_control.h"

#include <QTest>

namespace {

constexpr int32_t H = 10000;
constexpr int32_t W = 50000;

std::vector<std::vector<Variant>> NumberedRows(int count) {
    std::vector<std::vector<Variant>> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({Variant("Item" + std::to_string(i)), Variant(double(i))});
    return rows;
}

class PrepareTest : public BuildTest {
  protected:
    void SetUp() override {
        BuildTest::SetUp();
        BindScripts();
        Report->OnShowError = [this](const AnsiString& text) { Shown.push_back(text); };
    }
    // A list of `rows` records, 8 to a page, with "page N of M" in the page footer.
    void AddList(int rows) {
        AddTable("Items", {"Name", "Qty"}, NumberedRows(rows));
        auto* data = AddBand<TKXBandMasterData>("Data", 0, H);
        data->SetDataSetName("Items");
        AddMemo("Name", 0, 0, W, H, "[Items.Name]");
        auto* footer = AddBand<TKXBandPageFooter>("PageFooter1", 80000, H);
        footer->SetBandFlag(kxflPrintOnFirstPage, true);
        footer->SetBandFlag(kxflPrintOnLastPage, true);
        AddMemo("PageNo", 0, 80000, W, H, "page [_KX_Page] of [_KX_TotalPages]");
    }
    AnsiString DesignText(const AnsiString& name) const {
        auto* memo = dynamic_cast<TKXMemoView*>(Report->FindObject(name));
        return memo ? memo->Memo().Text() : AnsiString("(missing)");
    }
    std::vector<AnsiString> Shown;
};

} // namespace

// The second pass knows the page total of the first; one pass never shows an earlier total.
TEST_F(PrepareTest, TwoPassesGivePageNOfM) {
    AddList(20);
    Report->DoublePass = true;
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(Report->TotalPages(), 3);
    ExpectGolden("two_pass_page_of");

    Report->DoublePass = false;
    ASSERT_TRUE(Prepare());
    ExpectGolden("one_pass_page_of");
    EXPECT_TRUE(Shown.empty());
}

// The script changes a memo's text for the build only, and stops after the third record.
TEST_F(PrepareTest, ScriptChangesTextAndStops) {
    AddList(20);
    Report->FindObject("Data")->GetScriptEvents().SetValue("OnBeforePrintRecord", Variant("DataRecord"));
    SetScript({"procedure DataRecord(var Count: Integer);", "begin",
               "  if GetValue('Items.Qty') >= 3 then STOPREPORT;", "end;", "begin",
               "  Name.Text := 'No. [Items.Name]';", "end."});
    Prepare();
    EXPECT_FALSE(Report->ErrorFlag) << Report->ErrorText;
    ExpectGolden("script_stops");
    EXPECT_EQ(DesignText("Name"), "[Items.Name]\r\n");
}

// A report of type kxrtMultiple forms its pages once per master record; a script that stops
// the report ends it after the record under way.
TEST_F(PrepareTest, PagesFormedForEachMasterRecord) {
    struct Case {
        const char* Script;
        std::vector<std::string> Titles;
    };
    const Case cases[] = {{"", {"Item1", "Item2", "Item3"}},
                          {"if GetValue('Masters.Name') = 'Item2' then STOPREPORT;", {"Item1", "Item2"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        SetUp();
        Report->Dataset = AddTable("Masters", {"Name", "Qty"}, NumberedRows(3));
        Report->ReportType = 1;
        AddBandWithMemo<TKXBandReportTitle>("Title", 0, H, "TitleText", "[Masters.Name]");
        Report->FindObject("TitleText")->GetScriptEvents().SetValue("OnBeforePrint", Variant("TitleShown"));
        SetScript({"procedure TitleShown(Sender: TObject);", "begin", AnsiString("  ") + c.Script, "end;",
                   "begin", "end."});
        ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
        std::vector<std::string> titles;
        for (int i = 0; i < Report->EndPages().Count(); ++i) {
            Report->EndPages().Pages(i)->StreamToObjects(false);
            for (const TKXView* view : Report->EndPages().Pages(i)->DecodedPage()->ViewObjects())
                titles.push_back(Trim(view->Memo().Text()));
            Report->EndPages().Pages(i)->FreeObjects();
        }
        EXPECT_EQ(titles, c.Titles);
    }
}

// An invisible report page is built only when its OnActivate handler makes it visible.
TEST_F(PrepareTest, InvisiblePageShownByItsActivation) {
    for (const bool shows : {false, true}) {
        SCOPED_TRACE(shows);
        SetUp();
        AddBandWithMemo<TKXBandReportTitle>("Title", 0, H, "TitleText", "first");
        const TKXPageInfo info = Page->PageInfo;
        Page = Report->Pages().AddReportPage();
        Page->SetName("Page2");
        Page->PageInfo = info;
        AddBandWithMemo<TKXBandReportTitle>("Title2", 0, H, "Second", "second");
        Page->Visible = false;
        int activated = 0;
        Page->OnActivate = [&activated, shows, page = Page](TObject*) {
            ++activated;
            page->Visible = page->Visible || shows;
        };
        ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
        EXPECT_EQ(Report->EndPages().Count(), shows ? 2 : 1);
        EXPECT_GE(activated, 1);
    }
}

namespace {

// A report page that tells when the build asks it to create its objects.
class WatchedPage : public TKXReportPage {
  public:
    using TKXReportPage::TKXReportPage;
    std::function<void()> OnCreate;
    void CreateObjects() override {
        if (OnCreate) OnCreate();
        TKXReportPage::CreateObjects();
    }
};

} // namespace

// The script's main block runs once, in the first of two passes: after the pages created their
// objects, or before when the script handles a create-objects event; a script of one line is
// not run at all.
TEST_F(PrepareTest, ScriptMainBlockAndCreateObjects) {
    struct Case {
        const char* Name;
        std::vector<AnsiString> Script;
        int RunsAtCreate, RunsAtEnd;
    };
    const Case cases[] = {
        {"after", {"begin", "  Runs := Runs + 1;", "end."}, 0, 1},
        {"before", {"begin", "  Runs := Runs + 1; Mark := 'Page2.onBeforeCreateObjects';", "end."}, 1, 1},
        {"one line", {"begin Runs := Runs + 1; end."}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Report->DoublePass = true;
        Report->Dictionary().Variables().SetValue("Runs", Variant(0));
        Report->Dictionary().Variables().SetValue("Mark", Variant(AnsiString()));
        auto* page = static_cast<WatchedPage*>(
            Report->Pages().Append(std::make_unique<WatchedPage>(Report.get(), 9, 2100, 2970, 0xFFFF, 0)));
        std::vector<int> atCreate;
        auto runs = [this] { return Report->Dictionary().Variables().GetValue("Runs").AsInteger(); };
        page->OnCreate = [&] { atCreate.push_back(runs()); };
        int atEnd = -1;
        Report->OnEndDoc = [&](TKXReport*) { atEnd = runs(); };
        SetScript(c.Script);
        ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
        EXPECT_EQ(atCreate, std::vector<int>{c.RunsAtCreate});
        EXPECT_EQ(atEnd, c.RunsAtEnd);
    }
}

// A script error names its code and position; the build stops, the layout is as before and the
// report builds again once the script is mended.
TEST_F(PrepareTest, ScriptErrorStopsCleanly) {
    AddList(5);
    SetScript({"begin", "  Name.Memo.Text := 'x' +;", "end."});
    EXPECT_FALSE(Report->PrepareReport());
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].rfind("Script Error:\r\n", 0), 0u) << Shown[0];
    EXPECT_NE(Shown[0].find("at Postion:"), AnsiString::npos) << Shown[0];
    EXPECT_EQ(Report->EndPages().Count(), 0);
    EXPECT_EQ(DesignText("Name"), "[Items.Name]\r\n");

    SetScript({});
    EXPECT_TRUE(Report->PrepareReport());
    EXPECT_EQ(Report->EndPages().Count(), 1);
}

TEST_F(PrepareTest, NestedBuildIsRefused) {
    AddList(2);
    bool nested = true;
    Report->OnBeginDoc = [&](TKXReport* report) { nested = report->PrepareReport(); };
    EXPECT_TRUE(Report->PrepareReport());
    EXPECT_FALSE(nested);
}

// Names nothing answers, unknown functions and variables that refer to themselves print what
// they stand for without a build error or endless recursion, and the report builds again.
TEST_F(PrepareTest, BadInputLeavesReportReady) {
    struct Case {
        const char* Name;
        std::string Text;
        std::string Printed;
    };
    const Case cases[] = {
        {"unknown name shows itself", "[NoSuchName]", "[NOSUCHNAME]"},
        {"unknown function gives nothing", "x[NoSuchFunction(1)]x", "xx"},
        {"dictionary variable in a cycle keeps its text", "[Loop]", "Loop + 1"},
        {"report variable naming itself is its text", "[Self1]", "Self1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        AddList(2);
        Report->Dictionary().Variables().SetValue("Loop", Variant("Loop + 1"));
        Report->Variables.SetValue("Self1", Variant("Self1"));
        AddMemo("Bad", W, 0, W, H, c.Text);
        EXPECT_TRUE(Report->PrepareReport()) << Report->ErrorText;
        EXPECT_TRUE(Shown.empty());
        EXPECT_NE(Dump().find("50000,0 50000x10000 " + c.Printed + "\n"), std::string::npos) << Dump();
        EXPECT_FALSE(Report->Building());
        EXPECT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    }
}

// Page-per-page order: the two pages of each design page interleave.
TEST_F(PrepareTest, PagePerPageOrder) {
    AddList(10);
    Page = Report->Pages().AddReportPage();
    Page->SetName("Page2");
    Page->PageInfo.ScreenWidth = 768;
    Page->PageInfo.ScreenHeight = 384;
    Page->MarginLeft = Page->MarginTop = Page->MarginRight = Page->MarginBottom = 0;
    AddTable("Others", {"Name", "Qty"}, NumberedRows(10));
    AddBand<TKXBandMasterData>("OtherData", 0, H)->SetDataSetName("Others");
    AddMemo("OtherName", 0, 0, W, H, "other [Others.Name]");
    auto* footer = AddBand<TKXBandPageFooter>("OtherFooter", 80000, H);
    footer->SetBandFlag(kxflPrintOnLastPage, true);
    Report->PageMode = kxPagePerPage;
    ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    ASSERT_EQ(Report->EndPages().Count(), 4);
    std::vector<int> order;
    for (int i = 0; i < 4; ++i)
        order.push_back(Report->EndPages().Pages(i)->DesignPagePosition);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1, 2}));
}

// A report page with PrintToPrevPage goes on below the previous page's last band on the same
// sheet, as the page engine forms it alone; a sheet filled to its bottom is not continued.
TEST_F(PrepareTest, PageContinuesOnThePreviousSheet) {
    struct Case {
        int Rows;
        int32_t Height;
        std::string Golden;
    };
    for (const Case& c :
         {Case{3, H, "continue_on_previous_sheet"}, Case{10, 10160, "continue_after_full_sheet"}}) {
        SCOPED_TRACE(c.Golden);
        SetUp();
        AddTable("Items", {"Name", "Qty"}, NumberedRows(c.Rows));
        AddBandWithMemo<TKXBandMasterData>("Data", 0, c.Height, "Name", "[Items.Name]")
            ->SetDataSetName("Items");
        const TKXPageInfo info = Page->PageInfo;
        Page = Report->Pages().AddReportPage();
        Page->SetName("Page2");
        Page->PageInfo = info;
        Page->MarginLeft = Page->MarginTop = Page->MarginRight = Page->MarginBottom = 0;
        Page->PrintToPrevPage = true;
        AddBandWithMemo<TKXBandReportTitle>("Title2", 0, H, "Second", "second page");
        ASSERT_TRUE(Prepare()) << Report->ErrorText;
        ExpectGolden(c.Golden);
    }
}

// AutoPageLength ends the last sheet 2 pixels below its lowest object (plus the extra length),
// on custom paper without a bottom margin; earlier sheets keep their paper.
TEST_F(PrepareTest, AutoPageLengthCutsTheLastPage) {
    struct Case {
        const char* Name;
        int Rows; // 0: one title band 300 pixels high; else a list with its footer at the bottom
        int32_t Extra;
        int Height; // of the last page, screen pixels
    };
    // 20 pixels of top margin; the list's page footer ends at the bottom margin, 344 pixels down.
    const Case cases[] = {{"title only", 0, 0, 300 + 20 + 2},
                          {"title with extra length", 0, 40, 300 + 20 + 40 + 2},
                          {"last of a list of two pages", 10, 0, 344 + 20 + 2}};
    const int32_t margin = KXFromUnits(kxutScreenPixels, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Page->MarginTop = Page->MarginBottom = margin;
        if (c.Rows == 0)
            AddBandWithMemo<TKXBandReportTitle>("Title", 0, KXFromUnits(kxutScreenPixels, 300), "TitleText",
                                                "t");
        else
            AddList(c.Rows);
        Report->SetOption(0, true);
        Report->ExtraPageLength = c.Extra;
        ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
        TKXEndPages& pages = Report->EndPages();
        const TKXEndPage& last = *pages.Pages(pages.Count() - 1);
        EXPECT_EQ(last.PageInfo.ScreenHeight, c.Height);
        EXPECT_EQ(last.PageSize, KXCustomPaperId);
        EXPECT_EQ(last.MarginBottom, 0);
        EXPECT_EQ(last.PageHeight, KXFromUnits(kxutScreenPixels, c.Height) / 100);
        if (pages.Count() > 1) {
            EXPECT_NE(pages.Pages(0)->PageSize, KXCustomPaperId);
            EXPECT_EQ(pages.Pages(0)->MarginBottom, margin);
        }
    }
}

// The report's page and object events: each prepared page opened and ended, each object's
// filled lines (which the handler may change) and each placed object.
TEST_F(PrepareTest, PageAndObjectEvents) {
    AddList(20);
    std::vector<int> begun, pageBegun, ended, pageEnded;
    int placed = 0;
    Report->OnBeginPage = [&](int pageNo) { begun.push_back(pageNo); };
    Page->OnBeginPage = [&](int pageNo) { pageBegun.push_back(pageNo); };
    Report->OnEndPage = [&](int pageNo) { ended.push_back(pageNo); };
    Page->OnEndPage = [&](int pageNo) { pageEnded.push_back(pageNo); };
    Report->OnBeforePrint = [](TStrings& lines, TKXView* view) {
        if (view->Name() == "Name") lines.SetText("row");
    };
    Report->OnAfterPrint = [&](TKXView* view) { placed += view->Name() == "Name"; };
    ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    EXPECT_EQ(begun, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(pageBegun, begun);
    EXPECT_EQ(ended, (std::vector<int>{0, 1, 2, 2}));
    EXPECT_EQ(pageEnded, ended);
    EXPECT_EQ(placed, 20);
    const std::string dump = Dump();
    int rows = 0;
    for (size_t at = dump.find(" row\n"); at != std::string::npos; at = dump.find(" row\n", at + 1))
        ++rows;
    EXPECT_EQ(rows, 20) << dump;
}

// A cross-tab row tells the column events of each column: the handler widens the second
// column, which moves the third one along, and the fourth is back at the design width.
TEST_F(PrepareTest, CrossTabColumnEvents) {
    AddTable("Rows", {"Name"}, {{Variant("r1")}});
    AddTable("Cols", {"Name"}, {{Variant("c1")}, {Variant("c2")}, {Variant("c3")}, {Variant("c4")}});
    Adopt(std::make_unique<TKXBandCrossData>(), "CrossData1", 0, 0, 40000, PageHeightMM);
    dynamic_cast<TKXBand*>(Report->FindObject("CrossData1"))->SetDataSetName("Cols");
    AddBand<TKXBandMasterData>("Data", 0, H)->SetDataSetName("Rows");
    AddMemo("Cell", 0, 0, 40000, H, "[Cols.Name]");
    std::vector<std::string> rows;
    std::vector<int> widths;
    Report->OnBeginColumn = [&](TKXBand* band) { rows.push_back(band->Name()); };
    Report->OnPrintColumn = [&](int column, int& width) {
        widths.push_back(width);
        if (column == 2) width *= 2;
    };
    ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    EXPECT_EQ(rows, (std::vector<std::string>{"Data"}));
    const int column = KXRoundEven(KXToUnits(40000, kxutScreenPixels));
    EXPECT_EQ(widths, (std::vector<int>{column, column, column, column}));
    const std::string dump = Dump();
    const int32_t wide = KXFromUnits(kxutScreenPixels, 2 * column);
    EXPECT_NE(dump.find(" 40000,0 40000x10000 c2\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find(" " + std::to_string(40000 + wide) + ",0 40000x10000 c3\n"), std::string::npos)
        << dump;
    EXPECT_NE(dump.find(" " + std::to_string(80000 + wide) + ",0 40000x10000 c4\n"), std::string::npos)
        << dump;
}

// A script's Progress assignment shows its text as the progress window's second line.
TEST_F(PrepareTest, ScriptProgressLine) {
    struct Recorder : TKXProgressWindow {
        std::vector<AnsiString>* Lines;
        explicit Recorder(std::vector<AnsiString>* lines) : Lines(lines) {}
        void Start(const AnsiString&, const AnsiString&, const AnsiString&) override {}
        void ShowPage(int, int) override {}
        void SetScriptLine(const AnsiString& text) override { Lines->push_back(text); }
        QWidget* Window() override { return nullptr; }
    };
    std::vector<AnsiString> lines;
    auto previous =
        KXSetProgressWindowFunction([&](TKXReport&) { return std::make_unique<Recorder>(&lines); });
    AddList(2);
    SetScript({"begin", "  Progress := 'summing ' + IntToStr(7);", "end."});
    EXPECT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    KXSetProgressWindowFunction(previous);
    EXPECT_EQ(lines, (std::vector<AnsiString>{"summing 7"}));
}

// What an interrupted print or script call left behind does not reach the next build: its
// expressions are evaluated and all of its objects are drawn.
TEST_F(PrepareTest, BuildStartsFromACleanState) {
    AddList(1);
    AddMemo("Part", W, 0, W, H, "[COPY('abcdef', 2, 3)]");
    Report->Parser().ParsingOff = true;
    Report->Print.PrintAllObjects = false;
    ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    EXPECT_NE(Dump().find(" bcd\n"), std::string::npos) << Dump();
    EXPECT_TRUE(Report->Print.PrintAllObjects);
}

// Every build starts from the layout as designed. The title memo's OnBeforePrint adds "(脚本)"
// to its own text and turns the title's other memo off: one pass, two passes and a second
// build of two passes print the same, "(脚本)" once and the other memo off, and the layout is
// as designed afterwards.
TEST_F(PrepareTest, EveryPassAndBuildStartsFromTheDesign) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(2));
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, H, "Memo5", "title");
    AddMemo("Memo6", W, 0, W, H, "six");
    AddBandWithMemo<TKXBandMasterData>("Data", 20000, H, "Name", "[Items.Name]")->SetDataSetName("Items");
    Report->FindObject("Memo5")->GetScriptEvents().SetValue("OnBeforePrint", Variant("TitleShown"));
    SetScript({"procedure TitleShown(Sender: TObject);", "begin",
               KX_ANSI("  Memo5.Memo.Text := Memo5.Memo.Text + '(脚本)';"),
               "  Memo6.Visible := False;", "end;", "begin",
               "end."});
    std::vector<std::string> dumps;
    for (const bool twoPasses : {false, true, true}) {
        Report->DoublePass = twoPasses;
        ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
        dumps.push_back(Dump());
        EXPECT_EQ(DesignText("Memo5"), "title\r\n");
        EXPECT_TRUE(Report->FindObject("Memo6")->Visible);
    }
    EXPECT_NE(dumps[0].find(" title|(脚本)\n"), std::string::npos) << dumps[0];
    EXPECT_EQ(dumps[0].find("six"), std::string::npos) << dumps[0];
    EXPECT_EQ(dumps[1], dumps[0]);
    EXPECT_EQ(dumps[2], dumps[0]);
}

// A report made in code builds the same pages every time. Its page was given 384 screen pixels
// (100 mm) of height on A4 paper: 30 rows of 10 mm, 8 to a page above the 10 mm footer, make 4
// pages in the first build and in every later one, although the layout read back after a
// build would take 297 mm from its paper (2 pages).
TEST_F(PrepareTest, AReportMadeInCodeBuildsTheSameEveryTime) {
    AddList(30);
    std::vector<std::string> dumps;
    for (int build = 0; build < 3; ++build) {
        ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
        EXPECT_EQ(Report->EndPages().Count(), 4);
        dumps.push_back(Dump());
    }
    EXPECT_EQ(dumps[1], dumps[0]);
    EXPECT_EQ(dumps[2], dumps[0]);
}

// A new report builds in the preview window with progress, previews modally with the first
// seven toolbar commands, and prints one colour copy at full scale after the print dialog.
TEST(NewReport, Defaults) {
    TKXReport report;
    EXPECT_TRUE(report.ThreadPrepareReport);
    EXPECT_TRUE(report.ShowProgress);
    EXPECT_TRUE(report.ModalPreview());
    EXPECT_EQ(report.PreviewButtons(), 127);
    EXPECT_TRUE(report.ShowPrintDialog);
    EXPECT_EQ(report.CompressLevel, kxzcFastest);
    EXPECT_EQ(report.DefaultCopies, 1);
    EXPECT_TRUE(report.ColorPrint);
    EXPECT_EQ(report.ReportType, 0);
    EXPECT_FALSE(report.ConvertNulls);
    EXPECT_EQ(report.PrintScale, 100);
    EXPECT_EQ(report.Print.FitPaperSize, -1);
    EXPECT_EQ(report.State, 0);
}

// A preview the host placed shows the built pages, forgets them when they are cleared and the
// report when it goes, and then draws nothing instead of freed pages.
TEST_F(PrepareTest, HostPreviewForgetsClearedPagesAndTheReport) {
    AddList(20);
    TKXVirtualPreview preview;
    preview.resize(400, 300);
    Report->Preview = &preview;
    Report->ThreadPrepareReport = false;
    Report->ShowReport();
    EXPECT_EQ(preview.Report(), Report.get());
    Report->EndPages().Clear();
    EXPECT_EQ(preview.Report(), nullptr);
    ASSERT_TRUE(Report->PrepareReport());
    preview.ShowReport(Report.get());
    EXPECT_EQ(preview.Report(), Report.get());
    Report = std::make_unique<TKXReport>();
    EXPECT_EQ(preview.Report(), nullptr);
    EXPECT_FALSE(preview.grab().isNull());
}

// ShowReport hands the report to the installed preview window: built first when background
// builds are off, else at once with no pages (the build timer builds them inside the window).
// Without a window it says so instead of pretending to have shown anything.
TEST_F(PrepareTest, ShowReportOpensTheInstalledPreview) {
    AddList(20);
    EXPECT_THROW(Report->ShowReport(), Exception);
    int shown = -1;
    auto previous = KXSetPreviewFunction([&](TKXReport& report) { shown = report.EndPages().Count(); });
    Report->ThreadPrepareReport = false;
    Report->ShowReport();
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(Report->State, 2);
    Report->ThreadPrepareReport = true;
    Report->ShowReport();
    KXSetPreviewFunction(previous);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(Report->ThreadPrepareReport);
}

// A data source that fails while it is read ends the build with its message; a band
// naming a data source that does not exist prints nothing. Each time the report builds again.
TEST_F(PrepareTest, FailuresDuringTheBuild) {
    bool raise = true;
    AddUserTable("Flaky", {"Name"}, [] {
        std::vector<std::vector<Variant>> rows;
        for (int i = 1; i <= 60; ++i)
            rows.push_back({Variant("Row" + std::to_string(i))});
        return rows;
    });
    auto* source = static_cast<TKXUserDataset*>(Report->FindDataset("Flaky"));
    auto reader = source->OnGetFieldValue;
    source->OnGetFieldValue = [&, reader](TKXDataset* dataset, const AnsiString& field, Variant& value) {
        if (raise && dataset->RecordCounter() == 12) throw Exception("connection lost");
        reader(dataset, field, value);
    };
    AddBand<TKXBandMasterData>("Data", 0, H)->SetDataSetName("Flaky");
    AddMemo("Name", 0, 0, W, H, "[Flaky.Name]");
    AddBand<TKXBandMasterData>("Lost", 20000, H)->SetDataSetName("Nowhere");
    AddMemo("LostName", 0, 20000, W, H, "[Nowhere.Name]");

    EXPECT_FALSE(Report->PrepareReport());
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].find("connection lost"), AnsiString::npos) << Shown[0];
    EXPECT_FALSE(Report->Building());

    raise = false;
    EXPECT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    const int full = Report->EndPages().Count();
    EXPECT_GE(full, 3);
    EXPECT_EQ(Dump().find("LostName"), std::string::npos);

    EXPECT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    EXPECT_EQ(Report->EndPages().Count(), full);
    EXPECT_EQ(Shown.size(), 1u);
}

namespace {

// A report whose layout cannot be read back after a build.
class UnreadableLayoutReport : public TKXReport {
  public:
    bool Fail = false;
    void LoadFromStream(TStream& stream) override {
        if (Fail) throw Exception("layout unreadable");
        TKXReport::LoadFromStream(stream);
    }
};

} // namespace

// A failure outside the passes (the host's start event, reading the layout back, or both)
// reaches the caller with its own message; the report is then ready to build again.
TEST_F(PrepareTest, FailureOutsideThePassesReachesTheCaller) {
    struct Case {
        const char* Name;
        bool BeginDocFails, RestoreFails;
        const char* Message;
    };
    const Case cases[] = {{"start event", true, false, "host refused"},
                          {"reading back", false, true, "layout unreadable"},
                          {"both", true, true, "host refused"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto report = std::make_unique<UnreadableLayoutReport>();
        UnreadableLayoutReport& failing = *report;
        Report = std::move(report);
        Page = Report->Pages().AddReportPage();
        AddList(3);
        failing.Fail = c.RestoreFails;
        if (c.BeginDocFails) Report->OnBeginDoc = [](TKXReport*) { throw Exception("host refused"); };
        try {
            Report->PrepareReport();
            ADD_FAILURE() << "no failure reached the caller";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), c.Message);
        }
        EXPECT_FALSE(Report->Building());
        failing.Fail = false;
        Report->OnBeginDoc = nullptr;
        EXPECT_TRUE(Report->PrepareReport()) << Report->ErrorText;
        EXPECT_EQ(Report->EndPages().Count(), 1);
    }
}

// A dialog page asks for a title before each build: OK lets the build use what was typed, Cancel
// stops the build without an error, and the report builds again after either.
TEST_F(PrepareTest, DialogPageAnsweredBeforeEachBuild) {
    RegisterTestEditControl();
    AddList(3);
    AddMemo("Title", W, 0, W, H, "title [Edit1.Text]");
    TKXDialogPage* dialog = Report->Pages().AddDialogPage();
    dialog->SetName("Dialog1");
    auto* edit = new TTestEditControl;
    edit->SetParentPage(dialog);
    edit->SetName("Edit1");
    edit->SetspBounds(10, 10, 120, 24);
    auto typeAndConfirm = [](const char* text) {
        return AcceptWith([text](QDialog& shown) {
            auto* line = shown.findChild<QLineEdit*>();
            ASSERT_TRUE(line);
            QTest::keyClicks(line, text);
        });
    };
    // The second build runs two passes: the dialog shows in the first only.
    for (const char* text : {"first", "second"}) {
        SCOPED_TRACE(text);
        Report->DoublePass = std::string(text) == "second";
        PushModalAnswer(typeAndConfirm(text));
        ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
        EXPECT_EQ(PendingModalAnswers(), 0);
        EXPECT_NE(Dump().find(std::string("title ") + text), std::string::npos) << Dump();
    }
    PushModalAnswer(CancelDialog());
    EXPECT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    EXPECT_EQ(Report->EndPages().Count(), 0);
    EXPECT_FALSE(Report->Building());

    PushModalAnswer(typeAndConfirm("again"));
    ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    EXPECT_NE(Dump().find("title again"), std::string::npos) << Dump();
    EXPECT_TRUE(Shown.empty());
    ClearModalAnswers();
}

// The script closes the dialog page as it shows, with Cancel: the build stops without an error.
TEST_F(PrepareTest, ScriptSetsTheDialogsModalResult) {
    RegisterTestEditControl();
    AddList(3);
    TKXDialogPage* dialog = Report->Pages().AddDialogPage();
    dialog->SetName("Dialog1");
    auto* edit = new TTestEditControl;
    edit->SetParentPage(dialog);
    edit->SetName("Edit1");
    dialog->GetScriptEvents().SetValue("OnActivate", Variant("DialogShown"));
    SetScript({"procedure DialogShown(Sender: TObject);", "begin", "  ModalResult := mrCancel;", "end;",
               "begin", "end."});
    // The person would press OK, but the dialog has already closed with the script's result.
    PushModalAnswer(AcceptWith());
    EXPECT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    EXPECT_EQ(Report->EndPages().Count(), 0);
    EXPECT_TRUE(Shown.empty());
    ClearModalAnswers();
}
