#pragma once
// File names of exported pages and the engine's temporary files.
#include "platform/rtl/ansi_string.h"

// "<name without folder and extension><number, at least 4 digits>.<extension>".
AnsiString KXNumberedFileName(std::string_view fileName, int number, std::string_view extension);
// The same with "_I" before the number, for the pictures of an exported page.
AnsiString KXNumberedImageFileName(std::string_view fileName, int number, std::string_view extension);
// The folder with a path delimiter appended unless it already ends with one.
AnsiString KXAddBackslash(std::string_view folder);
// The engine's temporary folder: "Kalvexitronia" in the system's temporary folder, with its
// trailing delimiter, created when missing; empty when it cannot be created.
AnsiString KXTempFolder();
// A new empty file with a unique name beginning with "_kx" in the engine's temporary folder;
// empty when the folder or the file cannot be made.
AnsiString KXGetTempFileName();
