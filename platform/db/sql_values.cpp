/*
 * Turns what QtSql drivers deliver into the datasets' field types and Variants, and turns Variants
 * back into values to bind. A column first gets a field type, from its declared name or from the
 * driver's metatype; ReaderFor then picks one reader function for that type, and each value of the
 * column goes through it. KindOf maps such a reader back to a kind, so that a faster row source
 * can build the same Variants through IntegerValue and BCDFromDouble. Nothing is kept between
 * calls. Null passes through every reader before any conversion is tried.
 */
#include "platform/db/sql_values.h"

#include "platform/db/db_texts.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/rtl_texts.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QUrl>
#include <cmath>
#include <cstdint>

namespace {

// --- column types ----------------------------------------------------------------------------

int DeclaredSize(const AnsiString& declared) {
    size_t open = declared.find('(');
    if (open == AnsiString::npos) return 255;
    // For "VARCHAR(30)" the parenthesis is at 7 and the closing one at 10, so two characters from
    // 8 on are read: "30". Without a closing mark the count becomes huge and substr stops at the
    // end of the text. "VARCHAR(MAX)" is no number and gives 255.
    return StrToIntDef(declared.substr(open + 1, declared.find_first_of(",)", open) - open - 1), 255);
}

// --- reading ---------------------------------------------------------------------------------

// Most column text is plain ASCII, which is the same in code page 936; only the rest goes
// through the converter.
AnsiString TextFromDriver(const QString& text) {
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    AnsiString bytes(size_t(text.size()), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The first unit outside ASCII abandons the bytes gathered so far and converts the whole
        // string, since one character may take two bytes in the code page and the positions would
        // no longer match.
        if (units[i] >= 0x80) return cp936::FromUnicode(text);
        bytes[i] = char(units[i]);
    }
    return bytes;
}

// SQLite gives 64-bit integers and doubles; taking them as they are skips QVariant's generic
// conversion, which costs more than the rest of reading a number.
template <class T> const T* Held(const QVariant& value) {
    // Only an exact type match gives a pointer. It points into the QVariant itself, so it must not
    // outlive `value`.
    return value.metaType() == QMetaType::fromType<T>() ? static_cast<const T*>(value.constData()) : nullptr;
}

int64_t Int64Of(const QVariant& value) {
    const qlonglong* held = Held<qlonglong>(value);
    return held ? *held : value.toLongLong();
}

double DoubleOf(const QVariant& value) {
    if (const double* held = Held<double>(value)) return *held;
    // SQLite may hand back an integer for a column declared as floating point, so this case is
    // worth its own short way too.
    if (const qlonglong* held = Held<qlonglong>(value)) return double(*held);
    return value.toDouble();
}

TDateTime Combine(TDateTime day, TDateTime time) {
    // In a TDateTime the fraction is the time of day even when the day is negative, so it must
    // move away from zero. Day -2 at 06:00 is -2.25; adding would give -1.75, which is 18:00 of
    // the following day.
    return day < 0 ? day - time : day + time;
}

TDateTime FromQDate(const QDate& date) {
    return EncodeDate(date.year(), date.month(), date.day());
}

TDateTime FromQTime(const QTime& time) {
    return EncodeTime(time.hour(), time.minute(), time.second(), time.msec());
}

Variant ReadDate(const QVariant& value) {
    if (value.isNull()) return Variant::Null();
    // Drivers with date types of their own deliver QDate, QTime or QDateTime; a number is taken to
    // be a TDateTime already, days with the time of day as fraction. Everything else is read as
    // text.
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return Variant::FromDate(FromQDate(value.toDate()));
    case QMetaType::QTime:
        return Variant::FromDate(FromQTime(value.toTime()));
    case QMetaType::QDateTime: {
        QDateTime when = value.toDateTime();
        return Variant::FromDate(Combine(FromQDate(when.date()), FromQTime(when.time())));
    }
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
        return Variant::FromDate(value.toDouble());
    default:
        break;
    }
    const QString* held = Held<QString>(value);
    const QString text = held ? *held : value.toString(); // a shared copy, no characters copied
    std::optional<TDateTime> when = ParseSqlDateTime(text);
    // Empty text is not Null: it fails to parse and raises like any other text that is no date.
    if (!when) throw EConvertError(KXRtlText(rtltext::DbNotDateTime, {TextFromDriver(text)}));
    return Variant::FromDate(*when);
}

