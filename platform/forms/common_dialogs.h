#pragma once
// The system's common dialogs as the engine asks for them: a question answered Yes or No and
// the dialog that asks where to save a file. Both are modal dialogs shown through
// ShowModalDialog, so tests answer them through its hook. Captions and texts come from the
// caller, since this layer knows nothing of the engine's string table.
#include "platform/rtl/ansi_string.h"

// A question box (question icon, Yes and No); true when the user answers Yes.
bool AskYesNo(const AnsiString& caption, const AnsiString& text);

// The platform's save dialog. `fileName` is the suggestion on entry (a name without a folder
// starts in the user's documents folder) and the chosen name when the answer is true. The
// dialog adds `extension` to a name typed without one and offers its files under `filter`
// ("PDF (*.pdf)"). It does not ask about replacing a file: callers ask in their own words.
bool AskSaveFileName(const AnsiString& caption, const AnsiString& filter, const AnsiString& extension,
                     AnsiString& fileName);

// A message box as the Windows call shows one: `flags` holds the button set in its low four bits
// (0 OK ... 5 Retry and Cancel) and the icon in the next four (0x10 stop ... 0x40 information).
// The answer is the ID code of the pressed button, which equals the modal result of its name.
// A box with only OK where no one can answer (NoOneCanAnswer) is written to standard error
// instead, and answers OK.
int ShowMessageBox(const AnsiString& text, const AnsiString& caption, int flags);
