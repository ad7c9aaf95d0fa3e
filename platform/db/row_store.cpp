/*
 * A row is encoded as a count followed by tagged values, appended to the last block and found
 * again through a place number that packs block and offset. ValueSize, Write, ReadValue and
 * SkipValue share this encoding and must change together: ValueSize reserves exactly the bytes
 * Write fills, and the readers rely on the tags to stay in step. FIds and FPlaces run in parallel,
 * one entry a row. Block bytes and FOthers entries only accumulate until Clear, so replacing or
 * erasing a row frees none.
 */
#include "platform/db/row_store.h"

#include <algorithm>
#include <cstring>

namespace {

// Rows are written into blocks of this size; a larger row gets a block of its own.
constexpr size_t BlockSize = size_t(256) << 10;

// What a value's first byte says it is.
namespace kind {
// ShortText is followed by a one-byte length, LongText by a four-byte one, and Other by a
// four-byte index into FOthers.
enum : uint8_t { Empty, Null, False, True, Integer, Int64, Double, Date, ShortText, LongText, Other };
}

// The bytes a row's value count takes at seven bits a byte: 1 up to 127, 2 from 128 to 16383.
size_t CountSize(size_t count) {
    size_t size = 1;
    for (; count >= 0x80; count >>= 7)
        ++size;
    return size;
}

// The bytes Write will fill for the value, tag included. A 255-byte text takes 257 (tag, one-byte
// length, text), a 256-byte one 261 because its length needs four bytes.
size_t ValueSize(Variant& value) {
    switch (value.VarType()) {
    case varEmpty:
    case varNull:
    case varBoolean:
        return 1;
    case varInteger:
        return 5;
    case varInt64:
    case varDouble:
    case varDate:
        return 9;
    case varString: {
        const size_t length = value.MutableText()->size();
        return length < 256 ? 2 + length : 5 + length;
    }
    default:
        return 5;
    }
}

template <class T> uint8_t* Put(uint8_t* out, T value) {
    // Values start at any byte offset, so they are copied with memcpy; access through a cast
    // pointer would need alignment.
    std::memcpy(out, &value, sizeof value);
    return out + sizeof value;
}

template <class T> T Get(const uint8_t*& in) {
    T value;
    std::memcpy(&value, in, sizeof value);
    in += sizeof value;
    return value;
}

// The low seven bits come first and a byte under 0x80 ends the count, so 0xAC 0x02 gives 44 + (2
// << 7) = 300.
size_t ReadCount(const uint8_t*& in) {
    size_t count = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t byte = *in++;
        count |= size_t(byte & 0x7F) << shift;
        if (byte < 0x80) return count;
    }
}

// One value, moving `in` past it.
Variant ReadValue(const uint8_t*& in, const std::vector<Variant>& others) {
    const uint8_t tag = *in++;
    switch (tag) {
    case kind::Null:
        return Variant::Null();
    case kind::False:
        return Variant(false);
    case kind::True:
        return Variant(true);
    case kind::Integer:
        return Variant(int(Get<int32_t>(in)));
    case kind::Int64:
        return Variant(Get<int64_t>(in));
    case kind::Double:
        return Variant(Get<double>(in));
    case kind::Date:
        return Variant::FromDate(TDateTime(Get<double>(in)));
    case kind::ShortText:
    case kind::LongText: {
        const size_t length = tag == kind::ShortText ? Get<uint8_t>(in) : Get<uint32_t>(in);
        const char* text = reinterpret_cast<const char*>(in);
        in += length;
        return Variant(std::string_view(text, length));
    }
    case kind::Other:
        // The index stays valid because FOthers only grows until Clear, which drops the rows too.
        return others[Get<uint32_t>(in)];
    default:
        return Variant();
    }
}

void SkipValue(const uint8_t*& in) {
    switch (*in++) {
    case kind::Integer:
    case kind::Other:
        in += 4;
        break;
    case kind::Int64:
    case kind::Double:
    case kind::Date:
        in += 8;
        break;
    // `in` stands on the length byte here, so a 5-byte text moves it by 6.
    case kind::ShortText:
        in += 1 + in[0];
        break;
    case kind::LongText: {
        const uint32_t length = Get<uint32_t>(in);
        in += length;
        break;
    }
    default:
        break;
    }
}

} // namespace

