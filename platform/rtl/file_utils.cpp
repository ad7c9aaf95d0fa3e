#include "platform/rtl/file_utils.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_texts.h"
#include "platform/rtl/streams.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <dirent.h>
#include <mutex>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string systemName(std::string_view fileName) {
    return cp936::ToUtf8(fileName);
}

bool statFile(std::string_view fileName, struct stat& info) {
    return !fileName.empty() && ::stat(systemName(fileName).c_str(), &info) == 0;
}

// Position of the "." that starts the extension, or npos.
size_t extensionDot(std::string_view fileName) {
    const size_t at = fileName.find_last_of("./");
    return (at != std::string_view::npos && fileName[at] == '.') ? at : std::string_view::npos;
}

AnsiString normalisePath(std::string_view path) {
    std::vector<std::string_view> parts;
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find(PathDelim, start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    AnsiString result;
    for (std::string_view part : parts)
        result.append(1, PathDelim).append(part);
    if (result.empty() || path.back() == PathDelim) result += PathDelim;
    return result;
}

} // namespace

// --- names -----------------------------------------------------------------------------------

AnsiString ExtractFileName(std::string_view fileName) {
    const size_t at = fileName.rfind(PathDelim);
    return AnsiString(at == std::string_view::npos ? fileName : fileName.substr(at + 1));
}

AnsiString ExtractFilePath(std::string_view fileName) {
    const size_t at = fileName.rfind(PathDelim);
    return at == std::string_view::npos ? AnsiString() : AnsiString(fileName.substr(0, at + 1));
}

AnsiString ExtractFileDir(std::string_view fileName) {
    const size_t at = fileName.rfind(PathDelim);
    if (at == std::string_view::npos) return {};
    const bool keepDelimiter = at == 0 || fileName[at - 1] == PathDelim;
    return AnsiString(fileName.substr(0, keepDelimiter ? at + 1 : at));
}

AnsiString ExtractFileExt(std::string_view fileName) {
    const size_t dot = extensionDot(fileName);
    return dot == std::string_view::npos ? AnsiString() : AnsiString(fileName.substr(dot));
}

AnsiString ChangeFileExt(std::string_view fileName, std::string_view extension) {
    return AnsiString(fileName.substr(0, extensionDot(fileName))).append(extension);
}

AnsiString IncludeTrailingPathDelimiter(std::string_view s) {
    AnsiString result(s);
    if (result.empty() || result.back() != PathDelim) result += PathDelim;
    return result;
}

AnsiString ExcludeTrailingPathDelimiter(std::string_view s) {
    if (!s.empty() && s.back() == PathDelim) s.remove_suffix(1);
    return AnsiString(s);
}

// Works on the bytes rather than through Qt, so that a name keeps its exact bytes even where
// they are not valid code page 936.
AnsiString ExpandFileName(std::string_view fileName) {
    if (fileName.empty()) return {};
    if (fileName.front() == PathDelim) return normalisePath(fileName);
    return normalisePath(IncludeTrailingPathDelimiter(GetCurrentDir()).append(fileName));
}

// --- file system -----------------------------------------------------------------------------

bool FileExists(std::string_view fileName) {
    struct stat info {};
    return statFile(fileName, info) && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(std::string_view directory) {
    struct stat info {};
    return statFile(directory, info) && S_ISDIR(info.st_mode);
}

bool CreateDir(std::string_view directory) {
    return !directory.empty() && ::mkdir(systemName(directory).c_str(), 0777) == 0;
}

bool ForceDirectories(std::string_view directory) {
    if (directory.empty()) return false;
    std::error_code ignored;
    std::filesystem::create_directories(systemName(directory), ignored);
    return DirectoryExists(directory);
}

bool DeleteFile(std::string_view fileName) {
    return !fileName.empty() && ::unlink(systemName(fileName).c_str()) == 0;
}

// Renaming over an existing file is refused atomically where the file system can; the others
// get a check first.
bool RenameFile(std::string_view oldName, std::string_view newName) {
    const std::string from = systemName(oldName);
    const std::string to = systemName(newName);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL) return false;
    struct stat info {};
    return ::lstat(to.c_str(), &info) != 0 && ::rename(from.c_str(), to.c_str()) == 0;
}

