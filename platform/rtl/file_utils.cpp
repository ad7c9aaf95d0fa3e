#include "platform/rtl/file_utils.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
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

[[noreturn]] void cannotCreate(const AnsiString& fileName, int error) {
    throw EFCreateError(KXRtlText(rtltext::FileCreate, {fileName, KXSystemErrorText(error)}));
}

} // namespace

// The temporary name starts with a dot and ends in ".tmp", so that no one takes it for the
// file it stands for.
TFileReplacement::TFileReplacement(const AnsiString& target) : FTarget(target) {
    if (DirectoryExists(target)) cannotCreate(target, EISDIR);
    const std::filesystem::path path(systemName(target));
    std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX.tmp")).string();
    const int handle = ::mkstemps(pattern.data(), 4);
    if (handle < 0) cannotCreate(target, errno);
    ::close(handle);
    FTemporary = cp936::FromUtf8(pattern);
}

TFileReplacement::~TFileReplacement() {
    if (!FCommitted) ::unlink(systemName(FTemporary).c_str());
}

void TFileReplacement::Commit() {
    const std::string from = systemName(FTemporary), to = systemName(FTarget);
    struct stat info {};
    const mode_t mode = ::stat(to.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644;
    if (::chmod(from.c_str(), mode) != 0 || ::rename(from.c_str(), to.c_str()) != 0) cannotCreate(FTarget, errno);
    FCommitted = true;
}

void WriteFileSafely(const AnsiString& fileName, const std::function<void(const AnsiString&)>& write) {
    TFileReplacement file(fileName);
    write(file.TemporaryName());
    file.Commit();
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
