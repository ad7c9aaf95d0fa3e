#include "core/storage/page_compression.h"

#include "platform/rtl/streams.h"
#include "core/base/resource_manager.h"

#include <span>
#include <vector>
#include <zlib.h>

namespace {

constexpr size_t ChunkSize = 64 * 1024;

// Our own words first; zlib's text, which says which check failed, follows in parentheses.
AnsiString ZlibMessage(const z_stream& z, int code, int said = 48384) {
    return KXLoadText(said) + " (zlib: " + (z.msg ? AnsiString(z.msg) : AnsiString(zError(code))) + ")";
}

// The whole source, from its start, as one block: zlib wants contiguous input. A memory
// stream (every page's object stream) is handed over as it lies, other streams are read into
// `buffer`. The source's position ends at its end, as after reading it.
std::span<const uint8_t> WholeSource(TStream& source, std::vector<uint8_t>& buffer) {
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&source)) {
        source.Seek(0, soEnd);
        return {memory->Memory(), size_t(memory->Size())};
    }
    source.SetPosition(0);
    buffer.resize(size_t(source.Size()));
    if (!buffer.empty()) source.ReadBuffer(buffer.data(), int64_t(buffer.size()));
    return buffer;
}

// zlib reads its input through a non-const pointer but never writes it.
Bytef* InputOf(std::span<const uint8_t> input) {
    return const_cast<Bytef*>(input.data());
}

struct Deflater {
    z_stream z{};
    explicit Deflater(int level) {
        const int code = deflateInit(&z, level);
        if (code != Z_OK) throw ECompressionError(ZlibMessage(z, code, 48385));
    }
    ~Deflater() { deflateEnd(&z); }
};

struct Inflater {
    z_stream z{};
    Inflater() {
        const int code = inflateInit(&z);
        if (code != Z_OK) throw EDecompressionError(ZlibMessage(z, code));
    }
    ~Inflater() { inflateEnd(&z); }
};

} // namespace

int KXZlibLevel(TKXCompressLevel level) {
    switch (level) {
    case kxzcNone:
        return Z_NO_COMPRESSION;
    case kxzcFastest:
        return Z_BEST_SPEED;
    case kxzcMax:
        return Z_BEST_COMPRESSION;
    default:
        return Z_DEFAULT_COMPRESSION;
    }
}

void KXCompressStream(TStream& source, TStream& destination, TKXCompressLevel level) {
    std::vector<uint8_t> buffer;
    const std::span<const uint8_t> input = WholeSource(source, buffer);
    Deflater deflater(KXZlibLevel(level));
    z_stream& z = deflater.z;
    z.next_in = InputOf(input);
    z.avail_in = uInt(input.size());
    std::vector<uint8_t> chunk(ChunkSize);
    int code = Z_OK;
    while (code != Z_STREAM_END) {
        z.next_out = chunk.data();
        z.avail_out = uInt(chunk.size());
        code = deflate(&z, Z_FINISH);
        if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR)
            throw ECompressionError(ZlibMessage(z, code, 48385));
        destination.WriteBuffer(chunk.data(), int64_t(chunk.size() - z.avail_out));
    }
}

void KXDecompressStream(TStream& source, TMemoryStream& destination) {
    std::vector<uint8_t> buffer;
    const std::span<const uint8_t> input = WholeSource(source, buffer);
    Inflater inflater;
    z_stream& z = inflater.z;
    z.next_in = InputOf(input);
    z.avail_in = uInt(input.size());
    std::vector<uint8_t> chunk(ChunkSize);
    int64_t total = 0;
    int code = Z_OK;
    while (code != Z_STREAM_END) {
        z.next_out = chunk.data();
        z.avail_out = uInt(chunk.size());
        code = inflate(&z, Z_NO_FLUSH);
        if (code == Z_NEED_DICT) code = Z_DATA_ERROR;
        if (code != Z_OK && code != Z_STREAM_END) throw EDecompressionError(ZlibMessage(z, code));
        const int64_t produced = int64_t(chunk.size() - z.avail_out);
        // No progress with input left over cannot happen; without input the stream is cut.
        if (code == Z_OK && produced == 0 && z.avail_in == 0) throw EDecompressionError(ZlibMessage(z, Z_BUF_ERROR));
        total += produced;
        if (total > KXMaxPageStreamSize) throw EDecompressionError(KXLoadText(48308));
        destination.WriteBuffer(chunk.data(), produced);
    }
}

// --- the compression thread ----------------------------------------------------------------------

KX_DEFINE_CLASS(TKXCompressThread, TThread)

TKXCompressThread::TKXCompressThread(TStream& source, TKXCompressLevel level, TStream& output)
    : FSource(source), FLevel(level), FOutput(output) {}

TKXCompressThread::~TKXCompressThread() {
    WaitFor();
}

void TKXCompressThread::Execute() {
    KXCompressStream(FSource, FOutput, FLevel);
}
