#include "core/objects/picture_drawing.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas_paint.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/icon.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <cmath>

namespace {

TRect wholeImage(const QImage& image) {
    return Rect(0, 0, image.width(), image.height());
}

int dpiOf(int32_t pixelsPerMetre) {
    const int dpi = int(std::nearbyint(double(pixelsPerMetre) / 39.0));
    return dpi > 0 ? dpi : 96;
}

bool isMonochromeDevice(const TCanvas& canvas) {
    return canvas.GetDeviceCaps(BITSPIXEL) * canvas.GetDeviceCaps(PLANES) == 1;
}

// The image as 32-bit colour, first reduced (nearest pixel) to at most `limit` in each direction.
// Only what the device can show is converted: a large one-bit scan converted whole would take
// thirty-two times its own memory before a single pixel reached the page.
QImage devicePixels(const QImage& image, const QSize& limit) {
    const QSize size = image.size().boundedTo(limit.expandedTo(QSize(1, 1)));
    const QImage reduced = size == image.size() ? image : canvas_paint::Sampled(image, image.rect(), size);
    return reduced.convertToFormat(QImage::Format_RGB32);
}

// The image drawn into a work area of `size`, nearest pixel, as the device-independent copy.
QImage stretchedTo(const QImage& image, const QSize& size) {
    const QImage pixels = devicePixels(image, size);
    return pixels.size() == size ? pixels
                                 : pixels.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QSize shownSize(const TRect& rect) {
    return QSize(std::abs(rect.Width()), std::abs(rect.Height()));
}

// A copy of `graphic` as a bitmap of `width` by `height`, or null when it cannot be made.
std::unique_ptr<TBitmap> toBitmap(const TGraphic& graphic, int width, int height, bool stretch) {
    if (width <= 0 || height <= 0) return nullptr;
    try {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetWidth(width);
        bitmap->SetHeight(height);
        TCanvas* canvas = bitmap->Canvas();
        if (stretch)
            canvas->StretchDraw(Rect(0, 0, width, height), &graphic);
        else
            canvas->Draw(0, 0, &graphic);
        return bitmap;
    } catch (const Exception&) {
        return nullptr;
    }
}

// Step two of the drawing rules: a bitmap on a printer.
void drawBitmapToPrinter(TCanvas& canvas, const TRect& rect, const TBitmap& bitmap, bool transparent) {
    if (transparent) {
        canvas.SetCopyMode(SRCAND);
        KXDrawBitmap(canvas, rect, bitmap, SRCCOPY);
    } else {
        canvas.SetCopyMode(SRCCOPY);
        KXStretchDIB(canvas, rect, bitmap, SRCCOPY);
    }
}

} // namespace

std::unique_ptr<TBitmap> KXLoadBitmap(std::string_view resourceName) {
    TResourceStream stream(":/kxreport/bitmaps/" + UpperCase(resourceName) + ".bmp");
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromStream(stream);
    return bitmap;
}

void KXGetBitmapDPI(const TGraphic& graphic, int& horizontalDpi, int& verticalDpi) {
    horizontalDpi = 96;
    verticalDpi = 96;
    TMemoryStream stream;
    graphic.SaveToStream(stream);
    stream.SetPosition(0);
    uint8_t fileHeader[14];
    if (stream.Read(fileHeader, sizeof fileHeader) != sizeof fileHeader || fileHeader[0] != 'B' ||
        fileHeader[1] != 'M')
        return;
    uint8_t info[40];
    stream.ReadBuffer(info, sizeof info);
    auto readInt = [&](int offset) {
        return int32_t(uint32_t(info[offset]) | uint32_t(info[offset + 1]) << 8 |
                       uint32_t(info[offset + 2]) << 16 | uint32_t(info[offset + 3]) << 24);
    };
    horizontalDpi = dpiOf(readInt(24));
    verticalDpi = dpiOf(readInt(28));
}

void KXDrawGraphic(TCanvas& canvas, const TRect& rect, const TGraphic& graphic, bool transparent,
                   bool directDraw, bool toPrinter) {
    const TCopyMode directMode = transparent ? SRCAND : SRCCOPY;
    if (!toPrinter || dynamic_cast<const TMetafile*>(&graphic) || dynamic_cast<const TIcon*>(&graphic)) {
        canvas.StretchDraw(rect, &graphic);
        return;
    }
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(&graphic)) {
        if (directDraw && bitmap->Monochrome()) {
            canvas.SetCopyMode(directMode);
            canvas.StretchDraw(rect, &graphic);
        } else {
            drawBitmapToPrinter(canvas, rect, *bitmap, transparent);
        }
        return;
    }
    if (directDraw) {
        canvas.SetCopyMode(directMode);
        canvas.StretchDraw(rect, &graphic);
        return;
    }
    std::unique_ptr<TBitmap> bitmap = toBitmap(graphic, graphic.Width(), graphic.Height(), false);
    if (!bitmap) bitmap = toBitmap(graphic, graphic.Width() / 4, graphic.Height() / 4, true);
    if (bitmap) {
        drawBitmapToPrinter(canvas, rect, *bitmap, transparent);
        return;
    }
    TKXDeviceCompatibleCanvas memory(canvas, rect.Width(), rect.Height());
    memory.StretchDraw(Rect(0, 0, rect.Width(), rect.Height()), &graphic);
    memory.CopyToDevice(rect, directMode);
}

