/*
 * Prepares the two databases the host works on and fills empty ones with repeatable sample data.
 * The HostData constructor makes the folder, resolves both connections, creates the tables, fills
 * the business data and then stores sample layouts, in that order, because the grid layouts are
 * built from live business queries. HostScreens supplies the query, the columns and the key that
 * tie a screen to its layouts. Database failures travel as EDatabaseError, which OnDatabase
 * rewords for a damaged SQLite file.
 */
#include "host/host_data.h"
#include "platform/rtl/file_utils.h"
#include "host/host_texts.h"

#include "core/datasource/dataset.h"
#include "core/datasource/dictionary.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "core/report/report.h"
#include "grid/grid_report.h"
#include "grid/print_db_grid.h"

#include "platform/db/db_grid.h"
#include "platform/db/sql_values.h"
#include "platform/db/sql_text.h"
#include "platform/hostlib/host_schema.h"
#include "platform/hostlib/host_services.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/rtl_texts.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/streams.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <array>
#include <filesystem>

namespace {

// Parts of titles and names, combined in fixed ways so that every start makes the same rows.
constexpr std::array Subjects = {"红楼",     "西游",       "水浒", "三国",   "呐喊",     "围城",
                                 "边城",     "茶馆",       "家",   "春",     "秋",       "骆驼祥子",
                                 "朝花夕拾", "平凡的世界", "活着", "白鹿原", "城南旧事", "长河"};
// Eight kinds with the 18 subjects give 144 different titles, the number FillBusinessTables
// divides by. Adding or removing an entry in either list means changing the 144 there too.
constexpr std::array Kinds = {"梦", "记", "传", "演义", "故事", "新编", "选集", "评注"};
constexpr std::array Categories = {"小说", "散文", "诗歌", "历史", "科普", "儿童"};
constexpr std::array Surnames = {"王", "李", "张", "刘", "陈", "杨", "赵",
                                 "黄", "周", "吴", "徐", "孙", "马", "朱"};
constexpr std::array GivenNames = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊",   "军", "洋",
                                   "勇", "艳", "杰", "娟", "涛", "明", "超", "秀英", "华", "平"};
// The loans refer to books and readers by numbers computed from these counts, so they stay within
// the rows inserted.
constexpr int BookCount = 2400, ReaderCount = 600, LoanCount = 3000;

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// Statements without values run unprepared: some servers prepare no table definitions.
void Exec(QSqlQuery& query, const QString& sql, const QVariantList& values = {}) {
    if (values.isEmpty()) {
        if (!query.exec(sql)) throw EDatabaseError(SqlErrorText(query.lastError()));
        return;
    }
    if (!query.prepare(sql)) throw EDatabaseError(SqlErrorText(query.lastError()));
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) throw EDatabaseError(SqlErrorText(query.lastError()));
}

// The table name is joined into the statement because a name cannot be bound as a value; the
// callers here pass literals.
bool HasRows(TADOConnection& connection, const char* table) {
    QSqlQuery query(connection.Database());
    Exec(query, QString("SELECT COUNT(*) FROM ") + table);
    // A count that does not come back is an error, not an empty table to fill again.
    if (!query.next()) throw EDatabaseError(SqlErrorText(query.lastError()));
    return query.value(0).toInt() > 0;
}

// SQLite's own words for a file that is damaged or is no database at all.
bool SaysDamaged(const char* message) {
    const QString text = QString::fromUtf8(message);
    return text.contains("malformed") || text.contains("not a database");
}

// Runs steps on one database. A damaged SQLite file is named, with what the user can do about
// it; the file itself is left as it is.
template <class Steps> void OnDatabase(TADOConnection& connection, const char* role, Steps steps) {
    try {
        steps();
    } catch (const EDatabaseError& e) {
        const ConnectionSettings settings = ParseConnectionString(connection.ConnectionString());
        // Errors of other drivers, and SQLite errors that do not speak of damage, go on unchanged.
        if (settings.Driver != "QSQLITE" || !SaysDamaged(e.what())) throw;
        throw EDatabaseError(cp936::FromUnicode(
            Utf8(hosttext::DamagedDatabase)
                .arg(Utf8(role), QDir::toNativeSeparators(settings.DatabaseName))));
    }
}

