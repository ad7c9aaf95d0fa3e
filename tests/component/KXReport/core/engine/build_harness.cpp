/*
 * Builds report layouts in memory, runs them through the page engine and checks the prepared
 * pages. SetUp makes a report with one bare page, and the Add helpers put views on it and datasets
 * behind it. Build drives the engine directly and Prepare goes through PrepareReport; both leave a
 * replay function in FBuild. ExpectGolden compares a text dump with a stored file and, when
 * EveryBuild is on, uses that replay to build again in the other number of passes and in the same
 * one, then exports the result. Pages are decoded for reading by StreamToObjects and released by
 * FreeObjects, so texts are copied out between the two.
 */
#include "build_harness.h"

#include "../../../../platform/storage/external_reader.h"
#include "component/KXReport/core/report/report_stream_support.h"
#include "core/base/registries.h"
#include "core/engine/script_binding.h"
#include "core/export/export_filter.h"
#include "core/objects/calc_memo_view.h"
#include "output/export/html_export.h"
#include "output/export/text_export.h"
#include "output/export/xls_export.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/string_list.h"
#include "platform/script/library_units.h"
#include "support/text_export_columns.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr int A4Paper = 9;

// Every build starts with the classes and the standard functions registered, whatever a test
// before it stopped or unregistered (registering what is registered changes nothing).
void RegisterForBuilds() {
    RegisterStreamClasses();
    KXRegisterCalcMemoView();
    KXRegisterFunctionLibrary(TKXStdFunctionLibrary::StaticClassInfo());
}

// Control characters (the memo's wrap mark) are written as \xNN.
std::string Text(const AnsiString& text) {
    // The unsigned cast keeps bytes from 0x80 up, the parts of multi-byte UTF-8 characters, out of
    // the escape branch where char is signed. A CR LF pair comes out as \x0D\x0A, so one text
    // stays on one line of a dump.
    std::string out;
    for (char c : cp936::ToUnicode(text).toStdString()) {
        if (static_cast<unsigned char>(c) >= 0x20) {
            out += c;
            continue;
        }
        char code[8];
        std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(c));
        out += code;
    }
    return out;
}

} // namespace

void BuildTest::BindScripts() {
    // The initializer of a function-local static runs once per process, so later calls from other
    // tests register nothing again.
    static const bool bound = [] {
        script::RegisterLibraryUnits(script::GlobalAdapter());
        KXRegisterScriptBinding(script::GlobalAdapter());
        return true;
    }();
    (void)bound;
}

void BuildTest::BindScriptsAndFailOnErrorBoxes() {
    BindScripts();
    // The handler sits on the current report object. SetUp and StartAfresh make a new report, so
    // this has to be called again after either.
    Report->OnShowError = [](const AnsiString& text) { ADD_FAILURE() << cp936::ToUtf8(text); };
}

void BuildTest::SetScript(const std::vector<AnsiString>& lines) {
    TStringList script;
    for (const AnsiString& line : lines)
        script.Add(line);
    Report->SetScript(script);
}

void BuildTest::SetUp() {
    RegisterForBuilds();
    // An empty FBuild tells ExpectGolden that nothing can be replayed yet. OnEngine and EveryBuild
    // are not reset here, so they carry over a StartAfresh within one test.
    FBuild = nullptr;
    FTwoPasses = false;
    FirstPassTexts.clear();
    FirstPassPages = -1;
    Report = std::make_unique<TKXReport>();
    // Page is a plain pointer to a page that belongs to the report. It is of no use once the
    // report is reset, and SetUp points it at the new report's page.
    Page = Report->Pages().AddReportPage();
    // A new page takes the paper the printer was last set to, by whichever layout a test before
    // loaded or built: A4 portrait here, and so on the printer for the pages a test adds.
    Page->ChangePaper(A4Paper, 0, 0, 0xFFFF, 0);
    Page->SetName("Page1");
    Page->PageIndex = 1;
    // These agree with PageWidthMM and PageHeightMM at 96 pixels an inch: 203200 thousandths of a
    // millimetre are 8 inches, or 768 pixels, and 101600 are 4 inches, or 384. They are set after
    // ChangePaper, so they stand whatever that call puts there.
    Page->PageInfo.ScreenWidth = 768;
    Page->PageInfo.ScreenHeight = 384;
    Page->MarginLeft = Page->MarginTop = Page->MarginRight = Page->MarginBottom = 0;
}

