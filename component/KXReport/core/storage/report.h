#pragma once
// TKXReport, the report component: it owns the design pages, the dictionary, the text styles and
// the script, and stores them all in one format, the report stream, which serves the report
// file, database blob fields, the component's "ReportData" property, templates (the page data
// alone) and the in-memory copies of a layout taken around a build or a designer session.
//
// This class holds what storing a layout needs; building, previewing and printing add their
// state and operations to it. Pages reach it as TKXPageReport, the page factory as
// TKXReportHooks, and report objects through the view side that ViewReport() hands out.
#include "core/base/persistent.h"
#include "core/base/report_hooks.h"
#include "core/base/report_info.h"
#include "core/export/preview_base.h"
#include "core/expr/parser.h"
#include "core/expr/standard_functions.h"
#include "core/objects/calc_memo_view.h"
#include "core/pages/page.h"
#include "core/storage/end_pages.h"
#include "core/storage/page_list.h"

#include <functional>
#include <memory>

class TBitmap;
class TBlobField;
class TKXDictionary;
class TKXTextStyles;
class TMemoryStream;
class TStringList;
namespace script {
class Program;
struct ScriptArgs;
} // namespace script

enum TKXPageMode : uint8_t { kxReportPerReport, kxPagePerPage };

class TKXBand;
class TKXDataset;
class TKXPageEngine;

