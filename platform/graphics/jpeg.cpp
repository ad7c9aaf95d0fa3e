#include "platform/graphics/jpeg.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/rtl_texts.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cmath>

namespace {

// The JPEG library's error numbers: compressed data could not be written, the data ends (or
// breaks) before the image could be read, the data does not start with a JPEG marker.
constexpr int JERR_FILE_WRITE = 37;
constexpr int JERR_INPUT_EOF = 43;
constexpr int JERR_NO_SOI = 53;

[[noreturn]] void JpegError(int code) {
    throw EJPEG(KXRtlText(rtltext::JpegError, {code}));
}

bool StartsImage(const AnsiString& data) {
    return data.size() >= 2 && data.compare(0, 2, "\xFF\xD8") == 0;
}

// The pixels one JPEG image may decode to: a scanned A4 or letter page at 600 dpi (about 35
// million) fits; a larger image is decoded scaled down to this many pixels.
constexpr int64_t MaxDecodedPixels = int64_t(48) << 20;

// Qt's JPEG reader over the bytes, without copying them.
class JpegReader {
  public:
    explicit JpegReader(const AnsiString& data)
        : FBytes(QByteArray::fromRawData(data.data(), qsizetype(data.size()))), FBuffer(&FBytes),
          FReader(&FBuffer, "jpeg") {}
    QSize Size() { return FReader.size(); }
    // Grey images stay one byte a pixel; colour ones become 32-bit pixels.
    QImage Image() {
        const QSize size = FReader.size();
        const double pixels = double(size.width()) * size.height();
        if (pixels > MaxDecodedPixels) {
            const double factor = std::sqrt(MaxDecodedPixels / pixels);
            FReader.setScaledSize(
                QSize(std::max(1, int(size.width() * factor)), std::max(1, int(size.height() * factor))));
        }
        FReader.setAllocationLimit(int(MaxDecodedPixels * 4 >> 20) + 1);
        QImage image = FReader.read();
        if (image.isNull()) JpegError(JERR_INPUT_EOF);
        if (image.format() == QImage::Format_Grayscale8) return image;
        return image.convertToFormat(QImage::Format_RGB32);
    }

  private:
    QByteArray FBytes;
    QBuffer FBuffer;
    QImageReader FReader;
};

AnsiString Compress(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image)) JpegError(JERR_FILE_WRITE);
    return AnsiString(bytes.constData(), size_t(bytes.size()));
}

} // namespace

KX_DEFINE_CLASS(TJPEGImage, TGraphic, nullptr, [] { return static_cast<TObject*>(new TJPEGImage); })

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

bool TJPEGImage::Empty() const {
    return FWidth == 0 || FHeight == 0;
}
int TJPEGImage::Width() const {
    return FWidth;
}
int TJPEGImage::Height() const {
    return FHeight;
}

void TJPEGImage::SetCompressionQuality(int value) {
    value = std::clamp(value, 1, 100);
    if (value == FQuality) return;
    FQuality = value;
    if (!FSource.isNull()) FData.clear();
}

void TJPEGImage::Assign(const TPersistent* source) {
    if (auto jpeg = dynamic_cast<const TJPEGImage*>(source)) {
        if (jpeg == this) return;
        FData = jpeg->FData;
        FSource = jpeg->FSource;
        FDecoded = jpeg->FDecoded;
        FWidth = jpeg->FWidth;
        FHeight = jpeg->FHeight;
        FQuality = jpeg->FQuality;
    } else if (auto bitmap = dynamic_cast<const TBitmap*>(source)) {
        FData.clear();
        FDecoded = QImage();
        FSource = bitmap->Image().convertToFormat(QImage::Format_RGB32);
        FWidth = FSource.width();
        FHeight = FSource.height();
    } else {
        TGraphic::Assign(source);
        return;
    }
    Changed();
}

void TJPEGImage::LoadFromStream(TStream& stream) {
    AnsiString data = ReadToEnd(stream);
    QSize size(0, 0);
    if (!data.empty()) {
        if (!StartsImage(data)) JpegError(JERR_NO_SOI);
        size = JpegReader(data).Size();
        if (size.isEmpty()) JpegError(JERR_INPUT_EOF);
    }
    FData = std::move(data);
    FSource = QImage();
    FDecoded = QImage();
    FWidth = size.width();
    FHeight = size.height();
    Changed();
}

void TJPEGImage::SaveToStream(TStream& stream) const {
    if (FData.empty() && !FSource.isNull()) FData = Compress(FSource, FQuality);
    stream.WriteBuffer(FData.data(), int64_t(FData.size()));
}

void TJPEGImage::AssignTo(TPersistent* dest) const {
    auto bitmap = dynamic_cast<TBitmap*>(dest);
    if (!bitmap) {
        TGraphic::AssignTo(dest);
        return;
    }
    TBitmap decoded;
    decoded.SetPixelFormat(pf24bit);
    if (!Empty()) decoded.SetImage(Pixels());
    bitmap->Assign(&decoded);
}

const QImage& TJPEGImage::Pixels() const {
    if (!FSource.isNull()) return FSource;
    if (FDecoded.isNull()) FDecoded = JpegReader(FData).Image();
    return FDecoded;
}

void TJPEGImage::Draw(TCanvas& canvas, const TRect& rect) const {
    if (Empty()) return;
    const QImage& pixels = Pixels(); // smaller than the image when that was too large to decode
    canvas.StretchBlt(rect, pixels, Rect(0, 0, pixels.width(), pixels.height()), canvas.CopyMode());
}
