// A memo above the page's top (on no band) whose OnBeforePrint, a procedure of the report's
// script as the band designer writes it, adds to its first line, previewed from the host in two
// passes over 81 sheets with the page count in the page header and footer: the memo prints once,
// on the first sheet, with the suffix once, and the stored layout keeps its text.
#include "host_fixture.h"

#include "core/pages/band_view.h"
#include "core/report/report.h"
#include "support/band_layouts.h"

#include "platform/db/ado.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <string>

using namespace kxtest;

namespace {

// 51 rows of 5000 fill an A4 sheet between the page header and footer: 81 sheets.
constexpr int Rows = 4100;

std::string TitledList() {
    TKXReport report;
    report.DoublePass = true;
    TKXReportPage& page = *report.Pages().AddReportPage();
    page.SetName("Page1");
    AddBand<TKXBandPageHeader>(page, "PageHeader1", 10000)->SetBandFlag(kxflPrintOnFirstPage, true);
    AddMemo(page, 0, 10000, "[_KX_Page] / [_KX_TotalPages]")->SetName("Memo2");
    AddBand<TKXBandMasterData>(page, "MasterData1", 20000)->SetDataSetName("KxdsMaster");
    AddMemo(page, 0, 20000, "[KxdsMaster.\"name\"]")->SetName("Memo3");
    AddBand<TKXBandPageFooter>(page, "PageFooter1", 40000);
    AddMemo(page, 0, 40000, "[_KX_Page] / [_KX_TotalPages]")->SetName("Memo4");
    TKXMemoView* title = AddMemo(page, 20000, -3000, "Title");
    title->SetName("Memo1");
    title->GetScriptEvents().SetValue("OnBeforePrint", Variant("Memo1OnBeforePrint"));
    TStringList script;
    for (const char* line :
         {"unit Report;", "", "interface", "", "procedure Memo1OnBeforePrint(Sender: TObject);", "implementation",
          "", "procedure Memo1OnBeforePrint(Sender: TObject);", "begin",
          "  Memo1.Memo[0] := Memo1.Memo[0] + '(脚本)';", "end;", "", "procedure Main;", "begin", "", "end;", "",
          "end."})
        script.Add(cp936::FromUtf8(line));
    report.SetScript(script);
    TMemoryStream stream;
    report.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

class FreeMemoScriptHostTest : public BandDesignerHostFixture {};

TEST_F(FreeMemoScriptHostTest, PreviewedInTwoPassesShowsTheSuffixOnce) {
    FHost->AddLayout("books", 1, "list", KX_ANSI("标准式"), TitledList());
    TADOQuery items;
    items.SetConnection(&FHost->Business);
    for (const AnsiString& sql :
         {AnsiString("CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20))"),
          "INSERT INTO items (id, name) WITH RECURSIVE t(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM t WHERE id < " +
              IntToStr(Rows) + ") SELECT id, 'item ' || id FROM t"}) {
        items.SQL().SetText(sql);
        items.ExecSQL();
    }
    items.SQL().SetText("SELECT * FROM items ORDER BY id");
    items.Open();
    const std::string pages = PreviewedPagesDump(*FHost, "books", &items);
    const std::string suffix = "(脚本)";
    size_t count = 0;
    for (size_t at = pages.find(suffix); at != std::string::npos; at = pages.find(suffix, at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << pages.substr(0, 2000);
    EXPECT_NE(pages.find("page 81 "), std::string::npos);
    EXPECT_EQ(pages.find("page 82 "), std::string::npos);
    EXPECT_NE(pages.find("20000,-3000 40000x5000 Title(脚本)\n"), std::string::npos) << pages.substr(0, 300);
    items.Close();
    EXPECT_TRUE(FErrors.empty()) << FErrors.front();
}

} // namespace
