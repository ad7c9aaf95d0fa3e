/* A host that is no Qt program: plain C, no Qt, no C++. It loads libKXDLL.so with dlopen, as a
 * host that ships without the library does, and calls its three exports with good and bad
 * arguments, offscreen: no call may abort, each refusal says why on standard error in the
 * product's words, and the good calls print PDF files that pdfinfo reads.
 *
 * The exports take the host's objects (screen, datasets, grid) as C++ objects of the platform
 * library, which a C program cannot make: it passes null for them. Its connections, user and
 * printer choice come from the host maker's package (kx_host_*), as a real host's do.
 *
 * Usage: c_host_test <libKXDLL.so> <host package .so> <data folder> <output folder> */
#include "frontend/exports_c.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* The exports as looked up in the library (the header's own declarations are for a host that
 * links it). */
static TPrintForReturn print_for_return;
static TAutoPrintByName auto_print_by_name;
static TPrintForGrid print_for_grid;
static void (*host_connect)(const char*);
static void (*host_print_to)(const char*);
static void (*host_answer_print)(void);
static int (*host_store_layout)(const char*, const char*, const char*);
static int (*host_unused_answers)(void);
static int (*host_store_master_layout)(const char*, const char*);
static void (*host_print_without_dialog)(int);

static int failures = 0;
static char err_path[4096];
static int saved_err = -1;

#define CHECK(cond, ...)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            fprintf(stdout, "FAILED (line %d): ", __LINE__);                                       \
            fprintf(stdout, __VA_ARGS__);                                                          \
            fprintf(stdout, "\n");                                                                 \
            ++failures;                                                                            \
        }                                                                                          \
    } while (0)

