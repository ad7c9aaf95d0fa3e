/*
 * Moves a report's print settings between the report and a section of a registry key or ini file.
 * Loading and saving take the same path: a handler set on the report takes the whole job,
 * otherwise the section name is worked out, the store is opened and the section is read or
 * written. Both directions build their page keys from the same helpers, so what one writes the
 * other finds. The options class also publishes its four settings as properties.
 */
#include "core/report/report_settings.h"

#include "core/pages/page.h"
#include "core/report/report.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/typinfo.h"

namespace {

// Built once, on the first call. The two defaults repeat the initialisers in the class
// declaration, so a change to one needs the same change in the other.
const TPropTable& SaveReportOptionsProperties() {
    using T = TKXSaveReportOptions;
    static const TPropTable table =
        PropertyTableBuilder<T>()
            .Property("AutoLoadSaveSetting", TypeInfo::Boolean(), &T::AutoLoadSaveSetting,
                      &T::AutoLoadSaveSetting)
            .Default(false)
            .Property("UseRegistry", TypeInfo::Boolean(), &T::UseRegistry, &T::UseRegistry)
            .Default(true)
            .Property("IniFileName", TypeInfo::String(), &T::IniFileName, &T::IniFileName)
            .Property("RegistryPath", TypeInfo::String(), &T::RegistryPath, &T::RegistryPath)
            .Build();
    return table;
}

// The order left, top, right, bottom must match the margin arrays in ReadSection and WriteSection,
// which are paired with these keys by index.
const char* const MarginKeys[4] = {"_LeftMargin", "_TopMargin", "_RightMargin", "_BottomMargin"};

} // namespace

KX_DEFINE_CLASS(TKXSaveReportOptions, TPersistent, SaveReportOptionsProperties,
                &CreateInstance<TKXSaveReportOptions>)

namespace {

// Index 0 with "_LeftMargin" gives "Page_0_LeftMargin".
AnsiString PageKey(int index, const char* name) {
    return "Page_" + std::to_string(index) + name;
}

// The report pages among the design pages, with their index in the list (dialog pages count).
template <class Visit> void ForEachReportPage(TKXReport& report, int last, Visit visit) {
    // `last` is inclusive, so -1 visits nothing. With a dialog page at 0 and a report page at 1,
    // the only call is for index 1.
    for (int i = 0; i <= last && i < report.Pages().Count(); ++i)
        if (auto* page = dynamic_cast<TKXReportPage*>(report.Pages().Pages(i))) visit(i, *page);
}

void ReadSection(TCustomIniFile& store, const AnsiString& section, TKXReport& report) {
    report.Taoda = store.ReadBool(section, "taoda", report.Taoda);
    // A missing offset becomes 0, while a missing switch keeps the value the report already has.
    report.mmPrintOffsetTop = store.ReadInteger(section, "mmPrintOffsetTop", 0);
    report.mmPrintOffsetLeft = store.ReadInteger(section, "mmPrintOffsetLeft", 0);
    report.ColorPrint = store.ReadBool(section, "ColorPrint", report.ColorPrint);
    report.DoublePass = store.ReadBool(section, "DoublePass", report.DoublePass);
    report.SelectPrinter(store.ReadString(section, "PrinterName", ""));
    const int last = std::min(store.ReadInteger(section, "PageCount", -1), report.Pages().Count() - 1);
    ForEachReportPage(report, last, [&](int i, TKXReportPage& page) {
        int32_t* margins[4] = {&page.MarginLeft, &page.MarginTop, &page.MarginRight, &page.MarginBottom};
        for (int m = 0; m < 4; ++m)
            *margins[m] = store.ReadInteger(section, PageKey(i, MarginKeys[m]), 0);
        page.PageBin = store.ReadInteger(section, PageKey(i, "_PageBin"), 0);
    });
}

void WriteSection(TCustomIniFile& store, const AnsiString& section, TKXReport& report) {
    store.WriteBool(section, "taoda", report.Taoda);
    store.WriteInteger(section, "mmPrintOffsetTop", report.mmPrintOffsetTop);
    store.WriteInteger(section, "mmPrintOffsetLeft", report.mmPrintOffsetLeft);
    store.WriteBool(section, "ColorPrint", report.ColorPrint);
    store.WriteBool(section, "DoublePass", report.DoublePass);
    store.WriteString(section, "PrinterName", report.PrinterName);
    store.WriteInteger(section, "PageCount", report.Pages().Count());
    ForEachReportPage(report, report.Pages().Count() - 1, [&](int i, TKXReportPage& page) {
        const int32_t margins[4] = {page.MarginLeft, page.MarginTop, page.MarginRight, page.MarginBottom};
        for (int m = 0; m < 4; ++m)
            store.WriteInteger(section, PageKey(i, MarginKeys[m]), margins[m]);
        store.WriteInteger(section, PageKey(i, "_PageBin"), page.PageBin);
    });
}

} // namespace

// Reports that resolve to the same name share a section: two untitled ones called "sales.kxr" in
// different folders both use "sales.kxr".
AnsiString KXReportSettingSection(const TKXReport& report, const AnsiString& section) {
    if (!section.empty()) return section;
    if (!report.ReportInfo.Title.empty()) return report.ReportInfo.Title;
    return ExtractFileName(report.FileName);
}

void TKXSaveReportOptions::Assign(const TKXSaveReportOptions& source) {
    AutoLoadSaveSetting = source.AutoLoadSaveSetting;
    UseRegistry = source.UseRegistry;
    IniFileName = source.IniFileName;
    RegistryPath = source.RegistryPath;
}

void TKXSaveReportOptions::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TKXSaveReportOptions*>(source);
    // A null source or one of another class fails the cast and is left to the base class.
    if (!other) return TPersistent::Assign(source);
    Assign(*other);
}

// The registry path's closing backslash names no further key.
std::unique_ptr<TCustomIniFile> TKXSaveReportOptions::OpenStore() const {
    if (UseRegistry) {
        AnsiString path = RegistryPath;
        // Works on a copy, so the published path keeps its backslash. A path made only of
        // backslashes ends up empty and gives no store.
        while (!path.empty() && path.back() == '\\')
            path.pop_back();
        if (path.empty()) return nullptr;
        return std::make_unique<TRegIniFile>(path);
    }
    if (IniFileName.empty()) return nullptr;
    return std::make_unique<TIniFile>(IniFileName);
}

void TKXSaveReportOptions::LoadReportSetting(TKXReport& report, const AnsiString& section) {
    // The handler runs even when AutoLoadSaveSetting is off, and it isn't told the section asked
    // for.
    if (report.OnLoadReportSetting) {
        report.OnLoadReportSetting(&report);
        return;
    }
    const AnsiString name = KXReportSettingSection(report, section);
    if (!AutoLoadSaveSetting || name.empty()) return;
    std::unique_ptr<TCustomIniFile> store = OpenStore();
    // Without the section test, a report never saved before would have its offsets zeroed and its
    // printer selected by an empty name.
    if (store && store->SectionExists(name)) ReadSection(*store, name, report);
}

void TKXSaveReportOptions::SaveReportSetting(TKXReport& report, const AnsiString& section) {
    if (report.OnSaveReportSetting) {
        report.OnSaveReportSetting(&report);
        return;
    }
    const AnsiString name = KXReportSettingSection(report, section);
    if (!AutoLoadSaveSetting || name.empty()) return;
    // The section needn't exist yet, unlike when loading. With no store to open, nothing is saved
    // and no error is raised here.
    if (std::unique_ptr<TCustomIniFile> store = OpenStore()) WriteSection(*store, name, report);
}