// The n / 3 term shifts the given name when the surname comes round again. Name(1) is 李 with entry
// 7, 磊; Name(15) is 李 again, but (105 + 5) % 20 picks entry 10, 勇. n must not be negative.
QString Name(int n) {
    return Utf8(Surnames[size_t(n) % Surnames.size()]) +
           Utf8(GivenNames[size_t(n * 7 + n / 3) % GivenNames.size()]);
}

} // namespace

// The list is built on the first call and lives to the end of the program, so references into it
// stay valid. The column aliases in a query are the field names that Columns and the sample
// layouts use, so they have to change together. Books must stay first, as StoreSampleLayouts takes
// the front entry.
const std::vector<HostScreen>& HostScreens() {
    static const std::vector<HostScreen> screens = {
        {"books",
         "图书",
         "SELECT code AS 书号, title AS 书名, author AS 作者, category AS 分类, price AS 定价 "
         "FROM books ORDER BY code",
         "全部图书，按书号排列",
         "图书网格清单",
         {{"书号", 70}, {"书名", 220}, {"作者", 90}, {"分类", 70}, {"定价", 70}}},
        {"readers",
         "读者",
         "SELECT card_no AS 借书证号, name AS 姓名, phone AS 电话 FROM readers ORDER BY card_no",
         "全部读者，按借书证号排列",
         "读者网格名录",
         {{"借书证号", 100}, {"姓名", 100}, {"电话", 130}}},
        {"loans",
         "借阅",
         "SELECT b.title AS 书名, r.name AS 读者, l.loan_date AS 借出日期, l.due_date AS 应还日期 "
         "FROM loans l JOIN books b ON b.id = l.book_id JOIN readers r ON r.id = l.reader_id "
         "ORDER BY l.id",
         "全部借阅，按借出顺序排列",
         "借阅网格明细",
         {{"书名", 220}, {"读者", 90}, {"借出日期", 100}, {"应还日期", 100}}},
    };
    return screens;
}

// Adds to the columns the grid already has, so it expects a grid without any.
void SetUpScreenColumns(TDBGrid& grid, const HostScreen& screen) {
    for (const auto& [field, width] : screen.Columns) {
        TColumn* column = grid.Columns().Add();
        column->SetFieldName(cp936::FromUtf8(field));
        column->SetWidth(width);
    }
}

// A non-empty value in kxhost.ini is returned as it stands and no file is made. Otherwise the
// SQLite file in the folder is used, and an existing one is left untouched. Creating a missing
// file here lets a failure name the path.
AnsiString HostConnectionString(const QString& folder, const char* setting, const char* fileName) {
    TIniFile settings(cp936::FromUnicode(QDir(folder).filePath("kxhost.ini")));
    AnsiString configured = settings.ReadString("Database", setting, "");
    if (!configured.empty()) return configured;
    const QString path = QDir(folder).filePath(fileName);
    if (!QFile::exists(path)) {
        // An empty file is an empty SQLite database.
        try {
            WriteFileSafely(cp936::FromUnicode(path), [](const AnsiString&) {});
        } catch (const std::exception& error) {
            throw EDatabaseError(cp936::FromUnicode(QString::fromUtf8(hosttext::NoDatabaseFile)
                                                        .arg(QDir::toNativeSeparators(path), cp936::ToUnicode(error.what()))));
        }
    }
    return "Provider=SQLite;Data Source=" + cp936::FromUnicode(path);
}

// The folder comes first, since the settings and the default database files lie in it. The system
// database is visited twice: its tables are made at once, but the layouts wait until the business
// tables can be queried. Each sample set is stored when its table is empty, so after a user
// deletes all layouts of one table, the next start stores its samples again.
HostData::HostData(const QString& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder.toStdString(), error);
    if (error)
        throw EDatabaseError(cp936::FromUnicode(
            QString::fromUtf8(hosttext::NoDataFolder)
                .arg(QDir::toNativeSeparators(folder), cp936::ToUnicode(KXSystemErrorText(error.value())))));
    System.SetConnectionString(HostConnectionString(folder, "System", "system.db"));
    Business.SetConnectionString(HostConnectionString(folder, "Business", "library.db"));
    OnDatabase(System, hosttext::SystemDatabase, [&] { ZNCreateSystemTables(System); });
    OnDatabase(Business, hosttext::BusinessDatabase, [&] {
        CreateBusinessTables();
        if (!HasRows(Business, "books")) FillBusinessTables();
    });
    OnDatabase(System, hosttext::SystemDatabase, [&] {
        if (!HasRows(System, "report_module_kx")) StoreSampleLayouts();
        if (!HasRows(System, "report_print_kx")) StoreSampleGridLayouts();
    });
}

