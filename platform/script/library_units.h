#pragma once
// The class library units every script sees without naming them in a uses clause: System,
// SysUtils, Classes, Windows, Graphics, Types and DB, registered in that order, then the
// message and input boxes. The control classes of dialog pages are not here.
#include "platform/script/adapter.h"

namespace script {

void RegisterSystemUnit(Adapter& adapter);
void RegisterSysUtilsUnit(Adapter& adapter);
void RegisterClassesUnit(Adapter& adapter);
void RegisterWindowsUnit(Adapter& adapter);
void RegisterGraphicsUnit(Adapter& adapter);
void RegisterTypesUnit(Adapter& adapter);
void RegisterDBUnit(Adapter& adapter);
// ShowMessage and InputBox (Dialogs), MessageBox (Windows) and the mr... modal results
// (Controls): the only part of the library that shows widgets.
void RegisterDialogFunctions(Adapter& adapter);

// All of the above, in the order the engine's start-up registers them.
void RegisterLibraryUnits(Adapter& adapter);

// The native callable of a TNotifyEvent handler, for the Classes unit's event type and for
// anything else whose events take only the sender.
std::any MakeNotifyEvent(std::weak_ptr<EventHandler> handler);

} // namespace script