void BuildTest::TearDown() {
    // The prepared pages are reached through the report, so they are cleared while it still
    // exists.
    Report->EndPages().Clear();
    Report.reset();
}

void BuildTest::StartAfresh() {
    // The order follows the plain pointers: the report lists the sources and a source points at
    // its table. The report goes first, then the sources, then the tables, so nothing outlives
    // what it points to.
    TearDown();
    Sources.clear();
    Tables.clear();
    SetUp();
}

TKXView* BuildTest::Adopt(std::unique_ptr<TKXCustomView> created, const AnsiString& name, int32_t left,
                          int32_t top, int32_t width, int32_t height) {
    // release() ends the unique_ptr's ownership before SetParentPage puts the view on the page;
    // callers get a plain pointer. The cast is unchecked, so the created object must really be a
    // TKXView.
    auto* view = static_cast<TKXView*>(created.release());
    view->SetParentPage(Page);
    view->SetName(name);
    view->mmLeft = left;
    view->mmTop = top;
    view->mmWidth = width;
    view->mmHeight = height;
    return view;
}

TKXMemoView* BuildTest::AddMemo(const AnsiString& name, int32_t left, int32_t top, int32_t width,
                                int32_t height, const std::string& text) {
    auto* memo =
        static_cast<TKXMemoView*>(Adopt(std::make_unique<TKXMemoView>(), name, left, top, width, height));
    // "a|b" gives two lines and "a||b" three, the middle one empty. An empty text adds no line,
    // and a "|" at the very end adds no empty one.
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line, '|');)
        memo->Memo().Add(line);
    return memo;
}

TKXDataset* BuildTest::AddTable(const AnsiString& name, const std::vector<std::string>& fields,
                                const std::vector<std::vector<Variant>>& rows) {
    auto table = std::make_unique<TMemoryDataSet>();
    // The first row alone decides a column's type: string if its value there is a string,
    // otherwise float. Without rows all columns are strings. Each row must hold at least as many
    // values as there are fields, since they are read by index without a check.
    for (size_t i = 0; i < fields.size(); ++i)
        table->FieldDefs().Add(fields[i], rows.empty() || rows[0][i].IsString() ? ftString : ftFloat, 40);
    table->Open();
    for (const auto& row : rows) {
        table->Append();
        for (size_t i = 0; i < fields.size(); ++i)
            table->FieldByName(fields[i])->SetValue(row[i]);
        table->Post();
    }
    auto source = std::make_unique<TKXDBDataSet>();
    source->SetName(name);
    // The source and the report take plain pointers, while Tables and Sources own the objects.
    // Moving a unique_ptr into a vector does not move the object it holds, so the pointers stay
    // good.
    source->SetDataSet(table.get());
    Report->Datasets.push_back(source.get());
    Tables.push_back(std::move(table));
    Sources.push_back(std::move(source));
    return Sources.back().get();
}

