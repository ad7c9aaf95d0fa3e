// Layouts that hold their own connection, tables and queries over an SQLite file: stored, read
// back into a new report object and built into prepared pages, with parameters filled before
// each open, a master and detail pair, scripts reading fields, and a missing database.
#include "component/KXReport/core/engine/build_harness.h"
#include "component/KXReport/core/report/report_stream_support.h"
#include "core/base/variables.h"
#include "core/datasource/dictionary.h"
#include "core/pages/band_view.h"
#include "core/pages/dialog_page.h"
#include "data/ado/ado_components.h"
#include "data_support.h"
#include "platform/db/ado.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "support/sqlite_file.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

constexpr int32_t H = 10000;

class DataBuildTest : public BuildTest {
  protected:
    static void SetUpTestSuite() { StartDataComponents(); }

    void SetUp() override {
        BuildTest::SetUp();
        File = Dir.filePath("shop.db");
        ASSERT_TRUE(WriteSqliteFile(File, "CREATE TABLE orders (id INTEGER, customer TEXT, amount REAL)",
                                    "INSERT INTO orders VALUES (?, ?, ?)", 3, [](int i) {
                                        const char* names[] = {"Li", "Wang", "Zhao"};
                                        return QVariantList{i + 1, names[i], (i + 1) * (i + 1) * 5.0};
                                    }));
        ASSERT_TRUE(WriteSqliteFile(File, "CREATE TABLE lines (order_id INTEGER, item TEXT, qty INTEGER)",
                                    "INSERT INTO lines VALUES (?, ?, ?)", 4, [](int i) {
                                        const char* items[] = {"pen", "ink", "paper", "glue"};
                                        return QVariantList{i < 2 ? 2 : 3, items[i], i + 1};
                                    }));
        Report->ThreadPrepareReport = false;
        Report->OnProgress = [](int) {};
        ClearModalAnswers();
    }

    template <class T> T* AddData(const AnsiString& name) {
        if (!Dialog) Dialog = Report->Pages().AddDialogPage();
        return static_cast<T*>(Place(*Dialog, std::make_unique<T>(), name, 0));
    }

    TKXDADODatabase* AddDatabase(const QString& file) {
        auto* database = AddData<TKXDADODatabase>("ADODatabase1");
        database->SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(file));
        return database;
    }

    TKXDADOQuery* AddQuery(const AnsiString& name, const AnsiString& sql) {
        auto* query = AddData<TKXDADOQuery>(name);
        query->SetDatabaseName("ADODatabase1");
        query->SetSQL(sql);
        return query;
    }

    // A data band over the object's adapter with one memo per field.
    template <class Band>
    void AddBandOf(const AnsiString& object, int32_t top, const std::vector<const char*>& fields) {
        AddBand<Band>(object + "Band", top, H)->SetDataSetName("KXDialogForm._" + object);
        int32_t left = 0;
        for (const char* field : fields) {
            AddMemo(object + field, left, top, 40000, H,
                    "[KXDialogForm._" + std::string(object) + ".\"" + field + "\"]");
            left += 40000;
        }
    }

    // The layout stored and read back into a new report object, as another process reads it.
    void Reload() {
        const std::string bytes = SaveBytes(*Report);
        Dialog = nullptr;
        Report = std::make_unique<TKXReport>();
        Report->ThreadPrepareReport = false;
        Report->OnProgress = [](int) {};
        LoadBytes(*Report, bytes);
        ASSERT_FALSE(Report->ErrorFlag) << cp936::ToUtf8(Report->ErrorText);
        Page = dynamic_cast<TKXReportPage*>(Report->Pages().Pages(0));
        ASSERT_NE(Page, nullptr);
    }

    // Builds with the dialog page answered with OK.
    bool BuildReport() {
        Report->EndPages().Clear();
        PushModalAnswer(AcceptWith());
        const bool built = Report->PrepareReport();
        ClearModalAnswers();
        return built;
    }

    template <class T> T* Find(const AnsiString& name) { return dynamic_cast<T*>(Report->FindObject(name)); }

    void ExpectPages(const std::string& golden) const {
        ExpectGoldenFile(std::string(KX_TEST_FIXTURES) + "/data/" + golden + ".txt", Dump());
    }

    QTemporaryDir Dir;
    QString File;
    TKXDialogPage* Dialog = nullptr;
};

