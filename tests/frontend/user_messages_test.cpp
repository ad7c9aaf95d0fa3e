// Every refusal a librarian can meet, driven through the path that meets it: missing and damaged
// files of every kind, folders that cannot be written, a data set that cannot open, expressions
// with bad arguments, a damaged query design, a damaged clipboard block, the chart editor's bad
// number and the database driver's own failures. Each message must be Chinese (no English
// sentence), name the file or layout it is about, and hold no control characters but line ends.
#include "addins/chart/chart_form.h"
#include "addins/addins.h"
#include "addins/chart/chart_view.h"
#include "core/base/load_damage.h"
#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "core/datasource/dataset.h"
#include "core/datasource/dictionary.h"
#include "core/engine/startup.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "core/pages/page.h"
#include "core/printer/printer.h"
#include "core/report/report.h"
#include "core/storage/end_pages.h"
#include "core/storage/unreadable_file.h"
#include "data/ado/ado_components.h"
#include "data/data.h"
#include "data/editors/data_editors.h"
#include "data/query/query_designer.h"
#include "designer/band/designer_files.h"
#include "designer/grid/grid_clipboard.h"
#include "designer/insp/prop_editors.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "grid/master/report_master.h"
#include "output/export/text_export.h"
#include "addins/richtext/rich_text.h"

#include "platform/db/ado.h"
#include "platform/db/memory_dataset.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/printing/qt_print_system.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/typinfo.h"
#include "platform/script/program.h"
#include "platform/script/script_error.h"
#include "support/open_commands.h"
#include "support/sqlite_file.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A message has an English sentence when, after the names it quotes are taken out, two Latin
// words stand next to each other ("Stream read", "is not"). A raw text from below (zlib,
// SQLite) may follow on a detail line; `rawDetail` allows that line only.
bool HasEnglish(QString text, const QStringList& names, bool rawDetail) {
    if (rawDetail) {
        const qsizetype detail = text.indexOf(QString::fromUtf8("详细信息："));
        if (detail >= 0) text = text.left(detail) + text.mid(detail).section('\n', 1);
    }
    for (const QString& name : names)
        text.remove(name);
    return text.contains(QRegularExpression("[A-Za-z]{2,}[\\s,.:;!?'-]+[A-Za-z]{2,}"));
}

// Line ends separate a headline from its detail; any other control character (a NUL byte from
// a damaged file, a tab, an escape) is damage shown to the user.
bool HasControlCharacters(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 && c != '\n' && c != '\r') return true;
    return text.contains(QChar(0x7F));
}

QString Unicode(const AnsiString& text) {
    return cp936::ToUnicode(text);
}

// The text of what `action` raises.
QString Raised(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return Unicode(error.what());
    }
    return {};
}

// An answer that keeps the text of the message box it answers.
TModalAnswer KeepBoxText(QString& text) {
    return [&text](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) text = box->text();
        return mrOk;
    };
}

// The text of the message box `action` shows.
QString Shown(const std::function<void()>& action) {
    QString text;
    PushModalAnswer(KeepBoxText(text));
    action();
    ClearModalAnswers();
    return text;
}

void Write(const QString& file, const QByteArray& bytes) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

QByteArray Bytes(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// What `write` raises when the folder it writes into cannot be written: the superuser passes
// mode bits, so a child process mounts the folder read-only in a mount namespace of its own;
// anyone else gets a folder without write permission.
QString RaisedInReadOnlyFolder(const QString& folder, const std::function<void()>& write) {
    int pipe[2];
    if (::pipe(pipe) != 0) return "pipe";
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipe[0]);
        const QByteArray path = QFile::encodeName(folder);
        bool locked = false;
        if (geteuid() == 0)
            locked = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                     mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0 &&
                     mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        else
            locked = QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        QByteArray said = "the folder could not be made read-only";
        if (locked) {
            said = "nothing was raised";
            try {
                write();
            } catch (const std::exception& error) {
                said = cp936::ToUtf8(error.what()).c_str();
            }
        }
        (void)!::write(pipe[1], said.constData(), size_t(said.size()));
        ::close(pipe[1]);
        _exit(0);
    }
    ::close(pipe[1]);
    QByteArray said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, qsizetype(n));
    ::close(pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return QString::fromUtf8(said);
}