Variant ReadInteger(const QVariant& value) {
    return value.isNull() ? Variant::Null() : IntegerValue(Int64Of(value));
}

Variant ReadLargeint(const QVariant& value) {
    return value.isNull() ? Variant::Null() : Variant(Int64Of(value));
}

Variant ReadFloat(const QVariant& value) {
    return value.isNull() ? Variant::Null() : Variant(DoubleOf(value));
}

// Money columns mostly hold amounts whose ten-thousandths are whole: those scale exactly. Below
// 2^40 the scaled double is so close to the decimal the amount was written as that both give
// the same count; everything else takes the exact decimal route.
Variant ReadBCD(const QVariant& value) {
    if (value.isNull()) return Variant::Null();
    return BCDFromDouble(DoubleOf(value));
}

Variant ReadBoolean(const QVariant& value) {
    return value.isNull() ? Variant::Null() : Variant(value.toBool());
}

Variant ReadBytes(const QVariant& value) {
    if (value.isNull()) return Variant::Null();
    QByteArray bytes = value.toByteArray();
    // The length is passed along, so zero bytes inside the data do not end it.
    return Variant(AnsiString(bytes.constData(), size_t(bytes.size())));
}

Variant ReadText(const QVariant& value) {
    if (value.isNull()) return Variant::Null();
    const QString* held = Held<QString>(value);
    return Variant(TextFromDriver(held ? *held : value.toString()));
}

// --- date texts ------------------------------------------------------------------------------

// `count` digits at `pos` into `number`.
bool ReadDigits(QStringView text, qsizetype& pos, int count, int& number) {
    // Exactly `count` digits are required, so "9:05" fails as a two-digit hour. After a failure
    // `pos` and `number` may be half advanced; callers give up then and use neither.
    if (pos + count > text.size()) return false;
    number = 0;
    for (int i = 0; i < count; ++i, ++pos) {
        char16_t c = text[pos].unicode();
        if (c < u'0' || c > u'9') return false;
        number = number * 10 + (c - u'0');
    }
    return true;
}

bool Expect(QStringView text, qsizetype& pos, char16_t c) {
    // `pos` moves only on a match, which lets ParseTime use this both for required marks and to
    // test for optional parts.
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// Fractions of a second, read to the millisecond.
int ReadMilliseconds(QStringView text, qsizetype& pos) {
    int ms = 0, digits = 0;
    // All digits are consumed but only three count, so that `pos` ends behind the fraction where a
    // zone suffix may follow. ".1239" gives 123, cut and not rounded; ".5" gives 5 here and is
    // padded to 500 below.
    for (; pos < text.size() && text[pos].isDigit(); ++pos, ++digits)
        if (digits < 3) ms = ms * 10 + text[pos].digitValue();
    for (; digits < 3; ++digits)
        ms *= 10;
    return ms;
}

std::optional<TDateTime> ParseTime(QStringView text, qsizetype pos) {
    int hour, minute, second = 0, ms = 0;
    if (!ReadDigits(text, pos, 2, hour) || !Expect(text, pos, u':') || !ReadDigits(text, pos, 2, minute))
        return std::nullopt;
    if (Expect(text, pos, u':')) {
        if (!ReadDigits(text, pos, 2, second)) return std::nullopt;
        if (Expect(text, pos, u'.')) ms = ReadMilliseconds(text, pos);
    }
    // A zone mark ends the reading and what follows it is not looked at: "12:30:00+08:00" gives
    // 12:30. Other trailing text, such as " PM", rejects the whole value.
    if (pos < text.size() && text[pos] != u'Z' && text[pos] != u'+' && text[pos] != u'-') return std::nullopt;
    TDateTime time;
    // The digit checks would let "99:99" through; the ranges are checked here.
    if (!TryEncodeTime(hour, minute, second, ms, time)) return std::nullopt;
    return time;
}

} // namespace

