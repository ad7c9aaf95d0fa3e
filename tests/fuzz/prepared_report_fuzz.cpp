// The prepared-report reader: the file, then every page's objects decoded and the whole written
// again.
#include "../component/KXReport/core/storage/prepared_doubles.h"
#include "fuzz_support.h"
#include "platform/printing/fake_print_system.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzApplication();
    // A fixed printer: page metrics are computed for every page read.
    auto printers = std::make_unique<FakePrintSystem>();
    FakePrinter printer;
    printer.Name = "KXReport PDF";
    printers->Printers.push_back(printer);
    SetPrintSystem(std::move(printers));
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
