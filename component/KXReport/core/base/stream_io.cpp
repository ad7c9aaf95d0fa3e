/*
 * Reads and writes the numbers, texts, line lists and fonts that stored formats are built from, as
 * raw little-endian bytes. A single string has a 16-bit length before its bytes, a line list a
 * 32-bit one, and both readers check that length against the rest of the stream before allocating.
 * KXWriteString refuses a string that does not fit without knowing whose it is; code that knows
 * the owner can hand the error to KXRaiseTextTooLong, which searches the owner's properties for
 * the text and raises a message with names.
 */
#include "core/base/stream_io.h"

#include "core/base/resource_manager.h"
#include "core/base/text_too_long.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/typinfo.h"
#include "platform/rtl/rtl_texts.h"

#include <cstring>

namespace {

constexpr int TextTooLongText = 47665; // "%s: 有一段 %d 字节的文字，超过了能保存的 65535 字节，没有保存"

// A stream that ends inside a value raises the stream's read error: a value filled up with
// zeros would load a cut file as a plausible but wrong one.
template <class T> T readValue(TStream& stream) {
    uint8_t bytes[sizeof(T)];
    stream.ReadBuffer(bytes, sizeof(T));
    T value;
    std::memcpy(&value, bytes, sizeof(T)); // the engine's formats and this machine are little-endian
    return value;
}

template <class T> void writeValue(TStream& stream, T value) {
    stream.WriteBuffer(&value, sizeof(T));
}

struct StyleBit {
    TFontStyle Style;
    uint16_t Bit;
};
// These bits are part of the stored font, and both conversions use this one table: bold italic is
// 1 + 2 = 3. Changing a value would misread fonts already saved.
constexpr StyleBit kStyleBits[] = {{fsItalic, 1}, {fsBold, 2}, {fsUnderline, 4}, {fsStrikeOut, 8}};

// The bytes of a stored length, read whole; a length beyond the stream's end raises before
// anything is allocated.
AnsiString readBytes(TStream& stream, int64_t length) {
    KXRequireBytes(stream, length);
    AnsiString bytes(size_t(length), '\0');
    stream.ReadBuffer(bytes.data(), length);
    return bytes;
}

} // namespace

// With 10 bytes in the stream and the position at 4, a count of 6 passes and 7 raises. Zero and
// negative counts pass, so a caller with a signed length must deal with negative values itself, as
// KXReadLines does.
void KXRequireBytes(TStream& stream, int64_t count) {
    if (count > 0 && count > stream.Size() - stream.Position()) throw EReadError(KXRtlText(rtltext::StreamRead));
}

AnsiString KXReadString(TStream& stream) {
    return readBytes(stream, KXReadWord(stream));
}

// The owner is unknown at this point, so "?" stands in for its name. Length keeps the refused
// size, by which KXRaiseTextTooLong finds the property.
EKXStringTooLong::EKXStringTooLong(size_t length)
    : EWriteError(Format(KXLoadText(TextTooLongText), {AnsiString("?"), int64_t(length)})), Length(length) {}

namespace {

constexpr int PropertyTooLongText = 47664;

// Properties that are neither strings nor string lists count as 0 and so cannot match a refused
// length, which is above 65535.
size_t TextLength(TObject& owner, const TPropInfo& prop) {
    switch (prop.PropType->Kind) {
    case tkString:
    case tkLString:
    case tkWString:
        return GetStrProp(owner, prop).size();
    case tkClass:
        if (auto* lines = dynamic_cast<TStrings*>(GetObjectProp(owner, prop))) return lines->Text().size();
        return 0;
    default:
        return 0;
    }
}

// The published property whose text has the length that was refused (a list's text may carry
// a last line end more); empty when none does.
AnsiString LongProperty(TObject& owner, size_t length) {
    for (const TPropInfo* prop : GetPropList(owner, tkProperties, false)) {
        size_t size = 0;
        // A getter that raises must not replace the error being reported; its property counts as
        // length 0 and the search goes on.
        try {
            size = TextLength(owner, *prop);
        } catch (const Exception&) {
        }
        // A list written without its final line end as 70000 bytes has a Text of 70002, hence the
        // margin of two. The first match in property order is returned.
        if (size >= length && size <= length + 2) return prop->Name;
    }
    return {};
}

} // namespace

