// The inspector's editors of the data components: value lists read from the live connection
// and the hidden form, and the SQL text edited in its dialog.
#include "data/ado/ado_components.h"
#include "data/editors/data_editors.h"
#include "data/query/query_designer.h"
#include "data/remote/remote_components.h"
#include "data_support.h"
#include "designer/script/syn_editor.h"
#include "platform/db/ado.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "support/sqlite_file.h"

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Every test starts with a fresh SQLite file holding one table and one index, a connection
// component pointing at it, and a table component that has a name but no connection yet, so each
// test decides when the two are joined. Dir is declared first and therefore destroyed last: both
// components are gone before the temporary folder is removed.
class DataEditorTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { StartDataComponents(); }

    void SetUp() override {
        const QString file = Dir.filePath("shop.db");
        ASSERT_TRUE(WriteSqliteFile(file, "CREATE TABLE orders (id INTEGER, customer TEXT)",
                                    "INSERT INTO orders VALUES (?, ?)", 1, [](int) {
                                        return QVariantList{1, "Li"};
                                    }));
        // The index goes into the same file, so this call has to follow the one that creates the
        // table. The helper also takes an insert statement, so a plain SELECT with a row count of
        // 0 fills that place.
        ASSERT_TRUE(WriteSqliteFile(file, "CREATE INDEX by_customer ON orders (customer)", "SELECT ?", 0,
                                    [](int) { return QVariantList{}; }));
        Database.SetName("ADODatabase1");
        Database.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(file));
        Table.SetName("ADOTable1");
    }

    // The editor over one property of one object, as the inspector makes it.
    template <class E> std::unique_ptr<E> EditorOf(TObject& object, const char* property) {
        // The editor is bound through the object's address, so the object has to outlive it; the
        // callers use the editor within a single expression.
        auto editor = std::make_unique<E>(nullptr, 1);
        editor->SetPropEntry(0, &object, GetPropInfo(object, property));
        return editor;
    }

    // The list starts empty, so an editor that offers nothing yields an empty vector, which
    // compares equal to Names{}.
    template <class E> std::vector<std::string> Values(TObject& object, const char* property) {
        TStringList values;
        EditorOf<E>(object, property)->GetValues(values);
        std::vector<std::string> result;
        for (int i = 0; i < values.Count(); ++i)
            result.push_back(values.Strings(i));
        return result;
    }

    QTemporaryDir Dir;
    TKXDADODatabase Database;
    TKXDADOTable Table;
};

using Names = std::vector<std::string>;

} // namespace

// Each list depends on the setting made just before it: tables need the connection, and indexes
// need a table name as well. The connection itself is offered by name while the table is still
// unattached.
TEST_F(DataEditorTest, AdoValueListsComeFromTheConnection) {
    EXPECT_EQ(Values<TTableNameEditor>(Table, "TableName"), Names{}) << "no connection, no tables";
    EXPECT_EQ(Values<TDatabaseEditor>(Table, "DatabaseName"), Names{"ADODatabase1"});
    Table.SetDatabaseName("ADODatabase1");
    EXPECT_EQ(Values<TTableNameEditor>(Table, "TableName"), Names{"orders"});
    Table.SetTableName("orders");
    EXPECT_EQ(Values<TIndexNameEditor>(Table, "IndexName"), Names{"by_customer"});
    // An unknown table gives an empty index list, not the indexes of the table set before.
    Table.SetTableName("missing");
    EXPECT_EQ(Values<TIndexNameEditor>(Table, "IndexName"), Names{});
    EXPECT_EQ(EditorOf<TTableNameEditor>(Table, "TableName")->GetAttributes(), 17);
    EXPECT_EQ(EditorOf<TMasterFieldsEditor>(Table, "MasterFields")->GetAttributes(), 36);
}

// A master is offered among the datasets, never the object's own.
TEST_F(DataEditorTest, MasterSourceListsOtherDatasets) {
    TKXDADOQuery query;
    query.SetName("ADOQuery1");
    // Looking up single names keeps the test independent of whatever else the list holds.
    const Names values = Values<TDataSourceEditor>(Table, "MasterSource");
    EXPECT_NE(std::find(values.begin(), values.end(), "ADOQuery1"), values.end());
    EXPECT_EQ(std::find(values.begin(), values.end(), "ADOTable1"), values.end());
}

TEST_F(DataEditorTest, RemoteValueLists) {
    TKXDSocketConnection socket;
    socket.SetName("SocketConnection1");
    TKXDClientDataSet client;
    client.SetName("ClientDataSet1");
    EXPECT_EQ(Values<TKXDClientDataSet_RemoteServerEditor>(client, "RemoteServer"),
              Names{"SocketConnection1"});
    // The client has no server set at this point, so there is nobody to ask for providers.
    EXPECT_EQ(Values<TKXDClientDataSet_ProviderNameEditor>(client, "ProviderName"), Names{});
    EXPECT_EQ(Values<TKXDSocketConnection_ServerNameEditor>(socket, "ServerName"), Names{}) << "a Null list";
}

// A hand-written statement is typed into the query designer's SQL editor; OK replaces the
// statement and its parameters.
TEST_F(DataEditorTest, SqlTextEditedInItsDialog) {
    TKXDADOQuery query;
    query.SetName("ADOQuery2");
    query.SetDatabaseName("ADODatabase1");
    query.SetSQL("SELECT 1");
    // The answer is queued before Edit, because Edit returns only once the dialog has been closed.
    // Selecting everything first makes the typed text replace SELECT 1 instead of joining it.
    PushModalAnswer([](QDialog& dialog) {
        auto& designer = dynamic_cast<TKXDQueryDesignerForm&>(dialog);
        designer.SqlEditor()->selectAll();
        QTest::keyClicks(designer.SqlEditor(), "SELECT * FROM orders WHERE id = :id");
        QTest::mouseClick(designer.Button("OkButton"), Qt::LeftButton);
        return mrOk;
    });
    EditorOf<TSQLBuilderEditor>(query, "SQL")->Edit();
    // The statement is held as lines, so it comes back with a line end that was never typed.
    EXPECT_EQ(query.GetSQL(), "SELECT * FROM orders WHERE id = :id\r\n");
    EXPECT_EQ(query.GetParamCount(), 1);
}
