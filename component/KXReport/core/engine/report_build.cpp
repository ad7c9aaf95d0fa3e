// The build driver: PrepareReport runs one or two passes over a saved copy of the layout, each
// pass compiling and starting the script in the first pass and then forming every report page
// (once, or once per master record) into the prepared pages.
#include "core/base/resource_manager.h"
#include "core/base/units.h"
#include "core/datasource/dataset.h"
#include "core/datasource/dictionary.h"
#include "core/engine/page_engine.h"
#include "core/objects/memo_view.h"
#include "core/objects/subreport_view.h"
#include "core/pages/dialog_page.h"
#include "core/printer/paper.h"
#include "core/report/page_limit.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/rtl_texts.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "platform/script/program.h"
#include "platform/script/script_error.h"

#include <QMessageBox>

#include <exception>
#include <new>
#include <optional>
#include <utility>

namespace {

constexpr int ErrorCaptionText = 47206;
constexpr int BuildingCaptionText = 47203; // "正在准备报表"
constexpr int FirstPassPrefixText = 47204; // "第一次处理:"
constexpr int FinalPassPrefixText = 47205; // "正在处理页:"

std::vector<TKXReportPage*> ReportPages(TKXReport& report) {
    std::vector<TKXReportPage*> pages;
    for (int i = 0; i < report.PageCount(); ++i)
        if (auto* page = dynamic_cast<TKXReportPage*>(report.GetPage(i))) pages.push_back(page);
    return pages;
}

std::vector<TKXDialogPage*> DialogPages(TKXReport& report) {
    std::vector<TKXDialogPage*> pages;
    for (int i = 0; i < report.PageCount(); ++i)
        if (auto* page = dynamic_cast<TKXDialogPage*>(report.GetPage(i))) pages.push_back(page);
    return pages;
}

bool ScriptHasLines(const TKXReport& report) {
    return report.Script().Count() > 1;
}

// The page information of each report page (by position) as the build found it. A page read
// back from the layout takes its page information from the printer for its paper; a report
// made in code may have been given other, and the next build must see what this one saw.
using PageInfos = std::vector<std::optional<TKXPageInfo>>;

PageInfos PageInfoOf(TKXReport& report) {
    PageInfos infos;
    for (int i = 0; i < report.PageCount(); ++i) {
        auto* page = dynamic_cast<TKXReportPage*>(report.GetPage(i));
        infos.push_back(page ? std::optional<TKXPageInfo>(page->PageInfo) : std::nullopt);
    }
    return infos;
}

// Reading the layout back must not wipe what the build found wrong.
void RestoreKeepingError(TKXReport& report, TMemoryStream& layout, const PageInfos& infos) {
    const bool error = report.ErrorFlag;
    const AnsiString text = report.ErrorText;
    report.FreeUnplacedScriptObjects();
    layout.SetPosition(0);
    report.LoadFromStream(layout);
    for (int i = 0; i < report.PageCount() && size_t(i) < infos.size(); ++i)
        if (auto* page = dynamic_cast<TKXReportPage*>(report.GetPage(i)); page && infos[size_t(i)])
            page->PageInfo = *infos[size_t(i)];
    report.ErrorFlag = error;
    report.ErrorText = text;
}

// Linking makes object positions relative to their bands and printing moves bands and objects:
// the layout as designed is put back after the build. Between the passes of a two-pass build
// each page engine puts its objects back where linking put them; what the script set during
// the first pass (a memo's text, its visibility) stays for the final pass.
class GeometryKeeper {
  public:
    // Report pages only: dialog pages are not linked, and free their controls when unprepared.
    explicit GeometryKeeper(const std::vector<TKXReportPage*>& pages) {
        for (TKXReportPage* page : pages)
            for (TKXView* view : page->ViewObjects())
                FSaved.push_back({view, view->mmLeft, view->mmTop, view->mmWidth, view->mmHeight});
    }
    void Restore() const {
        for (const Saved& saved : FSaved) {
            saved.View->mmLeft = saved.Left;
            saved.View->mmTop = saved.Top;
            saved.View->mmWidth = saved.Width;
            saved.View->mmHeight = saved.Height;
        }
    }

