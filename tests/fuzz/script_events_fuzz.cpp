// The table of script event bindings.
#include "../component/KXReport/core/storage/prepared_doubles.h"
#include "fuzz_support.h"

// Reads the input as a view's script event table and writes out what was read; a runtime exception
// in the read skips the write, and ReadInput swallows it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ReadInput(data, size, [](TStream& stream) {
        TKXTestBoxView view;
        view.ReadScriptEvents(stream);
        TMemoryStream written;
        view.WriteScriptEvents(written);
    });
}
