#pragma once
// The stream primitives every stored format of the engine is built from: little-endian
// integers, one-byte booleans, strings with a 16-bit length, string lists with a 32-bit byte
// length and CR LF after every line, and the font record. A stream that ends inside a value,
// or holds fewer bytes than a stored length asks for, raises EReadError "Stream read error".
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/ansi_string.h"

#include <cstdint>

class TStream;
class TStrings;

// Raises the read error when fewer than `count` bytes are left; readers of stored counts call it
// before they allocate or loop, with the least number of bytes the entries can take.
void KXRequireBytes(TStream& stream, int64_t count);

AnsiString KXReadString(TStream& stream);
// A string longer than 65535 bytes raises EKXStringTooLong (text_too_long.h) before anything
// is written.
void KXWriteString(TStream& stream, std::string_view value);
uint8_t KXReadByte(TStream& stream);
void KXWriteByte(TStream& stream, uint8_t value);
bool KXReadBoolean(TStream& stream);
void KXWriteBoolean(TStream& stream, bool value);
uint16_t KXReadWord(TStream& stream);
void KXWriteWord(TStream& stream, uint16_t value);
int32_t KXReadInteger(TStream& stream);
void KXWriteInteger(TStream& stream, int32_t value);
uint32_t KXReadLongWord(TStream& stream);
void KXWriteLongWord(TStream& stream, uint32_t value);
float KXReadSingle(TStream& stream);
void KXWriteSingle(TStream& stream, float value);
void KXReadLines(TStream& stream, TStrings& list);
void KXWriteLines(TStream& stream, const TStrings& list);
void KXReadFont(TStream& stream, TFont& font);
void KXWriteFont(TStream& stream, const TFont& font);

// The stored style word: bit 0 italic, bit 1 bold, bit 2 underline, bit 3 strike-out.
TFontStyles KXIntToFontStyles(uint16_t bits);
uint16_t KXFontStylesToInt(TFontStyles styles);