void HostData::CreateBusinessTables() {
    const bool postgres = ZNIsPostgres(Business);
    // PostgreSQL needs SERIAL to number rows by itself, while SQLite does so for an INTEGER
    // PRIMARY KEY. The inserts rely on this, as they give no id.
    const QString id = postgres ? "id SERIAL PRIMARY KEY" : "id INTEGER PRIMARY KEY";
    QSqlQuery query(Business.Database());
    Exec(query, "CREATE TABLE IF NOT EXISTS books (" + id +
                    ", code VARCHAR(20), title VARCHAR(100), author VARCHAR(40), category VARCHAR(20), "
                    "price DECIMAL(10,2))");
    Exec(query, "CREATE TABLE IF NOT EXISTS readers (" + id +
                    ", card_no VARCHAR(20), name VARCHAR(40), phone VARCHAR(20))");
    Exec(query, "CREATE TABLE IF NOT EXISTS loans (" + id +
                    ", book_id INTEGER, reader_id INTEGER, loan_date DATE, due_date DATE, returned INTEGER)");
}

// The 6000 inserts share one transaction, which spares SQLite a disk write per row. A failed
// insert leaves before the commit, so books are not committed without readers and loans; this
// matters because the constructor tests books alone.
void HostData::FillBusinessTables() {
    QSqlDatabase db = Business.Database();
    db.transaction();
    QSqlQuery query(db);
    for (int n = 0; n < BookCount; ++n) {
        // The subject changes with each book and the kind after 18 of them. From n = 144 the pairs
        // repeat and a number tells them apart: n = 143 has none, n = 144 gets 2, and the last
        // book, n = 2399, gets 17.
        const QString title =
            Utf8(Subjects[size_t(n) % Subjects.size()]) +
            Utf8(Kinds[size_t(n / int(Subjects.size())) % Kinds.size()]) +
            (n >= int(Subjects.size() * Kinds.size()) ? QString::number(n / 144 + 1) : QString());
        // Zero-padded codes, B00001 to B02400, make the text order of the books query match the
        // number order. Prices run from 12.5 to 71 in steps of 1.5 and start over after 40 books.
        Exec(query, "INSERT INTO books (code, title, author, category, price) VALUES (?, ?, ?, ?, ?)",
             {QString("B%1").arg(n + 1, 5, 10, QChar('0')), title, Name(n * 3 + 1),
              Utf8(Categories[size_t(n) % Categories.size()]), 12.5 + (n % 40) * 1.5});
    }
    // The largest product, 599 * 7919 = 4743481, fits the eight digits, so the phone numbers
    // differ from reader to reader.
    for (int n = 0; n < ReaderCount; ++n)
        Exec(query, "INSERT INTO readers (card_no, name, phone) VALUES (?, ?, ?)",
             {QString("R%1").arg(n + 1, 4, 10, QChar('0')), Name(n),
              QString("138%1").arg(n * 7919 % 100000000, 8, 10, QChar('0'))});
    const QDate start(2024, 1, 1);
    for (int n = 0; n < LoanCount; ++n) {
        const QDate loaned = start.addDays(n % 360);
        // Ids are taken to start at 1, as in newly made tables. As 37 shares no factor with 2400,
        // the first 2400 loans take each book once; 13 and 600 likewise give each reader five of
        // the 3000 loans. Every third loan, from n = 0 on, is still out.
        Exec(query,
             "INSERT INTO loans (book_id, reader_id, loan_date, due_date, returned) VALUES (?, ?, ?, ?, ?)",
             {n * 37 % BookCount + 1, n * 13 % ReaderCount + 1, loaned.toString(Qt::ISODate),
              loaned.addDays(30).toString(Qt::ISODate), n % 3 == 0 ? 0 : 1});
    }
    db.commit();
}

