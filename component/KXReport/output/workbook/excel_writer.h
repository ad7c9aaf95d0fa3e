#pragma once
// Writes a workbook as an Excel 97-2003 file: a BIFF8 record stream named "Workbook" inside a
// compound file.
#include "output/workbook/biff_records.h"
#include "output/workbook/formula_compiler.h"
#include "output/workbook/workbook_model.h"

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TvynExcelWriter : public TvynCustomWriter {
  public:
    TvynExcelWriter();
    ~TvynExcelWriter() override;

    // Replaces `fileName`. A workbook that does not fit the format (a sheet past 65536 rows or
    // 256 columns) or holds a bad formula raises before the file is touched; storage failures
    // raise EOleSysError with the call's result code.
    void Save(TvynXLSWorkbook& workbook, const AnsiString& fileName) override;

    // The palette index (8-63) of a colour, taking a free palette slot for a new one.
    int ColorIndex(TColor color);

  private:
    struct FormatEntry {
        int Id;
        AnsiString Text;
    };

    void Prepare();
    void CheckLimits() const;
    void BuildFonts();
    void BuildFormats();
    void BuildCellFormats();
    void BuildContent(const TvynXLSRange& range, size_t n);
    void WidenText(std::string_view text, std::u16string& out);
    void CellText(const TvynXLSRange& range, std::u16string& out);
    std::string CellFormatBody(const TvynXLSRange& range, int fontIndex, int formatId);
    int FontIndex(const TFont& font);
    int FormatId(const AnsiString& format);

    void WriteGlobals(TStream& s);
    void WriteFonts(TStream& s);
    void WriteExternalReferences(TStream& s);
    void WriteStringTable(TStream& s);
    void WriteSheet(TStream& s, int sheetIndex, size_t firstRange);
    void WriteSheetSettings(TStream& s, const TvynXLSWorksheet& sheet);
    void WriteRows(TStream& s, const TvynXLSWorksheet& sheet, size_t firstRange,
                   std::vector<uint32_t>& dbcells);
    void WriteCells(TBiffBuffer& cells, const TvynXLSRange& range, uint16_t xf, int32_t sst, int row,
                    size_t rangeIndex);
    void WritePictures(TStream& s, const TvynXLSWorksheet& sheet, size_t firstImage);
    void WriteSheetEnd(TStream& s, const TvynXLSWorksheet& sheet, int sheetIndex);

    int64_t FStreamStart = 0;
    TvynXLSWorkbook* FWorkbook = nullptr;
    std::vector<TColor> FUsedColors;
    std::unordered_map<TColor, int> FColorIndexes; // answers already given in this save
    std::array<TColor, 56> FPalette{};
    bool FPaletteChanged = false;
    std::vector<std::unique_ptr<TFont>> FFonts;
    std::vector<FormatEntry> FFormats;
    std::vector<std::string> FCellFormats;                           // XF bodies by index
    // Per range of all sheets: its cell format, and whether its text is in the string table
    // (its index there follows from the order of the ranges).
    std::vector<uint16_t, TBulkAllocator<uint16_t>> FCellXf;
    std::vector<bool> FCellString;
    std::unordered_map<size_t, std::vector<uint8_t>> FFormulaTokens; // by range number
    int FStringCount = 0;
    int32_t FNextString = 0; // the string table index of the next text the sheets write
    std::vector<std::array<int, 3>> FImageInfo; // border colour, white, white
    std::vector<int64_t> FBoundSheetFields;     // where each sheet's BOF position goes
    std::unique_ptr<TvynExcelFormulaCompiler> FCompiler;
    // The UTF-16 character of each double-byte code (lead byte 0x81-0xFE, any second byte) met
    // so far; 0 while not met.
    static constexpr size_t DoubleByteCodes = 126 * 256;
    std::unique_ptr<char16_t[]> FDoubleByteChars;
};
