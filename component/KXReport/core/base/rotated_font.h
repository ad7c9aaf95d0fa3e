#pragma once
// Rotated and condensed copies of a font, for rotated memo text, condensed text and the
// vertical captions of bands.
#include <memory>

class TFont;

// A new font like `font`, its text turned by `angle` degrees counter-clockwise and, when
// `charWidth` is positive, its characters that many pixels wide. The caller owns it.
std::unique_ptr<TFont> KXCreateRotatedFont(const TFont& font, int angle, int charWidth);
