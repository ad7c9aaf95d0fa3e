#include "core/base/picture_record.h"

#include "core/base/stream_io.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/icon.h"
#include "platform/graphics/jpeg.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/rtl_texts.h"

#include <memory>

namespace {

uint8_t KindOf(const TGraphic* graphic) {
    if (!graphic) return kxpkNone;
    if (graphic->InheritsFrom(TMetafile::StaticClassInfo())) return kxpkMetafile;
    if (graphic->InheritsFrom(TIcon::StaticClassInfo())) return kxpkIcon;
    if (graphic->InheritsFrom(TJPEGImage::StaticClassInfo())) return kxpkJPEG;
    return kxpkBitmap;
}

std::unique_ptr<TGraphic> NewGraphic(uint8_t kind) {
    switch (kind) {
    case kxpkBitmap:
        return std::make_unique<TBitmap>();
    case kxpkMetafile:
        return std::make_unique<TMetafile>();
    case kxpkIcon:
        return std::make_unique<TIcon>();
    case kxpkJPEG:
        return std::make_unique<TJPEGImage>();
    default:
        return nullptr;
    }
}

// Reads the end position and checks that it does not point back into the record, which
// would make a reader of consecutive records go round in circles, nor past the stream's end,
// which means the record was cut.
int64_t ReadEndPosition(TStream& stream) {
    const int64_t end = KXReadLongWord(stream);
    if (end < stream.Position() || end > stream.Size()) throw EReadError(KXRtlText(rtltext::StreamRead));
    return end;
}

// Hands the record's data to `load`, then leaves the stream at `end` on every path.
template <class Load> void LoadRecordData(TStream& stream, int64_t end, Load load) {
    try {
        TMemoryStream data;
        if (end > stream.Position()) data.CopyFrom(stream, end - stream.Position());
        data.SetPosition(0);
        load(data);
    } catch (...) {
        stream.SetPosition(end);
        throw;
    }
    stream.SetPosition(end);
}

// Writes a placeholder end position, the graphic's data, then the real end position.
template <class Save> void WriteRecordData(TStream& stream, Save save) {
    const int64_t start = stream.Position();
    KXWriteLongWord(stream, 0);
    save(stream);
    const int64_t end = stream.Position();
    stream.SetPosition(start);
    KXWriteLongWord(stream, uint32_t(end));
    stream.Seek(0, soEnd);
}

} // namespace

void KXReadPicture(TStream& stream, TPicture& picture) {
    const uint8_t kind = KXReadByte(stream);
    const int64_t end = ReadEndPosition(stream);
    const std::unique_ptr<TGraphic> graphic = NewGraphic(kind);
    picture.SetGraphic(graphic.get());
    if (!graphic) {
        stream.SetPosition(end);
        return;
    }
    LoadRecordData(stream, end, [&](TStream& data) { picture.Graphic()->LoadFromStream(data); });
}

void KXWritePicture(TStream& stream, const TPicture& picture) {
    const TGraphic* graphic = picture.Graphic();
    KXWriteByte(stream, KindOf(graphic));
    WriteRecordData(stream, [&](TStream& out) {
        if (graphic) graphic->SaveToStream(out);
    });
}

void KXReadBitmap(TStream& stream, TBitmap& bitmap) {
    const int64_t end = ReadEndPosition(stream);
    if (end == stream.Position()) return;
    LoadRecordData(stream, end, [&](TStream& data) { bitmap.LoadFromStream(data); });
}

void KXWriteBitmap(TStream& stream, const TBitmap& bitmap) {
    WriteRecordData(stream, [&](TStream& out) { bitmap.SaveToStream(out); });
}
