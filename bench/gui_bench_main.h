#pragma once
// The entry point of benchmarks that draw or build reports: they need an application object
// for fonts and pictures (QApplication where they open windows), and run offscreen. The object
// lives in main, so it goes before any static of the program is destroyed.
//
// Run without a filter, the program runs each case in a process of its own (so that a peak
// memory figure is that case's alone), then prints a summary of every case's figures with the
// minimum and median over its repetitions.
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The process's peak resident memory since it started or since the last ResetPeakResident.
inline double PeakResidentMB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Lowers the peak resident memory to what the process holds now, so that the set-up of a case
// (writing its SQLite file, say) stays out of the case's peak.
inline void ResetPeakResident() {
    // Memory that earlier cases freed but the allocator still holds would count in the next
    // case's peak: it goes back to the system first, as a fresh process would start without it.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Minimum and median over the repetitions, and only those, for each case that repeats.
inline void KXMinAndMedian(benchmark::internal::Benchmark* b, int repetitions) {
    b->Repetitions(repetitions)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics(
            "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

namespace kxbench {

inline std::string ProgramOutput(const std::vector<std::string>& args) {
    std::string command;
    for (const std::string& arg : args)
        command += "'" + arg + "' ";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

inline int RunProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The minimum and median of every figure of a case's JSON output. Cases that aggregate report
// their own "min" and "median"; for the others both are worked out from the repetitions.
inline void MinAndMedianOf(const QJsonArray& runs, QJsonObject& min, QJsonObject& median) {
    std::map<QString, std::vector<double>> values;
    for (const QJsonValue& value : runs) {
        const QJsonObject run = value.toObject();
        if (run["run_type"].toString() == "iteration") {
            if (min.isEmpty()) min = median = run;
            for (auto it = run.begin(); it != run.end(); ++it)
                if (it.value().isDouble()) values[it.key()].push_back(it.value().toDouble());
        }
    }
    for (auto& [key, v] : values) {
        std::sort(v.begin(), v.end());
        min[key] = v.front();
        median[key] = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    for (const QJsonValue& value : runs) {
        const QJsonObject run = value.toObject();
        if (run["aggregate_name"].toString() == "min") min = run;
        if (run["aggregate_name"].toString() == "median") median = run;
    }
}

// "name  figure  min  median" for every case in the JSON outputs.
inline void PrintSummary(const std::vector<QString>& outputs) {
    std::printf("\n%-60s %-24s %14s %14s\n", "case", "figure", "min", "median");
    for (const QString& path : outputs) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QJsonArray runs = QJsonDocument::fromJson(file.readAll())["benchmarks"].toArray();
        file.remove();
        QJsonObject min, median;
        MinAndMedianOf(runs, min, median);
        if (min.isEmpty()) continue;
        const QString name = min["run_name"].toString();
        for (auto it = min.begin(); it != min.end(); ++it) {
            const QString key = it.key();
            const bool time = key == "real_time";
            const bool counter = !time && it.value().isDouble() &&
                                 !QStringList{"cpu_time",
                                              "iterations",
                                              "repetitions",
                                              "repetition_index",
                                              "threads",
                                              "family_index",
                                              "per_family_instance_index"}
                                      .contains(key);
            if (!time && !counter) continue;
            const QString figure = time ? "time_" + min["time_unit"].toString() : key;
            std::printf("%-60s %-24s %14.4g %14.4g\n", qPrintable(name), qPrintable(figure),
                        it.value().toDouble(), median[key].toDouble());
        }
    }
}

// `name` as a regular expression matching only itself.
inline std::string Literal(const QString& name) {
    std::string out;
    for (const char c : name.toStdString()) {
        if (std::string_view(".[]()*+?^$|\\{}").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// Runs each case of a program started without a filter in a child process and answers the
// exit code; -1 when there is a filter (the program runs its cases itself).
inline int RunCasesApart(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    for (const std::string& arg : args)
        if (arg.rfind("--benchmark_filter", 0) == 0 || arg.rfind("--benchmark_list_tests", 0) == 0) return -1;
    const std::string self = QFile::symLinkTarget("/proc/self/exe").toStdString();
    std::vector<std::string> list = {self, "--benchmark_list_tests=true"};
    const QStringList names = QString::fromStdString(ProgramOutput(list)).split('\n', Qt::SkipEmptyParts);
    std::vector<QString> outputs;
    int failed = 0;
    for (const QString& name : names) {
        const QString out = QString("/tmp/kx_bench_%1_%2.json").arg(getpid()).arg(outputs.size());
        std::vector<std::string> child = {self};
        child.insert(child.end(), args.begin() + 1, args.end());
        child.push_back("--benchmark_filter=^" + Literal(name) + "$");
        child.push_back("--benchmark_out_format=json");
        child.push_back("--benchmark_out=" + out.toStdString());
        if (RunProgram(child) != 0) ++failed;
        outputs.push_back(out);
    }
    PrintSummary(outputs);
    return failed ? 1 : 0;
}

} // namespace kxbench

template <class Application = QGuiApplication> int KXRunGuiBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (const int code = kxbench::RunCasesApart(argc, argv); code >= 0) return code;
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
