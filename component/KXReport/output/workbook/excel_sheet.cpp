// The worksheet part of the BIFF8 writer: settings, rows and cells in blocks of 32 rows with
// their DBCELL index, pictures and the closing records.
#include "output/workbook/excel_writer.h"

#include "platform/graphics/metafile.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"

#include <algorithm>

namespace {

// WriteSheet sizes the INDEX record with this number and WriteRows cuts its blocks with it, so
// both get the same count of DBCELL positions.
constexpr int RowsPerBlock = 32;
constexpr int RowRecordSize = 20; // header and 16 bytes

std::u16string Wide(std::string_view text) {
    return cp936::ToUtf16(text);
}

// "&L" left "&C" center "&R" right, each part only when it has text.
std::u16string HeaderText(const AnsiString& left, const AnsiString& center, const AnsiString& right) {
    // The parts are joined as code page bytes and converted once. With three empty parts the
    // result is empty, and WriteSheetSettings then writes the record without data.
    AnsiString text;
    if (!left.empty()) text += "&L" + left;
    if (!center.empty()) text += "&C" + center;
    if (!right.empty()) text += "&R" + right;
    return Wide(text);
}

// The cell and offset (in 1/`unit` of that cell) where a picture of `pixels` at `scale` percent
// ends, starting at `start` + `startOffset`.
template <class CellPixels>
std::pair<int, int> ScaledEnd(int start, int startOffset, int pixels, int scale, int unit,
                              CellPixels cellPixels) {
    // From here d is the distance in pixels from the near edge of the start cell to the picture's
    // end. For 100 pixels at 50 percent, starting 256/1024 into a column of 64, it is 50 + 16 =
    // 66.
    int d = MulDiv(pixels, scale, 100) + MulDiv(cellPixels(start), startOffset, unit);
    int cell = start, w = 0;
    while (d > 0) {
        w = cellPixels(cell);
        // A cell of size 0 ends the walk there with offset 0; a run of such cells would otherwise
        // never use up d.
        if (w == 0) break;
        ++cell;
        d -= w;
    }
    // The last cell reached past the end, so d + w is the part of it that is used. In the example,
    // with two columns of 64, d goes 66, 2, -62, and the end lies 2 pixels, or 32/1024, into the
    // second column. When d is exactly 0 the end is the start of the next cell.
    if (d < 0) return {cell - 1, MulDiv(d + w, unit, w)};
    return {cell, 0};
}

// The picture drawn on a metafile canvas of its own size, as an enhanced metafile.
std::string PictureData(const TPicture* picture) {
    // Without a drawable picture the data is empty, and WritePictures still writes its records,
    // with a data length of 0.
    if (!picture || !picture->Graphic() || picture->Graphic()->Empty()) return {};
    TMetafile metafile;
    metafile.SetWidth(picture->Width());
    metafile.SetHeight(picture->Height());
    {
        // The inner scope destroys the canvas before the save, because a metafile canvas hands its
        // recording over to the metafile on destruction.
        TMetafileCanvas canvas(&metafile, nullptr);
        canvas.SetCopyMode(SRCCOPY);
        canvas.Draw(0, 0, picture->Graphic());
    }
    TStringStream data;
    metafile.SaveToStream(data);
    return data.DataString();
}

// The ranges covering each row, in ascending Left, from the ranges sorted by Top, each with its
// index in the string table (or -1): the string table lists the texts in the order of the
// ranges, which the sweep passes in that order.
class RowSweep {
  public:
    // Range is the index within the sheet, not within the workbook; String is -1 for a range
    // without a text in the table.
    struct Covering {
        int Range;
        int32_t String;
    };
    // `strings` tells, per range of the sheet, whether its text is in the string table, where
    // the sheet's first one has the index `nextString`.
    RowSweep(const TvynXLSWorksheet& sheet, std::vector<bool>::const_iterator strings, int32_t& nextString)
        : FSheet(sheet), FStrings(strings), FNextString(nextString) {}
    // Rows must be asked for in ascending order.
    const std::vector<Covering>& At(int row) {
        // Erasing keeps the order of the remaining ranges, so a row on which no range starts needs
        // no new sort.
        std::erase_if(FActive, [&](const Covering& c) { return FSheet.Ranges(c.Range)->Bottom < row; });
        bool added = false;
        while (FNext < FSheet.RangeCount() && FSheet.Ranges(FNext)->Top <= row) {
            // The number is taken before the Bottom test: a range that is not kept still uses up
            // its table entry, and the later texts keep their right indexes.
            const int32_t string = FStrings[FNext] ? FNextString++ : -1;
            if (FSheet.Ranges(FNext)->Bottom >= row) {
                FActive.push_back({FNext, string});
                added = true;
            }
            ++FNext;
        }
        const auto byLeft = [&](const Covering& a, const Covering& b) {
            return FSheet.Ranges(a.Range)->Left < FSheet.Ranges(b.Range)->Left;
        };
        // Ranges sorted by Top often arrive in column order already, so the sort runs only when a
        // new one broke it. WriteRows relies on the order: it takes the row's first column from
        // the front entry and its last from the back one.
        if (added && !std::is_sorted(FActive.begin(), FActive.end(), byLeft))
            std::stable_sort(FActive.begin(), FActive.end(), byLeft);
        // This is the member itself, so the result holds only until the next call.
        return FActive;
    }

