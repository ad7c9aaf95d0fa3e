/*
 * Reads and writes Windows device-independent bitmaps and keeps one as a QImage that a canvas can
 * paint on. Loading checks the headers first, turns them into a dib::Header whose Size ends up as
 * the offset of the pixels, and then picks a run-length or an uncompressed decoder. TBitmap holds
 * the pixels, the palette and the bytes it was loaded from; SaveToStream writes those bytes until
 * Changed empties them, and then encodes the image at the depth of FPixelFormat. The canvas paints
 * straight into FImage, so a bound canvas must be released before FImage is replaced.
 */
#include "platform/graphics/bitmap.h"

#include "platform/graphics/canvas.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/rtl_texts.h"

#include <QPainter>
#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr size_t FileHeaderSize = 14;
// The largest width or height accepted. At 32 bits a pixel such a row takes 262144 bytes, so bit
// and byte offsets within a row fit an int.
constexpr int MaxSide = 1 << 16;
constexpr int64_t MaxRlePixels = int64_t(1) << 26; // decoded size is not bounded by the data

[[noreturn]] void InvalidBitmap() {
    throw EInvalidGraphic(KXRtlText(rtltext::BitmapInvalid));
}
[[noreturn]] void ReadError() {
    throw EReadError(KXRtlText(rtltext::StreamRead));
}

// TColor keeps red in its lowest byte, so 0x112233 becomes red 0x33, green 0x22, blue 0x11. Bits
// above the low 24 are dropped, which lets a colour carry a flag there.
QRgb ColorRef(TColor color) {
    return qRgb(color & 0xFF, color >> 8 & 0xFF, color >> 16 & 0xFF);
}
TColor ColorOf(QRgb rgb) {
    return qRed(rgb) | qGreen(rgb) << 8 | qBlue(rgb) << 16;
}

// The 16 colours of a 4-bit bitmap made by the system: the VGA palette in its usual order.
QList<QRgb> SystemPalette16() {
    static const TColor colors[16] = {clBlack, clMaroon,  clGreen, clOlive, clNavy, clPurple,
                                      clTeal,  clSilver,  clGray,  clRed,   clLime, clYellow,
                                      clBlue,  clFuchsia, clAqua,  clWhite};
    QList<QRgb> table;
    for (TColor c : colors)
        table.append(ColorRef(c));
    return table;
}

QList<QRgb> BlackAndWhite() {
    return {qRgb(0, 0, 0), qRgb(255, 255, 255)};
}

bool IsPaletted(int bitCount) {
    return bitCount <= 8;
}

// This 12-byte header has unsigned 16-bit sides and no compression, direction or resolution
// fields, so those keep the defaults of dib::Header.
void ReadCoreHeader(std::string_view data, dib::Header& h) {
    h.Width = le::U16(data, 4);
    h.Height = le::U16(data, 6);
    h.BitCount = le::U16(data, 10);
    h.Size = 12;
}

void ReadInfoHeader(std::string_view data, uint32_t headerSize, dib::Header& h) {
    h.Width = le::I32(data, 4);
    int32_t height = le::I32(data, 8);
    // A negative height means that rows are stored from the top down; the sign moves to TopDown
    // and Height keeps the magnitude.
    h.TopDown = height < 0;
    // INT32_MIN has no positive counterpart in an int, so it becomes 0, which CheckHeader refuses.
    h.Height = height == INT32_MIN ? 0 : std::abs(height);
    h.BitCount = le::U16(data, 14);
    h.Compression = le::U32(data, 16);
    h.XPelsPerMeter = le::I32(data, 24);
    h.YPelsPerMeter = le::I32(data, 28);
    h.Size = headerSize;
    // Headers of 52 bytes and more contain the three colour masks. A 40-byte header with
    // BI_BITFIELDS has them right behind it, and Size then grows to 52 so that the colour table
    // and the pixels are looked for after them.
    if (headerSize >= 52 || h.Compression == BI_BITFIELDS) {
        size_t at = headerSize >= 52 ? 40 : headerSize;
        for (int i = 0; i < 3; ++i)
            h.Masks[i] = le::U32(data, at + 4 * i);
        if (headerSize < 52) h.Size += 12;
    }
}

