#pragma once
// Bytes in and out of streams for the record tests: a fixture file whole, a memory stream filled
// from bytes and rewound, and everything a memory stream holds.
#include "platform/rtl/streams.h"

#include <fstream>
#include <iterator>
#include <string>

// A file below tests/fixtures, e.g. "memo/memo_design_v5.bin"; empty when it is missing.
inline std::string ReadFixtureBytes(const std::string& path) {
    std::ifstream file(std::string(KX_TEST_FIXTURES) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

inline void FillStream(TMemoryStream& stream, const std::string& bytes) {
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
}

inline std::string StreamBytes(TMemoryStream& stream) {
    std::string bytes(size_t(stream.Size()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), stream.Size());
    return bytes;
}