  private:
    struct Saved {
        TKXView* View;
        int32_t Left, Top, Width, Height;
    };
    std::vector<Saved> FSaved;
};

bool ShownBySubReport(const TKXReportPage& page, const std::vector<TKXReportPage*>& pages) {
    for (TKXReportPage* host : pages)
        for (TKXView* view : host->ViewObjects())
            if (auto* sub = dynamic_cast<TKXSubReportView*>(view);
                sub && host != &page && sub->GetPage() == &page)
                return true;
    return false;
}

} // namespace

// The engines of the report pages exist from PrepareObjects of the first pass to
// UnprepareObjects of the final pass: the final pass of a two-pass build forms the pages over
// the links the first pass made.
class TKXBuildEngines {
  public:
    explicit TKXBuildEngines(TKXReport& report) : R(report) {}
    ~TKXBuildEngines() { Unprepare(); }
    TKXBuildEngines(const TKXBuildEngines&) = delete;
    TKXBuildEngines& operator=(const TKXBuildEngines&) = delete;

    // The first pass makes the engines for the report pages the script's start left. A page
    // that a sub-report shows is linked and formed by its host page's engine alone: an engine
    // of its own would link the page's objects a second time.
    void Prepare(const std::vector<TKXReportPage*>& pages) {
        if (FEngines.empty()) {
            FDesigned = std::make_unique<GeometryKeeper>(pages);
            for (TKXReportPage* page : pages)
                if (!ShownBySubReport(*page, pages))
                    FEngines.emplace_back(page, std::make_unique<TKXPageEngine>(R, *page));
        }
        for (auto& entry : FEngines)
            entry.second->PrepareObjects();
    }
    // A pass that another follows keeps the links, with the objects back where linking put them.
    void EndPass() {
        for (auto& entry : FEngines)
            entry.second->EndPass();
    }
    // Also runs while a failed step unwinds: the engines undo what PrepareObjects did.
    void Unprepare() noexcept {
        R.CurrentEngine = nullptr;
        if (FEngines.empty()) return;
        for (auto& entry : FEngines)
            try {
                entry.second->UnprepareObjects();
            } catch (const std::exception&) {
            }
        FEngines.clear();
        FDesigned->Restore();
    }
    TKXPageEngine* EngineOf(const TKXReportPage* page) const {
        for (const auto& entry : FEngines)
            if (entry.first == page) return entry.second.get();
        return nullptr;
    }

  private:
    TKXReport& R;
    std::vector<std::pair<TKXReportPage*, std::unique_ptr<TKXPageEngine>>> FEngines;
    std::unique_ptr<GeometryKeeper> FDesigned;
};

namespace {

// One pass of the pages over the build's engines.
class PageLoop {
  public:
    PageLoop(TKXReport& report, TKXBuildEngines& engines)
        : R(report), FEngines(engines), FPages(ReportPages(report)), FDialogs(DialogPages(report)) {}
    ~PageLoop();
    void Run();

  private:
    TKXReport& R;
    TKXBuildEngines& FEngines;
    std::vector<TKXReportPage*> FPages;
    std::vector<TKXDialogPage*> FDialogs;
    bool FMultiple = false;
    bool FCompleted = false;

