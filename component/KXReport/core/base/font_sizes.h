#pragma once
// Font sizes as the engine's dialogs offer them: the 13 Chinese size names with their pixel
// heights, then the usual point sizes.
#include "platform/rtl/ansi_string.h"

#include <array>
#include <cstdint>

class QComboBox;
class TFont;

constexpr int KXChineseSizeCount = 13;
// The 32 size names, Chinese names first (code page 936).
const std::array<AnsiString, 32>& KXFontSizeNames();
// Pixel heights (negative, for TFont::Height) of the 13 Chinese sizes.
constexpr std::array<int16_t, KXChineseSizeCount> KXChineseSizeHeights = {-56, -48, -35, -32, -29, -24, -21,
                                                                          -20, -19, -16, -14, -12, -10};

// True when the string table asks for the Chinese user interface (text 47483 is "1").
bool KXChineseUI();
// The default font name of new fonts: "宋体" in the Chinese interface, else "Arial".
AnsiString KXDefaultFontName();

// Shows the Chinese size name of a Chinese pixel height, else the point size as a number.
void KXShowFontSize(QComboBox& sizeControl, int pixelHeight, int pointSize);
// Selects the Chinese size of that pixel height; other heights leave the selection alone.
void KXSelectFontSize(QComboBox& sizeList, int pixelHeight);
// The size the control holds: negative for a Chinese size (assign to Height), positive for a
// point size (assign to Size), 0 when the typed text is no whole number.
int KXGetFontSize(const QComboBox& sizeControl);
// The same rule for an item index and its text (index below 0: the text alone). Raises
// EConvertError when an item past the Chinese sizes holds no whole number.
int KXFontSizeOfItem(int itemIndex, std::string_view itemText);
// Assigns a result of KXGetFontSize to a font.
void KXApplyFontSize(TFont& font, int size);
