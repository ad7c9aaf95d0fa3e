#pragma once
// The question a designer asks before it saves over a file that another program changed since
// the designer read it or last saved it.
#include "platform/rtl/ansi_string.h"

class QWidget;
class TKXFileStamp;

// When `fileName` changed on the disk since the window noted it in `stamp` (what it read or last
// saved), asks whether the designer's layout may replace it: true for 是 and when the file did
// not change; false for 否, which keeps the other program's file.
bool KXConfirmReplaceChangedFile(QWidget* parent, const TKXFileStamp& stamp, const AnsiString& fileName);