void KXStretchDIB(TCanvas& canvas, const TRect& rect, const TBitmap& bitmap, TCopyMode rop) {
    if (bitmap.Empty()) return;
    const QImage pixels = devicePixels(bitmap.Image(), shownSize(rect));
    canvas.StretchBlt(rect, pixels, wholeImage(pixels), rop);
}

void KXDrawMaskedBitmap(TCanvas& canvas, const TRect& rect, const TBitmap& bitmap) {
    if (bitmap.Empty() || rect.IsEmpty()) return;
    // A colour device gets the bitmap at its own size unless that is more than the device shows.
    const QSize shown = shownSize(rect);
    const QSize work = isMonochromeDevice(canvas) ? shown : bitmap.Image().size().boundedTo(shown);
    const QImage image = stretchedTo(bitmap.Image(), work);
    // The mask is white where the bitmap is white (see-through) and black elsewhere; the
    // combined image keeps the picture where the mask is black and is black where it is white.
    QImage mask(work, QImage::Format_RGB32);
    QImage combined(work, QImage::Format_RGB32);
    for (int y = 0; y < work.height(); ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* maskLine = reinterpret_cast<QRgb*>(mask.scanLine(y));
        auto* combinedLine = reinterpret_cast<QRgb*>(combined.scanLine(y));
        for (int x = 0; x < work.width(); ++x) {
            const bool white = (source[x] & 0xFFFFFF) == 0xFFFFFF;
            maskLine[x] = white ? 0xFFFFFFFF : 0xFF000000;
            combinedLine[x] = white ? 0xFF000000 : source[x];
        }
    }
    const TBrushStyle brushStyle = canvas.Brush().Style();
    canvas.Brush().SetStyle(bsClear);
    canvas.StretchBlt(rect, mask, wholeImage(mask), SRCAND);
    canvas.StretchBlt(rect, combined, wholeImage(combined), SRCINVERT);
    canvas.Brush().SetStyle(brushStyle);
}

void KXDrawBitmap(TCanvas& canvas, const TRect& rect, const TBitmap& bitmap, TCopyMode rop) {
    if (canvas.GetDeviceCaps(RASTERCAPS) & RC_STRETCHBLT)
        KXDrawMaskedBitmap(canvas, rect, bitmap);
    else
        KXStretchDIB(canvas, rect, bitmap, rop);
}

TKXDeviceCompatibleCanvas::TKXDeviceCompatibleCanvas(TCanvas& target, int width, int height)
    : FTarget(target), FImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32) {
    FImage.fill(Qt::white);
    SetDevice(&FImage, target.PixelsPerInchX(), target.PixelsPerInchY());
    UpdateFontResolution();
}

void TKXDeviceCompatibleCanvas::CopyToDevice(const TRect& rect, TCopyMode rop) {
    ReleaseHandle(); // finish painting before the pixels are read
    FTarget.StretchBlt(rect, FImage, Rect(0, 0, rect.Width(), rect.Height()), rop);
    SetDevice(&FImage, FTarget.PixelsPerInchX(), FTarget.PixelsPerInchY());
}

void TKXDeviceCompatibleCanvas::Changing() {
    TCanvas::Changing();
    UpdateFontResolution();
}

void TKXDeviceCompatibleCanvas::UpdateFontResolution() {
    const int targetDpi = FTarget.PixelsPerInchY();
    if (Font().PixelsPerInch() == targetDpi) return;
    const int size = Font().Size();
    Font().SetPixelsPerInch(targetDpi);
    Font().SetSize(size);
}
