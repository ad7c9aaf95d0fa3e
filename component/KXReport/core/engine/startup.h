#pragma once
// The engine's start and stop: one explicit, ordered start of the core's units, run once the
// QApplication exists (nothing here happens in a static constructor), and the stop in reverse.
// A second start before a stop does nothing; a stop without a start does nothing.

// Starts, in this order: the printer unit (paper names), the script library units and the
// report binding, the process-wide values, the standard function library, the hidden dialog
// form, the text tables (recreating the function libraries with their texts) and the
// factories of the report's object, band and page classes.
void KXClassStartup();
// Stops in reverse: the registries (function libraries among them), the process-wide values,
// the hidden form, the resource manager and the text tables, then the printer unit. What
// scripts were given stays registered with the adapter; a new start registers it again.
void KXClassShutdown();
// Between a start and its stop.
bool KXClassStarted();
