#pragma once
// The first text a process measures or draws pays for setting up the font system: Qt reads
// every installed font from fontconfig into its font database, and each family a window or a
// layout names is matched through fontconfig's rules and given its fallback families. Those
// results are kept for the whole process, so a thread of its own works them out for the fonts
// the windows and the default report font use while the host goes on; the first preview or
// designer window then finds them ready. (Font engines and glyphs are each thread's own and
// stay with the thread that draws.)

// Starts the warm-up on a thread of its own. Does nothing unless a GUI application object is
// made and ready. Called again for a later application object, it warms that one's fonts.
void StartFontWarmUp();

// Returns once no warm-up is running. It is also waited for before the application object
// goes, before the process forks, and when the library is unloaded. A process may end without
// any of these (a host without Qt never destroys the application object the library made for
// it, and may end right after a call): the library's exports wait before they return.
void WaitForFontWarmUp();
