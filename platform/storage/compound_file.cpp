#include "platform/storage/compound_file.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/rtl_texts.h"

#include <QChar>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t SectorSize = 512;
constexpr uint32_t MiniSectorSize = 64;
constexpr uint32_t MiniStreamCutoff = 4096;
constexpr uint32_t EntriesPerSector = SectorSize / 4;
constexpr uint32_t HeaderDifatEntries = 109;
constexpr uint32_t DirEntrySize = 128;

constexpr uint32_t DIFSECT = 0xFFFFFFFC;
constexpr uint32_t FATSECT = 0xFFFFFFFD;
constexpr uint32_t ENDOFCHAIN = 0xFFFFFFFE;
constexpr uint32_t FREESECT = 0xFFFFFFFF;
constexpr uint32_t NOSTREAM = 0xFFFFFFFF;

uint32_t CeilDiv(uint64_t a, uint64_t b) {
    return static_cast<uint32_t>((a + b - 1) / b);
}

void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Chains `count` consecutive sectors from `first` in an allocation table.
void Chain(std::vector<uint32_t>& table, uint32_t first, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        table[first + i] = i + 1 < count ? first + i + 1 : ENDOFCHAIN;
}

// Directory entries compare by name length first, then by the upper-cased names.
bool NameLess(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        const char16_t x = QChar::toUpper(a[i]), y = QChar::toUpper(b[i]);
        if (x != y) return x < y;
    }
    return false;
}

bool SameName(const std::u16string& a, const std::u16string& b) {
    return !NameLess(a, b) && !NameLess(b, a);
}

// One directory entry as laid out in the file.
struct DirRecord {
    std::u16string Name;
    uint8_t Type = 0; // 0 unused, 2 stream, 5 root storage
    uint8_t Color = 1;
    uint32_t Left = NOSTREAM, Right = NOSTREAM, Child = NOSTREAM;
    uint32_t Start = ENDOFCHAIN;
    uint32_t Size = 0;

    void WriteTo(uint8_t* p) const {
        std::memset(p, 0, DirEntrySize);
        for (size_t i = 0; i < Name.size(); ++i)
            Put16(p + 2 * i, uint16_t(Name[i]));
        Put16(p + 64, Type == 0 ? 0 : uint16_t(2 * (Name.size() + 1)));
        p[66] = Type;
        p[67] = Color;
        Put32(p + 68, Left);
        Put32(p + 72, Right);
        Put32(p + 76, Child);
        Put32(p + 116, Type == 0 ? 0 : Start);
        Put32(p + 120, Size);
    }
};

// A balanced search tree over the sorted siblings `ids`: the middle entry is the root of each
// part. Its leaves lie on at most two levels; colouring the deepest level red (when it is not
// full) keeps every path to a leaf at the same number of black entries, as the red-black tree
// of the format requires.
uint32_t BuildTree(std::vector<DirRecord>& dir, const std::vector<uint32_t>& ids, int lo, int hi, int depth,
                   int redDepth) {
    if (lo > hi) return NOSTREAM;
    const int mid = (lo + hi) / 2;
    DirRecord& node = dir[ids[mid]];
    node.Color = depth == redDepth ? 0 : 1;
    node.Left = BuildTree(dir, ids, lo, mid - 1, depth + 1, redDepth);
    node.Right = BuildTree(dir, ids, mid + 1, hi, depth + 1, redDepth);
    return ids[mid];
}

int TreeDepth(int count) { // levels of the tree BuildTree makes from `count` entries
    int depth = 0;
    while (count > 0) {
        count /= 2;
        ++depth;
    }
    return depth;
}

bool ValidName(const std::u16string& name) {
    if (name.empty() || name.size() > 31) return false;
    return std::none_of(name.begin(), name.end(),
                        [](char16_t c) { return c == u'/' || c == u'\\' || c == u':' || c == u'!'; });
}

// The streams' sectors, the mini stream, the directory and the allocation tables. A null stream
// is one whose data already lies in the file right after the header (the first stream, when it
// is not short); only its size counts then.
class FileLayout {
  public:
    FileLayout(const std::vector<const TStorageStream*>& streams, const std::vector<int64_t>& sizes,
               const std::vector<std::u16string>& names)
        : FStreams(streams), FSizes(sizes), FNames(names) {}
    void Plan();
    void Write(TStream& file) const;

