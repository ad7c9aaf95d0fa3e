// The dictionary record.
#include "core/datasource/dictionary.h"
#include "fuzz_support.h"

// Loads the input as a dictionary and saves the result to a scratch stream; an exception while
// loading skips the save and ends the run normally.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ReadInput(data, size, [](TStream& stream) {
        TKXDictionary dictionary(nullptr);
        dictionary.LoadFromStream(stream);
        TMemoryStream written;
        dictionary.SaveToStream(written);
    });
}
