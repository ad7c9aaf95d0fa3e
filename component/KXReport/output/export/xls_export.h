#pragma once
// The spreadsheet export: every page's objects are laid on a cell grid, every PagesOfSheet pages
// become one worksheet, and the workbook is written as an Excel 97-2003 file (names ending in
// ".xls") or as an HTML workbook (any other name). The file can then be re-saved through the
// spreadsheet program, opened, or mailed to the customer or supplier of the printed document.
#include "output/export/page_grid.h"

#include <functional>
#include <memory>

class TvynXLSWorkbook;
class TvynXLSWorksheet;
class TvynXLSRange;

// Whether the options dialog's e-mail box was ticked when it was last confirmed.
extern bool KXXLSSendByMail;

class TKXXLSExport : public TKXExportFilter {
    KX_CLASS(TKXXLSExport)
  public:
    explicit TKXXLSExport(TComponent* owner = nullptr);
    ~TKXXLSExport() override;

    bool ShowAfterExport = true;
    int ExportPrecision = 1;
    int PagesOfSheet = 1;
    bool ExportImages = true;
    bool ExportFrames = true;
    TKXEFImageFormat ExportImageFormat = ifBMP;
    int JPEGQuality = 100;
    TPixelFormat PixelFormat = pf24bit;
    double ScaleX = 1.0, ScaleY = 1.0;
    bool CompressFile = false;

    int ShowExportDialog() override;
    void BeginExport() override;
    void EndExport() override;
    void BeginExportPage() override;
    void ExportPageContent(TKXExportPage& page) override;

    // Runs as OnAfterExport: writes the last sheet and the file, then opens or mails it. After a
    // cancel nothing is written, opened or mailed.
    void FinishExport(const AnsiString& fileName);
    void WriteSheet();
    void WriteWorkbookFile(const AnsiString& fileName);
    // Mails the file to the customer or supplier of the current print-format dialog.
    void gotoEmail(const AnsiString& kind, const AnsiString& fileName, const AnsiString& fileName2);
    // Hands the message to the mail client; answers 0 when it was taken, else the mail
    // program's result (-1 when there is none).
    int SendMail(const AnsiString& subject, const AnsiString& body, const AnsiString& fileName,
                 const AnsiString& fromName, const AnsiString& fromAddress, const AnsiString& name,
                 const AnsiString& address);

    TvynXLSWorkbook* Workbook() const { return FWorkbook.get(); }

  private:
    void TextCell(TvynXLSWorksheet& sheet, TKXIEMData& data);
    void PictureCell(TvynXLSWorksheet& sheet, TKXIEMData& data);
    void PageSetup(TvynXLSWorksheet& sheet) const;
    bool Step();
    bool Stopped() const;

    std::unique_ptr<TvynXLSWorkbook> FWorkbook;
    std::unique_ptr<TKXIEMList> FLayout;
    int FSheetNo = 1;
    int FPagesInSheet = 0;
    int FMarginLeft = 0, FMarginTop = 0, FMarginRight = 0, FMarginBottom = 0;
    uint8_t FOrientation = 0;
    int FPaperSize = 9;
};

// The first registered export filter marked as the spreadsheet export; null when none.
TKXExportFilter* KXSpreadsheetExportFilter();
// The preview's one-step spreadsheet export: that filter shows its options dialog and, when it is
// confirmed, `exportTo` exports through the filter to the file chosen there while the filter
// asks nothing more. The filter's ShowDialog is restored in every case. Answers false when no
// spreadsheet export is registered.
using TKXExportThrough = std::function<void(TKXExportFilter& filter, const AnsiString& fileName)>;
bool KXExportToSpreadsheet(const TKXExportThrough& exportTo);
// The same over an export report's prepared pages.
bool KXExportToSpreadsheet(TKXExportReport& report);
// Exports the prepared pages to `fileName` through a spreadsheet export without any dialog.
void KXExportToExcel(TKXExportReport& report, TKXXLSExport& filter, const AnsiString& fileName);