    std::vector<DirRecord> Dir; // filled by Plan

  private:
    bool IsMini(size_t i) const { return Size(i) > 0 && Size(i) < MiniStreamCutoff; }
    uint32_t Size(size_t i) const { return uint32_t(FSizes[i]); }
    void PlanDirectory(const std::vector<uint32_t>& starts);
    void WriteSectors(TStream& file, const TStorageStream* stream, int64_t size) const;
    void WriteTable(TStream& file, const std::vector<uint32_t>& table, uint32_t sectors) const;
    void WriteHeader(TStream& file) const;

    std::vector<const TStorageStream*> FStreams;
    std::vector<int64_t> FSizes;
    std::vector<std::u16string> FNames;
    uint32_t FMiniSectors = 0, FMiniStreamSectors = 0, FMiniFatSectors = 0, FDirSectors = 0;
    uint32_t FBigSectors = 0, FFatSectors = 0, FDifatSectors = 0;
    uint32_t FMiniStreamStart = 0, FMiniFatStart = 0, FDirStart = 0, FFatStart = 0, FDifatStart = 0;
    std::vector<uint32_t> FFat, FMiniFat;
};

void FileLayout::Plan() {
    std::vector<uint32_t> starts(FStreams.size(), ENDOFCHAIN);
    for (size_t i = 0; i < FStreams.size(); ++i) {
        if (IsMini(i)) {
            starts[i] = FMiniSectors;
            FMiniSectors += CeilDiv(Size(i), MiniSectorSize);
        } else if (Size(i) > 0) {
            starts[i] = FBigSectors;
            FBigSectors += CeilDiv(Size(i), SectorSize);
        }
    }
    FMiniStreamSectors = CeilDiv(uint64_t(FMiniSectors) * MiniSectorSize, SectorSize);
    FMiniFatSectors = CeilDiv(FMiniSectors, EntriesPerSector);
    FDirSectors = CeilDiv((FStreams.size() + 1) * DirEntrySize, SectorSize);
    const uint32_t dataSectors = FBigSectors + FMiniStreamSectors + FMiniFatSectors + FDirSectors;
    // The table must also describe its own sectors and those of the extra table that lists it.
    while (dataSectors + FFatSectors + FDifatSectors > FFatSectors * EntriesPerSector) {
        ++FFatSectors;
        FDifatSectors = FFatSectors > HeaderDifatEntries
                            ? CeilDiv(FFatSectors - HeaderDifatEntries, EntriesPerSector - 1)
                            : 0;
    }
    FMiniStreamStart = FBigSectors;
    FMiniFatStart = FMiniStreamStart + FMiniStreamSectors;
    FDirStart = FMiniFatStart + FMiniFatSectors;
    FFatStart = FDirStart + FDirSectors;
    FDifatStart = FFatStart + FFatSectors;

    FFat.assign(size_t(FFatSectors) * EntriesPerSector, FREESECT);
    FMiniFat.assign(size_t(FMiniFatSectors) * EntriesPerSector, FREESECT);
    for (size_t i = 0; i < FStreams.size(); ++i) {
        if (starts[i] == ENDOFCHAIN) continue;
        if (IsMini(i))
            Chain(FMiniFat, starts[i], CeilDiv(Size(i), MiniSectorSize));
        else
            Chain(FFat, starts[i], CeilDiv(Size(i), SectorSize));
    }
    Chain(FFat, FMiniStreamStart, FMiniStreamSectors);
    Chain(FFat, FMiniFatStart, FMiniFatSectors);
    Chain(FFat, FDirStart, FDirSectors);
    std::fill_n(FFat.begin() + FFatStart, FFatSectors, FATSECT);
    std::fill_n(FFat.begin() + FDifatStart, FDifatSectors, DIFSECT);
    PlanDirectory(starts);
}

