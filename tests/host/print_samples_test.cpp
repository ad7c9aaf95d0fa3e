// kxhost --print-samples on data where some sample rows cannot be printed (junk, nothing, a
// layout cut short): each of them is named on standard error in Chinese with why, every other
// sample is printed to a PDF file that poppler reads, and the program ends with exit code 1.
#include "host/host_data.h"

#include "core/base/report_hooks.h"
#include "core/engine/startup.h"

#include "platform/rtl/codepage.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

void Exec(TADOConnection& connection, const AnsiString& sql, std::vector<Variant> values = {}) {
    TADOQuery query;
    query.SetConnection(&connection);
    query.SQL().SetText(sql);
    for (int i = 0; i < query.Parameters().Count(); ++i) {
        query.Parameters().Items(i).Value = values.at(size_t(i));
        if (query.Parameters().Items(i).Name == "data") query.Parameters().Items(i).DataType = ftBlob;
    }
    query.ExecSQL();
}

// The page count poppler's pdfinfo reads from the file; -1 when it cannot read it.
int PdfPages(const QString& file) {
    QProcess process;
    process.start("pdfinfo", {file});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return -1;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
}

struct HostRun {
    int ExitCode = -1;
    QString Errors;
};

// A run that has not ended after `bound` milliseconds is killed and answers exit code -1.
HostRun PrintSamples(const QString& data, const QString& folder, const QString& config, int bound = 240000) {
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", config);
    host.setProcessEnvironment(environment);
    host.start(KX_HOST_PROGRAM, {"--data", data, "--print-samples", folder});
    HostRun run;
    const bool ended = host.waitForFinished(bound);
    if (!ended) {
        host.kill();
        host.waitForFinished();
    }
    run.ExitCode = ended && host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    run.Errors = QString::fromUtf8(host.readAllStandardError());
    return run;
}

TEST(HostPrintSamples, RowsThatCannotBePrintedAreNamedAndTheOthersPrinted) {
    QProcess probe;
    probe.start("pdfinfo", {"-v"});
    ASSERT_TRUE(probe.waitForFinished(10000) && probe.error() == QProcess::UnknownError)
        << "poppler's pdfinfo is missing: the printed files cannot be checked";
    KXClassStartup(); // the sample layouts are made by the engine
    QTemporaryDir dir;
    const QString data = dir.filePath("data"), out = dir.filePath("out"), config = dir.filePath("config");
    {
        HostData host(data);
        // The books' band sample keeps only its first 2,000 bytes, the readers' sample holds junk,
        // the loans' sample is empty.
        Exec(host.System, "UPDATE report_module_kx SET report_data = substr(report_data, 1, 2000) WHERE group_code = 'books' AND xh = 1");
        Exec(host.System, "UPDATE report_module_kx SET report_data = :data WHERE group_code = 'readers'",
             {Variant(AnsiString("this row holds no layout"))});
        Exec(host.System, "UPDATE report_module_kx SET report_data = :data WHERE group_code = 'loans'",
             {Variant(AnsiString())});
    }
    const HostRun run = PrintSamples(data, out, config);
    EXPECT_EQ(run.ExitCode, 1) << run.Errors.toStdString();
    EXPECT_TRUE(run.Errors.contains(QString::fromUtf8("kxhost: “读者”的报表“读者名录”没有打印：")))
        << run.Errors.toStdString();
    EXPECT_TRUE(run.Errors.contains(QString::fromUtf8(
        "kxhost: “借阅”的报表“借阅明细”没有打印：报表“借阅明细”这一行是空的，没有保存报表格式，没有打印。")))
        << run.Errors.toStdString();
    EXPECT_TRUE(run.Errors.contains(QString::fromUtf8("kxhost: “图书”的报表“图书清单”没有打印：报表“图书清单”载入时已损坏，"
                                                      "只读出了一部分。这里没有人能确认是否继续，所以没有打印：")))
        << run.Errors.toStdString();
    EXPECT_GE(PdfPages(QDir(out).filePath("books-grid.pdf")), 1);
    for (const char* unprinted : {"books.pdf", "readers.pdf", "loans.pdf"})
        EXPECT_FALSE(QFile::exists(QDir(out).filePath(unprinted))) << unprinted;
}

