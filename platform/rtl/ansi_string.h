#pragma once
// Byte strings in code page 936, the engine's text type, and the class library's string
// routines over them. Lengths and positions count bytes; positions are 1-based where the
// class library's are. A lead byte (0x81-0xFE) and the byte after it form one character that
// the double-byte aware routines never split.
#include <cstdint>
#include <string>
#include <string_view>

using AnsiString = std::string;

// --- double-byte structure -------------------------------------------------------------------

constexpr bool IsLeadByte(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}
constexpr bool IsLeadByte(char c) {
    return IsLeadByte(static_cast<unsigned char>(c));
}

enum TMbcsByteType { mbSingleByte, mbLeadByte, mbTrailByte };
// The kind of the byte at the 1-based `index`, scanning from the start of `s`.
TMbcsByteType ByteType(std::string_view s, int index);
// Bytes in the character starting at 0-based `offset`: 2 for a lead byte with a byte after it,
// else 1 (0 past the end).
int CharLengthAt(std::string_view s, size_t offset);
// Cuts `s` to at most `maxBytes` bytes without leaving half a double-byte character.
AnsiString TruncateBytes(std::string_view s, size_t maxBytes);

// --- case ------------------------------------------------------------------------------------

// ASCII letters only, byte by byte.
AnsiString UpperCase(std::string_view s);
AnsiString LowerCase(std::string_view s);
// ASCII letters only; both bytes of a double-byte character are left alone, even where the
// trail byte has the code of a letter.
AnsiString AnsiUpperCase(std::string_view s);
AnsiString AnsiLowerCase(std::string_view s);

// --- comparison ------------------------------------------------------------------------------

int CompareStr(std::string_view a, std::string_view b);  // byte-wise, case-sensitive
int CompareText(std::string_view a, std::string_view b); // ASCII case folded
bool SameText(std::string_view a, std::string_view b);
int AnsiCompareStr(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b); // double-byte aware case folding
bool AnsiSameStr(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

// --- editing ---------------------------------------------------------------------------------

// Bytes up to 32 are removed at the ends.
AnsiString Trim(std::string_view s);
// Control characters (below 32, and 127) written as #nn, the way a script writes them, so that
// a message line shows them instead of breaking on them; every other byte is kept.
AnsiString EscapeControlCharacters(std::string_view s);
AnsiString TrimLeft(std::string_view s);
AnsiString TrimRight(std::string_view s);

// 1-based byte position of `sub` in `s`, 0 when absent (not double-byte aware, like the
// class library's Pos).
int Pos(std::string_view sub, std::string_view s);
int PosEx(std::string_view sub, std::string_view s, int offset = 1);
// Like Pos, but a match must start on a character boundary.
int AnsiPos(std::string_view sub, std::string_view s);
// Bytes from the 1-based `index`: index < 1 counts from 1, the count is clipped, an index past
// the end gives an empty string.
AnsiString Copy(std::string_view s, int index, int count);
void Delete(AnsiString& s, int index, int count);
void Insert(std::string_view sub, AnsiString& s, int index);
AnsiString StringOfChar(char c, int count);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = unsigned;
AnsiString StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                         TReplaceFlags flags);

AnsiString QuotedStr(std::string_view s); // 'it''s'
AnsiString AnsiQuotedStr(std::string_view s, char quote);
// Removes the quotes of a quoted string and undoubles embedded quotes; text that does not
// start with `quote` is returned unchanged.
AnsiString AnsiDequotedStr(std::string_view s, char quote);
