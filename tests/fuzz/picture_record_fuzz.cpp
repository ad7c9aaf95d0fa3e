// The picture and bitmap records, and the graphics they carry: the input is read as a record
// itself, and wrapped as the data of a record of every graphic kind, each graphic drawn once.
#include "core/base/picture_record.h"
#include "core/base/stream_io.h"
#include "fuzz_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/picture.h"

#include <QImage>

namespace {

void Draw(const TGraphic* graphic) {
    QImage image(32, 32, QImage::Format_RGB32);
    TCanvas canvas(&image);
    canvas.StretchDraw(TRect{0, 0, 32, 32}, graphic);
}

void ReadPicture(TStream& stream) {
    TPicture picture;
    KXReadPicture(stream, picture);
    Draw(picture.Graphic());
    TMemoryStream written;
    KXWritePicture(written, picture);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadInput(data, size, ReadPicture);
    ReadInput(data, size, [](TStream& stream) {
        TBitmap bitmap;
        KXReadBitmap(stream, bitmap);
        Draw(&bitmap);
    });
    for (uint8_t kind : {kxpkBitmap, kxpkMetafile, kxpkIcon, kxpkJPEG}) {
        TMemoryStream record;
        KXWriteByte(record, kind);
        KXWriteLongWord(record, uint32_t(5 + size));
        if (size > 0) record.WriteBuffer(data, int64_t(size));
        ReadInput(static_cast<const uint8_t*>(record.Memory()), size_t(record.Size()), ReadPicture);
    }
    return 0;
}
