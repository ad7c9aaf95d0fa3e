/*
 * These routines work on byte strings where a lead byte and the byte after it are one character. A
 * trail byte can have the value of an ASCII letter or of another lead byte, so a byte's kind is
 * known only by walking from the start of the text. SingleByteWalk does this for loops that go
 * byte by byte, CharLengthAt for loops that step by whole characters. The routines share no state,
 * and Delete and Insert alone change a string in place.
 */
#include "platform/rtl/ansi_string.h"

#include <algorithm>

namespace {

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// Walks the bytes of a double-byte string, telling for each whether it is a single-byte character
// (the only kind case folding touches).
class SingleByteWalk {
  public:
    explicit SingleByteWalk(std::string_view s) : FText(s) {}
    // Must be called for each index in rising order from 0, as FNextChar advances only when a
    // character start is asked about. For the bytes 81 41 41 it tells false, false, true: the
    // first call sets FNextChar to 2, so index 1 is passed over as a trail byte. A lead byte that
    // ends the text counts as single.
    bool IsSingleAt(size_t i) {
        if (i != FNextChar) return false; // the trail byte of a double-byte character
        const size_t len = (IsLeadByte(FText[i]) && i + 1 < FText.size()) ? 2 : 1;
        FNextChar = i + len;
        return len == 1;
    }

  private:
    std::string_view FText;
    size_t FNextChar = 0;
};

// The walk reads `s`, not the copy being changed, and `map` replaces one byte by one, so offsets
// in the result match those in `s`.
template <class Map> AnsiString mapAnsi(std::string_view s, Map map) {
    AnsiString out(s);
    SingleByteWalk walk(s);
    for (size_t i = 0; i < out.size(); ++i)
        if (walk.IsSingleAt(i)) out[i] = map(out[i]);
    return out;
}

int sign(int v) {
    return (v > 0) - (v < 0);
}

int compareBytes(std::string_view a, std::string_view b) {
    // std::string_view compares as unsigned char through char_traits<char>::compare (memcmp).
    return sign(a.compare(b));
}

} // namespace

TMbcsByteType ByteType(std::string_view s, int index) {
    if (index < 1 || size_t(index) > s.size()) return mbSingleByte;
    size_t target = size_t(index) - 1;
    size_t i = 0;
    while (i < target) {
        // `i` can't jump over the target unnoticed: a pair that covers it has its trail byte
        // exactly there, which the next line catches.
        int len = CharLengthAt(s, i);
        if (len == 2 && i + 1 == target) return mbTrailByte;
        i += len;
    }
    // A lead byte at the very end of the text has length 1 and is reported as mbSingleByte.
    return CharLengthAt(s, i) == 2 ? mbLeadByte : mbSingleByte;
}

int CharLengthAt(std::string_view s, size_t offset) {
    if (offset >= s.size()) return 0;
    return (IsLeadByte(s[offset]) && offset + 1 < s.size()) ? 2 : 1;
}

AnsiString TruncateBytes(std::string_view s, size_t maxBytes) {
    size_t i = 0;
    while (i < s.size()) {
        size_t len = size_t(CharLengthAt(s, i));
        // For the bytes 41 B0 A1 and a limit of 2, the pair at offset 1 would end at 3, so only
        // the 41 is kept.
        if (i + len > maxBytes) break;
        i += len;
    }
    return AnsiString(s.substr(0, i));
}

AnsiString UpperCase(std::string_view s) {
    AnsiString out(s);
    std::transform(out.begin(), out.end(), out.begin(), upperAscii);
    return out;
}

AnsiString LowerCase(std::string_view s) {
    AnsiString out(s);
    std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
    return out;
}

AnsiString AnsiUpperCase(std::string_view s) {
    return mapAnsi(s, upperAscii);
}
AnsiString AnsiLowerCase(std::string_view s) {
    return mapAnsi(s, lowerAscii);
}

int CompareStr(std::string_view a, std::string_view b) {
    return compareBytes(a, b);
}
int CompareText(std::string_view a, std::string_view b) {
    // Folding ignores character boundaries here, so 81 61 and 81 41 compare equal, while
    // AnsiCompareText tells them apart.
    return compareBytes(UpperCase(a), UpperCase(b));
}
bool SameText(std::string_view a, std::string_view b) {
    // Folding keeps the length, so texts of different sizes are settled without making the folded
    // copies.
    return a.size() == b.size() && CompareText(a, b) == 0;
}
int AnsiCompareStr(std::string_view a, std::string_view b) {
    return compareBytes(a, b);
}
// Compares as the bytes of AnsiUpperCase(a) and AnsiUpperCase(b) would, without making them.
int AnsiCompareText(std::string_view a, std::string_view b) {
    // Each text needs a walk of its own, and both must be asked at every index to stay in step.
    SingleByteWalk walkA(a), walkB(b);
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(walkA.IsSingleAt(i) ? upperAscii(a[i]) : a[i]);
        const auto cb = static_cast<unsigned char>(walkB.IsSingleAt(i) ? upperAscii(b[i]) : b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // The common part is equal, so the longer text is the greater.
    return sign(int(a.size() > b.size()) - int(a.size() < b.size()));
}
bool AnsiSameStr(std::string_view a, std::string_view b) {
    return a == b;
}
bool AnsiSameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Also ends the case of two empty texts, so that a[0] and b[0] below exist.
    if (a == b) return true;
    // Texts that differ in their first character, an ASCII one (never a lead byte), are told
    // apart without walking them: names looked up in a list mostly are.
    const auto a0 = static_cast<unsigned char>(a[0]), b0 = static_cast<unsigned char>(b[0]);
    if (a0 < 0x80 && b0 < 0x80 && upperAscii(char(a0)) != upperAscii(char(b0))) return false;
    return AnsiCompareText(a, b) == 0;
}