// A memo named Memo1 on the page, one line of `text`.
void AddMemo(TKXReportPage* page, int top, const std::string& text) {
    auto* memo = new TKXMemoView;
    memo->SetParentPage(page);
    memo->SetName("Memo1");
    memo->SetspBounds(20, top, 300, 24);
    memo->Memo().Add(text);
}

struct Case {
    const char* Path;           // what was done
    std::function<QString()> Run; // does it and answers the message the user is given
    QStringList Names;          // the file, layout or object the message must name
    bool RawDetail = false;     // a driver's or zlib's own text may follow as a detail
};

class UserMessagesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        KXClassStartup();
        static const bool registered = [] {
            for (int i = 0; i < KXAddInObjectCount(); ++i)
                if (KXGetAddInObjectInfo(i).ClassRef == &TKXChartView::StaticClassInfo()) return true;
            KXRegisterAddIns();
            KXRegisterDataComponents();
            return true;
        }();
        (void)registered;
    }
    void TearDown() override { ClearModalAnswers(); }
    QString Path(const char* name) const { return FFolder.filePath(name); }
    AnsiString Ansi(const char* name) const { return cp936::FromUnicode(Path(name)); }

    // A report named "BookList" with one memo, saved as a layout, a template, a dictionary and
    // prepared pages.
    void MakeFiles() {
        FReport.SetName("BookList");
        TKXReportPage* page = FReport.Pages().AddReportPage();
        page->SetName("Page1");
        AddMemo(page, 20, "a line of text");
        FReport.ShowProgress = false;
        FReport.SaveToFile(Ansi("good.kxf"));
        TBitmap picture;
        picture.SetWidth(4);
        picture.SetHeight(2);
        TStringList description;
        description.Add("a template");
        FReport.SaveTemplate(Ansi("good.kxt"), description, &picture);
        FReport.Dictionary().Variables().SetValue("Rate", Variant(1.5));
        FReport.Dictionary().SaveToFile(Ansi("good.kxd"));
        ASSERT_TRUE(FReport.PrepareReport());
        KXSavePreparedReport(FReport.EndPages(), Ansi("good.kxp"));
        TKXGridReport grid;
        TKXGridEx& cells = grid.AddGridPage()->Grid();
        cells.SetColCount(3);
        cells.SetRowCount(3);
        cells.Cells(1, 1)->SetText("cell");
        TMemoryStream bytes;
        grid.SaveToStream(bytes);
        FGrid = QByteArray(reinterpret_cast<const char*>(bytes.Memory()), qsizetype(bytes.Size()));
    }

    // A copy of `good` with its end cut off.
    QString Cut(const char* good, const char* damaged, int bytes) {
        const QByteArray whole = Bytes(Path(good));
        Write(Path(damaged), whole.left(whole.size() - bytes));
        return Path(damaged);
    }

    // The text the open command gives for `file` read as `kind`.
    QString Opened(TKXFileKind kind, const QString& file) {
        const AnsiString name = cp936::FromUnicode(file);
        return Raised([&] { ReadAsOpened(kind, name, FReport); });
    }

    // What opening `file` as `kind` raises, else the box it shows.
    QString OpenedOrShown(TKXFileKind kind, const QString& file) {
        QString raised;
        const QString shown = Shown([&] { raised = Opened(kind, file); });
        return raised.isEmpty() ? shown : raised;
    }

    // The error box of a build of the stored layout Layout, named as the print-format dialog
    // names it, whose band Band1 (master data over `source`, else a title) holds Memo1 showing
    // `text`; with `fullPageHeader` a page header fills the whole sheet, so Band1 never gets
    // room.
    QString Built(TKXDataset* source, const std::string& text, bool fullPageHeader = false) {
        TKXReport report;
        report.SetName("KXReport1");
        report.FileName = cp936::FromUnicode(Layout);
        report.ShowProgress = false;
        TKXReportPage* page = report.Pages().AddReportPage();
        page->SetName("Page1");
        int top = 40;
        if (fullPageHeader) {
            page->MarginLeft = page->MarginTop = page->MarginRight = page->MarginBottom = 0;
            auto* header = new TKXBandPageHeader;
            header->SetParentPage(page);
            header->SetName("PageHeader1");
            header->SetspBounds(0, 0, 700, page->PagePixelHeight());
            top += page->PagePixelHeight();
        }
        TKXBand* band = source ? static_cast<TKXBand*>(new TKXBandMasterData) : new TKXBandReportTitle;
        band->SetParentPage(page);
        band->SetName("Band1");
        band->SetspBounds(0, top, 700, 30);
        band->SetBandFlag(kxflAllowSplit, fullPageHeader);
        AddMemo(page, top + 4, text);
        if (source) {
            band->SetDataSetName(source->Name());
            report.Datasets.push_back(source);
        }
        return Shown([&] { EXPECT_FALSE(report.PrepareReport()); });
    }

    const QString Layout = QString::fromUtf8("图书清单");
    QTemporaryDir FFolder;
    TKXReport FReport;
    QByteArray FGrid;
};

