/*
 * Ties a report's parts together: it owns the design pages, dictionary, styles, script, parser and
 * prepared pages and carries calls between them. Three nested side classes hold a reference to the
 * report and present it to its objects, its dictionary and its prepared pages. The constructor
 * routes the callbacks of the parser and the script program back to the report. BeginBuild must
 * run before a build, because it clears the error state, counters and pages of the last one;
 * SetBuildError records a failure and sets Terminated. Other methods choose printers, look up
 * datasets and objects, and fire the host's events.
 */
#include "core/report/report.h"

#include "core/base/application.h"
#include "core/base/bracket_scanner.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/base/styles.h"
#include "core/base/units.h"
#include "core/datasource/component_lookup.h"
#include "core/datasource/dataset.h"
#include "core/datasource/dictionary.h"
#include "core/expr/amount_words.h"
#include "core/pages/band_view.h"
#include "core/printer/paper.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/measure.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/thread.h"
#include "platform/rtl/typinfo.h"
#include "platform/script/program.h"

#include <QMessageBox>

#include <cmath>

namespace {

// Besides being the name of a new report, this text is a marker: LayoutName compares the file name
// with it to tell that a report has no file yet.
constexpr int UntitledText = 47209;
constexpr int ErrorCaptionText = 47206;
constexpr int PrinterErrorText = 47210;
constexpr int ReportLineText = 47201; // "报表:"
constexpr int ObjectLineText = 47202; // "对象:"

const TTypeInfo& CompressLevelType() {
    static const TTypeInfo info =
        EnumTypeInfo("TKXCompressionLevel", {"kxzcNone", "kxzcFastest", "kxzcDefault", "kxzcMax"});
    return info;
}

const TTypeInfo& PreviewZoomType() {
    // The names stand in the order of the TKXPreviewZoom enumerators, so pzOnePage, the third
    // name, matches value 2. A new enumerator needs its name at the same position.
    static const TTypeInfo info =
        EnumTypeInfo("TKXPreviewZoom", {"pzDefault", "pzPageWidth", "pzOnePage", "pzTwoPages"});
    return info;
}

const TTypeInfo& PreviewButtonsType() {
    // The names follow the bit numbers of TKXPreviewButton: pbSave is bit 2, mask 4, and the nine
    // names together cover KXAllPreviewButtons, 0x1FF. `element` is static like `info`, so the
    // type the set is made from lives as long as the set type.
    static const TTypeInfo element =
        EnumTypeInfo("TKXPreviewButton", {"pbZoom", "pbLoad", "pbSave", "pbPrint", "pbFind", "pbPageSetup",
                                          "pbExit", "pbDesign", "pbSaveToXLS"});
    static const TTypeInfo info = SetTypeInfo("TKXPreviewButtons", element);
    return info;
}

const TTypeInfo& ReportTypeType() {
    static const TTypeInfo info = EnumTypeInfo("TKXReportType", {"kxrtSimple", "kxrtMultiple"});
    return info;
}

const TPropTable& ReportProperties() {
    using R = TKXReport;
    // Entries with lambdas reach values that sit inside nested settings such as PreviewSettings,
    // which a plain member pointer of the report cannot name.
    static const TPropTable table =
        PropertyTableBuilder<TKXReport>()
            .Property("ThreadPrepareReport", TypeInfo::Boolean(), &R::ThreadPrepareReport, &R::ThreadPrepareReport)
            .Default(true)
            .Property(
                "ModifyPrepared", TypeInfo::Boolean(), [](R& r) { return r.PreviewSettings.ModifyPrepared; },
                [](R& r, bool value) { r.PreviewSettings.ModifyPrepared = value; })
            .Default(false)
            .Property(
                "InitialZoom", PreviewZoomType(), [](R& r) { return r.PreviewSettings.InitialZoom; },
                [](R& r, TKXPreviewZoom value) { r.PreviewSettings.InitialZoom = value; })
            .Default(pzDefault)
            .Property(
                "PreviewButtons", PreviewButtonsType(), [](R& r) { return r.PreviewSettings.PreviewButtons; },
                [](R& r, TKXPreviewButtons value) { r.PreviewSettings.PreviewButtons = value; })
            .Default(KXDefaultPreviewButtons)
            .Property("ModalPreview", TypeInfo::Boolean(), &R::ModalPreview, &R::SetModalPreview)
            .Default(true)
            .Property(
                "MDIPreview", TypeInfo::Boolean(), [](R& r) { return r.PreviewSettings.MDIPreview; },
                [](R& r, bool value) { r.PreviewSettings.MDIPreview = value; })
            .Default(false)
            .Property("ShowProgress", TypeInfo::Boolean(), &TKXReport::ShowProgress, &TKXReport::ShowProgress)
            .Property(
                "PreviewInitialDir", TypeInfo::String(), [](R& r) { return r.PreviewSettings.PreviewInitialDir; },
                [](R& r, const AnsiString& value) { r.PreviewSettings.PreviewInitialDir = value; })
            .Property(
                "DefaultCopies", TypeInfo::Integer(), [](TKXReport& r) { return r.DefaultCopies; },
                [](TKXReport& r, int value) { r.DefaultCopies = value; })
            .Property(
                "DefaultCollate", TypeInfo::Boolean(), [](TKXReport& r) { return r.DefaultCollate; },
                [](TKXReport& r, bool value) { r.DefaultCollate = value; })
            .Property(
                "ShowPrintDialog", TypeInfo::Boolean(), [](TKXReport& r) { return r.ShowPrintDialog; },
                [](TKXReport& r, bool value) { r.ShowPrintDialog = value; })
            .Object(
                "SaveReportOptions", [](TKXReport& r) { return &r.SaveReportOptions; },
                [](TKXReport& r, TKXSaveReportOptions* value) {
                    // The report holds its options by value, so setting the property copies into
                    // them, and a null leaves them as they are.
                    if (value) r.SaveReportOptions.Assign(value);
                })
            .Object(
                "PreviewOptions", [](R& r) { return &r.PreviewOptions; },
                [](R& r, TKXPreviewOptions* value) {
                    if (value) r.PreviewOptions.Assign(value);
                })
            .Property("StoreInDFM", TypeInfo::Boolean(), &TKXReport::StoreInDFM, &TKXReport::StoreInDFM)
            .Property("ReportType", ReportTypeType(), &R::ReportType, &R::ReportType)
            .Default(0)
            .Property("CompressLevel", CompressLevelType(), &TKXReport::CompressLevel, &TKXReport::CompressLevel)
            .Default(kxzcFastest)
            .Property("CompressThread", TypeInfo::Boolean(), &TKXReport::CompressThread, &TKXReport::CompressThread)
            .Default(false)
            .Event("OnScriptBeginReport", TypeInfo::TNotifyEvent(), &TKXReport::OnScriptBeginReport,
                   &TKXReport::OnScriptBeginReport)
            .Event("OnScriptEndReport", TypeInfo::TNotifyEvent(), &TKXReport::OnScriptEndReport,
                   &TKXReport::OnScriptEndReport)
            .Build();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXReport, TKXCustomReport, ReportProperties)

TKXReport* KXCurrentReport = nullptr;

// The report as its objects see it. Memos and calc memos fill their texts through it while the
// report builds.
class TKXReport::ViewSide : public TKXViewReport, public TKXMemoReport, public TKXCalcMemoReport {
  public:
    // The report owns this object through FViewSide and the reference is not counted, so nobody
    // may keep the side longer than the report.
    explicit ViewSide(TKXReport& report) : FReport(report) {}
    int ReportState() const override { return FReport.State; }
    TKXViewDesigner* Designer() const override { return FReport.OpenDesigner; }
    TKXView* FindObject(const AnsiString& name) const override { return FReport.FindObject(name); }
    void SetCurrentObject(TKXView* view) override { FReport.SetCurrentObject(view); }
    TKXCustomPrinter* ReportPrinter() override { return &FReport.ReportPrinter(); }
    AnsiString ExpandExpression(TKXView* view, const AnsiString& expression) override;
    void SetExpanding(bool value) override { FReport.FBracketExpansion = value; }
    void DoBeforePrint(TStrings& lines, TKXView* view) override { FReport.DoBeforePrint(lines, view); }
    bool AppendingBlank() const override { return FReport.AppendingBlankFlag; }
    bool PrintAllObjects() const override { return FReport.Print.PrintAllObjects; }
    int PageCount() const override { return FReport.PageCount(); }
    TKXViewPage* GetPage(int index) const override { return FReport.GetPage(index); }
    TKXMemoReport* MemoSide() override { return this; }

