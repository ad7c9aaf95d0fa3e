/*
 * Edits a copy of the font's logical-font record, where angles are tenths of a degree: 90 becomes
 * 900.
 */
#include "core/base/rotated_font.h"

#include "platform/graphics/gdi_objects.h"

std::unique_ptr<TFont> KXCreateRotatedFont(const TFont& font, int angle, int charWidth) {
    TLogFont logFont = font.GetLogFont();
    logFont.lfEscapement = angle * 10;
    logFont.lfOrientation = angle * 10;
    if (charWidth > 0) logFont.lfWidth = charWidth;
    auto rotated = std::make_unique<TFont>();
    rotated->SetLogFont(logFont);
    // The logical-font record carries neither colour nor resolution, so both are copied
    // separately.
    rotated->SetColor(font.Color());
    rotated->SetPixelsPerInch(font.PixelsPerInch());
    return rotated;
}
