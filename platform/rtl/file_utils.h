#pragma once
// The class library's file-name and file-system routines. Names are code page 936 text and
// become UTF-8 only when they reach the system. The path delimiter is "/"; neither "/" nor "."
// can be the second byte of a double-byte character, so the name routines scan bytes.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/exceptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TStream;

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

// A file that may not be replaced: it has no write permission for its owner or for this user.
KX_DECLARE_EXCEPTION(EFReadOnlyError, EFCreateError)
// A file that cannot be made because this program, or the whole system, has as many files open
// as it may: the message names the file and the limit, not its folder.
KX_DECLARE_EXCEPTION(EFOpenLimitError, EFCreateError)
// Raises EFOpenLimitError for `fileName` when `error` is EMFILE or ENFILE; returns otherwise.
void RaiseOnOpenLimit(const AnsiString& fileName, int error);
// A file that another writer of the same set of files is writing, and that it did not finish
// within the wait.
KX_DECLARE_EXCEPTION(EFInUseError, EFCreateError)

// The one door through which the library and the host write files. A file is written beside
// its target under a temporary name and put in the target's place only once it is complete and
// on the disk, so that a write that fails or is cancelled, or a crash of the machine, leaves the
// target as it was and no partial file behind.
//
// - The temporary name is "." + the target's name + "." + six characters + ".tmp", in the
//   target's folder. A temporary file that an interrupted save left is removed by the next save
//   of the same target (a live one holds a lock on itself and is never touched).
// - A symbolic link is followed to the file it names, which is replaced; the link stays a link.
// - A target that has no write permission for its owner, or that this user may not write, is
//   refused with EFReadOnlyError naming it. The superuser passes permission checks, so the
//   owner's write bit is read deliberately: a file its owner marked read-only stays read-only for
//   everyone.
// - A target with more than one hard link keeps its links: once the new content is whole and
//   on the disk in the temporary file, it is copied into the target (space reserved first; the
//   old content is put back when the copy fails), since renaming would split the links.
// - The temporary file is flushed to the disk before it takes the old one's place, and the
//   folder after the rename.
// The temporary file is made at once: a folder that takes no new file raises EFCreateError (with
// the system's reason) before anything is written.
class TFileReplacement {
  public:
    explicit TFileReplacement(const AnsiString& target);
    // Removes the temporary file unless it was committed.
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    const AnsiString& Target() const { return FTarget; }
    const AnsiString& TemporaryName() const { return FTemporary; }
    // The temporary file opened for writing, emptied.
    std::unique_ptr<TStream> OpenStream() const;
    // Gives the temporary file the target's permissions (a new one: read-write for its owner,
    // readable for the others) and puts it in the target's place; raises EFCreateError when the
    // system refuses, EWriteError when the content cannot reach the disk whole.
    void Commit();

  private:
    friend class TFileSetReplacement;
    // Every name the replacement makes is first written to `journal` (a set's list of what it
    // leaves behind if the process dies).
    TFileReplacement(const AnsiString& target, int journal);
    void Journal(char kind, const std::string& path) const;
    void Prepare();
    void Place(bool keepUndo);
    void Undo() noexcept;
    void Finish() noexcept;

    AnsiString FTarget, FTemporary;
    std::string FPlace;   // the file the target names, links followed (system name)
    std::string FBackup;  // a second link to the old file while a set commits
    std::string FOldContent; // the old content of a file replaced in place, while a set commits
    int FLock = -1;
    int FJournal = -1; // the set's journal, or -1
    unsigned FMode = 0644;
    bool FExisted = false, FInPlace = false, FPlaced = false, FCommitted = false;
};

