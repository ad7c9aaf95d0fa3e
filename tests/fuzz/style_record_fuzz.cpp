// The font record and the text-style list.
#include "core/base/stream_io.h"
#include "core/base/styles.h"
#include "fuzz_support.h"

// Runs the same bytes through the font and style readers separately, so a refusal by the first
// still lets the second run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadInput(data, size, [](TStream& stream) {
        TFont font;
        KXReadFont(stream, font);
        // Writes back into ReadInput's own copy, so the second pass still gets the original bytes.
        KXWriteFont(stream, font);
    });
    return ReadInput(data, size, [](TStream& stream) {
        TKXTextStyles styles;
        styles.LoadFromStream(stream);
        TMemoryStream written;
        styles.SaveToStream(written);
    });
}
