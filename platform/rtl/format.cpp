/*
 * Expands a format string with "%" directives into text, taking the values from a list of variant
 * arguments. Both overloads of Format end in a single-use Formatter, whose Run copies literal text
 * and hands each directive to Convert, which parses it, renders the value and pads it. One cursor
 * in the format and one in the arguments are shared by these steps, so the order of reading
 * decides which argument a part gets. A malformed directive, a missing argument or one of the
 * wrong type raises EConvertError.
 */
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/rtl_texts.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

namespace {

// Widths and precisions are capped so that a stray number cannot ask for gigabytes of blanks.
constexpr int kLargestNumber = 1 << 20;

// One "%..." directive as written.
struct Directive {
    bool LeftJustify = false;
    int Width = -1;
    // -1 means not written and differs from a written 0: "%.0f" asks for no decimals, while "%f"
    // gets the default of 2.
    int Precision = -1;
    char Type = 0;
};

class Formatter {
  public:
    Formatter(std::string_view format, std::span<const TVarRec> args) : FFormat(format), FArgs(args) {}

    AnsiString Run() {
        AnsiString out;
        while (FPos < FFormat.size()) {
            // Searching byte by byte is enough: in code page 936 the second byte of a double-byte
            // character is 0x40 or above, so it cannot be "%" (0x25).
            size_t percent = FFormat.find('%', FPos);
            out.append(FFormat.substr(FPos, std::min(percent, FFormat.size()) - FPos));
            if (percent == std::string_view::npos) break;
            FPos = percent + 1;
            if (FPos < FFormat.size() && FFormat[FPos] == '%') {
                out += '%';
                ++FPos;
            } else {
                out += Convert();
            }
        }
        return out;
    }

  private:
    [[noreturn]] void Invalid() const {
        throw EConvertError(KXRtlText(rtltext::FormatInvalid, {AnsiString(FFormat)}));
    }

    const TVarRec& NextArg() {
        if (FArgIndex >= FArgs.size())
            throw EConvertError(KXRtlText(rtltext::FormatNoArgument, {AnsiString(FFormat)}));
        return FArgs[FArgIndex++];
    }

    int64_t IntegerArg() {
        const TVarRec& arg = NextArg();
        if (const int64_t* v = std::get_if<int64_t>(&arg.Value)) return *v;
        Invalid();
    }

    // Digits, or "*" for a value taken from the arguments; -1 when neither is there.
    int Number() {
        if (FPos < FFormat.size() && FFormat[FPos] == '*') {
            ++FPos;
            // A negative value from the arguments becomes 0, so "*" cannot switch on left
            // justification.
            return int(std::clamp<int64_t>(IntegerArg(), 0, kLargestNumber));
        }
        if (FPos >= FFormat.size() || FFormat[FPos] < '0' || FFormat[FPos] > '9') return -1;
        int value = 0;
        // The cap applies at every digit, so the product cannot overflow an int, and surplus
        // digits are still consumed.
        while (FPos < FFormat.size() && FFormat[FPos] >= '0' && FFormat[FPos] <= '9')
            value = std::min(value * 10 + (FFormat[FPos++] - '0'), kLargestNumber);
        return value;
    }

    Directive Parse() {
        Directive d;
        size_t start = FPos;
        // Leading digits are an argument index only when ":" follows; otherwise the position goes
        // back and they are read again as the width. "%1:5d" has index 1 and width 5, "%5d" only
        // the width. The index moves the cursor for good: after "%0:s" a plain "%s" takes argument
        // 1.
        if (FPos < FFormat.size() && FFormat[FPos] >= '0' && FFormat[FPos] <= '9') {
            int index = Number();
            if (FPos < FFormat.size() && FFormat[FPos] == ':')
                FArgIndex = size_t(index), ++FPos;
            else
                FPos = start;
        }
        if (FPos < FFormat.size() && FFormat[FPos] == '-') d.LeftJustify = true, ++FPos;
        d.Width = Number();
        if (FPos < FFormat.size() && FFormat[FPos] == '.') {
            ++FPos;
            // A "." without digits counts as precision 0, so "%.f" equals "%.0f".
            d.Precision = std::max(Number(), 0);
        }
        if (FPos >= FFormat.size()) Invalid();
        d.Type = FFormat[FPos++];
        return d;
    }

    AnsiString Convert() {
        Directive d = Parse();
        AnsiString text = Value(d);
        // Width counts bytes, so a double-byte character fills two; a longer text is never cut.
        if (d.Width > int(text.size())) {
            AnsiString pad(size_t(d.Width) - text.size(), ' ');
            text = d.LeftJustify ? text + pad : pad + text;
        }
        return text;
    }