void FileLayout::PlanDirectory(const std::vector<uint32_t>& starts) {
    Dir.assign(size_t(FDirSectors) * (SectorSize / DirEntrySize), DirRecord{});
    DirRecord& root = Dir[0];
    root.Name = u"Root Entry";
    root.Type = 5;
    root.Start = FMiniSectors > 0 ? FMiniStreamStart : ENDOFCHAIN;
    root.Size = FMiniSectors * MiniSectorSize;
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < FStreams.size(); ++i) {
        DirRecord& entry = Dir[i + 1];
        entry.Name = FNames[i];
        entry.Type = 2;
        entry.Size = Size(i);
        entry.Start = starts[i];
        ids.push_back(uint32_t(i + 1));
    }
    std::sort(ids.begin(), ids.end(),
              [&](uint32_t a, uint32_t b) { return NameLess(Dir[a].Name, Dir[b].Name); });
    const int depth = TreeDepth(int(ids.size()));
    const bool full = ids.size() + 1 == (size_t(1) << depth);
    root.Child = BuildTree(Dir, ids, 0, int(ids.size()) - 1, 1, full ? -1 : depth);
}

void FileLayout::WriteSectors(TStream& file, const TStorageStream* stream, int64_t size) const {
    if (!stream) {
        file.Seek(size, soCurrent); // in place already
    } else {
        std::vector<uint8_t> buffer(1 << 16);
        for (int64_t at = 0; at < size; at += int64_t(buffer.size())) {
            const int64_t count = std::min(size - at, int64_t(buffer.size()));
            stream->CopyOut(at, buffer.data(), count);
            file.WriteBuffer(buffer.data(), count);
        }
    }
    static const uint8_t zeros[SectorSize] = {};
    if (size % SectorSize) file.WriteBuffer(zeros, SectorSize - size % SectorSize);
}

