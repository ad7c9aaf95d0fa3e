#pragma once
// Stand-ins for the programs the shell helpers start: a script that writes its arguments, one a
// line, to "<path>.args", runs a few shell lines and exits with a chosen status.
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

// Writes the stand-in to `path` and makes it executable.
inline void WriteStandInProgram(const QString& path, int code, const QString& body = {}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n%2\nexit %3\n")
                   .arg(path + ".args", body)
                   .arg(code)
                   .toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// What the stand-in at `path` was given last; empty when it did not run.
inline QString StandInArguments(const QString& path) {
    QFile file(path + ".args");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
