/*
 * Feeds prepared pages to an export filter one at a time. ExportPreparedPage notes the page and
 * starts its export; the decoded page comes back through KXExportDecodedPage to PageDecoded, which
 * wraps it for the filter. RunningExport joins the two ends, so SetCurrentExportFilter must be
 * given the filter before the first page, or decoded pages and text lines are dropped. That call
 * also binds the report whose stop flag and progress settings the run uses.
 */
#include "core/export/prepared_export.h"

#include "core/storage/end_pages.h"
#include "core/report/report.h"

#include <utility>

namespace {

TKXExportProgressFactory& ProgressFactory() {
    // Built on first use, so a factory can be installed even during static initialisation of
    // another source file.
    static TKXExportProgressFactory factory;
    return factory;
}

// The run whose filter is set: exports are not nested, and run on the user-interface thread.
TKXEndPagesExport* RunningExport = nullptr;

} // namespace

TKXExportProgressFactory KXSetExportProgressFactory(TKXExportProgressFactory factory) {
    return std::exchange(ProgressFactory(), std::move(factory));
}

void KXExportDecodedPage(TKXPreparedPage& page) {
    if (RunningExport) RunningExport->PageDecoded(page);
}

void KXExportTextLine(const TRect& drawRect, int x, int y, const AnsiString& text, TKXView* view) {
    if (RunningExport && RunningExport->CurrentExportFilter())
        RunningExport->CurrentExportFilter()->ExportTextLine(drawRect, x, y, text, view);
}

const std::vector<TKXView*>& TKXPreparedExportPage::ExportObjects() const {
    return FDecoded.ViewObjects();
}

int32_t TKXPreparedExportPage::PaperWidth() const {
    return FEndPage.PageWidth;
}

int32_t TKXPreparedExportPage::PaperHeight() const {
    return FEndPage.PageHeight;
}

int TKXPreparedExportPage::ScreenWidth() const {
    return FEndPage.PageInfo.ScreenWidth;
}

int TKXPreparedExportPage::ScreenHeight() const {
    return FEndPage.PageInfo.ScreenHeight;
}

int TKXPreparedExportPage::GetspMargin(int index) const {
    return FEndPage.GetspMargin(index);
}

int TKXPreparedExportPage::PaperSize() const {
    return FEndPage.PageSize;
}

uint8_t TKXPreparedExportPage::Orientation() const {
    return FEndPage.PageOrientation;
}

TKXEndPagesExport::~TKXEndPagesExport() {
    // A run destroyed with its filter still set, as after an exception, would otherwise leave a
    // dangling pointer here; another run's registration is left alone.
    if (RunningExport == this) RunningExport = nullptr;
}

void TKXEndPagesExport::SetCurrentExportFilter(TKXExportFilter* filter) {
    FFilter = filter;
    if (filter) {
        RunningExport = this;
        // Pages that the current report does not own leave FReport null on a new run: it then
        // cannot be stopped and shows no progress.
        if (KXCurrentReport && &KXCurrentReport->EndPages() == &FPages) FReport = KXCurrentReport;
        // A stop asked for in an earlier run does not end this one; the objects draw as they
        // print, not as in the designer.
        if (FReport) {
            FReport->Terminated = false;
            FReport->State = 2;
        }
    } else if (RunningExport == this) {
        RunningExport = nullptr;
    }
}

void TKXEndPagesExport::SetTotalPages(int count) {
    FTotal = count;
    if (FReport) FReport->TotalPagesCount = count;
}

bool TKXEndPagesExport::Terminated() const {
    return FReport && FReport->Terminated;
}

void TKXEndPagesExport::StartExportProgress(const AnsiString& caption, const AnsiString& prefix) {
    // FReport is bound by SetCurrentExportFilter, so a call before that makes no window.
    if (FReport && FReport->ShowProgress && ProgressFactory())
        FProgress = ProgressFactory()(*FReport, caption, prefix);
    if (FProgress) FProgress->ShowPage(1, 0);
}

// The report's progress handler, when it has one, takes the place of the window's line.
void TKXEndPagesExport::ReportProgress(int pageNo) {
    if (FReport && FReport->OnProgress)
        FReport->OnProgress(pageNo);
    else if (FProgress)
        FProgress->ShowPage(pageNo, FTotal);
}

void TKXEndPagesExport::FreeExportProgress() {
    FProgress.reset();
}

void TKXEndPagesExport::ProgressBar(int maximum, const AnsiString& caption) {
    if (FProgress) FProgress->StartBar(maximum, caption);
}

void TKXEndPagesExport::StepProgressBar() {
    if (FProgress) FProgress->StepBar();
}

int TKXEndPagesExport::PreparedPageCount() const {
    return FPages.Count();
}

void TKXEndPagesExport::PreparedPaperSize(int index, int32_t& width, int32_t& height) const {
    const TKXEndPage* page = FPages.Pages(index);
    // A null page gives a size of 0 by 0.
    width = page ? page->PageWidth : 0;
    height = page ? page->PageHeight : 0;
}

void TKXEndPagesExport::ExportPreparedPage(int index, TKXExportFilter&) {
    FPage = FPages.Pages(index);
    if (!FPage) return;
    // Holds FPage by reference and clears it on every way out, exceptions included, so a page
    // decoded later is not taken for this one.
    struct Forget {
        TKXEndPage*& Page;
        ~Forget() { Page = nullptr; }
    } forget{FPage};
    FPage->ExportPage();
}

int TKXEndPagesExport::CurPage() const {
    return FPages.CurPage;
}

void TKXEndPagesExport::PageDecoded(TKXPreparedPage& page) {
    // A page decoded outside ExportPreparedPage finds FPage null and is ignored.
    if (!FFilter || !FPage) return;
    // The wrapper lives on the stack and only refers to both pages, so a filter must not keep it
    // after ExportPageContent returns.
    TKXPreparedExportPage exported(*FPage, page);
    FFilter->ExportPageContent(exported);
}

void TKXReport::ExportTextLine(const TRect& drawRect, int x, int y, const AnsiString& text, TKXView* view) {
    KXExportTextLine(drawRect, x, y, text, view);
}

void TKXReport::ExportDecodedPage(TKXPreparedPage& page) {
    KXExportDecodedPage(page);
}
