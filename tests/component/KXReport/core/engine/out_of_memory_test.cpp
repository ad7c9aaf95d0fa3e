// A build that runs out of memory ends with the "内存不足" error instead of ending the
// process, frees what it made, and the next build works. The build runs in a program of its
// own whose address space is capped; AddressSanitizer's allocator is told to fail as the
// system's does rather than stop the program.
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(OutOfMemory, ACappedBuildEndsInTheErrorAndTheNextBuildWorks) {
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString options = environment.value("ASAN_OPTIONS");
    environment.insert("ASAN_OPTIONS", options + (options.isEmpty() ? "" : ":") +
                                           "allocator_may_return_null=1:quarantine_size_mb=0");
    probe.setProcessEnvironment(environment);
    probe.start(KX_MEMORY_CAP_PROBE, {});
    ASSERT_TRUE(probe.waitForStarted()) << "the probe program " KX_MEMORY_CAP_PROBE " did not start";
    ASSERT_TRUE(probe.waitForFinished(240000));
    const QString output =
        QString::fromLocal8Bit(probe.readAllStandardError() + probe.readAllStandardOutput());
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QString::fromUtf8("capped build: 内存不足"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QRegularExpression("next build: [1-9]"))) << output.toStdString();
}
