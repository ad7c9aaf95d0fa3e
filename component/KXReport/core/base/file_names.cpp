/*
 * Builds export file names, hands out temporary files and writes files by way of a temporary one.
 * KXWriteWholeStream wraps KXWriteWholeFile, which sends any standard exception through
 * KXRethrowNamingFile. TKXFileStamp separately remembers a file's state so that a later change can
 * be noticed.
 */
#include "core/base/file_names.h"

#include "core/base/resource_manager.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/streams.h"

namespace {

constexpr int CannotCreateFileText = 47510;
constexpr int FileNotWrittenText = 47840;

AnsiString baseName(std::string_view fileName) {
    return ChangeFileExt(ExtractFileName(fileName), "");
}

} // namespace

// The folder of fileName is dropped: "out/report.htm" with 3 and "htm" gives "report0003.htm".
AnsiString KXNumberedFileName(std::string_view fileName, int number, std::string_view extension) {
    return Format("%s%.4d.%s", {baseName(fileName), number, extension});
}

AnsiString KXNumberedImageFileName(std::string_view fileName, int number, std::string_view extension) {
    return Format("%s_I%.4d.%s", {baseName(fileName), number, extension});
}

AnsiString KXAddBackslash(std::string_view folder) {
    return IncludeTrailingPathDelimiter(folder);
}

AnsiString KXTempFolder() {
    AnsiString system = GetTempPath();
    if (system.empty()) return {};
    // Joined without a delimiter, so this relies on GetTempPath ending in one.
    AnsiString folder = system + "Kalvexitronia/";
    return ForceDirectories(folder) ? folder : AnsiString();
}

AnsiString KXGetTempFileName() {
    AnsiString folder = KXTempFolder();
    if (folder.empty()) return {};
    // The system creates the file, so two callers never get the same name.
    return CreateScratchFile(folder, "_kx", ".tmp");
}

void KXWriteWholeFile(const AnsiString& fileName, const std::function<void(const AnsiString& temporary)>& write) {
    try {
        WriteFileSafely(fileName, write);
    } catch (const std::exception&) {
        KXRethrowNamingFile(fileName);
    }
}

void KXWriteWholeStream(const AnsiString& fileName, const std::function<void(TStream&)>& write) {
    KXWriteWholeFile(fileName, [&write](const AnsiString& temporary) { write(*OpenTemporaryFile(temporary)); });
}

void TKXFileStamp::Note(const AnsiString& fileName) {
    // Expanded, so a relative and an absolute spelling of one file compare equal later.
    FName = ExpandFileName(fileName);
    FState = FileStateOf(fileName);
}

bool TKXFileStamp::ChangedSinceNoted(const AnsiString& fileName) const {
    if (FName.empty() || ExpandFileName(fileName) != FName) return false;
    const TFileState now = FileStateOf(fileName);
    // A file deleted since it was noted gives false, not a change.
    return now.Exists && now != FState;
}

void TKXFileStamp::Clear() {
    FName.clear();
    FState = {};
}

// The bare throw needs an exception in flight; without one the program terminates. The three
// errors that keep their message are tried first, so neither rewording handler can catch them even
// if they derive from its class. An exception matching no handler simply leaves the function,
// which therefore never returns.
void KXRethrowNamingFile(const AnsiString& fileName) {
    try {
        throw;
    } catch (const EFReadOnlyError&) {
        throw;
    } catch (const EFOpenLimitError&) {
        throw;
    } catch (const EFInUseError&) {
        throw;
    } catch (const EWriteError&) {
        throw EWriteError(Format(KXLoadText(FileNotWrittenText), {fileName}));
    } catch (const EFCreateError&) {
        throw EFCreateError(Format(KXLoadText(CannotCreateFileText), {fileName}));
    }
}
