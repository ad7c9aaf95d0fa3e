#pragma once
// The workbook the .xls benchmarks write: rows of two texts (one of them Chinese) and two
// numbers, split over two sheets of half the rows each (a sheet of the format holds 65,536), built
// in memory and saved as the spreadsheet export does it.
#include "output/workbook/excel_writer.h"

#include "platform/rtl/codepage.h"

#include <string>

inline void BuildBenchRows(TvynXLSWorksheet* sheet, int first, int rows) {
    const AnsiString city = cp936::FromUtf8("城市");
    for (int row = 0; row < rows; ++row) {
        const int n = first + row;
        sheet->Range(0, row, 0, row)->SetValue("Item " + std::to_string(n));
        sheet->Range(1, row, 1, row)->SetValue(city + std::to_string(n % 977));
        sheet->Range(2, row, 2, row)->SetValue(n * 3);
        sheet->Range(3, row, 3, row)->SetValue(n * 0.25);
    }
}

inline void WriteBenchWorkbook(int rows, const AnsiString& file) {
    TvynXLSWorkbook book;
    const int half = rows / 2;
    BuildBenchRows(book.AddSheet(), 0, half);
    BuildBenchRows(book.AddSheet(), half, half);
    TvynExcelWriter().Save(book, file);
}