// Once this passes, the decoders can rely on sides from 1 to MaxSide, a depth that fits the
// compression, non-zero masks with BI_BITFIELDS, and bottom-up rows in run-length data.
void CheckHeader(const dib::Header& h) {
    if (h.Width <= 0 || h.Height <= 0 || h.Width > MaxSide || h.Height > MaxSide) InvalidBitmap();
    switch (h.Compression) {
    case BI_RGB:
        if (h.BitCount != 1 && h.BitCount != 4 && h.BitCount != 8 && h.BitCount != 16 && h.BitCount != 24 &&
            h.BitCount != 32)
            InvalidBitmap();
        break;
    case BI_RLE8:
    case BI_RLE4:
        if (h.BitCount != (h.Compression == BI_RLE8 ? 8 : 4) || h.TopDown ||
            int64_t(h.Width) * h.Height > MaxRlePixels)
            InvalidBitmap();
        break;
    case BI_BITFIELDS:
        if ((h.BitCount != 16 && h.BitCount != 32) || !h.Masks[0] || !h.Masks[1] || !h.Masks[2])
            InvalidBitmap();
        break;
    default:
        InvalidBitmap();
    }
}

// Reads `count` colour entries of 3 (core header) or 4 bytes; a paletted table is padded with
// black to the full range so that every pixel value has a colour.
void ReadColorTable(std::string_view data, uint32_t count, int entrySize, dib::Header& h) {
    // Checked before any entry is read. Entries beyond the range of the depth, and those of an
    // unpaletted bitmap, are not kept but still count towards the end.
    size_t end = h.Size + size_t(count) * entrySize;
    if (end > data.size()) ReadError();
    if (IsPaletted(h.BitCount)) {
        uint32_t full = 1u << h.BitCount;
        for (uint32_t i = 0; i < std::min(count, full); ++i) {
            size_t at = h.Size + size_t(i) * entrySize;
            // Entries are stored blue, green, red; a fourth byte is ignored.
            h.ColorTable.append(qRgb(le::U8(data, at + 2), le::U8(data, at + 1), le::U8(data, at)));
        }
        while (h.ColorTable.size() < qsizetype(full))
            h.ColorTable.append(qRgb(0, 0, 0));
    }
    // Size now covers header, masks and table, which makes it the offset of the first pixel byte:
    // 40 + 16 * 4 = 104 for a 4-bit bitmap with a full table.
    h.Size = end;
}

// Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32 * 4
// gives 12 bytes.
int Stride(int width, int bitCount) {
    return int((int64_t(width) * bitCount + 31) / 32 * 4);
}

// A channel of a masked 16- or 32-bit pixel scaled to 0-255.
int Channel(uint32_t pixel, uint32_t mask) {
    // A zero mask would mean a shift by 32 and a division by zero below.
    if (!mask) return 0;
    int shift = std::countr_zero(mask);
    uint32_t max = mask >> shift;
    // For the mask 0x03E0 the shift is 5 and the maximum 31, so a field of 16 gives 16 * 255 / 31
    // = 131. The 64-bit product keeps wide masks from overflowing.
    return int(uint64_t((pixel & mask) >> shift) * 255 / max);
}

void DecodeIndexedRow(const uint8_t* src, int width, int bitCount, uchar* dst) {
    for (int x = 0; x < width; ++x) {
        int bit = x * bitCount;
        // The leftmost pixel sits in the highest bits of its byte. At 4 bits, pixel 3 starts at
        // bit 12, so it is byte 1 shifted right by 8 - 4 - 4 = 0, the low half.
        dst[x] = uchar(src[bit / 8] >> (8 - bitCount - bit % 8) & ((1 << bitCount) - 1));
    }
}

// The pixel count comes from h.Width, so a caller can narrow a copy of the header to decode part
// of a row. 16-bit pixels without masks are read as 5-5-5; 24-bit and plain 32-bit pixels are
// stored as blue, green, red bytes. Without `alpha` a fourth byte is ignored and the pixel is
// opaque.
void DecodeRgbRow(const dib::Header& h, const uint8_t* src, bool alpha, QRgb* dst) {
    static const uint32_t masks555[3] = {0x7C00, 0x03E0, 0x001F};
    const uint32_t* masks = h.Compression == BI_BITFIELDS ? h.Masks : masks555;
    for (int x = 0; x < h.Width; ++x) {
        if (h.BitCount == 24) {
            const uint8_t* p = src + 3 * x;
            dst[x] = qRgb(p[2], p[1], p[0]);
        } else if (h.BitCount == 16) {
            uint32_t v = src[2 * x] | src[2 * x + 1] << 8;
            dst[x] = qRgb(Channel(v, masks[0]), Channel(v, masks[1]), Channel(v, masks[2]));
        } else if (h.Compression == BI_BITFIELDS) {
            const uint8_t* p = src + 4 * x;
            uint32_t v = p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
            dst[x] = qRgb(Channel(v, masks[0]), Channel(v, masks[1]), Channel(v, masks[2]));
        } else {
            const uint8_t* p = src + 4 * x;
            dst[x] = qRgba(p[2], p[1], p[0], alpha ? p[3] : 255);
        }
    }
}

