#pragma once
// What the host does when it cannot start.
#include <QString>

// Tells why the host cannot start: always on standard error and, when `showBox`, in an error
// box as well, since a host started from a desktop menu has no terminal to read.
void ReportStartError(const QString& message, bool showBox);
// Whether the program has a screen a person looks at (not the offscreen or minimal platform).
bool HasDisplay();
