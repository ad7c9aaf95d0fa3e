// Layouts written byte by byte from the stream's field tables (tests/fixtures/report_stream)
// load with the objects and settings their bytes hold, for every header version the reader
// knows and for object records framed with or without a class name.
#include "component/KXReport/core/report/report_stream_support.h"

#include "core/pages/dialog_page.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/string_list.h"

#include <gtest/gtest.h>

namespace {

std::string Fixture(const char* name) {
    return std::string(KX_TEST_FIXTURES) + "/report_stream/" + name;
}

const char* const MinimalObjects =
    "TKXReportPage Page1\n"
    "  TKXBandMasterData MasterData1 code 60 at 0,18521 size 185208x7938 band 6\n"
    "  TKXMemoView Memo1 code 0 at 10583,5292 size 52917x7938 text 合计：[Sum #N#,##0.00]\n";

const char* const MinimalDictionary = "variable  Main = \n"
                                      "variable Title = 'Hello'\n"
                                      "variable Rate = 1.5\n"
                                      "variable Price = 12.34\n"
                                      "variable Start = 2005-1-1\n"
                                      "variable Count = 3\n"
                                      "variable Flag = True\n"
                                      "alias Orders = Orders (Customer orders)\n";

class ReportStreamFixtureTest : public ::testing::Test {
  protected:
    void SetUp() override { RegisterStreamClasses(); }
};

TEST_F(ReportStreamFixtureTest, LayoutsOfEveryHeaderVersionLoad) {
    struct Case {
        const char* file;
        std::string dump;
    };
    const std::string minimalTail =
        "info Minimal|Author|Company|(c) 2005|测试报表\n"
        "settings color 0 offsets 0,0 mode 1 taoda 1 double 1 printer Default Printer "
        "options 1 nulls 0\n"
        "script begin\nscript end.\n" +
        std::string(MinimalDictionary) + "style Style1 Arial\n";
    const Case cases[] = {
        {"minimal.kxf", MinimalObjects + minimalTail},
        // Core objects framed without their class name load the same.
        {"unnamed_objects.kxf",
         std::string(MinimalObjects) +
             "info Unnamed|Author|Company|(c) 2005|测试报表\n"
             "settings color 0 offsets 0,0 mode 1 taoda 1 double 1 printer Default Printer "
             "options 1 nulls 0\n" +
             MinimalDictionary},
        // No option word, no ConvertNulls byte, no page-data position; page order read as 0.
        {"version51.kxf",
         "TKXReportPage Page1\n"
         "  TKXMemoView Memo1 code 0 at 10583,5292 size 52917x7938 text 合计：[Sum #N#,##0.00]\n"
         "info Version 51|Author|Company|(c) 2005|测试报表\n"
         "settings color 0 offsets 0,0 mode 0 taoda 1 double 1 printer Virtual Printer "
         "options 0 nulls 1\n"},
        // Page kinds by a byte: 0 a dialog page, 7 a report page.
        {"version50.kxf", "TKXDialogPage Dialog1\n"
                          "TKXReportPage Page2\n"
                          "  TKXShapeView Shape1 code 6 at 2646,2646 size 10583x5292\n"
                          "info Version 50|Author|Company|(c) 2005|测试报表\n"
                          "settings color 0 offsets 0,0 mode 0 taoda 1 double 1 printer Default Printer "
                          "options 0 nulls 1\n" +
                              std::string(MinimalDictionary)},
        {"version56.kxf", "TKXReportPage Page1\n"
                          "info Version 56|Author|Company|(c) 2005|测试报表\n"
                          "settings color 0 offsets 0,0 mode 0 taoda 1 double 1 printer Default Printer "
                          "options 1 nulls 1\n"},
        {"version63.kxf", "TKXReportPage Page1\n"
                          "info Version 63|Author|Company|(c) 2005|测试报表\n"
                          "settings color 0 offsets 0,0 mode 0 taoda 1 double 1 printer Default Printer "
                          "options 1 nulls 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TKXReport report;
        ASSERT_TRUE(report.LoadFromFile(Fixture(c.file)));
        EXPECT_EQ(DumpReport(report), c.dump);
        EXPECT_EQ(report.FileName, Fixture(c.file));
        EXPECT_FALSE(report.ErrorFlag);
    }
}

// Our writer leaves out the later writer's header bytes and frames every object with its class
// name; what it writes reads back to the same layout and writes the same bytes again.
TEST_F(ReportStreamFixtureTest, LoadedFixturesSaveStably) {
    for (const char* file : {"minimal.kxf", "unnamed_objects.kxf", "version50.kxf"}) {
        SCOPED_TRACE(file);
        TKXReport report;
        ASSERT_TRUE(report.LoadFromFile(Fixture(file)));
        const std::string saved = SaveBytes(report);
        EXPECT_TRUE(saved.find("\x3c\x11\0TKXBandMasterData", 0, 20) != std::string::npos ||
                    saved.find("\x06\x0c\0TKXShapeView", 0, 15) != std::string::npos);
        TKXReport again;
        LoadBytes(again, saved);
        EXPECT_EQ(DumpReport(again), DumpReport(report));
        EXPECT_TRUE(SaveBytes(again) == saved);
    }
}

TEST_F(ReportStreamFixtureTest, TemplateReplacesPagesDictionaryAndStylesOnly) {
    TKXReport report;
    report.ReportInfo.Title = "Mine";
    report.Script().Add("keep");
    report.Pages().AddDialogPage()->SetName("Old");
    TStringList description;
    TBitmap bitmap;
    report.LoadTemplate(Fixture("template"), &description, &bitmap); // the extension is added
    EXPECT_EQ(DumpReport(report),
              "TKXReportPage Page1\n"
              "  TKXBandMasterData MasterData1 code 60 at 0,18521 size 185208x7938 band 6\n"
              "  TKXShapeView Shape1 code 6 at 2646,2646 size 10583x5292\n"
              "info Mine||||\n"
              "settings color 1 offsets 0,0 mode 0 taoda 0 double 0 printer  options 0 nulls 0\n"
              "script keep\n" +
                  std::string(MinimalDictionary) + "style Heading 黑体\n");
    EXPECT_EQ(cp936::ToUnicode(description.Text()).toStdString(), "Invoice\r\n发票模板\r\n");
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);
}

} // namespace