    // --- TKXMemoReport ---
    TCanvas& MeasureCanvas() override { return ScreenMeasureCanvas(); }
    // Translation and evaluation are separate steps: the text returned here is what EvalPostfix
    // takes, so a memo can translate once and evaluate many times.
    AnsiString ToPostfix(const AnsiString& expression) override {
        return FReport.Parser().ToPostfix(expression);
    }
    Variant EvalPostfix(const AnsiString& postfix) override { return FReport.Parser().EvalPostfix(postfix); }
    void CalculationError(const AnsiString& message) override { FReport.CalculationError(message); }
    bool FinalPass() const override { return FReport.FinalPassFlag; }
    int CurrentPageNo() const override { return FReport.CurPageNo; }
    bool HookListEmpty() const override { return FReport.Hooks.empty(); }
    // A memo shown on blank rows fills with the flag off; the rows are still being appended.
    void SetAppendingBlank(bool value) override {
        // The two flags move in opposite directions: `false` clears AppendingBlankFlag and sets
        // FBlankRowMemoFill, which records that blank rows are still being appended while the memo
        // fills. `true` turns both back.
        FReport.AppendingBlankFlag = value;
        FReport.FBlankRowMemoFill = !value;
    }
    bool HasBeforePrint() const override { return bool(FReport.OnBeforePrint); }
    AnsiString FieldContents(TKXCustomMemoView& memo) override;
    void AssignBlobTo(TKXCustomMemoView& memo, TStrings& lines) override;
    void ExportTextLine(const TRect& rect, int x, TKXView* view, const AnsiString& line, int y) override {
        // The two signatures order their arguments differently: here x is followed by the view,
        // the line and y, while the report takes x, y, line, view.
        FReport.ExportTextLine(rect, x, y, line, view);
    }
    TKXTextStyles* TextStyles() override { return &FReport.TextStyles(); }

