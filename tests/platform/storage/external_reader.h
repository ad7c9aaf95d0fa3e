#pragma once
// Runs an independent reader (another program that opens our files) as a separate process.
// A missing reader fails the test with the Debian package to install; ./kx installs them all,
// so a run without one is a broken machine, never a pass.
#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

struct ReaderResult {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// The program's path, or empty after a failure naming `package`.
inline QString RequireProgram(const QString& program, const char* package) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        ADD_FAILURE() << program.toStdString() << " is missing: install the Debian package " << package
                      << " (./kx installs it)";
    return path;
}

inline ReaderResult RunReader(const QString& program, const QStringList& args, int timeoutMs = 120000) {
    QProcess process;
    process.start(program, args);
    ReaderResult result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return result;
    }
    result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Out = process.readAllStandardOutput();
    result.Err = process.readAllStandardError();
    return result;
}

// Debian's own interpreter: the reader modules come as Debian packages (python3-xlrd,
// python3-olefile), which another python on the PATH would not see.
inline bool RequirePythonModule(const char* module, const char* package) {
    if (RequireProgram("/usr/bin/python3", "python3").isEmpty()) return false;
    const ReaderResult probe = RunReader("/usr/bin/python3", {"-c", QString("import ") + module});
    if (probe.ExitCode != 0) {
        ADD_FAILURE() << "python module " << module << " is missing: install the Debian package " << package
                      << " (./kx installs it)";
        return false;
    }
    return true;
}

// Runs a python script with the given arguments; a non-zero exit fails the test with its errors.
inline QByteArray RunPython(const QString& script, const QStringList& args) {
    const ReaderResult result = RunReader("/usr/bin/python3", QStringList{"-c", script} + args);
    EXPECT_EQ(result.ExitCode, 0) << result.Err.toStdString();
    return result.Out;
}
