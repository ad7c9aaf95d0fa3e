/*
 * Turns connection strings into driver settings, and statements with named parameters into ones
 * with positional "?" marks. ParseConnectionString splits its text with ConnectionStringKeys,
 * picks the driver from the provider and converts the settings from code page 936 to Unicode;
 * ResolveDataLink gets such a text out of a data link file. RewriteStatement walks a statement
 * piece by piece, with the end of a piece found by CommentEnd, NameEnd or PlainEnd; the end used
 * must lie past the start, or the walk would stand still.
 */
#include "platform/db/sql_text.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/db/db_texts.h"
#include "platform/rtl/rtl_texts.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// --- connection strings ----------------------------------------------------------------------

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A value enclosed in `quote` starting at `i`; a doubled quote inside stands for one. `i` ends
// after the closing quote.
AnsiString ReadQuotedValue(std::string_view text, size_t& i, char quote) {
    AnsiString value;
    for (++i; i < text.size(); ++i) {
        if (text[i] != quote) {
            value += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == quote) {
            value += quote;
            ++i;
        } else {
            ++i;
            break;
        }
    }
    return value;
}

// Leaves `i` at the ";" after the value or at the end of the text. Quoted and braced values may
// hold a ";" and keep their blanks, and what stands between the closing mark and the next ";" is
// dropped; a plain value is trimmed.
AnsiString ReadValue(std::string_view text, size_t& i) {
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        AnsiString value = ReadQuotedValue(text, i, text[i]);
        i = std::min(text.find(';', i), text.size());
        return value;
    }
    if (i < text.size() && text[i] == '{') {
        size_t close = std::min(text.find('}', i), text.size());
        AnsiString value(text.substr(i + 1, close - i - 1));
        i = std::min(text.find(';', close), text.size());
        return value;
    }
    size_t end = std::min(text.find(';', i), text.size());
    AnsiString value = Trim(text.substr(i, end - i));
    i = end;
    return value;
}

bool Contains(std::string_view text, std::string_view part) {
    return UpperCase(text).find(UpperCase(part)) != AnsiString::npos;
}

// ADO's Mode is a list such as "Read|Share Deny None"; only "Read" alone promises no writes.
bool ModeIsReadOnly(std::string_view mode) {
    while (!mode.empty()) {
        size_t end = std::min(mode.find('|'), mode.size());
        if (AnsiSameText(Trim(mode.substr(0, end)), "Read")) return true;
        mode = end < mode.size() ? mode.substr(end + 1) : std::string_view();
    }
    return false;
}

// --- statements ------------------------------------------------------------------------------

bool IsNameStart(char c) {
    // Bytes from 0x80 up count as letters, which lets names hold double-byte characters. The cast
    // keeps isalpha from getting a negative value.
    auto b = static_cast<unsigned char>(c);
    return std::isalpha(b) || c == '_' || b >= 0x80;
}