    // --- TKXCalcMemoReport ---
    bool DoublePass() const override { return FReport.DoublePass; }
    void SetValue(const Variant& value) override { FReport.Value = value; }
    AnsiString MoneyToChinese(Currency amount) override { return KXMoneyToChinese(amount); }

  private:
    TKXReport& FReport;
};

AnsiString TKXReport::ViewSide::ExpandExpression(TKXView* view, const AnsiString& expression) {
    return FReport.EvaluateForObject(view, expression);
}

AnsiString TKXReport::ViewSide::FieldContents(TKXCustomMemoView& memo) {
    // The memo holds its dataset under a more general type, so it is cast first. A memo with no
    // dataset, or with one of another kind, yields an empty text.
    auto* dataset = dynamic_cast<TKXDataset*>(memo.DataFieldDataset);
    return dataset ? FReport.FieldToText(&memo, *dataset, memo.DataFieldName, true) : AnsiString();
}

void TKXReport::ViewSide::AssignBlobTo(TKXCustomMemoView& memo, TStrings& lines) {
    // Without a usable dataset `lines` keeps its content; it is not cleared.
    if (auto* dataset = dynamic_cast<TKXDataset*>(memo.DataFieldDataset))
        dataset->AssignBlobTo(memo.DataFieldName, &lines);
}

// The report as its dictionary sees it: the data lookups of field names and the evaluation of
// variables through the report's own parser.
class TKXReport::DictionarySide : public TKXDictionaryReport {
  public:
    explicit DictionarySide(TKXReport& report) : FReport(report) {}
    TComponent* LookupOwner() const override { return FReport.Owner(); }
    // -1 stands for "no band is current", so callers must not use the result as a band type
    // without checking it.
    int CurrentBandType() const override { return FReport.CurBand ? int(FReport.CurBand->BandType) : -1; }
    TKXDataset* CurrentBandDataset() const override {
        return FReport.CurBand ? FReport.CurBand->Dataset : nullptr;
    }
    bool CurrentPageIsReportPage() const override {
        // A dialog page fails the cast, and so does a null current page; both answer false.
        return dynamic_cast<TKXReportPage*>(FReport.CurrentPage()) != nullptr;
    }
    TKXDataset* FirstMasterDataDataset() const override { return FirstBandDataset(kxbtMasterData); }
    TKXDataset* FirstCrossDataDataset() const override { return FirstBandDataset(kxbtCrossData); }
    TKXDataset* ReportDataset() const override { return FReport.Dataset; }
    bool DictionaryFieldName(const AnsiString&, const AnsiString&, AnsiString&) override { return false; }
    TKXDataset* FindDictionaryDataset(const AnsiString& name) override {
        // The report's own search has priority; the dictionary is asked directly when that search
        // finds nothing.
        if (TKXDataset* dataset = FReport.FindDataset(name)) return dataset;
        AnsiString shown;
        return FReport.Dictionary().FindDataSet(name, FReport.Owner(), shown);
    }
    void SetBuildError(const AnsiString& text) override { FReport.SetBuildError(text); }
    bool ConvertsNulls() const override { return FReport.ConvertNulls; }
    TKXVariables& ReportVariables() override { return FReport.Variables; }
    TKXParser& ExpressionParser() override { return FReport.Parser(); }
    bool DictionaryExpression() const override { return FReport.DictionaryExpressionFlag; }
    void SetDictionaryExpression(bool value) override { FReport.DictionaryExpressionFlag = value; }
    TKXDataDictionary* DataDictionary() const override { return nullptr; }

