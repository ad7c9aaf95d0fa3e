#pragma once
// The dialogs expressions may open while a report is built: a message, a message box with
// Windows message-box flags and an input box. All are modal dialogs of platform/forms, so tests
// answer them through its hook.
#include "platform/rtl/ansi_string.h"

// The text in a box captioned with the application's title and an OK button.
void KXShowMessage(const AnsiString& text);
// MB_OK (0) to MB_RETRYCANCEL (5) choose the buttons, MB_ICONHAND (0x10) to
// MB_ICONASTERISK (0x40) the icon; answers the ID... code of the pressed button (IDOK 1 ...
// IDNO 7).
int KXShowMessageBox(const AnsiString& text, const AnsiString& title, int flags);
// The text the user leaves in the box; the preset text when the box is cancelled.
AnsiString KXShowInputBox(const AnsiString& prompt, const AnsiString& preset);