int RowsOf(const QString& file, const QString& table) {
    int rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "kx_count");
        db.setDatabaseName(file);
        QSqlQuery query(db);
        if (db.open() && query.exec("SELECT COUNT(*) FROM " + table) && query.next())
            rows = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase("kx_count");
    return rows;
}

} // namespace

// A table ordered and filtered by its stored settings, and a query whose parameter comes from
// a report variable, evaluated afresh before every build.
TEST_F(DataBuildTest, StoredTableAndQueryBuildIntoPages) {
    AddDatabase(File);
    auto* table = AddData<TKXDADOTable>("Orders");
    table->SetDatabaseName("ADODatabase1");
    table->SetTableName("orders");
    table->SetIndexFieldNames("amount");
    table->SetFilter("amount > 10");
    auto* query = AddQuery("Big", "SELECT customer FROM orders WHERE amount >= :minimum ORDER BY id");
    query->SetParamType(0, ftFloat);
    query->SetParamText(0, "Minimum");
    Report->Dictionary().Variables().SetValue("Minimum", Variant(AnsiString("20")));
    AddBandOf<TKXBandMasterData>("Orders", 0, {"customer", "amount"});
    AddBandOf<TKXBandMasterData>("Big", 20000, {"customer"});
    Reload();

    ASSERT_TRUE(BuildReport()) << cp936::ToUtf8(Report->ErrorText);
    ExpectPages("table_and_query");

    Report->Dictionary().Variables().SetValue("Minimum", Variant(AnsiString("40")));
    ASSERT_TRUE(BuildReport()) << cp936::ToUtf8(Report->ErrorText);
    ExpectPages("table_and_query_minimum_40");
}

// The detail query takes the master's current id each time the master moves.
TEST_F(DataBuildTest, MasterAndDetailQueries) {
    AddDatabase(File);
    AddQuery("Orders", "SELECT id, customer FROM orders ORDER BY id");
    auto* lines = AddQuery("Lines", "SELECT item, qty FROM lines WHERE order_id = :id ORDER BY item");
    lines->SetDataSource("Orders");
    lines->SetParamType(0, ftInteger);
    lines->SetParamKind(0, kxpkAssignFromMaster);
    AddBandOf<TKXBandMasterData>("Orders", 0, {"customer"});
    AddBandOf<TKXBandDetailData>("Lines", 20000, {"item", "qty"});
    Reload();
    EXPECT_EQ(Find<TKXDADOQuery>("Lines")->GetDataSource(), "Orders");

    ASSERT_TRUE(BuildReport()) << cp936::ToUtf8(Report->ErrorText);
    ExpectPages("master_detail");
}

// Quotes and statement text in a parameter reach the database as one value: nothing matches
// and nothing else happens to the database.
TEST_F(DataBuildTest, ParameterTextStaysAValue) {
    AddDatabase(File);
    auto* query = AddQuery("Named", "SELECT customer FROM orders WHERE customer = :name");
    query->SetParamType(0, ftString);
    query->SetParamText(0, "'Li''; DROP TABLE orders; --'");
    AddBandOf<TKXBandMasterData>("Named", 0, {"customer"});
    Reload();

    ASSERT_TRUE(BuildReport()) << cp936::ToUtf8(Report->ErrorText);
    EXPECT_EQ(Dump().find("TKXMemoView"), std::string::npos) << Dump();
    EXPECT_EQ(RowsOf(File, "orders"), 3);
}