  private:
    TKXReport& FReport;

    TKXDataset* FirstBandDataset(int type) const {
        // Null both when the build has no band of this type and when the band has no dataset;
        // callers cannot tell the two apart.
        TKXBand* band = FReport.BuildBandOfType(type);
        return band ? band->Dataset : nullptr;
    }
};

// The report as its prepared pages see it.
class TKXReport::PreparedSide : public TKXPreparedReport {
  public:
    explicit PreparedSide(TKXReport& report) : FReport(report) {}
    TKXViewReport* ViewReport() override { return FReport.ViewReport(); }
    TKXPrinter& Printer() override { return FReport.ReportPrinter(); }
    AnsiString PrinterName() override { return FReport.PrinterName; }
    void SelectPrinter(const AnsiString& name) override { FReport.SelectPrinter(name); }
    TKXCompressLevel CompressLevel() const override { return FReport.CompressLevel; }
    bool CompressThread() const override { return FReport.CompressThread; }
    void SetCompressThread(bool value) override { FReport.CompressThread = value; }
    bool Built() const override { return FReport.Built; }
    void SetBuilt(bool value) override { FReport.Built = value; }
    TKXReportInfo& ReportInfo() override { return FReport.ReportInfo; }
    TStrings& Script() override { return FReport.Script(); }
    void CompileScript() override { FReport.Program().Compile(); }
    TKXScriptEventSource* ScriptProgram() override { return FReport.ScriptProgram(); }
    void BeginPage() override {
        // The report's handler runs before the page's own. CurPageNo is read again for the second
        // call, so a change made by the first handler is seen by the second. A dialog page, or no
        // current page, gets the report's event alone.
        if (FReport.OnBeginPage) FReport.OnBeginPage(FReport.CurPageNo);
        auto* page = dynamic_cast<TKXReportPage*>(FReport.CurrentPage());
        if (page && page->OnBeginPage) page->OnBeginPage(FReport.CurPageNo);
    }
    // The host's preview no longer shows pages that are gone.
    void ForgetPreview() override {
        if (FReport.Preview) FReport.Preview->Connect(nullptr);
    }
    void ExportPageContent(TKXPreparedPage& page) override { FReport.ExportDecodedPage(page); }
    bool PrintsAtFullScale() const override {
        // Both conditions are needed: a scale of 100 percent still does not count as full scale
        // when a fit paper is chosen. FitPaperSize starts at -1, meaning none, so 100 with -1
        // gives true and 100 with 0 gives false.
        return FReport.PrintScale == 100 && FReport.Print.FitPaperSize < 0;
    }
    int32_t PrintOffsetLeft() const override { return FReport.mmPrintOffsetLeft; }
    int32_t PrintOffsetTop() const override { return FReport.mmPrintOffsetTop; }
    // The state is stored in one byte, so it must lie between 0 and 255.
    void SetReportState(int state) override { FReport.State = uint8_t(state); }
    // This is the prepared side's own current page, set through SetCurrentPage. It is separate
    // from the report's CurrentPage(), which BeginPage above uses.
    TKXViewPage* CurrentPage() const override { return FCurrent; }
    void SetCurrentPage(TKXViewPage* page) override { FCurrent = page; }