  private:
    const TvynXLSWorksheet& FSheet;
    std::vector<bool>::const_iterator FStrings;
    // A reference to the writer's counter, which runs on from sheet to sheet because the workbook
    // has one string table.
    int32_t& FNextString;
    std::vector<Covering> FActive;
    // The first range not yet swept; it only moves forward, which is why rows cannot be asked for
    // again.
    int FNext = 0;
};

} // namespace

// Writes one sheet from BOF to EOF, then goes back to fill in the positions that were not known
// earlier. WriteGlobals must have run first, since it records where the sheet's BOUNDSHEET field
// lies, and sheets must be written in workbook order, since the string counter advances with them.
// `firstRange` is the workbook-wide index of the sheet's first range, used for the cell format,
// text flag and formula tables.
void TvynExcelWriter::WriteSheet(TStream& s, int sheetIndex, size_t firstRange) {
    const TvynXLSWorksheet& sheet = *FWorkbook->Sheets(sheetIndex);
    const int64_t bof = s.Position();
    // BOF with version 0x0600 (BIFF8) and type 0x0010, a worksheet; the globals use type 0x0005.
    WriteBiffRecord(s, 0x0809, TBiffBuffer().U16(0x0600).U16(0x0010).U16(3515).U16(1997).Zeros(8));
    // A FirstRow of -1 means a sheet without rows: both bounds become 0, and the block count below
    // is (0 + 31) / 32 = 0.
    const bool hasRows = sheet.FirstRow >= 0;
    const int firstRow = hasRows ? sheet.FirstRow : 0, endRow = hasRows ? sheet.LastRow + 1 : 0;
    // Rounded up: rows 0 to 32 give (33 + 31) / 32 = 2 blocks, the second with a single row.
    const int blocks = (endRow - firstRow + RowsPerBlock - 1) / RowsPerBlock;
    const int64_t index = s.Position();
    TBiffBuffer indexData;
    // A placeholder of the final size, 16 bytes and 4 per block, so that the second writing covers
    // it exactly. At the limit of 65536 rows that is 16 + 2048 * 4 = 8208 bytes, which still fits
    // one record without a CONTINUE.
    indexData.U32(0).U32(uint32_t(firstRow)).U32(uint32_t(endRow)).U32(0).Zeros(size_t(blocks) * 4);
    WriteBiffRecord(s, 0x020B, indexData);
    WriteSheetSettings(s, sheet);
    std::vector<uint32_t> dbcells;
    WriteRows(s, sheet, firstRange, dbcells);
    size_t firstImage = 0;
    // FImageInfo runs over the pictures of the whole workbook, so those of the earlier sheets are
    // counted off first.
    for (int i = 0; i < sheetIndex; ++i)
        firstImage += size_t(FWorkbook->Sheets(i)->Images().Count());
    WritePictures(s, sheet, firstImage);
    WriteSheetEnd(s, sheet, sheetIndex);
    // The positions that were unknown when their records were written.
    const int64_t end = s.Position();
    for (size_t b = 0; b < dbcells.size(); ++b)
        indexData.PatchU32(16 + 4 * b, dbcells[b]);
    s.Seek(index, soBeginning);
    WriteBiffRecord(s, 0x020B, indexData);
    const uint32_t at = uint32_t(bof);
    const uint8_t position[4] = {uint8_t(at), uint8_t(at >> 8), uint8_t(at >> 16), uint8_t(at >> 24)};
    // The noted place is just past the 4-byte record header, where WriteGlobals left a 32-bit zero
    // for the position of this sheet's BOF.
    s.Seek(FBoundSheetFields[size_t(sheetIndex)], soBeginning);
    s.WriteBuffer(position, 4);
    // Back to the end, or the next sheet would overwrite this one.
    s.Seek(end, soBeginning);
}

