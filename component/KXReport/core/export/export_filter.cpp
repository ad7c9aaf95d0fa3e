#include "core/export/export_filter.h"

#include "core/base/file_names.h"
#include "core/base/resource_manager.h"
#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/message_loop.h"
#include "platform/storage/compound_file.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>
#include <cmath>

namespace {

const TPropTable& ExportFilterProperties() {
    static const TPropTable table = PropertyTableBuilder<TKXExportFilter>()
                                        .Property("ShowDialog", TypeInfo::Boolean(),
                                                  &TKXExportFilter::ShowDialog, &TKXExportFilter::ShowDialog)
                                        .Default(true)
                                        .Build();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXExportFilter, TKXCustomExportFilter, ExportFilterProperties)

TKXExportFilter::TKXExportFilter(TComponent* owner) : TKXCustomExportFilter(owner) {}

TKXExportFilter::~TKXExportFilter() = default;

void TKXExportFilter::EndExport() {
    FPageList.reset();
}

TStringList& TKXExportFilter::PageList() {
    if (!FPageList) FPageList = std::make_unique<TStringList>();
    return *FPageList;
}

bool TKXExportFilter::HasPages() const {
    return FPageList && FPageList->Count() > 0;
}

namespace {

// Adds the numbers of a page text to `pages`, as the print routine reads page lists.
void AddPageNumbers(AnsiString text, int lastPage, TStringList& pages) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    if (text.empty()) return;
    if (text.back() == '-') text += IntToStr(lastPage);
    text += ',';
    size_t start = 0;
    for (size_t comma = text.find(','); comma != AnsiString::npos; comma = text.find(',', start)) {
        const AnsiString part = text.substr(start, comma - start);
        start = comma + 1;
        if (part.empty()) continue;
        const size_t dash = part.find('-');
        if (dash == AnsiString::npos) {
            pages.Add(IntToStr(StrToInt(part)));
            continue;
        }
        const int first = StrToInt(part.substr(0, dash));
        int last = StrToInt(part.substr(dash + 1));
        if (lastPage > 0) last = std::min(last, lastPage);
        for (int page = first; page <= last; ++page)
            pages.Add(IntToStr(page));
    }
}

} // namespace

void TKXExportFilter::SetPageRange(int kind, const AnsiString& text) {
    switch (kind) {
    case 1:
        PageList().Clear();
        break;
    case 2:
        PageList().Add(IntToStr(Report ? Report->CurPage() : 1));
        break;
    case 3:
        AddPageNumbers(text, Report ? Report->PreparedPageCount() : 0, PageList());
        break;
    default:
        break;
    }
}

void TKXExportFilter::StartProgress(int maximum, const AnsiString& caption) {
    if (Report) Report->ProgressBar(maximum, caption);
}

void TKXExportFilter::StepProgress() {
    if (Report) Report->StepProgressBar();
    ProcessMessages();
}

void TKXExportFilter::WriteString(TStream& stream, const AnsiString& text) {
    if (!text.empty()) stream.WriteBuffer(text.data(), int64_t(text.size()));
}

bool KXIsExportedObject(const TKXView* view) {
    return !dynamic_cast<const TKXCustomBandView*>(view) && !dynamic_cast<const TKXSubReportView*>(view);
}

int KXRoundEven(double value) {
    return int(std::nearbyint(value)); // the default rounding mode sends halves to the even side
}

// --- the driver ------------------------------------------------------------------------------------

namespace {

constexpr int kPreparingReportText = 47203; // "正在准备报表"
constexpr int kProcessingPageText = 47205;  // "正在处理页:"
constexpr int kCannotCreateFileText = 47510; // "无法创建文件“%s”。..."

void ExportPages(TKXExportReport& report, TKXExportFilter& filter) {
    for (int i = 0; i < report.PreparedPageCount() && !report.Terminated(); ++i) {
        ProcessMessages();
        if (filter.HasPages() && filter.PageList().IndexOf(IntToStr(i + 1)) < 0) continue;
        report.ReportProgress(i + 1);
        filter.BeginExportPage();
        report.ExportPreparedPage(i, filter);
        filter.EndExportPage();
    }
}

// Ends the document and closes the file; runs after an error as well. An error of the filter's
// closing steps (a file that can't be written) still frees the progress window and ends the
// report's exporting state before it reaches the caller.
void FinishExport(TKXExportReport& report, TKXExportFilter& filter) {
    struct Release {
        TKXExportReport& Report;
        ~Release() {
            Report.SetCurrentExportFilter(nullptr);
            Report.FreeExportProgress();
        }
    } release{report};
    filter.EndExport();
    if (filter.CreateFile) filter.Stream.reset();
}

// A filter that writes files writes them beside their targets under temporary names; the files
// take their targets' places only when the export ended whole, so that a failed or cancelled
// export leaves the targets as they were and no partial file behind.
void RunExport(TKXExportReport& report, TKXExportFilter& filter) {
    filter.PageCount = report.PreparedPageCount();
    report.SetTotalPages(filter.PageCount);
    AnsiString caption = KXLoadText(kPreparingReportText);
    if (!report.Title().empty()) caption += " - " + report.Title();
    report.StartExportProgress(caption, KXLoadText(kProcessingPageText));
    std::unique_ptr<TFileSetReplacement> files;
    struct Forget {
        TKXExportFilter& Filter;
        ~Forget() { Filter.Files = nullptr; }
    } forget{filter};
    try {
        if (filter.CreateFile) {
            files = std::make_unique<TFileSetReplacement>();
            filter.Files = files.get();
            filter.Stream = files->Add(filter.FileName).OpenStream();
        }
        filter.BeginExport();
        ExportPages(report, filter);
    } catch (...) {
        try {
            FinishExport(report, filter);
        } catch (const std::exception&) {
        }
        throw;
    }
    const bool cancelled = report.Terminated();
    FinishExport(report, filter);
    if (cancelled) return;
    if (files) {
        files->Commit();
        // The set's lock goes with it: another export of the same file need not wait for this
        // one's after-export handler.
        filter.Files = nullptr;
        files.reset();
    }
    if (filter.OnAfterExport) {
        ProcessMessages();
        filter.OnAfterExport(filter.FileName);
    }
}

} // namespace

void KXExportTo(TKXExportReport& report, TKXExportFilter& filter, const AnsiString& fileName) {
    report.SetCurrentExportFilter(&filter);
    filter.FileName = fileName;
    filter.Report = &report;
    bool go = true;
    if (filter.OnBeforeExport) filter.OnBeforeExport(filter.FileName, go);
    // A file that cannot be made (its folder does not exist, or may not be written) or written
    // whole (a full disk) is named in the product's words; the filter may have changed the
    // name's extension.
    try {
        if (go && report.PreparedPageCount() > 0 && filter.ShowExportDialog() == 1) RunExport(report, filter);
    } catch (const EOleSysError& error) {
        report.SetCurrentExportFilter(nullptr);
        if (error.ErrorCode() != STG_E_PATHNOTFOUND && error.ErrorCode() != STG_E_ACCESSDENIED) throw;
        throw EFCreateError(Format(KXLoadText(kCannotCreateFileText), {filter.FileName}));
    } catch (const EStreamError&) {
        report.SetCurrentExportFilter(nullptr);
        KXRethrowNamingFile(filter.FileName);
    }
    report.SetCurrentExportFilter(nullptr);
}
