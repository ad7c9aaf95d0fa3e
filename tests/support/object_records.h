#pragma once
// The object records of a report stream our writer made, found by their framing, for tests that
// damage one record: where each begins and where its stored end position says the next begins.
#include "core/base/object_factory.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct ObjectRecord {
    size_t Start;
    size_t End;
};

// In stream order: the first is the first type code after the page records followed by one of
// our class names; each next one begins at the end position before it.
inline std::vector<ObjectRecord> ObjectRecords(const std::string& bytes) {
    const auto longAt = [&](size_t at) {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    const auto nameLength = [&](size_t at) { return uint8_t(bytes[at + 1]) | size_t(uint8_t(bytes[at + 2])) << 8; };
    size_t at = longAt(36); // the page-data position
    for (; at + 6 < bytes.size(); ++at)
        if (uint8_t(bytes[at]) <= kxtcAddIn && nameLength(at) > 3 && nameLength(at) < 40 &&
            bytes.compare(at + 3, 3, "TKX") == 0)
            break;
    std::vector<ObjectRecord> records;
    while (at + 7 < bytes.size() && uint8_t(bytes[at]) <= kxtcAddIn) {
        records.push_back({at, longAt(at + 3 + nameLength(at))});
        at = records.back().End;
    }
    return records;
}

// The stream with the last `count` bytes of object record `index` (from 0) repeated after them:
// the record's stored end position then falls `count` bytes short, and every record after it
// lies `count` bytes later than its own end position says.
inline std::string WithRecordTailRepeated(std::string bytes, size_t index, size_t count) {
    const size_t end = ObjectRecords(bytes).at(index).End;
    bytes.insert(end, bytes.substr(end - count, count));
    return bytes;
}
