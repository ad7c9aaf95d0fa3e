#pragma once
// The font the engine writes its own captions with on the design surface (band captions, the
// empty picture's placeholder, the sub-report's name): the dialog font of the string table,
// regular and black, in the engine's default character set.
class TFont;

void KXSetDesignerFont(TFont& font);
