#pragma once
// Building blocks of a BIFF8 record stream: a little-endian byte buffer for record data and the
// record framing (id, length, data; data over 8224 bytes continues in CONTINUE records).
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/streams.h"

#include <cstdint>
#include <string>

constexpr size_t vynMaxRecordData = 8224;
constexpr uint16_t vynContinueRecord = 0x003C;

class TBiffBuffer {
  public:
    TBiffBuffer& U8(uint8_t v) {
        FData.push_back(char(v));
        return *this;
    }
    TBiffBuffer& U16(uint16_t v) {
        const char bytes[2] = {char(v), char(v >> 8)};
        FData.append(bytes, 2);
        return *this;
    }
    TBiffBuffer& U32(uint32_t v) {
        const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        FData.append(bytes, 4);
        return *this;
    }
    TBiffBuffer& F64(double v);
    TBiffBuffer& Bytes(const void* data, size_t size) {
        FData.append(static_cast<const char*>(data), size);
        return *this;
    }
    TBiffBuffer& Zeros(size_t count) {
        FData.append(count, '\0');
        return *this;
    }
    TBiffBuffer& Chars(std::u16string_view text); // UTF-16 characters, no count
    // "Unicode strings" of the format: a 16-bit (Long) or 8-bit (Short) character count, the
    // flags byte 1 (uncompressed) and the UTF-16 characters.
    TBiffBuffer& LongString(const std::u16string& text);
    TBiffBuffer& ShortString(const std::u16string& text);
    // Overwrites 4 bytes at `offset`.
    void PatchU32(size_t offset, uint32_t v);

    size_t Size() const { return FData.size(); }
    const std::string& Data() const { return FData; }
    void Clear() { FData.clear(); }

  private:
    std::string FData;
};

// Writes one record; data over 8224 bytes is split into CONTINUE records.
void WriteBiffRecord(TStream& stream, uint16_t id, std::string_view data);
inline void WriteBiffRecord(TStream& stream, uint16_t id, const TBiffBuffer& data) {
    WriteBiffRecord(stream, id, std::string_view(data.Data()));
}
// A record whose data is one 16-bit value.
void WriteBiffWord(TStream& stream, uint16_t id, uint16_t value);
