#pragma once
// Values between the SQL drivers and the datasets: the field type of a column, a row value as
// a Variant, and a parameter as the driver binds it. Dates travel as text in SQLite's own
// forms ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS"), the forms its date functions write and other
// SQLite programs store, so that a bound date compares equal to the column it is meant for;
// reading them needs no calendar or time-zone services.
#include "platform/db/fields.h"

#include <QVariant>
#include <optional>

class QSqlField;

struct ColumnType {
    TFieldType Type = ftString;
    int Size = 255;
};

// The class library's field type for a declared column type ("VARCHAR(30)", "DATE",
// "DECIMAL(10,2)"); empty when the name says nothing.
std::optional<ColumnType> TypeOfDeclared(const AnsiString& declaredName);
// From the value type the driver reports.
ColumnType TypeOfMeta(const QSqlField& field);

// Reads one driver value of a column of the given field type; Null stays Null.
using ColumnReader = Variant (*)(const QVariant& value);
ColumnReader ReaderFor(TFieldType type);

// What a reader makes of a value, for a driver that reads values itself and takes the short
// way where it gives the same: Text keeps text as code page 936 (Null stays Null), Integer
// a whole number as IntegerValue makes it, Largeint its 64 bits, Float a double, BCD an amount
// (BCDFromDouble); Other is everything else.
enum class ColumnKind { Text, Integer, Largeint, Float, BCD, Other };
ColumnKind KindOf(ColumnReader reader);
// A whole number of an integer column: 32 bits when it fits in them, as the column's field
// expects, else all 64 (a database such as SQLite stores 64 bits whatever the declared type
// says), so that no value is cut.
Variant IntegerValue(int64_t value);
// An amount read from a double, as ReadBCD makes it; the doubles nearest the ends of the
// Currency range read as those ends, and a double further out raises EOverflow.
Variant BCDFromDouble(double value);

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff]]" (also with "T"; a zone suffix is ignored, the
// clock time is kept) or "HH:MM[:SS[.fff]]"; empty for anything else.
std::optional<TDateTime> ParseSqlDateTime(QStringView text);
// A date as SQLite text: the day alone for ftDate and for a value without time of day (when
// the type is not given), the time alone for ftTime, otherwise both; milliseconds only when
// there are some.
QString SqlDateText(TDateTime value, TFieldType type);

// A parameter value for the driver. `datesAsText` binds dates as SqlDateText, as the SQLite
// and PostgreSQL drivers need (the latter then reads the text in the column's own type,
// without a time-zone shift); otherwise as QDate/QDateTime/QTime.
QVariant ToDriverValue(const Variant& value, TFieldType type, bool datesAsText);

class QSqlError;
// A database driver's failure for the user: what happened in Chinese words that say what to do,
// then the driver's own text on a detail line.
// `database`, when given, is named in the message (a SQLite file by its path).
AnsiString SqlErrorText(const QSqlError& error, const QString& database = {});
