#pragma once
// Helpers shared by the grid tests: registering the object classes, writing texts into cells
// and describing a grid's ranges as a readable table.
#include "core/objects/calc_memo_view.h"
#include "core/objects/memo_view.h"
#include "core/objects/picture_view.h"
#include "core/objects/view.h"
#include "core/pages/band_view.h"
#include "grid/grid.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline void RegisterGridObjectClasses() {
    KXRegisterMemoView();
    KXRegisterPictureClasses();
    KXRegisterBandClasses();
    KXRegisterCalcMemoView();
}

inline std::string CellName(int col, int row) {
    return KXGridColumnName(col - 1) + std::to_string(row);
}

// Every range that is merged or has text, as "B2:C4=text" ("B2=text" for single cells), in
// the order of the grid block (columns outer, rows inner).
inline std::vector<std::string> Ranges(const TKXGridEx& grid) {
    std::vector<std::string> result;
    for (int c = 1; c < grid.ColCount(); ++c)
        for (int r = 1; r < grid.RowCount(); ++r) {
            const TKXCellInfo& cell = *grid.Cells(c, r);
            if (cell.StartCol != c || cell.StartRow != r) continue;
            if (!cell.IsMerged() && cell.GetText().empty()) continue;
            std::string text = CellName(c, r);
            if (cell.IsMerged()) text += ":" + CellName(cell.EndCol, cell.EndRow);
            result.push_back(text + "=" + cp936::ToUtf8(cell.GetText()));
        }
    return result;
}

// Sets the text of the range holding (col, row) in the owner and every copy.
inline void PutText(TKXGridEx& grid, int col, int row, const char* utf8) {
    const TKXCellInfo& owner = *grid.GetCellInfo(col, row);
    for (int c = owner.StartCol; c <= owner.EndCol; ++c)
        for (int r = owner.StartRow; r <= owner.EndRow; ++r)
            grid.Cells(c, r)->SetText(cp936::FromUtf8(utf8));
}

inline void ExpectRangesWhole(const TKXGridEx& grid) {
    std::string fault;
    EXPECT_TRUE(grid.CheckRanges(&fault)) << fault;
}

inline std::string ReadGridFixture(const char* name) {
    std::ifstream file(std::string(KX_TEST_FIXTURES) + "/grid/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

inline std::string StreamBytes(TMemoryStream& stream) {
    std::string bytes(size_t(stream.Size()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), stream.Size());
    return bytes;
}

inline void FillStream(TMemoryStream& stream, const std::string& bytes) {
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
}

struct GridTest : ::testing::Test {
    static void SetUpTestSuite() { RegisterGridObjectClasses(); }
};
