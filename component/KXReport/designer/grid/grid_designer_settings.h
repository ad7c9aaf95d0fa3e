#pragma once
// Where the grid designer keeps its settings and window placements: below the engine's
// settings root plus "\GridReport".
#include "platform/rtl/ansi_string.h"

inline constexpr const char* KXGridReportSettingsKey = "\\GridReport";

// The band designer's stored "BandTitles" switch (true when never stored), which the grid
// designer's options dialog shows.
bool KXBandDesignerShowsBandTitles();
