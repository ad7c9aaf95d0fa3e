#include "build_harness.h"

#include "component/KXReport/core/report/report_stream_support.h"
#include "core/base/registries.h"
#include "core/engine/script_binding.h"
#include "core/objects/calc_memo_view.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/string_list.h"
#include "platform/script/library_units.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

void RegisterOnce() {
    RegisterStreamClasses();
    KXRegisterCalcMemoView();
    static bool functions = false;
    if (!functions) KXRegisterFunctionLibrary(TKXStdFunctionLibrary::StaticClassInfo());
    functions = true;
}

// Control characters (the memo's wrap mark) are written as \xNN.
std::string Text(const AnsiString& text) {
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
    static const bool bound = [] {
        script::RegisterLibraryUnits(script::GlobalAdapter());
        KXRegisterScriptBinding(script::GlobalAdapter());
        return true;
    }();
    (void)bound;
}

void BuildTest::SetScript(const std::vector<AnsiString>& lines) {
    TStringList script;
    for (const AnsiString& line : lines)
        script.Add(line);
    Report->SetScript(script);
}

void BuildTest::SetUp() {
    RegisterOnce();
    Report = std::make_unique<TKXReport>();
    Page = Report->Pages().AddReportPage();
    Page->SetName("Page1");
    Page->PageIndex = 1;
    Page->PageInfo.ScreenWidth = 768;
    Page->PageInfo.ScreenHeight = 384;
    Page->MarginLeft = Page->MarginTop = Page->MarginRight = Page->MarginBottom = 0;
}

void BuildTest::TearDown() {
    Report->EndPages().Clear();
    Report.reset();
}

TKXView* BuildTest::Adopt(std::unique_ptr<TKXCustomView> created, const AnsiString& name, int32_t left,
                          int32_t top, int32_t width, int32_t height) {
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
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line, '|');)
        memo->Memo().Add(line);
    return memo;
}

TKXDataset* BuildTest::AddTable(const AnsiString& name, const std::vector<std::string>& fields,
                                const std::vector<std::vector<Variant>>& rows) {
    auto table = std::make_unique<TMemoryDataSet>();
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
    source->SetDataSet(table.get());
    Report->Datasets.push_back(source.get());
    Tables.push_back(std::move(table));
    Sources.push_back(std::move(source));
    return Sources.back().get();
}

TKXDataset* BuildTest::AddUserTable(const AnsiString& name, const std::vector<std::string>& fields,
                                    std::function<std::vector<std::vector<Variant>>()> rows) {
    auto source = std::make_unique<TKXUserDataset>();
    auto current = std::make_shared<std::vector<std::vector<Variant>>>();
    TKXUserDataset* self = source.get();
    source->SetName(name);
    source->OnFirst = [current, rows](TObject*) { *current = rows(); };
    source->OnCheckEOF = [current, self](TObject*, bool& eof) {
        eof = self->RecordCounter() >= int(current->size());
    };
    source->OnGetFieldValue = [current, fields](TKXDataset* dataset, const AnsiString& field,
                                                Variant& value) {
        const int row = dataset->RecordCounter();
        if (row < 0 || row >= int(current->size())) {
            value = Variant("row " + std::to_string(row + 1));
            return;
        }
        for (size_t i = 0; i < fields.size(); ++i)
            if (AnsiSameText(fields[i], field)) value = (*current)[size_t(row)][i];
    };
    Report->Datasets.push_back(source.get());
    Sources.push_back(std::move(source));
    return Sources.back().get();
}

void BuildTest::Build() {
    Report->BeginBuild();
    Report->State = 2;
    TKXPageEngine engine(*Report, *Page);
    engine.PrepareObjects();
    engine.PrepareCalcMemos();
    if (OnEngine) OnEngine(engine);
    engine.FormPage();
    // As the build driver does after the build: the last page is centred too.
    if (Page->AutoHCenter || Page->AutoVCenter) engine.Centre(Report->EndPages().Count() - 1);
    engine.UnprepareObjects();
    Report->State = 0;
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
            out << "  " << view.ClassName() << " " << view.mmLeft << "," << view.mmTop << " " << view.mmWidth
                << "x" << view.mmHeight;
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
    if (const char* update = std::getenv("KX_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << dump;
        return;
    }
    std::ifstream file(path, std::ios::binary);
    std::stringstream golden;
    golden << file.rdbuf();
    EXPECT_TRUE(file.good() || !golden.str().empty()) << "missing golden file " << path;
    EXPECT_EQ(dump, golden.str()) << "golden file " << path;
}

void BuildTest::ExpectGolden(const std::string& name) const {
    ExpectGoldenFile(std::string(KX_TEST_FIXTURES) + "/engine/" + name + ".txt", Dump());
}
