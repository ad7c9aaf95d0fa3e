// The preview's commands on the shown report: printing, page setup, opening and saving
// prepared-report files, exports, and inserting, deleting and editing prepared pages. Each
// command that hands the pages to the report takes the view off them first and lays them out
// again afterwards, also when the report raised.
#include "core/base/designer_contract.h"
#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "core/export/export_filter.h"
#include "core/printer/paper.h"
#include "core/report/report.h"
#include "core/storage/unreadable_file.h"
#include "output/export/xls_export.h"
#include "output/preview/preview_view.h"
#include "output/print/page_setup.h"
#include "output/print/print_dialog.h"
#include "platform/forms/common_dialogs.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/streams.h"

#include <QMessageBox>

#include <cmath>

namespace {

// The first bytes of every prepared-report file.
constexpr std::string_view PreparedFileMagic = "Kalvexitronia Prepared Report File\x1A";

bool PrinterInstalled() {
    return KXPrinterList().Printers.Count() > 2;
}

// Lays the view out again when the command ends, however it ends.
class ReattachView {
  public:
    ReattachView(TKXVirtualPreview& view, bool resetPosition, bool setReport)
        : FView(view), FReset(resetPosition), FSetReport(setReport) {
        view.LayoutValid = false;
    }
    ~ReattachView() {
        try {
            if (FSetReport) FView.SetReport(FView.Report());
            FView.Redraw(FReset);
        } catch (...) {
        }
    }
    ReattachView(const ReattachView&) = delete;
    ReattachView& operator=(const ReattachView&) = delete;

  private:
    TKXVirtualPreview& FView;
    bool FReset;
    bool FSetReport;
};

// Whether the file starts as a prepared-report file does. Checked before the shown pages are
// touched: the loader clears them before it looks at the file.
bool LooksLikePreparedFile(const AnsiString& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    // The magic is a stored string: a little-endian length word, then the text.
    const char length[2] = {char(PreparedFileMagic.size()), 0};
    if (file.Size() < int64_t(2 + PreparedFileMagic.size())) return false;
    AnsiString stored(2, '\0');
    file.ReadBuffer(stored.data(), 2);
    if (stored != std::string_view(length, 2)) return false;
    AnsiString bytes(PreparedFileMagic.size(), '\0');
    file.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    return bytes == PreparedFileMagic;
}

void ShowNotAPreparedFile(const AnsiString& fileName) {
    QMessageBox box(QMessageBox::Critical, cp936::ToUnicode(KXLoadText(47206)),
                    cp936::ToUnicode(KXLoadText(47501) + "\n" + Format(KXLoadText(48406), {fileName})), QMessageBox::Ok);
    ShowModalDialog(box);
}

AnsiString WithExtension(const AnsiString& fileName, const AnsiString& extension) {
    return ChangeFileExt(fileName, extension.substr(0, 255));
}

constexpr int CannotCreateFileText = 47510;

// An export whose file cannot be made (its folder does not exist, or may not be written) says
// so in the product's words and names the file; the filter may have changed its extension.
void ExportNamingTheFile(TKXPreviewReport& report, TKXCustomExportFilter* filter,
                         const AnsiString& fileName) {
    try {
        report.ExportTo(filter, fileName);
    } catch (const EFCreateError&) {
        const auto* exporter = dynamic_cast<const TKXExportFilter*>(filter);
        const AnsiString name = exporter && !exporter->FileName.empty() ? exporter->FileName : fileName;
        throw EFCreateError(Format(KXLoadText(CannotCreateFileText), {name}));
    }
}

// After a command that built the pages again and failed: the view lets go of what the build
// left, which would pass for the report, and the preview's own window closes, as it does after
// a failed first build. A preview placed in a window of the host's stays there, empty.
void DropFailedBuild(TKXVirtualPreview& view) {
    view.Connect(nullptr);
    if (view.OwnerForm) view.OwnerForm->close();
}

} // namespace

