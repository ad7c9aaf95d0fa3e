#pragma once
// The class library's streams. Positions and sizes are 64-bit; ReadBuffer and WriteBuffer
// raise on short data, Read and Write return what they moved.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/object.h"

#include <cstdint>
#include <memory>
#include <vector>

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
    KX_CLASS(TStream)
  public:
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    // Raise EReadError "Stream read error" / EWriteError "Stream write error" when fewer bytes
    // than asked were moved.
    virtual void ReadBuffer(void* buffer, int64_t count);
    virtual void WriteBuffer(const void* buffer, int64_t count);
    // Copies `count` bytes from the current position of `source`; 0 (or less) copies the whole
    // source from its start. Returns the bytes copied; raises like ReadBuffer on short data.
    int64_t CopyFrom(TStream& source, int64_t count);

    // Both only look: Size seeks to the end and back, unless the stream knows its size.
    virtual int64_t Position() const;
    void SetPosition(int64_t position);
    virtual int64_t Size() const;
    // Streams that can change their size override this; the others raise EStreamError rather
    // than pretend they did it. A position past the new end moves to the end.
    virtual void SetSize(int64_t size);
};

class TCustomMemoryStream : public TStream {
    KX_CLASS(TCustomMemoryStream)
  public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Position() const override { return FPosition; }
    int64_t Size() const override { return MemorySize(); }
    virtual const uint8_t* Memory() const = 0;
    void SaveToStream(TStream& stream) const; // the whole content, whatever the position
    void SaveToFile(const AnsiString& fileName) const;

  protected:
    virtual int64_t MemorySize() const = 0;
    // May lie anywhere, before the start or past the end: a read there moves nothing, and a
    // write past the end first extends the stream with zero bytes.
    int64_t FPosition = 0;
};

class TMemoryStream : public TCustomMemoryStream {
    KX_CLASS(TMemoryStream)
  public:
    TMemoryStream() = default;
    // Readers and writers of small values call these for every value: they copy at once.
    void ReadBuffer(void* buffer, int64_t count) override;
    void WriteBuffer(const void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    void SetSize(int64_t size) override;
    const uint8_t* Memory() const override;
    uint8_t* Memory();
    // Empties the stream and keeps its room.
    void Clear();
    void LoadFromStream(TStream& stream); // the whole stream, position 0 afterwards
    void LoadFromFile(const AnsiString& fileName);

  protected:
    int64_t MemorySize() const override { return FSize; }

  private:
    // Moves the content to a block of `capacity` bytes and answers the previous block, which
    // bytes still to be copied may lie in.
    std::unique_ptr<uint8_t[]> Reallocate(int64_t capacity);
    std::unique_ptr<uint8_t[]> FMemory;
    int64_t FSize = 0;
    int64_t FCapacity = 0;
};

enum : uint16_t {
    fmCreate = 0xFFFF,
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
};

// The share flags are accepted and ignored: POSIX has no share modes, and advisory locks would
// only keep out programs that take them too.
class TFileStream : public TStream {
    KX_CLASS(TFileStream)
  public:
    // `fileName` is code page 936 text. Raises EFOpenError "Cannot open file "<name>"..." or
    // EFCreateError "Cannot create file "<name>"..." with the system's reason (a folder is
    // refused as a file). fmCreate creates or empties the file and opens it for reading and
    // writing. Seek and SetSize raise EOSError when the system refuses them.
    TFileStream(const AnsiString& fileName, uint16_t mode);
    ~TFileStream() override;
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    const AnsiString& FileName() const { return FFileName; }

  private:
    AnsiString FFileName;
    int FHandle = -1;
};

// A memory stream over a byte string. Its position stays between 0 and the size; a write in the
// middle overwrites and keeps what follows.
class TStringStream : public TStream {
    KX_CLASS(TStringStream)
  public:
    explicit TStringStream(AnsiString data = {});
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    const AnsiString& DataString() const { return FData; }
    AnsiString ReadString(int64_t count);
    void WriteString(std::string_view text);

  private:
    AnsiString FData;
    int64_t FPosition = 0;
};

// Read-only stream over data compiled into a library (a Qt resource path such as
// ":/kxreport/bitmaps/KX_EMPTY.bmp"); raises EResNotFound "Resource <name> not found".
class TResourceStream : public TCustomMemoryStream {
    KX_CLASS(TResourceStream)
  public:
    explicit TResourceStream(const AnsiString& resourceName);
    int64_t Write(const void* buffer, int64_t count) override; // raises EStreamError
    const uint8_t* Memory() const override;

  protected:
    int64_t MemorySize() const override { return int64_t(FData.size()); }

  private:
    std::vector<uint8_t> FData;
};