TKXDataset* BuildTest::AddUserTable(const AnsiString& name, const std::vector<std::string>& fields,
                                    std::function<std::vector<std::vector<Variant>>()> rows) {
    auto source = std::make_unique<TKXUserDataset>();
    // The three handlers share this row list through their captured shared_ptr, so it lives as
    // long as they do. Rows fetched by OnFirst are what the end check and the field reads then
    // see.
    auto current = std::make_shared<std::vector<std::vector<Variant>>>();
    TKXUserDataset* self = source.get();
    source->SetName(name);
    source->OnFirst = [current, rows](TObject*) { *current = rows(); };
    source->OnCheckEOF = [current, self](TObject*, bool& eof) {
        // The record counter is used as a zero-based index: with 3 rows, records 0 to 2 are read
        // and the end is reported at 3. An empty list is at its end at once.
        eof = self->RecordCounter() >= int(current->size());
    };
    source->OnGetFieldValue = [current, fields](TKXDataset* dataset, const AnsiString& field,
                                                Variant& value) {
        // With two rows, a read at counter 2 gives "row 3" for whatever field is asked.
        const int row = dataset->RecordCounter();
        if (row < 0 || row >= int(current->size())) {
            value = Variant("row " + std::to_string(row + 1));
            return;
        }
        // Field names match without regard to case. A name that matches no column leaves the value
        // as the caller passed it.
        for (size_t i = 0; i < fields.size(); ++i)
            if (AnsiSameText(fields[i], field)) value = (*current)[size_t(row)][i];
    };
    Report->Datasets.push_back(source.get());
    Sources.push_back(std::move(source));
    return Sources.back().get();
}

void BuildTest::Build() {
    // BuildPasses is kept as the replay function, so that ExpectEveryBuild can run it with either
    // number of passes.
    FBuild = [this](bool twoPasses) { BuildPasses(twoPasses); };
    BuildPasses(false);
}

// Linking moves the objects into their bands: the layout is put back as designed afterwards,
// as the build driver does.
void BuildTest::BuildPasses(bool twoPasses) {
    // Positions are taken before the engine touches the layout, from all report pages and not just
    // Page, because objects on the other pages can be moved too.
    std::vector<PlacedView> designed;
    for (int i = 0; i < Report->PageCount(); ++i)
        if (auto* page = dynamic_cast<TKXReportPage*>(Report->GetPage(i)))
            for (TKXView* view : page->AllObjects())
                designed.push_back({view, view->mmLeft, view->mmTop, view->mmWidth, view->mmHeight});
    Report->EndPages().Clear();
    Report->BeginBuild();
    Report->State = 2;
    TKXPageEngine engine(*Report, *Page);
    FirstPassPages = -1;
    // DoublePass is raised for a two-pass run but not lowered for a single one; the test's own
    // setting is put back at the end.
    const bool doublePass = Report->DoublePass;
    if (twoPasses) Report->DoublePass = true;
    const int passes = twoPasses ? 2 : 1;
    // One engine serves both passes, so what the first pass worked out is there for the second.
    // The prepared pages, the page number and the continue flag start anew in each. A single pass
    // counts as the final one at once, since pass and passes are both 1.
    for (int pass = 1; pass <= passes; ++pass) {
        Report->EndPages().Clear();
        Report->CurPageNo = 0;
        Report->ContinueOnPrevPage = false;
        Report->FinalPassFlag = pass == passes;
        engine.PrepareObjects();
        engine.PrepareCalcMemos();
        // Runs once per pass, so in a two-pass build a test's hook is called twice and must bear
        // being repeated.
        if (OnEngine) OnEngine(engine);
        engine.FormPage();
        if (pass < passes) {
            engine.EndPass();
            // The count has to be read here, because the next pass starts by clearing the pages.
            // It becomes the total that the final pass can show, and ExpectEveryBuild later
            // compares it with the pages really made.
            FirstPassPages = Report->EndPages().Count();
            Report->TotalPagesCount = FirstPassPages;
        }
    }
    // As the build driver does after the build: the last page is centred too.
    if (Page->AutoHCenter || Page->AutoVCenter) engine.Centre(Report->EndPages().Count() - 1);
    // Unprepare comes before the positions are put back, so that the designed values are the last
    // ones written.
    engine.UnprepareObjects();
    Report->State = 0;
    Report->DoublePass = doublePass;
    for (const PlacedView& place : designed) {
        place.View->mmLeft = place.Left;
        place.View->mmTop = place.Top;
        place.View->mmWidth = place.Width;
        place.View->mmHeight = place.Height;
    }
}