/* The library's messages go to standard error: it is caught in a file around each call. */
static void catch_errors(void) {
    fflush(stderr);
    int fd = open(err_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    saved_err = dup(2);
    dup2(fd, 2);
    close(fd);
}

static char* caught_errors(void) {
    static char text[65536];
    fflush(stderr);
    dup2(saved_err, 2);
    close(saved_err);
    FILE* file = fopen(err_path, "r");
    size_t n = file ? fread(text, 1, sizeof text - 1, file) : 0;
    if (file) fclose(file);
    text[n] = 0;
    fputs(text, stderr); /* kept in the test's log */
    return text;
}

static void* need(void* library, const char* name) {
    void* symbol = dlsym(library, name);
    if (!symbol) {
        fprintf(stdout, "FAILED: %s not found: %s\n", name, dlerror());
        exit(1);
    }
    return symbol;
}

/* The number of pages pdfinfo reads in the file; -1 when it cannot read it, and the test
 * fails loudly when pdfinfo itself is missing. */
static int pdf_pages(const char* file) {
    if (system("command -v pdfinfo >/dev/null 2>&1") != 0) {
        fprintf(stdout, "FAILED: pdfinfo (poppler-utils) is not installed: the PDF files cannot be checked\n");
        exit(1);
    }
    char command[8192];
    snprintf(command, sizeof command, "pdfinfo '%s' 2>/dev/null", file);
    FILE* pipe = popen(command, "r");
    if (!pipe) return -1;
    char line[1024];
    int pages = -1;
    while (fgets(line, sizeof line, pipe))
        if (strncmp(line, "Pages:", 6) == 0) pages = atoi(line + 6);
    return pclose(pipe) == 0 ? pages : -1;
}

/* The number of times `text` occurs in `in`. */
static int occurrences(const char* in, const char* text) {
    int count = 0;
    for (const char* at = strstr(in, text); at; at = strstr(at + 1, text))
        ++count;
    return count;
}

struct ThreadCall {
    const char* key;
    const char* name;
    bool answer;
};

static void* print_from_another_thread(void* argument) {
    struct ThreadCall* call = (struct ThreadCall*)argument;
    call->answer = auto_print_by_name(NULL, call->key, call->name, NULL, NULL, NULL, NULL, NULL, false);
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stdout, "usage: %s <libKXDLL.so> <host package> <data folder> <output folder>\n", argv[0]);
        return 2;
    }
    const char* out = argv[4];
    mkdir(out, 0755);
    snprintf(err_path, sizeof err_path, "%s/stderr.txt", out);
    setenv("QT_QPA_PLATFORM", "offscreen", 0); /* no one is at a screen here */

    void* library = dlopen(argv[1], RTLD_NOW);
    if (!library) {
        fprintf(stdout, "FAILED: %s\n", dlerror());
        return 1;
    }
    print_for_return = (TPrintForReturn)need(library, "PrintForReturn");
    auto_print_by_name = (TAutoPrintByName)need(library, "AutoPrintByName");
    print_for_grid = (TPrintForGrid)need(library, "PrintForGrid");
    void* package = dlopen(argv[2], RTLD_NOW);
    if (!package) {
        fprintf(stdout, "FAILED: %s\n", dlerror());
        return 1;
    }
    host_connect = (void (*)(const char*))need(package, "kx_host_connect");
    host_print_to = (void (*)(const char*))need(package, "kx_host_print_to");
    host_answer_print = (void (*)(void))need(package, "kx_host_answer_print");
    host_unused_answers = (int (*)(void))need(package, "kx_host_unused_answers");
    host_store_layout = (int (*)(const char*, const char*, const char*))need(package, "kx_host_store_layout");
    host_store_master_layout = (int (*)(const char*, const char*))need(package, "kx_host_store_master_layout");
    host_print_without_dialog = (void (*)(int))need(package, "kx_host_print_without_dialog");

    /* The demo host's layouts list the rows of the datasets its screens pass; a C host passes
     * none, so it prints a layout of its own that needs none. */
    const char* key = "c_host";
    const char* plain = "plain";
    char file[4096];
    char* errors;

    /* Null arguments and no connection: the first call makes the application; each says why. */
    catch_errors();
    CHECK(!print_for_return(NULL, NULL, NULL, NULL, NULL, NULL, NULL), "PrintForReturn with nulls answered true");
    CHECK(!auto_print_by_name(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, true), "AutoPrintByName with nulls answered true");
    CHECK(!print_for_grid(NULL, NULL, NULL, NULL, NULL, true), "PrintForGrid with nulls answered true");
    errors = caught_errors();
    CHECK(strstr(errors, "没有给出系统数据库的连接") != NULL, "no connection is not told: %s", errors);
    CHECK(strstr(errors, "Missing Connection") == NULL, "the driver's English reached the host: %s", errors);

    /* A data folder that does not exist: the missing file is named. */
    host_connect("/nonexistent/kx-data");
    catch_errors();
    CHECK(!auto_print_by_name(NULL, key, plain, NULL, NULL, NULL, NULL, NULL, false), "a missing data folder printed");
    errors = caught_errors();
    CHECK(strstr(errors, "找不到数据库文件") != NULL && strstr(errors, "/nonexistent/kx-data/system.db") != NULL,
          "the missing database file is not named: %s", errors);

    host_connect(argv[3]);
    CHECK(host_store_layout(key, plain, "C host"), "the layout could not be stored");

    /* AutoPrintByName: a stored layout printed without the print dialog, then an unknown name. */
    snprintf(file, sizeof file, "%s/auto.pdf", out);
    unlink(file);
    host_print_to(file);
    CHECK(auto_print_by_name(NULL, key, plain, NULL, NULL, NULL, NULL, NULL, false), "AutoPrintByName did not print");
    CHECK(pdf_pages(file) >= 1, "%s is no PDF with pages", file);
    catch_errors();
    CHECK(!auto_print_by_name(NULL, key, "no such layout", NULL, NULL, NULL, NULL, NULL, false), "an unknown layout printed");
    errors = caught_errors();
    CHECK(strstr(errors, "no such layout 报表模板不存在!") != NULL, "the unknown layout is not told: %s", errors);

    /* A file is there and no one can be asked whether to replace it: it is kept, and the
     * refusal names it. */
    FILE* kept = fopen(file, "w");
    fputs("kept", kept);
    fclose(kept);
    host_print_to(file);
    catch_errors();
    auto_print_by_name(NULL, key, plain, NULL, NULL, NULL, NULL, NULL, false);
    errors = caught_errors();
    CHECK(strstr(errors, "已存在") != NULL && strstr(errors, file) != NULL, "the existing file is not named: %s", errors);
    kept = fopen(file, "r");
    char content[16] = {0};
    if (kept) {
        fgets(content, sizeof content, kept);
        fclose(kept);
    }
    CHECK(strcmp(content, "kept") == 0, "%s was replaced without asking", file);

    /* PrintForReturn: the print-format dialog answered with "打印F8", the print dialog with OK. */
    snprintf(file, sizeof file, "%s/format.pdf", out);
    unlink(file);
    host_print_to(file);
    host_answer_print();
    CHECK(print_for_return(NULL, key, NULL, NULL, NULL, NULL, NULL), "PrintForReturn did not print");
    CHECK(host_unused_answers() == 0, "the print-format or print dialog did not show");
    CHECK(pdf_pages(file) >= 1, "%s is no PDF with pages", file);

    /* PrintForGrid without a grid, printing directly: it says why nothing is printed. A grid is
     * a C++ object of the host's screen, which a C host cannot pass. */
    catch_errors();
    CHECK(!print_for_grid(NULL, "no-grid-layouts", "", NULL, NULL, true), "PrintForGrid without a grid answered true");
    errors = caught_errors();
    CHECK(strstr(errors, "没有传入要打印的网格") != NULL && strstr(errors, "no-grid-layouts") != NULL,
          "the missing grid is not told: %s", errors);

    /* A build that fails answers false and writes nothing: the layout's master band runs over the
     * dialog's KxdsMaster, which a C host cannot bind. */
    const char* masterKey = "c_host_master";
    CHECK(host_store_master_layout(masterKey, plain), "the master layout could not be stored");
    snprintf(file, sizeof file, "%s/master.pdf", out);
    unlink(file);
    host_print_to(file);
    catch_errors();
    CHECK(!auto_print_by_name(NULL, masterKey, plain, NULL, NULL, NULL, NULL, NULL, false),
          "a build that failed answered true");
    errors = caught_errors();
    CHECK(strstr(errors, "KxdsMaster") != NULL, "the failed build is not told: %s", errors);
    CHECK(access(file, F_OK) != 0, "%s was written by a build that failed", file);

    /* No modal window waits where no one can answer it: the print-format dialog, the preview,
     * the print dialog and the grid print-format dialog are each refused, naming the window,
     * and the call answers false. (Before, each of these calls waited for ever.) */
    snprintf(file, sizeof file, "%s/unanswered.pdf", out);
    unlink(file);
    host_print_to(file);
    catch_errors();
    CHECK(!print_for_return(NULL, key, NULL, NULL, NULL, NULL, NULL), "the unanswered print-format dialog answered true");
    CHECK(!auto_print_by_name(NULL, key, plain, NULL, NULL, NULL, NULL, NULL, true), "the unanswered preview answered true");
    host_print_without_dialog(0);
    CHECK(!auto_print_by_name(NULL, key, plain, NULL, NULL, NULL, NULL, NULL, false),
          "the unanswered print dialog answered true");
    host_print_without_dialog(1);
    CHECK(!print_for_grid(NULL, "no-grid-layouts", "", NULL, NULL, false),
          "the unanswered grid print-format dialog answered true");
    errors = caught_errors();
    CHECK(occurrences(errors, "这里没有人能回答") == 4, "not every unanswered window was refused: %s", errors);
    CHECK(occurrences(errors, "“打印格式选择”") == 2 && strstr(errors, "“预览") != NULL && strstr(errors, "“打印”") != NULL,
          "a refusal does not name its window: %s", errors);
    CHECK(access(file, F_OK) != 0, "%s was written without an answer", file);

    /* A call from another thread than the one that made the application is refused before it
     * makes anything. */
    struct ThreadCall call = {key, plain, true};
    pthread_t thread;
    catch_errors();
    CHECK(pthread_create(&thread, NULL, print_from_another_thread, &call) == 0, "no thread");
    pthread_join(thread, NULL);
    errors = caught_errors();
    CHECK(!call.answer, "a call from another thread answered true");
    CHECK(strstr(errors, "另一个线程") != NULL && strstr(errors, "AutoPrintByName") != NULL,
          "the call from another thread is not refused in words: %s", errors);
    CHECK(access(file, F_OK) != 0, "%s was written from another thread", file);

    host_print_to(NULL);
    if (failures) fprintf(stdout, "%d check(s) failed\n", failures);
    else fprintf(stdout, "all checks passed\n");
    fflush(stdout);
    return failures ? 1 : 0;
}