namespace {

// The door's own words (the rest of the platform's are in rtl_texts.h).
namespace doortext {
inline constexpr char FileReadOnly[] = "文件“%s”是只读的，没有覆盖它。请先去掉它的只读属性，或者另存为其他文件。";
inline constexpr char FileNotThroughDoor[] = "文件“%s”不是安全写入的临时文件，不能直接写入。";
inline constexpr char FileCutShort[] =
    "文件“%s”没有写完整（磁盘可能已满，或文件超出了允许的大小），原来的文件没有改变。";
inline constexpr char FileNotWhole[] = "文件“%s”没有写完整（%s），原来的文件没有改变。";
inline constexpr char ProcessOpenLimit[] =
    "无法创建文件“%s”：这个程序同时打开的文件已经达到上限（%d 个）。请提高打开文件数的上限后再试。";
inline constexpr char SystemOpenLimit[] =
    "无法创建文件“%s”：整个系统同时打开的文件已经达到上限。请关闭一些程序后再试。";
inline constexpr char SetInUse[] =
    "文件“%s”正由另一个导出写入，等了 %d 秒它还没有写完，这次没有写入。请等它写完后再试。";
inline constexpr char JournalNotOwn[] = "文件集的记录“%s”不是当前用户独有的普通文件，没有按它清理。";
inline constexpr char JournalTooLarge[] = "文件集的记录“%s”有 %d 字节，超过了记录可能有的大小，没有读取它。";
} // namespace doortext

[[noreturn]] void cannotCreate(const AnsiString& fileName, int error) {
    RaiseOnOpenLimit(fileName, error);
    throw EFCreateError(KXRtlText(rtltext::FileCreate, {fileName, KXSystemErrorText(error)}));
}

[[noreturn]] void notWhole(const AnsiString& fileName, int error) {
    throw EWriteError(KXRtlText(doortext::FileNotWhole, {fileName, KXSystemErrorText(error)}));
}

// The temporary files of the replacements alive in this process.
std::mutex liveMutex;
std::set<AnsiString> liveTemporaries;

bool isLiveTemporary(const AnsiString& name) {
    const std::lock_guard lock(liveMutex);
    return liveTemporaries.count(name) > 0;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links from `path` to the file they name, which need not exist yet.
std::string followLinks(std::string path, const AnsiString& target) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length <= 0) cannotCreate(target, length < 0 ? errno : ENOENT);
        link.resize(size_t(length));
        path = link[0] == '/' ? link : folderOf(path) + "/" + link;
    }
    cannotCreate(target, ELOOP);
}

