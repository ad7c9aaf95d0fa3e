#pragma once
// The add-in report objects' start: each registers its class with the add-in registry and the
// script adapter, once, after the engine's own start. The registries are emptied by the
// engine's stop.

// Registers the barcode, check-box, OLE and rich-text objects and the dialog-page controls.
void KXRegisterAddIns();