void TvynExcelWriter::WriteSheetSettings(TStream& s, const TvynXLSWorksheet& sheet) {
    const TvynXLSPageSetup& page = sheet.PageSetup();
    WriteBiffWord(s, 0x000D, 1);
    WriteBiffWord(s, 0x000C, 100);
    WriteBiffWord(s, 0x000F, 1);
    WriteBiffWord(s, 0x0011, 0);
    WriteBiffRecord(s, 0x0010, TBiffBuffer().F64(0.001));
    WriteBiffWord(s, 0x005F, 1);
    WriteBiffWord(s, 0x002A, page.PrintHeaders ? 1 : 0);
    WriteBiffWord(s, 0x002B, page.PrintGridLines ? 1 : 0);
    WriteBiffWord(s, 0x0082, 1);
    WriteBiffRecord(s, 0x0080, TBiffBuffer().Zeros(8));
    WriteBiffRecord(s, 0x0225, TBiffBuffer().U16(0).U16(285));
    // The record is left out when there are no breaks. Each break is a row with the column span 0
    // to 255, the full width of a BIFF8 sheet; CheckLimits has made sure that the rows fit 16
    // bits.
    if (sheet.PageBreakCount() > 0) {
        TBiffBuffer breaks;
        breaks.U16(uint16_t(sheet.PageBreakCount()));
        for (int i = 0; i < sheet.PageBreakCount(); ++i)
            breaks.U16(uint16_t(sheet.PageBreaks(i))).U16(0).U16(255);
        WriteBiffRecord(s, 0x001B, breaks);
    }
    WriteBiffWord(s, 0x0081, 0x04C1);
    // Record 0x0014 is the header and 0x0015 the footer. An empty text gives a record with no data
    // at all, not a string of length 0.
    for (auto [id, text] :
         {std::pair{0x0014, HeaderText(page.LeftHeader, page.CenterHeader, page.RightHeader)},
          {0x0015, HeaderText(page.LeftFooter, page.CenterFooter, page.RightFooter)}}) {
        TBiffBuffer data;
        if (!text.empty()) data.LongString(text);
        WriteBiffRecord(s, uint16_t(id), data);
    }
    WriteBiffWord(s, 0x0083, page.CenterHorizontally ? 1 : 0);
    WriteBiffWord(s, 0x0084, page.CenterVertically ? 1 : 0);
    WriteBiffRecord(s, 0x0026, TBiffBuffer().F64(page.LeftMargin));
    WriteBiffRecord(s, 0x0027, TBiffBuffer().F64(page.RightMargin));
    WriteBiffRecord(s, 0x0028, TBiffBuffer().F64(page.TopMargin));
    WriteBiffRecord(s, 0x0029, TBiffBuffer().F64(page.BottomMargin));
    // The bits are: over then down, portrait, no colour, draft, notes, and use the given first
    // page number. Portrait (Orientation 0) with first page 3 gives 0x02 + 0x80 = 0x82.
    const uint16_t flags = uint16_t((page.Order == 1 ? 0x01 : 0) | (page.Orientation == 0 ? 0x02 : 0) |
                                    (page.BlackAndWhite ? 0x08 : 0) | (page.DraftQuality ? 0x10 : 0) |
                                    (page.PrintNotes ? 0x20 : 0) | (page.FirstPageNumber != 1 ? 0x80 : 0));
    WriteBiffRecord(s, 0x00A1,
                    TBiffBuffer()
                        .U16(page.PaperSize)
                        .U16(uint16_t(page.Zoom))
                        .U16(uint16_t(page.FirstPageNumber))
                        .U16(uint16_t(page.FitToPagesWide))
                        .U16(uint16_t(page.FitToPagesTall))
                        .U16(flags)
                        .U16(0)
                        .U16(0)
                        .F64(page.HeaderMargin)
                        .F64(page.FooterMargin)
                        .U16(uint16_t(page.Copies)));
    WriteBiffWord(s, 0x0055, 8);
    for (int i = 0; i < sheet.ColCount(); ++i) {
        const TvynXLSCol& col = *sheet.Cols(i);
        // Each column gets its own record, with the same index as first and last. 15 is the
        // default cell format, and a width of 0 also sets the hidden bit (3 instead of 2).
        WriteBiffRecord(s, 0x007D,
                        TBiffBuffer()
                            .U16(uint16_t(col.Index))
                            .U16(uint16_t(col.Index))
                            .U16(uint16_t(col.Width))
                            .U16(15)
                            .U16(col.Width == 0 ? 3 : 2)
                            .U16(2));
    }
    // One negative bound is enough to write an empty area. Both branches give 14 bytes, and the
    // ends are exclusive, hence the + 1 on the last row and column.
    const bool unset = sheet.FirstRow < 0 || sheet.LastRow < 0 || sheet.FirstCol < 0 || sheet.LastCol < 0;
    TBiffBuffer dimensions;
    if (unset)
        dimensions.Zeros(14);
    else
        dimensions.U32(uint32_t(sheet.FirstRow))
            .U32(uint32_t(sheet.LastRow + 1))
            .U16(uint16_t(sheet.FirstCol))
            .U16(uint16_t(sheet.LastCol + 1))
            .U16(0);
    WriteBiffRecord(s, 0x0200, dimensions);
}