namespace {

constexpr int32_t RowHeight = 8000;     // thousandths of a millimetre
constexpr int32_t UsableWidth = 180000; // A4 less the 15 mm margins
constexpr int32_t FooterTop = 100000;

void Place(TKXView* view, TKXReportPage& page, const AnsiString& name, int32_t left, int32_t top,
           int32_t width, int32_t height) {
    view->SetParentPage(&page);
    view->SetName(name);
    view->mmLeft = left;
    view->mmTop = top;
    view->mmWidth = width;
    view->mmHeight = height;
}

// Returns the band in its own type, so the caller can go on to set its dataset or flags.
template <class Band>
Band* AddBand(TKXReportPage& page, const AnsiString& name, int32_t top, int32_t height) {
    auto* band = new Band();
    Place(band, page, name, 0, top, UsableWidth, height);
    return band;
}

// A memo is given no band; its top has to lie within the band it belongs to, as the callers see to
// by passing the band's own top.
void AddMemo(TKXReportPage& page, const AnsiString& name, int32_t left, int32_t top, int32_t width,
             const AnsiString& text) {
    auto* memo = new TKXMemoView();
    Place(memo, page, name, left, top, width, RowHeight);
    memo->Memo().Add(text);
}

// A list of the screen's rows: the title, a header of column names on every page, one line per
// row and "page N of M" at the foot, which takes two passes.
void BuildSampleLayout(TKXReport& report, const char* title, const std::vector<const char*>& columns) {
    report.ReportInfo.Title = cp936::FromUtf8(title);
    report.DoublePass = true;
    TKXReportPage& page = *report.Pages().AddReportPage();
    page.SetName("Page1");
    AddBand<TKXBandReportTitle>(page, "ReportTitle1", 0, 12000);
    AddMemo(page, "Title", 0, 0, UsableWidth, cp936::FromUtf8(title));
    auto* header = AddBand<TKXBandPageHeader>(page, "PageHeader1", 20000, RowHeight);
    header->SetBandFlag(kxflPrintOnFirstPage, true);
    AddBand<TKXBandMasterData>(page, "MasterData1", 40000, RowHeight)->SetDataSetName("KxdsMaster");
    // The columns must not be empty, as their number is the divisor. Five columns get 36000 each,
    // that is 36 mm, and three get 60000.
    const int32_t width = UsableWidth / int32_t(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        const AnsiString column = cp936::FromUtf8(columns[i]);
        const int32_t left = int32_t(i) * width;
        AddMemo(page, "Header" + std::to_string(i + 1), left, 20000, width, column);
        // The expression has to match the dataset name and the query's column alias, for example
        // [KxdsMaster.书名], or the layout would not find its field.
        AddMemo(page, "Field" + std::to_string(i + 1), left, 40000, width, "[KxdsMaster." + column + "]");
    }
    auto* footer = AddBand<TKXBandPageFooter>(page, "PageFooter1", FooterTop, RowHeight);
    footer->SetBandFlag(kxflPrintOnFirstPage, true);
    footer->SetBandFlag(kxflPrintOnLastPage, true);
    AddMemo(page, "PageNo", 0, FooterTop, UsableWidth,
            cp936::FromUtf8("第 [_KX_Page] 页 共 [_KX_TotalPages] 页"));
}

} // namespace

