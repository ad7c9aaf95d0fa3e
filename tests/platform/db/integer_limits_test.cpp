// SQLite keeps 64 bits in every integer column, whatever type the column was declared with. A
// column declared INTEGER (or INT, SMALLINT) stays a 32-bit field, as the layouts and grids
// made for it expect, but a value that does not fit in 32 bits reads whole as a 64-bit value;
// a BIGINT column is a 64-bit field. Read straight from SQLite and through the driver's values.
#include "platform/db/ado.h"
#include "platform/db/sql_values.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/number_format.h"
#include "support/sqlite_file.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

const int64_t Limits[] = {
    0,
    INT32_MAX,
    -int64_t(INT32_MAX),
    int64_t(INT32_MAX) + 1,
    int64_t(INT32_MIN) - 1,
    INT32_MIN,
    (int64_t(1) << 53) + 1,
    -(int64_t(1) << 53) - 1,
    INT64_MAX,
    INT64_MIN,
};

bool Fits32(int64_t value) {
    return value >= INT32_MIN && value <= INT32_MAX;
}

TEST(SqliteIntegerLimits, EveryValueReadsWholeInEveryIntegerColumn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("limits.db");
    ASSERT_TRUE(
        WriteSqliteFile(file, "CREATE TABLE limits (id INTEGER PRIMARY KEY, i INTEGER, s SMALLINT, b BIGINT)",
                        "INSERT INTO limits (i, s, b) VALUES (?, ?, ?)", int(std::size(Limits)), [](int row) {
                            const qlonglong value = Limits[row];
                            return QVariantList{value, value, value};
                        }));
    TADOConnection connection;
    connection.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(file));
    TADOQuery query;
    query.SetConnection(&connection);
    query.SQL().SetText("SELECT i, s, b FROM limits ORDER BY id");
    query.Open();
    EXPECT_EQ(query.FieldByName("i")->DataType(), ftInteger);
    EXPECT_EQ(query.FieldByName("s")->DataType(), ftInteger);
    EXPECT_EQ(query.FieldByName("b")->DataType(), ftLargeint);
    // Twice: as the rows come, and again from the rows kept.
    for (int round = 0; round < 2; ++round) {
        int row = 0;
        for (query.First(); !query.Eof(); query.Next(), ++row) {
            ASSERT_LT(row, int(std::size(Limits)));
            const int64_t expected = Limits[row];
            SCOPED_TRACE(std::to_string(expected) + (round ? ", kept" : ", read"));
            for (const char* name : {"i", "s", "b"}) {
                SCOPED_TRACE(name);
                const TField& field = *query.FieldByName(name);
                const Variant value = field.Value();
                const bool wide = field.DataType() == ftLargeint || !Fits32(expected);
                EXPECT_EQ(value.VarType(), wide ? varInt64 : varInteger);
                EXPECT_EQ(value.AsInt64(), expected);
                EXPECT_EQ(field.DisplayText(), IntToStr(expected));
                EXPECT_EQ(field.AsString(), IntToStr(expected));
            }
        }
        EXPECT_EQ(row, int(std::size(Limits)));
    }
    // The driver's values, as a reader other than SQLite's own takes them.
    for (const int64_t expected : Limits) {
        SCOPED_TRACE(expected);
        const Variant value = ReaderFor(ftInteger)(QVariant(qlonglong(expected)));
        EXPECT_EQ(value.VarType(), Fits32(expected) ? varInteger : varInt64);
        EXPECT_EQ(value.AsInt64(), expected);
    }
}

} // namespace