// Appends the records for one row of a range. The value goes only into the top left cell; the
// other cells become blanks with the same format, so that fill and borders cover the whole range.
// `rangeIndex` counts over the workbook, as the keys of FFormulaTokens do.
void TvynExcelWriter::WriteCells(TBiffBuffer& cells, const TvynXLSRange& range, uint16_t xf, int32_t sst, int row,
                                 size_t rangeIndex) {
    // Each branch that writes a value moves this on by one. A text that is not in the string table
    // (`sst` is -1) leaves it alone, and its cell becomes a blank.
    int blankFrom = range.Left;
    // `size` includes the 6 bytes of row, column and format written here: a number is 6 + 8 = 14,
    // a string index 6 + 4 = 10.
    const auto cellHeader = [&](uint16_t id, size_t size) {
        cells.U16(id).U16(uint16_t(size)).U16(uint16_t(row)).U16(uint16_t(range.Left)).U16(xf);
    };
    if (row == range.Top) {
        const int type = range.CellType();
        if (type == 0) {
            cellHeader(0x0203, 14);
            cells.F64(range.Value().AsDouble());
            ++blankFrom;
        } else if (type == 1 && sst >= 0) {
            cellHeader(0x00FD, 10);
            cells.U32(uint32_t(sst));
            ++blankFrom;
        } else if (type == 2) {
            const std::vector<uint8_t>& tokens = FFormulaTokens.at(rangeIndex);
            cellHeader(0x0006, 22 + tokens.size());
            // The stored result is left at zero, and flag 1 asks the reader to calculate the
            // formula on loading. The fixed part is 6 + 8 + 2 + 4 + 2 = 22 bytes.
            cells.Zeros(8).U16(1).U32(0).U16(uint16_t(tokens.size())).Bytes(tokens.data(), tokens.size());
            ++blankFrom;
        }
    }
    // A number in columns 2 to 5 leaves blanks from 3, so count is 3 and the record below has 6 +
    // 2 * 3 = 12 bytes. A single cell with a value gives 0, and nothing more is written.
    const int count = range.Right - blankFrom + 1;
    // MULBLANK is for two or more cells; one cell takes a plain BLANK record.
    if (count >= 2) {
        cells.U16(0x00BE).U16(uint16_t(6 + 2 * count)).U16(uint16_t(row)).U16(uint16_t(blankFrom));
        for (int i = 0; i < count; ++i)
            cells.U16(xf);
        cells.U16(uint16_t(range.Right));
    } else if (count == 1) {
        cells.U16(0x0201).U16(6).U16(uint16_t(row)).U16(uint16_t(blankFrom)).U16(xf);
    }
}