  private:
    TKXReport& FReport;
    TKXViewPage* FCurrent = nullptr;
};

// Members are initialised in the order the class declares them, not in the order written here. The
// dictionary takes FDictionarySide and the prepared pages take FPreparedSide, so both sides must
// be declared before their users. The sides may be made from a half-built report because their
// constructors do no more than store the reference.
TKXReport::TKXReport(TComponent* AOwner)
    : TKXCustomReport(AOwner), FileName(KXLoadText(UntitledText)), FPages(std::make_unique<TKXPages>(*this)),
      FDictionarySide(std::make_unique<DictionarySide>(*this)),
      FDictionary(std::make_unique<TKXDictionary>(FDictionarySide.get())),
      FTextStyles(std::make_unique<TKXTextStyles>(this)), FScript(std::make_unique<TStringList>()),
      FViewSide(std::make_unique<ViewSide>(*this)), FPreparedSide(std::make_unique<PreparedSide>(*this)),
      FEndPages(std::make_unique<TKXEndPages>(*FPreparedSide)), FParser(std::make_unique<TKXParser>()) {
    FParser->Report = this;
    // The callbacks capture `this` without owning it; that holds because the report owns the
    // parser and the program that keep them.
    FParser->OnGetValue = [this](const AnsiString& name, Variant& value) { GetNameValue(name, value); };
    FParser->OnGetBoundValue = [this](const AnsiString& name, TKXNameBinding& binding, Variant& value) {
        GetBoundNameValue(name, binding, value);
    };
    FParser->OnFunction = [this](const AnsiString& name, std::span<const Variant> args, Variant& value,
                                 bool& found) { CallFunction(name, args, value, found); };
    FProgram = std::make_unique<script::Program>();
    // The event source is built on the program object, so FProgram has to exist first and must not
    // be replaced on its own afterwards.
    FEventSource = std::make_unique<TKXProgramEventSource>(*FProgram);
    // `done` is handed on by reference in all three script callbacks, so the report's method tells
    // the program whether it dealt with the request.
    FProgram->OnGetValue = [this](script::Program&, std::string_view name, Variant& value,
                                  script::ScriptArgs& args,
                                  bool& done) { ScriptGetValue(name, value, args, done); };
    FProgram->OnSetValue = [this](script::Program&, std::string_view name, const Variant& value,
                                  script::ScriptArgs& args,
                                  bool& done) { ScriptSetValue(name, value, args, done); };
    FProgram->OnGetUnitSource = [this](std::string_view unitName, AnsiString& source, bool& done) {
        ScriptUnitSource(unitName, source, done);
    };
}

TKXReport::~TKXReport() {
    // The preview goes first, so that it lets go of the report while the pages it shows still
    // exist. The clearing below is done in the body because members are destroyed after it, and
    // the pages can still reach the dictionary, the sides and the printer here.
    if (Preview) Preview->ReleaseReport();
    FreeUnplacedScriptObjects();
    FEndPages->Clear();
    FPages->Clear();
    // Another report may have become the current one since, and its pointer must stay.
    if (KXCurrentReport == this) KXCurrentReport = nullptr;
}

void TKXReport::SetScript(const TStrings& lines) {
    // Copies the lines; compiling is a separate step, which the prepared side starts through
    // CompileScript.
    FScript->Assign(&lines);
}

bool TKXReport::GetOption(int index) const {
    // Bits 0 and 1 are the options in use. The range test comes before the shift, since shifting
    // by a negative or too large index is undefined; any other index reads as false.
    return (index == 0 || index == 1) && (OptionWord & (1u << index)) != 0;
}

void TKXReport::SetOption(int index, bool value) {
    if (index != 0 && index != 1) return;
    // With OptionWord 3, SetOption(1, false) makes bit 2 and leaves 1. The remaining bits of the
    // word are kept, and the casts bring the int result of the bit operations back to 16 bits.
    const uint16_t bit = uint16_t(1u << index);
    OptionWord = value ? uint16_t(OptionWord | bit) : uint16_t(OptionWord & ~bit);
}

void TKXReport::Clear() {
    // Empties the design alone: the file name, title, option word and prepared pages are left as
    // they were. NewReport resets the first three afterwards.
    FPages->Clear();
    FDictionary->Clear();
    FScript->Clear();
    FTextStyles->Clear();
    DoublePass = false;
}

void TKXReport::NewReport() {
    Clear();
    ColorPrint = true;
    Taoda = false;
    mmPrintOffsetTop = mmPrintOffsetLeft = 0;
    FileName = KXLoadText(UntitledText);
    OptionWord = 0;
    ReportInfo.Title.clear();
    ConvertNulls = false;
    // Clear has already emptied the styles, so without an application object, or without styles in
    // it, a new report starts with none.
    if (KXApplicationInstance && KXApplicationInstance->TextStyles())
        FTextStyles->Assign(KXApplicationInstance->TextStyles());
}

// Once threads of the engine run, a report prints on a printer of its own, so that reports on
// several threads do not share one printer's job and settings.
TKXPrinter& TKXReport::ReportPrinter() {
    // Once made, the own printer is used for the rest of the report's life, whatever IsMultiThread
    // says later. Until then the shared printer is returned, so callers should ask again instead
    // of keeping the reference.
    if (FOwnPrinter) return *FOwnPrinter;
    if (!IsMultiThread()) return KXPrinter();
    FOwnPrinter = std::make_unique<TKXPrinter>();
    // The printer is chosen before its settings are read, because ReadDevMode works on the
    // selected one. Index 0 is also what SelectPrinter uses for "Default Printer".
    FOwnPrinter->SetPrinterIndex(0);
    FOwnPrinter->ReadDevMode();
    return *FOwnPrinter;
}

void TKXReport::SelectPrinter(const AnsiString& name) {
    // An empty name means no choice was stored, and the present printer stays.
    if (name.empty()) return;
    // Index 0 serves "Default Printer" directly and also any name that is not installed: IndexOf
    // then gives -1, and max(0, -1) is 0.
    int index = 0;
    if (name == "Virtual Printer")
        index = KXVirtualPrinterIndex;
    else if (name != "Default Printer")
        index = std::max(0, KXPrinterList().Printers.IndexOf(name));
    ReportPrinter().SetPrinterIndex(index);
    // Keeps the name that was asked for, even when the lookup fell back to index 0. It is set
    // after the switch, so an exception there leaves the old name.
    PrinterName = name;
}

// Every report page takes its own paper again on the new printer.
bool TKXReport::ChangePrinter(int oldIndex, int newIndex) {
    // Switches the printer, takes its name from the list and then has every report page apply its
    // own size, bin and orientation again. The printer must come first, since the papers are
    // looked up on it. Dialog pages have no paper and are skipped.
    auto select = [this](int index) {
        ReportPrinter().SetPrinterIndex(index);
        PrinterName = KXPrinterList().Printers.Strings(index);
        for (int i = 0; i < FPages->Count(); ++i)
            if (auto* page = dynamic_cast<TKXReportPage*>(FPages->Pages(i)))
                page->ChangePaper(page->PageSize, page->PageWidth, page->PageHeight, page->PageBin,
                                  page->PageOrientation);
    };
    try {
        select(newIndex);
        return true;
    } catch (const Exception&) {
        ShowErrorBox(KXLoadText(PrinterErrorText));
        // Runs the whole sequence for the old index, since the failed attempt may have switched
        // the printer and some pages already. This call stands outside the try block, so an
        // exception from it reaches the caller.
        select(oldIndex);
        return false;
    }
}

TKXViewReport* TKXReport::ViewReport() {
    return FViewSide.get();
}

TKXView* TKXReport::FindObject(const AnsiString& name) const {
    // Pages are searched in build order and the first match wins, so of two objects with the same
    // name on different pages the one on the earlier page is returned.
    for (int i = 0; i < FPages->Count(); ++i)
        if (TKXView* view = FPages->Pages(i)->FindObject(name)) return view;
    return nullptr;
}

void TKXReport::ShowErrorBox(const AnsiString& text) {
    // A host handler replaces the box entirely. When nobody can answer, the text is passed on
    // without a dialog, because a modal box would wait for a click that does not come.
    if (OnShowError) {
        OnShowError(text);
        return;
    }
    if (NoOneCanAnswer()) return ReportUnseenMessage(KXLoadText(ErrorCaptionText), text);
    // Engine texts are code page 936 bytes, while Qt wants Unicode, so caption and message are
    // converted here.
    QMessageBox box(QMessageBox::Critical, cp936::ToUnicode(KXLoadText(ErrorCaptionText)),
                    cp936::ToUnicode(text), QMessageBox::Ok);
    ShowModalDialog(box);
}

AnsiString TKXReport::ReadMagic(TStream& stream) {
    const uint16_t length = KXReadWord(stream);
    // The length is checked against the rest of the stream before any memory is taken. A length of
    // 20 with 12 bytes left returns an empty text, with the stream just behind the length word. A
    // stored length of 0 also gives an empty text, so the result does not tell the two apart.
    if (stream.Size() - stream.Position() < length) return {};
    AnsiString magic(length, '\0');
    if (length > 0) stream.ReadBuffer(magic.data(), length);
    return magic;
}

// --- the build side ------------------------------------------------------------------------------

// The report's own list first, then the data sources its owner (the form or dialog that holds
// the report) owns, as a layout names them by their component names, then the dictionary's
// names ("Form.Component" and dataset aliases).
TKXDataset* TKXReport::FindDataset(const AnsiString& name) const {
    // Names compare without regard to case. An empty alias is excluded, since otherwise an empty
    // search name would match every dataset that has no alias.
    auto matches = [&name](TKXDataset* dataset) {
        return AnsiSameText(dataset->Name(), name) ||
               (!dataset->AliasName().empty() && AnsiSameText(dataset->AliasName(), name));
    };
    for (TKXDataset* dataset : Datasets)
        if (matches(dataset)) return dataset;
    // A report may have no owner. Only the components the owner holds directly are looked at, not
    // those nested further down.
    if (TComponent* owner = Owner())
        for (int i = 0; i < owner->ComponentCount(); ++i)
            if (auto* dataset = dynamic_cast<TKXDataset*>(owner->Components(i)); dataset && matches(dataset))
                return dataset;
    AnsiString shown;
    return Dictionary().FindDataSet(name, Owner(), shown);
}

Variant TKXReport::Calc(const AnsiString& expression) {
    // Names and functions inside the expression come back to this report through the callbacks set
    // in the constructor.
    return FParser->CalcText(expression);
}

Variant TKXReport::ComponentPropValue(const AnsiString& path, const AnsiString& propName) {
    return KXGetComponentPropValue(Owner(), path, propName);
}

void TKXReport::ResolveField(const AnsiString& text, TKXDataset*& dataset, AnsiString& field) {
    // The dataset is reset first, so after a failed lookup the caller sees null and not a value
    // left from before. `field` is not reset here.
    dataset = nullptr;
    KXGetDatasetAndField(*FDictionarySide, text, dataset, field);
}

bool TKXReport::FieldIsNull(const AnsiString& name) {
    TKXDataset* dataset = nullptr;
    AnsiString field;
    ResolveField(name, dataset, field);
    // False has two meanings: the field holds a value, or the name did not resolve to a dataset
    // and field. A caller that must tell them apart has to use ResolveField.
    return dataset && !field.empty() && dataset->FieldIsNull(field);
}

TKXAggregateBand* TKXReport::AggregateBand() {
    return AggregateBandRef;
}

TKXAggregateBand* TKXReport::CurrentBand() {
    // Null while no band is current; the dictionary side tests for this before it reads the band.
    return CurBand;
}

void TKXReport::SetBuildError(const AnsiString& text, const TKXView* about) {
    // A later error overwrites the text of an earlier one; the messages are not collected.
    ErrorFlag = true;
    ErrorText = text;
    // Where it happened follows, as a calculation error names it: a librarian knows the layout
    // by its name, the designer of the layout the object by its.
    if (const AnsiString layout = LayoutName(); !layout.empty()) {
        // Text "E" in layout "Stock" about object "Memo1" becomes "E", an empty line, "报表: Stock",
        // then "对象: Memo1". The object line depends on the layout line: when the layout has no
        // name, neither is added.
        ErrorText += "\r\r" + KXLoadText(ReportLineText) + " " + layout;
        if (about && !about->Name().empty()) ErrorText += "\r" + KXLoadText(ObjectLineText) + " " + about->Name();
    }
    // Stays set after the failed build until BeginBuild clears it along with the error flag and
    // text.
    Terminated = true;
}

AnsiString TKXReport::LayoutName() const {
    // Tries the title, then the file name without its folder, then the component's name, and takes
    // the first that is filled. The result can still be empty, which SetBuildError checks.
    if (!ReportInfo.Title.empty()) return ReportInfo.Title;
    const AnsiString file = ExtractFileName(FileName);
    // The constructor and NewReport put the untitled text into FileName, so a match means that no
    // real file name was given.
    if (!file.empty() && file != KXLoadText(UntitledText)) return file;
    return Name();
}

// The build driver calls this when it starts a build. A one-pass build has no total of its
// own: the total of an earlier build must not show as this one's "page N of M".
void TKXReport::BeginBuild() {
    // Undoes all that SetBuildError sets; a Terminated flag left from a failed build would
    // otherwise carry over into this one.
    ErrorFlag = false;
    ErrorText.clear();
    Terminated = false;
    CurPageNo = 0;
    TotalPagesCount = 0;
    FEndPages->Clear();
}

// --- the report's events ---------------------------------------------------------------------------

namespace {

bool IsFilledCopy(const TKXView* view) {
    // A null view, or one that is not a report view, fails the cast and counts as no filled copy,
    // so its events still fire.
    const auto* reportView = dynamic_cast<const TKXReportView*>(view);
    return reportView && reportView->FilledCopy;
}

} // namespace

void TKXReport::DoBeforePrint(TStrings& lines, TKXView* view) {
    if (!OnBeforePrint || IsFilledCopy(view)) return;
    // A view bound to a blob field loads its contents first, so that the handler runs after the
    // load and its changes are not overwritten by it.
    if (auto* reportView = dynamic_cast<TKXReportView*>(view); reportView && reportView->BlobField)
        reportView->LoadFieldContents();
    OnBeforePrint(lines, view);
}

void TKXReport::DoAfterPrint(TKXView* view) {
    // Uses the same test as DoBeforePrint, so a filled copy gets neither of the two events.
    if (OnAfterPrint && !IsFilledCopy(view)) OnAfterPrint(view);
}

void TKXReport::DoBeginColumn(TKXBand* band) {
    if (OnBeginColumn) OnBeginColumn(band);
}

void TKXReport::DoPrintColumn(int column, int32_t& width) {
    if (!OnPrintColumn) return;
    // The handler works in whole screen pixels, while `width` has a finer unit. A width equal to
    // 100.4 pixels is shown as 100: if the handler leaves 100, the exact width stays, and if it
    // sets 120, the width becomes that of 120 pixels.
    const int shown = int(std::lround(KXToUnits(width, kxutScreenPixels)));
    int pixels = shown;
    OnPrintColumn(column, pixels);
    // An unchanged width keeps its exact value instead of the pixels' rounding.
    if (pixels != shown) width = KXFromUnits(kxutScreenPixels, pixels);
}

void TKXReport::DoEndPage(TKXReportPage& page, int pageNo) {
    // The report's handler comes before the page's own, as in BeginPage. Both receive the same
    // number, because `pageNo` is passed by value.
    if (OnEndPage) OnEndPage(pageNo);
    if (page.OnEndPage) page.OnEndPage(pageNo);
}
