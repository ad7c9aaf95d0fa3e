#pragma once
// A benchmark that states what its figures should show checks it itself: the claim is printed
// with "held" or "NOT held" and kept as the counter `expectation_held` (1 or 0), so a run never
// leaves the reader to compare the figures with the comment.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

inline void KXCheckExpectation(benchmark::State& state, const char* claim, bool held) {
    std::printf("expectation: %s: %s\n", claim, held ? "held" : "NOT held");
    std::fflush(stdout);
    state.counters["expectation_held"] = held ? 1 : 0;
}

inline double KXMedian(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The one-minute load average, printed beside figures measured on a shared machine.
inline double LoadAverage() {
    double load = -1;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) load = -1;
        std::fclose(file);
    }
    return load;
}

inline double KXMin(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}