// Never returns normally. Both branches raise a plain EWriteError, so an outer handler for
// EKXStringTooLong does not catch the finished message and name it again.
void KXRaiseTextTooLong(TObject& owner, const AnsiString& name, const EKXStringTooLong& error) {
    const AnsiString property = LongProperty(owner, error.Length);
    if (property.empty())
        throw EWriteError(Format(KXLoadText(TextTooLongText), {name, int64_t(error.Length)}));
    throw EWriteError(Format(KXLoadText(PropertyTooLongText), {name, property, int64_t(error.Length)}));
}

void KXWriteString(TStream& stream, std::string_view value) {
    // 65535 bytes still fit, while 65536 would wrap to a stored length of 0. The check precedes
    // the first write, so a refused string leaves the stream unchanged.
    if (value.size() > 0xFFFF) throw EKXStringTooLong(value.size());
    KXWriteWord(stream, uint16_t(value.size()));
    if (!value.empty()) stream.WriteBuffer(value.data(), int64_t(value.size()));
}

uint8_t KXReadByte(TStream& stream) {
    return readValue<uint8_t>(stream);
}
void KXWriteByte(TStream& stream, uint8_t value) {
    writeValue(stream, value);
}
// Any non-zero byte reads as true, though KXWriteBoolean writes only 0 or 1.
bool KXReadBoolean(TStream& stream) {
    return readValue<uint8_t>(stream) != 0;
}
void KXWriteBoolean(TStream& stream, bool value) {
    writeValue<uint8_t>(stream, value ? 1 : 0);
}
uint16_t KXReadWord(TStream& stream) {
    return readValue<uint16_t>(stream);
}
void KXWriteWord(TStream& stream, uint16_t value) {
    writeValue(stream, value);
}
int32_t KXReadInteger(TStream& stream) {
    return readValue<int32_t>(stream);
}
void KXWriteInteger(TStream& stream, int32_t value) {
    writeValue(stream, value);
}
uint32_t KXReadLongWord(TStream& stream) {
    return readValue<uint32_t>(stream);
}
void KXWriteLongWord(TStream& stream, uint32_t value) {
    writeValue(stream, value);
}
float KXReadSingle(TStream& stream) {
    return readValue<float>(stream);
}
void KXWriteSingle(TStream& stream, float value) {
    writeValue(stream, value);
}

// The old lines go before anything is read, so a read error leaves the list empty, as does a zero
// or negative length.
void KXReadLines(TStream& stream, TStrings& list) {
    list.Clear();
    const int32_t length = KXReadInteger(stream);
    if (length > 0) list.SetText(readBytes(stream, length));
}

// Each line gets a line end, the last included: "a" and "bc" are stored with length 3 + 4 = 7. One
// empty line is stored as 2 bytes and so differs from an empty list, which is 0.
void KXWriteLines(TStream& stream, const TStrings& list) {
    AnsiString text;
    for (int i = 0; i < list.Count(); ++i)
        text.append(list.Strings(i)).append("\r\n");
    KXWriteInteger(stream, int32_t(text.size()));
    if (!text.empty()) stream.WriteBuffer(text.data(), int64_t(text.size()));
}

// The fields are read in the order KXWriteFont writes them; a change to one needs the same change
// in the other.
void KXReadFont(TStream& stream, TFont& font) {
    font.SetName(KXReadString(stream));
    int32_t height = KXReadInteger(stream);
    // The sign tells the unit: -16 is set as a height, while 12 is taken as a point size.
    if (height < 0)
        font.SetHeight(height);
    else
        font.SetSize(height);
    font.SetStyle(KXIntToFontStyles(KXReadWord(stream)));
    font.SetColor(KXReadInteger(stream));
    font.SetCharset(TFontCharset(KXReadWord(stream) & 0xFF));
}

void KXWriteFont(TStream& stream, const TFont& font) {
    KXWriteString(stream, font.Name());
    KXWriteInteger(stream, font.Height());
    KXWriteWord(stream, KXFontStylesToInt(font.Style()));
    KXWriteInteger(stream, font.Color());
    KXWriteWord(stream, font.Charset());
}

// Bits outside the table are ignored: 19 = 16 + 2 + 1 gives bold italic.
TFontStyles KXIntToFontStyles(uint16_t bits) {
    TFontStyles styles;
    for (const StyleBit& entry : kStyleBits)
        if (bits & entry.Bit) styles.Include(entry.Style);
    return styles;
}

uint16_t KXFontStylesToInt(TFontStyles styles) {
    uint16_t bits = 0;
    for (const StyleBit& entry : kStyleBits)
        if (styles.Contains(entry.Style)) bits |= entry.Bit;
    return bits;
}
