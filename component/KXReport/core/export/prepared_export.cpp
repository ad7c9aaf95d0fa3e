#include "core/export/prepared_export.h"

#include "core/storage/end_pages.h"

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

int TKXEndPagesExport::PreparedPageCount() const {
    return FPages.Count();
}

void TKXEndPagesExport::PreparedPaperSize(int index, int32_t& width, int32_t& height) const {
    const TKXEndPage* page = FPages.Pages(index);
    width = page ? page->PageWidth : 0;
    height = page ? page->PageHeight : 0;
}

void TKXEndPagesExport::ExportPreparedPage(int index, TKXExportFilter&) {
    FPage = FPages.Pages(index);
    if (!FPage) return;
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
    if (!FFilter || !FPage) return;
    TKXPreparedExportPage exported(*FPage, page);
    FFilter->ExportPageContent(exported);
}
