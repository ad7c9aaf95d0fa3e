#pragma once
// The drawing state of a canvas as one value: what a shape, a text run or a copied picture is
// drawn with. Canvases build it from their tools when something changed, and recordings keep
// it with every operation so that a replay draws exactly as the recorded drawing did.
#include "platform/graphics/gdi_objects.h"

#include <QImage>
#include <QRegion>
#include <cstdint>
#include <optional>

// Ternary raster operations for copying pixels (CopyMode).
using TCopyMode = int32_t;
constexpr TCopyMode cmBlackness = 0x00000042;
constexpr TCopyMode cmDstInvert = 0x00550009;
constexpr TCopyMode cmMergeCopy = 0x00C000CA;
constexpr TCopyMode cmMergePaint = 0x00BB0226;
constexpr TCopyMode cmNotSrcCopy = 0x00330008;
constexpr TCopyMode cmNotSrcErase = 0x001100A6;
constexpr TCopyMode cmPatCopy = 0x00F00021;
constexpr TCopyMode cmPatInvert = 0x005A0049;
constexpr TCopyMode cmPatPaint = 0x00FB0A09;
constexpr TCopyMode cmSrcAnd = 0x008800C6;
constexpr TCopyMode cmSrcCopy = 0x00CC0020;
constexpr TCopyMode cmSrcErase = 0x00440328;
constexpr TCopyMode cmSrcInvert = 0x00660046;
constexpr TCopyMode cmSrcPaint = 0x00EE0086;
constexpr TCopyMode cmWhiteness = 0x00FF0062;
constexpr TCopyMode SRCCOPY = cmSrcCopy;
constexpr TCopyMode SRCAND = cmSrcAnd;
constexpr TCopyMode SRCPAINT = cmSrcPaint;
constexpr TCopyMode SRCINVERT = cmSrcInvert;
constexpr TCopyMode SRCERASE = cmSrcErase;

// Background modes: whether text cells and the gaps of hatch brushes are filled with the
// background colour.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Options of ExtTextOut and of TextFlags.
constexpr unsigned ETO_OPAQUE = 0x0002;
constexpr unsigned ETO_CLIPPED = 0x0004;
constexpr unsigned ETO_RTLREADING = 0x0080;

struct TCanvasState {
    TLogFont Font;
    TColor FontColor = clBlack;
    TPenData Pen;
    TColor BrushColor = clWhite;
    TBrushStyle BrushStyle = bsSolid;
    QImage BrushPattern; // the 8 x 8 pattern of a bitmap brush, else null
    int BkMode = OPAQUE;
    TColor BkColor = clWhite;
    int CharacterExtra = 0;
    TCopyMode CopyMode = cmSrcCopy;
    std::optional<QRegion> Clip; // device coordinates; none = the whole device
    // Device pixels per pixel of the 96-dpi screen at 100 %: the dashes of pens and the hatch
    // patterns of brushes grow with it (device_patterns.h).
    double PixelScale = 1;
};