bool IsNameByte(char c) {
    return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

// The length of the character at `i`: two for a double-byte character, whose trail byte may
// look like a quote, a backslash or a letter and must never be read on its own.
size_t CharLength(std::string_view sql, size_t i) {
    return IsLeadByte(sql[i]) && i + 1 < sql.size() ? 2 : 1;
}

// Just past the quoted text opening at `start`; the statement's end when it is unterminated.
// A doubled quote closes and reopens, which reads the same.
size_t QuotedEnd(std::string_view sql, size_t start, bool backslashEscapes) {
    char quote = sql[start];
    for (size_t i = start + 1; i < sql.size(); i += CharLength(sql, i)) {
        if (backslashEscapes && sql[i] == '\\')
            ++i;
        else if (sql[i] == quote)
            return i + 1;
    }
    return sql.size();
}

// PostgreSQL's E'...' strings take backslash escapes.
bool IsEscapeString(std::string_view sql, size_t quote) {
    // The E must stand alone: in nameE'...' the byte before it belongs to a name, and the text is
    // read without escapes.
    return quote > 0 && (sql[quote - 1] == 'E' || sql[quote - 1] == 'e') &&
           (quote < 2 || !IsNameByte(sql[quote - 2]));
}

// PostgreSQL's $tag$...$tag$ quoting (function bodies); `start` when the "$" opens none.
size_t DollarQuotedEnd(std::string_view sql, size_t start) {
    // A "$" inside a name opens nothing. Further down "$1" is turned away for its digit, "$$"
    // counts as an empty tag, and for "$f$" the tag with both its signs is what the closing search
    // looks for.
    if (start > 0 && (IsNameByte(sql[start - 1]) || sql[start - 1] == '$')) return start;
    size_t i = start + 1;
    if (i < sql.size() && !IsNameStart(sql[i]) && sql[i] != '$') return start;
    while (i < sql.size() && IsNameByte(sql[i]))
        ++i;
    if (i >= sql.size() || sql[i] != '$') return start;
    std::string_view tag = sql.substr(start, i - start + 1);
    size_t close = sql.find(tag, i + 1);
    return close == std::string_view::npos ? sql.size() : close + tag.size();
}

// Steps by whole characters, since a trail byte need not be a name byte and would then cut the
// name short.
size_t NameEnd(std::string_view sql, size_t i) {
    while (i < sql.size() && IsNameByte(sql[i]))
        i += CharLength(sql, i);
    return std::min(i, sql.size());
}

// The end of a comment starting at `i`, or `i` when none starts there. A line comment ends
// before its line break.
size_t CommentEnd(std::string_view sql, size_t i) {
    std::string_view rest = sql.substr(i);
    if (rest.starts_with("--")) return std::min(sql.find('\n', i), sql.size());
    if (!rest.starts_with("/*")) return i;
    size_t close = sql.find("*/", i + 2);
    return close == std::string_view::npos ? sql.size() : close + 2;
}

// The end of the piece that starts at `i` and is copied unchanged: quoted text, a "::" cast
// or a single character.
size_t PlainEnd(std::string_view sql, size_t i) {
    char c = sql[i];
    if (c == '\'') return QuotedEnd(sql, i, IsEscapeString(sql, i));
    if (c == '"' || c == '`') return QuotedEnd(sql, i, false);
    // DollarQuotedEnd answers `i` for a "$" that opens nothing; the max then moves past that one
    // byte.
    if (c == '$') return std::max(DollarQuotedEnd(sql, i), i + 1);
    // Both colons go together; otherwise the second one in "x::int" would start a parameter named
    // int.
    if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') return i + 2;
    return i + CharLength(sql, i);
}

} // namespace

std::map<AnsiString, AnsiString> ConnectionStringKeys(std::string_view text) {
    std::map<AnsiString, AnsiString> keys;
    size_t i = 0;
    while (i < text.size()) {
        AnsiString key;
        for (; i < text.size() && text[i] != ';'; ++i) {
            // A doubled "=" stands for one inside the key: "a==b=c" gives the key A=B with the
            // value c.
            if (text[i] == '=' && !(i + 1 < text.size() && text[i + 1] == '=')) break;
            key += text[i];
            if (text[i] == '=') ++i;
        }
        if (i < text.size() && text[i] == '=') {
            ++i;
            AnsiString value = ReadValue(text, i);
            // The value has been read even when the key is empty, so the walk goes on behind it. A
            // repeated key keeps its last value.
            if (!Trim(key).empty()) keys[UpperCase(Trim(key))] = value;
        }
        ++i; // the ";"
    }
    return keys;
}

