// The grid report stream: any bytes either load as a grid layout or fail with one of the runtime's
// exceptions; what loaded builds its band pages and writes a stream that loads again.
#include "core/objects/calc_memo_view.h"
#include "core/objects/memo_view.h"
#include "core/objects/picture_view.h"
#include "core/pages/band_view.h"
#include "grid/grid_report.h"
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

void Load(TKXGridReport& report, TStream& stream) {
    for (int i = 0; i < 4; ++i)
        PushModalAnswer(CancelDialog());
    stream.SetPosition(0);
    report.LoadFromStream(stream);
    ClearModalAnswers();
}

// Grid pages are made before their cells are read; streams asking for huge grids only measure
// memory, so the build is left to the ones of a sensible size.
bool SmallGrids(TKXGridReport& report) {
    for (int i = 0; i < report.Pages().Count(); ++i)
        if (auto* page = dynamic_cast<TKXGridReportPage*>(report.Pages().Pages(i)))
            if (int64_t(page->Grid().ColCount()) * page->Grid().RowCount() > 20000) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static int argc = 1;
    static char name[] = "grid_report_fuzz";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    auto printers = std::make_unique<FakePrintSystem>();
    FakePrinter printer;
    printer.Name = "KXReport PDF";
    printers->Printers.push_back(printer);
    SetPrintSystem(std::move(printers));
    KXRegisterBandClasses();
    KXRegisterPictureClasses();
    KXRegisterPageClasses();
    KXRegisterMemoView();
    KXRegisterCalcMemoView();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream input;
    if (size > 0) input.WriteBuffer(data, int64_t(size));
    TKXGridReport report;
    try {
        Load(report, input);
    } catch (const Exception&) {
        ClearModalAnswers();
        if (report.Pages().Count() != 0) std::abort(); // a failed read leaves no half-built layout
        return 0;
    }
    if (!SmallGrids(report)) return 0;
    TMemoryStream written;
    report.SaveToStream(written);
    TKXGridReport again;
    Load(again, written); // what was read must read again
    for (int i = 0; i < report.Pages().Count(); ++i)
        if (auto* page = dynamic_cast<TKXGridReportPage*>(report.Pages().Pages(i))) page->CreateObjects();
    return 0;
}
