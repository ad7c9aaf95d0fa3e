#pragma once
// Hands the report the print dialog of this layer: the core asks for it through the function it
// keeps for the purpose, since it cannot include the windows itself. Called once at start-up.
void KXInstallReportWindows();