// Rows in blocks of 32: the block's ROW records and its cells (both gathered in memory), then a
// DBCELL that locates the first ROW record and each row's first cell.
void TvynExcelWriter::WriteRows(TStream& s, const TvynXLSWorksheet& sheet, size_t firstRange,
                                std::vector<uint32_t>& dbcells) {
    // No DBCELL is written here, which agrees with the block count of 0 in WriteSheet.
    if (sheet.FirstRow < 0) return;
    RowSweep sweep(sheet, FCellString.cbegin() + std::ptrdiff_t(firstRange), FNextString);
    // Cleared, not recreated, for each block. The cell records carry their own headers and go to
    // the stream in one piece, without WriteBiffRecord.
    TBiffBuffer rows, cells;
    std::vector<size_t> rowCellStart;
    for (int blockStart = sheet.FirstRow; blockStart <= sheet.LastRow; blockStart += RowsPerBlock) {
        const int blockEnd = std::min(sheet.LastRow, blockStart + RowsPerBlock - 1);
        const int64_t firstRowRecord = s.Position();
        rows.Clear();
        cells.Clear();
        rowCellStart.clear();
        // Rows without ranges get a ROW record too, so a block has one for each of its rows and
        // the DBCELL offsets line up with them.
        for (int row = blockStart; row <= blockEnd; ++row) {
            const std::vector<RowSweep::Covering>& covering = sweep.At(row);
            const TvynXLSRow* rowObject = sheet.FindRow(row);
            rows.U16(0x0208).U16(RowRecordSize - 4).U16(uint16_t(row));
            if (covering.empty())
                rows.U16(0).U16(0);
            else
                rows.U16(uint16_t(sheet.Ranges(covering.front().Range)->Left))
                    .U16(uint16_t(sheet.Ranges(covering.back().Range)->Right + 1));
            // 0x0140 marks a height set by hand, and 0x0160 adds the hidden bit for height 0. A
            // row without an object takes the default height of 285 that WriteSheetSettings
            // declares. Both branches must add 10 bytes to keep the record at RowRecordSize.
            if (rowObject)
                rows.U16(uint16_t(rowObject->Height))
                    .U16(0)
                    .U16(0)
                    .U16(rowObject->Height == 0 ? 0x0160 : 0x0140)
                    .U16(15);
            else
                rows.U16(285).Zeros(8);
            // Noted even when the row has no cells; its start then equals that of the next row.
            rowCellStart.push_back(cells.Size());
            for (const RowSweep::Covering& c : covering) {
                const size_t n = firstRange + size_t(c.Range);
                WriteCells(cells, *sheet.Ranges(c.Range), FCellXf[n], c.String, row, n);
            }
        }
        s.WriteBuffer(rows.Data().data(), int64_t(rows.Size()));
        const int64_t cellsStart = s.Position();
        s.WriteBuffer(cells.Data().data(), int64_t(cells.Size()));
        const int64_t dbcell = s.Position();
        TBiffBuffer data;
        data.U32(uint32_t(dbcell - firstRowRecord));
        // The first offset counts from the second ROW record, each later one from the first cell
        // of the row before. For two rows, the first holding one number (18 bytes), the cells
        // start at 40, so the offsets are 40 - 20 = 20 and 18.
        int64_t previous = firstRowRecord + RowRecordSize;
        for (size_t start : rowCellStart) {
            const int64_t at = cellsStart + int64_t(start);
            data.U16(uint16_t(at - previous));
            previous = at;
        }
        WriteBiffRecord(s, 0x00D7, data);
        // WriteSheet patches these into the INDEX record in this same order.
        dbcells.push_back(uint32_t(dbcell - FStreamStart));
    }
}

