#pragma once
// Shortening a file name for the recent-file menus of the designers.
#include "platform/rtl/ansi_string.h"

class TCanvas;

// The file name as it fits `maxWidth` pixels on the canvas: the leading folders are replaced
// by ".../" one at a time, then the drive is dropped; the file name itself always stays, so the
// result may still be too wide.
void KXMinimizeName(const AnsiString& fileName, TCanvas& canvas, int maxWidth, AnsiString& result);
