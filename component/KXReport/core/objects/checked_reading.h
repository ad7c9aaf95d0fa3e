#pragma once
// Readers for the fields of object and page records that refuse to read past the end of the
// stream: a record cut short raises EReadError before anything is allocated for it, and a
// picture record whose end lies beyond the stream is refused before its data is copied.
#include "core/base/picture_record.h"
#include "core/base/stream_io.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace checked {

inline void Require(TStream& stream, int64_t count) {
    if (stream.Size() - stream.Position() < count) throw EReadError("Stream read error");
}

inline uint8_t Byte(TStream& stream) {
    Require(stream, 1);
    return KXReadByte(stream);
}

inline bool Boolean(TStream& stream) {
    Require(stream, 1);
    return KXReadBoolean(stream);
}

inline uint16_t Word(TStream& stream) {
    Require(stream, 2);
    return KXReadWord(stream);
}

inline int32_t Integer(TStream& stream) {
    Require(stream, 4);
    return KXReadInteger(stream);
}

inline uint32_t LongWord(TStream& stream) {
    Require(stream, 4);
    return KXReadLongWord(stream);
}

inline AnsiString String(TStream& stream) {
    const uint16_t length = Word(stream);
    Require(stream, length);
    AnsiString value(length, '\0');
    if (length > 0) stream.ReadBuffer(value.data(), length);
    return value;
}

// Checks that the script event bindings (a word count, then pairs of strings) lie within the
// stream, leaving the stream where it was for the reader of the bindings.
inline void RequireScriptEvents(TStream& stream) {
    const int64_t start = stream.Position();
    const uint16_t count = Word(stream);
    for (int i = 0; i < 2 * count; ++i) {
        const uint16_t length = Word(stream);
        Require(stream, length);
        stream.Seek(length, soCurrent);
    }
    stream.SetPosition(start);
}

// The font record: its name, then 12 bytes of height, style, colour and character set.
inline void Font(TStream& stream, TFont& font) {
    const int64_t start = stream.Position();
    const uint16_t length = Word(stream);
    Require(stream, int64_t(length) + 12);
    stream.SetPosition(start);
    KXReadFont(stream, font);
}

// The picture record, once its stored end position is known to lie within the stream.
inline void Picture(TStream& stream, TPicture& picture) {
    const int64_t start = stream.Position();
    Require(stream, 5);
    KXReadByte(stream);
    const int64_t end = KXReadLongWord(stream);
    if (end > stream.Size()) throw EReadError("Stream read error");
    stream.SetPosition(start);
    KXReadPicture(stream, picture);
}

} // namespace checked