    void ShowDialogs();
    void FormRecord();
    void FormPage(int position, TKXReportPage& page, TKXPageEngine& engine);
    void EndOfPage(int position);
    void FinishLastPage();
    TKXPageEngine* EngineOf(const TKXReportPage* page) const { return FEngines.EngineOf(page); }
};

PageLoop::~PageLoop() {
    R.CurrentEngine = nullptr;
    if (FCompleted && !R.FinalPassFlag && !R.Terminated && !R.ErrorFlag)
        FEngines.EndPass();
    else
        FEngines.Unprepare();
    for (TKXDialogPage* dialog : FDialogs)
        try {
            dialog->UnprepareObjects();
        } catch (const std::exception&) {
        }
    if (FMultiple) try {
            R.Dataset->Exit();
        } catch (const std::exception&) {
        }
}

void PageLoop::Run() {
    FMultiple = R.Dataset && R.ReportType == 1;
    if (FMultiple) {
        R.Dataset->Init();
        R.Dataset->First();
    }
    if (!R.FinalPassFlag) {
        R.Hooks.clear();
        R.DialogStopFlag = false;
        for (TKXReportPage* page : FPages)
            page->IsSubReportPage = false;
    }
    for (TKXReportPage* page : FPages)
        page->ParentPage = nullptr;
    ShowDialogs();
    if (R.DialogStopFlag) return;
    FEngines.Prepare(FPages);
    if (R.ErrorFlag) return;
    for (TKXReportPage* page : FPages)
        if (TKXPageEngine* engine = EngineOf(page)) engine->PrepareCalcMemos();
    if (R.ErrorFlag) return;
    do {
        FormRecord();
        if (FMultiple) R.Dataset->Next();
    } while (FMultiple && !R.Terminated && !R.Dataset->Eof());
    FinishLastPage();
    FCompleted = true;
}

void PageLoop::ShowDialogs() {
    for (TKXDialogPage* dialog : FDialogs) {
        if (R.DialogStopFlag) break;
        dialog->PrepareObjects();
        if (R.DialogStopFlag) R.Terminated = true;
    }
}

void PageLoop::FormRecord() {
    R.ReportProgress(R.CurPageNo + 1, false);
    for (int j = 0; j < R.PageCount() && !R.Terminated; ++j) {
        auto* page = dynamic_cast<TKXReportPage*>(R.GetPage(j));
        if (!page) continue;
        R.SetCurrentPage(page);
        page->PageIndex = j + 1;
        if (!page->Visible && page->OnActivate) page->OnActivate(page);
        if (!page->Visible || page->IsSubReportPage) continue;
        if (TKXPageEngine* engine = EngineOf(page)) FormPage(j + 1, *page, *engine);
    }
}

void PageLoop::FormPage(int position, TKXReportPage& page, TKXPageEngine& engine) {
    // A page that hides its picture still gets its entry, without the picture: its prepared pages
    // point at that entry and so show none.
    R.EndPages().AddBackPicture(page.GetspValue(kxpmBackPictureLeft), page.GetspValue(kxpmBackPictureTop),
                                page.BackPictureWidth, page.BackPictureHeight,
                                page.ShowBackPicture ? &page.BackPicture() : nullptr);
    page.FirstPageNo = R.CurPageNo;
    R.CurrentEngine = &engine;
    engine.FormPage();
    R.CurrentEngine = nullptr;
    EndOfPage(position);
    // The next page prints on to the sheet the preview may already show.
    if (R.ContinueOnPrevPage && R.WorkingPreview) R.WorkingPreview->NeedRepaint = true;
}

// A following page printed onto the previous one continues on the last prepared page.
void PageLoop::EndOfPage(int position) {
    TKXReportPage* next = nullptr;
    for (int i = position; i < R.PageCount() && !next; ++i)
        next = dynamic_cast<TKXReportPage*>(R.GetPage(i));
    if (next && next->PrintToPrevPage) {
        --R.CurPageNo;
        R.ContinueOnPrevPage = true;
    } else {
        R.ContinueOnPrevPage = false;
        R.CurPageNo = R.EndPages().Count();
    }
    R.ReportProgress(R.CurPageNo, false);
}

// AutoPageLength: the last sheet ends below its lowest object, on paper of its own size.
void CutLastPageToContent(TKXReport& report) {
    TKXEndPages& pages = report.EndPages();
    TKXEndPage& page = *pages.Pages(pages.Count() - 1);
    page.StreamToObjects(false);
    int bottom = 0;
    for (const TKXView* view : page.DecodedPage()->ViewObjects())
        bottom = std::max(bottom, view->GetspCoord(kxciTop) + view->GetspCoord(kxciHeight));
    page.FreeObjects();
    page.PageSize = KXCustomPaperId;
    page.MarginBottom = 0;
    const int height = bottom + page.GetspMargin(1) + report.ExtraPageLength + 2;
    page.PageInfo.ScreenHeight = height;
    page.PageHeight = KXFromUnits(kxutScreenPixels, height) / 100;
}

void PageLoop::FinishLastPage() {
    TKXEndPages& pages = R.EndPages();
    if (pages.Count() == 0) return;
    pages.Pages(pages.Count() - 1)->Store();
    if (R.AutoPageLength()) CutLastPageToContent(R);
    TKXReportPage* last = FPages.empty() ? nullptr : FPages.back();
    if (last && (last->AutoHCenter || last->AutoVCenter))
        if (TKXPageEngine* engine = EngineOf(last)) {
            engine->Centre(pages.Count() - 1);
            if (R.WorkingPreview) R.WorkingPreview->NeedRepaint = true;
        }
}

// Page-per-page order: the n-th prepared page of each design page follows the n-th of the
// design page before it.
void OrderPagePerPage(TKXReport& report) {
    TKXEndPages& pages = report.EndPages();
    const int designPages = report.PageCount();
    const int count = pages.Count();
    int previous = 1, groupStart = 0;
    for (int i = 0; i < count; ++i) {
        const int position = pages.Pages(i)->DesignPagePosition;
        if (position <= 1) continue;
        if (position != previous) groupStart = i;
        const int target = position + designPages * (i - groupStart) - 1;
        if (target < count) pages.Exchange(i, target);
        previous = position;
    }
}

// An object whose prepared pages are reworked after they are written keeps them uncompressed:
// cross-tabs, child sub-reports and objects that say so.
bool KeepsPagesUncompressed(const TKXView& view) {
    if (view.DisablesCompression() || view.CrossLayoutMarker) return true;
    const auto* subReport = dynamic_cast<const TKXSubReportView*>(&view);
    return subReport && subReport->SubReportType == kxstChild;
}

// A report page is a sub-report's page when a sub-report object of the report points at it, as
// reading a layout marks it. The mark is set afresh for every build: a report edited since it was
// read (a sub-report deleted or pointed elsewhere) would otherwise build differently from its
// own saved copy, leaving out a page that no longer belongs to a sub-report.
void MarkSubReportPages(TKXReport& report) {
    const std::vector<TKXReportPage*> pages = ReportPages(report);
    for (TKXReportPage* page : pages)
        page->IsSubReportPage = false;
    for (int i = 0; i < report.PageCount(); ++i)
        for (const TKXView* view : report.GetPage(i)->ViewObjects())
            if (const auto* subReport = dynamic_cast<const TKXSubReportView*>(view);
                subReport && subReport->SubPage >= 0 && subReport->SubPage < report.PageCount())
                if (auto* target = dynamic_cast<TKXReportPage*>(report.GetPage(subReport->SubPage)))
                    target->IsSubReportPage = true;
}

// Chooses whether this build compresses its prepared pages. The pages scanned forget that they
// were sub-report pages; the sub-reports mark them again when they prepare.
void ChooseCompression(TKXReport& report) {
    bool found = false;
    for (TKXReportPage* page : ReportPages(report)) {
        page->IsSubReportPage = false;
        for (const TKXView* view : page->ViewObjects())
            if (KeepsPagesUncompressed(*view)) {
                found = true;
                break;
            }
        if (found) break;
    }
    if (found) report.CompressLevel = kxzcNone;
    TKXEndPages& pages = report.EndPages();
    pages.Compressed = report.CompressLevel != kxzcNone;
    pages.ReservedByte = pages.Report().ReservedByte();
}

} // namespace