namespace {

// A grid layout built from the screen's grid as the grid print-format dialog builds a new one:
// its dataset is the KxdsMaster of the dialog named `dialogName`, the layout's name is its
// title line and the footer names the operator and the print time.
std::vector<uint8_t> BuildGridLayout(TADOConnection& business, const HostScreen& screen, const char* name,
                                     const char* dialogName) {
    // The order of these locals matters: they are destroyed in reverse, so print goes before the
    // dialog that owns it, and the dialog with its dataset before the rows they read.
    TZNAdoQuery rows;
    rows.SetConnection(&business);
    rows.SQL().SetText(cp936::FromUtf8(screen.Sql));
    rows.Open();
    TDataSource source;
    source.SetDataSet(&rows);
    TDBGrid grid;
    grid.SetDataSource(&source);
    SetUpScreenColumns(grid, screen);
    TComponent dialog;
    dialog.SetName(dialogName);
    auto* master = new TKXDBDataSet(&dialog);
    master->SetName("KxdsMaster");
    master->SetDataSet(&rows);
    TKXPrintDBGrid print(&dialog);
    print.SetGridKXDataset(master);
    print.SetDBGrid(&grid);
    print.PrintInfo_TitleRow = cp936::FromUtf8(name);
    print.PrintInfo_FooterRow = KX_ANSI("制单人：[当前操作员]   打印时间：[_KX_DateTime]");
    print.PlusZnKXVar().AddCategory(KX_ANSI("业务变量"));
    print.PlusZnKXVar().SetValue(KX_ANSI("查询条件"), Variant(AnsiString("''")));
    // The footer line refers to this variable by name, so the two spellings must agree.
    print.PlusZnKXVar().SetValue(KX_ANSI("当前操作员"), Variant(AnsiString("''")));
    print.BuildReport();
    TMemoryStream stream;
    print.GetReport().SaveToStream(stream);
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    // Copies the bytes out, since the stream and its memory end with this function.
    return {bytes, bytes + stream.Size()};
}

} // namespace

// One grid layout per screen, for the grid print-format dialog.
void HostData::StoreSampleGridLayouts() {
    // The dialog name differs from the one StoreSampleLayouts passes, because these rows are for
    // the grid print-format dialog. With one layout per screen, xh is 1 throughout.
    QSqlQuery query(System.Database());
    for (const HostScreen& screen : HostScreens()) {
        const std::vector<uint8_t> layout =
            BuildGridLayout(Business, screen, screen.GridLayout, "FrmKXPrintdlgForGrid");
        Exec(query,
             "INSERT INTO report_print_kx (group_code, xh, report_name, report_data) VALUES (?, 1, ?, ?)",
             {QString(screen.Key), Utf8(screen.GridLayout),
              QByteArray(reinterpret_cast<const char*>(layout.data()), int(layout.size()))});
    }
}

// One band layout per screen: a list of its rows, for the designer to change; the books have a
// grid layout besides.
void HostData::StoreSampleLayouts() {
    struct Sample {
        const char* Key;
        const char* Name;
        std::vector<const char*> Columns;
    };
    const Sample samples[] = {{BooksKey, "图书清单", {"书号", "书名", "作者", "分类", "定价"}},
                              {ReadersKey, "读者名录", {"借书证号", "姓名", "电话"}},
                              {LoansKey, "借阅明细", {"书名", "读者", "借出日期", "应还日期"}}};
    QSqlQuery query(System.Database());
    // A fresh report per sample keeps pages from one layout out of the next. The type written must
    // be the exact text the print dialog compares with, or the row would go to its grid runner.
    for (const Sample& sample : samples) {
        TKXReport report;
        BuildSampleLayout(report, sample.Name, sample.Columns);
        TMemoryStream stream;
        report.SaveToStream(stream);
        Exec(query,
             "INSERT INTO report_module_kx (group_code, xh, report_name, rpttype, report_data) VALUES (?, 1, "
             "?, ?, ?)",
             {QString(sample.Key), Utf8(sample.Name), Utf8("标准式"),
              QByteArray(reinterpret_cast<const char*>(stream.Memory()), int(stream.Size()))});
    }
    // Stored with xh 2, so the band list with xh 1 stays first for the books, and that is the row
    // printed when their key is on the auto-print list.
    const HostScreen& books = HostScreens().front();
    const std::vector<uint8_t> grid = BuildGridLayout(Business, books, books.GridLayout, "FrmKXPrintdlg");
    Exec(query,
         "INSERT INTO report_module_kx (group_code, xh, report_name, rpttype, report_data) VALUES (?, 2, ?, "
         "?, ?)",
         {QString(BooksKey), Utf8(books.GridLayout), Utf8("网格式"),
          QByteArray(reinterpret_cast<const char*>(grid.data()), int(grid.size()))});
}
