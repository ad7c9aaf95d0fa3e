#pragma once
// Device-independent bitmaps: the BMP file form that layouts store (bytes of a loaded file are
// written back unchanged until the bitmap is modified), the DIB codec shared with icons and
// metafile records, and TBitmap with its canvas, pixel format and transparent colour.
#include "platform/graphics/graphic.h"

#include <QImage>
#include <cstdint>
#include <memory>
#include <string_view>

// The packed DIB: an information header (the 12-byte core form or the 40-byte form and its
// longer versions), optional colour masks and colour table, then the pixel rows.
namespace dib {

struct Header {
    int Width = 0;
    int Height = 0; // always positive; TopDown tells the row order
    bool TopDown = false;
    int BitCount = 0;
    uint32_t Compression = 0;
    int XPelsPerMeter = 0;
    int YPelsPerMeter = 0;
    uint32_t Masks[3] = {0, 0, 0}; // red, green, blue for 16- and 32-bit pixels
    QList<QRgb> ColorTable;
    size_t Size = 0; // bytes of header, masks and colour table
};

// Reads the header, masks and colour table at the start of `data`. Raises EInvalidGraphic
// "Bitmap image is not valid" for values no bitmap can have, EReadError when `data` is short.
Header ReadHeader(std::string_view data);
// Bytes of pixel rows an uncompressed bitmap of this header needs.
size_t ImageSize(const Header& header);
// Decodes the pixel rows: an indexed image with the colour table for 1-8 bits (one bit a pixel
// for 1 bit, a byte for 4 and 8), RGB32 above
// (ARGB32 when `keepAlpha` and the 32-bit pixels carry an alpha byte).
QImage DecodeBits(const Header& header, std::string_view bits, bool keepAlpha = false);
// Only the top-left `side` x `side` pixels (fewer for a smaller bitmap), reading no more rows
// than they need: what a pattern brush draws with.
QImage DecodeTile(const Header& header, std::string_view bits, int side);
// Header, colour table and rows in one block, as metafile records and icons carry them.
QImage DecodePacked(std::string_view data, bool keepAlpha = false);
// Writes `image` as a packed DIB of `bitCount` bits (1, 4, 8, 15, 16, 24 or 32) with a
// 40-byte header; pixels of 8 bits or fewer keep the image's colour table, or take `palette`,
// where it fits.
AnsiString Encode(const QImage& image, int bitCount, int xPelsPerMeter = 0, int yPelsPerMeter = 0,
                  const QList<QRgb>& palette = {});

} // namespace dib

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };

class TBitmap : public TGraphic {
    KX_CLASS(TBitmap)
  public:
    TBitmap();
    ~TBitmap() override;

    bool Empty() const override;
    int Width() const override;
    int Height() const override;
    // New area is white; the old picture stays at the top left.
    void SetWidth(int value);
    void SetHeight(int value);

    // The canvas that draws on the bitmap (96 pixels per inch), created on first use. Drawing
    // on it modifies the bitmap: a file image kept from loading is no longer written back.
    // Changing the bitmap's size or pixels unbinds it; the next drawing binds it again.
    TCanvas* Canvas();

    // pfDevice for a bitmap that was never given a format (it is saved with 32 bits, the
    // screen's depth); otherwise the bits per pixel of the stored form. Setting a format
    // converts the pixels at once (nearest colour of the palette, no dithering).
    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat value);
    // One bit per pixel; setting true converts to black and white, false to pfDevice.
    bool Monochrome() const;
    void SetMonochrome(bool value);

    // With tmAuto the bottom-left pixel (white for a monochrome bitmap), else the colour set;
    // the answer carries the 0x02000000 flag as the class library's did.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor value); // clDefault returns to tmAuto
    TTransparentMode TransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode value);

    // Turns the bitmap into a black-and-white mask: pixels of `transparentColor` white, the
    // others black.
    void Mask(TColor transparentColor);

    // Resolution stored in the file's information header (0 when none), pixels per metre.
    int XPelsPerMeter() const { return FXPelsPerMeter; }
    int YPelsPerMeter() const { return FYPelsPerMeter; }

    // The pixels (indexed with their palette, one bit or one byte a pixel, or RGB32) for code that
    // draws or converts them; null when the bitmap is empty. New pixels keep the pixel format
    // (they are reduced to it when saved).
    const QImage& Image() const { return FImage; }
    void SetImage(const QImage& image);

    void Assign(const TPersistent* source) override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) const override;
    // Drawn with the canvas's CopyMode; a transparent bitmap leaves the pixels of its
    // transparent colour out.
    void Draw(TCanvas& canvas, const TRect& rect) const override;

  protected:
    void Changed() override;

  private:
    class TBitmapCanvas;

    void BindCanvas();
    void ReleaseCanvas();
    void Resize(int width, int height);
    void LoadFromBytes(const AnsiString& bytes);
    QImage TransparentImage() const;

    QImage FImage; // null while either side is 0
    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FPixelFormat = pfDevice;
    QList<QRgb> FPalette;  // colours of a paletted bitmap, kept while its pixels are 32-bit
    AnsiString FFileImage; // the BMP bytes as loaded, while the bitmap is unchanged
    int FXPelsPerMeter = 0;
    int FYPelsPerMeter = 0;
    TColor FTransparentColor = clDefault;
    TTransparentMode FTransparentMode = tmAuto;
    std::unique_ptr<TBitmapCanvas> FCanvas;
    QImage FScratch; // what the canvas of an empty bitmap draws on
};
