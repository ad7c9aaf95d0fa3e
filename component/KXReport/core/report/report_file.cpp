// Where report streams are kept: report files, database blob fields, and templates, whose body is
// the page data of a report stream behind a header of their own.
#include "core/base/load_damage.h"
#include "core/base/file_names.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/report/header_notes.h"
#include "core/report/report.h"
#include "platform/db/fields.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/number_format.h"

namespace {

constexpr uint16_t TemplateVersion = 64;
constexpr const char* TemplateExtension = ".kxt";
constexpr int NotATemplateText = 47502;
constexpr int BitmapFileHeaderSize = 14;

AnsiString TemplateMagic() {
    return AnsiString("Kalvexitronia Template File") + '\x1B';
}

AnsiString WithExtension(const AnsiString& fileName, const AnsiString& extension) {
    return ExtractFileExt(fileName).empty() ? fileName + extension : fileName;
}

// A bitmap file image, as long as its file header says; the bitmap reader itself would take
// everything up to the end of the stream.
void ReadBitmap(TStream& stream, TBitmap& bitmap) {
    const int64_t start = stream.Position();
    KXRequireBytes(stream, BitmapFileHeaderSize);
    KXReadWord(stream);
    const uint32_t size = KXReadLongWord(stream);
    stream.SetPosition(start);
    KXRequireBytes(stream, size);
    TMemoryStream image;
    if (size > 0) image.CopyFrom(stream, size);
    image.SetPosition(0);
    bitmap.LoadFromStream(image);
}

} // namespace

bool TKXReport::LoadFromFile(const AnsiString& fileName) {
    BeginStreamRead();
    const AnsiString name = WithExtension(fileName, DefaultExtension);
    if (!FileExists(name)) return false;
    FileStamp.Note(name);
    TFileStream file(name, fmOpenRead);
    LoadFromFileBytes(file, name);
    FileName = name;
    return true;
}

void TKXReport::LoadFromFileBytes(TStream& stream, const AnsiString& fileName) {
    struct Forget {
        AnsiString& Name;
        ~Forget() { Name.clear(); }
    } forget{FReadingFile};
    FReadingFile = fileName;
    LoadFromStream(stream);
}

// The layout is made whole before the file is touched: one that cannot be written leaves the
// file as it was.
void TKXReport::SaveToFile(const AnsiString& fileName) {
    std::unique_ptr<TMemoryStream> layout = SaveLayout();
    KXWriteWholeStream(WithExtension(fileName, DefaultExtension),
                       [&layout](TStream& file) { file.WriteBuffer(layout->Memory(), layout->Size()); });
}

void TKXReport::LoadFromBlobField(TBlobField& field) {
    TMemoryStream layout;
    field.SaveToStream(layout);
    RestoreLayout(layout);
}

void TKXReport::SaveToBlobField(TBlobField& field) {
    std::unique_ptr<TMemoryStream> layout = SaveLayout();
    layout->SetPosition(0);
    field.LoadFromStream(*layout);
}

// Only the pages, objects, dictionary and text styles change; the header settings and the
// script stay the report's own.
void TKXReport::LoadTemplate(const AnsiString& fileName, TStrings* description, TBitmap* bitmap) {
    AnsiString name = fileName;
    if (!FileExists(name) && ExtractFileExt(name).empty()) name += TemplateExtension;
    TFileStream file(name, fmOpenRead);
    // What an earlier read repaired is no part of this one.
    LoadDamaged = false;
    LoadNotes.clear();
    ErrorFlag = false;
    ErrorText.clear();
    TStringList lines;
    TBitmap picture;
    const auto handBack = [&] {
        if (description) description->Assign(&lines);
        if (bitmap) bitmap->Assign(&picture);
    };
    try {
        const uint16_t version = KXReadWord(file);
        if (ReadMagic(file) != TemplateMagic()) {
            ShowErrorBox(KXLoadText(NotATemplateText) + "\n" + Format(KXLoadText(48406), {name}));
        } else {
            KXReadLines(file, lines);
            const uint32_t pageData = KXReadLongWord(file);
            if (KXReadByte(file) != 0) ReadBitmap(file, picture);
            AnsiString headerNotes;
            {
                const TKXLoadNotes header;
                file.SetPosition(KXStoredDataStart(pageData, file.Position(), file.Size()));
                headerNotes = header.Text();
            }
            FPages->LoadFromStream(version, file);
            KXKeepHeaderNotes(*this, headerNotes);
        }
    } catch (...) {
        handBack();
        throw;
    }
    handBack();
}

void TKXReport::SaveTemplate(const AnsiString& fileName, const TStrings& description, const TBitmap* bitmap) {
    TMemoryStream made;
    KXWriteWord(made, TemplateVersion);
    KXWriteString(made, TemplateMagic());
    KXWriteLines(made, description);
    const int64_t pageDataField = made.Position();
    KXWriteLongWord(made, 0);
    const bool withPicture = bitmap && !bitmap->Empty();
    KXWriteByte(made, withPicture ? 1 : 0);
    if (withPicture) bitmap->SaveToStream(made);
    const int64_t pageData = made.Position();
    made.SetPosition(pageDataField);
    KXWriteLongWord(made, uint32_t(pageData));
    made.SetPosition(pageData);
    FPages->SaveToStream(made);
    KXWriteWholeStream(WithExtension(fileName, TemplateExtension),
                       [&made](TStream& file) { file.WriteBuffer(made.Memory(), made.Size()); });
}
