// The grid report stream: any bytes either load as a grid layout or fail with one of the runtime's
// exceptions and leave no page behind; what loaded builds its band pages and writes a stream that
// loads again.
#include "core/objects/calc_memo_view.h"
#include "core/objects/memo_view.h"
#include "core/objects/picture_view.h"
#include "core/pages/band_view.h"
#include "fuzz_support.h"
#include "grid/grid_report.h"

namespace {

void LoadBuildAndWrite(TStream& stream) {
    TKXGridReport report;
    try {
        report.LoadFromStream(stream);
    } catch (const Exception&) {
        if (report.Pages().Count() != 0) std::abort(); // a failed read leaves no half-built layout
        throw;
    }
    TMemoryStream written;
    report.SaveToStream(written);
    written.SetPosition(0);
    TKXGridReport again;
    try {
        again.LoadFromStream(written);
    } catch (const Exception&) {
        std::abort(); // what was read must read again
    }
    for (int i = 0; i < report.Pages().Count(); ++i)
        if (auto* page = dynamic_cast<TKXGridReportPage*>(report.Pages().Pages(i))) page->CreateObjects();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzApplication();
    UseFixedPrinter();
    KXRegisterBandClasses();
    KXRegisterPictureClasses();
    KXRegisterPageClasses();
    KXRegisterMemoView();
    KXRegisterCalcMemoView();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ReadInput(data, size, LoadBuildAndWrite);
}
