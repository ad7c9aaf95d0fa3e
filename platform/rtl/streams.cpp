#include "platform/rtl/streams.h"
#include "platform/rtl/file_utils.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_texts.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Copies move through a buffer of this size, so a huge stream never needs a huge buffer.
constexpr int64_t kCopyBufferSize = 0x10000;

[[noreturn]] void raiseLastOSError() {
    const int error = errno;
    throw EOSError(KXRtlText(rtltext::SystemError, {error, KXSystemErrorText(error)}));
}

// The new position of a seek over `size` bytes, before any clamping.
int64_t seekTarget(int64_t position, int64_t size, int64_t offset, TSeekOrigin origin) {
    switch (origin) {
    case soBeginning:
        return offset;
    case soCurrent:
        return position + offset;
    case soEnd:
        return size + offset;
    }
    return position;
}

int openFlags(uint16_t mode) {
    if ((mode & fmCreate) == fmCreate) return O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC;
    switch (mode & 0x3) {
    case fmOpenRead:
        return O_RDONLY | O_CLOEXEC;
    case fmOpenWrite:
        return O_WRONLY | O_CLOEXEC;
    case fmOpenReadWrite:
        return O_RDWR | O_CLOEXEC;
    }
    return -1;
}

// Opens `path` as a regular file; a folder is refused, as the class library's file streams do, since
// reading one would fail later with a less helpful message. Returns -1 with errno set.
int openFile(const std::string& path, uint16_t mode) {
    const int flags = openFlags(mode);
    if (flags < 0) {
        errno = EINVAL;
        return -1;
    }
    const int handle = ::open(path.c_str(), flags, 0666);
    struct stat info {};
    if (handle >= 0 && fstat(handle, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(handle);
        errno = EISDIR;
        return -1;
    }
    return handle;
}

// Moves up to `count` bytes in steps; `step(done, left)` answers how many it moved, and 0 or less
// ends the run. Answers the bytes moved.
template <class Step> int64_t moveAll(int64_t count, Step step) {
    int64_t done = 0;
    while (done < count) {
        const int64_t n = step(done, count - done);
        if (n <= 0) break;
        done += n;
    }
    return done;
}

// A system call that a signal interrupted is simply made again.
template <class Call> int64_t retryInterrupted(Call call) {
    ssize_t n;
    do
        n = call();
    while (n < 0 && errno == EINTR);
    return n;
}

} // namespace

// --- TStream ---------------------------------------------------------------------------------

KX_DEFINE_CLASS(TStream, TObject)