AnsiString TrimLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= 32)
        ++i;
    return AnsiString(s.substr(i));
}

AnsiString TrimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= 32)
        --n;
    return AnsiString(s.substr(0, n));
}

// Trimming bytewise from the end can't cut a valid pair, as its trail byte is above 32. The end
// goes first, so a blank text stops with both bounds at 0.
AnsiString Trim(std::string_view s) {
    size_t first = 0, end = s.size();
    while (end > 0 && static_cast<unsigned char>(s[end - 1]) <= 32)
        --end;
    while (first < end && static_cast<unsigned char>(s[first]) <= 32)
        ++first;
    return AnsiString(s.substr(first, end - first));
}

int Pos(std::string_view sub, std::string_view s) {
    return PosEx(sub, s, 1);
}

int PosEx(std::string_view sub, std::string_view s, int offset) {
    if (sub.empty() || offset < 1 || size_t(offset) > s.size()) return 0;
    size_t at = s.find(sub, size_t(offset) - 1);
    return at == std::string_view::npos ? 0 : int(at) + 1;
}

int AnsiPos(std::string_view sub, std::string_view s) {
    if (sub.empty()) return 0;
    // `sub` isn't empty, so `i` is inside the text and each step is at least 1. In B0 41 41 a
    // search for 41 gives 3, where Pos gives 2.
    for (size_t i = 0; i + sub.size() <= s.size(); i += size_t(CharLengthAt(s, i)))
        if (s.compare(i, sub.size(), sub) == 0) return int(i) + 1;
    return 0;
}

AnsiString Copy(std::string_view s, int index, int count) {
    if (index < 1) index = 1;
    if (count <= 0 || size_t(index) > s.size()) return {};
    return AnsiString(s.substr(size_t(index) - 1, size_t(count)));
}

void Delete(AnsiString& s, int index, int count) {
    // Unlike Copy, an index below 1 is not moved to 1: the string stays as it is.
    if (index < 1 || size_t(index) > s.size() || count <= 0) return;
    s.erase(size_t(index) - 1, size_t(count));
}

void Insert(std::string_view sub, AnsiString& s, int index) {
    // An index past the end appends: 9 in a string of two bytes becomes offset 2.
    size_t at = index < 1 ? 0 : std::min(size_t(index) - 1, s.size());
    s.insert(at, sub);
}

AnsiString StringOfChar(char c, int count) {
    return count > 0 ? AnsiString(size_t(count), c) : AnsiString();
}

AnsiString StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                         TReplaceFlags flags) {
    if (oldPattern.empty()) return AnsiString(s);
    const bool ignoreCase = flags & rfIgnoreCase;
    // The search runs over folded copies but the output is cut from `s`; this works because
    // folding keeps every offset.
    const AnsiString hay = ignoreCase ? AnsiUpperCase(s) : AnsiString(s);
    const AnsiString needle = ignoreCase ? AnsiUpperCase(oldPattern) : AnsiString(oldPattern);
    AnsiString out;
    size_t from = 0;
    while (from <= s.size()) {
        size_t at = hay.find(needle, from);
        if (at == AnsiString::npos) break;
        out.append(s.substr(from, at - from)).append(newPattern);
        // The search resumes behind the match, so inserted text is never searched: "a" to "aa"
        // turns "aba" into "aaba" plus "a", and ends.
        from = at + needle.size();
        if (!(flags & rfReplaceAll)) break;
    }
    out.append(s.substr(std::min(from, s.size())));
    return out;
}

AnsiString AnsiQuotedStr(std::string_view s, char quote) {
    AnsiString out(1, quote);
    for (size_t i = 0; i < s.size(); ++i) {
        int len = CharLengthAt(s, i);
        out.append(s.substr(i, size_t(len)));
        // The length test keeps a byte that is half of a pair from being doubled as a quote.
        if (len == 1 && s[i] == quote) out.push_back(quote);
        // The loop's own ++i adds the last byte of the step.
        i += size_t(len) - 1;
    }
    out.push_back(quote);
    return out;
}

AnsiString QuotedStr(std::string_view s) {
    return AnsiQuotedStr(s, '\'');
}

AnsiString AnsiDequotedStr(std::string_view s, char quote) {
    if (s.empty() || s[0] != quote) return AnsiString(s);
    AnsiString out;
    size_t i = 1;
    while (i < s.size()) {
        int len = CharLengthAt(s, i);
        if (len == 1 && s[i] == quote) {
            // A doubled quote gives one quote and the scan goes on; a lone one ends the result,
            // and text after it is dropped. Without a closing quote everything to the end is
            // taken.
            if (i + 1 < s.size() && s[i + 1] == quote) {
                out.push_back(quote);
                i += 2;
                continue;
            }
            break; // closing quote
        }
        out.append(s.substr(i, size_t(len)));
        i += size_t(len);
    }
    return out;
}

AnsiString EscapeControlCharacters(std::string_view s) {
    AnsiString shown;
    for (const char c : s) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            shown += "#" + std::to_string(byte); // a trail byte of code page 936 is never below 0x40
        else
            shown += c;
    }
    return shown;
}