// 32-bit pixels with the plain layout carry alpha only when some pixel uses it.
bool HasAlpha(const dib::Header& h, std::string_view bits) {
    // The fourth byte of each pixel is tested. When all are 0 the image would be invisible if read
    // as ARGB, so it counts as opaque. This reads ImageSize bytes, so the caller must check the
    // length first.
    if (h.BitCount != 32 || h.Compression != BI_RGB) return false;
    for (size_t i = 3; i < dib::ImageSize(h); i += 4)
        if (bits[i]) return true;
    return false;
}

// One bit a pixel stays one bit a pixel (the row layouts agree): a large scanned drawing takes
// an eighth of the memory it would take at a byte a pixel.
QImage DecodeMonochrome(const dib::Header& h, std::string_view bits) {
    QImage image(h.Width, h.Height, QImage::Format_Mono);
    if (image.isNull()) throw EOutOfResources(KXRtlText(rtltext::OutOfResources));
    image.setColorTable(h.ColorTable);
    // Only the bytes that hold pixels are copied, not the padding: a width of 33 has a stride of 8
    // and 5 used bytes.
    const size_t stride = size_t(Stride(h.Width, 1)), used = (size_t(h.Width) + 7) / 8;
    for (int row = 0; row < h.Height; ++row) {
        int y = h.TopDown ? row : h.Height - 1 - row;
        std::memcpy(image.scanLine(y), bits.data() + size_t(row) * stride, used);
    }
    return image;
}

QImage DecodeUncompressed(const dib::Header& h, std::string_view bits, bool keepAlpha) {
    // This one check covers the reads in HasAlpha, DecodeMonochrome and the loop below, none of
    // which tests the length.
    if (bits.size() < dib::ImageSize(h)) ReadError();
    if (h.BitCount == 1) return DecodeMonochrome(h, bits);
    bool paletted = IsPaletted(h.BitCount);
    bool alpha = keepAlpha && HasAlpha(h, bits);
    QImage image(h.Width, h.Height,
                 paletted ? QImage::Format_Indexed8 : (alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32));
    if (image.isNull()) throw EOutOfResources(KXRtlText(rtltext::OutOfResources));
    if (paletted) image.setColorTable(h.ColorTable);
    int stride = Stride(h.Width, h.BitCount);
    for (int row = 0; row < h.Height; ++row) {
        auto src = reinterpret_cast<const uint8_t*>(bits.data()) + size_t(row) * stride;
        // Bottom-up data starts with the lowest row, so row 0 goes to the last scan line.
        int y = h.TopDown ? row : h.Height - 1 - row;
        if (paletted)
            DecodeIndexedRow(src, h.Width, h.BitCount, image.scanLine(y));
        else
            DecodeRgbRow(h, src, alpha, reinterpret_cast<QRgb*>(image.scanLine(y)));
    }
    return image;
}

// Run-length encoded 4- and 8-bit rows (bottom-up); pixels the data skips keep colour 0. Only
// the pixels inside `window` (from the top-left corner) are kept.
class RleDecoder {
  public:
    // The image takes the size of `window`, but FHeight stays the full height of the bitmap,
    // because rows are counted from the bottom.
    RleDecoder(const dib::Header& h, std::string_view bits, QSize window)
        : FBits(bits), FFour(h.Compression == BI_RLE4), FHeight(h.Height),
          FImage(window.width(), window.height(), QImage::Format_Indexed8) {
        if (FImage.isNull()) throw EOutOfResources(KXRtlText(rtltext::OutOfResources));
        FImage.setColorTable(h.ColorTable);
        FImage.fill(0);
    }

    QImage Run() {
        // Each step takes a pair of bytes. A non-zero count repeats the value; after a count of 0
        // the value is a command: 0 ends the row, 1 ends the bitmap, 2 moves the position, and 3
        // or more starts a run of that many literal pixels. Data that stops early is no error: the
        // pixels decoded so far are returned.
        while (FAt + 1 < FBits.size() && FRow < FHeight) {
            uint8_t count = Byte(), value = Byte();
            if (count)
                Repeat(count, value);
            else if (value == 0)
                NextRow();
            else if (value == 1)
                break;
            else if (value == 2)
                Delta();
            else
                Literal(value);
        }
        return FImage;
    }