// Both go on while the stream makes progress, since a stream may move less than asked in one
// call without having reached its end.
void TStream::ReadBuffer(void* buffer, int64_t count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (moveAll(count, [&](int64_t done, int64_t left) { return Read(bytes + done, left); }) != count)
        throw EReadError(KXRtlText(rtltext::StreamRead));
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    if (moveAll(count, [&](int64_t done, int64_t left) { return Write(bytes + done, left); }) != count)
        throw EWriteError(KXRtlText(rtltext::StreamWrite));
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count <= 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    std::vector<uint8_t> buffer(size_t(std::min(count, kCopyBufferSize)));
    for (int64_t left = count; left > 0;) {
        const int64_t n = std::min(left, int64_t(buffer.size()));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return count;
}

// Seeking to where the stream already is changes nothing, so asking for the position is
// reading, whatever the stream class.
int64_t TStream::Position() const {
    return const_cast<TStream*>(this)->Seek(0, soCurrent);
}

void TStream::SetPosition(int64_t position) {
    Seek(position, soBeginning);
}

int64_t TStream::Size() const {
    auto* self = const_cast<TStream*>(this);
    const int64_t position = self->Seek(0, soCurrent);
    const int64_t size = self->Seek(0, soEnd);
    self->Seek(position, soBeginning);
    return size;
}

void TStream::SetSize(int64_t) {
    throw EStreamError(KXRtlText(rtltext::StreamNoResize, {ClassName()}));
}

// --- TCustomMemoryStream ---------------------------------------------------------------------

KX_DEFINE_CLASS(TCustomMemoryStream, TStream)

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count) {
    const int64_t size = MemorySize();
    if (count <= 0 || FPosition < 0 || FPosition >= size) return 0;
    const int64_t n = std::min(count, size - FPosition);
    std::memmove(buffer, Memory() + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    FPosition = seekTarget(FPosition, MemorySize(), offset, origin);
    return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) const {
    stream.WriteBuffer(Memory(), MemorySize());
}

void TCustomMemoryStream::SaveToFile(const AnsiString& fileName) const {
    WriteStreamSafely(fileName, [this](TStream& file) { SaveToStream(file); });
}

// --- TMemoryStream ---------------------------------------------------------------------------

KX_DEFINE_CLASS(TMemoryStream, TCustomMemoryStream)

namespace {

// The stored values (a byte, a word, an integer) are copied in line: a call into the library's
// general copy costs more than such a value.
inline void CopySmall(void* to, const void* from, int64_t count) {
    switch (count) {
    case 1:
        std::memcpy(to, from, 1);
        return;
    case 2:
        std::memcpy(to, from, 2);
        return;
    case 4:
        std::memcpy(to, from, 4);
        return;
    case 8:
        std::memcpy(to, from, 8);
        return;
    default:
        std::memmove(to, from, size_t(count));
    }
}

} // namespace

void TMemoryStream::ReadBuffer(void* buffer, int64_t count) {
    if (count > 0 && FPosition >= 0 && FPosition <= FSize - count) {
        CopySmall(buffer, FMemory.get() + FPosition, count);
        FPosition += count;
        return;
    }
    TStream::ReadBuffer(buffer, count); // short or odd: as any stream
}

// A memory stream moves all it is asked to (or raises) in one write. Most writes append a small
// value where there is room for it: those only copy.
void TMemoryStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count > 0 && FPosition == FSize && count <= FCapacity - FSize) {
        CopySmall(FMemory.get() + FSize, buffer, count);
        FSize += count;
        FPosition = FSize;
        return;
    }
    if (TMemoryStream::Write(buffer, count) != count) throw EWriteError(KXRtlText(rtltext::StreamWrite));
}

// The room at least doubles when it runs out, so that a stream written value by value moves
// its content only a few times. Bytes taken from the stream's own memory are copied before the
// block they lie in is freed.
int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0 || FPosition < 0) return 0;
    if (count > std::numeric_limits<int64_t>::max() - FPosition)
        throw EStreamError(KXRtlText(rtltext::StreamOutOfMemory));
    const int64_t end = FPosition + count;
    std::unique_ptr<uint8_t[]> previous;
    if (end > FCapacity) previous = Reallocate(std::max(end, 2 * FCapacity));
    if (FPosition > FSize) std::memset(FMemory.get() + FSize, 0, size_t(FPosition - FSize));
    std::memmove(FMemory.get() + FPosition, buffer, size_t(count));
    FSize = std::max(FSize, end);
    FPosition = end;
    return count;
}

// New bytes are zeros, also where a smaller size earlier left old ones.
void TMemoryStream::SetSize(int64_t size) {
    if (size < 0) throw EStreamError(KXRtlText(rtltext::StreamBadSize));
    if (size > FCapacity) Reallocate(std::max(size, 2 * FCapacity));
    if (size > FSize) std::memset(FMemory.get() + FSize, 0, size_t(size - FSize));
    FSize = size;
    FPosition = std::min(FPosition, size);
}

std::unique_ptr<uint8_t[]> TMemoryStream::Reallocate(int64_t capacity) {
    std::unique_ptr<uint8_t[]> memory;
    try {
        memory.reset(new uint8_t[size_t(capacity)]);
    } catch (const std::bad_alloc&) {
        throw EStreamError(KXRtlText(rtltext::StreamOutOfMemory));
    }
    if (FSize > 0) std::memcpy(memory.get(), FMemory.get(), size_t(FSize));
    FMemory.swap(memory);
    FCapacity = capacity;
    return memory;
}

