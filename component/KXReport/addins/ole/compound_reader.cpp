/*
 * Finds one named stream in a compound file held in memory and returns a copy of its bytes.
 * Construction loads the sector table first, because the directory, the mini sector table and the
 * mini stream are reached by following chains through it; a lookup then scans the directory and
 * follows the stream's own chain. Structural damage raises an internal exception that ends as an
 * empty result.
 */
#include "addins/ole/compound_reader.h"

#include "platform/graphics/graphic.h"

#include <cstdint>
#include <vector>

namespace {

constexpr std::string_view Signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr uint32_t EndOfChain = 0xFFFFFFFE;
// Numbers above this are markers such as end of chain, so a chain stops at the first of them.
constexpr uint32_t MaxSector = 0xFFFFFFFA;
constexpr size_t EntrySize = 128;

class CompoundFile {
  public:
    explicit CompoundFile(std::string_view data) : FData(data) {
        FSectorShift = le::U16(data, 30);
        FMiniShift = le::U16(data, 32);
        // A sector must hold at least one 128-byte directory entry, and a mini sector may not
        // exceed a sector.
        if (FSectorShift < 7 || FSectorShift > 16 || FMiniShift > FSectorShift) throw Bad();
        ReadFat();
        FDirectory = Chain(le::U32(data, 48), FFat, false);
        FMiniCutoff = le::U32(data, 56);
        const AnsiString miniFatBytes = Chain(le::U32(data, 60), FFat, false);
        for (size_t i = 0; i + 4 <= miniFatBytes.size(); i += 4)
            FMiniFat.push_back(le::U32(miniFatBytes, i));
        // The first directory entry is the root; its start sector leads to the stream that holds
        // the mini sectors.
        FMiniStream = Chain(le::U32(FDirectory, 116), FFat, false);
    }

    std::optional<AnsiString> Stream(std::u16string_view name) const {
        for (size_t entry = 0; entry + EntrySize <= FDirectory.size(); entry += EntrySize) {
            if (le::U8(FDirectory, entry + 66) != 2 || EntryName(entry) != name) continue;
            const uint32_t start = le::U32(FDirectory, entry + 116), size = le::U32(FDirectory, entry + 120);
            // With a cutoff of 4096, a stream of 100 bytes comes from the mini stream as two
            // 64-byte mini sectors, 128 bytes, and is cut back to 100 below.
            AnsiString bytes = size < FMiniCutoff ? Chain(start, FMiniFat, true) : Chain(start, FFat, false);
            if (bytes.size() < size) return std::nullopt;
            bytes.resize(size);
            return bytes;
        }
        return std::nullopt;
    }

  private:
    struct Bad {};

    std::string_view FData;
    int FSectorShift = 9, FMiniShift = 6;
    uint32_t FMiniCutoff = 4096;
    std::vector<uint32_t> FFat, FMiniFat;
    AnsiString FDirectory, FMiniStream;

    size_t SectorSize() const { return size_t(1) << FSectorShift; }

    std::string_view Sector(uint32_t id) const {
        // The header fills the place of one sector, so with 512-byte sectors number 0 starts at
        // offset 512.
        const size_t offset = (size_t(id) + 1) << FSectorShift;
        if (offset + SectorSize() > FData.size()) throw Bad();
        return FData.substr(offset, SectorSize());
    }

    void AddFatSector(uint32_t id) {
        const std::string_view sector = Sector(id);
        for (size_t i = 0; i < sector.size(); i += 4)
            FFat.push_back(le::U32(sector, i));
    }

    void ReadFat() {
        uint32_t fatSectors = le::U32(FData, 44);
        for (size_t i = 0; i < 109 && fatSectors > 0; ++i, --fatSectors)
            AddFatSector(le::U32(FData, 76 + i * 4));
        // Further FAT sector numbers stand in the chain of DIFAT sectors, the last slot of each
        // pointing to the next.
        uint32_t difat = le::U32(FData, 68);
        for (size_t guard = 0; fatSectors > 0 && difat <= MaxSector && guard < FData.size(); ++guard) {
            const std::string_view sector = Sector(difat);
            for (size_t i = 0; i + 4 < sector.size() && fatSectors > 0; i += 4, --fatSectors)
                AddFatSector(le::U32(sector, i));
            difat = le::U32(sector, sector.size() - 4);
        }
    }

    AnsiString Chain(uint32_t start, const std::vector<uint32_t>& table, bool mini) const {
        AnsiString bytes;
        const size_t size = mini ? size_t(1) << FMiniShift : SectorSize();
        for (uint32_t id = start; id <= MaxSector; id = table[id]) {
            // A chain that loops would grow without end; it is rejected once it has gathered more
            // bytes than the file holds.
            if (id >= table.size() || bytes.size() > FData.size()) throw Bad();
            if (mini) {
                const size_t offset = size_t(id) * size;
                if (offset + size > FMiniStream.size()) throw Bad();
                bytes.append(FMiniStream, offset, size);
            } else {
                bytes.append(Sector(id));
            }
        }
        return bytes;
    }

    std::u16string EntryName(size_t entry) const {
        // The stored length counts bytes with the terminating null.
        const size_t length = std::min<size_t>(le::U16(FDirectory, entry + 64), 64);
        // A stored length of 24 gives 11 characters; a length below 2 gives an empty name instead
        // of wrapping around.
        const size_t characters = length >= 2 ? length / 2 - 1 : 0;
        std::u16string name;
        for (size_t i = 0; i < characters; ++i)
            name += char16_t(le::U16(FDirectory, entry + 2 * i));
        return name;
    }
};

} // namespace

bool KXIsCompoundFile(std::string_view data) {
    return data.substr(0, Signature.size()) == Signature;
}

std::optional<AnsiString> KXReadCompoundStream(std::string_view data, std::u16string_view name) {
    // Header fields up to offset 512 are read without further checks, so shorter data is turned
    // away here.
    if (!KXIsCompoundFile(data) || data.size() < 512) return std::nullopt;
    try {
        return CompoundFile(data).Stream(name);
    } catch (...) {
        return std::nullopt;
    }
}
