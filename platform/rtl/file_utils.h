#pragma once
// The class library's file-name and file-system routines. Names are code page 936 text and
// become UTF-8 only when they reach the system. The path delimiter is "/"; neither "/" nor "."
// can be the second byte of a double-byte character, so the name routines scan bytes.
#include "platform/rtl/ansi_string.h"

#include <functional>

constexpr char PathDelim = '/';

// --- names -----------------------------------------------------------------------------------

AnsiString ExtractFileName(std::string_view fileName); // after the last delimiter
AnsiString ExtractFilePath(std::string_view fileName); // up to and with the last delimiter
// ExtractFilePath without its final delimiter, except where that delimiter is the root or
// follows another one.
AnsiString ExtractFileDir(std::string_view fileName);
// The last "." of the name part and what follows it; empty when the name has no ".".
AnsiString ExtractFileExt(std::string_view fileName);
AnsiString ChangeFileExt(std::string_view fileName, std::string_view extension);
// Adds a "/" unless the text ends with one (an empty text becomes "/").
AnsiString IncludeTrailingPathDelimiter(std::string_view s);
AnsiString ExcludeTrailingPathDelimiter(std::string_view s);
// The absolute form against the current folder, with "." and ".." resolved and repeated
// delimiters merged; links are not followed and a trailing delimiter is kept. Empty stays
// empty.
AnsiString ExpandFileName(std::string_view fileName);

// --- file system -----------------------------------------------------------------------------

bool FileExists(std::string_view fileName); // something that is not a folder
bool DirectoryExists(std::string_view directory);
bool CreateDir(std::string_view directory); // one level; false when it fails
// Creates the folder and every missing parent; true when the folder exists afterwards. An
// empty name gives false.
bool ForceDirectories(std::string_view directory);
bool DeleteFile(std::string_view fileName); // files only, never a folder
// Refuses to replace an existing file (the class library's rule), unlike rename(2).
bool RenameFile(std::string_view oldName, std::string_view newName);

// A file written beside its target under a temporary name and put in the target's place only
// once it is complete, so that a write that fails or is cancelled leaves the target as it was
// and no partial file behind. The temporary file is made at once: a folder that takes no new
// file raises EFCreateError (with the system's reason) before anything is written.
class TFileReplacement {
  public:
    explicit TFileReplacement(const AnsiString& target);
    // Removes the temporary file unless it was committed.
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    const AnsiString& Target() const { return FTarget; }
    const AnsiString& TemporaryName() const { return FTemporary; }
    // Gives the temporary file the target's permissions (a new one: read-write for its owner,
    // readable for the others) and renames it over the target; raises EFCreateError when the
    // system refuses.
    void Commit();

  private:
    AnsiString FTarget, FTemporary;
    bool FCommitted = false;
};

// Writes `fileName` by calling `write` with the temporary name of a TFileReplacement, then puts
// the file in its place. When `write` raises, the temporary file is removed, the old file stays
// as it was and the error goes on.
void WriteFileSafely(const AnsiString& fileName, const std::function<void(const AnsiString&)>& write);
AnsiString GetCurrentDir(); // without a trailing delimiter (except for the root)
bool SetCurrentDir(std::string_view directory);

// --- the process -----------------------------------------------------------------------------

// 0 is the program file's absolute name; a parameter that does not exist is empty. Empty and
// 0 before the application object exists.
AnsiString ParamStr(int index);
int ParamCount();
AnsiString ApplicationFolder(); // the program file's folder, with its trailing delimiter
AnsiString GetTempPath();       // the system temporary folder, with its trailing delimiter
