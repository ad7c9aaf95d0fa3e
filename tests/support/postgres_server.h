/*
 * Finds the installed PostgreSQL programs, creates a cluster in a temporary folder and starts it,
 * all in the constructor; the destructor stops it again. Both go through one helper that runs a
 * program and keeps its output, which ends up in the message when the start fails. Callers read
 * that message before they use the connection string.
 */
#pragma once
// A throw-away PostgreSQL cluster for tests that need a live server.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/codepage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <pwd.h>
#include <unistd.h>

// A throw-away PostgreSQL cluster in a temporary folder, reached through its Unix socket only.
// As root the server programs run as the "postgres" user, since they refuse to run as root.
class TemporaryServer {
  public:
    TemporaryServer() {
        QStringList initdb = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // A later match overwrites an earlier one, so with folders 14 and 16 the programs of 16
        // are used.
        for (const QString& version : initdb)
            if (QFile::exists("/usr/lib/postgresql/" + version + "/bin/initdb"))
                FBin = "/usr/lib/postgresql/" + version + "/bin/";
        if (FBin.isEmpty()) {
            FMissing = "PostgreSQL's server programs are not installed (Debian package postgresql)";
            return;
        }
        if (geteuid() == 0) {
            passwd* user = getpwnam("postgres");
            if (!user) {
                FMissing = "running as root without a \"postgres\" user for the server";
                return;
            }
            // The temporary folder belongs to root and is closed to others, so initdb could not
            // write there as the other user.
            if (chown(QFile::encodeName(FDir.path()).constData(), user->pw_uid, user->pw_gid) != 0) return;
            FUser = "postgres";
        }
        // pg_ctl runs only once initdb has succeeded. With no TCP address, the port merely names
        // the socket file inside the folder.
        if (!Run("initdb",
                 {"-D", Data(), "-A", "trust", "-U", "kx", "-E", "UTF8", "--locale=C", "--no-sync"}) ||
            !Run("pg_ctl", {"-D", Data(), "-l", FDir.filePath("log"), "-w", "-o",
                            "-c listen_addresses='' -k " + FDir.path() + " -p 5439 -F", "start"}))
            FMissing = "the temporary server did not start: " + FOutput;
        else
            FStarted = true;
    }
    ~TemporaryServer() {
        // This runs before FDir is destroyed, so the server is down when its folder is deleted.
        if (FStarted) Run("pg_ctl", {"-D", Data(), "-m", "immediate", "-w", "stop"});
    }
    const QString& Missing() const { return FMissing; }
    AnsiString ConnectionString() const {
        return "Provider=PostgreSQL;Data Source=" + cp936::FromUnicode(FDir.path()) +
               ";Port=5439;Initial Catalog=postgres;User ID=kx";
    }

  private:
    QString Data() const { return FDir.filePath("data"); }
    bool Run(const QString& program, QStringList arguments) {
        QProcess process;
        if (FUser.isEmpty()) {
            process.start(FBin + program, arguments);
        } else {
            arguments.prepend(FBin + program);
            // The "--" ends runuser's own options, leaving "-D" and the rest to the server
            // program.
            arguments = QStringList{"-u", FUser, "--"} + arguments;
            process.start("runuser", arguments);
        }
        bool done = process.waitForFinished(60000) && process.exitCode() == 0;
        FOutput = QString::fromLocal8Bit(process.readAllStandardError() + process.readAllStandardOutput());
        return done;
    }

    QTemporaryDir FDir;
    QString FBin, FUser, FMissing, FOutput;
    bool FStarted = false;
};