  private:
    uint8_t Byte() { return FAt < FBits.size() ? uint8_t(FBits[FAt++]) : 0; }
    // A 4-bit run alternates between the halves of its byte, high half first: 0x12 repeated 3
    // times gives 1, 2, 1. At 8 bits the byte is the index itself.
    uint8_t Nibble(uint8_t value, int i) const { return FFour ? (i % 2 ? value & 0x0F : value >> 4) : value; }
    void Put(uint8_t index) {
        // With a height of 10 and a window 4 rows high, rows 0 to 5 map to y 9 to 4 and are
        // dropped; row 6 is the first one kept. FX advances for dropped pixels too, so the
        // position keeps following the data.
        const int y = FHeight - 1 - FRow;
        if (FX < FImage.width() && y >= 0 && y < FImage.height()) FImage.scanLine(y)[FX] = index;
        ++FX;
    }
    void Repeat(int count, uint8_t value) {
        for (int i = 0; i < count; ++i)
            Put(Nibble(value, i));
    }
    void Literal(int count) {
        int bytes = FFour ? (count + 1) / 2 : count;
        size_t start = FAt;
        for (int i = 0; i < count; ++i) {
            // The index is held at the last byte, so a run cut off by the end of the data repeats
            // that byte instead of reading past it. FBits is not empty here, since Run has just
            // taken a pair from it.
            uint8_t b = uint8_t(FBits[std::min(start + (FFour ? i / 2 : i), FBits.size() - 1)]);
            Put(Nibble(b, i));
        }
        // Five 4-bit pixels take 3 bytes and 1 of padding, so FAt moves by 4. It may land beyond
        // the data, which ends the loop in Run.
        FAt = start + bytes + bytes % 2; // runs are word aligned
    }
    void NextRow() {
        FX = 0;
        ++FRow;
    }
    // The two bytes move the position right and up without painting. FRow may pass the top row,
    // which also ends the loop in Run.
    void Delta() {
        FX += Byte();
        FRow += Byte();
    }

    std::string_view FBits;
    bool FFour;
    int FHeight;
    QImage FImage;
    size_t FAt = 0;
    int FX = 0;
    int FRow = 0;
};

