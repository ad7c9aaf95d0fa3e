/*
 * Encodes values as little-endian bytes in a growing buffer and writes finished data to a stream
 * as records of id, size and content. The append methods return the buffer, so calls can be
 * chained.
 */
#include "output/workbook/biff_records.h"

#include <cstring>

TBiffBuffer& TBiffBuffer::F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return U32(uint32_t(bits)).U32(uint32_t(bits >> 32));
}

TBiffBuffer& TBiffBuffer::Chars(std::u16string_view text) {
    const size_t at = FData.size();
    FData.resize(at + 2 * text.size());
    char* out = FData.data() + at;
    for (char16_t c : text) {
        *out++ = char(c);
        *out++ = char(c >> 8);
    }
    return *this;
}

TBiffBuffer& TBiffBuffer::LongString(const std::u16string& text) {
    // The length counts UTF-16 units, so it must fit 16 bits here and 8 bits in ShortString. The
    // byte 1 marks two-byte characters.
    return U16(uint16_t(text.size())).U8(1).Chars(text);
}

TBiffBuffer& TBiffBuffer::ShortString(const std::u16string& text) {
    return U8(uint8_t(text.size())).U8(1).Chars(text);
}

void TBiffBuffer::PatchU32(size_t offset, uint32_t v) {
    // Overwrites in place; the four bytes must already exist.
    for (int i = 0; i < 4; ++i)
        FData[offset + size_t(i)] = char(v >> (8 * i));
}

void WriteBiffRecord(TStream& stream, uint16_t id, std::string_view data) {
    // The body runs at least once, so empty data still yields a header with size 0. Data one byte
    // over vynMaxRecordData gives a full record and a continue record of one byte.
    do {
        const size_t size = std::min(data.size(), vynMaxRecordData);
        const uint8_t header[4] = {uint8_t(id), uint8_t(id >> 8), uint8_t(size), uint8_t(size >> 8)};
        stream.WriteBuffer(header, 4);
        if (size) stream.WriteBuffer(data.data(), int64_t(size));
        data.remove_prefix(size);
        id = vynContinueRecord;
    } while (!data.empty());
}

void WriteBiffWord(TStream& stream, uint16_t id, uint16_t value) {
    const uint8_t data[2] = {uint8_t(value), uint8_t(value >> 8)};
    WriteBiffRecord(stream, id, std::string_view(reinterpret_cast<const char*>(data), 2));
}
