#pragma once
// Building layouts made in code over in-memory datasets into prepared pages, and a canonical
// text dump of those pages compared with golden files under fixtures/engine.
#include "core/engine/page_engine.h"
#include "core/datasource/dataset.h"
#include "core/objects/memo_view.h"
#include "platform/db/memory_dataset.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The page used by every case: 200 mm wide, 100 mm high (768 x 384 screen pixels), margins 0.
constexpr int32_t PageWidthMM = 203200, PageHeightMM = 101600;

// Compares a dump with the golden file at `path`; KX_UPDATE_GOLDEN=1 rewrites the file.
void ExpectGoldenFile(const std::string& path, const std::string& dump);
// Per prepared page of the report its paper, per object its class, position and size and its
// text lines; then the outline and the report's error.
std::string DumpPreparedPages(TKXReport& report);

class BuildTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

  public: // open to the layout helpers of the test files
    std::unique_ptr<TKXReport> Report;
    TKXReportPage* Page = nullptr;
    std::vector<std::unique_ptr<TMemoryDataSet>> Tables;
    std::vector<std::unique_ptr<TKXDataset>> Sources;

    // A band of the class at (0, top), the page's width, `height` high.
    template <class Band> Band* AddBand(const AnsiString& name, int32_t top, int32_t height) {
        auto band = std::make_unique<Band>();
        return static_cast<Band*>(Adopt(std::move(band), name, 0, top, PageWidthMM, height));
    }
    // A band as AddBand with one memo on it, as high as the band, from `left` and `width` wide.
    template <class Band>
    Band* AddBandWithMemo(const AnsiString& band, int32_t top, int32_t height, const AnsiString& memo,
                          const std::string& text, int32_t left = 0, int32_t width = 50000) {
        Band* added = AddBand<Band>(band, top, height);
        AddMemo(memo, left, top, width, height, text);
        return added;
    }
    // A new report, page and tables, for the next case of a test.
    void StartAfresh();
    // The script units and the report's binding, registered once per program as the library's
    // start registers them (memo events are of the class library's types).
    static void BindScripts();
    // BindScripts, and an error box of the build fails the test with its text.
    void BindScriptsAndFailOnErrorBoxes();
    // The report's script, a line each.
    void SetScript(const std::vector<AnsiString>& lines);
    // A memo with one line of text (lines split at "|").
    TKXMemoView* AddMemo(const AnsiString& name, int32_t left, int32_t top, int32_t width, int32_t height,
                         const std::string& text);
    TKXView* Adopt(std::unique_ptr<TKXCustomView> created, const AnsiString& name, int32_t left, int32_t top,
                   int32_t width, int32_t height);
    // A data source named `name` over rows of the given columns (all strings or numbers).
    TKXDataset* AddTable(const AnsiString& name, const std::vector<std::string>& fields,
                         const std::vector<std::vector<Variant>>& rows);
    // A user data source whose rows are asked for at every First, so that a detail can follow
    // its master's record. Reading past the last row gives the row number as text, as a
    // counting source would.
    TKXDataset* AddUserTable(const AnsiString& name, const std::vector<std::string>& fields,
                             std::function<std::vector<std::vector<Variant>>()> rows);
    // Called with the engine before the page forms, for events that drive it as a script does.
    std::function<void(TKXPageEngine&)> OnEngine;
    // PrepareObjects, FormPage and UnprepareObjects for the page, as one final pass; the layout
    // is as designed again afterwards.
    void Build();
    // The passes of a build as the build driver runs them over one engine: in two passes the
    // first places nothing, and the final pass forms the pages over the first pass's links.
    void BuildPasses(bool twoPasses);
    // PrepareReport, remembered so that ExpectGolden can build the layout again.
    bool Prepare();
    // Set by the engine's acceptance tests: ExpectGolden also builds the layout (made by Build
    // or Prepare) (a) in the other number of passes, where the pages must be the same apart from
    // the texts of calc memos, page counts and the objects named in FirstPassTexts, (b) again on
    // the same report object, where they must be the same, and (c) through the text, HTML and
    // Excel exports, each of which must hold every text the pages show.
#ifdef KX_EVERY_BUILD
    bool EveryBuild = true;
#else
    bool EveryBuild = false;
#endif
    std::vector<std::string> FirstPassTexts;
    // The page count of the first pass of the last two-pass BuildPasses; -1 after one pass.
    int FirstPassPages = -1;
    // The prepared pages of the report, dumped.
    std::string Dump() const;
    // Every memo of the prepared pages as "page top first-line" (the page 1-based); with
    // `across`, "page left,top first-line".
    std::vector<std::string> PlacedFirstLines(bool across = false) const;
    // Compares the dump with fixtures/engine/<name>.txt; KX_UPDATE_GOLDEN=1 rewrites the file.
    void ExpectGolden(const std::string& name);
    // The other builds of ExpectGolden with EveryBuild.
    void ExpectEveryBuild();

  private:
    // How the layout was built, and in how many passes.
    std::function<void(bool twoPasses)> FBuild;
    bool FTwoPasses = false;
    struct PlacedView {
        TKXView* View;
        int32_t Left, Top, Width, Height;
    };
};

// Every text line the prepared pages show: the lines of their memos that start inside the memo;
// with `inCharacterRows` only those that the text export's character rows of the memo's box
// hold (a line with no row of its box left is cut there), each as far as the box's character
// columns show it (a line wider than the box is cut at its edges as the page clips it).
std::vector<AnsiString> ShownTexts(TKXReport& report, bool inCharacterRows = false);
// Exports the report's prepared pages as text, HTML and Excel into `folder` and expects every
// shown text in each, the workbook read back cell by cell by xlrd and the HTML by Python's own
// parser.
void ExpectTextsInExports(TKXReport& report, const std::string& folder);