// The top-left `side` x `side` pixels of uncompressed rows, reading only the rows they need.
QImage DecodeUncompressedTile(const dib::Header& h, std::string_view bits, int side) {
    dib::Header narrow = h;
    // Only the width of the copy changes, as DecodeRgbRow takes its pixel count from there. The
    // stride below still uses the full width, since that is how the rows lie in the data.
    narrow.Width = std::min(h.Width, side);
    const int height = std::min(h.Height, side);
    const bool paletted = IsPaletted(h.BitCount);
    QImage image(narrow.Width, height, paletted ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    if (paletted) image.setColorTable(h.ColorTable);
    const size_t stride = size_t(Stride(h.Width, h.BitCount));
    for (int y = 0; y < height; ++y) {
        const size_t row = h.TopDown ? size_t(y) : size_t(h.Height - 1 - y);
        // Rows are checked one by one, so incomplete data still yields a tile when the rows it
        // needs are present. In bottom-up data these are the last ones: y 0 of a height of 1000 is
        // row 999.
        if ((row + 1) * stride > bits.size()) ReadError();
        auto src = reinterpret_cast<const uint8_t*>(bits.data()) + row * stride;
        if (paletted)
            DecodeIndexedRow(src, narrow.Width, h.BitCount, image.scanLine(y));
        else
            DecodeRgbRow(narrow, src, false, reinterpret_cast<QRgb*>(image.scanLine(y)));
    }
    return image;
}

// Pixels converted to a palette of at most 2^bitCount colours: the image's own table or the
// given one when it fits, black and white for one bit, the system's 16 colours for four bits,
// the image's colours (or Qt's reduction of them) for eight.
QImage ToIndexed(const QImage& image, int bitCount, const QList<QRgb>& palette = {}) {
    size_t limit = size_t(1) << bitCount;
    // An indexed image whose table fits is returned as it is, and `palette` is then not looked at.
    if (image.format() == QImage::Format_Indexed8 && size_t(image.colorCount()) <= limit) return image;
    // ThresholdDither takes the closest colour for a pixel instead of a dither pattern.
    Qt::ImageConversionFlags flags = Qt::ThresholdDither | Qt::AvoidDither;
    if (!palette.isEmpty() && size_t(palette.size()) <= limit)
        return image.convertToFormat(QImage::Format_Indexed8, palette, flags);
    if (bitCount == 1) return image.convertToFormat(QImage::Format_Indexed8, BlackAndWhite(), flags);
    if (bitCount == 4) return image.convertToFormat(QImage::Format_Indexed8, SystemPalette16(), flags);
    return image.convertToFormat(QImage::Format_Indexed8, flags);
}

// Pixels reduced to 5 (or 6 for green with `green6`) bits per channel, as a 15/16-bit bitmap
// keeps them.
QImage ToHighColor(const QImage& image, bool green6) {
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    // Scaling by the channel's maximum keeps white at 255. At 5 bits, 200 becomes 25 and then 25 *
    // 255 / 31 = 205.
    auto reduce = [](int v, int bits) { return (v >> (8 - bits)) * 255 / ((1 << bits) - 1); };
    for (int y = 0; y < out.height(); ++y) {
        auto line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = qRgb(reduce(qRed(line[x]), 5), reduce(qGreen(line[x]), green6 ? 6 : 5),
                           reduce(qBlue(line[x]), 5));
    }
    return out;
}

int BitCountOf(TPixelFormat format) {
    // Indexed by the value of TPixelFormat, so the entries must keep the order of its enumerators.
    // 15 marks 5-5-5 pixels, which Encode writes in 16 bits.
    static const int bits[] = {32, 1, 4, 8, 15, 16, 24, 32, 32};
    return bits[format];
}

TPixelFormat FormatOf(const dib::Header& h) {
    switch (h.BitCount) {
    case 1:
        return pf1bit;
    case 4:
        return pf4bit;
    case 8:
        return pf8bit;
    case 16:
        // 16 bits without masks mean 5-5-5. Only the exact 5-5-5 and 5-6-5 masks have a format of
        // their own; other masks give pfCustom.
        if (h.Compression == BI_RGB || (h.Masks[0] == 0x7C00 && h.Masks[1] == 0x03E0 && h.Masks[2] == 0x1F))
            return pf15bit;
        return h.Masks[0] == 0xF800 && h.Masks[1] == 0x07E0 && h.Masks[2] == 0x1F ? pf16bit : pfCustom;
    case 24:
        return pf24bit;
    default:
        if (h.Compression == BI_RGB || (h.Masks[0] == 0xFF0000 && h.Masks[1] == 0xFF00 && h.Masks[2] == 0xFF))
            return pf32bit;
        return pfCustom;
    }
}

// Up to 8 bits the image must be Format_Indexed8 with indexes below 2^bitCount, because they are
// joined with OR and a larger one would spill into its neighbour. Above that it must be
// Format_RGB32. Encode converts to these before it calls.
void EncodeRow(const QImage& image, int y, int bitCount, AnsiString& out) {
    size_t start = out.size();
    if (bitCount <= 8) {
        const uchar* src = image.constScanLine(y);
        std::string row(Stride(image.width(), bitCount), '\0');
        for (int x = 0; x < image.width(); ++x) {
            int bit = x * bitCount;
            row[bit / 8] = char(uchar(row[bit / 8]) | src[x] << (8 - bitCount - bit % 8));
        }
        out += row;
        return;
    }
    auto src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
        QRgb p = src[x];
        if (bitCount == 15)
            le::Put16(out, (qRed(p) >> 3) << 10 | (qGreen(p) >> 3) << 5 | qBlue(p) >> 3);
        else if (bitCount == 16)
            le::Put16(out, (qRed(p) >> 3) << 11 | (qGreen(p) >> 2) << 5 | qBlue(p) >> 3);
        else {
            out += char(qBlue(p));
            out += char(qGreen(p));
            out += char(qRed(p));
            // With the fourth byte at 0, HasAlpha finds no alpha when the bitmap is read again.
            if (bitCount == 32) out += '\0';
        }
    }
    // Pads from the start of this row to the length Stride gives: 9 bytes of pixels get 3 more.
    // The outer % 4 turns a padding of 4 into none.
    out.append((4 - (out.size() - start) % 4) % 4, '\0');
}

} // namespace

namespace dib {

// The order matters: the length is checked before the fields are read, CheckHeader passes before
// the depth is used as a shift, and the table comes last because Size must already point behind
// any masks.
Header ReadHeader(std::string_view data) {
    if (data.size() < 4) ReadError();
    uint32_t headerSize = le::U32(data, 0);
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124)
        InvalidBitmap();
    if (data.size() < headerSize) ReadError();
    Header h;
    if (headerSize == 12)
        ReadCoreHeader(data, h);
    else
        ReadInfoHeader(data, headerSize, h);
    CheckHeader(h);
    uint32_t used = headerSize == 12 ? 0 : le::U32(data, 32);
    // A stored count of 0 stands for the full table of the depth, 256 entries at 8 bits. The
    // 12-byte header has no such field and takes the same path.
    uint32_t count = used ? used : (IsPaletted(h.BitCount) ? 1u << h.BitCount : 0);
    if (count > (1u << 16)) InvalidBitmap();
    ReadColorTable(data, count, headerSize == 12 ? 3 : 4, h);
    return h;
}

