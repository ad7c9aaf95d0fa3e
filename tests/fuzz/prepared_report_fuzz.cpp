// The prepared-report reader: the file, then every page's objects decoded and the whole written
// again.
#include "../component/KXReport/core/storage/prepared_doubles.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzApplication();
    UseFixedPrinter();
    RegisterTestBox();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PreparedReport report;
    return ReadInput(data, size, [&](TStream& stream) {
        for (TKXCompressLevel level : {kxzcFastest, kxzcNone}) {
            report.Level = level;
            TKXEndPages pages(report);
            stream.SetPosition(0);
            pages.LoadFromStream(stream);
            TMemoryStream written;
            pages.SaveToStream(written);
        }
    });
}