// --- the build -------------------------------------------------------------------------------------

bool TKXReport::PrepareReport() {
    if (FBuilding) return false;
    // The build works on a stored copy of the layout: one that cannot be stored is not built.
    if (KXHoldsTooManyPages(Pages())) {
        ErrorFlag = true;
        ErrorText = KXTooManyPagesText(Pages());
        ShowErrorBox(ErrorText);
        return false;
    }
    FBuilding = true;
    const TKXCompressLevel compressLevel = CompressLevel;
    // A host's own preview is shown the pages once they are built.
    if (Preview) WorkingPreview = nullptr;
    KXCurrentReport = this;
    CurBand = nullptr;
    SetCurrentPage(nullptr);
    SetCurrentObject(nullptr);
    AppendingBlankFlag = false;
    FBlankRowMemoFill = false;
    Print.PrintAllObjects = true;
    FParser->ParsingOff = false;
    BuildDateTime = Now();
    BuildDate = Date();
    BuildTime = BuildDateTime - BuildDate;
    SelectPrinter(PrinterName);
    BeginBuild();
    ContinueOnPrevPage = false;
    std::unique_ptr<TMemoryStream> layout;
    const PageInfos pageInfos = PageInfoOf(*this);
    struct CleanUp {
        TKXReport& R;
        std::unique_ptr<TMemoryStream>& Layout;
        const PageInfos& Infos;
        TKXCompressLevel Level;
        int Unwinding = std::uncaught_exceptions();
        ~CleanUp() {
            R.EndBuildNotifications();
            // The layout is still held only when a step failed: the caller hears of that
            // failure, not of a second one while the stack unwinds.
            try {
                if (Layout) RestoreKeepingError(R, *Layout, Infos);
            } catch (const std::exception&) {
            }
            // A build that raised leaves no window showing the pages it made before.
            try {
                if (std::uncaught_exceptions() > Unwinding && R.BackgroundBuild()) R.CloseCancelledPreview();
            } catch (const std::exception&) {
            }
            R.CurBand = nullptr;
            R.SetCurrentPage(nullptr);
            R.WorkingPreview = nullptr;
            R.CompressLevel = Level;
            R.FBuilding = false;
        }
    } cleanUp{*this, layout, pageInfos, compressLevel};
    if (!OnProgress && ShowProgress) CreateProgressForm();
    if (BackgroundBuild()) {
        FPreviewBuilding = true;
        WorkingPreview->BuildStarted(this);
    }
    layout = SaveLayout();
    MarkSubReportPages(*this);
    ChooseCompression(*this);
    if (OnBeginDoc) OnBeginDoc(this);
    RunPasses();
    // A first pass only measures: its pages hold no objects and may run far past the report's
    // length. A stop before the final pass leaves no report, so none of its pages are kept; a
    // stop in the final pass keeps the pages made so far. A dialog page cancelled before the
    // build is no failure, in one pass or two: no pages, and the build answers as it always did.
    const bool whole = !Terminated || FinalPassFlag || DialogStopFlag;
    if (!whole) {
        EndPages().Clear();
        TotalPagesCount = 0;
    }
    if (OnEndDoc) OnEndDoc(this);
    EndBuildNotifications();
    RestoreKeepingError(*this, *std::unique_ptr<TMemoryStream>(std::move(layout)), pageInfos);
    CompressLevel = compressLevel;
    // What the script made for a build that failed would otherwise live until it compiles again.
    if (ErrorFlag) FProgram->FreeScriptObjects();
    if (ErrorFlag)
        ShowErrorBox(ErrorText);
    else if (PageMode == kxPagePerPage && EndPages().Count() > 0 && PageCount() > 1)
        OrderPagePerPage(*this);
    // The pages of a build that failed are not the report: the window that showed them as they
    // came goes once the error box has said why, as it goes when a dialog page was cancelled.
    if ((ErrorFlag || DialogStopFlag || !whole) && BackgroundBuild()) CloseCancelledPreview();
    return !ErrorFlag && whole;
}

