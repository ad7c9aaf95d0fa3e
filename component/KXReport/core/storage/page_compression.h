#pragma once
// Compression of prepared-page object streams: the zlib calls, the levels a report chooses
// from, and the worker thread that compresses a finished page while the next one is formed.
#include "platform/rtl/exceptions.h"
#include "platform/rtl/thread.h"

#include <cstdint>

class TMemoryStream;
class TStream;

enum TKXCompressLevel : uint8_t { kxzcNone, kxzcFastest, kxzcDefault, kxzcMax };

// The zlib wrapper's errors, carrying zlib's own message.
KX_DECLARE_EXCEPTION(EZlibError, Exception)
KX_DECLARE_EXCEPTION(ECompressionError, EZlibError)
KX_DECLARE_EXCEPTION(EDecompressionError, EZlibError)

// The most bytes one page's objects may decompress to. A corrupt or hostile file cannot make a
// page take more memory than this; a real sheet, pictures included, stays far below.
constexpr int64_t KXMaxPageStreamSize = int64_t(64) << 20;

// zlib's level for a report's choice; kxzcNone is level 0 (stored, not compressed).
int KXZlibLevel(TKXCompressLevel level);
// Moves the source to position 0 and writes all of it as one zlib stream (header and Adler-32
// check) at the level into the destination.
void KXCompressStream(TStream& source, TStream& destination, TKXCompressLevel level);
// Moves the source to position 0 and copies the whole decompressed content into the
// destination. Raises EDecompressionError for a damaged or truncated stream and for one whose
// content would exceed KXMaxPageStreamSize.
void KXDecompressStream(TStream& source, TMemoryStream& destination);

// Compresses one page's object stream into its own output stream. Nothing else touches either
// stream until the thread has ended.
class TKXCompressThread : public TThread {
    KX_CLASS(TKXCompressThread)
  public:
    TKXCompressThread(TStream& source, TKXCompressLevel level, TStream& output);
    ~TKXCompressThread() override;

  protected:
    void Execute() override;

  private:
    TStream& FSource;
    TKXCompressLevel FLevel;
    TStream& FOutput;
};
