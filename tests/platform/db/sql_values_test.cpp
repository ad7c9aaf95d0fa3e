/*
 * Checks the conversions between database values and the program's own values. One test turns
 * texts into dates with ParseSqlDateTime and dates into texts with SqlDateText. The other hands
 * QVariants to the reader that ReaderFor picks for a column type and looks at the Variant that
 * comes back. Both walk a table of cases and trace each case's text, so that a failure names its
 * row.
 */
#include "platform/db/sql_values.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

TEST(SqlDates, TextFormsBothWays) {
    const TDateTime day = EncodeDate(2011, 8, 13);
    const TDateTime afternoon = day + EncodeTime(14, 5, 9, 0);
    struct Case {
        const char* text;
        // Empty where the text must be refused: the parser answers an empty optional instead of
        // throwing.
        std::optional<TDateTime> value;
    };
    // A space or a T may stand between date and time, seconds may be missing, and an offset such
    // as +08:00 is dropped without moving the clock. A time alone has no day part. Impossible
    // values, such as February 30 or hour 25, are refused just like a foreign layout.
    const Case read[] = {
        {"2011-08-13", day},
        {"2011-08-13 14:05:09", afternoon},
        {"2011-08-13T14:05:09.000", afternoon},
        {"2011-08-13 14:05:09.5", day + EncodeTime(14, 5, 9, 500)},
        {"2011-08-13 14:05:09+08:00", afternoon},
        {"2011-08-13 14:05", day + EncodeTime(14, 5, 0, 0)},
        {" 14:05:09 ", EncodeTime(14, 5, 9, 0)},
        {"1850-01-02", EncodeDate(1850, 1, 2)},
        {"2011-02-30", std::nullopt},
        {"2011-08-13 25:00", std::nullopt},
        {"13/08/2011", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : read) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseSqlDateTime(QString::fromLatin1(c.text)), c.value);
    }

    // With ftUnknown the value picks the form: a whole day gives the date alone, a time part adds
    // the time, and milliseconds add three digits. A named type forces its form, so ftDate drops
    // 14:05:09 and ftDateTime writes out midnight.
    EXPECT_EQ(SqlDateText(day, ftUnknown), "2011-08-13");
    EXPECT_EQ(SqlDateText(afternoon, ftUnknown), "2011-08-13 14:05:09");
    EXPECT_EQ(SqlDateText(afternoon, ftDate), "2011-08-13");
    EXPECT_EQ(SqlDateText(day, ftDateTime), "2011-08-13 00:00:00");
    EXPECT_EQ(SqlDateText(afternoon, ftTime), "14:05:09");
    EXPECT_EQ(SqlDateText(day + EncodeTime(0, 0, 1, 250), ftUnknown), "2011-08-13 00:00:01.250");
}

TEST(SqlValues, ColumnReadersTakeWhatTheDriversGive) {
    struct Case {
        TFieldType type;
        QVariant value;
        Variant expected;
    };
    const TDateTime day = EncodeDate(2011, 8, 13);
    // Raw currency counts ten-thousandths: 0.25 is 2500, and 0.00015 is 1.5 units, which rounds to
    // 2. The 0.375 added to a day is 9 of its 24 hours.
    const Case cases[] = {
        {ftInteger, QVariant(qlonglong(42)), Variant(42)},
        {ftInteger, QVariant(QString("42")), Variant(42)},
        {ftLargeint, QVariant(qlonglong(1) << 40), Variant(int64_t(1) << 40)},
        {ftFloat, QVariant(qlonglong(3)), Variant(3.0)},
        {ftFloat, QVariant(0.5), Variant(0.5)},
        {ftBCD, QVariant(0.25), Variant(Currency::FromRaw(2500))},
        {ftBCD, QVariant(12.34), Variant(Currency::FromRaw(123400))},
        {ftBCD, QVariant(0.00005), Variant(Currency::FromRaw(0))}, // a tie, to even
        {ftBCD, QVariant(0.00015), Variant(Currency::FromRaw(2))}, // a tie, to even
        {ftBCD, QVariant(123456789.12345), Variant(Currency::FromRaw(1234567891234))},
        {ftBCD, QVariant(qlonglong(7)), Variant(Currency::FromRaw(70000))},
        {ftBoolean, QVariant(qlonglong(1)), Variant(true)},
        {ftDate, QVariant(QString("2011-08-13")), Variant::FromDate(day)},
        {ftDate, QVariant(QDate(2011, 8, 13)), Variant::FromDate(day)},
        {ftDateTime, QVariant(QDateTime(QDate(2011, 8, 13), QTime(9, 0))), Variant::FromDate(day + 0.375)},
        {ftString, QVariant(QString::fromUtf8("中文 text")), Variant(KX_ANSI("中文 text"))},
        {ftString, QVariant(qlonglong(5)), Variant("5")},
        {ftBlob, QVariant(QByteArray("\x00\xFF", 2)), Variant(AnsiString("\x00\xFF", 2))},
        {ftString, QVariant(QMetaType::fromType<QString>()), Variant::Null()},
        {ftDate, QVariant(QMetaType::fromType<QString>()), Variant::Null()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        Variant read = ReaderFor(c.type)(c.value);
        // Compared on its own, so that an integer 3 in place of the float 3.0 fails whatever
        // VarSameValue makes of the pair.
        EXPECT_EQ(read.VarType(), c.expected.VarType());
        EXPECT_TRUE(read.IsNull() ? c.expected.IsNull() : VarSameValue(read, c.expected)) << VarToStr(read);
    }
    // The reader throws where ParseSqlDateTime only answers an empty optional.
    EXPECT_THROW(ReaderFor(ftDate)(QVariant(QString("13/08/2011"))), EConvertError);
}

} // namespace