// The books' grid layout holds junk: the grid print-format dialog refuses to print it, and the
// sample's line gives the dialog's reason (the row and what it holds) on lines of its own.
TEST(HostPrintSamples, AGridRowThatCannotBePrintedIsNamedWithTheReason) {
    KXClassStartup();
    QTemporaryDir dir;
    const QString data = dir.filePath("data"), out = dir.filePath("out"), config = dir.filePath("config");
    {
        HostData host(data);
        Exec(host.System, "UPDATE report_print_kx SET report_data = :data WHERE group_code = 'books'",
             {Variant(AnsiString("this row holds no layout"))});
    }
    const HostRun run = PrintSamples(data, out, config);
    EXPECT_EQ(run.ExitCode, 1) << run.Errors.toStdString();
    const qsizetype line = run.Errors.indexOf(QString::fromUtf8("kxhost: “图书”的报表“"));
    ASSERT_GE(line, 0) << run.Errors.toStdString();
    const QString told = run.Errors.mid(line);
    EXPECT_TRUE(told.contains(QString::fromUtf8("没有打印：报表“"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromUtf8("保存的内容不是报表"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QString::fromUtf8("打印库没有打印它"))) << told.toStdString();
    EXPECT_FALSE(run.Errors.contains('\r')) << run.Errors.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(out).filePath("books-grid.pdf")));
    EXPECT_GE(PdfPages(QDir(out).filePath("books.pdf")), 1);
}

// The books' grid layout damaged: cut short, as a row cut short keeps it (its cells no longer
// read, and the layout is refused), or with its header putting the page data at the row's end
// (read with damage: the question the grid print-format dialog asks before 打印F8 is answered
// no). Either way the sample is named with why and not printed, the band samples are printed,
// and the run ends: a window left waiting for an answer would keep it running for ever.
TEST(HostPrintSamples, ADamagedGridLayoutIsNamedAndTheRunEnds) {
    KXClassStartup();
    struct Damage {
        const char* What;
        std::function<void(std::string&)> Make;
        const char* Told; // in the sample's line
    };
    const std::vector<Damage> damages = {
        {"cut short", [](std::string& bytes) { bytes.resize(bytes.size() * 3 / 5); }, "网格单元记录无效"},
        {"page data at the end",
         [](std::string& bytes) {
             // After the version, the magic text and its end, and the record's own length.
             const size_t field = 2 + std::string(KXGridReportMagicText).size() + 1 + 4;
             ASSERT_GT(bytes.size(), field + 4);
             for (size_t i = 0; i < 4; ++i)
                 bytes[field + i] = char(bytes.size() >> (8 * i) & 0xFF);
         },
         "载入时已损坏，只读出了一部分"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.What);
        QTemporaryDir dir;
        const QString data = dir.filePath("data"), out = dir.filePath("out"), config = dir.filePath("config");
        {
            HostData host(data);
            QSqlQuery stored(host.System.Database());
            ASSERT_TRUE(stored.exec("SELECT report_data FROM report_print_kx WHERE group_code = 'books'") &&
                        stored.next());
            const QByteArray sample = stored.value(0).toByteArray();
            std::string bytes(sample.constData(), size_t(sample.size()));
            damage.Make(bytes);
            Exec(host.System, "UPDATE report_print_kx SET report_data = :data WHERE group_code = 'books'",
                 {Variant(AnsiString(bytes))});
        }
        const HostRun run = PrintSamples(data, out, config, 180000);
        ASSERT_EQ(run.ExitCode, 1) << "the run did not end by itself\n" << run.Errors.toStdString();
        const qsizetype line = run.Errors.indexOf(QString::fromUtf8("kxhost: “图书”的报表“"));
        ASSERT_GE(line, 0) << run.Errors.toStdString();
        const QString told = run.Errors.mid(line);
        EXPECT_TRUE(told.contains(QString::fromUtf8(damage.Told))) << told.toStdString();
        EXPECT_FALSE(QFile::exists(QDir(out).filePath("books-grid.pdf")));
        for (const char* printed : {"books.pdf", "readers.pdf", "loans.pdf"})
            EXPECT_GE(PdfPages(QDir(out).filePath(printed)), 1) << printed;
    }
}

} // namespace