bool isTemporaryOf(std::string_view entry, std::string_view name) {
    constexpr size_t unique = 6;
    if (entry.size() != name.size() + unique + 6 || entry[0] != '.' || !entry.ends_with(".tmp") ||
        entry.substr(1, name.size()) != name || entry[name.size() + 1] != '.')
        return false;
    for (const char c : entry.substr(name.size() + 2, unique))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Whether a file name has the temporary kind's shape, whatever file it is for:
// "." + a name + "." + six letters or digits + ".tmp".
bool hasTemporaryShape(std::string_view entry) {
    constexpr size_t unique = 6;
    if (entry.size() < 2 + 1 + unique + 4 || entry[0] != '.' || !entry.ends_with(".tmp") ||
        entry[entry.size() - unique - 5] != '.')
        return false;
    for (const char c : entry.substr(entry.size() - unique - 4, unique))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Whether `entry` is the journal of a set whose first file is `name`: "." + name + "." + six
// letters or digits + ".set".
bool isJournalOf(std::string_view entry, std::string_view name) {
    constexpr size_t unique = 6;
    if (entry.size() != name.size() + unique + 6 || entry[0] != '.' || !entry.ends_with(".set") ||
        entry.substr(1, name.size()) != name || entry[name.size() + 1] != '.')
        return false;
    for (const char c : entry.substr(name.size() + 2, unique))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Removes the file `entry` (in the folder open as `folder`, or a path with AT_FDCWD) when it is
// a plain file that no live replacement holds: a live one is locked by its replacement.
void removeUnheld(int folder, const char* entry) {
    const int handle = ::openat(folder, entry, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0) return;
    struct stat info {};
    if (::fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && ::flock(handle, LOCK_EX | LOCK_NB) == 0)
        ::unlinkat(folder, entry, 0);
    ::close(handle);
}

// Removes the temporary files of `name` that no live replacement holds: what a save that was
// killed, or a machine that stopped, left behind.
void removeLeftovers(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir))
        if (isTemporaryOf(entry->d_name, name)) removeUnheld(::dirfd(dir), entry->d_name);
    ::closedir(dir);
}

std::string absolutePath(const std::string& path) {
    if (path.starts_with('/')) return path;
    std::string folder(PATH_MAX, '\0');
    if (!::getcwd(folder.data(), folder.size())) return path;
    folder.resize(std::strlen(folder.c_str()));
    return folder + "/" + path;
}

// A journal entry: its kind ('T' a temporary file, 'D' a folder the set made) and the absolute
// path, ended by a zero byte (no file name holds one).
void writeJournal(int journal, char kind, const std::string& path) {
    if (journal < 0) return;
    const std::string entry = kind + absolutePath(path) + '\0';
    for (size_t done = 0; done < entry.size();) {
        const ssize_t n = ::write(journal, entry.data() + done, entry.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += size_t(n);
    }
}

// The most a journal is read for: a set of a few hundred thousand files with long names. A bigger
// file of a journal's name was not written by a set and is not read at all.
constexpr off_t JournalLimit = off_t(64) << 20;

// The components of an absolute path, "." and empty ones dropped; false when one is "..".
bool componentsOf(std::string_view path, std::vector<std::string_view>& parts) {
    parts.clear();
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") return false;
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return true;
}

// Opens the folder `parts`[from, to) below the folder open as `base`, one level at a time and
// never through a symbolic link; -1 when a level is missing, is no folder or is a link.
int openBelow(int base, const std::vector<std::string_view>& parts, size_t from, size_t to) {
    int folder = ::dup(base);
    for (size_t i = from; folder >= 0 && i < to; ++i) {
        const std::string part(parts[i]);
        const int next = ::openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(folder);
        folder = next;
    }
    return folder;
}

// Whether the journal open as `handle` may be followed: this user's own regular file, with one
// name, that no one else may write, and no bigger than a journal is. Warns, naming it, when not.
bool trustedJournal(int handle, const std::string& path) {
    struct stat info {};
    if (::fstat(handle, &info) != 0) return false;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_nlink != 1 ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        qWarning().noquote() << cp936::ToUnicode(KXRtlText(doortext::JournalNotOwn, {cp936::FromUtf8(path)}));
        return false;
    }
    if (info.st_size > JournalLimit) {
        qWarning().noquote() << cp936::ToUnicode(
            KXRtlText(doortext::JournalTooLarge, {cp936::FromUtf8(path), int64_t(info.st_size)}));
        return false;
    }
    return true;
}

// Calls `entry` for every whole entry of the journal open as `handle`, reading it a piece at a
// time and never past JournalLimit; an entry longer than any path is skipped.
void readJournal(int handle, const std::function<void(std::string_view)>& entry) {
    constexpr size_t longest = PATH_MAX + 1;
    std::string item;
    bool skipping = false;
    char buffer[1 << 16];
    off_t total = 0;
    ssize_t n = 0;
    while (total < JournalLimit &&
           ((n = ::read(handle, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))) {
        if (n < 0) continue;
        total += n;
        for (const char* at = buffer; at < buffer + n;) {
            const char* end = static_cast<const char*>(std::memchr(at, '\0', size_t(buffer + n - at)));
            const char* stop = end ? end : buffer + n;
            if (!skipping) item.append(at, size_t(stop - at));
            if (item.size() > longest) {
                item.clear();
                skipping = true;
            }
            if (end) {
                if (!skipping) entry(item);
                item.clear();
                skipping = false;
            }
            at = stop + (end ? 1 : 0);
        }
    }
}

// Removes what the journals of sets of `name` that were killed list, then the journals. A
// journal of a live set is locked by it. Only files of the temporary kind that nobody holds are
// removed, and folders only when empty, both inside `folder` and reached from it without
// following a link; a journal that is not this user's own is not followed, so a journal can
// never take a user's file.
void removeJournalLeftovers(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string_view> base;
    const std::string own = absolutePath(folder);
    if (!componentsOf(own, base)) {
        ::closedir(dir);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!isJournalOf(entry->d_name, name)) continue;
        const int handle =
            ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (handle < 0) continue;
        struct stat info {};
        if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) ||
            ::flock(handle, LOCK_EX | LOCK_NB) != 0 ||
            !trustedJournal(handle, folder + "/" + entry->d_name)) {
            ::close(handle);
            continue;
        }
        std::vector<std::string> folders;
        std::vector<std::string_view> parts;
        readJournal(handle, [&](std::string_view item) {
            if (item.size() < 3 || (item[0] != 'T' && item[0] != 'D') || item[1] != '/') return;
            if (!componentsOf(item.substr(1), parts) || parts.size() <= base.size() ||
                !std::equal(base.begin(), base.end(), parts.begin()))
                return;
            const std::string last(parts.back());
            if (item[0] == 'T') {
                if (!hasTemporaryShape(last)) return;
                const int parent = openBelow(::dirfd(dir), parts, base.size(), parts.size() - 1);
                if (parent < 0) return;
                removeUnheld(parent, last.c_str());
                ::close(parent);
            } else {
                folders.emplace_back(item.substr(1));
            }
        });
        for (auto made = folders.rbegin(); made != folders.rend(); ++made) {
            if (!componentsOf(*made, parts)) continue;
            const int parent = openBelow(::dirfd(dir), parts, base.size(), parts.size() - 1);
            if (parent < 0) continue;
            ::unlinkat(parent, std::string(parts.back()).c_str(), AT_REMOVEDIR);
            ::close(parent);
        }
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
        ::close(handle);
    }
    ::closedir(dir);
}