// The preview learns that the build ended (once) and the progress window goes away.
void TKXReport::EndBuildNotifications() {
    if (std::exchange(FPreviewBuilding, false) && BackgroundBuild()) WorkingPreview->BuildFinished(this);
    FreeProgressForm();
}

// A dialog page closed without OK, or an error, stopped a background build: its preview window
// goes too.
void TKXReport::CloseCancelledPreview() {
    QPointer<TKXCustomPreview> preview = WorkingPreview;
    QWidget* window = preview->window();
    if (window == preview.data()) return;
    window->close();
    if (preview) preview->BuildCancelled();
}

void TKXReport::RunPasses() {
    const int passes = DoublePass ? 2 : 1;
    CurPageNo = 0;
    ContinueOnPrevPage = false;
    ErrorFlag = false;
    // The script's loops give the window a chance to cancel a runaway build.
    FProgram->OnCheckCancel = script::PumpingCancelCheck([this] { return bool(Terminated); });
    TKXBuildEngines engines(*this);
    struct Reset {
        TKXReport& R;
        ~Reset() {
            R.FBuildEngines = nullptr;
            R.FProgram->OnCheckCancel = nullptr;
        }
    } reset{*this};
    FBuildEngines = &engines;
    for (int pass = 1; pass <= passes && !Terminated && !ErrorFlag; ++pass) {
        EndPages().Clear();
        FinalPassFlag = pass == passes;
        BuildPass(pass == 1, pass == passes);
    }
    engines.Unprepare();
}

