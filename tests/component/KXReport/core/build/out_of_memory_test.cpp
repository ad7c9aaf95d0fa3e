// A build that runs out of memory ends with an error instead of ending the process, and the
// next build works. The address space is capped in a child process; under AddressSanitizer
// the allocator is told to fail as the system's would rather than stop the program.
#include "build_harness.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int32_t H = 10000;

// The address space the process has mapped now, in bytes.
rlim_t MappedBytes() {
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

class OutOfMemoryTest : public BuildTest {
  protected:
    // Every record prints a memo of 2 MB of text: the pages outgrow any cap.
    void HungryLayout() {
        BindScripts();
        std::vector<std::vector<Variant>> rows;
        for (int i = 1; i <= 1000; ++i)
            rows.push_back({Variant(double(i))});
        AddTable("Items", {"No"}, rows);
        AddBand<TKXBandMasterData>("Data", 0, H)->SetDataSetName("Items");
        TKXMemoView* big = AddMemo("Big", 0, 0, 50000, H, "");
        big->GetScriptEvents().SetValue("OnBeforePrint", Variant("BigBeforePrint"));
        SetDoublings(21);
        Report->CompressLevel = kxzcNone;
    }
    // The memo's text: "x" doubled `count` times.
    void SetDoublings(int count) {
        SetScript({"var", "  S: String;", "  I: Integer;", "procedure BigBeforePrint(Sender: TObject);",
                   "begin", "  Big.Memo := S;", "end;", "begin", "  S := 'x';",
                   AnsiString("  for I := 1 to ") + std::to_string(count) + " do", "    S := S + S;",
                   "end."});
    }

    // Runs in the child: the capped build, then a small one. The exit code tells how it went.
    int CappedBuilds() {
        std::vector<AnsiString> shown;
        Report->OnShowError = [&](const AnsiString& text) { shown.push_back(text); };
        HungryLayout();
        const rlimit cap{MappedBytes() + (rlim_t(512) << 20), RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &cap) != 0) return 2;
        if (Report->PrepareReport()) return 3;
        if (shown.size() != 1 || shown[0].find("Out of memory") == AnsiString::npos) return 4;
        std::fprintf(stderr, "capped build: %s\n", shown[0].c_str());

        SetDoublings(3);
        if (!Report->PrepareReport() || Report->EndPages().Count() == 0) return 5;
        std::fprintf(stderr, "next build: %d pages\n", Report->EndPages().Count());
        return 0;
    }
};

TEST_F(OutOfMemoryTest, ABuildOutOfMemoryEndsInTheErrorAndTheNextBuildWorks) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* previous = std::getenv("ASAN_OPTIONS");
    const std::string saved = previous ? previous : "";
    setenv("ASAN_OPTIONS", (saved + ":allocator_may_return_null=1").c_str(), 1);
    EXPECT_EXIT(std::_Exit(CappedBuilds()), testing::ExitedWithCode(0), "capped build: .*Out of memory");
    if (previous)
        setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
}

} // namespace
