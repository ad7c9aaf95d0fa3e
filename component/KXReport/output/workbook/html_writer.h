#pragma once
// Writes a workbook as a small web site that looks like a spreadsheet: a frameset file with a
// tab bar on top and one HTML table per worksheet below it, merged ranges as rowspan/colspan,
// formatting as CSS classes and pictures as bitmap files beside the pages.
#include "output/workbook/workbook_model.h"

#include "platform/rtl/streams.h"

#include <memory>
#include <vector>

class TFileSetReplacement;

class TvynHTMLWriter : public TvynCustomWriter {
  public:
    TvynHTMLWriter();
    ~TvynHTMLWriter() override;

    // Writes `fileName`, the folder "<name>_files" with "header.htm" and "Sheet<n>.htm" per
    // worksheet (and "Sheet<n>_p<k>.bmp" per picture), all of them or none: they are written
    // beside their places and take them together once every one is whole. File errors raise
    // the file-stream exceptions and leave the files that were there as they were.
    void Save(TvynXLSWorkbook& workbook, const AnsiString& fileName) override;

    // The text with line breaks as <BR>, leading and repeated blanks as &nbsp; and the HTML
    // special characters as entities.
    static AnsiString EscapeText(std::string_view text);
    // "#rrggbb" of a colour value as stored.
    static AnsiString ColorText(TColor color);

  private:
    struct GridEntry {
        int Picture = -1;
        const TvynXLSRange* Range = nullptr;
        int FontClass = 0;
        bool Covered = false;
        int CellClass = 0;
    };

    void WriteLine(std::string_view text, int level = 0);
    AnsiString Title() const;
    void WriteHead(const AnsiString& title);
    void WriteMain();
    void WriteTabBar();
    void WriteSheet(const TvynXLSWorksheet& sheet, const AnsiString& pageName);
    void PlacePictures(const TvynXLSWorksheet& sheet, const AnsiString& pageName);
    void PlaceRanges(const TvynXLSWorksheet& sheet);
    void WriteTable(const TvynXLSWorksheet& sheet, const AnsiString& pageName);
    void WriteCell(const TvynXLSWorksheet& sheet, const AnsiString& pageName, int row, int col,
                   bool widthRow);
    int ClassIndex(const AnsiString& text);
    GridEntry& Cell(int row, int col) { return FGrid[size_t(row) * size_t(FColCount) + size_t(col)]; }

    std::unique_ptr<TStream> FStream;
    TFileSetReplacement* FFiles = nullptr; // while saving
    AnsiString FFileName, FFilesDir, FBaseName, FExt, FFilesDirName;
    TvynXLSWorkbook* FWorkbook = nullptr;
    std::vector<GridEntry> FGrid;
    int FFirstIndex = 0;
    int FRowCount = 0, FColCount = 0;
    std::vector<AnsiString> FClasses;
    bool FHasSpans = false;
};