ConnectionSettings ParseConnectionString(const AnsiString& text) {
    ConnectionSettings settings;
    if (text.find('=') == AnsiString::npos) {
        settings.Driver = "QSQLITE";
        settings.DatabaseName = cp936::ToUnicode(Trim(text));
        return settings;
    }
    auto keys = ConnectionStringKeys(text);
    // operator[] adds an empty entry for a key the text lacks, so missing and empty read alike.
    // The reference stays valid while later lookups add entries, as a std::map does not move its
    // elements.
    const AnsiString& provider = keys["PROVIDER"];
    // Tested first because a text with DSN or DRIVER may name no provider and would otherwise go
    // to SQLite. The ODBC driver gets the text whole instead of single settings.
    if (Contains(provider, "MSDASQL") || keys.count("DSN") || keys.count("DRIVER")) {
        settings.Driver = "QODBC";
        settings.DatabaseName = cp936::ToUnicode(text);
    } else if (provider.empty() || Contains(provider, "SQLITE")) {
        settings.Driver = "QSQLITE";
        settings.DatabaseName = cp936::ToUnicode(keys["DATA SOURCE"]);
    } else if (Contains(provider, "POSTGRES") || Contains(provider, "PGNP") || Contains(provider, "NPGSQL")) {
        settings.Driver = "QPSQL";
        settings.Host = cp936::ToUnicode(keys["DATA SOURCE"]);
        settings.DatabaseName = cp936::ToUnicode(keys["INITIAL CATALOG"]);
        settings.User = cp936::ToUnicode(keys["USER ID"]);
        settings.Password = cp936::ToUnicode(keys["PASSWORD"]);
        if (!keys["PORT"].empty()) settings.Port = StrToInt(keys["PORT"]);
    } else {
        throw EDatabaseError(KXRtlText(rtltext::DbNoDriver) + "\n" +
                             KXRtlText(dbtext::UnknownProvider, {KXCleanDetail(provider)}));
    }
    if (!keys["CONNECT TIMEOUT"].empty()) settings.ConnectTimeout = StrToInt(keys["CONNECT TIMEOUT"]);
    settings.ReadOnly = ModeIsReadOnly(keys["MODE"]);
    return settings;
}

// "a = :x OR b = :x" becomes "a = ? OR b = ?" with the names x, x: a name is listed once for each
// of its marks, in the order of the marks, so values can be matched by position.
DriverStatement RewriteStatement(std::string_view sql) {
    DriverStatement statement;
    size_t i = 0;
    while (i < sql.size()) {
        size_t end = CommentEnd(sql, i);
        if (end > i) {
            statement.Text += ' ';
        } else if (sql[i] == ':' && i + 1 < sql.size() && IsNameStart(sql[i + 1])) {
            end = NameEnd(sql, i + 1);
            statement.Names.emplace_back(sql.substr(i + 1, end - i - 1));
            statement.Text += '?';
        } else {
            end = PlainEnd(sql, i);
            statement.Text.append(sql.substr(i, end - i));
        }
        i = end;
    }
    return statement;
}

// A text without the prefix comes back unchanged. Otherwise the rest is a path, and the first line
// of that file that is not blank, a ";" comment or the "[oledb]" heading is the result, in code
// page 936 again.
AnsiString ResolveDataLink(const AnsiString& text) {
    static constexpr std::string_view prefix = "FILE NAME=";
    if (std::string_view(text).substr(0, prefix.size()) != prefix) return text;
    const QString path = cp936::ToUnicode(text.substr(prefix.size()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(KXRtlText(rtltext::DbLinkFileOpen, {cp936::FromUnicode(path)}));
    const QByteArray bytes = file.readAll();
    QStringDecoder decode(QStringDecoder::Utf16LE);
    // The content is read as little-endian UTF-16 with or without a byte order mark; a mark is cut
    // off first.
    QString content = decode(bytes.startsWith("\xff\xfe") ? bytes.mid(2) : bytes);
    for (const QString& line : content.split(QRegularExpression("\\r\\n|\\n|\\r"))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.compare("[oledb]", Qt::CaseInsensitive) == 0)
            continue;
        return cp936::FromUnicode(trimmed);
    }
    throw EDatabaseError(KXRtlText(rtltext::DbLinkFileEmpty, {cp936::FromUnicode(path)}));
}