const uint8_t* TMemoryStream::Memory() const {
    return FMemory.get();
}

uint8_t* TMemoryStream::Memory() {
    return FMemory.get();
}

void TMemoryStream::Clear() {
    FSize = 0;
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
    if (&stream != this) {
        stream.SetPosition(0);
        const int64_t count = stream.Size();
        SetSize(count);
        stream.ReadBuffer(FMemory.get(), count);
    }
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const AnsiString& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

// --- TFileStream -----------------------------------------------------------------------------

KX_DEFINE_CLASS(TFileStream, TStream)

TFileStream::TFileStream(const AnsiString& fileName, uint16_t mode) : FFileName(fileName) {
    FHandle = openFile(cp936::ToUtf8(fileName), mode);
    if (FHandle >= 0) return;
    const int error = errno;
    const AnsiString reason = KXSystemErrorText(error);
    if ((mode & fmCreate) == fmCreate) {
        RaiseOnOpenLimit(fileName, error);
        throw EFCreateError(KXRtlText(rtltext::FileCreate, {fileName, reason}));
    }
    throw EFOpenError(KXRtlText(rtltext::FileOpen, {fileName, reason}));
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    return moveAll(count, [&](int64_t done, int64_t left) {
        return retryInterrupted([&] { return ::read(FHandle, bytes + done, size_t(left)); });
    });
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    return moveAll(count, [&](int64_t done, int64_t left) {
        return retryInterrupted([&] { return ::write(FHandle, bytes + done, size_t(left)); });
    });
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(FHandle, offset, whence);
    if (position < 0) raiseLastOSError();
    return position;
}

void TFileStream::SetSize(int64_t size) {
    if (::ftruncate(FHandle, size) != 0) raiseLastOSError();
    if (Position() > size) Seek(0, soEnd);
}

// --- TStringStream ---------------------------------------------------------------------------

KX_DEFINE_CLASS(TStringStream, TStream)

TStringStream::TStringStream(AnsiString data) : FData(std::move(data)) {}

int64_t TStringStream::Read(void* buffer, int64_t count) {
    const int64_t n = std::clamp<int64_t>(count, 0, int64_t(FData.size()) - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int64_t TStringStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    const size_t end = size_t(FPosition + count);
    if (end > FData.size()) FData.resize(end);
    std::memcpy(FData.data() + FPosition, buffer, size_t(count));
    FPosition = int64_t(end);
    return count;
}

int64_t TStringStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t size = int64_t(FData.size());
    FPosition = std::clamp<int64_t>(seekTarget(FPosition, size, offset, origin), 0, size);
    return FPosition;
}

void TStringStream::SetSize(int64_t size) {
    if (size < 0) throw EStreamError(KXRtlText(rtltext::StreamBadSize));
    FData.resize(size_t(size));
    FPosition = std::min(FPosition, size);
}

AnsiString TStringStream::ReadString(int64_t count) {
    const int64_t n = std::clamp<int64_t>(count, 0, int64_t(FData.size()) - FPosition);
    AnsiString result = FData.substr(size_t(FPosition), size_t(n));
    FPosition += n;
    return result;
}

void TStringStream::WriteString(std::string_view text) {
    Write(text.data(), int64_t(text.size()));
}

// --- TResourceStream -------------------------------------------------------------------------

KX_DEFINE_CLASS(TResourceStream, TCustomMemoryStream)

// Only resource paths are taken, so that a plain name can never read a file from the disk.
TResourceStream::TResourceStream(const AnsiString& resourceName) {
    QFile resource(cp936::ToUnicode(resourceName));
    if (!resourceName.starts_with(':') || !resource.open(QIODevice::ReadOnly))
        throw EResNotFound(KXRtlText(rtltext::ResourceMissing, {resourceName}));
    const QByteArray data = resource.readAll();
    FData.assign(data.begin(), data.end());
}

int64_t TResourceStream::Write(const void*, int64_t) {
    throw EStreamError(KXRtlText(rtltext::ResourceReadOnly));
}

const uint8_t* TResourceStream::Memory() const {
    return FData.data();
}
