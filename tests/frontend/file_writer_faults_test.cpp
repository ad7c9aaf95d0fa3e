// Every writer of the library through the faults a file meets: a full file system (a file size
// limit, with SIGXFSZ ignored so that a write past it fails as on a full disk),
// a folder that takes no new file, a disk whose flushes fail (EIO) and a cancel in the progress
// window. One rule holds for all:
// a writer that reports success leaves a complete file that an independent reader reads back
// (pdfinfo, python3-xlrd, the bytes themselves); any other end leaves no file behind, not even a
// partial or temporary one, and a fault that is not the user's cancel is told in the product's
// words (Chinese), naming the file.
#include "component/KXReport/core/engine/build_harness.h"

#include "frontend/dialog_parts.h"
#include "frontend/layout_runner.h"

#include "core/base/resource_manager.h"
#include "core/pages/band_view.h"
#include "core/printer/printer.h"
#include "core/report/report.h"
#include "core/storage/end_pages.h"
#include "designer/band/designer_files.h"
#include "grid/grid_report.h"
#include "grid/master/report_master.h"
#include "addins/richtext/rich_form.h"
#include "core/base/variables.h"
#include "core/datasource/dictionary.h"
#include "output/export/html_export.h"
#include "output/export/text_export.h"
#include "output/export/xls_export.h"
#include "output/preview/report_windows.h"
#include "output/print/progress_window.h"

#include "platform/db/ado.h"
#include "platform/hostlib/host_schema.h"
#include "platform/hostlib/host_services.h"
#include "platform/printing/qt_print_system.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

#include "support/fsync_fault.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Rows = 600;

// How a write ended: whether the writer reported success, and the error it raised.
struct Outcome {
    bool Succeeded = false;
    std::string Message;
};

Outcome RunWrite(const std::function<bool()>& write) {
    Outcome outcome;
    try {
        outcome.Succeeded = write();
    } catch (const std::exception& error) {
        outcome.Message = cp936::ToUnicode(error.what()).toStdString();
    }
    return outcome;
}

// Runs `write` while no file may grow past `limit` bytes, SIGXFSZ ignored, as on a full disk.
// The limit holds for the length of the write only, in this process: a child made by fork()
// would inherit Qt's threads half-way (its raster painter waits for workers that are gone).
Outcome RunOnFullDisk(rlim_t limit, const std::function<bool()>& write) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &limited);
    const Outcome outcome = RunWrite(write);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    return outcome;
}

std::string Utf8(const AnsiString& text) {
    return cp936::ToUnicode(text).toStdString();
}

QByteArray Bytes(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// What an independent program prints for the file; fails loudly when the program is missing.
QString ReadWith(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        ADD_FAILURE() << program.toStdString() << " IS MISSING: the file cannot be read back";
        return {};
    }
    process.waitForFinished(60000);
    if (process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Clicks Cancel in the progress window once it shows a line beginning with `prefix` at page 2
// or later, while `armed` holds.
class CancelInProgressWindow {
  public:
    CancelInProgressWindow(const QString& prefix, std::function<bool()> armed) {
        QObject::connect(&FTimer, &QTimer::timeout, [this, prefix, armed] {
            if (!armed()) return;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<TKXProgressForm*>(window);
                if (!progress || !progress->isVisible()) continue;
                const QString line = progress->Label1->text();
                const QRegularExpressionMatch page = QRegularExpression("(\\d+)").match(line);
                if (!line.startsWith(prefix) || !page.hasMatch() || page.captured(1).toInt() < 2) continue;
                FTimer.stop();
                QTest::mouseClick(progress->btnCancel, Qt::LeftButton);
                Clicked = true;
            }
        });
        FTimer.start(0);
    }
    bool Clicked = false;

  private:
    QTimer FTimer;
};

enum class Fault { None, FullDisk, NoNewFile, FailedFlush, Cancel };

const char* FaultName(Fault fault) {
    switch (fault) {
    case Fault::None:
        return "no fault";
    case Fault::FullDisk:
        return "full disk";
    case Fault::NoNewFile:
        return "folder that takes no new file";
    case Fault::FailedFlush:
        return "disk whose flushes fail";
    case Fault::Cancel:
        return "cancel";
    }
    return "";
}

// One writer: what it writes where, how it ends, and how its file is read back.
struct Writer {
    const char* Name;
    const char* Extension;
    // Writes the file; answers what the writer reports (true: written).
    std::function<bool(const AnsiString& file)> Write;
    // Whether the file holds everything it should, read by another reader than the writer.
    std::function<bool(const QString& file)> ReadsBack;
    // The progress line of the window a user cancels it in; null when it has none.
    const char* ProgressPrefix = nullptr;
    // A writer of a set of files (the named one and others beside it, in a folder of their own).
    bool Set = false;
};

// Every file and folder under `folder` with its bytes (folders as "/"), hidden ones too.
std::map<QString, QByteArray> Snapshot(const QString& folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path)] = it.fileInfo().isDir() ? QByteArray("/") : Bytes(path);
    }
    return files;
}

