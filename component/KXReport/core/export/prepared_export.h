#pragma once
// The export driver over a report's prepared pages: the page list answers the driver's
// questions, and each prepared page is decoded, handed to the filter and freed again.
//
// Decoding goes through the report (TKXEndPage::ExportPage calls the report's
// ExportPageContent with the decoded page); the report passes that page on to PageDecoded of
// the export in progress.
#include "core/export/export_filter.h"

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

class TKXEndPagesExport : public TKXExportReport {
  public:
    TKXEndPagesExport(TKXEndPages& pages, AnsiString title) : FPages(pages), FTitle(std::move(title)) {}

    int PreparedPageCount() const override;
    void PreparedPaperSize(int index, int32_t& width, int32_t& height) const override;
    void ExportPreparedPage(int index, TKXExportFilter& filter) override;
    int CurPage() const override;
    AnsiString Title() const override { return FTitle; }
    void SetCurrentExportFilter(TKXExportFilter* filter) override { FFilter = filter; }
    TKXExportFilter* CurrentExportFilter() const { return FFilter; }

    // The page being exported, decoded: handed on to the filter.
    void PageDecoded(TKXPreparedPage& page);

  private:
    TKXEndPages& FPages;
    AnsiString FTitle;
    TKXExportFilter* FFilter = nullptr;
    TKXEndPage* FPage = nullptr; // the page ExportPreparedPage is exporting
};
