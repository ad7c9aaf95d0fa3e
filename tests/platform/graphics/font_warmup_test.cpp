#include "platform/graphics/font_warmup.h"

#include "platform/graphics/gdi_objects.h"
#include "platform/graphics/text_output.h"
#include "platform/rtl/codepage.h"

#include <QFontInfo>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The family the default font of a layout resolves to, measured as reports measure it.
QString DefaultFamilyMeasured() {
    const TLogFont font = TFont().GetLogFont();
    text_output::Advances(font, cp936::FromUtf8("宋体 Report 123"), 0);
    return QFontInfo(text_output::GlyphFont(font, 16)).family();
}

// What a child forked now says of the default font, or "hung" when it says nothing in time.
QString MeasuredInForkedChild() {
    int pipe[2];
    if (::pipe(pipe) != 0) return "pipe";
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipe[0]);
        const QByteArray family = DefaultFamilyMeasured().toUtf8();
        (void)!::write(pipe[1], family.constData(), size_t(family.size()));
        _exit(0);
    }
    ::close(pipe[1]);
    QByteArray said;
    pollfd wait{pipe[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool hung = false;
    for (char buffer[256];;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || ::poll(&wait, 1, int(left.count())) <= 0) {
            hung = true;
            break;
        }
        const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
        if (n <= 0) break;
        said.append(buffer, qsizetype(n));
    }
    ::close(pipe[0]);
    if (hung) ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return hung ? QString("hung") : QString::fromUtf8(said);
}

} // namespace

// The warm-up works on Qt's font database under its locks. A process that forks while it runs
// (a child that writes a file, say) gets a child that can still measure text, in the fonts
// the alias table names.
TEST(FontWarmUp, AChildForkedWhileItRunsMeasuresTextInTheAliasedFont) {
    StartFontWarmUp();
    std::this_thread::sleep_for(std::chrono::milliseconds(2)); // well inside the warm-up
    EXPECT_EQ(MeasuredInForkedChild().toStdString(), "WenQuanYi Micro Hei");
    WaitForFontWarmUp();
    EXPECT_EQ(DefaultFamilyMeasured().toStdString(), "WenQuanYi Micro Hei");
}

// A host may end the process (or unload the library) while the warm-up still runs.
TEST(FontWarmUpDeathTest, TheProcessMayEndWhileItRuns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StartFontWarmUp();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