Variant BCDFromDouble(double value) {
    double scaled = value * 10000.0;
    // 12.5 scales to 125000 and is taken as it is. 0.00125 scales to about 12.5, which is not
    // whole, and goes on to TryFromDouble. The limit of 2^40 ten-thousandths is an amount of about
    // 110 million.
    if (std::fabs(scaled) < 0x1p40 && scaled == std::trunc(scaled))
        return Variant(Currency::FromRaw(int64_t(scaled)));
    // The amounts at the ends of the range (922337203685477.5807 and its negative) come as the
    // double nearest them, which lies a little beyond: that double is the amount written, and
    // only what lies further out does not fit.
    if (value == Currency::FromRaw(INT64_MAX).ToDouble()) return Variant(Currency::FromRaw(INT64_MAX));
    if (value == Currency::FromRaw(INT64_MIN).ToDouble()) return Variant(Currency::FromRaw(INT64_MIN));
    int64_t raw = 0;
    if (!Currency::TryFromDouble(value, raw))
        throw EOverflow(KXRtlText(dbtext::AmountOutOfRange, {FloatToStr(value)}));
    return Variant(Currency::FromRaw(raw));
}

Variant IntegerValue(int64_t value) {
    // 2147483647 still becomes a 32-bit Variant, 2147483648 a 64-bit one, so the Variant's type
    // can differ between rows of one column.
    return value >= INT32_MIN && value <= INT32_MAX ? Variant(int32_t(value)) : Variant(value);
}

ColumnKind KindOf(ColumnReader reader) {
    // Readers are told apart by their address. Dates, booleans, bytes and any function not listed
    // come out as Other, for which the caller has to run the reader itself; a new reader is
    // therefore handled correctly even before it gets a kind.
    if (reader == ReadText) return ColumnKind::Text;
    if (reader == ReadInteger) return ColumnKind::Integer;
    if (reader == ReadLargeint) return ColumnKind::Largeint;
    if (reader == ReadFloat) return ColumnKind::Float;
    if (reader == ReadBCD) return ColumnKind::BCD;
    return ColumnKind::Other;
}

// --- column types ----------------------------------------------------------------------------

std::optional<ColumnType> TypeOfDeclared(const AnsiString& declaredName) {
    AnsiString name = UpperCase(declaredName);
    auto has = [&](const char* part) { return name.find(part) != AnsiString::npos; };
    if (name.empty()) return std::nullopt;
    // The tests look for parts of the name and the first match wins, so longer names must come
    // before those they contain: DATETIME before DATE and TIME, BIGINT before INT, LONGTEXT before
    // TEXT.
    if (has("DATETIME") || has("TIMESTAMP")) return ColumnType{ftDateTime, 0};
    if (has("DATE")) return ColumnType{ftDate, 0};
    if (has("TIME")) return ColumnType{ftTime, 0};
    if (has("BIGINT") || has("INT8")) return ColumnType{ftLargeint, 0};
    // BIT has to be the whole name: "BIT(8)" holds several bits and is not taken for a Boolean.
    if (has("BOOL") || name == "BIT") return ColumnType{ftBoolean, 0};
    if (has("INT")) return ColumnType{ftInteger, 0};
    if (has("CHAR"))
        return ColumnType{has("NCHAR") || has("NVARCHAR") ? ftWideString : ftString, DeclaredSize(name)};
    if (has("CLOB") || has("MEMO") || has("LONGTEXT")) return ColumnType{ftMemo, 0};
    // LONGTEXT was caught above as a memo; a plain TEXT column becomes an ordinary string field
    // with the default size.
    if (has("TEXT")) return ColumnType{ftString, 255};
    if (has("BLOB") || has("BINARY") || has("IMAGE") || has("BYTEA")) return ColumnType{ftBlob, 0};
    if (has("GRAPHIC") || has("PICTURE")) return ColumnType{ftGraphic, 0};
    if (has("MONEY") || has("CURRENCY")) return ColumnType{ftCurrency, 0};
    // Precision and scale are not kept: "DECIMAL(10,2)" gives the same type as "DECIMAL".
    if (has("DEC") || has("NUMERIC")) return ColumnType{ftBCD, 0};
    if (has("REAL") || has("FLOA") || has("DOUB")) return ColumnType{ftFloat, 0};
    return std::nullopt;
}

