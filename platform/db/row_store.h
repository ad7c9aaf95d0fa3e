#pragma once
// The rows a dataset has read, kept compactly: each row's values are written one after another
// as a few bytes each into large shared blocks (a text as its bytes, a number as its eight or
// four bytes), instead of as a vector of Variants with a heap block per row. A large result
// then takes a fraction of the memory, and reading a row allocates nothing. Values of kinds
// without a compact form are kept as Variants beside the blocks.
#include "platform/rtl/variant.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TRowStore {
  public:
    size_t Count() const { return FIds.size(); }
    int64_t Id(size_t row) const { return FIds[row]; }
    // Appends a row with its id. The texts of `values` are read in place.
    void Add(int64_t id, std::vector<Variant>& values);
    // Gives the row new values; it keeps its id and place.
    void Replace(size_t row, std::vector<Variant>& values);
    void Erase(size_t row);
    void Clear();
    // The row's values into `values`, which takes the row's length.
    void Read(size_t row, std::vector<Variant>& values) const;
    std::vector<Variant> Row(size_t row) const;
    // One value of a row; Null past the row's end.
    Variant Value(size_t row, size_t column) const;
    // Changes whenever a row kept changes or goes, so that a copy of a row's values read before
    // is known to be out of date.
    uint64_t Version() const { return FVersion; }

  private:
    // Where a row's bytes start: the block's index in the high half, the offset in the low.
    uint64_t Write(std::vector<Variant>& values);
    const uint8_t* Bytes(size_t row) const;

    std::vector<int64_t> FIds;
    std::vector<uint64_t> FPlaces;
    std::vector<std::unique_ptr<uint8_t[]>> FBlocks;
    size_t FBlockSize = 0; // the size of the last block
    size_t FUsed = 0;      // the bytes used in the last block
    std::vector<Variant> FOthers;
    uint64_t FVersion = 0;
};
