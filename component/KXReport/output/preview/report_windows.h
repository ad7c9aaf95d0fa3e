#pragma once
// Hands the report the preview window and the print dialog of this layer: the core asks for them
// through the functions it keeps for the purpose, since it cannot include the windows itself.
// Called once at start-up.
void KXInstallReportWindows();
