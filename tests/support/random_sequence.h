#pragma once
// Seeds, step counts and kept cases of the designers' randomized sequence tests.
//
// A randomized sequence test drives a designer through a sequence of its own commands chosen by
// a pseudo-random generator from a seed; the same seed, step count and start give the same
// sequence. `./kx test` runs each test with the fixed seed and step count written in the test;
// `./kx fuzz` runs the tests (gtest filter *RandomSequence*) with
//   KX_SEQUENCE_SEED    a fresh seed (decimal, 64 bits)
//   KX_SEQUENCE_STEPS   a larger step count
// in the environment. A sequence run from the environment's seed is written as a case file in
// tests/fixtures/sequences/<designer>/ before it runs and removed once it passes, so a failing
// (or crashing) sequence stays behind as a replayable case; every run replays the kept cases.
//
// Interface:
//   KXSequenceCase                    seed, steps, start (a free name: which layout the sequence
//                                     started from, "" when the test has one start) and the
//                                     file it was read from (empty when not kept)
//   KXSequenceFromEnvironment(seed, steps)
//                                     the case to run: the environment's seed and step count
//                                     where set, else the given ones; `Fresh` tells which
//   KXKeptSequenceCases(designer)     the cases kept in tests/fixtures/sequences/<designer>/
//                                     (files *.case, in name order)
//   KXSequenceCaseKeeper keeper(designer, case)
//                                     writes the case file when the case is fresh, so that a
//                                     crash leaves it; it goes again when the keeper does unless
//                                     a failure was recorded since the keeper was made (Passed()
//                                     removes it at once)
//   KXSequenceFailures mark           tells whether the running test recorded a failure since
//                                     the mark was made: one start's failure ends that start
//                                     only, and the later starts still run their steps
//   KXFileBytes(path)                 a file's bytes, or nothing when there is no file: whether
//                                     a save wrote anything new
//   KXSequenceDescription(case)       "seed N, M steps (start S)" for the test's output
//
// A case file is plain text, one `key=value` a line: `seed`, `steps`, `start`.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct KXSequenceCase {
    uint64_t Seed = 0;
    int Steps = 0;
    std::string Start;
    bool Fresh = false;        // the seed came from KX_SEQUENCE_SEED
    std::filesystem::path File; // the kept case file it was read from
};

inline std::string KXSequenceDescription(const KXSequenceCase& c) {
    std::string text = "seed " + std::to_string(c.Seed) + ", " + std::to_string(c.Steps) + " steps";
    if (!c.Start.empty()) text += " (start " + c.Start + ")";
    if (!c.File.empty()) text += " [kept case " + c.File.filename().string() + "]";
    return text;
}

// The case to run: KX_SEQUENCE_SEED and KX_SEQUENCE_STEPS where set and well formed, else the
// given seed and steps. A seed variable of "random" (or empty) draws one from the system.
inline KXSequenceCase KXSequenceFromEnvironment(uint64_t seed, int steps) {
    KXSequenceCase c;
    c.Seed = seed;
    c.Steps = steps;
    if (const char* text = std::getenv("KX_SEQUENCE_SEED")) {
        std::string s(text);
        char* end = nullptr;
        unsigned long long value = std::strtoull(s.c_str(), &end, 10);
        if (!s.empty() && s != "random" && end && *end == '\0') {
            c.Seed = value;
        } else {
            std::random_device device;
            c.Seed = (uint64_t(device()) << 32) | device();
        }
        c.Fresh = true;
    }
    if (const char* text = std::getenv("KX_SEQUENCE_STEPS")) {
        char* end = nullptr;
        long value = std::strtol(text, &end, 10);
        if (end && *end == '\0' && value > 0) c.Steps = int(value);
    }
    return c;
}

inline std::filesystem::path KXSequenceCaseFolder(const std::string& designer) {
    return std::filesystem::path(KX_TEST_FIXTURES) / "sequences" / designer;
}

inline bool KXReadSequenceCase(const std::filesystem::path& file, KXSequenceCase& c) {
    std::ifstream in(file);
    if (!in) return false;
    std::string line;
    bool seed = false, steps = false;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "seed") {
            c.Seed = std::strtoull(value.c_str(), nullptr, 10);
            seed = true;
        } else if (key == "steps") {
            c.Steps = std::atoi(value.c_str());
            steps = c.Steps > 0;
        } else if (key == "start") {
            c.Start = value;
        }
    }
    c.File = file;
    return seed && steps;
}

// The kept cases of a designer, in file name order. A file that does not read as a case is
// returned with zero steps, so that the test can fail on it by name.
inline std::vector<KXSequenceCase> KXKeptSequenceCases(const std::string& designer) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(KXSequenceCaseFolder(designer), error))
        if (entry.path().extension() == ".case") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<KXSequenceCase> cases;
    for (const auto& file : files) {
        KXSequenceCase c;
        if (!KXReadSequenceCase(file, c)) c.Steps = 0;
        c.File = file;
        cases.push_back(c);
    }
    return cases;
}

// The failures the running test recorded since the mark was made.
class KXSequenceFailures {
  public:
    KXSequenceFailures() : FBefore(Count()) {}
    bool Any() const { return Count() > FBefore; }

  private:
    static int Count() {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const ::testing::TestResult* result = test ? test->result() : nullptr;
        int failed = 0;
        for (int i = 0; result && i < result->total_part_count(); ++i)
            failed += result->GetTestPartResult(i).failed() ? 1 : 0;
        return failed;
    }
    int FBefore;
};

// A file's bytes; nothing when there is no file.
inline std::optional<std::string> KXFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keeps a fresh case as a file while it runs (a crash leaves it); once the keeper goes, the file
// stays only when the run recorded a failure. Passed() removes it at once.
class KXSequenceCaseKeeper {
  public:
    KXSequenceCaseKeeper(const std::string& designer, const KXSequenceCase& c) {
        if (!c.Fresh) return;
        std::filesystem::path folder = KXSequenceCaseFolder(designer);
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        std::string name = "seed-" + std::to_string(c.Seed) + "-steps-" + std::to_string(c.Steps);
        if (!c.Start.empty()) name += "-" + SafeName(c.Start);
        FFile = folder / (name + ".case");
        std::ofstream out(FFile);
        out << "seed=" << c.Seed << "\nsteps=" << c.Steps << "\nstart=" << c.Start << "\n";
        out.flush();
        if (!out) {
            std::cerr << "random sequence: cannot write the case file " << FFile << "\n";
            FFile.clear();
        }
    }
    KXSequenceCaseKeeper(const KXSequenceCaseKeeper&) = delete;
    KXSequenceCaseKeeper& operator=(const KXSequenceCaseKeeper&) = delete;
    ~KXSequenceCaseKeeper() {
        if (FFile.empty() || FPassed) return;
        if (FFailures.Any())
            std::cerr << "random sequence: kept the failing case " << FFile << "\n";
        else
            Passed();
    }
    void Passed() {
        FPassed = true;
        if (FFile.empty()) return;
        std::error_code error;
        std::filesystem::remove(FFile, error);
    }
    const std::filesystem::path& File() const { return FFile; }

  private:
    static std::string SafeName(const std::string& text) {
        std::string out;
        for (unsigned char ch : text) out += (std::isalnum(ch) || ch == '-' || ch == '_') ? char(ch) : '_';
        return out;
    }
    KXSequenceFailures FFailures;
    std::filesystem::path FFile;
    bool FPassed = false;
};