size_t ImageSize(const Header& header) {
    return size_t(Stride(header.Width, header.BitCount)) * header.Height;
}

QImage DecodeBits(const Header& header, std::string_view bits, bool keepAlpha) {
    if (header.Compression == BI_RLE8 || header.Compression == BI_RLE4)
        return RleDecoder(header, bits, QSize(header.Width, header.Height)).Run();
    return DecodeUncompressed(header, bits, keepAlpha);
}

QImage DecodeTile(const Header& header, std::string_view bits, int side) {
    side = std::max(side, 1);
    if (header.Compression == BI_RLE8 || header.Compression == BI_RLE4)
        return RleDecoder(header, bits, QSize(std::min(header.Width, side), std::min(header.Height, side)))
            .Run();
    return DecodeUncompressedTile(header, bits, side);
}

QImage DecodePacked(std::string_view data, bool keepAlpha) {
    Header header = ReadHeader(data);
    // ReadHeader has made sure that Size does not exceed the data, so substr cannot throw here.
    return DecodeBits(header, data.substr(header.Size), keepAlpha);
}

AnsiString Encode(const QImage& source, int bitCount, int xPelsPerMeter, int yPelsPerMeter,
                  const QList<QRgb>& palette) {
    QImage image =
        bitCount <= 8 ? ToIndexed(source, bitCount, palette) : source.convertToFormat(QImage::Format_RGB32);
    int colors = bitCount <= 8 ? 1 << bitCount : 0;
    AnsiString out;
    le::Put32(out, 40);
    le::Put32(out, image.width());
    le::Put32(out, image.height());
    le::Put16(out, 1);
    le::Put16(out, bitCount == 15 ? 16 : bitCount);
    // Depth 15 is written as 16 bits with BI_RGB, and depth 16 with BI_BITFIELDS and its masks;
    // FormatOf tells them apart by this on loading.
    le::Put32(out, bitCount == 16 ? BI_BITFIELDS : BI_RGB);
    le::Put32(out, uint32_t(Stride(image.width(), bitCount == 15 ? 16 : bitCount)) * image.height());
    le::Put32(out, xPelsPerMeter);
    le::Put32(out, yPelsPerMeter);
    // Zero colours used stands for a full table, so 2^bitCount entries are written below, with
    // black for those the image lacks.
    le::Put32(out, 0);
    le::Put32(out, 0);
    if (bitCount == 16)
        for (uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu})
            le::Put32(out, mask);
    for (int i = 0; i < colors; ++i) {
        QRgb c = i < image.colorCount() ? image.color(i) : qRgb(0, 0, 0);
        le::Put32(out, qBlue(c) | qGreen(c) << 8 | qRed(c) << 16);
    }
    for (int y = image.height() - 1; y >= 0; --y)
        EncodeRow(image, y, bitCount, out);
    return out;
}

} // namespace dib

KX_DEFINE_CLASS(TBitmap, TGraphic, nullptr, [] { return static_cast<TObject*>(new TBitmap); })

// The bitmap's canvas binds the bitmap's pixels whenever it needs a device and tells the
// bitmap about every drawing.
class TBitmap::TBitmapCanvas : public TCanvas {
  public:
    explicit TBitmapCanvas(TBitmap& owner) : FOwner(owner) {}

  protected:
    void CreateHandle() override { FOwner.BindCanvas(); }
    void Changed() override {
        TCanvas::Changed();
        // This empties FFileImage, so the next save encodes the painted pixels instead of the
        // loaded bytes.
        FOwner.Changed();
    }

  private:
    TBitmap& FOwner;
};

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() {
    // A painter has to end before its device is destroyed, so the canvas lets go before the
    // members are torn down.
    ReleaseCanvas();
}

TCanvas* TBitmap::Canvas() {
    if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(*this);
    return FCanvas.get();
}

// Painting needs 32-bit pixels; a paletted bitmap keeps its format and is reduced to its
// palette again when saved.
void TBitmap::BindCanvas() {
    if (FImage.isNull()) {
        // An empty bitmap has no pixels to paint on. The scratch image gives the canvas a valid
        // device, and what is drawn there never reaches FImage.
        FScratch = QImage(1, 1, QImage::Format_RGB32);
        FCanvas->SetDevice(&FScratch, 96, 96);
        return;
    }
    // The conversion below loses the colour table, so it is kept for SetPixelFormat and
    // SaveToStream to reduce the pixels to.
    if (FImage.colorCount() > 0) FPalette = FImage.colorTable();
    if (FImage.format() != QImage::Format_RGB32) FImage = FImage.convertToFormat(QImage::Format_RGB32);
    FCanvas->SetDevice(&FImage, 96, 96);
}

