// Feeds arbitrary bytes to the grid block reader: a damaged block must end in one of the
// engine's exceptions, never in a crash, a hang or a grid whose ranges overlap.
#include "core/objects/calc_memo_view.h"
#include "core/objects/memo_view.h"
#include "core/objects/picture_view.h"
#include "core/pages/band_view.h"
#include "grid/grid.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>

namespace {

void Start() {
    static int argc = 1;
    static char name[] = "grid_stream_fuzz";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
    KXRegisterMemoView();
    KXRegisterPictureClasses();
    KXRegisterBandClasses();
    KXRegisterCalcMemoView();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (Start(), true);
    (void)started;
    TKXGridEx grid;
    TMemoryStream stream;
    stream.WriteBuffer(data, int64_t(size));
    stream.SetPosition(0);
    try {
        grid.LoadFromStream(stream);
        TMemoryStream saved;
        grid.SaveToStream(saved);
    } catch (const Exception&) {
        // A clear error is the expected end of a damaged block.
    }
    if (!grid.CheckRanges()) std::abort();
    return 0;
}
