/*
 * Builds the text shown when reading a file fails, from the kind of file, its name and the
 * exception caught. A file that could not be opened gets its own sentence; other failures are
 * reported as damage, and the exception's class or wording picks the broken record where it tells
 * one. The reader's own message follows on a new line.
 */
#include "core/storage/unreadable_file.h"

#include "core/base/resource_manager.h"
#include "core/storage/page_compression.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/rtl_texts.h"

namespace {

constexpr int DamagedText = 47766;       // "%s“%s”已损坏，无法读出。"
constexpr int DamagedRecordText = 47767; // "%s“%s”已损坏，无法读出：%s已损坏。"
constexpr int FirstKindText = 47768;     // the kinds of file in the order of TKXFileKind
constexpr int GridCellText = 47775;
constexpr int PageDataText = 47776;
constexpr int PictureText = 47777;
constexpr int NumberText = 47778;
constexpr int ClassNameText = 47779;
constexpr int CannotOpenText = 47780; // "无法打开文件“%s”。"
constexpr int DetailText = 47781;     // "详细信息："
constexpr int BadGridCellText = 48307; // the grid reader's own "网格单元记录无效。"

bool Says(const std::exception& error, std::string_view text) {
    return std::string_view(error.what()).find(text) != std::string_view::npos;
}

// The kind of record that broke, when the failure tells it; 0 when it does not.
int RecordKindText(const std::exception& error) {
    // Tested before the classes, so an error with the grid text counts as a grid cell whatever its
    // class.
    if (Says(error, KXLoadText(BadGridCellText))) return GridCellText;
    if (dynamic_cast<const EZlibError*>(&error)) return PageDataText;
    if (dynamic_cast<const EInvalidGraphic*>(&error) || Says(error, KXRtlText(rtltext::BitmapInvalid))) return PictureText;
    if (dynamic_cast<const EConvertError*>(&error)) return NumberText;
    if (dynamic_cast<const EClassNotFound*>(&error)) return ClassNameText;
    return 0;
}

// The reader's own text on one line.
AnsiString Detail(const std::exception& error) {
    const AnsiString text = KXCleanDetail(error.what());
    // With no text left the heading is dropped too, so the message ends with its sentence.
    return text.empty() ? AnsiString() : "\n" + KXLoadText(DetailText) + text;
}

} // namespace

AnsiString KXUnreadableFileMessage(TKXFileKind kind, const AnsiString& fileName, const std::exception& error) {
    if (dynamic_cast<const EFOpenError*>(&error))
        return Format(KXLoadText(CannotOpenText), {fileName}) + Detail(error);
    // Kinds are numbered on from the first text: value 2 loads 47770. A value above 6 would run
    // into GridCellText at 47775.
    const AnsiString kindText = KXLoadText(FirstKindText + int(kind));
    const int record = RecordKindText(error);
    const AnsiString sentence = record == 0 ? Format(KXLoadText(DamagedText), {kindText, fileName})
                                            : Format(KXLoadText(DamagedRecordText), {kindText, fileName, KXLoadText(record)});
    return sentence + Detail(error);
}