void FileLayout::WriteTable(TStream& file, const std::vector<uint32_t>& table, uint32_t sectors) const {
    std::vector<uint8_t> bytes(size_t(sectors) * SectorSize);
    for (size_t i = 0; i < table.size(); ++i)
        Put32(&bytes[4 * i], table[i]);
    file.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

void FileLayout::WriteHeader(TStream& file) const {
    uint8_t h[SectorSize];
    std::memset(h, 0, sizeof h);
    static const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(h, signature, 8);
    Put16(h + 24, 0x003E); // minor version
    Put16(h + 26, 0x0003); // major version: 512-byte sectors
    Put16(h + 28, 0xFFFE); // little-endian
    Put16(h + 30, 9);      // sector shift
    Put16(h + 32, 6);      // mini sector shift
    Put32(h + 44, FFatSectors);
    Put32(h + 48, FDirStart);
    Put32(h + 56, MiniStreamCutoff);
    Put32(h + 60, FMiniFatSectors ? FMiniFatStart : ENDOFCHAIN);
    Put32(h + 64, FMiniFatSectors);
    Put32(h + 68, FDifatSectors ? FDifatStart : ENDOFCHAIN);
    Put32(h + 72, FDifatSectors);
    for (uint32_t i = 0; i < HeaderDifatEntries; ++i)
        Put32(h + 76 + 4 * i, i < FFatSectors ? FFatStart + i : FREESECT);
    file.WriteBuffer(h, sizeof h);
}

void FileLayout::Write(TStream& file) const {
    WriteHeader(file);
    for (size_t i = 0; i < FStreams.size(); ++i)
        if (!IsMini(i) && Size(i) > 0) WriteSectors(file, FStreams[i], Size(i));
    std::vector<uint8_t> mini(size_t(FMiniStreamSectors) * SectorSize);
    for (size_t i = 0; i < FStreams.size(); ++i)
        if (IsMini(i)) FStreams[i]->CopyOut(0, &mini[size_t(Dir[i + 1].Start) * MiniSectorSize], Size(i));
    file.WriteBuffer(mini.data(), int64_t(mini.size()));
    WriteTable(file, FMiniFat, FMiniFatSectors);
    std::vector<uint8_t> dir(Dir.size() * DirEntrySize);
    for (size_t i = 0; i < Dir.size(); ++i)
        Dir[i].WriteTo(&dir[i * DirEntrySize]);
    file.WriteBuffer(dir.data(), int64_t(dir.size()));
    WriteTable(file, FFat, FFatSectors);
    // The extra table: 127 table sector numbers per sector, then the next extra sector.
    std::vector<uint32_t> difat(size_t(FDifatSectors) * EntriesPerSector, FREESECT);
    for (uint32_t i = HeaderDifatEntries; i < FFatSectors; ++i) {
        const uint32_t k = i - HeaderDifatEntries;
        difat[(k / (EntriesPerSector - 1)) * EntriesPerSector + k % (EntriesPerSector - 1)] = FFatStart + i;
    }
    for (uint32_t s = 0; s < FDifatSectors; ++s)
        difat[s * EntriesPerSector + EntriesPerSector - 1] =
            s + 1 < FDifatSectors ? FDifatStart + s + 1 : ENDOFCHAIN;
    WriteTable(file, difat, FDifatSectors);
}

// The system's texts for the codes this writer raises.
AnsiString ErrorText(HRESULT code) {
    switch (code) {
    case STG_E_FILENOTFOUND:
        return KXRtlText(rtltext::StorageNoFile);
    case STG_E_PATHNOTFOUND:
        return KXRtlText(rtltext::StorageNoPath);
    case STG_E_ACCESSDENIED:
        return KXRtlText(rtltext::StorageDenied);
    case STG_E_WRITEFAULT:
        return KXRtlText(rtltext::StorageWriteFault);
    case STG_E_FILEALREADYEXISTS:
        return KXRtlText(rtltext::StorageExists);
    case STG_E_INVALIDNAME:
        return KXRtlText(rtltext::StorageBadName);
    case STG_E_INVALIDFLAG:
        return KXRtlText(rtltext::StorageBadFlag);
    case STG_E_MEDIUMFULL:
        return KXRtlText(rtltext::StorageFull);
    default:
        break;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.8X", uint32_t(code));
    return KXRtlText(rtltext::StorageOther, {AnsiString(text)});
}

} // namespace

int64_t TStorageStream::Read(void* buffer, int64_t count) {
    count = std::clamp<int64_t>(FSize - FPosition, 0, std::max<int64_t>(count, 0));
    CopyOut(FPosition, buffer, count);
    FPosition += count;
    return count;
}

int64_t TStorageStream::Write(const void* buffer, int64_t count) {
    if (count <= 0 || FPosition < 0) return 0;
    if (FPosition + count > FSize) SetSize(FPosition + count);
    const auto* from = static_cast<const uint8_t*>(buffer);
    for (int64_t done = 0; done < count;) {
        const int64_t at = FPosition + done;
        const int64_t piece = std::min(count - done, BlockSize - at % BlockSize);
        std::memcpy(FBlocks[size_t(at / BlockSize)].Data() + at % BlockSize, from + done, size_t(piece));
        done += piece;
    }
    FPosition += count;
    FWritten = std::max(FWritten, FPosition);
    return count;
}

int64_t TStorageStream::Seek(int64_t offset, TSeekOrigin origin) {
    FPosition = offset + (origin == soCurrent ? FPosition : origin == soEnd ? FSize : 0);
    return FPosition;
}

// Bytes between the old and the new end read as zero.
void TStorageStream::SetSize(int64_t size) {
    if (size < 0) throw EStreamError(KXRtlText(rtltext::CompoundStreamSize));
    const size_t blocks = size_t((size + BlockSize - 1) / BlockSize);
    while (FBlocks.size() < blocks)
        FBlocks.emplace_back(size_t(BlockSize));
    FBlocks.resize(blocks);
    // New blocks come zeroed; only bytes that held data before a shrink are cleared.
    if (size > FSize && FSize < FWritten && FSize % BlockSize) {
        const int64_t tail = std::min({size, FWritten, (FSize / BlockSize + 1) * BlockSize}) - FSize;
        std::memset(FBlocks[size_t(FSize / BlockSize)].Data() + FSize % BlockSize, 0, size_t(tail));
    }
    FSize = size;
    FWritten = std::min(FWritten, int64_t(blocks) * BlockSize);
    FPosition = std::min(FPosition, FSize);
}

void TStorageStream::CopyOut(int64_t offset, void* dest, int64_t count) const {
    auto* to = static_cast<uint8_t*>(dest);
    for (int64_t done = 0; done < count;) {
        const int64_t at = offset + done;
        const int64_t piece = std::min(count - done, BlockSize - at % BlockSize);
        std::memcpy(to + done, FBlocks[size_t(at / BlockSize)].Data() + at % BlockSize, size_t(piece));
        done += piece;
    }
}

// ---- the first stream, written where its sectors go

// Writes go through a buffer into the file after its header; a position written before the
// buffered bytes (a patch of an earlier record) goes to the file at once. Bytes past the size
// are never relied upon in the file (an earlier Commit may have left the directory there):
// growing writes zeros over them. Detach takes the content into memory, for good.
class TStorageDirectStream : public TStream {
  public:
    TStorageDirectStream(TStream& file, int64_t start) : FFile(file), FStart(start) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Position() const override { return FMemory ? FMemory->Position() : FPosition; }
    int64_t Size() const override { return FMemory ? FMemory->Size() : FSize; }
    void SetSize(int64_t size) override;

    void Flush();
    void Detach();
    const TStorageStream* Memory() const { return FMemory.get(); }

  private:
    static constexpr size_t BufferSize = 1 << 16;
    // Writes `count` bytes at `offset` of the stream into the file.
    void WriteAt(int64_t offset, const void* data, int64_t count);
    void ZeroFill(int64_t from, int64_t to);

    TStream& FFile;
    const int64_t FStart;
    std::vector<uint8_t> FBuffer = std::vector<uint8_t>(BufferSize);
    int64_t FBufferAt = 0; // the stream offset of the buffer's first byte
    size_t FBuffered = 0;
    int64_t FSize = 0, FPosition = 0;
    std::unique_ptr<TStorageStream> FMemory;
};

void TStorageDirectStream::WriteAt(int64_t offset, const void* data, int64_t count) {
    try {
        FFile.Seek(FStart + offset, soBeginning);
        FFile.WriteBuffer(data, count);
    } catch (const EStreamError&) {
        throw EOleSysError(STG_E_WRITEFAULT);
    } catch (const EOSError&) {
        throw EOleSysError(STG_E_WRITEFAULT);
    }
}

void TStorageDirectStream::Flush() {
    if (FBuffered) WriteAt(FBufferAt, FBuffer.data(), int64_t(FBuffered));
    FBuffered = 0;
}

void TStorageDirectStream::ZeroFill(int64_t from, int64_t to) {
    static const uint8_t zeros[4096] = {};
    for (int64_t at = from; at < to; at += int64_t(sizeof zeros))
        Write(zeros, std::min(to - at, int64_t(sizeof zeros)));
}

int64_t TStorageDirectStream::Write(const void* buffer, int64_t count) {
    if (FMemory) return FMemory->Write(buffer, count);
    if (count <= 0 || FPosition < 0) return 0;
    if (FPosition > FSize) {
        const int64_t at = FPosition;
        FPosition = FSize;
        ZeroFill(FSize, at);
    }
    if (FPosition != FBufferAt + int64_t(FBuffered) || FBuffered + size_t(count) > BufferSize) {
        Flush();
        FBufferAt = FPosition;
    }
    if (size_t(count) >= BufferSize)
        WriteAt(FPosition, buffer, count);
    else {
        std::memcpy(FBuffer.data() + FBuffered, buffer, size_t(count));
        FBuffered += size_t(count);
    }
    FPosition += count;
    FSize = std::max(FSize, FPosition);
    return count;
}

int64_t TStorageDirectStream::Read(void* buffer, int64_t count) {
    if (FMemory) return FMemory->Read(buffer, count);
    count = std::clamp<int64_t>(FSize - FPosition, 0, std::max<int64_t>(count, 0));
    if (count == 0) return 0;
    Flush();
    FFile.Seek(FStart + FPosition, soBeginning);
    FFile.ReadBuffer(buffer, count);
    FPosition += count;
    return count;
}

int64_t TStorageDirectStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (FMemory) return FMemory->Seek(offset, origin);
    FPosition = offset + (origin == soCurrent ? FPosition : origin == soEnd ? FSize : 0);
    return FPosition;
}