// Ends the canvas's painter before the pixels are replaced.
void TBitmap::ReleaseCanvas() {
    if (FCanvas && FCanvas->HandleAllocated()) FCanvas->ReleaseHandle();
}

bool TBitmap::Empty() const {
    return FImage.isNull();
}
// The sides are kept apart from FImage, because a bitmap with only one side set has no image:
// SetWidth(10) followed by SetHeight(20) on a new bitmap still gives 10 x 20.
int TBitmap::Width() const {
    return FWidth;
}
int TBitmap::Height() const {
    return FHeight;
}

void TBitmap::SetWidth(int value) {
    if (value != Width()) Resize(value, Height());
}

void TBitmap::SetHeight(int value) {
    if (value != Height()) Resize(Width(), value);
}

// Old pixels stay at the top-left corner, cut off or extended with white. A side of 0 or less
// leaves no image. The new image is finished before FImage is touched, so a failed allocation
// keeps the old pixels and sides.
void TBitmap::Resize(int width, int height) {
    ReleaseCanvas();
    QImage image;
    if (width > 0 && height > 0) {
        image = QImage(width, height, QImage::Format_RGB32);
        if (image.isNull()) throw EOutOfResources(KXRtlText(rtltext::OutOfResources));
        image.fill(Qt::white);
        if (!FImage.isNull()) QPainter(&image).drawImage(0, 0, FImage);
    }
    if (FImage.colorCount() > 0) FPalette = FImage.colorTable();
    FImage = image;
    FWidth = std::max(width, 0);
    FHeight = std::max(height, 0);
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat value) {
    if (value == FPixelFormat) return;
    if (value == pfCustom) throw EInvalidGraphic(KXRtlText(rtltext::PixelFormat));
    ReleaseCanvas();
    if (!FImage.isNull()) {
        // FPalette is offered first, so a bitmap that painting turned into 32 bits gets its own
        // colours back when they fit. A 256-colour table does not fit 4 bits, and the system's 16
        // colours are used then.
        int bits = BitCountOf(value);
        if (bits <= 8)
            FImage = ToIndexed(FImage, bits, FPalette);
        else if (bits <= 16)
            FImage = ToHighColor(FImage, bits == 16);
        else
            FImage = FImage.convertToFormat(QImage::Format_RGB32);
    }
    FPalette = FImage.colorTable();
    FPixelFormat = value;
    Changed();
}

bool TBitmap::Monochrome() const {
    return FPixelFormat == pf1bit;
}

void TBitmap::SetMonochrome(bool value) {
    if (value != Monochrome()) SetPixelFormat(value ? pf1bit : pfDevice);
}

TColor TBitmap::TransparentColor() const {
    // The flag lies above the 24 colour bits that ColorRef reads, so it does not affect the
    // comparison in TransparentImage.
    constexpr TColor flag = 0x02000000;
    if (FTransparentMode == tmFixed) return (FTransparentColor & 0xFFFFFF) | flag;
    if (Monochrome()) return clWhite | flag;
    if (FImage.isNull()) return -1; // what reading a pixel outside the bitmap answers
    // Without a fixed colour the bottom-left pixel decides.
    return ColorOf(FImage.pixel(0, FImage.height() - 1)) | flag;
}

void TBitmap::SetTransparentColor(TColor value) {
    if (value == FTransparentColor) return;
    FTransparentMode = value == clDefault ? tmAuto : tmFixed;
    FTransparentColor = value;
    TGraphic::Changed(); // the pixels, and the bytes kept from loading, stay as they are
}

void TBitmap::SetTransparentMode(TTransparentMode value) {
    if (value == FTransparentMode) return;
    // Switching to tmFixed freezes the colour that the automatic mode gives at this moment.
    SetTransparentColor(value == tmAuto ? clDefault : TransparentColor());
}

void TBitmap::Mask(TColor transparentColor) {
    if (FImage.isNull()) return;
    ReleaseCanvas();
    // Alpha is masked off on both sides of the comparison. Pixels of this colour become index 1
    // (white) and the others index 0 (black).
    QRgb key = ColorRef(transparentColor) & RGB_MASK;
    QImage mask(FImage.size(), QImage::Format_Indexed8);
    mask.setColorTable(BlackAndWhite());
    for (int y = 0; y < FImage.height(); ++y)
        for (int x = 0; x < FImage.width(); ++x)
            mask.scanLine(y)[x] = (FImage.pixel(x, y) & RGB_MASK) == key ? 1 : 0;
    FImage = mask;
    FPalette = mask.colorTable();
    FPixelFormat = pf1bit;
    Changed();
}