    AnsiString Value(const Directive& d) {
        switch (d.Type) {
        case 'd':
        case 'D':
            return Decimal(IntegerArg(), d.Precision);
        case 'u':
        case 'U':
            return ZeroPadded(std::to_string(Unsigned(IntegerArg())), d.Precision);
        case 'x':
        case 'X':
            return Hex(Unsigned(IntegerArg()), d.Precision, d.Type == 'x');
        case 'p':
        case 'P':
            return Pointer();
        case 's':
        case 'S':
            return String(d.Precision);
        default:
            return Float(d);
        }
    }

    // A negative value of the 32-bit range stands for its 32-bit pattern, as an Integer argument
    // did; other negative values for their 64-bit pattern.
    static uint64_t Unsigned(int64_t v) {
        // For example, -1 becomes 4294967295, or "FFFFFFFF" in hex, rather than sixteen F digits.
        if (v < 0 && v >= INT32_MIN) return uint32_t(int32_t(v));
        return uint64_t(v);
    }

    // Precision is a minimum here: "42" with 5 becomes "00042", longer digits stay whole and -1
    // adds nothing.
    static AnsiString ZeroPadded(AnsiString digits, int precision) {
        if (precision > int(digits.size())) digits.insert(0, size_t(precision) - digits.size(), '0');
        return digits;
    }

    static AnsiString Decimal(int64_t v, int precision) {
        // Negating as unsigned also works for the lowest int64_t, whose magnitude does not fit the
        // signed type. The sign is added after the padding, so -42 with precision 5 gives
        // "-00042".
        uint64_t magnitude = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
        return (v < 0 ? "-" : "") + ZeroPadded(std::to_string(magnitude), precision);
    }

    static AnsiString Hex(uint64_t v, int precision, bool lowerCase) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, lowerCase ? "%llx" : "%llX", static_cast<unsigned long long>(v));
        return ZeroPadded(buffer, precision);
    }

    AnsiString Pointer() {
        const TVarRec& arg = NextArg();
        const void* const* p = std::get_if<const void*>(&arg.Value);
        if (p == nullptr) Invalid();
        return Hex(reinterpret_cast<uintptr_t>(*p), int(sizeof(void*) * 2), false);
    }

    AnsiString String(int precision) {
        const TVarRec& arg = NextArg();
        const AnsiString* s = std::get_if<AnsiString>(&arg.Value);
        if (s == nullptr) Invalid();
        // For strings the precision is an upper limit in bytes, not a minimum as for integers.
        return precision >= 0 ? TruncateBytes(*s, size_t(precision)) : *s;
    }

    AnsiString Float(const Directive& d) {
        const double* v = nullptr;
        // Bit 0x20 folds upper case to lower. An unknown type leaves v null and is refused, and so
        // is an integer argument, which is not converted to double.
        char type = char(d.Type | 0x20);
        if (type == 'e' || type == 'f' || type == 'g' || type == 'n' || type == 'm')
            v = std::get_if<double>(&NextArg().Value);
        if (v == nullptr) Invalid();
        constexpr int kPrecision = 15;
        switch (type) {
        case 'e':
            return FloatToStrF(*v, ffExponent, d.Precision < 0 ? kPrecision : d.Precision, 3);
        case 'g':
            return FloatToStrF(*v, ffGeneral, d.Precision < 0 ? kPrecision : d.Precision, 0);
        case 'f':
            return FloatToStrF(*v, ffFixed, kPrecision, d.Precision < 0 ? 2 : d.Precision);
        case 'n':
            return FloatToStrF(*v, ffNumber, kPrecision, d.Precision < 0 ? 2 : d.Precision);
        default:
            return FloatToStrF(*v, ffCurrency, kPrecision,
                               d.Precision < 0 ? FormatSettings().CurrencyDecimals : d.Precision);
        }
    }

    // Only views are held, so the caller's text and arguments must outlive the Formatter.
    std::string_view FFormat;
    std::span<const TVarRec> FArgs;
    size_t FPos = 0;
    size_t FArgIndex = 0;
};

} // namespace

AnsiString Format(std::string_view format, std::span<const TVarRec> args) {
    return Formatter(format, args).Run();
}

AnsiString Format(std::string_view format, std::initializer_list<TVarRec> args) {
    return Format(format, std::span<const TVarRec>(args.begin(), args.size()));
}
