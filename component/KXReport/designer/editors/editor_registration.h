#pragma once
// Installs the editors of this folder as the designers' field dialog, expression builder and
// memo editor. The designer windows' start calls it once.
void KXRegisterDesignerEditors();
