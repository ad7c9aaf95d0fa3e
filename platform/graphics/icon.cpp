/*
 * Reads icon files into one drawable 32-bit image while keeping the file's bytes for saving.
 * Loading runs from LoadFromStream through DecodeIcon, which checks the directory, picks one entry
 * and decodes it either as PNG or as a bitmap with a mask. The bytes and the image are replaced
 * together, after decoding has succeeded. Drawing uses the image and saving uses the bytes, so the
 * images not chosen survive a load and save.
 */
#include "platform/graphics/icon.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/rtl_texts.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr size_t DirectorySize = 6;
constexpr size_t EntrySize = 16;
constexpr int StandardIconSize = 32;

[[noreturn]] void InvalidIcon() {
    throw EInvalidGraphic(KXRtlText(rtltext::IconInvalid));
}

struct Entry {
    int Width;
    int Height;
    int BitCount;
    uint32_t Size;
    uint32_t Offset;
};

// Width and height are single bytes in which 0 stands for 256.
Entry ReadEntry(std::string_view data, size_t at) {
    int width = int(le::U8(data, at)), height = int(le::U8(data, at + 1));
    return {width ? width : 256, height ? height : 256, le::U16(data, at + 6), le::U32(data, at + 8),
            le::U32(data, at + 12)};
}

// The image nearest to the standard size; among equals the one with the most colours.
Entry ChooseEntry(std::string_view data, int count) {
    // 16 x 16 and 48 x 48 are both at distance 32, so the higher bit count decides; if that is
    // equal too, the earlier entry stays.
    auto distance = [](const Entry& e) {
        return std::abs(e.Width - StandardIconSize) + std::abs(e.Height - StandardIconSize);
    };
    Entry best = ReadEntry(data, DirectorySize);
    for (int i = 1; i < count; ++i) {
        Entry e = ReadEntry(data, DirectorySize + i * EntrySize);
        if (distance(e) < distance(best) || (distance(e) == distance(best) && e.BitCount > best.BitCount))
            best = e;
    }
    return best;
}

// The AND mask of an icon image: one bit per pixel, rows bottom-up; a set bit is background.
void ApplyMask(QImage& image, std::string_view mask) {
    // Mask rows are padded to 32 bits: a width of 48 gives (48 + 31) / 32 * 4 = 8 bytes.
    int stride = (image.width() + 31) / 32 * 4;
    if (mask.size() < size_t(stride) * image.height()) throw EReadError(KXRtlText(rtltext::StreamRead));
    for (int y = 0; y < image.height(); ++y) {
        auto line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const char* row = mask.data() + size_t(image.height() - 1 - y) * stride;
        // The leftmost pixel is the highest bit: x = 10 is byte 1, shifted right by 5. Writing 0
        // clears colour and alpha together.
        for (int x = 0; x < image.width(); ++x)
            if (uchar(row[x / 8]) >> (7 - x % 8) & 1) line[x] = 0;
    }
}

QImage DecodeDibImage(std::string_view data) {
    dib::Header header = dib::ReadHeader(data);
    // Has to come before DecodeBits and ImageSize, which would otherwise count the mask rows as
    // colour rows.
    header.Height /= 2; // the stored height covers the colour rows and the mask rows
    if (header.Height == 0 || header.TopDown) InvalidIcon();
    std::string_view bits = data.substr(header.Size);
    QImage image = dib::DecodeBits(header, bits, true);
    // An image returned in this format already carries alpha, so the mask is not applied.
    if (image.format() == QImage::Format_ARGB32) return image;
    image = image.convertToFormat(QImage::Format_ARGB32);
    // The mask follows the colour rows. The min keeps substr within range when the data is short;
    // ApplyMask then gets an empty mask and raises the read error.
    ApplyMask(image, bits.substr(std::min(dib::ImageSize(header), bits.size())));
    return image;
}

QImage DecodeIcon(std::string_view data) {
    if (data.size() < DirectorySize) throw EReadError(KXRtlText(rtltext::StreamRead));
    int count = le::U16(data, 4);
    if (le::U16(data, 0) != 0 || le::U16(data, 2) != 1 || count == 0) InvalidIcon();
    if (data.size() < DirectorySize + size_t(count) * EntrySize) throw EReadError(KXRtlText(rtltext::StreamRead));
    Entry entry = ChooseEntry(data, count);
    // The offset is checked first so that the subtraction cannot wrap: in 100 bytes, offset 22
    // allows a size of up to 78.
    if (entry.Offset >= data.size() || entry.Size > data.size() - entry.Offset)
        throw EReadError(KXRtlText(rtltext::StreamRead));
    std::string_view image = data.substr(entry.Offset, entry.Size);
    if (image.starts_with("\x89PNG")) {
        QImage png = QImage::fromData(reinterpret_cast<const uchar*>(image.data()), int(image.size()), "PNG");
        if (png.isNull()) InvalidIcon();
        return png.convertToFormat(QImage::Format_ARGB32);
    }
    return DecodeDibImage(image);
}

} // namespace

KX_DEFINE_CLASS(TIcon, TGraphic, nullptr, [] { return static_cast<TObject*>(new TIcon); })

TIcon::TIcon() = default;
TIcon::~TIcon() = default;

bool TIcon::Empty() const {
    return FImage.isNull();
}
int TIcon::Width() const {
    return FImage.width();
}
int TIcon::Height() const {
    return FImage.height();
}

void TIcon::Assign(const TPersistent* source) {
    auto icon = dynamic_cast<const TIcon*>(source);
    if (!icon) {
        TGraphic::Assign(source);
        return;
    }
    if (icon == this) return;
    FData = icon->FData;
    FImage = icon->FImage;
    Changed();
}

void TIcon::LoadFromStream(TStream& stream) {
    AnsiString data = ReadToEnd(stream);
    // Decoding goes into a local, so an exception leaves the previous icon untouched. An empty
    // stream makes an empty icon, not an error.
    QImage image = data.empty() ? QImage() : DecodeIcon(data);
    FData = std::move(data);
    FImage = image;
    Changed();
}

void TIcon::SaveToStream(TStream& stream) const {
    stream.WriteBuffer(FData.data(), int64_t(FData.size()));
}

// Copies with cmSrcCopy whatever the canvas's CopyMode is; an empty icon draws nothing.
void TIcon::Draw(TCanvas& canvas, const TRect& rect) const {
    if (!FImage.isNull())
        canvas.StretchBlt(rect, FImage, Rect(0, 0, FImage.width(), FImage.height()), cmSrcCopy);
}
