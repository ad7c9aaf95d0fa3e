#pragma once
// The band designer's file commands: new reports (blank, from a template or a wizard), opening,
// saving and saving as a report or template, the dictionary files, the report information, the
// recent-file list and the question asked before unsaved changes are lost. Reading a damaged
// file keeps the report the window holds; writing goes through a temporary file, so a failed
// write never leaves half a file behind.
#include "platform/rtl/ansi_string.h"

#include <functional>

class TKXDesignerForm;
class TStringList;
enum class TKXDesignerCommand;

// Runs the file, dictionary, report-information, recent-file, options and about commands;
// false for any other command, which the window runs itself.
bool KXDesignerFileCommand(TKXDesignerForm& form, TKXDesignerCommand command, int tag);

// Save: true when the report was saved.
bool KXDesignerSave(TKXDesignerForm& form);
// Whether the window may close; sets its modal result.
bool KXDesignerCloseQuery(TKXDesignerForm& form);
// Loads the first file of the recent list into the window's report, when it can be read; one
// that cannot shows why and leaves the report as it was.
void KXOpenLastFile(TKXDesignerForm& form);

// When the window's report was read from a damaged layout, says what the reader repaired;
// once per read.
void KXShowLoadDamage(TKXDesignerForm& form);

// The name moves (or goes) to the top of the list, which keeps at most nine names; an empty
// name adds nothing.
void KXAddRecentFile(TStringList& list, const AnsiString& name);
// The File menu's nine recent-file items, their separator and the Open button's drop-down
// menu, from the window's list.
void KXRebuildRecentMenus(TKXDesignerForm& form);

// Writes `fileName` by calling `write` with a temporary name in the same folder, then puts the
// temporary file in its place. When `write` raises, the temporary file is removed, the old
// file stays as it was and the error goes on, naming the file in the product's words
// (KXWriteWholeFile).
void KXWriteFileSafely(const AnsiString& fileName, const std::function<void(const AnsiString&)>& write);
