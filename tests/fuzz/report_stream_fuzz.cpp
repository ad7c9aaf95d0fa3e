// The report stream reader: any bytes either load as a layout or fail with one of the runtime's
// exceptions and leave the report empty; what loaded writes a stream that loads again. The
// message boxes a read shows (wrong magic, unregistered classes, a damaged dictionary) are
// answered at once.
#include "core/objects/memo_view.h"
#include "core/objects/picture_view.h"
#include "core/pages/band_view.h"
#include "core/pages/page.h"
#include "core/storage/report.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/printing/fake_print_system.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <QApplication>
#include <cstdint>
#include <cstdlib>

// Leak reports are off: Qt keeps process-wide caches until exit.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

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
    static int argc = 1;
    static char name[] = "report_stream_fuzz";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    // A fixed printer: every report page read takes its paper from it.
    auto printers = std::make_unique<FakePrintSystem>();
    FakePrinter printer;
    printer.Name = "KXReport PDF";
    printers->Printers.push_back(printer);
    SetPrintSystem(std::move(printers));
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
