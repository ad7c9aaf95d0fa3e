#pragma once
// The stored picture and bitmap records of pages, prepared-report files, picture objects and
// dialog controls. Each record carries the absolute stream position of its end, so a reader
// that cannot make sense of the graphic still leaves the stream at the next record.
#include <cstdint>

class TBitmap;
class TPicture;
class TStream;

// The kind byte of a picture record.
enum : uint8_t {
    kxpkNone = 0,
    kxpkBitmap = 1,
    kxpkMetafile = 2,
    kxpkIcon = 3,
    kxpkJPEG = 4,
};

// The picture takes a new graphic of the stored kind (none for kind 0 or an unknown kind),
// which loads itself from the record's data. The stream ends at the record's end even when
// the graphic raises. An end position before the data raises EReadError.
void KXReadPicture(TStream& stream, TPicture& picture);
// A graphic of a class without a kind of its own is written as a bitmap record.
void KXWritePicture(TStream& stream, const TPicture& picture);
// Loads the bitmap only when the record holds data; positioned like KXReadPicture.
void KXReadBitmap(TStream& stream, TBitmap& bitmap);
void KXWriteBitmap(TStream& stream, const TBitmap& bitmap);
