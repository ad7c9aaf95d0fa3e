#pragma once
// The entry point of benchmarks that draw or build reports: they need an application object
// for fonts and pictures (QApplication where they open windows), and run offscreen. The object
// lives in main, so it goes before any static of the program is destroyed.
#include <QGuiApplication>
#include <benchmark/benchmark.h>

template <class Application = QGuiApplication> int KXRunGuiBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
