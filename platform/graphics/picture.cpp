/*
 * Holds at most one graphic of a concrete class and replaces it as a whole, and maps file
 * extensions and leading data bytes to graphic classes. New contents, whether copied, loaded or
 * created empty, are built apart and then pass through Adopt, which takes ownership and reports
 * the change. One table of formats serves loading by extension and the masks and filters of file
 * dialogs; recognition by data goes by signatures instead.
 */
#include "platform/graphics/picture.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/icon.h"
#include "platform/graphics/jpeg.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/rtl_texts.h"

namespace {

// One row per extension, so a class may have several rows. Row order matters beyond dialogs:
// GraphicExtension takes a class's last row.
struct FileFormat {
    const char* Extension;
    const char* Description;
    TGraphicClass GraphicClass;
};

// In the order file dialogs list them.
const std::vector<FileFormat>& FileFormats() {
    static const std::vector<FileFormat> formats{
        {"jpg", "JPEG Image File", &TJPEGImage::StaticClassInfo()},
        {"jpeg", "JPEG Image File", &TJPEGImage::StaticClassInfo()},
        {"bmp", "Bitmaps", &TBitmap::StaticClassInfo()},
        {"ico", "Icons", &TIcon::StaticClassInfo()},
        {"emf", "Enhanced Metafiles", &TMetafile::StaticClassInfo()},
        {"wmf", "Metafiles", &TMetafile::StaticClassInfo()},
    };
    return formats;
}

// The cast is unchecked, so the class must descend from TGraphic. A class without a Create
// function raises EConvertError.
std::unique_ptr<TGraphic> NewGraphic(const TClassInfo& graphicClass) {
    if (!graphicClass.Create)
        throw EConvertError(KXRtlText(rtltext::AssignClass, {AnsiString(graphicClass.Name), "TPicture"}));
    return std::unique_ptr<TGraphic>(static_cast<TGraphic*>(graphicClass.Create()));
}

} // namespace

KX_DEFINE_CLASS(TPicture, TPersistent, nullptr, [] { return static_cast<TObject*>(new TPicture); })

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

// The copy is complete before the held graphic is released, so passing the picture's own graphic
// works and a failing Assign leaves the picture unchanged.
void TPicture::SetGraphic(const TGraphic* value) {
    std::unique_ptr<TGraphic> copy;
    if (value) {
        copy = NewGraphic(value->ClassInfo());
        copy->Assign(value);
    }
    Adopt(std::move(copy));
}

// Destroys the previous graphic, so pointers obtained from it earlier dangle. The handler captures
// this picture's address and passes later edits of the graphic on to OnChange.
void TPicture::Adopt(std::unique_ptr<TGraphic> graphic) {
    FGraphic = std::move(graphic);
    if (FGraphic) FGraphic->OnChange = [this](TObject*) { Changed(); };
    Changed();
}

// A graphic of another class is discarded, not converted: asking for Bitmap() while an icon is
// held leaves an empty bitmap and fires OnChange.
TGraphic* TPicture::ForceType(const TClassInfo& graphicClass) {
    if (!FGraphic || !FGraphic->InheritsFrom(graphicClass)) Adopt(NewGraphic(graphicClass));
    return FGraphic.get();
}

TBitmap* TPicture::Bitmap() {
    return static_cast<TBitmap*>(ForceType(TBitmap::StaticClassInfo()));
}
void TPicture::SetBitmap(const TBitmap* value) {
    SetGraphic(value);
}
TIcon* TPicture::Icon() {
    return static_cast<TIcon*>(ForceType(TIcon::StaticClassInfo()));
}
void TPicture::SetIcon(const TIcon* value) {
    SetGraphic(value);
}
TMetafile* TPicture::Metafile() {
    return static_cast<TMetafile*>(ForceType(TMetafile::StaticClassInfo()));
}
void TPicture::SetMetafile(const TMetafile* value) {
    SetGraphic(value);
}

int TPicture::Width() const {
    return FGraphic ? FGraphic->Width() : 0;
}
int TPicture::Height() const {
    return FGraphic ? FGraphic->Height() : 0;
}