uint64_t TRowStore::Write(std::vector<Variant>& values) {
    size_t size = CountSize(values.size());
    for (Variant& value : values)
        size += ValueSize(value);
    // A row never spans blocks. When it does not fit, the rest of the last block stays unused; a
    // row larger than BlockSize fills its own block exactly, so the next row starts another.
    if (FBlocks.empty() || FUsed + size > FBlockSize) {
        FBlockSize = std::max(BlockSize, size);
        FBlocks.push_back(std::make_unique<uint8_t[]>(FBlockSize));
        FUsed = 0;
    }
    // Taken before FUsed moves on. Offset 16 in the second block gives 0x100000010.
    const uint64_t place = (uint64_t(FBlocks.size() - 1) << 32) | FUsed;
    uint8_t* out = FBlocks.back().get() + FUsed;
    FUsed += size;
    for (size_t count = values.size();; count >>= 7) {
        if (count < 0x80) {
            *out++ = uint8_t(count);
            break;
        }
        *out++ = uint8_t(0x80 | (count & 0x7F));
    }
    for (Variant& value : values) {
        switch (value.VarType()) {
        case varEmpty:
            *out++ = kind::Empty;
            break;
        case varNull:
            *out++ = kind::Null;
            break;
        case varBoolean:
            *out++ = value.AsBoolean() ? kind::True : kind::False;
            break;
        case varInteger:
            *out++ = kind::Integer;
            out = Put(out, int32_t(value.AsInteger()));
            break;
        case varInt64:
            *out++ = kind::Int64;
            out = Put(out, value.AsInt64());
            break;
        case varDouble:
            *out++ = kind::Double;
            out = Put(out, value.AsDouble());
            break;
        case varDate:
            *out++ = kind::Date;
            out = Put(out, double(value.AsDate()));
            break;
        case varString: {
            const AnsiString& text = *value.MutableText();
            if (text.size() < 256) {
                *out++ = kind::ShortText;
                out = Put(out, uint8_t(text.size()));
            } else {
                *out++ = kind::LongText;
                out = Put(out, uint32_t(text.size()));
            }
            if (!text.empty()) std::memcpy(out, text.data(), text.size());
            out += text.size();
            break;
        }
        default:
            *out++ = kind::Other;
            out = Put(out, uint32_t(FOthers.size()));
            FOthers.push_back(value);
            break;
        }
    }
    return place;
}

const uint8_t* TRowStore::Bytes(size_t row) const {
    const uint64_t place = FPlaces[row];
    return FBlocks[size_t(place >> 32)].get() + (place & 0xFFFFFFFF);
}

// The bytes are written first, so if Write throws, both lists still pair up. FVersion stays as it
// is, since no earlier row changes.
void TRowStore::Add(int64_t id, std::vector<Variant>& values) {
    const uint64_t place = Write(values);
    FIds.push_back(id);
    FPlaces.push_back(place);
}

// The row's former bytes stay where they were, unused: rows are rarely changed.
void TRowStore::Replace(size_t row, std::vector<Variant>& values) {
    FPlaces[row] = Write(values);
    ++FVersion;
}

void TRowStore::Erase(size_t row) {
    FIds.erase(FIds.begin() + std::ptrdiff_t(row));
    FPlaces.erase(FPlaces.begin() + std::ptrdiff_t(row));
    ++FVersion;
}

void TRowStore::Clear() {
    FIds.clear();
    FIds.shrink_to_fit();
    FPlaces.clear();
    FPlaces.shrink_to_fit();
    FBlocks.clear();
    FBlockSize = FUsed = 0;
    FOthers.clear();
    ++FVersion;
}

void TRowStore::Read(size_t row, std::vector<Variant>& values) const {
    const uint8_t* in = Bytes(row);
    const size_t count = ReadCount(in);
    // The vector keeps its capacity, so reading row after row into the same one need not allocate
    // it anew.
    values.resize(count);
    for (Variant& value : values)
        value = ReadValue(in, FOthers);
}

std::vector<Variant> TRowStore::Row(size_t row) const {
    std::vector<Variant> values;
    Read(row, values);
    return values;
}

// Steps over the values before the wanted one without making Variants of them, so a late column
// costs more than an early one.
Variant TRowStore::Value(size_t row, size_t column) const {
    const uint8_t* in = Bytes(row);
    const size_t count = ReadCount(in);
    if (column >= count) return Variant::Null();
    for (size_t i = 0; i < column; ++i)
        SkipValue(in);
    return ReadValue(in, FOthers);
}