void TBitmap::SetImage(const QImage& image) {
    ReleaseCanvas();
    const bool paletted = image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono;
    // FPixelFormat is not changed here, and SaveToStream goes on writing at the depth it names.
    FImage = paletted ? image : image.convertToFormat(QImage::Format_RGB32);
    FPalette = image.colorTable();
    FWidth = FImage.width();
    FHeight = FImage.height();
    Changed();
}

void TBitmap::Assign(const TPersistent* source) {
    auto bitmap = dynamic_cast<const TBitmap*>(source);
    if (source && !bitmap) {
        TGraphic::Assign(source);
        return;
    }
    if (bitmap == this) return;
    // A null source is treated as an empty bitmap, so assigning null clears this one.
    TBitmap empty;
    const TBitmap& from = bitmap ? *bitmap : empty;
    ReleaseCanvas();
    FImage = from.FImage;
    FWidth = from.FWidth;
    FHeight = from.FHeight;
    FPixelFormat = from.FPixelFormat;
    FPalette = from.FPalette;
    FXPelsPerMeter = from.FXPelsPerMeter;
    FYPelsPerMeter = from.FYPelsPerMeter;
    FTransparentColor = from.FTransparentColor;
    FTransparentMode = from.FTransparentMode;
    SetTransparent(from.Transparent());
    TGraphic::Changed();
    // This comes last because Changed empties FFileImage.
    FFileImage = from.FFileImage; // an unchanged copy still writes the original bytes
}

void TBitmap::LoadFromStream(TStream& stream) {
    AnsiString bytes = ReadToEnd(stream);
    LoadFromBytes(bytes);
}

// Decoding goes into locals first, so input that raises leaves the bitmap as it was. Empty input
// is accepted and gives an empty bitmap.
void TBitmap::LoadFromBytes(const AnsiString& bytes) {
    QImage image;
    dib::Header header;
    if (!bytes.empty()) {
        if (bytes.size() < FileHeaderSize) ReadError();
        if (bytes.compare(0, 2, "BM") != 0) InvalidBitmap();
        std::string_view info = std::string_view(bytes).substr(FileHeaderSize);
        header = dib::ReadHeader(info);
        // The bits start where the file header says, unless that points into the headers (some
        // writers leave it 0) or past the end.
        size_t offset = le::U32(bytes, 10);
        size_t computed = FileHeaderSize + header.Size;
        if (offset < computed || offset > bytes.size()) offset = computed;
        image = dib::DecodeBits(header, std::string_view(bytes).substr(offset));
    }
    ReleaseCanvas();
    FImage = image;
    FWidth = image.width();
    FHeight = image.height();
    FPixelFormat = image.isNull() ? pfDevice : FormatOf(header);
    FPalette = header.ColorTable;
    FXPelsPerMeter = header.XPelsPerMeter;
    FYPelsPerMeter = header.YPelsPerMeter;
    TGraphic::Changed();
    FFileImage = bytes;
}

void TBitmap::SaveToStream(TStream& stream) const {
    AnsiString bytes = FFileImage;
    // An empty bitmap without kept bytes writes nothing, which LoadFromBytes reads back as empty.
    if (bytes.empty() && !FImage.isNull()) {
        AnsiString packed =
            dib::Encode(FImage, BitCountOf(FPixelFormat), FXPelsPerMeter, FYPelsPerMeter, FPalette);
        // The header is read back to learn where the pixels start: 14 + 40 + 256 * 4 = 1078 at 8
        // bits, or 14 + 40 + 12 = 66 at 16 bits with masks.
        dib::Header header = dib::ReadHeader(packed);
        bytes = "BM";
        le::Put32(bytes, uint32_t(FileHeaderSize + packed.size()));
        le::Put32(bytes, 0);
        le::Put32(bytes, uint32_t(FileHeaderSize + header.Size));
        bytes += packed;
    }
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

// Meant for changes to pixels or format. The transparency setters call TGraphic::Changed directly
// and so keep the loaded bytes.
void TBitmap::Changed() {
    FFileImage.clear();
    TGraphic::Changed();
}

QImage TBitmap::TransparentImage() const {
    // Matching pixels become 0, fully transparent, in a converted copy; FImage itself is not
    // altered.
    QRgb key = ColorRef(TransparentColor()) & RGB_MASK;
    QImage image = FImage.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & RGB_MASK) == key) line[x] = 0;
    }
    return image;
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) const {
    if (!FImage.isNull())
        canvas.StretchBlt(rect, Transparent() ? TransparentImage() : FImage, Rect(0, 0, FWidth, FHeight),
                          canvas.CopyMode());
}