void TPicture::LoadFromFile(const AnsiString& fileName) {
    AnsiString extension = ExtractFileExt(fileName);
    TGraphicClass graphicClass = GraphicClassOfExtension(extension);
    if (!graphicClass) throw EInvalidGraphic(KXRtlText(rtltext::PictureExtension, {extension}));
    std::unique_ptr<TGraphic> graphic = NewGraphic(*graphicClass);
    // Loading precedes Adopt, so a file that fails to load leaves the current graphic in place.
    graphic->LoadFromFile(fileName);
    Adopt(std::move(graphic));
}

void TPicture::SaveToFile(const AnsiString& fileName) const {
    if (FGraphic) FGraphic->SaveToFile(fileName);
}

void TPicture::Assign(const TPersistent* source) {
    if (!source)
        SetGraphic(nullptr);
    else if (auto picture = dynamic_cast<const TPicture*>(source))
        SetGraphic(picture->Graphic());
    else if (auto graphic = dynamic_cast<const TGraphic*>(source))
        SetGraphic(graphic);
    else
        TPersistent::Assign(source);
}

void TPicture::AssignTo(TPersistent* dest) const {
    // The held graphic must be of the destination's class or a descendant of it; an empty picture
    // falls to the inherited handling.
    if (FGraphic && FGraphic->InheritsFrom(dest->ClassInfo()))
        dest->Assign(FGraphic.get());
    else
        TPersistent::AssignTo(dest);
}

void TPicture::Changed() {
    if (OnChange) OnChange(this);
}

TGraphicClass GraphicClassOfExtension(std::string_view extension) {
    if (extension.starts_with('.')) extension.remove_prefix(1);
    for (const FileFormat& format : FileFormats())
        if (SameText(format.Extension, extension)) return format.GraphicClass;
    return nullptr;
}

TGraphicClass GraphicClassOfData(std::string_view data) {
    if (data.starts_with("BM")) return &TBitmap::StaticClassInfo();
    if (data.starts_with("\xFF\xD8")) return &TJPEGImage::StaticClassInfo();
    // The explicit length is needed: a plain literal would end at its first zero byte, and the
    // empty prefix would match any data.
    if (data.starts_with(std::string_view("\0\0\1\0", 4))) return &TIcon::StaticClassInfo();
    if (data.starts_with("\xD7\xCD\xC6\x9A") ||
        (le::U32(data, 0) == 1 && data.size() >= 44 && data.substr(40, 4) == " EMF"))
        return &TMetafile::StaticClassInfo();
    return nullptr;
}

// Reads 44 bytes, the furthest GraphicClassOfData looks, then restores the position so that the
// caller can load from the same place. A shorter stream just yields a shorter head.
TGraphicClass GraphicClassOfStream(TStream& stream) {
    AnsiString head(44, '\0');
    int64_t start = stream.Position();
    head.resize(size_t(stream.Read(head.data(), int64_t(head.size()))));
    stream.SetPosition(start);
    return GraphicClassOfData(head);
}

// Searches backwards for the exact class, so TJPEGImage gives "jpeg" and TMetafile "wmf". An
// unlisted class gives an empty string.
AnsiString GraphicExtension(TGraphicClass graphicClass) {
    const std::vector<FileFormat>& formats = FileFormats();
    for (auto it = formats.rbegin(); it != formats.rend(); ++it)
        if (it->GraphicClass == graphicClass) return it->Extension;
    return {};
}

AnsiString GraphicFileMask(TGraphicClass graphicClass) {
    AnsiString masks;
    for (const FileFormat& format : FileFormats())
        if (format.GraphicClass->InheritsFrom(*graphicClass))
            masks += (masks.empty() ? "*." : ";*.") + AnsiString(format.Extension);
    return masks;
}

// Descendants count too, so a base class collects their formats. TBitmap gives "Bitmaps
// (*.bmp)|*.bmp"; TJPEGImage has two rows, so an entry with the joint mask "*.jpg;*.jpeg" goes
// first.
AnsiString GraphicFilter(TGraphicClass graphicClass) {
    AnsiString entries;
    int count = 0;
    for (const FileFormat& format : FileFormats()) {
        if (!format.GraphicClass->InheritsFrom(*graphicClass)) continue;
        AnsiString mask = "*." + AnsiString(format.Extension);
        entries += (count++ ? "|" : "") + AnsiString(format.Description) + " (" + mask + ")|" + mask;
    }
    if (count > 1) {
        AnsiString masks = GraphicFileMask(graphicClass);
        entries = "All (" + masks + ")|" + masks + "|" + entries;
    }
    return entries;
}
