#pragma once
// The components both print-format dialogs own besides their own controls: the text,
// spreadsheet and HTML export filters, which offer their formats in the preview while they
// exist, the band designer component and the data dictionary.
class TComponent;

void KXCreateDialogComponents(TComponent& dialog);
