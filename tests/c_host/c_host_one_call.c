/* A host that is no Qt program and ends as soon as it has made one call: it loads
 * libKXDLL.so, makes one call with null arguments (no connection is set, so the call is
 * refused with its message), unloads the library and returns from main. The call made the
 * process's application object and started the library, fonts and all; the process must
 * still end cleanly, every time.
 *
 * Usage: c_host_one_call <libKXDLL.so> <runs>
 * runs that many such processes, a few at a time, each a fresh start of this program, and
 * fails when one of them ends by a signal or with another exit code than 0 (a sanitizer that
 * caught a fault exits with 1). The call alternates between the three exports. */
#include "frontend/exports_c.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

static int one_call(const char* path, int which) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    void* library = dlopen(path, RTLD_NOW);
    if (!library) {
        fprintf(stdout, "FAILED: %s\n", dlerror());
        return 1;
    }
    static const char* const names[] = {"AutoPrintByName", "PrintForReturn", "PrintForGrid"};
    void* symbol = dlsym(library, names[which]);
    if (!symbol) {
        fprintf(stdout, "FAILED: %s not found\n", names[which]);
        return 1;
    }
    bool answer;
    if (which == 0)
        answer = ((TAutoPrintByName)symbol)(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, false);
    else if (which == 1)
        answer = ((TPrintForReturn)symbol)(NULL, "no-such-module", NULL, NULL, NULL, NULL, NULL);
    else
        answer = ((TPrintForGrid)symbol)(NULL, NULL, NULL, NULL, NULL, true);
    dlclose(library);
    if (answer) fprintf(stdout, "FAILED: a call without a connection answered true\n");
    return answer ? 1 : 0;
}

/* How a run ended: 0 when cleanly, else 1 after saying how, with what it wrote on standard
 * error (its refusal, or a sanitizer's report). */
static int judge(int run, int status, const char* log) {
    if (WIFSIGNALED(status))
        fprintf(stdout, "FAILED: run %d ended by signal %d (%s)\n", run + 1, WTERMSIG(status),
                strsignal(WTERMSIG(status)));
    else if (WEXITSTATUS(status) != 0)
        fprintf(stdout, "FAILED: run %d ended with exit code %d\n", run + 1, WEXITSTATUS(status));
    else
        return 0;
    FILE* said = fopen(log, "r");
    for (int c; said && (c = fgetc(said)) != EOF;)
        fputc(c, stdout);
    if (said) fclose(said);
    return 1;
}

enum { Together = 4 }; /* runs at a time */

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[2], "--call") == 0) return one_call(argv[1], atoi(argv[3]) % 3);
    if (argc != 3) {
        fprintf(stdout, "usage: %s <libKXDLL.so> <runs>\n", argv[0]);
        return 2;
    }
    const int runs = atoi(argv[2]);
    char folder[] = "/tmp/c_host_one_call_XXXXXX";
    if (!mkdtemp(folder)) {
        fprintf(stdout, "FAILED: no folder for the runs' logs\n");
        return 1;
    }
    int failed = 0;
    for (int first = 0; first < runs; first += Together) {
        pid_t children[Together];
        char logs[Together][64];
        const int count = runs - first < Together ? runs - first : Together;
        for (int i = 0; i < count; ++i) {
            const int run = first + i;
            char which[16];
            snprintf(which, sizeof which, "%d", run % 3);
            snprintf(logs[i], sizeof logs[i], "%s/%d", folder, run + 1);
            fflush(stdout);
            children[i] = fork();
            if (children[i] == 0) {
                if (!freopen(logs[i], "w", stderr)) _exit(3);
                execl("/proc/self/exe", argv[0], argv[1], "--call", which, (char*)NULL);
                _exit(4);
            }
        }
        for (int i = 0; i < count; ++i) {
            int status = 0;
            if (children[i] < 0 || waitpid(children[i], &status, 0) != children[i]) {
                fprintf(stdout, "FAILED: run %d could not be started\n", first + i + 1);
                ++failed;
                continue;
            }
            failed += judge(first + i, status, logs[i]);
            unlink(logs[i]);
        }
    }
    rmdir(folder);
    if (failed)
        fprintf(stdout, "%d of %d runs failed\n", failed, runs);
    else
        fprintf(stdout, "all %d runs ended cleanly\n", runs);
    return failed ? 1 : 0;
}
