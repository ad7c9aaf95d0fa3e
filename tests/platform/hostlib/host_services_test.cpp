// The host's query class writes edits back to its table with every value bound, and its sort
// order can name only columns.
#include "platform/hostlib/host_schema.h"
#include "platform/hostlib/host_services.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives each test its own database in a temporary folder. Members are destroyed in reverse order,
// so the query goes before the connection it points to, and the folder goes last.
class ZNAdoQueryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString path = FDir.filePath("system.db");
        // SQLite takes a file of no bytes as an empty database, so creating it is enough to
        // connect to.
        QFile(path).open(QIODevice::WriteOnly);
        FConnection.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(path));
        ZNCreateSystemTables(FConnection);
        FQuery.SetConnection(&FConnection);
    }
    // Reads through a second query, so the result shows what reached the table and not the rows
    // FQuery holds in memory.
    std::vector<std::string> Rows(const char* sql) {
        TZNAdoQuery query;
        query.SetConnection(&FConnection);
        query.SQL().SetText(sql);
        query.Open();
        std::vector<std::string> rows;
        for (; !query.Eof(); query.Next()) {
            std::string row;
            for (int i = 0; i < query.FieldCount(); ++i)
                row += (i ? "|" : "") + std::string(query.Fields(i)->AsString());
            rows.push_back(row);
        }
        return rows;
    }

    QTemporaryDir FDir;
    TADOConnection FConnection;
    TZNAdoQuery FQuery;
};

TEST_F(ZNAdoQueryTest, EditsReachTheTableWithTheirValuesBound) {
    // Spliced into the statement text, this value would end its literal and drop a table; bound,
    // it comes back unchanged, and tautoprintlist can still be read at the end.
    const AnsiString hostile = "x'); DROP TABLE tautoprintlist; --";
    FQuery.SQL().SetText("SELECT * FROM report_module_kx");
    FQuery.Open();
    for (const char* name : {"b", "a"}) {
        FQuery.Append();
        FQuery.FieldByName("group_code")->SetAsString(hostile);
        FQuery.FieldByName("report_name")->SetAsString(name);
        // The explicit length keeps the leading NUL from ending the string: two control bytes and
        // five letters make 7. SQLite's length() stops at a NUL in text but counts the whole of a
        // blob, so the 7 read back needs a blob.
        FQuery.FieldByName("report_data")->SetAsString(AnsiString("\0\1bytes", 7));
        FQuery.Post();
    }
    EXPECT_EQ(FQuery.FieldByName("id")->AsString(), "2"); // the id the database gave
    FQuery.Edit();
    FQuery.FieldByName("report_name")->SetAsString("a'b");
    FQuery.Post();
    // Descending order puts "b" before "a'b" and the cursor on the first row, so Delete removes id
    // 1 and leaves id 2.
    FQuery.SetSort("report_name DESC");
    EXPECT_EQ(FQuery.FieldByName("report_name")->AsString(), "b");
    FQuery.Delete();
    EXPECT_EQ(Rows("SELECT id, group_code, report_name, length(report_data) FROM report_module_kx"),
              std::vector<std::string>{"2|" + std::string(hostile) + "|a'b|7"});
    EXPECT_TRUE(Rows("SELECT * FROM tautoprintlist").empty());
}

TEST_F(ZNAdoQueryTest, TablesWithoutAnIdDeleteByTheRowsValues) {
    TADOQuery make;
    make.SetConnection(&FConnection);
    make.SQL().SetText("CREATE TABLE keys (groupcode VARCHAR(20), note VARCHAR(20))");
    make.ExecSQL();
    make.SQL().SetText("INSERT INTO keys VALUES ('a', NULL), ('b', 'x'), ('a', 'y')");
    make.ExecSQL();
    FQuery.SQL().SetText("SELECT * FROM keys");
    FQuery.SetSort("groupcode, note");
    FQuery.Open();
    // The current row is ('a', NULL), as NULL sorts first. Matching by groupcode alone would take
    // ('a', 'y') too, and "note = NULL" would match nothing.
    FQuery.Delete();
    EXPECT_EQ(Rows("SELECT groupcode, note FROM keys ORDER BY groupcode"),
              (std::vector<std::string>{"a|y", "b|x"}));
    // Without an id a changed row cannot be saved, though it could be deleted.
    FQuery.Edit();
    FQuery.FieldByName("note")->SetAsString("z");
    EXPECT_THROW(FQuery.Post(), EDatabaseError);
}

// A row that another user removed after it was read can be neither saved nor deleted: the
// query says so instead of reporting success.
TEST_F(ZNAdoQueryTest, ARowRemovedMeanwhileIsNotReportedAsSaved) {
    FQuery.SQL().SetText("SELECT * FROM report_module_kx");
    FQuery.Open();
    FQuery.Append();
    FQuery.FieldByName("report_name")->SetAsString("kept");
    FQuery.Post();
    TADOQuery other;
    other.SetConnection(&FConnection);
    other.SQL().SetText("DELETE FROM report_module_kx");
    other.ExecSQL();

    FQuery.Edit();
    FQuery.FieldByName("report_name")->SetAsString("changed");
    EXPECT_THROW(FQuery.Post(), EDatabaseError);
    // A failed Post keeps the edit open, so the caller decides whether to cancel.
    EXPECT_EQ(FQuery.State(), dsEdit);
    FQuery.Cancel();
    EXPECT_THROW(FQuery.Delete(), EDatabaseError);
    // The failed Delete also leaves the row in the query, although the table is empty by now.
    EXPECT_EQ(FQuery.RecordCount(), 1);
}

TEST_F(ZNAdoQueryTest, SortNamesOnlyColumns) {
    FQuery.SQL().SetText("SELECT * FROM report_module_kx");
    // The query is never opened here, so the exception comes from SetSort itself, before any
    // statement runs.
    for (const char* bad : {"xh; DROP TABLE tautoprintlist", "xh ASC, (SELECT 1)", "xh -- "})
        EXPECT_THROW(FQuery.SetSort(bad), EDatabaseError) << bad;
    EXPECT_NO_THROW(FQuery.SetSort("xh ASC "));
    EXPECT_NO_THROW(FQuery.SetSort(""));
}

} // namespace