bool BuildTest::Prepare() {
    // The number of passes the test chose is noted, so that ExpectEveryBuild knows which one is
    // the other. The replay sets DoublePass for its own run and then restores it. A replay that
    // fails is reported here as a test failure, while the result of the first build goes back to
    // the caller.
    FTwoPasses = Report->DoublePass;
    FBuild = [this](bool twoPasses) {
        const bool doublePass = Report->DoublePass;
        Report->DoublePass = twoPasses;
        EXPECT_TRUE(Report->PrepareReport()) << Report->ErrorText;
        Report->DoublePass = doublePass;
    };
    return Report->PrepareReport();
}

std::vector<std::string> BuildTest::PlacedFirstLines(bool across) const {
    std::vector<std::string> placed;
    TKXEndPages& pages = Report->EndPages();
    for (int i = 0; i < pages.Count(); ++i) {
        // A line reads like "2 10000 Item5" for page 2, top 10000; with across it is "2 0,10000
        // Item5". An object without text still gets its entry, ending after the blank.
        pages.Pages(i)->StreamToObjects(false);
        for (const TKXView* view : pages.Pages(i)->DecodedPage()->ViewObjects())
            placed.push_back(std::to_string(i + 1) + " " +
                             (across ? std::to_string(view->mmLeft) + "," : std::string()) +
                             std::to_string(view->mmTop) + " " +
                             (view->Memo().Count() > 0 ? cp936::ToUtf8(view->Memo().Strings(0)) : ""));
        pages.Pages(i)->FreeObjects();
    }
    return placed;
}

std::string BuildTest::Dump() const {
    return DumpPreparedPages(*Report);
}

std::string DumpPreparedPages(TKXReport& report) {
    std::ostringstream out;
    TKXEndPages& pages = report.EndPages();
    for (int i = 0; i < pages.Count(); ++i) {
        TKXEndPage& page = *pages.Pages(i);
        out << "page " << i + 1 << " paper " << page.PageWidth << "x" << page.PageHeight << " margins "
            << page.MarginLeft << "," << page.MarginTop << "," << page.MarginRight << "," << page.MarginBottom
            << "\n";
        page.StreamToObjects(false);
        TKXPreparedPage& decoded = *page.DecodedPage();
        for (int j = 0; j < decoded.Count(); ++j) {
            const TKXView& view = *decoded.Objects(j);
            // The dump gives an object's class and place but not its name, so renaming an object
            // leaves golden files as they are. NamedLines is the form that carries names.
            out << "  " << view.ClassName() << " " << view.mmLeft << "," << view.mmTop << " " << view.mmWidth
                << "x" << view.mmHeight;
            // The first line follows a blank and later ones a "|", so a memo of two lines ends its
            // entry as "first|second".
            for (int k = 0; k < view.Memo().Count(); ++k)
                out << (k == 0 ? " " : "|") << Text(view.Memo().Strings(k));
            out << "\n";
        }
        page.FreeObjects();
    }
    for (int i = 0; i < pages.Outline.Count(); ++i)
        out << "outline " << Text(pages.Outline.Strings(i)) << "\n";
    if (report.ErrorFlag) out << "error " << Text(report.ErrorText) << "\n";
    return out.str();
}

