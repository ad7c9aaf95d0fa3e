/*
 * Answers the report interfaces from public fields, so a test can preset or inspect state directly
 * while the engine goes through the virtual calls. The prepared side holds that state, and the
 * viewed report adds the view interface to the same object, so a state stored through one
 * interface is read back through the other. The memo report stands apart and holds no state.
 * Derived doubles override just the answers they need to vary or count.
 */
#pragma once
// Reports that answer the engine the plain way, for test doubles to build on: prepared pages
// compressed at the fastest level on the calling thread with nothing compiled or exported, a
// view report that prints every object and leaves expressions as they stand, and memos that
// measure on the screen canvas.
#include "core/objects/memo_view.h"
#include "core/storage/end_pages.h"
#include "platform/graphics/measure.h"
#include "platform/rtl/string_list.h"

class PlainPreparedReport : public TKXPreparedReport {
  public:
    TKXPrinter ThePrinter;
    TKXReportInfo Info;
    TStringList ScriptLines;
    // Set this before loading: page streams take the report's compression as they are read, so
    // kxzcNone leaves them uncompressed.
    TKXCompressLevel Level = kxzcFastest;
    bool Threaded = false;
    bool IsBuilt = false;
    // Borrowed, not deleted here; whoever sets it must keep the page alive or reset it to null.
    TKXViewPage* Current = nullptr;
    int State = 0;

    TKXViewReport* ViewReport() override { return nullptr; }
    TKXPrinter& Printer() override { return ThePrinter; }
    // The name given to SelectPrinter is dropped, so a selection does not read back unless a
    // derived class overrides both methods.
    AnsiString PrinterName() override { return {}; }
    void SelectPrinter(const AnsiString&) override {}
    TKXCompressLevel CompressLevel() const override { return Level; }
    bool CompressThread() const override { return Threaded; }
    void SetCompressThread(bool value) override { Threaded = value; }
    bool Built() const override { return IsBuilt; }
    void SetBuilt(bool value) override { IsBuilt = value; }
    TKXReportInfo& ReportInfo() override { return Info; }
    TStrings& Script() override { return ScriptLines; }
    void CompileScript() override {}
    TKXScriptEventSource* ScriptProgram() override { return nullptr; }
    void BeginPage() override {}
    void ExportPageContent(TKXPreparedPage&) override {}
    bool PrintsAtFullScale() const override { return true; }
    void SetReportState(int state) override { State = state; }
    TKXViewPage* CurrentPage() const override { return Current; }
    void SetCurrentPage(TKXViewPage* page) override { Current = page; }
};

// A prepared report that is its own view report.
class PlainViewedReport : public PlainPreparedReport, public TKXViewReport {
  public:
    bool PrintAll = true;

    // Converts to the second base of this same object, so the result lives exactly as long as the
    // report and must not be deleted separately.
    TKXViewReport* ViewReport() override { return this; }
    int ReportState() const override { return State; }
    TKXViewDesigner* Designer() const override { return nullptr; }
    TKXView* FindObject(const AnsiString&) const override { return nullptr; }
    void SetCurrentObject(TKXView*) override {}
    // The same printer that Printer() returns by reference, so a change made through either is
    // seen by both.
    TKXCustomPrinter* ReportPrinter() override { return &ThePrinter; }
    AnsiString ExpandExpression(TKXView*, const AnsiString& expression) override { return expression; }
    void SetExpanding(bool) override {}
    void DoBeforePrint(TStrings&, TKXView*) override {}
    bool AppendingBlank() const override { return false; }
    bool PrintAllObjects() const override { return PrintAll; }
};

class PlainMemoReport : public TKXMemoReport {
  public:
    TCanvas& MeasureCanvas() override { return ScreenMeasureCanvas(); }
    AnsiString ToPostfix(const AnsiString& expression) override { return expression; }
    // Ignores its input, so "1+1" passes through ToPostfix unchanged and still yields an unset
    // Variant, not 2.
    Variant EvalPostfix(const AnsiString&) override { return Variant(); }
    void CalculationError(const AnsiString&) override {}
    bool FinalPass() const override { return true; }
    int CurrentPageNo() const override { return 0; }
    bool HookListEmpty() const override { return true; }
    void SetAppendingBlank(bool) override {}
    bool HasBeforePrint() const override { return false; }
    AnsiString FieldContents(TKXCustomMemoView&) override { return {}; }
    void AssignBlobTo(TKXCustomMemoView&, TStrings&) override {}
    void ExportTextLine(const TRect&, int, TKXView*, const AnsiString&, int) override {}
    TKXTextStyles* TextStyles() override { return nullptr; }
};
