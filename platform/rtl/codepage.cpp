#include "platform/rtl/codepage.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace {

// One conversion descriptor per direction and thread; iconv_open is too slow to call per string.
class Converter {
  public:
    Converter(const char* to, const char* from) : FHandle(iconv_open(to, from)) {
        if (FHandle == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(FHandle); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as it can; returns false at the first byte it cannot convert, with
    // `in`/`inLeft` pointing at it.
    bool Run(const char*& in, size_t& inLeft, std::string& out) {
        iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        char buffer[1024];
        while (inLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t rc = iconv(FHandle, const_cast<char**>(&in), &inLeft, &dst, &dstLeft);
            out.append(buffer, size_t(dst - buffer));
            if (rc == size_t(-1) && errno != E2BIG) return false;
        }
        return true;
    }

  private:
    iconv_t FHandle;
};

Converter& decoder() {
    thread_local Converter c("UTF-16LE", "CP936");
    return c;
}

Converter& encoder() {
    thread_local Converter c("CP936", "UTF-16LE");
    return c;
}

std::u16string fromLittleEndianBytes(const std::string& bytes) {
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8));
    return out;
}

void appendLittleEndian(std::string& bytes, char16_t c) {
    bytes.push_back(char(c & 0xFF));
    bytes.push_back(char(c >> 8));
}

} // namespace

namespace cp936 {

std::u16string ToUtf16(std::string_view ansi) {
    std::string utf16;
    const char* in = ansi.data();
    size_t left = ansi.size();
    while (!decoder().Run(in, left, utf16)) {
        // An invalid or incomplete sequence: one "?" for the character it should have been.
        size_t skip = (IsLeadByte(*in) && left > 1) ? 2 : 1;
        appendLittleEndian(utf16, u'?');
        in += skip;
        left -= skip;
    }
    return fromLittleEndianBytes(utf16);
}

AnsiString FromUtf16(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text)
        appendLittleEndian(bytes, c);
    AnsiString out;
    const char* in = bytes.data();
    size_t left = bytes.size();
    while (!encoder().Run(in, left, out)) {
        // A character outside the code page (a surrogate pair counts as one).
        char16_t c = char16_t(uint8_t(in[0]) | (uint8_t(in[1]) << 8));
        size_t skip = (c >= 0xD800 && c < 0xDC00 && left >= 4) ? 4 : 2;
        out.push_back('?');
        in += skip;
        left -= skip;
    }
    return out;
}

QString ToUnicode(std::string_view ansi) {
    std::u16string u = ToUtf16(ansi);
    return QString::fromUtf16(u.data(), qsizetype(u.size()));
}

AnsiString FromUnicode(const QString& text) {
    return FromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
}

std::string ToUtf8(std::string_view ansi) {
    return ToUnicode(ansi).toStdString();
}

AnsiString FromUtf8(std::string_view utf8) {
    return FromUnicode(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

} // namespace cp936