void ExpectGoldenFile(const std::string& path, const std::string& dump) {
    // Only the exact value 1 switches to rewriting, and then nothing is compared. Binary mode here
    // and in the read below keeps line ends byte for byte the same on all platforms.
    if (const char* update = std::getenv("KX_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << dump;
        return;
    }
    std::ifstream file(path, std::ios::binary);
    std::stringstream golden;
    golden << file.rdbuf();
    // Inserting from rdbuf() leaves the state of the file stream alone, so good() still tells
    // whether the file was opened. A missing file thus gets its own message next to the failed
    // comparison.
    EXPECT_TRUE(file.good() || !golden.str().empty()) << "missing golden file " << path;
    EXPECT_EQ(dump, golden.str()) << "golden file " << path;
}

void BuildTest::ExpectGolden(const std::string& name) {
    ExpectGoldenFile(std::string(KX_TEST_FIXTURES) + "/engine/" + name + ".txt", Dump());
    // The golden comparison comes first because the replays replace the pages it reads. Without a
    // Build or Prepare before it there is no FBuild, and this part is left out.
    if (EveryBuild && FBuild) {
        SCOPED_TRACE("other builds of " + name);
        ExpectEveryBuild();
    }
}

namespace {

// Per page its objects, one line each: name, class, place and size, and the text; `loose`
// names the objects whose text is not compared.
struct NamedLine {
    // For an object, Place holds class, position and size. Page headings, outline entries and the
    // closing error entry have an empty Name and use Place as their label.
    std::string Name, Place, Text;
};

std::vector<NamedLine> NamedLines(TKXReport& report) {
    std::vector<NamedLine> lines;
    TKXEndPages& pages = report.EndPages();
    for (int i = 0; i < pages.Count(); ++i) {
        TKXEndPage& page = *pages.Pages(i);
        // The heading makes an object that moved to another page show up as a difference even if
        // its position on the page is the same.
        lines.push_back({"", "page " + std::to_string(i + 1), ""});
        page.StreamToObjects(false);
        for (const TKXView* view : page.DecodedPage()->ViewObjects()) {
            std::ostringstream place;
            place << view->ClassName() << " " << view->mmLeft << "," << view->mmTop << " " << view->mmWidth << "x"
                  << view->mmHeight;
            lines.push_back({view->Name(), place.str(), Text(view->Memo().Text())});
        }
        page.FreeObjects();
    }
    for (int i = 0; i < pages.Outline.Count(); ++i)
        lines.push_back({"", "outline", Text(pages.Outline.Strings(i))});
    // Added with or without an error, so a build that failed and one that did not still line up
    // entry by entry.
    lines.push_back({"", "error", report.ErrorFlag ? Text(report.ErrorText) : ""});
    return lines;
}

// Objects whose text may come from the first pass of a two-pass build: calc memos, texts that
// show the page count or ask for the final pass.
std::vector<std::string> FirstPassObjects(TKXReport& report, const std::vector<std::string>& named) {
    std::vector<std::string> names = named;
    for (int i = 0; i < report.PageCount(); ++i)
        if (auto* page = dynamic_cast<TKXReportPage*>(report.GetPage(i)))
            for (const TKXView* view : page->AllObjects()) {
                // Upper-casing makes the search independent of case: a text with [TotalPages] is
                // found as well as one with [TOTALPAGES].
                const AnsiString text = AnsiUpperCase(view->Memo().Text());
                if (dynamic_cast<const TKXCalcMemoView*>(view) || text.find("TOTALPAGES") != AnsiString::npos ||
                    text.find("FINALPASS") != AnsiString::npos)
                    names.push_back(view->Name());
            }
    return names;
}

} // namespace

void BuildTest::ExpectEveryBuild() {
    // The dump, the lines and the loose names are taken before any replay, since FBuild overwrites
    // the prepared pages they describe.
    const std::string built = Dump();
    const std::vector<NamedLine> lines = NamedLines(*Report);
    const std::vector<std::string> loose = FirstPassObjects(*Report, FirstPassTexts);
    // A build that stopped (an error, the script) stops in its first pass: then there is no
    // final pass to compare.
    if (!Report->ErrorFlag && !Report->Terminated) {
        SCOPED_TRACE(FTwoPasses ? "built in one pass" : "built in two passes");
        FBuild(!FTwoPasses);
        const std::vector<NamedLine> other = NamedLines(*Report);
        EXPECT_EQ(other.size(), lines.size()) << Dump();
        // A differing count does not end the test, so the loop stops at the shorter list and still
        // shows where the two builds part.
        for (size_t i = 0; i < std::min(other.size(), lines.size()); ++i) {
            SCOPED_TRACE("line " + std::to_string(i) + " " + lines[i].Name + " " + lines[i].Place);
            EXPECT_EQ(other[i].Name, lines[i].Name);
            EXPECT_EQ(other[i].Place, lines[i].Place);
            if (std::find(loose.begin(), loose.end(), lines[i].Name) == loose.end()) {
                EXPECT_EQ(other[i].Text, lines[i].Text);
            }
        }
        // The first pass counts the pages the final pass makes.
        if (FirstPassPages >= 0) {
            // Holds -1 unless the replay was a two-pass BuildPasses, so nothing is compared after
            // a single pass or for a layout made by Prepare.
            EXPECT_EQ(FirstPassPages, Report->EndPages().Count());
        }
    }
    {
        SCOPED_TRACE("built again on the same report object");
        // Same number of passes as the first build, so here the whole dump must be equal, loose
        // texts included. The pages of this build are the ones exported below.
        FBuild(FTwoPasses);
        EXPECT_EQ(Dump(), built);
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ExpectTextsInExports(*Report, folder.path().toStdString());
}

std::vector<AnsiString> ShownTexts(TKXReport& report, bool inCharacterRows) {
    std::vector<AnsiString> texts;
    TKXEndPages& pages = report.EndPages();
    for (int i = 0; i < pages.Count(); ++i) {
        TKXEndPage& page = *pages.Pages(i);
        page.StreamToObjects(false);
        for (TKXView* view : page.DecodedPage()->ViewObjects()) {
            auto* memo = dynamic_cast<TKXCustomMemoView*>(view);
            if (!memo || !view->Visible || memo->RotationType != kxrtNone) continue;
            // A line whose top lies below the memo's box is not drawn.
            const int pitch = std::max(1, std::abs(memo->Font().Height()) + memo->LineSpacing);
            const int height = view->GetspCoord(kxciHeight);
            // The text export's rows are 14 pixels high; a box covers the rows from its top's
            // to the one before its bottom's, where the box below it starts.
            constexpr double RowHeight = 14;
            // A box from 28 to 56 covers rows 2 and 3: 28/14 is 2, and 56/14 less 1 is 3. For a
            // thin box from 30 to 34 the last row would come out as 1, so it is raised to the
            // first row, 2.
            const int top = view->GetspCoord(kxciTop);
            const int firstRow = std::max(KXRoundEven(top / RowHeight), 0);
            const int lastRow = std::max(KXRoundEven(view->GetspCoord(kxciBottom) / RowHeight) - 1, firstRow);
            int shown = 0, row = firstRow;
            for (int k = 0; k < view->Memo().Count(); ++k) {
                AnsiString line = view->Memo().Strings(k);
                // The leading wrap mark is not part of the shown text and would keep the line from
                // being found in an export.
                if (!line.empty() && line[0] == '\x01') line.erase(0, 1);
                // An empty last line shows nothing and must not take up a row.
                if (line.empty() && k == view->Memo().Count() - 1) break;
                if (k > 0) row = std::max(KXRoundEven((top + k * pitch) / RowHeight), row + 1);
                if (inCharacterRows && row > lastRow) break;
                // A line counts if its top lies inside the box: at height 30 and pitch 14, tops 0,
                // 14 and 28 are shown and 42 ends the memo.
                if (shown++ * pitch >= height) break;
                // The text export shows what the box's columns hold of the line; of a line not
                // wrapped yet, the words of that part show in the pieces it wraps into, each
                // starting no further right than in the whole line.
                if (inCharacterRows) line = InCharacterColumns(*memo, line);
                // Blank lines are dropped only after the row and line counts have moved on, so
                // they still push the lines below them down.
                line = Trim(line);
                if (line.empty()) continue;
                // A line not wrapped yet is drawn, and exported, in the pieces it wraps into.
                if (memo->GetWordWrap() && line.find(' ') != AnsiString::npos) {
                    // The wrap may fall at any blank, so the words are looked for one by one
                    // rather than as a phrase.
                    std::stringstream words(line);
                    for (std::string word; words >> word;)
                        texts.push_back(word);
                } else {
                    texts.push_back(line);
                }
            }
        }
        page.FreeObjects();
    }
    return texts;
}

namespace {

// The texts of a workbook's cells, read back by xlrd, and of an HTML file's text nodes, read
// by Python's HTML parser, one JSON list each (UTF-8).
const char* const ExportReader = R"(
import html.parser, json, sys, xlrd
cells = []
book = xlrd.open_workbook(sys.argv[1])
for sheet in book.sheets():
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_NUMBER:
                v = cell.value
                cells.append(str(int(v)) if v == int(v) else repr(v))
            elif cell.ctype == xlrd.XL_CELL_TEXT:
                cells.append(cell.value)
class Texts(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.texts = []
    def handle_data(self, data):
        self.texts.append(data.replace('\xa0', ' '))
parser = Texts()
parser.feed(open(sys.argv[2], 'rb').read().decode('gbk'))
print(json.dumps({"xls": cells, "html": parser.texts}, ensure_ascii=False))
)";

bool InAny(const QStringList& texts, const QString& text) {
    // A part of a cell or text node is enough, as an export may put several lines of a memo into
    // one.
    for (const QString& t : texts)
        if (t.contains(text)) return true;
    return false;
}

} // namespace

void ExpectTextsInExports(TKXReport& report, const std::string& folder) {
    const QDir dir(QString::fromStdString(folder));
    const AnsiString textFile = cp936::FromUnicode(dir.filePath("pages.txt"));
    const AnsiString htmlFile = cp936::FromUnicode(dir.filePath("pages.htm"));
    const AnsiString xlsFile = cp936::FromUnicode(dir.filePath("pages.xls"));
    {
        // The block ends the life of the export filters before their files are read. The dialogs
        // are off so that the test runs unattended, and the HTML goes into a single file because
        // the reader opens just that one.
        TKXTextExport text;
        text.ShowDialog = false;
        report.ExportTo(&text, textFile);
        TKXHTMExport html;
        html.ShowDialog = false;
        html.SingleFile = true;
        html.ExportImages = false;
        report.ExportTo(&html, htmlFile);
        TKXXLSExport xls;
        xls.ShowDialog = false;
        xls.ShowAfterExport = false;
        xls.ExportImages = false;
        xls.PagesOfSheet = 1000;
        report.ExportTo(&xls, xlsFile);
    }
    QFile file(dir.filePath("pages.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no text export";
    // Read as raw bytes, because ShownTexts gives its texts in the report's own code page and the
    // two are compared without conversion.
    const std::string written = file.readAll().toStdString();
    // Without the module the function ends here, before any shown text is looked up.
    if (!RequirePythonModule("xlrd", "python3-xlrd")) return;
    const QJsonObject read =
        QJsonDocument::fromJson(RunPython(ExportReader, {dir.filePath("pages.xls"), dir.filePath("pages.htm")})).object();
    QStringList cells, htmlTexts;
    for (const QJsonValue& value : read["xls"].toArray())
        cells.push_back(value.toString());
    for (const QJsonValue& value : read["html"].toArray())
        htmlTexts.push_back(value.toString());
    ASSERT_FALSE(htmlTexts.isEmpty() && cells.isEmpty()) << "the readers read nothing";
    // The text export is held to the lines and columns that fit its character grid; the HTML and
    // Excel loop below expects the texts without that cut, converted to Unicode first.
    for (const AnsiString& text : ShownTexts(report, true))
        EXPECT_NE(written.find(text), std::string::npos)
            << "not in the text export: " << cp936::ToUnicode(text).toStdString();
    for (const AnsiString& text : ShownTexts(report)) {
        const QString shown = cp936::ToUnicode(text);
        EXPECT_TRUE(InAny(htmlTexts, shown)) << "not in the HTML export: " << shown.toStdString();
        EXPECT_TRUE(InAny(cells, shown)) << "in no cell of the Excel export: " << shown.toStdString();
    }
}