void TKXReport::BuildPass(bool firstPass, bool finalPass) {
    AppendingBlankFlag = false;
    FBlankRowMemoFill = false;
    KXCurrentReport = this;
    Hooks.clear();
    CurBand = nullptr;
    SetCurrentPage(nullptr);
    OnScriptBeginReport = nullptr;
    OnScriptEndReport = nullptr;
    try {
        FProgram->SetSource(FScript->Text());
        // The main block may run long or loop: the window's Cancel reaches it as it reaches
        // the page loop (the script's loops pump messages).
        if (firstPass && ScriptHasLines(*this)) ShowProgressForPass();
        if (firstPass) StartScript();
        DialogStopFlag = false;
        CurBand = nullptr;
        SetCurrentPage(nullptr);
        ProcessMessages();
        Built = true;
        State = 2;
        FinalPassFlag = finalPass;
        EndPages().Clear();
        CurPageNo = 0;
        Dictionary().ClearCaches();
        if (OnScriptBeginReport) OnScriptBeginReport(this);
        ShowProgressForPass();
        PageLoop(*this, *FBuildEngines).Run();
        TotalPagesCount = EndPages().Count();
        if (OnScriptEndReport) OnScriptEndReport(this);
    } catch (const std::exception& error) {
        Terminated = true;
        ErrorFlag = true;
        if (const AnsiString text = BuildErrorText(error); !text.empty())
            SetBuildError(text);
        else if (ErrorText.empty())
            SetBuildError(AnsiString(error.what())); // never an error box without a text
    }
    Hooks.clear();
    OnScriptBeginReport = nullptr;
    OnScriptEndReport = nullptr;
}

// A script's error, or running out of memory, as the build shows it; empty for another error
// that did not come from a script.
// A native error counts as the script's when it is the one the script's last call ended with,
// not an older one left from an earlier build.
AnsiString TKXReport::BuildErrorText(const std::exception& error) const {
    if (dynamic_cast<const std::bad_alloc*>(&error)) return KXRtlText(rtltext::OutOfMemory);
    if (const auto* scriptError = dynamic_cast<const script::EScriptError*>(&error))
        return script::ScriptErrorText(*scriptError);
    const script::ScriptLastError& last = FProgram->LastError();
    if (last.Code > 0 && last.Message == error.what()) return "Script Error:\r\n" + last.Message;
    return {};
}

void TKXReport::SetBuildError(const std::exception& error, const TKXView* about) {
    const AnsiString text = BuildErrorText(error);
    SetBuildError(text.empty() ? AnsiString(error.what()) : text, about);
}

// The main block may create objects the pages' CreateObjects must see, or expect the pages'
// objects to exist already: the script says which by handling the create-objects events.
void TKXReport::StartScript() {
    const bool hasScript = ScriptHasLines(*this);
    if (hasScript) FProgram->Compile();
    const AnsiString upper = AnsiUpperCase(FScript->Text());
    const bool mainFirst = upper.find(".ONBEFORECREATEOBJECTS") != AnsiString::npos ||
                           upper.find(".ONAFTERCREATEOBJECTS") != AnsiString::npos;
    if (mainFirst && hasScript) FProgram->RunMain();
    for (int i = 0; i < PageCount(); ++i)
        GetPage(i)->CreateObjects();
    if (!mainFirst && hasScript) FProgram->RunMain();
}

// --- progress -------------------------------------------------------------------------------------

void TKXReport::CreateProgressForm() {
    if (!FProgressForm) FProgressForm = KXCreateProgressWindow(*this);
}

void TKXReport::FreeProgressForm() {
    FProgressForm.reset();
}

// A build inside a preview window shows its progress there instead.
void TKXReport::ShowProgressForPass() {
    if (BackgroundBuild() || OnProgress || !ShowProgress || !FProgressForm) return;
    AnsiString caption = KXLoadText(BuildingCaptionText);
    if (!ReportInfo.Title.empty()) caption += " - " + ReportInfo.Title;
    const AnsiString prefix = KXLoadText(FinalPassFlag ? FinalPassPrefixText : FirstPassPrefixText);
    FProgressForm->Start(caption, prefix, prefix + "  1");
}

void TKXReport::ReportProgress(int pageNo, bool forced) {
    if (OnProgress) OnProgress(pageNo);
    if (ThreadPrepareReport && !forced && WorkingPreview) {
        WorkingPreview->BuildProgress(this, pageNo);
    } else if (ShowProgress && !OnProgress && FProgressForm) {
        const bool total = forced || (DoublePass && FinalPassFlag);
        FProgressForm->ShowPage(pageNo, total ? TotalPagesCount : 0);
    }
    // Pages can come thousands a second: events are handled at the pace the records keep.
    if (forced)
        ProcessMessages();
    else
        ProcessMessagesEvery(10);
}

TKXBand* TKXReport::BuildBandOfType(int type) const {
    return CurrentEngine ? CurrentEngine->FirstBandOfType(type) : nullptr;
}
