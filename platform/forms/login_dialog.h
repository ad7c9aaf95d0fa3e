#pragma once
// The database login box: the database's name, the user name (filled in as the connection
// string gives it) and the password, typed hidden. Installed as the connections' login prompt.
#include "platform/rtl/ansi_string.h"

// Shows the box modally; false when the user cancels. On OK `userName` and `password` hold
// what was typed.
bool KXLoginDialog(const AnsiString& databaseName, AnsiString& userName, AnsiString& password);
// Makes the box the prompt that connections with LoginPrompt set show before they open.
void KXInstallLoginDialog();