// The last row is in one of the files under `folder` whose name matches `pattern`.
bool AFileHoldsLastRow(const QString& folder, const QString& pattern) {
    QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (Bytes(it.next()).contains(("name" + std::to_string(Rows)).c_str())) return true;
    return false;
}

class FileWriterFaultsTest : public BuildTest {
  protected:
    void SetUp() override {
        BuildTest::SetUp();
        KXInstallReportWindows();
        std::vector<std::vector<Variant>> rows;
        for (int i = 1; i <= Rows; ++i)
            rows.push_back({Variant(AnsiString("name" + std::to_string(i)))});
        AddTable("T", {"name"}, rows);
        AddBandWithMemo<TKXBandMasterData>("MasterData1", 0, 5000, "Memo1", "[T.\"name\"]")
            ->SetDataSetName("T");
        Report->ShowPrintDialog = false;
        Report->ShowProgress = true;
        TKXPrinter& printer = KXPrinter();
        printer.SetPrinterIndex(KXPrinterList().Printers.IndexOf(PdfPrinterName()));
    }
    void TearDown() override {
        KXPrinter().FileName.clear();
        BuildTest::TearDown();
    }

    bool Export(TKXExportFilter& filter, const AnsiString& file) {
        filter.ShowDialog = false;
        Report->PrepareReport();
        Report->ExportTo(&filter, file);
        return !Report->Terminated;
    }

    // The last row is in the text of the file.
    static bool HoldsLastRow(const QString& file) {
        return Bytes(file).contains(("name" + std::to_string(Rows)).c_str());
    }

