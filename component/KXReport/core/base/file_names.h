#pragma once
// File names of exported pages and the engine's temporary files.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/file_utils.h"

#include <functional>

class TStream;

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

// Writes `fileName` whole or not at all: `write` writes a temporary file beside it, which takes
// the file's place only when `write` returns (WriteFileSafely). Errors name the file in the
// product's words (KXRethrowNamingFile).
void KXWriteWholeFile(const AnsiString& fileName, const std::function<void(const AnsiString& temporary)>& write);
// The same through a stream on the temporary file.
void KXWriteWholeStream(const AnsiString& fileName, const std::function<void(TStream&)>& write);
// What one reader of a file (a report, a designer window) last read or wrote of it, to tell
// whether another program changed the file since. Each keeps its own: another window or a
// preview reading the same file again says nothing about what this one holds. Note keeps the
// file's state as it is now (after it was read, or written); ChangedSinceNoted answers whether
// `fileName` is the file noted, still exists and is no longer in that state (false for a file
// never noted).
class TKXFileStamp {
  public:
    void Note(const AnsiString& fileName);
    bool ChangedSinceNoted(const AnsiString& fileName) const;
    void Clear();

  private:
    AnsiString FName; // expanded; empty when nothing is noted
    TFileState FState;
};
// Called while an error of writing `fileName` is being handled: rethrows it in the product's
// words, naming the file. A folder that takes no new file gives EFCreateError "无法创建文件…",
// a write that could not complete (a full disk, a file size limit) EWriteError "文件…没有写完整…";
// a file that may not be replaced (read-only), one that the open-file limit kept from being made
// and one another export is writing keep their own messages naming them; other errors go on as
// they are.
[[noreturn]] void KXRethrowNamingFile(const AnsiString& fileName);