// Bytes between the old and the new end read as zero.
void TStorageDirectStream::SetSize(int64_t size) {
    if (FMemory) return FMemory->SetSize(size);
    if (size < 0) throw EStreamError(KXRtlText(rtltext::CompoundStreamSize));
    const int64_t position = FPosition;
    if (size > FSize) {
        FPosition = FSize;
        ZeroFill(FSize, size);
    }
    FSize = size;
    if (FBufferAt + int64_t(FBuffered) > size) FBuffered = size_t(std::max<int64_t>(0, size - FBufferAt));
    FPosition = std::min(position, FSize);
}

void TStorageDirectStream::Detach() {
    if (FMemory) return;
    Flush();
    auto memory = std::make_unique<TStorageStream>();
    std::vector<uint8_t> bytes(static_cast<size_t>(FSize));
    if (FSize > 0) {
        FFile.Seek(FStart, soBeginning);
        FFile.ReadBuffer(bytes.data(), FSize);
        memory->WriteBuffer(bytes.data(), FSize);
    }
    memory->Seek(FPosition, soBeginning);
    FMemory = std::move(memory);
}

EOleSysError::EOleSysError(HRESULT errorCode) : Exception(ErrorText(errorCode)), FErrorCode(errorCode) {}

TCompoundFileWriter::TCompoundFileWriter(const AnsiString& fileName, uint32_t mode) {
    if ((mode & (STGM_WRITE | STGM_READWRITE)) == 0) throw EOleSysError(STG_E_INVALIDFLAG);
    if (!(mode & STGM_CREATE) && FileExists(fileName)) throw EOleSysError(STG_E_FILEALREADYEXISTS);
    try {
        // Behind the door: the temporary file of a replacement is written as it is, any other
        // name through a replacement of the writer's own, put in place by Commit.
        if (!IsLiveTemporary(fileName)) FReplacement = std::make_unique<TFileReplacement>(fileName);
        FFile = OpenTemporaryFile(FReplacement ? FReplacement->TemporaryName() : fileName);
    } catch (const EStreamError&) {
        throw EOleSysError(errno == EACCES || errno == EPERM || errno == EISDIR ? STG_E_ACCESSDENIED
                                                                                : STG_E_PATHNOTFOUND);
    }
}

