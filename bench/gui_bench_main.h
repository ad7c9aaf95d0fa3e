#pragma once
// The entry point of benchmarks that draw or build reports: they need an application object
// for fonts and pictures, and run offscreen.
#include <QGuiApplication>
#include <benchmark/benchmark.h>

inline int KXRunGuiBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