    std::vector<Writer> Writers() {
        return {
            {"PDF printer", "pdf",
             [this](const AnsiString& file) {
                 KXPrinter().FileName = file;
                 return Report->PrintReport();
             },
             [](const QString& file) {
                 return ReadWith("pdfinfo", {file}).contains(QRegularExpression("Pages:\\s+[1-9]")) &&
                        ReadWith("pdftotext", {file, "-"}).contains(QString("name%1").arg(Rows));
             },
             "正在打印页"},
            {"text export", "txt",
             [this](const AnsiString& file) {
                 TKXTextExport filter;
                 return Export(filter, file);
             },
             HoldsLastRow, "正在处理页"},
            {"HTML export", "htm",
             [this](const AnsiString& file) {
                 TKXHTMExport filter;
                 filter.SingleFile = true;
                 return Export(filter, file);
             },
             [](const QString& file) { return HoldsLastRow(file) && Bytes(file).trimmed().endsWith("</HTML>"); },
             "正在处理页"},
            {"MHT export", "mht",
             [this](const AnsiString& file) {
                 TKXHTMExport filter;
                 filter.CreateMHTFile = true;
                 return Export(filter, file);
             },
             // The page is read out of its MIME part by Python's mail reader.
             [](const QString& file) {
                 return ReadWith("/usr/bin/python3",
                                 {"-c",
                                  "import email, sys\n"
                                  "message = email.message_from_binary_file(open(sys.argv[1], 'rb'))\n"
                                  "page = message.get_payload(0).get_payload(decode=True)\n"
                                  "print(sys.argv[2].encode() in page and page.rstrip().endswith(b'</HTML>'))",
                                  file, QString("name%1").arg(Rows)})
                     .contains("True");
             },
             "正在处理页"},
            {"Excel export", "xls",
             [this](const AnsiString& file) {
                 TKXXLSExport filter;
                 filter.ShowDialog = false;
                 filter.ShowAfterExport = false;
                 return Export(filter, file);
             },
             [](const QString& file) {
                 return ReadWith("/usr/bin/python3", {"-c",
                                             "import sys, xlrd\n"
                                             "book = xlrd.open_workbook(sys.argv[1])\n"
                                             "print(sum(sheet.nrows for sheet in book.sheets()))\n"
                                             "print(any(str(cell.value) == sys.argv[2] for sheet in book.sheets()"
                                             " for row in range(sheet.nrows) for cell in sheet.row(row)))",
                                             file, QString("name%1").arg(Rows)})
                     .contains("True");
             },
             "正在处理页"},
            {"prepared report", "kxp",
             [this](const AnsiString& file) {
                 Report->PrepareReport();
                 KXSavePreparedReport(Report->EndPages(), file);
                 return true;
             },
             [this](const QString& file) {
                 TKXReport read;
                 KXLoadPreparedReport(read.EndPages(), cp936::FromUnicode(file));
                 const bool whole = read.EndPages().Count() == Report->EndPages().Count();
                 read.EndPages().Clear();
                 return whole;
             }},
            SavedLayout("band designer's save", "kxf", *Report),
            SavedLayout("grid designer's save", "rls", FGrid),
            {"multi-file HTML export", "htm",
             [this](const AnsiString& file) {
                 TKXHTMExport filter;
                 return Export(filter, file);
             },
             [](const QString& file) {
                 return Bytes(file).trimmed().endsWith("</HTML>") &&
                        AFileHoldsLastRow(QFileInfo(file).path(), "report0*.htm");
             },
             "正在处理页", true},
            {"HTML workbook", "htm",
             [this](const AnsiString& file) {
                 TKXXLSExport filter;
                 filter.ShowDialog = false;
                 filter.ShowAfterExport = false;
                 return Export(filter, file);
             },
             [](const QString& file) {
                 const QString sheets = QFileInfo(file).path() + "/report_files";
                 return Bytes(file).contains("<FRAMESET") && Bytes(sheets + "/header.htm").contains("Sheet0.htm") &&
                        AFileHoldsLastRow(sheets, "Sheet*.htm");
             },
             "正在处理页", true},
            {"report master", "kxm",
             [this](const AnsiString& file) {
                 FMaster.SaveToFile(file);
                 return true;
             },
             [this](const QString& file) { return Bytes(file) == Bytes(this->MasterBytes()); }},
            {"dictionary", "kxd",
             [this](const AnsiString& file) {
                 Report->Dictionary().SaveToFile(file);
                 return true;
             },
             [this](const QString& file) {
                 TMemoryStream bytes;
                 Report->Dictionary().SaveToStream(bytes);
                 return Bytes(file) == QByteArray(reinterpret_cast<const char*>(bytes.Memory()), int(bytes.Size()));
             }},
            {"SQL text", "sql",
             [](const AnsiString& file) {
                 TStringList lines;
                 for (int i = 1; i <= Rows; ++i)
                     lines.Add("SELECT name FROM T WHERE name = 'name" + std::to_string(i) + "'");
                 lines.SaveToFile(file);
                 return true;
             },
             [](const QString& file) { return Bytes(file).endsWith(("'name" + std::to_string(Rows) + "'\r\n").c_str()); }},
            {"rich-text editor", "rtf",
             [](const AnsiString& file) {
                 TKXRichForm form;
                 QString text;
                 for (int i = 1; i <= Rows; ++i)
                     text += QString("name%1\n").arg(i);
                 form.Editor()->setPlainText(text);
                 form.SaveFile(cp936::ToUnicode(file));
                 return true;
             },
             [](const QString& file) { return HoldsLastRow(file) && Bytes(file).trimmed().endsWith("}"); }},
        };
    }

    // The report master's file as it should be.
    QString MasterBytes() {
        const QString file = FMasterDir.filePath("expected.kxm");
        if (!QFileInfo::exists(file)) FMaster.SaveToFile(cp936::FromUnicode(file));
        return file;
    }

    // Both designers save a layout to its file through the band designer's safe write; the file
    // holds the layout's bytes.
    static Writer SavedLayout(const char* name, const char* extension, TKXReport& report) {
        const auto bytes = [&report] {
            TMemoryStream layout;
            report.SaveToStream(layout);
            return QByteArray(reinterpret_cast<const char*>(layout.Memory()), int(layout.Size()));
        };
        return {name, extension,
                [&report](const AnsiString& file) {
                    KXWriteFileSafely(file, [&report](const AnsiString& temporary) { report.SaveToFile(temporary); });
                    return true;
                },
                [bytes](const QString& file) { return Bytes(file) == bytes(); }};
    }

    // No file of that name, nor a temporary one beside it.
    static void ExpectNothingLeft(const QString& folder, const QString& file) {
        const QStringList left =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        EXPECT_TRUE(left.isEmpty()) << QFileInfo(file).fileName().toStdString() << ": left "
                                    << left.join(", ").toStdString();
    }