// How long a set waits for another set of the same first file to end.
constexpr int SetWaitSeconds = 30;

// Takes the lock of the sets of `first` (the file `place`), waiting up to SetWaitSeconds for
// another set that holds it: the lock file ".<name>.lock" beside it, this user's own. The holder
// removes the file as it ends; a waiter that then holds a file no longer there starts again.
// Returns the lock file's handle, or -1 when there is no lock to be had (a file of that name
// that is not this user's): the set goes on without one.
int lockSet(const std::string& place, const AnsiString& first, std::string& lockName) {
    lockName = folderOf(place) + "/." + nameOf(place) + ".lock";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(SetWaitSeconds);
    for (;;) {
        const int handle =
            ::open(lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (handle < 0) {
            RaiseOnOpenLimit(first, errno);
            return -1;
        }
        struct stat held {};
        if (::fstat(handle, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid()) {
            ::close(handle);
            return -1;
        }
        if (::flock(handle, LOCK_EX | LOCK_NB) == 0) {
            struct stat now {};
            if (::lstat(lockName.c_str(), &now) == 0 && now.st_dev == held.st_dev &&
                now.st_ino == held.st_ino)
                return handle;
            ::close(handle);
            continue;
        }
        const int error = errno;
        ::close(handle);
        if (error != EWOULDBLOCK) return -1;
        if (std::chrono::steady_clock::now() >= deadline)
            throw EFInUseError(KXRtlText(doortext::SetInUse, {first, SetWaitSeconds}));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A name of the temporary kind beside `path` that nothing has.
std::string unusedTemporaryName(const std::string& path) {
    static std::mt19937 generator{std::random_device{}()};
    static std::mutex randomMutex;
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (;;) {
        std::string unique(6, 'x');
        {
            const std::lock_guard lock(randomMutex);
            for (char& c : unique)
                c = letters[generator() % (sizeof letters - 1)];
        }
        std::string name = folderOf(path) + "/." + nameOf(path) + "." + unique + ".tmp";
        struct stat info {};
        if (::lstat(name.c_str(), &info) != 0) return name;
    }
}

void syncFolder(const std::string& path) {
    const int handle = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return;
    ::fsync(handle);
    ::close(handle);
}

bool readWhole(const std::string& path, std::string& content) {
    const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) return false;
    content.clear();
    char buffer[1 << 16];
    ssize_t n = 0;
    while ((n = ::read(handle, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) content.append(buffer, size_t(n));
    ::close(handle);
    return n == 0;
}

bool writeWhole(int handle, const char* data, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(handle, data + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Puts `content` into the file open as `handle`, from its start, and cuts the file there.
bool rewrite(int handle, const std::string& content) {
    return writeWhole(handle, content.data(), content.size()) && ::ftruncate(handle, off_t(content.size())) == 0 &&
           ::fsync(handle) == 0;
}

} // namespace

void RaiseOnOpenLimit(const AnsiString& fileName, int error) {
    if (error == ENFILE) throw EFOpenLimitError(KXRtlText(doortext::SystemOpenLimit, {fileName}));
    if (error != EMFILE) return;
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    throw EFOpenLimitError(KXRtlText(doortext::ProcessOpenLimit, {fileName, int64_t(limit.rlim_cur)}));
}

TFileReplacement::TFileReplacement(const AnsiString& target) : TFileReplacement(target, -1) {}

TFileReplacement::TFileReplacement(const AnsiString& target, int journal)
    : FTarget(target), FJournal(journal) {
    if (DirectoryExists(target)) cannotCreate(target, EISDIR);
    FPlace = followLinks(systemName(target), target);
    struct stat info {};
    if (::stat(FPlace.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) cannotCreate(target, EISDIR);
        if (!(info.st_mode & S_IWUSR) || ::access(FPlace.c_str(), W_OK) != 0)
            throw EFReadOnlyError(KXRtlText(doortext::FileReadOnly, {target}));
        FExisted = true;
        FMode = info.st_mode & 07777;
        FInPlace = S_ISREG(info.st_mode) && info.st_nlink > 1;
    }
    removeLeftovers(folderOf(FPlace), nameOf(FPlace));
    std::string pattern;
    if (FJournal < 0) {
        pattern = folderOf(FPlace) + "/." + nameOf(FPlace) + ".XXXXXX.tmp";
        FLock = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
        if (FLock < 0) cannotCreate(target, errno);
        ::flock(FLock, LOCK_EX);
    } else {
        // The name is in the set's journal before the file exists. The file is closed at once:
        // the set's lock keeps other sets away from it, and a set of many files keeps few open.
        int made = -1;
        do {
            pattern = unusedTemporaryName(FPlace);
            Journal('T', pattern);
            made = ::open(pattern.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        } while (made < 0 && errno == EEXIST);
        if (made < 0) cannotCreate(target, errno);
        ::close(made);
    }
    FTemporary = cp936::FromUtf8(pattern);
    const std::lock_guard lock(liveMutex);
    liveTemporaries.insert(FTemporary);
}

TFileReplacement::~TFileReplacement() {
    {
        const std::lock_guard lock(liveMutex);
        liveTemporaries.erase(FTemporary);
    }
    if (!FPlaced || FInPlace) ::unlink(systemName(FTemporary).c_str());
    if (!FBackup.empty()) ::unlink(FBackup.c_str());
    if (FLock >= 0) ::close(FLock);
}

std::unique_ptr<TStream> TFileReplacement::OpenStream() const {
    return std::make_unique<TFileStream>(FTemporary, fmCreate);
}

void TFileReplacement::Journal(char kind, const std::string& path) const {
    writeJournal(FJournal, kind, path);
}

// The new content reaches the disk before it takes the old one's place.
void TFileReplacement::Prepare() {
    const std::string temporary = systemName(FTemporary);
    const int handle = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) cannotCreate(FTarget, errno);
    const bool synced = ::fsync(handle) == 0;
    const int error = errno;
    ::close(handle);
    if (!synced) notWhole(FTarget, error);
    if (!FInPlace && ::chmod(temporary.c_str(), FExisted ? mode_t(FMode) : mode_t(0644)) != 0)
        cannotCreate(FTarget, errno);
}

void TFileReplacement::Place(bool keepUndo) {
    const std::string temporary = systemName(FTemporary);
    if (!FInPlace) {
        // A second link to the old file lets a set put it back; where the file system has no
        // links, its content is kept instead.
        if (keepUndo && FExisted) {
            FBackup = unusedTemporaryName(FPlace);
            Journal('T', FBackup);
            if (::link(FPlace.c_str(), FBackup.c_str()) != 0) {
                FBackup.clear();
                readWhole(FPlace, FOldContent);
            }
        }
        if (::rename(temporary.c_str(), FPlace.c_str()) != 0) {
            const int error = errno;
            if (!FBackup.empty()) ::unlink(FBackup.c_str());
            FBackup.clear();
            cannotCreate(FTarget, error);
        }
        FPlaced = true;
        syncFolder(FPlace);
        return;
    }
    // More than one name links to the file: the new content is copied into it, so that every
    // name shows it. The space is reserved first; when the copy fails all the same, the old
    // content goes back.
    std::string fresh;
    if (!readWhole(temporary, fresh) || !readWhole(FPlace, FOldContent)) cannotCreate(FTarget, errno);
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        std::max(fresh.size(), FOldContent.size()) > limit.rlim_cur)
        notWhole(FTarget, EFBIG);
    const int handle = ::open(FPlace.c_str(), O_WRONLY | O_CLOEXEC);
    if (handle < 0) cannotCreate(FTarget, errno);
    if (!fresh.empty() && ::fallocate(handle, FALLOC_FL_KEEP_SIZE, 0, off_t(fresh.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        const int error = errno;
        ::close(handle);
        notWhole(FTarget, error);
    }
    if (!rewrite(handle, fresh)) {
        const int error = errno;
        rewrite(handle, FOldContent);
        ::close(handle);
        notWhole(FTarget, error);
    }
    ::close(handle);
    FPlaced = true;
}

void TFileReplacement::Undo() noexcept {
    if (!FPlaced) return;
    if (!FBackup.empty()) {
        ::rename(FBackup.c_str(), FPlace.c_str());
        FBackup.clear();
    } else if (FInPlace || FExisted) {
        const int handle = ::open(FPlace.c_str(), O_WRONLY | O_CLOEXEC);
        if (handle >= 0) {
            rewrite(handle, FOldContent);
            ::close(handle);
        }
    } else {
        ::unlink(FPlace.c_str());
    }
    syncFolder(FPlace);
    FPlaced = FInPlace; // a copied-in file has no temporary name left to spare
}

void TFileReplacement::Finish() noexcept {
    if (!FBackup.empty()) ::unlink(FBackup.c_str());
    FBackup.clear();
    FOldContent.clear();
    FOldContent.shrink_to_fit();
    FCommitted = true;
}

void TFileReplacement::Commit() {
    Prepare();
    Place(false);
    Finish();
}

TFileSetReplacement::TFileSetReplacement() = default;

TFileSetReplacement::~TFileSetReplacement() {
    FFiles.clear();
    if (!FCommitted)
        for (auto folder = FMadeFolders.rbegin(); folder != FMadeFolders.rend(); ++folder)
            ::rmdir(folder->c_str());
    if (FJournal >= 0) {
        ::unlink(FJournalName.c_str());
        ::close(FJournal);
    }
    // The lock file goes while it is held, so that a set waiting for it takes a new one.
    if (FLock >= 0) {
        ::unlink(FLockName.c_str());
        ::close(FLock);
    }
}

// The set's lock first: what a killed set left is cleared only while no other set of the same
// first file lives. Without a journal (a folder that takes no new file) the set is written all
// the same: its first file raises the folder's error when it is made.
void TFileSetReplacement::OpenJournal(const AnsiString& first) {
    const std::string place = systemName(first);
    FLock = lockSet(place, first, FLockName);
    removeJournalLeftovers(folderOf(place), nameOf(place));
    std::string pattern = folderOf(place) + "/." + nameOf(place) + ".XXXXXX.set";
    FJournal = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
    if (FJournal < 0) return;
    ::flock(FJournal, LOCK_EX);
    FJournalName = pattern;
}

TFileReplacement& TFileSetReplacement::Add(const AnsiString& target) {
    for (const auto& file : FFiles)
        if (file->Target() == target) return *file;
    // The set's first file names its place, whose folder must be there as for a single file;
    // the folders of the others are made.
    std::vector<std::string> missing;
    for (std::string folder = folderOf(systemName(target)); !FFiles.empty() && folder != "." && folder != "/";
         folder = folderOf(folder)) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) == 0) break;
        missing.push_back(folder);
    }
    if (FFiles.empty()) OpenJournal(target);
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        writeJournal(FJournal, 'D', *folder);
        if (::mkdir(folder->c_str(), 0777) != 0) cannotCreate(target, errno);
        FMadeFolders.push_back(*folder);
    }
    FFiles.push_back(std::unique_ptr<TFileReplacement>(new TFileReplacement(target, FJournal)));
    return *FFiles.back();
}

void TFileSetReplacement::Remove(const AnsiString& target) {
    FRemoved.push_back(target);
}

// Every new file first reaches the disk; then the files take their places one after the
// other, the old ones kept aside, and any failure puts back what was done.
void TFileSetReplacement::Commit() {
    for (const auto& file : FFiles)
        file->Prepare();
    std::vector<TFileReplacement*> order;
    for (int inPlace = 0; inPlace < 2; ++inPlace)
        for (const auto& file : FFiles)
            if (file->FInPlace == bool(inPlace)) order.push_back(file.get());
    std::vector<std::pair<std::string, std::string>> removed; // a removed file and where it waits
    size_t placed = 0;
    try {
        for (TFileReplacement* file : order) {
            file->Place(true);
            ++placed;
        }
        for (const AnsiString& target : FRemoved) {
            const std::string place = systemName(target);
            struct stat info {};
            if (::lstat(place.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
            const std::string aside = unusedTemporaryName(place);
            writeJournal(FJournal, 'T', aside);
            if (::rename(place.c_str(), aside.c_str()) != 0) cannotCreate(target, errno);
            removed.emplace_back(place, aside);
        }
    } catch (...) {
        for (auto file = removed.rbegin(); file != removed.rend(); ++file)
            ::rename(file->second.c_str(), file->first.c_str());
        while (placed > 0)
            order[--placed]->Undo();
        throw;
    }
    for (const auto& file : removed)
        ::unlink(file.second.c_str());
    for (TFileReplacement* file : order)
        file->Finish();
    FCommitted = true;
}

void WriteFileSafely(const AnsiString& fileName, const std::function<void(const AnsiString&)>& write) {
    if (isLiveTemporary(fileName)) {
        write(fileName);
        return;
    }
    TFileReplacement file(fileName);
    try {
        write(file.TemporaryName());
    } catch (const EWriteError&) {
        // The stream's own words name no file.
        throw EWriteError(KXRtlText(doortext::FileCutShort, {fileName}));
    }
    file.Commit();
}

void WriteStreamSafely(const AnsiString& fileName, const std::function<void(TStream&)>& write) {
    WriteFileSafely(fileName, [&write](const AnsiString& temporary) {
        const std::unique_ptr<TStream> stream = OpenTemporaryFile(temporary);
        write(*stream);
    });
}

bool IsLiveTemporary(const AnsiString& name) {
    return isLiveTemporary(name);
}

std::unique_ptr<TStream> OpenTemporaryFile(const AnsiString& temporary) {
    if (!isLiveTemporary(temporary)) throw EFCreateError(KXRtlText(doortext::FileNotThroughDoor, {temporary}));
    return std::make_unique<TFileStream>(temporary, fmCreate);
}

AnsiString CreateScratchFile(const AnsiString& folder, std::string_view prefix, std::string_view suffix) {
    std::string pattern = systemName(folder);
    pattern.append(prefix).append("XXXXXX").append(suffix);
    const int handle = ::mkostemps(pattern.data(), int(suffix.size()), O_CLOEXEC);
    if (handle < 0) return {};
    ::close(handle);
    return cp936::FromUtf8(pattern);
}

TFileState FileStateOf(const AnsiString& fileName) {
    struct stat info {};
    if (!statFile(fileName, info) || S_ISDIR(info.st_mode)) return {};
    return {true, int64_t(info.st_size), int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            uint64_t(info.st_dev), uint64_t(info.st_ino)};
}

AnsiString GetCurrentDir() {
    char* directory = ::getcwd(nullptr, 0);
    if (!directory) return {};
    AnsiString result = cp936::FromUtf8(directory);
    std::free(directory);
    return result;
}

bool SetCurrentDir(std::string_view directory) {
    return !directory.empty() && ::chdir(systemName(directory).c_str()) == 0;
}

// --- the process -----------------------------------------------------------------------------

AnsiString ParamStr(int index) {
    if (!QCoreApplication::instance() || index < 0) return {};
    if (index == 0) return cp936::FromUnicode(QCoreApplication::applicationFilePath());
    const QStringList arguments = QCoreApplication::arguments();
    return index < arguments.size() ? cp936::FromUnicode(arguments[index]) : AnsiString();
}

int ParamCount() {
    return QCoreApplication::instance() ? int(QCoreApplication::arguments().size()) - 1 : 0;
}

AnsiString ApplicationFolder() {
    return ExtractFilePath(ParamStr(0));
}

AnsiString GetTempPath() {
    return IncludeTrailingPathDelimiter(cp936::FromUnicode(QDir::tempPath()));
}