ColumnType TypeOfMeta(const QSqlField& field) {
    switch (field.metaType().id()) {
    case QMetaType::Bool:
        return {ftBoolean, 0};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
        return {ftInteger, 0};
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return {ftLargeint, 0};
    case QMetaType::Double:
    case QMetaType::Float:
        return {ftFloat, 0};
    case QMetaType::QDate:
        return {ftDate, 0};
    case QMetaType::QTime:
        return {ftTime, 0};
    case QMetaType::QDateTime:
        return {ftDateTime, 0};
    case QMetaType::QByteArray:
        return {ftBlob, 0};
    default:
        // The driver reports a length of zero or less when it does not know one; 255 then matches
        // the default for declared types.
        return {ftString, field.length() > 0 ? field.length() : 255};
    }
}

// --- reading ---------------------------------------------------------------------------------

ColumnReader ReaderFor(TFieldType type) {
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        return ReadInteger;
    case ftLargeint:
        return ReadLargeint;
    case ftFloat:
    case ftCurrency:
        // ftCurrency is read as a double; only the BCD types below become Currency amounts.
        return ReadFloat;
    case ftBCD:
    case ftFMTBcd:
        return ReadBCD;
    case ftBoolean:
        return ReadBoolean;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return ReadDate;
    default:
        // A memo counts as a blob type but holds text, so it needs the code page conversion that
        // real binary data must be spared.
        return IsBlobFieldType(type) && type != ftMemo ? ReadBytes : ReadText;
    }
}

std::optional<TDateTime> ParseSqlDateTime(QStringView text) {
    text = text.trimmed();
    qsizetype pos = 0;
    // The size is tested first, which keeps text[4] within the text. "12:30:00.123" is long enough
    // for a date but has a digit at that place, so it is read as a time. "2024-1-5" is too short,
    // is tried as a time and fails.
    if (text.size() < 10 || text[4] != u'-') return ParseTime(text, 0);
    int year, month, day;
    if (!ReadDigits(text, pos, 4, year) || !Expect(text, pos, u'-') || !ReadDigits(text, pos, 2, month) ||
        !Expect(text, pos, u'-') || !ReadDigits(text, pos, 2, day))
        return std::nullopt;
    TDateTime date;
    if (!TryEncodeDate(year, month, day, date)) return std::nullopt;
    // A day alone means midnight of that day.
    if (pos == text.size()) return date;
    if (text[pos] != u' ' && text[pos] != u'T') return std::nullopt;
    std::optional<TDateTime> time = ParseTime(text, pos + 1);
    if (!time) return std::nullopt;
    return Combine(date, *time);
}

QString SqlDateText(TDateTime value, TFieldType type) {
    uint16_t year, month, day, hour, minute, second, ms;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, ms);
    QString date = QString::asprintf("%04u-%02u-%02u", year, month, day);
    QString time = QString::asprintf("%02u:%02u:%02u", hour, minute, second);
    if (ms != 0) time += QString::asprintf(".%03u", ms);
    bool wholeDay = hour == 0 && minute == 0 && second == 0 && ms == 0;
    if (type == ftTime) return time;
    // With no particular type given, midnight of 1 May 2024 becomes "2024-05-01"; with ftDateTime
    // it is "2024-05-01 00:00:00", so that every value of such a column has the same form.
    if (type == ftDate || (wholeDay && type != ftDateTime && type != ftTimeStamp)) return date;
    return date + u' ' + time;
}

