#pragma once
// The band designer's use of the designers' options dialog and about box.
class TKXDesignerForm;

// Shows the options dialog for the window and applies what it confirms at once.
void KXDesignerOptions(TKXDesignerForm& form);

// The about box, modal.
void KXShowDesignerAbout();
