#pragma once
// Timing whole processes, as a host pays them: a program started with fork and exec, its
// standard output read through a pipe, its end awaited with wait4. The wall time runs from just
// before the fork to the end of the wait; the kernel's account of the child adds its user and
// system time and the page faults it took. The child finds the parent's clock reading of the
// fork in KX_BENCH_FORK_NS (CLOCK_MONOTONIC, nanoseconds), so that it can say how long after its
// start something happened.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

struct FreshProcessRun {
    bool Ok = false;         // ran and ended with exit code 0
    double Wall = 0;         // seconds, fork to end
    double User = 0;         // seconds of user time
    double System = 0;       // seconds of system time
    long MinorFaults = 0;    // pages the kernel mapped in for it
    std::string Output;      // its standard output
};

inline int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

inline FreshProcessRun RunFreshProcess(std::vector<std::string> args) {
    FreshProcessRun run;
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return run;
    std::fflush(stdout);
    std::fflush(stderr);
    const int64_t start = MonotonicNs();
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        setenv("KX_BENCH_FORK_NS", std::to_string(start).c_str(), 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    if (child < 0) {
        close(out[0]);
        return run;
    }
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        run.Output.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return run;
    run.Wall = double(MonotonicNs() - start) / 1e9;
    run.User = double(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6;
    run.System = double(usage.ru_stime.tv_sec) + usage.ru_stime.tv_usec / 1e6;
    run.MinorFaults = usage.ru_minflt;
    run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// In the child: nanoseconds since the parent forked it, or -1 when no parent said when.
inline int64_t NsSinceFork() {
    const char* fork = std::getenv("KX_BENCH_FORK_NS");
    return fork ? MonotonicNs() - std::strtoll(fork, nullptr, 10) : -1;
}
