#pragma once
// What the core relies on from the report designers: the designer window class that new
// reports copy, the restriction set an open designer answers, and the folder helpers the HTML
// export uses. The designer base with its operations is declared with the export driver; the
// designers' unit stores its window class here when the library starts.
#include "platform/rtl/ansi_string.h"

#include <cstdint>
#include <string>

struct TClassInfo;

enum TKXDesignerRestriction {
    kxdrDontEditObj,
    kxdrDontModifyObj,
    kxdrDontSizeObj,
    kxdrDontMoveObj,
    kxdrDontDeleteObj,
    kxdrDontCreateObj,
    kxdrDontDeletePage,
    kxdrDontCreatePage,
    kxdrDontEditPage,
    kxdrDontCreateReport,
    kxdrDontLoadReport,
    kxdrDontSaveReport,
    kxdrDontPreviewReport,
    kxdrDontEditVariables,
    kxdrDontChangeReportOptions,
    kxdtDontEditScript,
};
// Member n is bit n.
using TKXDesignerRestrictions = uint16_t;

// The band-report designer window class; null until the designers' unit sets it. Every new
// report takes it as its own designer class.
extern const TClassInfo* KXDesignerClass;

// True when the path names an existing folder; false for an empty or missing path or a file.
bool KXDirectoryExists(const AnsiString& path);
// Creates the folder and its missing parents; failures give false, never an exception. An
// empty path gives false; a path shorter than 3 characters, the root and an existing folder
// give true at once.
bool KXForceDirectories(const AnsiString& path);
// A modal folder dialog over the active window, captioned `title`, starting at `root` when
// given; `directory` is preselected when it names a folder and cleared otherwise. OK stores
// the chosen folder in `directory` and gives true.
bool KXBrowseDirectory(const AnsiString& title, const std::u16string& root, AnsiString& directory);