// While designing, parameters get placeholders by type so that the query can open; a value a
// script set is kept for an empty expression while building.
TEST_F(DataBuildTest, ParametersWhileDesigningAndScripted) {
    AddDatabase(File);
    auto* query =
        AddQuery("Typed", "SELECT customer FROM orders WHERE id > :n OR customer = :d OR customer = :t");
    query->SetParamType(0, ftInteger);
    query->SetParamType(1, ftDate);
    query->SetParamType(2, ftTime);
    query->SetActive(true);
    EXPECT_EQ(VarToStr(query->GetParamValue(0)), "0");
    EXPECT_EQ(VarToStr(query->GetParamValue(1)), "01.01.00");
    EXPECT_EQ(VarToStr(query->GetParamValue(2)), "00:00");
    query->SetActive(false);

    AddBandOf<TKXBandMasterData>("Typed", 0, {"customer"});
    Reload();
    auto* loaded = Find<TKXDADOQuery>("Typed");
    ASSERT_NE(loaded, nullptr);
    loaded->SetParamText(0, "");
    Report->State = 2;
    loaded->SetParamValue(0, Variant(2));
    loaded->SetActive(true);
    EXPECT_EQ(loaded->GetParamValue(0).AsInteger(), 2) << "a value set before the open stays";
    EXPECT_EQ(loaded->DataSet()->RecordCount(), 1);
    Report->State = 0;
}

// A script reads the query's fields through the wrapper's methods and moves through it.
TEST_F(DataBuildTest, ScriptsReadFieldsThroughTheWrapper) {
    AddDatabase(File);
    AddQuery("Orders", "SELECT id, customer, amount FROM orders ORDER BY id");
    AddBand<TKXBandReportTitle>("Title", 0, H);
    AddMemo("Info", 0, 0, 150000, H, "")
        ->GetScriptEvents()
        .SetValue("OnBeforePrint", Variant("InfoBeforePrint"));
    SetScript(
        {"procedure InfoBeforePrint(Sender: TObject);", "begin", "  Orders.Open;", "  Orders.Last;",
         "  Orders.MoveBy(-2);",
         "  Info.Memo := Orders.FieldByString(1) + ' ' + VarToStr(Orders.FieldByVariant('amount')) + ' ' +",
         "    Orders.FieldByName('customer').AsString + ' ' + VarToStr(Orders.Bof) + ' ' +",
         "    VarToStr(Orders.Locate('customer', 'ZHAO', [loCaseInsensitive])) + ' ' + "
         "Orders.FieldByString(1);",
         "end;", "begin", "end."});
    Reload();

    ASSERT_TRUE(BuildReport()) << cp936::ToUtf8(Report->ErrorText);
    ExpectPages("scripted_fields");
}

// A stored layout whose database file is gone: the connection stored connected and the query
// stored open fail while reading, quietly; the report loads, the build reports the error and
// no file is made.
TEST_F(DataBuildTest, MissingDatabaseLoadsAndFailsAtBuild) {
    auto* database = AddDatabase(File);
    database->SetConnected(true);
    AddQuery("Orders", "SELECT customer FROM orders")->SetActive(true);
    AddBandOf<TKXBandMasterData>("Orders", 0, {"customer"});
    const std::string stored = SaveBytes(*Report);
    database->SetConnected(false);
    ASSERT_TRUE(QFile::remove(File));

    Report = std::make_unique<TKXReport>();
    Report->ThreadPrepareReport = false;
    Report->OnProgress = [](int) {};
    LoadBytes(*Report, stored);
    ASSERT_FALSE(Report->ErrorFlag) << cp936::ToUtf8(Report->ErrorText);
    ASSERT_NE(Find<TKXDADOQuery>("Orders"), nullptr);
    EXPECT_FALSE(Find<TKXDADOQuery>("Orders")->GetActive());
    EXPECT_EQ(Find<TKXDADOQuery>("Orders")->GetDatabaseName(), "ADODatabase1");
    EXPECT_FALSE(Find<TKXDADODatabase>("ADODatabase1")->GetConnected());

    EXPECT_FALSE(BuildReport());
    EXPECT_NE(Report->ErrorText.find("shop.db"), AnsiString::npos) << cp936::ToUtf8(Report->ErrorText);
    EXPECT_FALSE(QFileInfo::exists(File));
}