TEST_F(UserMessagesTest, EveryRefusalIsChineseAndNamesWhatItIsAbout) {
    MakeFiles();
    const QString folder = FFolder.path();
    const QString locked = Path("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    const QString lockedFile = QDir(locked).filePath("saved.kxf");

    // Page data whose compressed objects were changed.
    QByteArray zlibDamaged = Bytes(Path("good.kxp"));
    zlibDamaged[zlibDamaged.size() - 6] = char(zlibDamaged[zlibDamaged.size() - 6] ^ 0x5A);
    Write(Path("zlib.kxp"), zlibDamaged);
    QByteArray cellDamaged = FGrid;
    cellDamaged.replace(QByteArray("\x01\x00\x01\x00\x01\x00\x01\x00", 8), QByteArray("\x02\x00\x01\x00\x01\x00\x01\x00", 8));
    Write(Path("cell.rls"), cellDamaged);
    Write(Path("cut.kxm"), QByteArray("\x01\x05\x00\x00\x00", 5));
    Write(Path("junk.kxt"), QByteArray("This is no template at all\0\0\x01", 30));
    Write(Path("junk.db"), QByteArray(4096, 'x'));

    // A data set that was never given data, as a layout whose source the host did not pass.
    TKXDBDataSet unopened;
    unopened.SetName("KxdsMaster");
    // One book, for a band that needs a record to print.
    TMemoryDataSet books;
    books.FieldDefs().Add("title", ftString, 40);
    books.Open();
    books.Append();
    books.FieldByName("title")->SetValue(Variant(AnsiString("Tea")));
    books.Post();
    TKXDBDataSet items;
    items.SetName("Items");
    items.SetDataSet(&books);

    std::vector<Case> cases = {
        {"a layout file cut short", [&] { return Opened(TKXFileKind::Report, Cut("good.kxf", "cut.kxf", 60)); },
         {Path("cut.kxf")}},
        {"a file that is no template", [&] { return Shown([&] { Opened(TKXFileKind::Template, Path("junk.kxt")); }); },
         {Path("junk.kxt")}},
        {"a dictionary cut short", [&] { return Opened(TKXFileKind::Dictionary, Cut("good.kxd", "cut.kxd", 9)); },
         {Path("cut.kxd")}},
        {"prepared pages whose compressed data broke",
         [&] { return Opened(TKXFileKind::PreparedReport, Path("zlib.kxp")); }, {Path("zlib.kxp")}, true},
        {"a grid layout with a bad cell record", [&] { return Opened(TKXFileKind::GridReport, Path("cell.rls")); },
         {Path("cell.rls")}},
        {"a report master cut short", [&] { return Opened(TKXFileKind::ReportMaster, Path("cut.kxm")); },
         {Path("cut.kxm")}},
        {"a missing rich-text file", [&] { return Raised([&] { KXReadRichFile(Ansi("missing.rtf")); }); },
         {Path("missing.rtf")}},
        {"a layout saved into a read-only folder",
         [&] { return RaisedInReadOnlyFolder(locked, [&] { FReport.SaveToFile(cp936::FromUnicode(lockedFile)); }); },
         {lockedFile}},
        {"the designer's safe save into a read-only folder",
         [&] {
             return RaisedInReadOnlyFolder(locked, [&] {
                 KXWriteFileSafely(cp936::FromUnicode(lockedFile), [&](const AnsiString& to) { FReport.SaveToFile(to); });
             });
         },
         {lockedFile}},
        {"a text export into a read-only folder",
         [&] {
             return RaisedInReadOnlyFolder(locked, [&] {
                 TKXTextExport filter;
                 filter.ShowDialog = false;
                 FReport.ExportTo(&filter, cp936::FromUnicode(QDir(locked).filePath("saved.txt")));
             });
         },
         {QDir(locked).filePath("saved.txt")}},
        {"prepared pages saved into a read-only folder",
         [&] {
             return RaisedInReadOnlyFolder(locked, [&] {
                 KXSavePreparedReport(FReport.EndPages(), cp936::FromUnicode(QDir(locked).filePath("saved.kxp")));
             });
         },
         {QDir(locked).filePath("saved.kxp")}},
        {"a data set that cannot open", [&] { return Built(&unopened, "[KxdsMaster.\"title\"]"); },
         {"KxdsMaster", Layout, "Band1"}},
        {"ABS with too many parameters", [&] { return Built(nullptr, "[ABS(1, 2)]"); }, {"ABS", Layout, "Memo1"}},
        {"an amount too large for money", [&] { return Built(nullptr, "[CURRTOBIGNUM(1e300)]"); },
         {Layout, "Memo1"}},
        {"a number that is no number", [&] { return Built(nullptr, "[STRTOFLOAT('abc')]"); },
         {"abc", Layout, "Memo1"}},
        {"a number too large for Chinese numerals", [&] { return Built(nullptr, "[CNUMBER('12345678901')]"); },
         {"12345678901", Layout, "Memo1"}},
        {"a band that never gets room on a page", [&] { return Built(&items, "[Items.\"title\"]", true); },
         {Layout, "Band1"}},
        {"a print into a read-only folder",
         [&] {
             const QString pdf = QDir(locked).filePath("printed.pdf");
             return RaisedInReadOnlyFolder(locked, [&] {
                 KXPrinter().SetPrinterIndex(KXPrinterList().Printers.IndexOf(PdfPrinterName()));
                 KXPrinter().FileName = cp936::FromUnicode(pdf);
                 FReport.PrintPreparedReport("", 1, false, 0);
             });
         },
         {QDir(locked).filePath("printed.pdf")}},
        {"a file that is no database",
         [&] {
             return Raised([&] {
                 TADOConnection connection;
                 connection.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(Path("junk.db")));
                 connection.SetConnected(true);
                 TADOQuery query;
                 query.SetConnection(&connection);
                 query.SQL().SetText("SELECT * FROM books");
                 query.Open();
             });
         },
         {Path("junk.db")}, true},
        {"a database driver that is not installed",
         [&] {
             return Raised([&] {
                 TADOConnection connection;
                 connection.SetConnectionString("Provider=NoSuchProvider;Data Source=x");
                 connection.SetConnected(true);
             });
         },
         {"NoSuchProvider", "Provider"}},
        {"a damaged clipboard block of grid cells",
         [&] { return Raised([&] { KXCheckGridCellBlock(QByteArray("\x00\x00\x00\x00\x05\x00\x00\x00", 8)); }); },
         {}},
    };
    // A missing file of each kind whose reader refuses it.
    // (A missing layout, dictionary or report master is no error: their readers answer false.)
    const std::pair<TKXFileKind, const char*> missing[] = {
        {TKXFileKind::Template, "missing.kxt"},   {TKXFileKind::PreparedReport, "missing.kxp"},
        {TKXFileKind::GridReport, "missing.rls"}, {TKXFileKind::GridTemplate, "missing.rlt"},
    };
    for (const auto& [kind, name] : missing)
        cases.push_back({name, [this, kind = kind, name = name] { return OpenedOrShown(kind, Path(name)); }, {Path(name)}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        const QString message = c.Run();
        EXPECT_FALSE(message.isEmpty()) << "no message";
        EXPECT_FALSE(HasEnglish(message, c.Names, c.RawDetail)) << message.toStdString();
        EXPECT_FALSE(HasControlCharacters(message)) << message.toStdString();
        for (const QString& name : c.Names)
            EXPECT_TRUE(message.contains(name)) << name.toStdString() << " not named in: " << message.toStdString();
    }
}

// The query designer's damaged ".QB" (a link line without its field number, NUL bytes in it)
// and the chart editor's count that is no number, as the windows show them.
TEST_F(UserMessagesTest, DesignerWindowsRefuseInChinese) {
    // The query designer, opened from the inspector on a query of an SQLite file.
    ASSERT_TRUE(WriteSqliteFile(Path("shop.db"), "CREATE TABLE orders (id INTEGER, customer TEXT)",
                                "INSERT INTO orders VALUES (?, ?)", 1, [](int) { return QVariantList{1, "Li"}; }));
    Write(Path("bad.QB"), QByteArray("[Tables]\r\norders,0,0;\r\n[Links]\r\norders,,orders\0\0,1,0,0;\r\n", 57));
    TKXDADODatabase database;
    database.SetName("ShopDatabase");
    database.SetConnectionString("Provider=SQLite;Data Source=" + Ansi("shop.db"));
    TKXDADOQuery query;
    query.SetName("ShopQuery");
    query.SetDatabaseName("ShopDatabase");
    QString queryMessage;
    PushModalAnswer([&](QDialog& dialog) {
        auto& designer = dynamic_cast<TKXDQueryDesignerForm&>(dialog);
        PushModalAnswer([&](QDialog& files) {
            auto& chooser = dynamic_cast<QFileDialog&>(files);
            chooser.selectNameFilter(chooser.nameFilters()[1]);
            chooser.findChild<QLineEdit*>("fileNameEdit")->setText(Path("bad.QB"));
            return mrOk;
        });
        PushModalAnswer(KeepBoxText(queryMessage));
        QTest::mouseClick(designer.Button("LoadButton"), Qt::LeftButton);
        return mrCancel;
    });
    auto editor = std::make_unique<TSQLBuilderEditor>(nullptr, 1);
    editor->SetPropEntry(0, &query, GetPropInfo(query, "SQL"));
    editor->Edit();
    ClearModalAnswers();
    SCOPED_TRACE(queryMessage.toStdString());
    EXPECT_TRUE(queryMessage.contains(Path("bad.QB")));
    EXPECT_FALSE(HasEnglish(queryMessage, {Path("bad.QB"), "orders"}, false));
    EXPECT_FALSE(HasControlCharacters(queryMessage));

    // The chart editor: the top-N count typed as letters.
    TKXChartView chart;
    chart.AddSeries()->Title = "Sales";
    QString chartMessage;
    PushModalAnswer([&](QDialog& dialog) {
        auto& form = dynamic_cast<TKXChartForm&>(dialog);
        form.TopNumEdit()->setText("abc");
        const TExceptionHandler previous = SetExceptionHandler(
            [&](const std::exception& error) { chartMessage = Unicode(error.what()); });
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
        SetExceptionHandler(previous);
        return mrCancel;
    });
    TKXChartForm form;
    form.ShowEditor(chart);
    EXPECT_FALSE(chartMessage.isEmpty());
    EXPECT_TRUE(chartMessage.contains("abc")) << chartMessage.toStdString();
    EXPECT_FALSE(HasEnglish(chartMessage, {"abc"}, false)) << chartMessage.toStdString();
}

// Messages that used to name nothing: each now says which query, connection, file, field,
// property or script line it is about, and shows what it quotes without control characters.
TEST_F(UserMessagesTest, MessagesNameTheQueryFileFieldPropertyOrLine) {
    static const char brokenBitmap[] = "BM\x10\x00\x00\x00junk junk junk";
    Write(Path("broken.bmp"), QByteArray(brokenBitmap, sizeof brokenBitmap - 1));
    Write(Path("broken.jpg"), QByteArray("this is no JPEG picture", 23));
    // A picture column holding no picture, read as the report reads a picture field.
    TMemoryDataSet photos;
    photos.FieldDefs().Add("photo", ftBlob);
    photos.Open();
    photos.Append();
    photos.FieldByName("photo")->SetValue(Variant(AnsiString("no picture here")));
    photos.Post();
    TKXDBDataSet photoSet;
    photoSet.SetName("Photos");
    photoSet.SetDataSet(&photos);
    // A script of 300 lines whose comment on line 3 is never closed.
    AnsiString script = "begin\r\n  Emit(1);\r\n  " + KX_ANSI("{ 以后再用的几行") + "\r\n";
    for (int i = 0; i < 300; ++i)
        script += "  Emit(" + std::to_string(i) + ");\r\n";
    script += "end.";
    TKXMemoView memo;

    const std::vector<Case> cases = {
        {"a query without a connection",
         [&] {
             return Raised([&] {
                 TADOQuery query;
                 query.SetName("BookQuery");
                 query.SQL().SetText("SELECT * FROM books");
                 query.Open();
             });
         },
         {"BookQuery"}},
        {"an unnamed query without a connection",
         [&] {
             return Raised([&] {
                 TADOQuery query;
                 query.SQL().SetText("SELECT title FROM books\r\nWHERE id = 1");
                 query.Open();
             });
         },
         {"SELECT title FROM books WHERE id = 1"}},
        {"a connection without a connection string",
         [&] {
             return Raised([&] {
                 TADOConnection connection;
                 connection.SetName("LibraryConnection");
                 connection.SetConnected(true);
             });
         },
         {"LibraryConnection"}},
        {"a damaged bitmap file",
         [&] { return Raised([&] { TPicture().LoadFromFile(Ansi("broken.bmp")); }); },
         {Path("broken.bmp")}},
        {"a damaged JPEG file",
         [&] { return Raised([&] { TPicture().LoadFromFile(Ansi("broken.jpg")); }); },
         {Path("broken.jpg")}},
        {"a picture field holding no picture",
         [&] {
             TPicture picture;
             return Raised([&] { photoSet.AssignBlobTo("photo", &picture); });
         },
         {"Photos.\"photo\""}},
        {"a script comment left open",
         [&] {
             return Raised([&] {
                 script::Program program;
                 program.SetSource(script);
                 program.Compile();
             });
         },
         {QString::fromUtf8("第 3 行"), QString::fromUtf8("{ 以后再用的几行")}},
        {"a length typed beyond what a layout holds",
         [&] {
             return Raised([&] {
                 TELFloatPropEditor editor(nullptr, 1);
                 editor.SetPropEntry(0, &memo, GetPropInfo(memo, "GapLeft"));
                 editor.SetValue("99999999999999");
             });
         },
         {"-37153", "37153"}},
        {"an object whose name holds control characters",
         [&] {
             TKXLoadNotes notes;
             KXNoteDamagedObject(AnsiString(75, '\x01') + "Memo");
             return Unicode(notes.Text());
         },
         {"#1#1#1Memo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        const QString message = c.Run();
        EXPECT_FALSE(message.isEmpty()) << "no message";
        EXPECT_FALSE(HasEnglish(message, c.Names, c.RawDetail)) << message.toStdString();
        EXPECT_FALSE(HasControlCharacters(message)) << message.toStdString();
        EXPECT_LT(message.size(), 300) << message.toStdString();
        for (const QString& name : c.Names)
            EXPECT_TRUE(message.contains(name)) << name.toStdString() << " not named in: " << message.toStdString();
    }
}

} // namespace
