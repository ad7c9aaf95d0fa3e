#pragma once
// One run of `startup_probe preview` (see there): a fresh process that shows B1 over an SQLite
// file of items in one or two passes and says when page 1 was painted. Needs the probe's paths
// (KX_STARTUP_PROBE, KX_DLL_PATH, KX_PROBE_PACKAGE), which bench/CMakeLists.txt defines.
#include "fresh_process.h"

#include <cstdio>
#include <string>

struct FirstPageRun {
    FreshProcessRun Process;
    double FromFork = -1;       // ms from the parent's fork to page 1 painted
    double FromShowReport = -1; // ms from the ShowReport call to page 1 painted
};

// False when the probe failed or painted no page 1.
inline bool RunFirstPageProbe(const std::string& items, int passes, FirstPageRun& run) {
    run.Process = RunFreshProcess({KX_STARTUP_PROBE, "preview", KX_DLL_PATH, KX_PROBE_PACKAGE, items,
                                   std::to_string(passes)});
    return run.Process.Ok &&
           std::sscanf(run.Process.Output.c_str(), "%lf %lf", &run.FromFork, &run.FromShowReport) == 2;
}
