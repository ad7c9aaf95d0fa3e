#pragma once
// What every fuzz target shares: an offscreen application (pictures, fonts and the error boxes
// need one), error boxes answered at once, and the rule that a reader may only fail with the
// runtime's exceptions.
#include "platform/forms/modal_dialogs.h"
#include "platform/printing/fake_print_system.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <QApplication>
#include <cstdint>
#include <cstdlib>

// Leak reports are off for the same reason as in the tests: Qt keeps process-wide caches.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

inline void StartFuzzApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

// One fixed printer, the built-in PDF one: every page read takes its paper and metrics from it.
inline void UseFixedPrinter() {
    auto printers = std::make_unique<FakePrintSystem>();
    FakePrinter printer;
    printer.Name = "KXReport PDF";
    printers->Printers.push_back(printer);
    SetPrintSystem(std::move(printers));
}

// Runs `read` over the input as a memory stream; the runtime's exceptions are the clean way to
// refuse bad input, anything else escapes and is reported by the fuzzer.
template <class Read> int ReadInput(const uint8_t* data, size_t size, Read read) {
    TMemoryStream stream;
    if (size > 0) stream.WriteBuffer(data, int64_t(size));
    stream.SetPosition(0);
    // An input whose magic text is wrong gets the error box; it is answered and closed (a
    // reader may be run more than once per input).
    for (int i = 0; i < 4; ++i)
        PushModalAnswer(CancelDialog());
    try {
        read(stream);
    } catch (const Exception&) {
    }
    ClearModalAnswers();
    return 0;
}