void TKXVirtualPreview::Print() {
    if (!FPreviewReport || Building || !PrinterInstalled()) return;
    TKXPreviewPrintSettings& report = FPreviewReport->PrintSettings();
    TKXPrintSettings settings;
    settings.Copies = report.DefaultCopies;
    settings.Collate = report.DefaultCollate;
    settings.Taoda = report.Taoda;
    settings.ColorPrint = report.ColorPrint;
    settings.PrintOffsetTop = report.mmPrintOffsetTop;
    settings.PrintOffsetLeft = report.mmPrintOffsetLeft;
    settings.PageCount = PageCount;
    report.PrintScale = 100;
    report.FitPaperSize = -1;
    if (!KXExecutePrintDialog(EndPages()->Report().Printer(), settings, report.ShowPrintDialog)) return;
    report.ColorPrint = settings.ColorPrint;
    report.PrintAllObjects = !settings.Taoda;
    report.FitPaperSize = settings.ScalePaperSize;
    report.FitPaperWidth = settings.ScalePaperWidth;
    report.FitPaperHeight = settings.ScalePaperHeight;
    report.PrintScale = settings.Scale;
    const bool offsetsChanged = report.mmPrintOffsetTop != settings.PrintOffsetTop ||
                                report.mmPrintOffsetLeft != settings.PrintOffsetLeft;
    report.mmPrintOffsetTop = settings.PrintOffsetTop;
    report.mmPrintOffsetLeft = settings.PrintOffsetLeft;
    if (offsetsChanged) FPreviewReport->SaveReportSetting();
    AnsiString pages;
    if (settings.PageChoice == kxpcCurrentPage) pages = IntToStr(CurrentPage);
    if (settings.PageChoice == kxpcPageList) pages = settings.PageText;
    ReattachView reattach(*this, false, true);
    FPreviewReport->PrintPreparedReport(pages, settings.Copies, settings.Collate, settings.PageSet);
}

void TKXVirtualPreview::PrintCurrentPage() {
    if (!FPreviewReport || Building || !PrinterInstalled()) return;
    TKXPreviewPrintSettings& report = FPreviewReport->PrintSettings();
    ReattachView reattach(*this, false, false);
    report.PrintAllObjects = !report.Taoda;
    report.FitPaperSize = -1;
    report.PrintScale = 100;
    FPreviewReport->PrintPreparedReport(IntToStr(CurrentPage), 1, report.DefaultCollate, 0);
}

void TKXVirtualPreview::PageSetup() {
    TKXEndPages* pages = EndPages();
    if (!pages || Building || pages->Count() == 0) return;
    TKXPrinter& printer = pages->Report().Printer();
    const int oldPrinter = printer.PrinterIndex;
    TKXEndPage& model = *pages->Pages(0);
    TKXPreviewPrintSettings& print = FPreviewReport->PrintSettings();
    TKXPageSetting setting;
    setting.PrinterName = KXPrinterList().Printers.Strings(oldPrinter);
    setting.Title = pages->Report().ReportInfo().Title;
    setting.DoublePass = FPreviewReport->TwoPassBuild();
    setting.Taoda = print.Taoda;
    setting.ColorPrint = print.ColorPrint;
    const int32_t margins[4] = {model.MarginLeft, model.MarginTop, model.MarginRight, model.MarginBottom};
    for (int i = 0; i < 4; ++i)
        setting.SetMargin(i, margins[i] / 1000.0);
    setting.Orientation = model.PageOrientation;
    setting.Bin = model.PageBin;
    setting.PaperSize = model.PageSize;
    setting.PageWidth = model.PageWidth;
    setting.PageHeight = model.PageHeight;
    int newPrinter = oldPrinter;
    bool pageMode = false;
    if (!KXExecutePageSetup(setting, newPrinter, pageMode, true)) return;
    const std::array<int32_t, 4> chosen = setting.MarginsInThousandths();
    model.MarginLeft = chosen[0];
    model.MarginTop = chosen[1];
    model.MarginRight = chosen[2];
    model.MarginBottom = chosen[3];
    model.PageOrientation = setting.Orientation;
    model.PageBin = setting.Bin;
    print.Taoda = setting.Taoda;
    print.ColorPrint = setting.ColorPrint;
    FPreviewReport->PageSetupApplied(setting, oldPrinter, newPrinter);
    FPreviewReport->SaveReportSetting();
    if (OnPageSetting) OnPageSetting(setting);
    ReattachView reattach(*this, true, pages->Report().Built());
    if (!pages->Report().Built()) return;
    // The pages are made anew: a hit on the old ones marks nothing any more.
    ClearSearch();
    if (!FPreviewReport->PrepareReport()) DropFailedBuild(*this);
}

void TKXVirtualPreview::LoadFromFiles(const std::vector<AnsiString>& fileNames) {
    if (!FPreviewReport || Building || fileNames.empty()) return;
    TKXCustomReport* report = FReport;
    struct ConnectAtEnd {
        TKXVirtualPreview& View;
        TKXCustomReport* Report;
        ~ConnectAtEnd() {
            try {
                View.Connect(Report);
            } catch (...) {
            }
        }
    } connectAtEnd{*this, report};
    TKXEndPages& pages = FPreviewReport->EndPages();
    // A first file that cannot be opened raises here, before the shown pages are touched.
    const AnsiString& first = fileNames.front();
    if (!LooksLikePreparedFile(first)) {
        ShowNotAPreparedFile(first);
        return;
    }
    // A damaged file raises while it is read into a scratch list, before the shown pages are
    // cleared; its pages are decoded there, so that a damaged page is found now rather than each
    // time it is drawn.
    KXReadingFile(TKXFileKind::PreparedReport, first, [&] { KXCheckPreparedFile(pages.Report(), first); });
    LayoutValid = false;
    KXReadingFile(TKXFileKind::PreparedReport, first, [&] { KXLoadPreparedReport(pages, first); });
    for (size_t i = 1; i < fileNames.size(); ++i) {
        if (!FileExists(fileNames[i])) continue;
        KXReadingFile(TKXFileKind::PreparedReport, fileNames[i], [&] {
            TFileStream file(fileNames[i], fmOpenRead | fmShareDenyWrite);
            pages.AppendFromStream(file);
        });
    }
}