// A set of files (an HTML page with its numbered pages and pictures, a workbook's frameset with
// its folder of sheets) written as a whole or not at all. Each file is written to the temporary
// file of its own TFileReplacement; Commit puts them all in place, and when one fails puts the
// old ones back. Folders the set made for its files are removed when it does not commit.
// - One set of a first file is written at a time: a set holds a lock, ".<name>.lock" beside its
//   first file, from its first file on; another set of the same first file (in this process or
//   another) waits for it, and after a while gives up with EFCreateError naming the file. The
//   system drops the lock of a process that dies, so a killed set never blocks the next one.
// - The temporary files of a set are closed once made (the set's lock guards them), so that a
//   set of any number of files keeps only a few files open.
// - A set keeps a journal beside its first file, ".<name>.XXXXXX.set", locked while the set
//   lives, of every temporary file and folder it makes, each written there before it is made.
//   A set killed part way leaves its journal; the next set of the same first file removes what
//   that journal lists, then the journal. The journal is followed only when it is this user's
//   own regular file that no one else may write and no bigger than a journal can be; and of what
//   it lists only files of the temporary kind that nobody holds and folders that are empty, both
//   inside the first file's folder and reached without following a symbolic link. A journal that
//   is not followed stays as it is, with a warning naming it. The journal goes when the set ends.
class TFileSetReplacement {
  public:
    TFileSetReplacement();
    ~TFileSetReplacement();
    TFileSetReplacement(const TFileSetReplacement&) = delete;
    TFileSetReplacement& operator=(const TFileSetReplacement&) = delete;

    // The replacement of `target` (the same one when asked twice). The first file's folder must
    // be there; the folders of the others are made when missing.
    TFileReplacement& Add(const AnsiString& target);
    // A file the set removes when it commits; it stays when the set does not.
    void Remove(const AnsiString& target);
    void Commit();

  private:
    std::vector<std::unique_ptr<TFileReplacement>> FFiles;
    std::vector<AnsiString> FRemoved;
    std::vector<std::string> FMadeFolders;
    std::string FJournalName, FLockName;
    int FJournal = -1;
    int FLock = -1; // the lock of the set's first file, or -1
    bool FCommitted = false;

    void OpenJournal(const AnsiString& first);
};

// Writes `fileName` by calling `write` with the temporary name of a TFileReplacement, then puts
// the file in its place. When `write` raises, the temporary file is removed, the old file stays
// as it was and the error goes on. A name that is itself the temporary file of a live
// replacement is written directly: it is already behind the door.
void WriteFileSafely(const AnsiString& fileName, const std::function<void(const AnsiString&)>& write);
// Writes `fileName` through WriteFileSafely with a stream on its temporary file.
void WriteStreamSafely(const AnsiString& fileName, const std::function<void(TStream&)>& write);
// Whether `name` is the temporary file of a live TFileReplacement of this process.
bool IsLiveTemporary(const AnsiString& name);
// Opens the temporary file of a live TFileReplacement (the name WriteFileSafely gives its
// callback) for writing, emptied. Any other name raises EFCreateError: files are written only
// through the door.
std::unique_ptr<TStream> OpenTemporaryFile(const AnsiString& temporary);
// Makes a new empty file with a unique name "<prefix>XXXXXX<suffix>" in `folder` (which ends in
// a delimiter) for the caller's own scratch data; empty when it cannot be made.
AnsiString CreateScratchFile(const AnsiString& folder, std::string_view prefix, std::string_view suffix);
// What a file is on the disk now: whether it exists, its size, when its content last changed
// (nanoseconds) and which file it is (device and inode; links followed). Two states differ
// when another program wrote the file in between.
struct TFileState {
    bool Exists = false;
    int64_t Size = 0;
    int64_t Modified = 0;
    uint64_t Device = 0, Inode = 0;
    friend bool operator==(const TFileState&, const TFileState&) = default;
};
TFileState FileStateOf(const AnsiString& fileName);

AnsiString GetCurrentDir(); // without a trailing delimiter (except for the root)
bool SetCurrentDir(std::string_view directory);

// --- the process -----------------------------------------------------------------------------

// 0 is the program file's absolute name; a parameter that does not exist is empty. Empty and
// 0 before the application object exists.
AnsiString ParamStr(int index);
int ParamCount();
AnsiString ApplicationFolder(); // the program file's folder, with its trailing delimiter
AnsiString GetTempPath();       // the system temporary folder, with its trailing delimiter
