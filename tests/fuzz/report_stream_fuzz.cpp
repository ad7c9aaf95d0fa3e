// The report stream reader: any bytes either load as a layout or fail with one of the runtime's
// exceptions and leave the report empty; what loaded writes a stream that loads again. The
// message boxes a read shows (wrong magic, unregistered classes, a damaged dictionary) are
// answered at once.
#include "core/objects/memo_view.h"
#include "core/objects/picture_view.h"
#include "core/pages/band_view.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "fuzz_support.h"

namespace {

void Load(TKXReport& report, TStream& stream) {
    for (int i = 0; i < 4; ++i)
        PushModalAnswer(CancelDialog());
    stream.SetPosition(0);
    report.LoadFromStream(stream);
    ClearModalAnswers();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzApplication();
    UseFixedPrinter();
    KXRegisterBandClasses();
    KXRegisterPictureClasses();
    KXRegisterPageClasses();
    KXRegisterMemoView();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream input;
    if (size > 0) input.WriteBuffer(data, int64_t(size));
    TKXReport report;
    try {
        Load(report, input);
    } catch (const Exception&) {
        ClearModalAnswers();
        if (report.Pages().Count() != 0) std::abort(); // a failed read leaves no half-built layout
    }
    TMemoryStream written;
    report.SaveToStream(written);
    TKXReport again;
    Load(again, written); // what was read must read again
    return 0;
}