void TKXVirtualPreview::SavePages(const AnsiString& fileName, int filterIndex) {
    if (!FPreviewReport || Building) return;
    ReattachView reattach(*this, false, true);
    if (filterIndex > 1) {
        const TKXExportFilterInfo& entry = KXGetExportFilterInfo(filterIndex - 2);
        ExportNamingTheFile(*FPreviewReport, entry.Filter,
                            WithExtension(fileName, entry.FilterExt.substr(1)));
        return;
    }
    KXSavePreparedReport(FPreviewReport->EndPages(), WithExtension(fileName, ".kxp"));
}

void TKXVirtualPreview::ExportToFilter(TKXCustomExportFilter* filter, const AnsiString& fileName) {
    if (!FPreviewReport || Building) return;
    ReattachView reattach(*this, false, false);
    ExportNamingTheFile(*FPreviewReport, filter, fileName);
}

// The one-step spreadsheet export goes through the registered filter that marks itself as the
// spreadsheet export; without one the command stays unavailable.
bool TKXVirtualPreview::CanExportToSpreadsheet() const {
    return KXSpreadsheetExportFilter() != nullptr;
}

void TKXVirtualPreview::ExportToSpreadsheet() {
    if (!FPreviewReport || Building || FPreviewReport->EndPages().Count() == 0) return;
    KXExportToSpreadsheet(
        [this](TKXExportFilter& filter, const AnsiString& fileName) { ExportToFilter(&filter, fileName); });
    Redraw(false);
}

void TKXVirtualPreview::AppendPage() {
    TKXEndPages* pages = EndPages();
    if (!pages || Building || pages->Count() == 0) return;
    pages->InsertFromEndPage(pages->Count(), *pages->Pages(pages->Count() - 1));
    PageCount = pages->Count();
    Redraw(false);
}

void TKXVirtualPreview::InsertPageBefore() {
    TKXEndPages* pages = EndPages();
    if (!pages || Building || pages->Count() == 0) return;
    const int p = std::max(1, std::min(PageCount, CurrentPage));
    pages->InsertFromEndPage(p - 1, *pages->Pages(p - 1));
    ClearSearch();
    FPreviewReport->SetModified(true);
    PageCount = pages->Count();
    Redraw(false);
}

void TKXVirtualPreview::InsertPageAfter() {
    TKXEndPages* pages = EndPages();
    if (!pages || Building || pages->Count() == 0) return;
    if (PageCount < CurrentPage) {
        AppendPage();
        return;
    }
    pages->InsertFromEndPage(CurrentPage, *pages->Pages(CurrentPage - 1));
    ClearSearch();
    FPreviewReport->SetModified(true);
    PageCount = pages->Count();
    Redraw(false);
}

void TKXVirtualPreview::DeletePage(int index) {
    TKXEndPages* pages = EndPages();
    if (!pages || Building || index < 0 || index >= pages->Count() || pages->Count() <= 1) return;
    if (!AskYesNo(KXLoadText(47006), KXLoadText(47005))) return;
    pages->Delete(index);
    ClearSearch();
    FPreviewReport->SetModified(true);
    PageCount = pages->Count();
    Redraw(true);
}

// Both commands run the designer modally on the report; the pages it leaves are shown anew.
bool TKXVirtualPreview::EditPage(int index) {
    if (!CanModifyPages() || index < 0 || index >= PageCount) return false;
    ReattachView reattach(*this, false, true);
    ClearSearch();
    return FPreviewReport->EditPreparedPage(index);
}

void TKXVirtualPreview::OpenDesigner() {
    if (!KXDesignerClass || !FPreviewReport || !FPreviewReport->PagesBuilt()) return;
    ReattachView reattach(*this, false, true);
    ClearSearch();
    const bool rebuilt = FPreviewReport->DesignFromPreview();
    if (const auto* report = dynamic_cast<const TKXReport*>(FReport); rebuilt && report && report->ErrorFlag)
        DropFailedBuild(*this);
}