    TKXGridReport FGrid;
    TKXCustomReportMaster FMaster;
    QTemporaryDir FMasterDir;
};

// The size the writer's whole file has, then each fault.
TEST_F(FileWriterFaultsTest, EachWriterWritesWholeFilesOrNothing) {
    std::map<std::string, qint64> wholeSizes;
    for (const Writer& writer : Writers()) {
        for (Fault fault :
             {Fault::None, Fault::FullDisk, Fault::NoNewFile, Fault::FailedFlush, Fault::Cancel}) {
            if (fault == Fault::Cancel && !writer.ProgressPrefix) continue;
            SCOPED_TRACE(std::string(writer.Name) + ", " + FaultName(fault));
            QTemporaryDir dir;
            QString folder = dir.path();
            // The superuser passes mode bits: a folder of the kernel's, in which no one may make
            // files, stands for a read-only one then.
            if (fault == Fault::NoNewFile) {
                folder = dir.filePath("read-only");
                QDir().mkpath(folder);
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
                if (geteuid() == 0) folder = "/sys";
            }
            const QString file = QDir(folder).filePath(QString("report.") + writer.Extension);
            const AnsiString name = cp936::FromUnicode(file);
            Outcome outcome;
            switch (fault) {
            case Fault::FullDisk: {
                const qint64 whole = wholeSizes[writer.Name];
                ASSERT_GT(whole, 0) << "the whole file was not written first";
                outcome = RunOnFullDisk(rlim_t(whole / 2), [&] { return writer.Write(name); });
                break;
            }
            case Fault::Cancel: {
                // Armed once the report is built: the build has a progress window of its own.
                CancelInProgressWindow cancel(QString::fromUtf8(writer.ProgressPrefix),
                                              [this] { return !Report->Building(); });
                outcome = RunWrite([&] { return writer.Write(name); });
                EXPECT_TRUE(cancel.Clicked) << "the progress window did not show";
                break;
            }
            case Fault::FailedFlush: {
                const FailingFsync failing;
                outcome = RunWrite([&] { return writer.Write(name); });
                EXPECT_GT(FailingFsync::Failed(), 0) << "the writer did not flush its file";
                break;
            }
            default:
                outcome = RunWrite([&] { return writer.Write(name); });
            }
            if (fault == Fault::None) {
                ASSERT_TRUE(outcome.Succeeded) << outcome.Message;
                wholeSizes[writer.Name] = QFileInfo(file).size();
            }
            if (outcome.Succeeded) {
                EXPECT_EQ(fault, Fault::None) << "a write with a fault reported success";
                EXPECT_TRUE(writer.ReadsBack(file)) << "the file does not read back whole";
                if (!writer.Set) EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
                for (const auto& [name, bytes] : Snapshot(folder))
                    EXPECT_FALSE(QFileInfo(name).fileName().startsWith('.')) << "left " << name.toStdString();
                continue;
            }
            if (fault != Fault::NoNewFile) ExpectNothingLeft(folder, file);
            EXPECT_FALSE(QFileInfo::exists(file));
            if (fault == Fault::Cancel) continue;
            EXPECT_NE(outcome.Message.find(Utf8(name)), std::string::npos)
                << "the file is not named: " << outcome.Message;
            EXPECT_TRUE(QString::fromStdString(outcome.Message).contains(QRegularExpression("[\\x{4e00}-\\x{9fff}]")))
                << "not in the product's words: " << outcome.Message;
            if (fault == Fault::NoNewFile && geteuid() != 0)
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
}

// The faults a file that is already there meets: each writer first writes its whole file (or
// set), then writes again through the fault. A full disk, a failed flush, a cancel and a target
// its owner made read-only leave the old file or set byte for byte, nothing beside it, and (but for the
// cancel) a message naming the file; the read-only one says so. A symbolic link is written through to the
// file it names and stays a link (a set writer's other files go beside the name it was given, so a set is not
// written through a link here).
TEST_F(FileWriterFaultsTest, EachWriterKeepsTheOldFileOrSetThroughEveryFault) {
    enum class OldFault { FullDisk, ReadOnlyTarget, SymbolicLink, FailedFlush, Cancel };
    const char* names[] = {"full disk over an old file", "read-only target", "symbolic link",
                           "failed flush over an old file", "cancel over an old file"};
    for (const Writer& writer : Writers()) {
        for (OldFault fault : {OldFault::FullDisk, OldFault::ReadOnlyTarget, OldFault::SymbolicLink,
                               OldFault::FailedFlush, OldFault::Cancel}) {
            if (fault == OldFault::Cancel && !writer.ProgressPrefix) continue;
            if (fault == OldFault::SymbolicLink && writer.Set) continue;
            // The printer asks before it replaces a file that is there (no one answers here).
            if (std::string(writer.Name) == "PDF printer" && fault != OldFault::SymbolicLink) continue;
            SCOPED_TRACE(std::string(writer.Name) + ", " + names[int(fault)]);
            QTemporaryDir dir;
            const QString folder = dir.path();
            QString file = QDir(folder).filePath(QString("report.") + writer.Extension);
            QString real = file;
            if (fault == OldFault::SymbolicLink) {
                QDir(folder).mkdir("real");
                real = QDir(folder).filePath(QString("real/report.") + writer.Extension);
                ASSERT_TRUE(QFile::link(QString("real/report.") + writer.Extension, file));
            }
            const Outcome old = RunWrite([&] { return writer.Write(cp936::FromUnicode(real)); });
            ASSERT_TRUE(old.Succeeded) << old.Message;
            const std::map<QString, QByteArray> before = Snapshot(folder);
            const AnsiString name = cp936::FromUnicode(file);
            Outcome outcome;
            switch (fault) {
            case OldFault::FullDisk:
                outcome = RunOnFullDisk(rlim_t(QFileInfo(file).size() / 2), [&] { return writer.Write(name); });
                break;
            case OldFault::ReadOnlyTarget:
                ASSERT_EQ(::chmod(file.toUtf8().constData(), 0444), 0);
                outcome = RunWrite([&] { return writer.Write(name); });
                break;
            case OldFault::SymbolicLink:
                QFile::remove(real);
                outcome = RunWrite([&] { return writer.Write(name); });
                break;
            case OldFault::FailedFlush: {
                const FailingFsync failing;
                outcome = RunWrite([&] { return writer.Write(name); });
                break;
            }
            case OldFault::Cancel: {
                CancelInProgressWindow cancel(QString::fromUtf8(writer.ProgressPrefix),
                                              [this] { return !Report->Building(); });
                outcome = RunWrite([&] { return writer.Write(name); });
                EXPECT_TRUE(cancel.Clicked) << "the progress window did not show";
                break;
            }
            }
            if (fault == OldFault::SymbolicLink) {
                ASSERT_TRUE(outcome.Succeeded) << outcome.Message;
                EXPECT_TRUE(QFileInfo(file).isSymLink()) << "the link was replaced by a file";
                EXPECT_TRUE(writer.ReadsBack(real)) << "the file the link names does not read back whole";
                EXPECT_EQ(Snapshot(folder).size(), 3u) << "the link, the folder and its file";
                continue;
            }
            EXPECT_FALSE(outcome.Succeeded) << "a write with a fault reported success";
            EXPECT_TRUE(Snapshot(folder) == before) << "the old files changed";
            if (fault == OldFault::Cancel) continue;
            EXPECT_NE(outcome.Message.find(Utf8(name)), std::string::npos) << "the file is not named: " << outcome.Message;
            if (fault == OldFault::ReadOnlyTarget)
                EXPECT_NE(outcome.Message.find("只读"), std::string::npos) << outcome.Message;
        }
    }
}

// A report of 2,000 pages exports as multi-file HTML and as an HTML workbook under the usual
// open-file limit of 1,024: a set of files does not keep every file open until it commits.
TEST_F(FileWriterFaultsTest, LongSetsAreWrittenUnderTheUsualOpenFileLimit) {
    constexpr int Pages = 2000;
    StartAfresh();
    std::vector<std::vector<Variant>> rows;
    for (int i = 1; i <= Pages; ++i)
        rows.push_back({Variant(AnsiString("long" + std::to_string(i)))});
    AddTable("Long", {"name"}, rows);
    // A band higher than half a page: a row a page.
    AddBandWithMemo<TKXBandMasterData>("MasterData1", 0, 60000, "Memo1", "[Long.\"name\"]")
        ->SetDataSetName("Long");
    Report->ShowPrintDialog = false;
    Report->PrepareReport();
    const int count = Report->EndPages().Count();
    ASSERT_GE(count, Pages);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit usual = saved;
    usual.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 1024);
    const auto underTheLimit = [&](const std::function<void()>& write) {
        setrlimit(RLIMIT_NOFILE, &usual);
        const Outcome outcome = RunWrite([&] {
            write();
            return !Report->Terminated;
        });
        setrlimit(RLIMIT_NOFILE, &saved);
        return outcome;
    };
    QTemporaryDir dir;
    const QString pages = dir.filePath("pages.htm"), book = dir.filePath("book.htm");
    const Outcome html = underTheLimit([&] {
        TKXHTMExport filter;
        filter.ShowDialog = false;
        Report->ExportTo(&filter, cp936::FromUnicode(pages));
    });
    ASSERT_TRUE(html.Succeeded) << html.Message;
    EXPECT_TRUE(Bytes(dir.filePath(QString("pages%1.htm").arg(count))).trimmed().endsWith("</HTML>"));
    const auto holdsLastRow = [&](const QString& folder, const QString& pattern) {
        for (QDirIterator it(folder, {pattern}, QDir::Files); it.hasNext();)
            if (Bytes(it.next()).contains(("long" + std::to_string(Pages)).c_str())) return true;
        return false;
    };
    EXPECT_TRUE(holdsLastRow(dir.path(), "pages*.htm")) << "no page holds the last row";
    const Outcome workbook = underTheLimit([&] {
        TKXXLSExport filter;
        filter.ShowDialog = false;
        filter.ShowAfterExport = false;
        Report->ExportTo(&filter, cp936::FromUnicode(book));
    });
    ASSERT_TRUE(workbook.Succeeded) << workbook.Message;
    EXPECT_TRUE(holdsLastRow(dir.filePath("book_files"), "Sheet*.htm")) << "no sheet holds the last row";
    for (const auto& [name, bytes] : Snapshot(dir.path()))
        EXPECT_FALSE(QFileInfo(name).fileName().startsWith('.')) << "left " << name.toStdString();
}

// A layout stored into the host's row replaces the row's layout whole, or, when the database
// cannot grow (a full disk), leaves it as it was and says so naming the layout. The row is read
// with Python's sqlite3.
TEST_F(FileWriterFaultsTest, AStoredRowIsReplacedWholeOrKeptOnAFullDisk) {
    for (int i = 0; i < 300; ++i)
        AddMemo(AnsiString("Wide") + std::to_string(i), 0, 0, 1000, 1000, std::string(200, 'x'));
    TMemoryStream layout;
    Report->SaveToStream(layout);
    const QByteArray designed(reinterpret_cast<const char*>(layout.Memory()), int(layout.Size()));
    QTemporaryDir dir;
    const QString database = dir.filePath("system.db");
    const AnsiString connection = "Provider=SQLite;Data Source=" + cp936::FromUnicode(database);
    QFile(database).open(QIODevice::WriteOnly);
    {
        TADOConnection system;
        system.SetConnectionString(connection);
        ZNCreateSystemTables(system);
        TADOQuery query;
        query.SetConnection(&system);
        query.SQL().SetText("INSERT INTO report_module_kx (group_code, xh, report_name, rpttype, report_data) "
                            "VALUES ('books', 1, 'list', 'x', X'6F6C64')");
        query.ExecSQL();
    }
    const auto stored = [&] {
        return ReadWith("/usr/bin/python3", {"-c",
                                    "import sqlite3, sys\n"
                                    "row = sqlite3.connect(sys.argv[1]).execute("
                                    "'SELECT report_data FROM report_module_kx').fetchone()\n"
                                    "print(row[0].hex())",
                                    database})
            .trimmed();
    };
    const auto store = [&] {
        TADOConnection system;
        system.SetConnectionString(connection);
        TZNAdoQuery table;
        table.SetConnection(&system);
        table.SQL().SetText("SELECT * FROM report_module_kx");
        table.Open();
        table.Edit();
        KXStoreLayout(table, *KXRunnerForReport(*Report));
        return true;
    };
    const Outcome full = RunOnFullDisk(rlim_t(QFileInfo(database).size()), store);
    EXPECT_FALSE(full.Succeeded);
    EXPECT_NE(full.Message.find("“list”"), std::string::npos) << full.Message;
    EXPECT_TRUE(QString::fromStdString(full.Message).contains(QString::fromUtf8("磁盘"))) << full.Message;
    EXPECT_EQ(stored(), "6f6c64");
    const Outcome whole = RunWrite(store);
    ASSERT_TRUE(whole.Succeeded) << whole.Message;
    EXPECT_EQ(stored(), QString::fromLatin1(designed.toHex()));
}

} // namespace
