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
#include <cstring>

namespace {

// Grids are made before their cells are read; a header asking for more cells than this only
// measures memory, not the reader.
constexpr int64_t MaxCells = 20000;

bool Reasonable(const uint8_t* data, size_t size) {
    if (size < 10) return true;
    int32_t cols, rows;
    std::memcpy(&cols, data + 2, 4);
    std::memcpy(&rows, data + 6, 4);
    return int64_t(std::max(cols, 1)) * std::max(rows, 1) <= MaxCells;
}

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
    if (!Reasonable(data, size)) return -1;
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