class TKXReport : public TKXCustomReport,
                  public TKXReportHooks,
                  public TKXPageReport,
                  public TKXFunctionReport,
                  public TKXPreviewReport {
    KX_CLASS(TKXReport)
  public:
    explicit TKXReport(TComponent* AOwner = nullptr);
    ~TKXReport() override;

    // --- stored in the stream header ---
    TKXReportInfo ReportInfo;
    bool ColorPrint = true;
    int32_t mmPrintOffsetTop = 0, mmPrintOffsetLeft = 0; // thousandths of a millimetre
    TKXPageMode PageMode = kxReportPerReport;
    bool Taoda = false;
    bool DoublePass = false;
    AnsiString PrinterName;
    uint16_t OptionWord = 0; // bit 0 AutoPageLength, bit 1 a second option

    // --- not stored ---
    AnsiString FileName; // the file last read; "Untitled" for a new report
    bool ErrorFlag = false;
    AnsiString ErrorText;
    bool StoreInDFM = false;
    uint8_t State = 0; // 0 designing or idle
    AnsiString DefaultExtension = ".kxf";

    TKXPages& Pages() const { return *FPages; }
    TKXDictionary& Dictionary() const { return *FDictionary; }
    TKXTextStyles& TextStyles() const { return *FTextStyles; }
    TStringList& Script() const { return *FScript; }
    void SetScript(const TStrings& lines);
    // Index 0 AutoPageLength, 1 the second option bit; other indexes read false and write nothing.
    bool GetOption(int index) const;
    void SetOption(int index, bool value);

    // Empties the design pages, the dictionary, the script and the text styles; no two passes.
    void Clear();
    // "Default Printer" selects printer list entry 0, "Virtual Printer" entry 1, another name the
    // entry of that name (entry 0 when there is none); an empty name does nothing.
    void SelectPrinter(const AnsiString& name);

    // --- the report stream ---
    virtual void LoadFromStream(TStream& stream);
    // Writes at the stream's position, which every caller leaves at 0.
    virtual void SaveToStream(TStream& stream);
    // False (and an empty report) when the file does not exist.
    bool LoadFromFile(const AnsiString& fileName);
    void SaveToFile(const AnsiString& fileName);
    void LoadFromBlobField(TBlobField& field);
    void SaveToBlobField(TBlobField& field);
    // Replaces only the pages, objects, dictionary and text styles. The description lines and
    // bitmap read are handed back whenever the caller passes somewhere to put them.
    void LoadTemplate(const AnsiString& fileName, TStrings* description, TBitmap* bitmap);
    void SaveTemplate(const AnsiString& fileName, const TStrings& description, const TBitmap* bitmap);
    // A copy of the layout in memory, and reading one back.
    std::unique_ptr<TMemoryStream> SaveLayout();
    void RestoreLayout(TMemoryStream& layout);

    // --- the "ReportData" form property: a u32 byte count and that many stream bytes ---
    void WriteReportData(TStream& stream);
    void ReadReportData(TStream& stream);
    bool HasHeldLayout() const { return FHeldLayout != nullptr; }

    // --- TKXReportHooks ---
    std::unique_ptr<TKXPersistent> CreatePageByClassName(const AnsiString&) override { return nullptr; }
    int ReportKind() const override { return 1; }
    AnsiString ReportKindName() const override { return "Report"; }
    AnsiString MagicText() const override { return KXReportMagicText; }
    TKXPrinter& ReportPrinter() override;

    // --- TKXPageReport ---
    TKXViewReport* ViewReport() override;
    int PageCount() const override { return FPages->Count(); }
    TKXCustomPage* GetPage(int index) const override { return FPages->Pages(index); }
    TKXPrinter* DrivingPrinter() override { return &ReportPrinter(); }
    TKXScriptEventSource* ScriptProgram() override { return FEventSource.get(); }
    bool TwoPassBuild() const override { return DoublePass; }
    bool FinalPass() const override { return FinalPassFlag; }
    bool Stopped() const override { return Terminated; }
    void SetCurrentPage(TKXCustomPage* page) override { FCurrentPage = page; }
    TKXCustomPage* CurrentPage() const { return FCurrentPage; }
    QWidget* ProgressWindow() override { return nullptr; }
    void RequestStop() override {
        Terminated = true;
        DialogStopFlag = true;
    }
    int CurrentPageNo() const override { return CurPageNo; }
    int TotalPages() const override { return TotalPagesCount; }
    TKXView* CurrentObject() const override { return FCurrentObject; }
    std::vector<TKXView*> HookList() const override { return Hooks; }

    // --- the build driver (core/build/report_build.cpp) ---
    // Builds the prepared pages in one or two passes around a saved copy of the layout; true
    // when no error was recorded. A call during a build of the same report answers false.
    bool PrepareReport() override;
    // One pass: compiles and starts the script in the first, then forms every page.
    virtual void BuildPass(bool firstPass, bool finalPass);
    // Tells the progress handler (or the progress window) of page `pageNo` and pumps messages.
    void ReportProgress(int pageNo, bool forced);
    script::Program& Program() const { return *FProgram; }
    // The engine forming the current report page, for the script's page methods; null between.
    TKXPageEngine* CurrentEngine = nullptr;
    bool Building() const { return FBuilding; }
    TKXDataset* Dataset = nullptr; // the master records of a report of type kxrtMultiple
    int ReportType = 0;            // kxrtSimple 0, kxrtMultiple 1
    bool ShowProgress = true;
    bool FinalPassFlag = true;
    bool DialogStopFlag = false;
    bool ContinuationFlag = false;
    bool Built = false;          // the prepared pages come from a build, not from a file
    int32_t ExtraPageLength = 0; // screen pixels added when the last page is cut to its content
    double BuildDate = 0, BuildTime = 0, BuildDateTime = 0;
    std::function<void(TKXReport*)> OnBeginDoc, OnEndDoc, OnScriptBeginReport, OnScriptEndReport;
    std::function<void(int pageNo)> OnProgress;
    // Shows the build's error text; tests and hosts without a screen replace it.
    std::function<void(const AnsiString&)> OnShowError;

    // --- preview and print (core/build/report_operations.cpp) ---
    // Builds, then opens the installed preview window on the pages.
    void ShowReport();
    void ShowPreparedReport();
    // The print dialog (unless switched off), the build and the print.
    void PrintReport();
    // Prints the prepared pages named by `pageNumbers` ("1-3,5"; empty for all), `pageSet` 0 all,
    // 1 odd page numbers only, 2 even ones only; copies collated or each page repeated.
    void PrintPreparedReport(const AnsiString& pageNumbers, int copies, bool collate, int pageSet) override;

    // --- TKXPreviewReport: what the preview window asks of the report ---
    TKXEndPages& EndPages() override { return *FEndPages; }
    TKXPreviewPrintSettings& PrintSettings() override { return FPreviewPrintSettings; }
    void ExportTo(TKXCustomExportFilter* filter, const AnsiString& fileName) override;
    void PageSetupApplied(const TKXPageSetting& setting, int oldPrinter, int newPrinter) override;
    bool ShowPrintDialog = true;
    int DefaultCopies = 1;
    bool DefaultCollate = false;
    int PrintScale = 100; // percent
    std::function<void(TKXReport*)> OnPrintReportEvent;
    // After each printed page (0-based index, which the handler may move); `newJob` ends the job.
    std::function<void(int& pageIndex, bool& newJob)> OnEndPrintPage;

    // --- the report's script properties (core/build/script_binding.cpp) ---
    // "APPENDBLANKING" (read only) and the print offsets "SPPRINTOFFSETLEFT" and
    // "SPPRINTOFFSETTOP" in whole screen pixels; the name comes in upper case.
    bool GetPropValue(const AnsiString& name, const script::ScriptArgs& args, Variant& value) override;
    bool SetPropValue(const AnsiString& name, const Variant& value) override;

    // --- name resolution for scripts (core/build/name_resolution.cpp) ---
    // The script program's value and assignment handlers.
    void ScriptGetValue(std::string_view name, Variant& value, script::ScriptArgs& args, bool& done);
    void ScriptSetValue(std::string_view name, const Variant& value, script::ScriptArgs& args, bool& done);
    // "_KX_Page", "_KX_TotalPages", "_KX_Line", the build date and time; false for other names.
    bool SystemVariable(const AnsiString& name, Variant& value);
    // "STOPREPORT", "NEWPAGE", "SHOWBAND", "FINALPASS", ...; false for other names.
    bool ReportMethod(std::string_view name, script::ScriptArgs& args, Variant& value);
    bool ScriptFunction(std::string_view name, script::ScriptArgs& args, Variant& value);

    // --- build state: the page engine reads and writes it while pages are formed ---
    int CurPageNo = 0;       // current prepared-page number, 0-based
    int TotalPagesCount = 0; // the page count of the previous pass, 0 before one ended
    bool AppendingBlankFlag = false;
    bool CollectingAggregatesFlag = false;
    bool PlaceEveryPass = false;
    int CrossColumn = 1; // the cross-tab column being printed, for its aggregates
    // A report page that prints on to the previous one's last sheet (PrintToPrevPage), and
    // where that page stopped.
    bool ContinueOnPrevPage = false;
    int32_t PrevPageY = 0, PrevPageBottom = 0;
    TKXBand* CurBand = nullptr;
    TKXBand* AggregateBandRef = nullptr;
    std::vector<TKXView*> Hooks;
    // Name lookup of the build, kept minimal until name resolution is completed: dataset
    // fields "[Dataset.Field]", report variables, "PAGE#", "TOTALPAGES" and "LINE#".
    std::vector<TKXDataset*> Datasets;
    TKXVariables Variables;

    // The prepared pages of the build; they reach the report through its prepared side.
    TKXEndPages& EndPages() const { return *FEndPages; }
    // The build's events: around each band, the permission to print one, and a page formed by
    // the handler itself (with the script's band functions) instead of the engine.
    std::function<void(TKXBand*band)> OnBeginBand, OnEndBand;
    std::function<void(TKXBand* band, bool& print)> OnBeforePrintBand;
    std::function<void(TKXReportPage* page)> OnManualBuild;
    TKXParser& Parser() const { return *FParser; }
    // The data source of that name (component name or alias), ignoring case; null when none.
    TKXDataset* FindDataset(const AnsiString& name) const;
    // Evaluates an expression for the build; the value of a name comes from LookupName.
    Variant Calc(const AnsiString& expression);
    // The value of a name the parser could not resolve itself; false when unknown.
    bool LookupName(const AnsiString& name, Variant& value);
    // Records a build error: the text is kept and the build stops.
    void SetBuildError(const AnsiString& text);
    // The same for an error raised while the pages form: a script's error in the script's
    // form, with its code and position, any other with its own message.
    void SetBuildError(const std::exception& error);
    // Resets what a build must never carry over from the previous one: the error, the stop,
    // the page counter and the page total (a one-pass build has no total of its own).
    void BeginBuild();

    // --- TKXFunctionReport ---
    Variant ComponentPropValue(const AnsiString&, const AnsiString&) override { return Variant(0); }
    bool FieldIsNull(const AnsiString& name) override;
    bool AppendingBlank() const override { return AppendingBlankFlag; }
    bool CollectingAggregates() const override { return CollectingAggregatesFlag; }
    TKXAggregateBand* AggregateBand() override;
    TKXAggregateBand* CurrentBand() override;
    int CurrentColumnNumber() const override { return CrossColumn; }

    // The first object of any page with that name, ignoring case; null when none.
    TKXView* FindObject(const AnsiString& name) const;
    void SetCurrentObject(TKXView* view) { FCurrentObject = view; }

  protected:
    // After the component was read from its form: reads the held "ReportData" layout.
    void Loaded() override;
    // Run after every stream read; the report's saved print settings apply here.
    virtual void LoadReportSetting() {}

  private:
    class ViewSide;
    // A script's error as the build shows it; empty for an error that did not come from a script.
    AnsiString BuildErrorText(const std::exception& error) const;
    class PreparedSide;

    std::unique_ptr<TKXPages> FPages;
    std::unique_ptr<TKXDictionary> FDictionary;
    std::unique_ptr<TKXTextStyles> FTextStyles;
    std::unique_ptr<TStringList> FScript;
    std::unique_ptr<ViewSide> FViewSide;
    std::unique_ptr<PreparedSide> FPreparedSide;
    std::unique_ptr<TKXEndPages> FEndPages;
    std::unique_ptr<TKXParser> FParser;
    std::unique_ptr<TMemoryStream> FHeldLayout;
    std::unique_ptr<script::Program> FProgram;
    std::unique_ptr<TKXProgramEventSource> FEventSource;
    bool FBuilding = false;
    bool FPrinting = false;
    TKXPreviewPrintSettings FPreviewPrintSettings;
    AnsiString FNameUnderEvaluation; // a variable asking for itself must not recurse

    // Build driver steps (core/build/report_build.cpp).
    void RunPasses();
    void StartScript();
    void ShowBuildError();
    TKXCustomPage* FCurrentPage = nullptr;
    TKXView* FCurrentObject = nullptr;

    void BeginStreamRead();
    void ReadHeader(TStream& stream, uint16_t version);
    void WriteHeader(TStream& stream);
    void ReadPageData(TStream& stream, uint16_t version);
    void ShowWrongMagic();
    // The engine's error box with the caption "错误".
    static void ShowErrorBox(const AnsiString& text);
    // The magic text of a stream or template; empty when its stored length runs past the end.
    static AnsiString ReadMagic(TStream& stream);
};

// The report that last loaded, saved or built; null when none or when it was destroyed.
extern TKXReport* KXCurrentReport;

// The messages of a stream read.
AnsiString KXMissingClassesMessage(const AnsiString& names);