void TvynExcelWriter::WritePictures(TStream& s, const TvynXLSWorksheet& sheet, size_t firstImage) {
    const int count = sheet.Images().Count();
    for (int k = 0; k < count; ++k) {
        const TvynImage& image = *sheet.Images().Items(k);
        // Palette indexes set by WriteGlobals: the border colour first, then two fill colours.
        const std::array<int, 3>& colors = FImageInfo[firstImage + size_t(k)];
        const TPicture* picture = image.Picture();
        // Copies of the stored end, used as they are when there is no positive scale or no
        // picture; otherwise the end is worked out from the picture's size. Offsets are in 1/1024
        // of a column and 1/256 of a row.
        auto [right, rightOffset] = std::pair{image.Right, image.RightOffset};
        auto [bottom, bottomOffset] = std::pair{image.Bottom, image.BottomOffset};
        if (image.ScaleX > 0 && picture)
            std::tie(right, rightOffset) =
                ScaledEnd(image.Left, image.LeftOffset, picture->Width(), image.ScaleX, 1024,
                          [&](int c) { return sheet.ColWidthPixels(c); });
        if (image.ScaleY > 0 && picture)
            std::tie(bottom, bottomOffset) =
                ScaledEnd(image.Top, image.TopOffset, picture->Height(), image.ScaleY, 256,
                          [&](int r) { return sheet.RowHeightPixels(r); });
        TBiffBuffer obj;
        // Object type 8 is a picture; the object ids start at 1 in each sheet.
        obj.U32(uint32_t(count)).U16(8).U16(uint16_t(k + 1)).U16(0x0614);
        obj.U16(uint16_t(image.Left))
            .U16(uint16_t(image.LeftOffset))
            .U16(uint16_t(image.Top))
            .U16(uint16_t(image.TopOffset));
        obj.U16(uint16_t(right)).U16(uint16_t(rightOffset)).U16(uint16_t(bottom)).U16(uint16_t(bottomOffset));
        obj.U16(0).Zeros(6);
        obj.U8(uint8_t(colors[1])).U8(uint8_t(colors[2])).U8(1).U8(0);
        obj.U8(uint8_t(colors[0])).U8(image.BorderStyle).U8(image.BorderWeight).U8(0);
        obj.U16(0).U16(2).Zeros(14);
        WriteBiffRecord(s, 0x005D, obj);
        // The picture follows its object record directly. The length field counts the whole
        // metafile, even when WriteBiffRecord has to split the data.
        const std::string data = PictureData(picture);
        WriteBiffRecord(
            s, 0x007F,
            TBiffBuffer().U16(2).U16(1).U32(uint32_t(data.size())).Bytes(data.data(), data.size()));
    }
}

// Only the first sheet is marked as shown (0x0400) and selected (0x0200): readers open the
// workbook on the last sheet that carries those marks.
void TvynExcelWriter::WriteSheetEnd(TStream& s, const TvynXLSWorksheet& sheet, int sheetIndex) {
    WriteBiffRecord(s, 0x023E,
                    TBiffBuffer()
                        .U16(uint16_t(0x00B6 + (sheetIndex == 0 ? 0x0600 : 0)))
                        .U16(0)
                        .U16(0)
                        .U32(64)
                        .U16(0)
                        .U16(0)
                        .U32(0));
    // Selects the single cell A1 and makes it the active one.
    WriteBiffRecord(s, 0x001D, TBiffBuffer().U8(3).U16(0).U16(0).U16(0).U16(1).U16(0).U16(0).U8(0).U8(0));
    // One record per merged range, each with a count of 1. The test is the one CellFormatBody uses
    // for the merged bit, so the two must change together.
    for (int i = 0; i < sheet.RangeCount(); ++i) {
        const TvynXLSRange& r = *sheet.Ranges(i);
        if (r.Right > r.Left || r.Bottom > r.Top)
            WriteBiffRecord(s, 0x00E5,
                            TBiffBuffer()
                                .U16(1)
                                .U16(uint16_t(r.Top))
                                .U16(uint16_t(r.Bottom))
                                .U16(uint16_t(r.Left))
                                .U16(uint16_t(r.Right)));
    }
    // EOF closes the sheet's part of the stream, so it has to stay the last record.
    WriteBiffRecord(s, 0x000A, "");
}
