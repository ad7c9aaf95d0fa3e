#pragma once
// The band designer's settings below the engine's settings root plus "\KXReport": the window's
// options in the section "Form\KXDesignerForm", the inspector's and insert-fields window's
// splitters, the recent files in "Last Open Files", and the placement of the toolbars, tool
// windows and the window itself. They are read when the window shows and written when it goes.
#include "platform/rtl/ansi_string.h"

class TKXDesignerForm;

// The section of the window's own values.
AnsiString KXDesignerSettingsSection(const TKXDesignerForm& form);

// The process-wide option "insert, then edit"; kept in the settings only.
extern bool KXEditAfterInsert;

// Reads them all and rebuilds the recent-file menus; call once the inspector and the
// insert-fields window exist.
void KXReadDesignerSettings(TKXDesignerForm& form);
// Writes all of them; nothing when the inspector was never made.
void KXWriteDesignerSettings(TKXDesignerForm& form);
