#pragma once
// Structured storage (the compound file format) for writing: a file that holds named streams
// the way a small file system would, in 512-byte sectors chained through an allocation table,
// with streams under 4096 bytes packed into 64-byte mini sectors. Spreadsheet programs read
// their workbooks from a stream named "Workbook" inside such a file.
//
// Streams are gathered in memory and the file is laid out once, by Commit.
#include "platform/rtl/bulk_memory.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <cstdint>
#include <memory>
#include <vector>

using HRESULT = int32_t;

// Result codes of the storage calls, as the system reports them.
constexpr HRESULT STG_E_FILENOTFOUND = HRESULT(0x80030002);
constexpr HRESULT STG_E_PATHNOTFOUND = HRESULT(0x80030003);
constexpr HRESULT STG_E_ACCESSDENIED = HRESULT(0x80030005);
constexpr HRESULT STG_E_WRITEFAULT = HRESULT(0x8003001D);
constexpr HRESULT STG_E_FILEALREADYEXISTS = HRESULT(0x80030050);
constexpr HRESULT STG_E_INVALIDNAME = HRESULT(0x800300FC);
constexpr HRESULT STG_E_INVALIDFLAG = HRESULT(0x800300FF);
constexpr HRESULT STG_E_MEDIUMFULL = HRESULT(0x80030070);

// Storage modes.
constexpr uint32_t STGM_READ = 0x0000;
constexpr uint32_t STGM_WRITE = 0x0001;
constexpr uint32_t STGM_READWRITE = 0x0002;
constexpr uint32_t STGM_SHARE_EXCLUSIVE = 0x0010;
constexpr uint32_t STGM_CREATE = 0x1000;

// A failing storage call, with the call's result code and the system's text for it.
class EOleSysError : public Exception {
  public:
    explicit EOleSysError(HRESULT errorCode);
    const char* ClassName() const override { return "EOleSysError"; }
    HRESULT ErrorCode() const { return FErrorCode; }

  private:
    HRESULT FErrorCode;
};

// A stream of the storage, held in memory in blocks of one huge page (2 MiB) so that growing it
// never copies what it holds (a workbook of many megabytes would otherwise briefly need twice
// its size).
class TStorageStream : public TStream {
  public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    // Copies `count` bytes from `offset` (within the size) to `dest`.
    void CopyOut(int64_t offset, void* dest, int64_t count) const;

  private:
    static constexpr int64_t BlockSize = int64_t(BulkPageSize);
    std::vector<TBulkBlock> FBlocks; // of BlockSize bytes each
    int64_t FSize = 0;
    int64_t FPosition = 0;
    int64_t FWritten = 0; // the end of all data written into the blocks held
};

class TStorageDirectStream;
class TFileReplacement;

class TCompoundFileWriter {
  public:
    // Creates `fileName` (code page 936 text) for writing. The mode must ask to write; without
    // STGM_CREATE an existing file is refused (STG_E_FILEALREADYEXISTS), with it the file is
    // replaced. Raises EOleSysError when the file cannot be created.
    TCompoundFileWriter(const AnsiString& fileName, uint32_t mode);
    ~TCompoundFileWriter();
    // (The file is written through a replacement: it takes its name only when Commit ends.)

    // A new, empty stream in the root storage, owned by the writer. Names are at most 31
    // characters without "/", "\", ":" or "!" (STG_E_INVALIDNAME) and unique regardless of case
    // (STG_E_FILEALREADYEXISTS). The first stream goes straight into the file, where its sectors
    // will lie, so that a stream of many megabytes takes no memory of its size; its writes raise
    // EOleSysError STG_E_WRITEFAULT when the file cannot be written.
    TStream& CreateStream(const AnsiString& name, uint32_t mode);

    // Lays out and writes the file with every stream's current contents. Raises EOleSysError
    // STG_E_WRITEFAULT when the file cannot be written.
    void Commit();

  private:
    struct Entry {
        std::u16string Name;
        std::unique_ptr<TStorageStream> Data;         // in memory, or
        std::unique_ptr<TStorageDirectStream> Direct; // the first stream, in the file
    };

    std::unique_ptr<TFileReplacement> FReplacement;
    std::unique_ptr<TStream> FFile;
    std::vector<Entry> FEntries;
};
