// A Qt host without windows: a program that holds a QCoreApplication, which can make no widget.
// Loading libKXDLL.so into it must make none either (the engine starts only under a
// QApplication), and a call is refused with an exception whose text says so, in code page 936;
// the process then ends cleanly. The library is loaded before the application object is made
// in every other run, after it in the rest.
//
// Usage: qt_core_host_test <libKXDLL.so> <runs>
// runs that many such processes, a few at a time, each a fresh start of this program, and fails
// when one of them ends by a signal or with another exit code than 0.
#include "frontend/exports.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <exception>
#include <iconv.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string FromCodePage936(const char* text) {
    iconv_t convert = iconv_open("UTF-8", "GBK");
    if (convert == iconv_t(-1)) return {};
    std::string in(text), out(in.size() * 3 + 1, '\0');
    char* from = in.data();
    char* to = out.data();
    size_t left = in.size(), room = out.size();
    const bool done = iconv(convert, &from, &left, &to, &room) != size_t(-1);
    iconv_close(convert);
    return done ? std::string(out.data(), size_t(to - out.data())) : std::string();
}

int OneCall(int argc, char** argv, bool loadFirst) {
    void* library = loadFirst ? dlopen(argv[1], RTLD_NOW) : nullptr;
    QCoreApplication application(argc, argv);
    if (!loadFirst) library = dlopen(argv[1], RTLD_NOW);
    if (!library) {
        std::printf("FAILED: %s\n", dlerror());
        return 1;
    }
    auto print = reinterpret_cast<TPrintForReturn>(dlsym(library, "PrintForReturn"));
    if (!print) {
        std::printf("FAILED: PrintForReturn not found\n");
        return 1;
    }
    try {
        print(nullptr, "books", nullptr, nullptr, nullptr, nullptr, nullptr);
        std::printf("FAILED: the call was not refused\n");
        return 1;
    } catch (const std::exception& refusal) {
        const std::string text = FromCodePage936(refusal.what());
        if (text.find("QCoreApplication") == std::string::npos ||
            text.find("QApplication") == std::string::npos || text.find("不带窗口") == std::string::npos) {
            std::printf("FAILED: the refusal does not say why: %s\n", text.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[2], "--call") == 0) return OneCall(argc, argv, std::atoi(argv[3]) != 0);
    if (argc != 3) {
        std::printf("usage: %s <libKXDLL.so> <runs>\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[2]);
    constexpr int together = 4; // runs at a time
    int failed = 0;
    for (int first = 0; first < runs; first += together) {
        pid_t children[together];
        const int count = std::min(together, runs - first);
        for (int i = 0; i < count; ++i) {
            std::fflush(stdout);
            children[i] = fork();
            if (children[i] == 0) {
                execl("/proc/self/exe", argv[0], argv[1], "--call", (first + i) % 2 ? "1" : "0",
                      static_cast<char*>(nullptr));
                _exit(4);
            }
        }
        for (int i = 0; i < count; ++i) {
            const int run = first + i + 1;
            int status = 0;
            if (children[i] < 0 || waitpid(children[i], &status, 0) != children[i]) {
                std::printf("FAILED: run %d could not be started\n", run);
                ++failed;
            } else if (WIFSIGNALED(status)) {
                std::printf("FAILED: run %d ended by signal %d (%s)\n", run, WTERMSIG(status),
                            strsignal(WTERMSIG(status)));
                ++failed;
            } else if (WEXITSTATUS(status) != 0) {
                std::printf("FAILED: run %d ended with exit code %d\n", run, WEXITSTATUS(status));
                ++failed;
            }
        }
    }
    if (failed)
        std::printf("%d of %d runs failed\n", failed, runs);
    else
        std::printf("all %d runs ended cleanly\n", runs);
    return failed ? 1 : 0;
}