// --- binding ---------------------------------------------------------------------------------

QVariant ToDriverValue(const Variant& value, TFieldType type, bool datesAsText) {
    // An invalid QVariant is bound as SQL NULL.
    if (value.IsEmptyOrNull()) return QVariant();
    if (value.IsArray()) {
        const std::vector<uint8_t>& bytes = value.Bytes();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    // A string meant for a binary column goes out byte for byte; reaching the end of this function
    // instead, it would be converted from code page 936 and changed.
    if (IsBlobFieldType(type) && type != ftMemo) {
        AnsiString bytes = value.AsString();
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    }
    // From here the Variant's own type decides; the field type only shapes dates.
    switch (value.VarType()) {
    case varBoolean:
        return value.AsBoolean();
    case varDate: {
        TDateTime when = value.AsDate();
        if (datesAsText) return SqlDateText(when, type);
        uint16_t y, m, d, h, n, s, ms;
        DecodeDate(when, y, m, d);
        DecodeTime(when, h, n, s, ms);
        if (type == ftDate) return QDate(y, m, d);
        if (type == ftTime) return QTime(h, n, s, ms);
        return QDateTime(QDate(y, m, d), QTime(h, n, s, ms));
    }
    case varSingle:
    case varDouble:
    case varCurrency:
        return value.AsDouble();
    default:
        break;
    }
    if (value.IsOrdinal()) return qlonglong(value.AsInt64());
    return cp936::ToUnicode(value.AsString());
}

AnsiString SqlErrorText(const QSqlError& error, const QString& database) {
    const QString native = error.nativeErrorCode();
    bool numeric = false;
    // Extended codes carry the primary one in their low byte: 2067, a violated UNIQUE constraint,
    // gives 19. A code that is not a number, such as PostgreSQL's "42P01", leaves `numeric` false
    // and matches no entry.
    const int code = native.toInt(&numeric) & 0xFF; // SQLite's primary result code
    // SQLite's primary result codes and what they mean for the user.
    static const std::pair<int, const char*> said[] = {
        {1, rtltext::DbStatement},     // SQLITE_ERROR: bad SQL, or a table or column not there
        {3, rtltext::DbPermission},    // SQLITE_PERM
        {5, rtltext::DbBusy},          // SQLITE_BUSY
        {6, rtltext::DbBusy},          // SQLITE_LOCKED
        {8, rtltext::DbReadOnlyFile},  // SQLITE_READONLY
        {11, rtltext::DbCorrupt},      // SQLITE_CORRUPT
        {13, rtltext::DbFull},         // SQLITE_FULL
        {14, rtltext::DbCannotOpen},   // SQLITE_CANTOPEN
        {19, rtltext::DbConstraint},   // SQLITE_CONSTRAINT
        {23, rtltext::DbPermission},   // SQLITE_AUTH
        {26, rtltext::DbNotADatabase}, // SQLITE_NOTADB
    };
    const char* what = rtltext::DbOther;
    for (const auto& [number, text] : said)
        if (numeric && code == number) what = text;
    // Only when the code said nothing does the broader error type of QtSql choose the words.
    if (what == rtltext::DbOther) {
        if (error.type() == QSqlError::ConnectionError)
            what = rtltext::DbConnection;
        else if (error.type() == QSqlError::StatementError)
            what = rtltext::DbStatement;
    }
    QString name = database;
    // A "file:" URI is shown as the plain path, without options such as "?mode=ro".
    if (name.startsWith("file:", Qt::CaseInsensitive)) name = QUrl(name).toLocalFile();
    AnsiString text = name.isEmpty()
                          ? KXRtlText(rtltext::DbFailed, {KXRtlText(what)})
                          : KXRtlText(rtltext::DbFailedNamed, {cp936::FromUnicode(name), KXRtlText(what)});
    const AnsiString detail = KXCleanDetail(cp936::FromUnicode(error.text()));
    if (!detail.empty()) text += "\n" + KXRtlText(rtltext::DetailLine) + detail;
    return text;
}
