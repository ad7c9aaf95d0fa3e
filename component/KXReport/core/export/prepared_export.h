#pragma once
// The export driver over a report's prepared pages: the page list answers the driver's
// questions, and each prepared page is decoded, handed to the filter and freed again.
//
// Decoding goes through the report (TKXEndPage::ExportPage calls the report's
// ExportPageContent with the decoded page); the report passes that page on to PageDecoded of
// the export in progress.
#include "core/export/export_filter.h"

#include <memory>

class TKXReport;
class TKXEndPage;
class TKXEndPages;
class TKXPreparedPage;

// A decoded prepared page as the filters see it.
class TKXPreparedExportPage : public TKXExportPage {
  public:
    TKXPreparedExportPage(TKXEndPage& endPage, TKXPreparedPage& decoded)
        : FEndPage(endPage), FDecoded(decoded) {}
    const std::vector<TKXView*>& ExportObjects() const override;
    int32_t PaperWidth() const override;
    int32_t PaperHeight() const override;
    int ScreenWidth() const override;
    int ScreenHeight() const override;
    int GetspMargin(int index) const override;
    int PaperSize() const override;
    uint8_t Orientation() const override;

  private:
    TKXEndPage& FEndPage;
    TKXPreparedPage& FDecoded;
};

// The progress window of an export run: made when the run starts and freed when it ends.
class TKXExportProgressWindow {
  public:
    virtual ~TKXExportProgressWindow() = default;
    // The progress line: the prefix, the page and " 从 <total>".
    virtual void ShowPage(int page, int total) = 0;
    // The bar of a filter's own steps, at 0 of `maximum`, with the caption as the second line.
    virtual void StartBar(int maximum, const AnsiString& caption) = 0;
    virtual void StepBar() = 0;
};
// Makes the progress window of an export run of `report` (whose stop flag its Cancel sets),
// with the window's caption and the progress line's prefix.
using TKXExportProgressFactory = std::function<std::unique_ptr<TKXExportProgressWindow>(
    TKXReport& report, const AnsiString& caption, const AnsiString& prefix)>;
// Installs the factory (the output side installs the progress form); answers the previous one.
TKXExportProgressFactory KXSetExportProgressFactory(TKXExportProgressFactory factory);

class TKXEndPagesExport : public TKXExportReport {
  public:
    // When the current report owns the pages, its stop flag ends the run and the run shows its
    // progress window (when one can be made).
    TKXEndPagesExport(TKXEndPages& pages, AnsiString title) : FPages(pages), FTitle(std::move(title)) {}
    ~TKXEndPagesExport() override;

    int PreparedPageCount() const override;
    void PreparedPaperSize(int index, int32_t& width, int32_t& height) const override;
    void ExportPreparedPage(int index, TKXExportFilter& filter) override;
    int CurPage() const override;
    AnsiString Title() const override { return FTitle; }
    void SetCurrentExportFilter(TKXExportFilter* filter) override;
    TKXExportFilter* CurrentExportFilter() const { return FFilter; }
    bool Terminated() const override;
    void SetTotalPages(int count) override;
    void StartExportProgress(const AnsiString& caption, const AnsiString& prefix) override;
    void ReportProgress(int pageNo) override;
    void FreeExportProgress() override;
    void ProgressBar(int maximum, const AnsiString& caption) override;
    void StepProgressBar() override;

    // The page being exported, decoded: handed on to the filter.
    void PageDecoded(TKXPreparedPage& page);

  private:
    TKXEndPages& FPages;
    AnsiString FTitle;
    TKXReport* FReport = nullptr; // the current report when it owns the pages
    TKXExportFilter* FFilter = nullptr;
    TKXEndPage* FPage = nullptr; // the page ExportPreparedPage is exporting
    int FTotal = 0;
    std::unique_ptr<TKXExportProgressWindow> FProgress;
};

// Hands a page decoded for export to the export run in progress (the one whose filter is set);
// does nothing when there is none. Reports whose prepared pages pass their decoded pages on
// through their ExportPageContent call this.
void KXExportDecodedPage(TKXPreparedPage& page);
// Hands a text line an object drew for export to the filter of the export run in progress.
void KXExportTextLine(const TRect& drawRect, int x, int y, const AnsiString& text, TKXView* view);
