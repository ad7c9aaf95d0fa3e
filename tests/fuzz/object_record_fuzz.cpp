// The common object record, read in its design form and in its prepared form.
#include "../component/KXReport/core/storage/prepared_doubles.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool prepared : {false, true})
        ReadInput(data, size, [&](TStream& stream) {
            TKXTestBoxView view;
            view.PreparedForm = prepared;
            view.LoadFromStream(stream);
            TMemoryStream written;
            view.SaveToStream(written);
        });
    return 0;
}
