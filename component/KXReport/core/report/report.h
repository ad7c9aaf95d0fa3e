#pragma once
// TKXReport, the report component: it owns the design pages, the dictionary, the text styles and
// the script, and stores them all in one format, the report stream, which serves the report
// file, database blob fields, the component's "ReportData" property, templates (the page data
// alone) and the in-memory copies of a layout taken around a build or a designer session.
//
// This class holds what storing a layout needs; building, previewing and printing add their
// state and operations to it. Pages reach it as TKXPageReport, the page factory as
// TKXReportHooks, and report objects through the view side that ViewReport() hands out.
#include "core/base/designer_contract.h"
#include "core/base/file_names.h"
#include "core/base/persistent.h"
#include "core/base/report_hooks.h"
#include "core/base/report_info.h"
#include "core/expr/parser.h"
#include "core/expr/standard_functions.h"
#include "core/objects/calc_memo_view.h"
#include "core/pages/page.h"
#include "core/report/page_list.h"
#include "core/report/preview_base.h"
#include "core/report/report_operations.h"
#include "core/report/report_settings.h"
#include "core/storage/end_pages.h"

#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <span>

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
class TKXBuildEngines;
class TKXPreparedPage;
struct TKXPrintChoice;
class TKXReportView;

class TKXReport : public TKXCustomReport,
                  public TKXReportHooks,
                  public TKXPageReport,
                  public TKXFunctionReport,
                  public TKXPreviewReport {
    KX_CLASS(TKXReport)
  public:
    explicit TKXReport(TComponent* AOwner = nullptr);
    ~TKXReport() override;

    // The print settings, read and changed by the report's print routines and the preview's
    // alike; the names below are the report's own for the same values.
    TKXPreviewPrintSettings Print;

    // --- stored in the stream header ---
    TKXReportInfo ReportInfo;
    bool& ColorPrint = Print.ColorPrint;
    int32_t& mmPrintOffsetTop = Print.mmPrintOffsetTop; // thousandths of a millimetre
    int32_t& mmPrintOffsetLeft = Print.mmPrintOffsetLeft;
    TKXPageMode PageMode = kxReportPerReport;
    bool& Taoda = Print.Taoda;
    bool DoublePass = false;
    AnsiString PrinterName;
    uint16_t OptionWord = 0; // bit 0 AutoPageLength, bit 1 a second option

    // --- not stored ---
    AnsiString FileName; // the file last read; "Untitled" for a new report
    // The state of the file this report was last read from, or its designer window last wrote:
    // saving over a file that another program changed since asks first. Another report reading
    // the same file (another window, a preview) has its own.
    TKXFileStamp FileStamp;
    // The layout or the prepared pages changed since the last save; the designers set and
    // clear it. A change made in the designer also marks the design as changed.
    bool Modified = false;
    bool DesignChanged = false;
    bool ErrorFlag = false;
    AnsiString ErrorText;
    // The last read met damage and repaired it (sizes limited, objects kept with what could be
    // read, records skipped): the layout is open, and the error text lists the repairs, one
    // line each ended by a carriage return.
    bool LoadDamaged = false;
    // The repairs of the last read alone, one line each ended by a carriage return (the error
    // text also names the missing add-in classes).
    AnsiString LoadNotes;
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
    // Clear, then the settings of a new layout: colour print, no overlay, no print offsets, no
    // options, no title, Nulls kept, the file name "Untitled" and the application's default
    // text styles.
    void NewReport();
    // "Default Printer" selects printer list entry 0, "Virtual Printer" entry 1, another name the
    // entry of that name (entry 0 when there is none); an empty name does nothing.
    void SelectPrinter(const AnsiString& name);
    // Moves the report to printer list entry `newIndex` and gives every report page its own
    // paper again; true. When the printer refuses, the error box "所选打印机错误" shows, the
    // entry `oldIndex` comes back and the answer is false.
    bool ChangePrinter(int oldIndex, int newIndex);
    // Per-report print settings kept between runs (core/engine/report_settings.h).
    TKXSaveReportOptions SaveReportOptions;
    // Replace the automatic settings storage when set.
    std::function<void(TKXReport*)> OnLoadReportSetting, OnSaveReportSetting;

    // --- the report stream ---
    virtual void LoadFromStream(TStream& stream);
    // Writes at the stream's position, which every caller leaves at 0.
    virtual void SaveToStream(TStream& stream);
    // False (and an empty report) when the file does not exist.
    bool LoadFromFile(const AnsiString& fileName);
    // LoadFromStream over the bytes of the file `fileName`, read earlier: a file that holds no
    // report (empty, or not beginning with the report's magic) is refused by a message that
    // names it.
    void LoadFromFileBytes(TStream& stream, const AnsiString& fileName);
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
    QWidget* ProgressWindow() override { return FProgressForm ? FProgressForm->Window() : nullptr; }
    void RequestStop() override {
        Terminated = true;
        DialogStopFlag = true;
    }
    int CurrentPageNo() const override { return CurPageNo; }
    int TotalPages() const override { return TotalPagesCount; }
    TKXView* CurrentObject() const override { return FCurrentObject; }
    std::vector<TKXView*> HookList() const override { return Hooks; }

    // --- the build driver (core/engine/report_build.cpp) ---
    // Builds the prepared pages in one or two passes around a saved copy of the layout; true
    // when no error was recorded. A call during a build of the same report answers false.
    bool PrepareReport() override;
    // One pass: compiles and starts the script in the first, then forms every page.
    virtual void BuildPass(bool firstPass, bool finalPass);
    // Tells the progress handler, then the preview of a background build or else the progress
    // window, of page `pageNo`, and pumps messages (a cancel sets Terminated meanwhile).
    void ReportProgress(int pageNo, bool forced);
    // The progress window of a build, print or export (when one is installed); freed at its end.
    void CreateProgressForm();
    void FreeProgressForm();
    TKXProgressWindow* ProgressForm() const { return FProgressForm.get(); }
    script::Program& Program() const { return *FProgram; }
    // The engine forming the current report page, for the script's page methods; null between.
    TKXPageEngine* CurrentEngine = nullptr;
    bool Building() const { return FBuilding; }
    TKXDataset* Dataset = nullptr; // the master records of a report of type kxrtMultiple
    int ReportType = 0;            // kxrtSimple 0, kxrtMultiple 1
    // How prepared pages keep their object streams, and whether a worker thread compresses them.
    TKXCompressLevel CompressLevel = kxzcFastest;
    bool CompressThread = false;
    bool ShowProgress = true;
    bool FinalPassFlag = true;
    bool DialogStopFlag = false;
    bool Built = false;          // the prepared pages come from a build, not from a file
    int32_t ExtraPageLength = 0; // screen pixels added when the last page is cut to its content
    double BuildDate = 0, BuildTime = 0, BuildDateTime = 0;
    std::function<void(TKXReport*)> OnBeginDoc, OnEndDoc;
    // Published for the script's main block, which may assign its procedures to them.
    TNotifyEvent OnScriptBeginReport, OnScriptEndReport;
    std::function<void(int pageNo)> OnProgress;
    // Shows the report's error texts (a failed build, a layout that cannot be read) instead of
    // the error box; tests and hosts without a screen set it.
    std::function<void(const AnsiString&)> OnShowError;

    // --- preview and print (core/engine/report_operations.cpp) ---
    // Builds, then opens the installed preview window on the pages; with ThreadPrepareReport on
    // and no host Preview, opens the window at once and builds inside its message loop, the
    // window showing the pages as they are made.
    void ShowReport();
    void ShowPreparedReport();
    bool ThreadPrepareReport = true;
    bool ModalPreview() const override { return FModalPreview; }
    void SetModalPreview(bool value) { FModalPreview = value; }
    TKXReportPreviewSettings PreviewSettings;
    TKXPreviewZoom InitialZoom() const override { return PreviewSettings.InitialZoom; }
    TKXPreviewButtons PreviewButtons() const override { return PreviewSettings.PreviewButtons; }
    bool MDIPreview() const override { return PreviewSettings.MDIPreview; }
    bool ModifyPrepared() const override { return PreviewSettings.ModifyPrepared; }
    AnsiString PreviewInitialDir() const override { return PreviewSettings.PreviewInitialDir; }
    // Rulers and page border of the preview windows the report opens; each takes a copy.
    TKXPreviewOptions PreviewOptions;
    // Replaces the preview window's Save dialog when set.
    std::function<void(TObject* report)> OnPreviewSaveReportEvent;
    // A click on an object of a prepared page in the preview.
    TKXPreviewClickEvent OnObjectClick;
    std::function<void(TObject* report)> PreviewSaveEvent() const override {
        return OnPreviewSaveReportEvent;
    }
    TKXPreviewClickEvent ObjectClickEvent() const override { return OnObjectClick; }
    bool InFirstPass() const override { return DoublePass && !FinalPassFlag; }
    bool AutoPageLength() const override { return GetOption(0); }
    // A preview the host placed itself: ShowReport builds first and shows the pages there.
    QPointer<TKXCustomPreview> Preview;
    // Releases the previous preview from the report and keeps `preview` (not yet bound to it).
    void SetPreview(TKXCustomPreview* preview);
    // The preview that a build reports its pages to; null when none, or once it was destroyed.
    QPointer<TKXCustomPreview> WorkingPreview;
    // A preview window opened on the report; it is freed with the report if still open.
    void AdoptPreviewWindow(QWidget* window) { FPreviewWindows.Add(window); }
    // The print dialog (unless switched off), the build and the print. False when nothing was
    // printed: the print dialog was closed without printing, there is no printer, the build failed
    // or was cancelled, there was nothing to print or the print was cancelled in its progress
    // window; a device that could not take the document raises (TKXCustomPrinter::EndDoc).
    bool PrintReport();
    // The print dialog (or its choices taken unseen) into `choice` and the print settings; false
    // without an installed printer or when the user cancelled.
    bool RunPrintDialog(TKXPrintChoice& choice);
    // Prints the prepared pages named by `pageNumbers` ("1-3,5"; empty for all), `pageSet` 0 all,
    // 1 odd page numbers only, 2 even ones only; copies collated or each page repeated.
    void PrintPreparedReport(const AnsiString& pageNumbers, int copies, bool collate, int pageSet) override;
    // The same; false when nothing was printed or the print was cancelled.
    bool PrintPrepared(const AnsiString& pageNumbers, int copies, bool collate, int pageSet);

    // --- designing (core/engine/report_designing.cpp) ---
    // The designer window class of the report's kind (a TKXReportDesigner); null when none is
    // installed. New reports take KXDesignerClass.
    const TClassInfo* DesignerClass = KXDesignerClass;
    bool AllowDesign = true;        // the preview's design command may open the designer
    bool Designing = false;         // a designer window is open on the report
    uint8_t ModifyPreparedFlag = 0; // the prepared-page toolbar's state, kept between page edits
    // The designer window open on the report, as its objects see it; null when none.
    TKXViewDesigner* OpenDesigner = nullptr;
    // Opens a designer window of DesignerClass modally on the report; true when it closed with
    // OK. Without a designer class nothing opens and the answer is false.
    virtual bool DesignReport();
    // The designer opened from the preview: the report is built again when the window closed
    // with OK and the design changed (true); otherwise the design is put back as it was.
    bool DesignFromPreview() override;
    // One prepared page edited in the designer in place of the design, which is put back
    // afterwards. Always false.
    bool EditPreparedPage(int index) override;
    bool PagesBuilt() const override { return Built; }

    // --- TKXPreviewReport: what the preview window asks of the report ---
    TKXEndPages& EndPages() override { return *FEndPages; }
    TKXPreviewPrintSettings& PrintSettings() override { return Print; }
    // The report's settings into its own section of the settings store.
    void SaveReportSetting() override { SaveReportOptions.SaveReportSetting(*this, {}); }
    void ExportTo(TKXCustomExportFilter* filter, const AnsiString& fileName) override;
    void PageSetupApplied(const TKXPageSetting& setting, int oldPrinter, int newPrinter) override;
    bool& ShowPrintDialog = Print.ShowPrintDialog;
    int& DefaultCopies = Print.DefaultCopies;
    bool& DefaultCollate = Print.DefaultCollate;
    // Percent; with FitPaperSize (-1 for none) every page is scaled to that paper instead.
    int& PrintScale = Print.PrintScale;
    std::function<void(TKXReport*)> OnPrintReportEvent;
    // After each printed page (0-based index, which the handler may move); `newJob` ends the job.
    std::function<void(int& pageIndex, bool& newJob)> OnEndPrintPage;

    // --- name resolution (core/engine/name_resolution.cpp) ---
    // The host's answer to a name, asked before anything else in expressions and scripts; a
    // value left Unassigned is no answer.
    std::function<void(const AnsiString& name, Variant& value)> OnGetValue;
    // Asked for a function that no function library knows.
    std::function<void(const AnsiString& name, std::span<const Variant> args, Variant& value, bool& found)>
        OnUserFunction;
    // Asked for a script identifier or assignment that nothing else answers.
    std::function<void(std::string_view name, Variant& value, script::ScriptArgs& args, bool& done)>
        OnScriptGetValue;
    std::function<void(std::string_view name, const Variant& value, script::ScriptArgs& args, bool& done)>
        OnScriptSetValue;
    Variant Value;                // the value of the last expression an object evaluated
    AnsiString CurrentExpression; // the expression an object evaluates
    bool DictionaryExpressionFlag = false;
    // The parser's name handler: the host, the dictionary and data fields, system names, the
    // process-wide and the report's variables, dotted object paths, the name as an expression.
    void GetNameValue(const AnsiString& name, Variant& value);
    // GetNameValue for an expression that is one name, given what was found for it before.
    void GetBoundNameValue(const AnsiString& name, TKXNameBinding& binding, Variant& value);
    // The parser's function handler: the function libraries, then OnUserFunction.
    void CallFunction(const AnsiString& name, std::span<const Variant> args, Variant& value, bool& found);
    // One bracketed expression of an object's text, formatted by the object's display format
    // (or the one written after the expression) and HideZeros; its value stays in Value.
    AnsiString EvaluateForObject(TKXView* view, const AnsiString& expression);
    // A data field read for an object; formatted when the object's format is typed or `format`.
    AnsiString FieldToText(TKXView* view, TKXDataset& dataset, const AnsiString& field, bool format);
    // --- the report's script properties (core/engine/script_binding.cpp) ---
    // "APPENDBLANKING" (read only) and the print offsets "SPPRINTOFFSETLEFT" and
    // "SPPRINTOFFSETTOP" in whole screen pixels; the name comes in upper case.
    bool GetPropValue(const AnsiString& name, const script::ScriptArgs& args, Variant& value) override;
    bool SetPropValue(const AnsiString& name, const Variant& value) override;

    // --- name resolution for scripts (core/engine/name_resolution.cpp) ---
    // The script program's value and assignment handlers.
    void ScriptGetValue(std::string_view name, Variant& value, script::ScriptArgs& args, bool& done);
    void ScriptSetValue(std::string_view name, const Variant& value, script::ScriptArgs& args, bool& done);
    // "_KX_Page", "_KX_TotalPages", "_KX_Line", the build date and time, "Value"; false for
    // other names.
    bool SystemVariable(const AnsiString& name, Variant& value);
    // A system name, then a process-wide variable, then a report variable.
    bool SystemOrVariableValue(const AnsiString& name, Variant& value);
    // "STOPREPORT", "NEWPAGE", "SHOWBAND", "FINALPASS", ...; false for other names.
    bool ReportMethod(std::string_view name, script::ScriptArgs& args, Variant& value);
    bool ScriptFunction(std::string_view name, script::ScriptArgs& args, Variant& value);
    // A unit the script uses: the file of that name with ".pas" in the program's folder.
    void ScriptUnitSource(std::string_view unitName, AnsiString& source, bool& done);
    // Objects the script made with KXCreateObject or KXCreateBand and never placed on a page
    // are freed; placed ones belong to their page.
    void FreeUnplacedScriptObjects();
    // An expression of the current object failed: the error names the report, the object and its
    // text, and the build stops.
    void CalculationError(const AnsiString& message);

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
    // Data sources the report reads besides those of its owner.
    std::vector<TKXDataset*> Datasets;
    TKXVariables Variables;

    // The prepared pages of the build; they reach the report through its prepared side.
    TKXEndPages& EndPages() const { return *FEndPages; }
    // The build's events: around each band, the permission to print one, and a page formed by
    // the handler itself (with the script's band functions) instead of the engine.
    std::function<void(TKXBand*band)> OnBeginBand, OnEndBand;
    std::function<void(TKXBand* band, bool& print)> OnBeforePrintBand;
    std::function<void(TKXReportPage* page)> OnManualBuild;
    // An object's filled lines before it is written (the handler may change them), and the
    // object once it was placed.
    std::function<void(TStrings& lines, TKXView* view)> OnBeforePrint;
    std::function<void(TKXView* view)> OnAfterPrint;
    // A cross-tab row starts its columns; each column's width, in screen pixels, may be changed.
    std::function<void(TKXBand* band)> OnBeginColumn;
    std::function<void(int column, int& width)> OnPrintColumn;
    // A prepared page is opened, and a design page's output on it ends (the page counter).
    std::function<void(int pageNo)> OnBeginPage, OnEndPage;
    // The dispatchers of these events; filled copies of objects fire no object events.
    void DoBeforePrint(TStrings& lines, TKXView* view);
    void DoAfterPrint(TKXView* view);
    void DoBeginColumn(TKXBand* band);
    // `width` in thousandths of a millimetre.
    void DoPrintColumn(int column, int32_t& width);
    // The report's OnEndPage, then the design page's.
    void DoEndPage(TKXReportPage& page, int pageNo);
    TKXParser& Parser() const { return *FParser; }
    // The data source of that name (component name or alias), ignoring case; null when none.
    TKXDataset* FindDataset(const AnsiString& name) const;
    // Evaluates an expression for the build; the value of a name comes from GetNameValue.
    Variant Calc(const AnsiString& expression);
    // Records a build error: the text is kept, followed by the layout and, when known, the
    // object it is about, and the build stops.
    void SetBuildError(const AnsiString& text, const TKXView* about = nullptr);
    // The same for an error raised while the pages form: a script's error in the script's
    // form, with its code and position, any other with its own message.
    void SetBuildError(const std::exception& error, const TKXView* about = nullptr);
    // The name the user knows this layout by: its title, else its file's name (a stored
    // layout's name stands in for it), else the component's name.
    AnsiString LayoutName() const;
    // Resets what a build must never carry over from the previous one: the error, the stop,
    // the page counter and the page total (a one-pass build has no total of its own).
    void BeginBuild();

    // --- TKXFunctionReport ---
    Variant ComponentPropValue(const AnsiString& path, const AnsiString& propName) override;
    bool FieldIsNull(const AnsiString& name) override;
    // Blank rows are being appended, also while a memo shown on them fills its text.
    bool AppendingBlank() const override { return AppendingBlankFlag || FBlankRowMemoFill; }
    bool CollectingAggregates() const override { return CollectingAggregatesFlag; }
    TKXAggregateBand* AggregateBand() override;
    TKXAggregateBand* CurrentBand() override;
    int CurrentColumnNumber() const override { return CrossColumn; }

    // The first object of any page with that name, ignoring case; null when none.
    TKXView* FindObject(const AnsiString& name) const;
    // A field reference resolved as memo fields are (KXGetDatasetAndField: form-qualified
    // names, quoted field names, aliases): the data source or null, the real field name or empty.
    void ResolveField(const AnsiString& text, TKXDataset*& dataset, AnsiString& field);
    void SetCurrentObject(TKXView* view) { FCurrentObject = view; }

    // The first band of that type in the build in progress; null outside a build. Defined with
    // the page engine.
    TKXBand* BuildBandOfType(int type) const;
    // Hand what the report draws to the export run in progress, if any. Defined with the
    // export driver.
    void ExportTextLine(const TRect& drawRect, int x, int y, const AnsiString& text, TKXView* view);
    void ExportDecodedPage(TKXPreparedPage& page);

  protected:
    // After the component was read from its form: reads the held "ReportData" layout.
    void Loaded() override;
    // Run after every stream read; the report's saved print settings apply here.
    virtual void LoadReportSetting() { SaveReportOptions.LoadReportSetting(*this, {}); }

  private:
    class ViewSide;
    // A script's error as the build shows it; empty for an error that did not come from a script.
    AnsiString BuildErrorText(const std::exception& error) const;
    class PreparedSide;
    class DictionarySide;

    std::unique_ptr<TKXPages> FPages;
    std::unique_ptr<DictionarySide> FDictionarySide;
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
    bool FModalPreview = true;
    std::unique_ptr<TKXProgressWindow> FProgressForm;
    std::unique_ptr<TKXPrinter> FOwnPrinter; // made by ReportPrinter once threads run
    std::unique_ptr<QTimer> FBuildTimer;     // starts the background build of ShowReport
    bool BackgroundBuild() const { return ThreadPrepareReport && WorkingPreview; }
    void StartBackgroundBuild();
    void ShowProgressForPass();
    void EndBuildNotifications();
    void CloseCancelledPreview();
    bool FPreviewBuilding = false;   // the working preview was told that a build started
    AnsiString FNameUnderEvaluation; // a name read as an expression that asks for itself
    bool FBracketExpansion = false;  // an object expands its bracketed text
    bool FBlankRowMemoFill = false;  // a memo fills on a blank row with AppendingBlankFlag off
    std::vector<std::unique_ptr<TKXCustomView>> FScriptObjects; // made by the script, not yet placed

    // Name resolution steps (core/engine/name_resolution.cpp).
    bool DictionaryValue(const AnsiString& name, Variant& value);
    bool ObjectPathValue(const AnsiString& name, Variant& value);
    TObject* FirstPathObject(const AnsiString& name);
    void EvaluateName(const AnsiString& name, Variant& value);
    void HideZero(TKXReportView* view);
    bool ScriptNameValue(std::string_view name, script::ScriptArgs& args, Variant& value);
    bool ScriptFieldValue(const AnsiString& name, Variant& value);
    bool ReportAssignment(std::string_view name, const Variant& value, script::ScriptArgs& args);
    Variant KeepScriptObject(std::unique_ptr<TKXCustomView> created);

    // Build driver steps (core/engine/report_build.cpp).
    void RunPasses();
    void StartScript();
    // The report pages' engines while RunPasses runs: they keep the first pass's links for the
    // final pass.
    TKXBuildEngines* FBuildEngines = nullptr;
    TKXCustomPage* FCurrentPage = nullptr;
    TKXView* FCurrentObject = nullptr;

    void BeginStreamRead();
    void ReadHeader(TStream& stream, uint16_t version);
    void WriteHeader(TStream& stream);
    void ReadPageData(TStream& stream, uint16_t version);
    void ShowWrongMagic(const AnsiString& fileName, int64_t size);
    // The file LoadFromFileBytes reads; empty for other streams.
    AnsiString FReadingFile;
    // The engine's error box with the caption "错误", or OnShowError when it is set.
    void ShowErrorBox(const AnsiString& text);
    // The magic text of a stream or template; empty when its stored length runs past the end.
    static AnsiString ReadMagic(TStream& stream);

    // Last, so that the windows go before the pages they show.
    TKXOwnedWindows FPreviewWindows;
};

// The report that last loaded, saved or built; null when none or when it was destroyed.
extern TKXReport* KXCurrentReport;

// The messages of a stream read.
AnsiString KXMissingClassesMessage(const AnsiString& names);
// Why the file `fileName` of `size` bytes holds no report: it is empty, or it is no report file
// (the engine's "不是Kalvexitronia报表文件！" with the file's name).
AnsiString KXNotAReportFileMessage(const AnsiString& fileName, int64_t size);