TCompoundFileWriter::~TCompoundFileWriter() = default;

TStream& TCompoundFileWriter::CreateStream(const AnsiString& name, uint32_t mode) {
    if ((mode & (STGM_WRITE | STGM_READWRITE)) == 0) throw EOleSysError(STG_E_INVALIDFLAG);
    std::u16string wide = cp936::ToUtf16(name);
    if (!ValidName(wide)) throw EOleSysError(STG_E_INVALIDNAME);
    for (const Entry& entry : FEntries)
        if (SameName(entry.Name, wide)) throw EOleSysError(STG_E_FILEALREADYEXISTS);
    Entry entry{std::move(wide), nullptr, nullptr};
    if (FEntries.empty())
        entry.Direct = std::make_unique<TStorageDirectStream>(*FFile, SectorSize);
    else
        entry.Data = std::make_unique<TStorageStream>();
    FEntries.push_back(std::move(entry));
    if (FEntries.back().Direct) return *FEntries.back().Direct;
    return *FEntries.back().Data;
}

// The first stream, when it is not short, lies where its sectors go: the header is written
// before it and everything else after it. A short one belongs in the mini stream and is taken
// into memory; the file is then written anew.
void TCompoundFileWriter::Commit() {
    std::vector<const TStorageStream*> streams;
    std::vector<int64_t> sizes;
    std::vector<std::u16string> names;
    bool inPlace = false;
    try {
        for (const Entry& entry : FEntries) {
            if (entry.Direct) {
                entry.Direct->Flush();
                if (!entry.Direct->Memory() && entry.Direct->Size() < MiniStreamCutoff) entry.Direct->Detach();
                inPlace = !entry.Direct->Memory();
                streams.push_back(entry.Direct->Memory());
                sizes.push_back(entry.Direct->Size());
            } else {
                streams.push_back(entry.Data.get());
                sizes.push_back(entry.Data->Size());
            }
            names.push_back(entry.Name);
        }
        FileLayout layout(streams, sizes, names);
        layout.Plan();
        if (!inPlace) FFile->SetSize(0);
        FFile->Seek(0, soBeginning);
        layout.Write(*FFile);
        // What a longer earlier layout left after the end goes.
        if (inPlace) FFile->SetSize(FFile->Position());
        // The first commit puts the file in its place; the writer's file stays open, so a later
        // commit (after more writes) rewrites the file in place.
        if (FReplacement) {
            FReplacement->Commit();
            FReplacement.reset();
        }
    } catch (const EStreamError&) {
        throw EOleSysError(STG_E_WRITEFAULT);
    } catch (const EOSError&) {
        throw EOleSysError(STG_E_WRITEFAULT);
    }
}
