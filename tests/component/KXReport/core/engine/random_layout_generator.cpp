#include "random_layout_generator.h"

#include "core/objects/calc_memo_view.h"
#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "platform/rtl/codepage.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <sstream>

namespace {

// splitmix64: the layouts of one seed are independent of each other, so that one of them can
// be built again by its index alone.
uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

class Random {
  public:
    Random(uint64_t seed, int index) : FEngine(Mix(seed ^ Mix(uint64_t(index) + 1))) {}
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(FEngine) < p; }
    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(FEngine); }
    template <class T> const T& Pick(const std::vector<T>& items) { return items[size_t(Int(0, int(items.size()) - 1))]; }

  private:
    std::mt19937_64 FEngine;
};

std::string Format(const char* pattern, int value) {
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string Format2(const char* pattern, int a, int b) {
    char text[32];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// Words of 1 to 9 letters, as many as fit 40 characters at most; with `chinese` some words are
// of Chinese characters (two bytes each in code page 936).
std::string Words(Random& random, int count, bool chinese = false) {
    static const std::vector<std::string> characters = [] {
        std::vector<std::string> list;
        for (const char* c : {"书", "目", "借", "阅", "馆", "藏", "编", "号", "文", "献", "期", "刊", "图", "表"})
            list.push_back(cp936::FromUtf8(c));
        return list;
    }();
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string word;
        if (chinese && random.Chance(0.4)) {
            for (int k = random.Int(1, 4); k > 0; --k)
                word += random.Pick(characters);
        } else {
            word.assign(size_t(random.Int(1, 9)), 'a');
            for (char& c : word)
                c = char('a' + random.Int(0, 25));
        }
        if (text.size() + word.size() + 1 > 40) break;
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// A value column with runs of equal values, sometimes starting at 0.
double NextValue(Random& random, double last, bool first) {
    if (first && random.Chance(0.3)) return 0;
    if (!first && random.Chance(0.5)) return last;
    return double(random.Int(0, 9) * (random.Chance(0.5) ? 1 : 11));
}

// The text a calc memo shows for a value: whole numbers without decimals, nothing for 0
// (calc memos hide zeros unless told otherwise).
std::string NumberText(double value) {
    if (value == 0) return "";
    char text[64];
    if (value == std::floor(value))
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// How a calc memo counts: its kind, filter and SuppressRepeated, and what it makes of values.
struct CalcKind {
    bool Count = true;
    bool Filter = false; // counts values of 50 and more only
    bool Suppress = false;
    std::string Describe() const {
        std::string text = Count ? "COUNT" : "SUM";
        if (Filter) text += " filtered [N] >= 50";
        if (Suppress) text += " SuppressRepeated";
        return text;
    }
    // What it shows over the values of its records in print order.
    std::string Expected(const std::vector<double>& values) const {
        double result = 0;
        bool any = false, haveLast = false;
        double last = 0;
        for (double v : values) {
            if (Filter && v < 50) continue;
            if (Suppress && haveLast && v == last) continue;
            haveLast = true;
            last = v;
            any = true;
            result += Count ? 1 : v;
        }
        (void)any;
        return NumberText(result);
    }
};

class Generator {
  public:
    Generator(BuildTest& test, uint64_t seed, int index, const RandomLayoutOptions& options)
        : T(test), R(seed, index), N(seed ^ 0x5DEECE66Dull, index), M(seed ^ 0x2545F4914F6CDD1Dull, index),
          O(options) {
        L.Seed = seed;
        L.Index = index;
    }

    RandomLayout Make() {
        PageColumns = R.Chance(0.25) ? 2 : 1;
        if (PageColumns > 1) {
            T.Page->SetColumnCount(2);
            T.Page->ColumnGap = R.Chance(0.5) ? 0 : 1600;
            Describe("page columns 2, gap " + std::to_string(T.Page->ColumnGap));
        }
        L.PageColumns = PageColumns;
        L.PageColumnGap = PageColumns > 1 ? T.Page->ColumnGap : 0;
        Chinese = N.Chance(0.3);
        if (Chinese) Describe("Chinese words");
        const bool master = R.Chance(0.35);
        if (master)
            MakeMasterData();
        else
            MakeList();
        MakeLater();
        return L;
    }

  private:
    BuildTest& T;
    Random R;
    // The choices added later draw from a stream of their own, so that the layouts kept as
    // cases are still made with the options they were found with.
    Random N;
    // And those of RandomLayoutOptions::WithRecordSubReports from a third, drawn only with it.
    Random M;
    RandomLayoutOptions O;
    RandomLayout L;
    int PageColumns = 1;
    int32_t Top = 0;
    bool Chinese = false;
    TKXBandPageFooter* PageFooter = nullptr;
    TKXBandMasterData* DataBand = nullptr; // the list's

    // The choices added after the others, all from N once every other draw is made: a column
    // footer, a sub-report and a cross-tab.
    void MakeLater() {
        if (N.Chance(0.25)) {
            const int32_t h = N.Pick(std::vector<int32_t>{6000, 8000, 10000});
            auto* footer = Band_<TKXBandColumnFooter>("ColumnFooter1", h);
            Memo("ColumnFooter1", "ColumnEnd", footer->mmTop, 0, 40000, "column end");
            L.Objects["ColumnEnd"].AtBottom = true;
            L.ColumnFooter = h;
            Describe("column footer " + std::to_string(h));
        }
        // A child sub-report on the title, in every run.
        if (N.Chance(0.2)) MakeSubReport();
        // A cross-tab beside the list's rows, where the page is one column of rows wide.
        if (N.Chance(0.2) && L.RecordBands.count("Data") && PageColumns == 1 && L.BandColumns == 1)
            MakeCrossTab();
        // A page footer left off the first or the last page.
        if (PageFooter && N.Chance(0.3)) {
            const bool first = N.Chance(0.5);
            PageFooter->SetBandFlag(first ? kxflPrintOnFirstPage : kxflPrintOnLastPage, false);
            (first ? L.FooterOnFirst : L.FooterOnLast) = false;
            Describe(first ? "page footer not on the first page" : "page footer not on the last page");
        }
        // The list's last record kept with the data footer, as the designer sets it on the data band
        // (where one band column holds the records: every record keeps the footer's room below it,
        // which the rule on band columns does not measure).
        if (DataBand && L.BandHeights.count("DataFooter") && L.BandColumns == 1 && N.Chance(0.3)) {
            DataBand->SetFlag3(kxfl3KeepFooter, true);
            L.Kept.insert("DataFooter");
            Describe("data band KeepFooter");
        }
        if (O.WithRecordSubReports) MakeWideMemos();
    }

    // Memos as wide as the page on the bands that span it: the page header's text, and on the
    // title one from right of its sub-report (or of its other memos) to the page's right edge.
    void MakeWideMemos() {
        for (TKXView* view : T.Page->ViewObjects()) {
            if (view->Name() == "PageText" && M.Chance(0.5)) {
                view->mmWidth = PageWidthMM;
                Describe("the page header's text as wide as the page");
            }
        }
        const auto title = L.BandHeights.find("Title");
        if (title == L.BandHeights.end() || !M.Chance(0.5)) return;
        TKXBand* band = nullptr;
        for (TKXView* view : T.Page->ViewObjects())
            if (auto* found = dynamic_cast<TKXBandReportTitle*>(view)) band = found;
        if (!band) return;
        Memo("Title", "TitleWide", band->mmTop, 95000, PageWidthMM - 95000, "wide title");
        Describe("a title memo from 95000 to the page's right edge");
    }

    // A cross data band over a table of one or two columns, right of every other object: the
    // data band's cell prints once per column beside each row, at the row's top.
    void MakeCrossTab() {
        TKXBand* data = nullptr;
        for (TKXView* view : T.Page->ViewObjects())
            if (auto* band = dynamic_cast<TKXBand*>(view); band && band->Name() == "Data") data = band;
        const int columns = N.Int(1, 2);
        std::vector<std::vector<Variant>> table;
        for (int i = 0; i < columns; ++i) {
            L.CrossColumns.push_back(std::string(1, char('a' + i)));
            table.push_back({Variant(L.CrossColumns.back())});
        }
        T.AddTable("C", {"K"}, table);
        L.CrossLeft = 150000;
        L.CrossWidth = 25000;
        // As high as the whole design, so that the data band lies on it wherever it is.
        auto* cross = static_cast<TKXBandCrossData*>(T.Adopt(std::make_unique<TKXBandCrossData>(), "CrossData1",
                                                             L.CrossLeft, 0, L.CrossWidth, Top + PageHeightMM));
        cross->SetDataSetName("C");
        cross->SetBandFlag(kxflPrintAtDesignPos, true);
        T.AddMemo("CrossCell", L.CrossLeft, data->mmTop, 20000, 5000, "X[T.I][C.K]");
        L.Objects["CrossCell"].Band = "Data";
        Describe("a cross-tab of " + std::to_string(columns) + " columns beside the rows");
    }

    // A child sub-report on the title (made when the layout has none): its page's data band
    // prints the rows of a table of its own below the title's top, beside the title's text,
    // running over sheets when they are many; the list goes on below its last row.
    void MakeSubReport() {
        const int rows = N.Int(1, N.Chance(0.3) ? 30 : 6);
        auto title = L.BandHeights.find("Title");
        TKXBand* host = nullptr;
        if (title == L.BandHeights.end()) {
            host = Band_<TKXBandReportTitle>("Title", 6000);
            Memo("Title", "TitleText", host->mmTop, 0, 40000, "TITLE");
            L.EventObjects.insert("TitleText");
            L.Events.insert(L.Events.begin(), "TITLE");
        } else {
            for (TKXView* view : T.Page->ViewObjects())
                if (auto* band = dynamic_cast<TKXBandReportTitle*>(view)) host = band;
        }
        auto* sub = static_cast<TKXSubReportView*>(
            T.Adopt(std::make_unique<TKXSubReportView>(), "SubReport1", 50000, host->mmTop, 40000, 6000));
        sub->SubPage = T.Report->Pages().Count();
        sub->SubReportType = kxstChild;
        TKXReportPage* hostPage = T.Page;
        T.Page = T.Report->Pages().AddReportPage();
        T.Page->SetName("SubPage");
        std::vector<std::vector<Variant>> table;
        std::vector<std::string> keys;
        for (int i = 1; i <= rows; ++i) {
            keys.push_back(Format("SUB%02dQ", i));
            table.push_back({Variant(keys.back())});
        }
        T.AddTable("S", {"K"}, table);
        auto* data = T.AddBand<TKXBandMasterData>("SubData", 0, 6000);
        data->SetDataSetName("S");
        T.AddMemo("SubText", 0, 0, 30000, 5000, "[S.K]");
        T.Page = hostPage;
        L.Objects["SubText"].Band = "SubData";
        L.EventObjects.insert("SubText");
        L.BandHeights["SubData"] = 6000;
        L.Events.insert(L.Events.begin() + 1, keys.begin(), keys.end());
        L.Keys.insert(L.Keys.end(), keys.begin(), keys.end());
        L.SubRows = keys.size();
        L.SubReportRest = host->mmHeight - sub->mmHeight;
        Describe("a child sub-report of " + std::to_string(rows) + " rows on the title" +
                 (title == L.BandHeights.end() ? " (made for it)" : ""));
    }

    // The rows of the records' child sub-report, the same for every record, and each row's key.
    int RowSubRows = 0;
    static std::string RowSubKey(const std::string& number, int row) {
        return "Q" + number + std::string(1, char('a' + row - 1));
    }

    // A child sub-report on the list's records at `left`, `width` wide at the record's top (in
    // band columns of a page of one column, or in page columns without band columns): its
    // page's data band prints the rows of a table of its own, showing the record's number, below
    // the record's top, running over band columns, page columns and sheets when they are many.
    // It is as high as the record: after rows that went on elsewhere the list goes on below them.
    void MakeRowSubReport(TKXBand& data, int32_t left, int32_t width, std::string& line) {
        RowSubRows = M.Int(1, M.Chance(0.3) ? 14 : 4);
        auto* sub = static_cast<TKXSubReportView*>(T.Adopt(
            std::make_unique<TKXSubReportView>(), "RowSubReport", left, data.mmTop, width, data.mmHeight));
        sub->SubPage = T.Report->Pages().Count();
        sub->SubReportType = kxstChild;
        TKXReportPage* hostPage = T.Page;
        T.Page = T.Report->Pages().AddReportPage();
        T.Page->SetName("RowSubPage");
        std::vector<std::vector<Variant>> table;
        for (int k = 1; k <= RowSubRows; ++k)
            table.push_back({Variant(std::string(1, char('a' + k - 1)))});
        T.AddTable("U", {"K"}, table);
        auto* band = T.AddBand<TKXBandMasterData>("RowSubData", 0, 6000);
        band->SetDataSetName("U");
        T.AddMemo("RowSubText", 0, 0, width, 5000, "Q[T.I][U.K]");
        T.Page = hostPage;
        L.Objects["RowSubText"].Band = "RowSubData";
        L.EventObjects.insert("RowSubText");
        L.BandHeights["RowSubData"] = 6000;
        L.RecordBands.insert("RowSubData");
        line += ", a child sub-report of " + std::to_string(RowSubRows) + " rows on each record";
    }

    // A memo's OnBeforePrint (where the script binding runs a script's procedure) adds a
    // suffix to its first line, as `Memo1.Memo[0] := Memo1.Memo[0] + '(脚本)'` does.
    void AddSuffixScript(TKXMemoView* memo, const std::string& name) {
        const std::string suffix = cp936::FromUtf8("(脚本)");
        memo->OnBeforePrint = [suffix](TObject* sender) {
            auto* view = dynamic_cast<TKXMemoView*>(sender);
            if (view && view->Memo().Count() > 0) view->Memo().SetStrings(0, view->Memo().Strings(0) + suffix);
        };
        L.Suffixed[name] = suffix;
    }

    // One of the alignments, mostly left.
    TKXHAlign Align(Random& random) {
        const int pick = random.Int(0, 5);
        return pick == 0 ? kxhRight : pick == 1 ? kxhCenter : kxhLeft;
    }

    void Describe(const std::string& line) { L.Description += line + "\n"; }

    int32_t Height() { return R.Pick(std::vector<int32_t>{6000, 8000, 10000, 12000}); }

    template <class Band> Band* Band_(const std::string& name, int32_t height) {
        Band* band = T.AddBand<Band>(name.c_str(), Top, height);
        L.BandHeights[name] = height;
        Top += height;
        return band;
    }

    // A memo of one line on `band` at `offsetY` in it.
    TKXMemoView* Memo(const std::string& band, const std::string& name, int32_t bandTop, int32_t left, int32_t width,
                      const std::string& text, int32_t offsetY = 0) {
        TKXMemoView* memo = T.AddMemo(name.c_str(), left, bandTop + offsetY, width, 5000, text);
        RandomLayoutObject& object = L.Objects[name];
        object.Band = band;
        object.OffsetY = offsetY;
        return memo;
    }

    TKXCalcMemoView* Calc(const std::string& band, const std::string& name, int32_t bandTop, int32_t left,
                          const std::string& expression, const std::string& aggrBand, const CalcKind& kind) {
        auto* calc = static_cast<TKXCalcMemoView*>(
            T.Adopt(std::make_unique<TKXCalcMemoView>(), name.c_str(), left, bandTop, 30000, 5000));
        calc->Memo().Add(expression.c_str());
        calc->CalcOptions().CalcType = kind.Count ? kxdcCount : kxdcSum;
        calc->CalcOptions().AggrBandName = aggrBand.c_str();
        if (kind.Filter) calc->CalcOptions().Filter = (expression.substr(0, expression.size()) + " >= 50").c_str();
        calc->RepeatedOptions().SuppressRepeated = kind.Suppress;
        RandomLayoutObject& object = L.Objects[name];
        object.Band = band;
        L.Calcs[name].RepeatsMayBeEmpty = kind.Suppress;
        return calc;
    }

    CalcKind RandomCalc() {
        CalcKind kind;
        kind.Count = R.Chance(0.5);
        kind.Filter = R.Chance(0.25);
        kind.Suppress = O.WithOpenFaults && R.Chance(0.3);
        return kind;
    }

    // The bands every layout may have above the data.
    void MakeTop() {
        if (R.Chance(0.5)) {
            const int32_t h = Height();
            auto* title = Band_<TKXBandReportTitle>("Title", h);
            TKXMemoView* titleText = Memo("Title", "TitleText", title->mmTop, 0, 40000, "TITLE");
            L.EventObjects.insert("TitleText");
            L.Events.push_back("TITLE");
            const bool after = R.Chance(0.2);
            title->SetBandFlag(kxflNewPageAfter, after);
            if (after) L.BreakAfter.insert("Title");
            std::string line = std::string("title") + (after ? " NewPageAfter" : "");
            if (N.Chance(0.3)) {
                auto* turned = Memo("Title", "Turned", title->mmTop, 45000, 4000, "rot");
                turned->mmHeight = h - 1000;
                turned->RotationType = N.Chance(0.5) ? kxrt90 : kxrt270;
                line += ", a turned memo";
            }
            if (N.Chance(0.3)) {
                AddSuffixScript(titleText, "TitleText");
                L.Events.back() += "(脚本)";
                line += ", a script changes its memo";
            }
            Describe(line);
        }
        if (R.Chance(0.6)) {
            auto* header = Band_<TKXBandPageHeader>("PageHeader1", Height());
            const bool first = R.Chance(0.6), total = R.Chance(0.4);
            header->SetBandFlag(kxflPrintOnFirstPage, first);
            L.PageHeaderOnFirst = first;
            L.PageStart.insert("PageHeader1");
            Memo("PageHeader1", "PageText", header->mmTop, 0, 60000,
                 total ? "page [_KX_Page] of [_KX_TotalPages]" : "page [_KX_Page]");
            Describe(std::string("page header") + (first ? " PrintOnFirstPage" : "") + (total ? " with page count" : ""));
        }
        if (R.Chance(PageColumns > 1 ? 0.6 : 0.2)) {
            auto* header = Band_<TKXBandColumnHeader>("ColumnHeader1", Height());
            Memo("ColumnHeader1", "ColumnText", header->mmTop, 0, 40000, "columns");
            L.PageStart.insert("ColumnHeader1");
            Describe("column header");
        }
        if (O.WithOpenFaults && R.Chance(0.2)) {
            const int32_t h = R.Pick(std::vector<int32_t>{10000, 20000, 40000});
            auto* overlay = Band_<TKXBandOverlay>("Overlay1", h);
            Memo("Overlay1", "Stamp", overlay->mmTop, 0, 90000, "stamp");
            L.Objects["Stamp"].Overlay = true;
            Describe("overlay " + std::to_string(h));
        }
    }

    void MakeBottom(const std::string& aggrBand, const std::string& expression, const std::vector<double>& values) {
        if (R.Chance(0.5)) {
            auto* summary = Band_<TKXBandReportSummary>("Summary", Height());
            Memo("Summary", "SummaryText", summary->mmTop, 0, 40000, "SUMMARY");
            L.EventObjects.insert("SummaryText");
            L.Events.push_back("SUMMARY");
            const bool bottom = R.Chance(0.3);
            summary->SetBandFlag(kxflAlignToBottom, bottom);
            if (bottom) L.Objects["SummaryText"].AtBottom = true;
            std::string line = std::string("summary") + (bottom ? " AlignToBottom" : "");
            if (R.Chance(0.7)) {
                const CalcKind kind = RandomCalc();
                auto* calc = Calc("Summary", "SummaryCalc", summary->mmTop, 45000, expression, aggrBand, kind);
                calc->CalcOptions().ResetAfterPrint = false;
                L.Objects["SummaryCalc"].AtBottom = bottom;
                L.Calcs["SummaryCalc"].Values.push_back(kind.Expected(values));
                line += ", calc " + kind.Describe() + " over " + aggrBand;
            }
            Describe(line);
        }
        if (R.Chance(0.4)) {
            auto* footer = Band_<TKXBandPageFooter>("PageFooter1", Height());
            PageFooter = footer;
            Memo("PageFooter1", "FooterText", footer->mmTop, 0, 40000, "foot [_KX_Page]");
            L.Objects["FooterText"].AtBottom = true;
            Describe("page footer");
        }
        // A memo on no band (above the page's top): it prints once, and its script's change
        // with it.
        if (N.Chance(0.15)) {
            TKXMemoView* free = Memo("", "Free", -8000, 100000, 40000, "FREE");
            L.Objects["Free"].Free = true;
            AddSuffixScript(free, "Free");
            Describe("a free memo whose script changes it");
        }
    }

    struct Row {
        std::string Key, Number, G1, G2, W, X;
        double N;
    };

    void MakeList() {
        const int levels = R.Pick(std::vector<int>{0, 1, 1, 2, 2});
        const int count = R.Int(1, R.Chance(0.3) ? 60 : 25);
        std::vector<Row> rows;
        int g1 = 0, g2 = 0;
        double last = 0;
        for (int i = 0; i < count; ++i) {
            Row row;
            row.Key = Format("K%04dZ", i + 1);
            row.Number = Format("%04d", i + 1);
            const bool new1 = i == 0 || R.Chance(0.2);
            if (new1) ++g1;
            if (new1 || R.Chance(0.35)) ++g2;
            row.G1 = Format("A%02d", g1);
            row.G2 = Format("B%03d", g2);
            row.N = NextValue(R, last, i == 0);
            last = row.N;
            row.W = Words(R, R.Int(1, 8), Chinese);
            row.X = R.Chance(0.5) ? Words(R, R.Int(1, 8), Chinese) : "";
            rows.push_back(row);
        }
        std::vector<std::vector<Variant>> table;
        for (const Row& row : rows)
            table.push_back({Variant(row.Key), Variant(row.Number), Variant(row.G1), Variant(row.G2), Variant(row.N),
                             Variant(row.W), Variant(row.X)});
        T.AddTable("T", {"K", "I", "G1", "G2", "N", "W", "X"}, table);
        Describe(std::to_string(count) + " rows, " + std::to_string(levels) + " group levels");

        MakeTop();
        // Group headers.
        struct Level {
            std::string Field, Header, Footer;
            bool Reprint = false, HasFooter = false, HeaderCalc = false, FooterCalc = false;
            CalcKind HeaderKind, FooterKind;
        };
        std::vector<Level> groups;
        for (int level = 1; level <= levels; ++level) {
            Level g;
            g.Field = level == 1 ? "G1" : "G2";
            g.Header = "GroupHeader" + std::to_string(level);
            g.Footer = "GroupFooter" + std::to_string(level);
            auto* header = Band_<TKXBandGroupHeader>(g.Header, Height());
            header->SetPrintCondition(("[T." + g.Field + "]").c_str());
            const std::string text = "H" + std::to_string(level) + "T";
            Memo(g.Header, text, header->mmTop, 0, 40000, "H" + std::to_string(level) + " [T." + g.Field + "]");
            L.EventObjects.insert(text);
            std::string line = "group " + std::to_string(level) + " on " + g.Field;
            const bool keep = R.Chance(0.35) && (PageColumns == 1 || O.WithOpenFaults);
            header->SetFlag3(kxfl3KeepTogether, keep);
            if (keep) line += ", header KeepTogether";
            if (keep) L.Kept.insert(g.Header);
            if (N.Chance(0.08)) {
                header->SetBandFlag(kxflNewPageAfter, true);
                L.BreakAfter.insert(g.Header);
                line += ", header NewPageAfter";
            }
            g.Reprint = R.Chance(0.35);
            header->SetBandFlag(kxflReprintOnNewPage, g.Reprint);
            if (g.Reprint) {
                line += ", header ReprintOnNewPage";
                L.ReprintedHeaders.insert(text);
            }
            g.HeaderCalc = R.Chance(0.25);
            if (g.HeaderCalc) {
                g.HeaderKind = RandomCalc();
                const std::string name = "H" + std::to_string(level) + "C";
                Calc(g.Header, name, header->mmTop, 45000, "[T.N]", "Data", g.HeaderKind);
                L.Calcs[name].TwoPassesOnly = true;
                line += ", header calc " + g.HeaderKind.Describe();
            }
            Describe(line);
            groups.push_back(g);
        }
        // The data band's header, its child and its objects.
        const bool dataHeader = N.Chance(0.2), dataFooter = N.Chance(0.2);
        if (dataHeader) {
            auto* band = Band_<TKXBandHeader>("DataHeader", Height());
            Memo("DataHeader", "DataTitle", band->mmTop, 0, 40000, "data header");
            const bool reprint = N.Chance(0.5);
            band->SetBandFlag(kxflReprintOnNewPage, reprint);
            if (reprint) L.PageStart.insert("DataHeader");
            Describe(std::string("data header") + (reprint ? " ReprintOnNewPage" : ""));
        }
        const int32_t dataHeight = Height();
        auto* data = Band_<TKXBandMasterData>("Data", dataHeight);
        DataBand = data;
        data->SetDataSetName("T");
        TKXMemoView* rowKey = Memo("Data", "RowKey", data->mmTop, 0, 22000, "[T.K]");
        L.EventObjects.insert("RowKey");
        L.RecordBands.insert("Data");
        std::string line = "data band " + std::to_string(dataHeight);
        if (const TKXHAlign align = Align(N); align != kxhLeft) {
            rowKey->SetHAlign(align);
            L.Aligned["RowKey"] = align;
            line += align == kxhRight ? ", key right-aligned" : ", key centred";
        }
        const bool bandColumns = R.Chance(0.2);
        // In page columns two band columns share one page column: the row's memos are narrower.
        const bool narrow = bandColumns && PageColumns > 1;
        bool allowSplit = false;
        if (bandColumns) {
            data->Columns = 2;
            data->mmColumnWidth = narrow ? 48000 : 95000;
            data->mmColumnGap = narrow ? 2000 : 5000;
            data->SetBandFlag(kxflPrintColumnFirst, R.Chance(0.5));
            line += std::string(", band columns 2") + (data->GetBandFlag(kxflPrintColumnFirst) ? " across" : " down");
            if (narrow) line += " in each page column";
            allowSplit = R.Chance(0.3);
            data->SetBandFlag(kxflAllowSplit, allowSplit);
            L.BandColumns = 2;
            L.BandColumnStride = data->mmColumnWidth + data->mmColumnGap;
            L.BandColumnsDown = !data->GetBandFlag(kxflPrintColumnFirst);
        } else {
            allowSplit = N.Chance(0.2);
            data->SetBandFlag(kxflAllowSplit, allowSplit);
        }
        // The part of a split row on the next sheet takes only what is left of it.
        if (allowSplit) {
            L.BandHeights.erase("Data");
            L.Split["Data"] = dataHeight;
            line += ", AllowSplit";
        }
        const int32_t wordsLeft = narrow ? 23000 : 25000, wordsWidth = narrow ? 18000 : 40000;
        const bool stretched = R.Chance(0.4);
        TKXMemoView* words = nullptr;
        // Rows of many lines, some taller than the page, that may split.
        const bool tall = allowSplit && N.Chance(0.5);
        if (stretched || tall) {
            // Band columns had no stretched rows before: the draw of the memo below stays, so
            // that the layouts kept as cases are made as they were found.
            if (stretched && bandColumns && !O.WithOtherFaults && O.WithOpenFaults) R.Chance(0.3);
            data->SetStretched(true);
            std::string text = "[T.W]|[T.X]";
            const int lines = tall ? N.Int(3, 40) : 0;
            for (int i = 0; i < lines; ++i)
                text += "|l" + std::to_string(i + 3) + "-[T.I]";
            words = Memo("Data", "RowWords", data->mmTop, wordsLeft, wordsWidth, text);
            words->SetWordWrap(true);
            words->SetStretched(true);
            line += ", Stretched with a word-wrapped memo";
            if (tall) line += " of " + std::to_string(lines + 2) + " lines";
            // Layouts made before rows of many lines were made in every run drew the choice below
            // here: the main stream stays as it was for them.
            if (!stretched && !O.WithOtherFaults && O.WithOpenFaults) R.Chance(0.3);
        } else if (O.WithOpenFaults && R.Chance(0.3)) {
            // Two lines where one fits: the second is cut at the memo's foot. Each is one word, so
            // that whether the text export's rows of the box hold a line is known without
            // wrapping the text.
            Memo("Data", "RowWords", data->mmTop, wordsLeft, wordsWidth, "w[T.I]|x[T.I]")->SetWordWrap(true);
            line += ", a word-wrapped memo cut at its foot";
        } else {
            words = Memo("Data", "RowWords", data->mmTop, wordsLeft, wordsWidth, "[T.W]");
        }
        if (words && !stretched && !tall) {
            if (const TKXHAlign align = Align(N); align != kxhLeft) {
                words->SetHAlign(align);
                line += align == kxhRight ? ", words right-aligned" : ", words centred";
            }
        }
        const int32_t overlapLeft = narrow ? 41000 : 70000, overlapWidth = narrow ? 7000 : 20000;
        // A child sub-report on the records, where the overlapping memos would lie (they are left
        // out then); not on records that may split.
        const bool rowSub = O.WithRecordSubReports && !allowSplit && !narrow && M.Chance(0.3);
        const bool sameRectangle = R.Chance(0.2) && O.WithOpenFaults;
        const bool overlapping = !sameRectangle && R.Chance(0.2);
        if (rowSub) {
            MakeRowSubReport(*data, overlapLeft, overlapWidth, line);
        } else if (sameRectangle) {
            Memo("Data", "Under", data->mmTop, overlapLeft, overlapWidth, "under [T.I] lower");
            Memo("Data", "Over", data->mmTop, overlapLeft, overlapWidth, "AAA [T.I]");
            L.Objects["Under"].OverlapGroup = L.Objects["Over"].OverlapGroup = 1;
            line += ", two memos on one rectangle";
        } else if (overlapping) {
            // A band split through two memos laid over each other at different tops continues
            // them at one top, or above the band.
            Memo("Data", "Under", data->mmTop, overlapLeft, overlapWidth, "under [T.I]");
            Memo("Data", "Over", data->mmTop, overlapLeft + overlapWidth / 4, overlapWidth * 3 / 4, "over [T.I]",
                 dataHeight > 6000 ? 1000 : 0);
            L.Objects["Under"].OverlapGroup = L.Objects["Over"].OverlapGroup = 1;
            line += ", two overlapping memos";
        }
        const bool newPage = count <= 8 && R.Chance(0.15);
        data->SetBandFlag(kxflNewPageAfter, newPage);
        if (newPage) {
            line += ", NewPageAfter";
            L.BreakAfter.insert("Data");
        }
        const bool child = R.Chance(0.3);
        if (child) {
            data->SetChildBand("Child1");
            line += ", child band";
            L.RecordBands.insert("Child1");
            if (N.Chance(0.4)) {
                data->SetFlag3(kxfl3KeepChild, true);
                L.Kept.insert("Data");
                line += " KeepChild";
            }
        }
        if (N.Chance(0.1)) {
            // Rows of a value of 90 and more may start a page.
            data->SetNewPageCondition("[T.N] >= 90");
            for (const Row& row : rows)
                if (row.N >= 90) L.BreakKeys.insert(row.Key);
            line += ", NewPageCondition [T.N] >= 90";
        }
        if (N.Chance(0.1)) {
            data->LinesPerPage = N.Int(2, 6);
            L.ForcedBreaks = true;
            line += ", LinesPerPage " + std::to_string(data->LinesPerPage);
        }
        // (Blank rows are left without a child band: what the child of a blank row prints is
        // not settled.)
        const bool blanks = !child && N.Chance(0.08) && !rowSub;
        if (blanks) {
            data->SetBandFlag(kxflAutoAppendBlank, true);
            line += ", AutoAppendBlank";
        }
        if (!blanks && words && N.Chance(0.2)) {
            AddSuffixScript(words, "RowWords");
            line += ", a script changes the words";
        }
        Describe(line);
        if (child) {
            auto* band = Band_<TKXBandChild>("Child1", Height());
            TKXMemoView* text = Memo("Child1", "ChildText", band->mmTop, 5000, 30000, "ch[T.I]");
            L.EventObjects.insert("ChildText");
            if (const TKXHAlign align = Align(N); align != kxhLeft) text->SetHAlign(align);
        }
        if (dataFooter) {
            auto* band = Band_<TKXBandFooter>("DataFooter", Height());
            Memo("DataFooter", "DataEnd", band->mmTop, 0, 40000, "data footer");
            Describe("data footer");
        }
        // Group footers, inner first.
        for (int level = levels; level >= 1; --level) {
            Level& g = groups[size_t(level - 1)];
            g.HasFooter = R.Chance(0.75);
            if (!g.HasFooter) continue;
            auto* footer = Band_<TKXBandGroupFooter>(g.Footer, Height());
            footer->SetGroupHeaderBandName(g.Header.c_str());
            const std::string text = "F" + std::to_string(level) + "T";
            Memo(g.Footer, text, footer->mmTop, 0, 40000, "F" + std::to_string(level) + " [T." + g.Field + "]");
            L.EventObjects.insert(text);
            std::string footerLine = "group footer " + std::to_string(level);
            if (level == 1 && R.Chance(0.2)) {
                footer->SetBandFlag(kxflNewPageAfter, true);
                L.BreakAfter.insert(g.Footer);
                footerLine += " NewPageAfter";
            }
            g.FooterCalc = R.Chance(0.6);
            if (g.FooterCalc) {
                g.FooterKind = RandomCalc();
                const std::string name = "F" + std::to_string(level) + "C";
                auto* calc = Calc(g.Footer, name, footer->mmTop, 45000, "[T.N]", "Data", g.FooterKind);
                footerLine += ", calc " + g.FooterKind.Describe();
                if (R.Chance(0.4)) {
                    calc->CalcOptions().ResetAfterPrint = false;
                    calc->CalcOptions().ResetGroupName = g.Header.c_str();
                    footerLine += " reset by " + g.Header;
                }
            }
            Describe(footerLine);
        }
        // The order of events and the calc memos' values, group by group.
        std::vector<double> all;
        for (const Row& row : rows)
            all.push_back(row.N);
        for (size_t i = 0; i < rows.size(); ++i) {
            for (int level = 1; level <= levels; ++level) {
                const std::string& value = level == 1 ? rows[i].G1 : rows[i].G2;
                const std::string& before = i == 0 ? "" : (level == 1 ? rows[i - 1].G1 : rows[i - 1].G2);
                if (i == 0 || value != before) L.Events.push_back("H" + std::to_string(level) + " " + value);
            }
            L.Events.push_back(rows[i].Key);
            L.Keys.push_back(rows[i].Key);
            for (int k = 1; k <= RowSubRows; ++k) {
                L.Events.push_back(RowSubKey(rows[i].Number, k));
                L.Keys.push_back(L.Events.back());
                ++L.RecordSubRows;
            }
            if (child) L.Events.push_back("ch" + rows[i].Number);
            for (int level = levels; level >= 1; --level) {
                const std::string& value = level == 1 ? rows[i].G1 : rows[i].G2;
                const bool last =
                    i + 1 == rows.size() || value != (level == 1 ? rows[i + 1].G1 : rows[i + 1].G2);
                if (!last) continue;
                const Level& g = groups[size_t(level - 1)];
                std::vector<double> values;
                for (const Row& row : rows)
                    if ((level == 1 ? row.G1 : row.G2) == value) values.push_back(row.N);
                if (g.HasFooter) {
                    L.Events.push_back("F" + std::to_string(level) + " " + value);
                    // The data band's NewPageAfter breaks after the footers closing the record's
                    // groups, also when they went on to a page of their own.
                    if (newPage && i + 1 < rows.size())
                        L.RecordEnds.insert("F" + std::to_string(level) + " " + value);
                }
                if (g.FooterCalc) L.Calcs["F" + std::to_string(level) + "C"].Values.push_back(g.FooterKind.Expected(values));
                if (g.HeaderCalc) {
                    RandomLayoutCalc& calc = L.Calcs["H" + std::to_string(level) + "C"];
                    calc.Values.push_back(g.HeaderKind.Expected(values));
                    calc.Groups.push_back("H" + std::to_string(level) + " " + value);
                }
            }
        }
        MakeBottom("Data", "[T.N]", all);
    }

    void MakeMasterData() {
        struct Master {
            std::string Key, Number;
            double N;
            std::vector<std::pair<std::string, double>> Details;
        };
        auto masters = std::make_shared<std::vector<Master>>();
        const int count = R.Int(1, 12);
        double last = 0;
        for (int i = 0; i < count; ++i) {
            Master m;
            m.Key = Format("M%03dY", i + 1);
            m.Number = Format("%03d", i + 1);
            m.N = double(R.Int(0, 99));
            const int details = R.Chance(0.2) ? 0 : R.Int(1, 9);
            for (int d = 0; d < details; ++d) {
                last = NextValue(R, last, d == 0);
                m.Details.push_back({Format2("D%03d%02dX", i + 1, d + 1), last});
            }
            masters->push_back(m);
        }
        std::vector<std::vector<Variant>> table;
        for (const Master& m : *masters)
            table.push_back({Variant(m.Key), Variant(m.Number), Variant(m.N)});
        T.AddTable("M", {"K", "I", "N"}, table);
        TKXDataset* masterSet = T.Report->FindDataset("M");
        T.AddUserTable("D", {"K", "N"}, [masterSet, masters] {
            Variant number;
            masterSet->GetFieldValue("I", false, number);
            std::vector<std::vector<Variant>> rows;
            const int i = std::atoi(number.AsString().c_str()) - 1;
            if (i >= 0 && i < int(masters->size()))
                for (const auto& [key, n] : (*masters)[size_t(i)].Details)
                    rows.push_back({Variant(key), Variant(n)});
            return rows;
        });
        Describe(std::to_string(count) + " master records with their details");

        MakeTop();
        auto* master = Band_<TKXBandMasterData>("Master", Height());
        master->SetDataSetName("M");
        Memo("Master", "MasterKey", master->mmTop, 0, 22000, "[M.K]");
        L.EventObjects.insert("MasterKey");
        std::string line = "master band";
        const bool keep = R.Chance(0.4) && (PageColumns == 1 || O.WithOpenFaults), ifEmpty = R.Chance(0.4), newPage = count <= 5 && R.Chance(0.2);
        master->SetFlag3(kxfl3KeepTogether, keep);
        master->SetBandFlag(kxflPrintIfSubsetEmpty, ifEmpty);
        master->SetBandFlag(kxflNewPageAfter, newPage);
        if (keep) line += " KeepTogether";
        if (keep) L.Kept.insert("Master");
        if (ifEmpty) line += " PrintIfSubsetEmpty";
        if (newPage) line += " NewPageAfter";
        if (newPage) L.BreakAfter.insert("Master");
        Describe(line);
        const bool header = R.Chance(0.6), reprint = header && R.Chance(0.5);
        if (header) {
            auto* band = Band_<TKXBandHeader>("DetailHeader", Height());
            band->SetBandFlag(kxflReprintOnNewPage, reprint);
            if (reprint) L.PageStart.insert("DetailHeader");
            Memo("DetailHeader", "DetailTitle", band->mmTop, 10000, 40000, "DH [M.I]");
            L.EventObjects.insert("DetailTitle");
            if (reprint) L.ReprintedHeaders.insert("DetailTitle");
            Describe(std::string("detail header") + (reprint ? " ReprintOnNewPage" : ""));
        }
        auto* detail = Band_<TKXBandDetailData>("Detail", Height());
        detail->SetDataSetName("D");
        Memo("Detail", "DetailKey", detail->mmTop, 10000, 22000, "[D.K]");
        L.EventObjects.insert("DetailKey");
        const bool footer = R.Chance(0.6);
        CalcKind kind;
        bool footerCalc = false;
        if (footer) {
            auto* band = Band_<TKXBandFooter>("DetailFooter", Height());
            Memo("DetailFooter", "DetailEnd", band->mmTop, 10000, 30000, "DF [M.I]");
            L.EventObjects.insert("DetailEnd");
            std::string footerLine = "detail footer";
            if (R.Chance(0.25)) {
                band->SetFlag3(kxfl3KeepFooter, true);
                L.Kept.insert("Detail");
                footerLine += " KeepFooter";
            }
            footerCalc = R.Chance(0.6);
            if (footerCalc) {
                kind = RandomCalc();
                Calc("DetailFooter", "DetailCalc", band->mmTop, 45000, "[D.N]", "Detail", kind);
                footerLine += ", calc " + kind.Describe();
            }
            Describe(footerLine);
        }
        std::vector<double> all;
        for (const Master& m : *masters) {
            if (newPage && !m.Details.empty() && &m != &masters->back())
                L.RecordEnds.insert(footer ? "DF " + m.Number : m.Details.back().first);
            if (m.Details.empty() && !ifEmpty) continue;
            L.Events.push_back(m.Key);
            L.Keys.push_back(m.Key);
            if (m.Details.empty()) continue;
            if (header) L.Events.push_back("DH " + m.Number);
            std::vector<double> values;
            for (const auto& [key, n] : m.Details) {
                L.Events.push_back(key);
                L.Keys.push_back(key);
                values.push_back(n);
                all.push_back(n);
            }
            if (footer) L.Events.push_back("DF " + m.Number);
            if (footerCalc) L.Calcs["DetailCalc"].Values.push_back(kind.Expected(values));
        }
        MakeBottom("Detail", "[D.N]", all);
    }
};

} // namespace

RandomLayout GenerateRandomLayout(BuildTest& test, uint64_t seed, int index, const RandomLayoutOptions& options) {
    return Generator(test, seed, index, options).Make();
}
