/*
 * Shortens a path step by step until it fits the pixel width. Each pass of the loop changes the
 * folder or drive part, rebuilds the whole name and measures it again.
 */
#include "designer/controls/recent_names.h"

#include "platform/graphics/canvas.h"
#include "platform/rtl/file_utils.h"

namespace {

const AnsiString Ellipsis = ".../";

// Drops the first folder of a folder part and puts ".../" in its place.
AnsiString CutFirstDirectory(AnsiString folder) {
    if (folder == "/") return {};
    const bool root = !folder.empty() && folder[0] == '/';
    if (root) folder.erase(0, 1);
    // An earlier ".../" comes off before the next folder is cut, so "/.../b/c/" becomes "/.../c/"
    // and the marks don't pile up.
    if (folder.compare(0, Ellipsis.size(), Ellipsis) == 0) folder.erase(0, Ellipsis.size());
    const size_t slash = folder.find('/');
    folder = slash == AnsiString::npos ? AnsiString() : Ellipsis + folder.substr(slash + 1);
    return root ? "/" + folder : folder;
}

} // namespace

void KXMinimizeName(const AnsiString& fileName, TCanvas& canvas, int maxWidth, AnsiString& result) {
    result = fileName;
    AnsiString folder = ExtractFilePath(fileName);
    const AnsiString name = ExtractFileName(fileName);
    AnsiString drive;
    if (folder.size() >= 2 && folder[1] == ':') {
        drive = folder.substr(0, 2);
        folder.erase(0, 2);
    }
    while ((!drive.empty() || !folder.empty()) && canvas.TextWidth(result) > maxWidth) {
        // No folder is left to cut here, so drive and root slash go together; the next pass turns
        // ".../" into nothing, which ends the loop.
        if (folder == "/" + Ellipsis) {
            drive.clear();
            folder = Ellipsis;
        } else if (!folder.empty()) {
            folder = CutFirstDirectory(folder);
        } else {
            drive.clear();
        }
        result = drive + folder + name;
    }
}
