#pragma once
// Drawing pictures onto the screen and onto printer pages. Printers get bitmaps through their
// device-independent pixels and transparent bitmaps through an explicit mask, because many
// printer drivers can't draw either themselves.
#include "platform/graphics/canvas.h"
#include "platform/graphics/canvas_state.h"
#include "platform/rtl/ansi_string.h"

#include <QImage>
#include <memory>

class TBitmap;
class TGraphic;

// A new bitmap from the library's own bitmap of that name; raises EResNotFound when the
// library has none.
std::unique_ptr<TBitmap> KXLoadBitmap(std::string_view resourceName);
// The resolution a picture was stored with: 96 by 96 unless it is a bitmap file whose
// information header gives its pixels per metre (divided by 39 and rounded; 0 or less gives
// 96). A bitmap header cut short raises the stream's read error.
void KXGetBitmapDPI(const TGraphic& graphic, int& horizontalDpi, int& verticalDpi);

// Draws `graphic` stretched into `rect`: white is see-through when `transparent`;
// `directDraw` leaves the drawing to the canvas without conversion; `toPrinter` says that
// the canvas is a printer page.
void KXDrawGraphic(TCanvas& canvas, const TRect& rect, const TGraphic& graphic, bool transparent,
                   bool directDraw, bool toPrinter);
// The bitmap's pixels stretched into `rect` (nearest pixel) with the raster operation.
void KXStretchDIB(TCanvas& canvas, const TRect& rect, const TBitmap& bitmap, TCopyMode rop);
// The bitmap with its white pixels see-through, combined on the canvas through a mask.
void KXDrawMaskedBitmap(TCanvas& canvas, const TRect& rect, const TBitmap& bitmap);
// KXDrawMaskedBitmap where the device can stretch bitmaps, else KXStretchDIB with `rop`.
void KXDrawBitmap(TCanvas& canvas, const TRect& rect, const TBitmap& bitmap, TCopyMode rop);

// An off-screen canvas of the target's kind, filled white, whose font follows the target's
// resolution; CopyToDevice puts its pixels on the target.
class TKXDeviceCompatibleCanvas : public TCanvas {
  public:
    TKXDeviceCompatibleCanvas(TCanvas& target, int width, int height);
    // Copies the top-left part of the size of `rect` into `rect` of the target.
    void CopyToDevice(const TRect& rect, TCopyMode rop);
    // Gives the font the target's vertical resolution, keeping its point size.
    void UpdateFontResolution();
    const QImage& Pixels() const { return FImage; }

  protected:
    void Changing() override;

  private:
    TCanvas& FTarget;
    QImage FImage;
};
