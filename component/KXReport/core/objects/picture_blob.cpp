/*
 * Recognises pictures by their leading bytes and rebuilds ones that were stored without their file
 * header. A caller first strips an OLE wrapper if there is one, then asks for the kind, then
 * creates an empty graphic of that kind to load the bytes into. The functions share no state, and
 * doubtful data falls back to a bitmap or to the unchanged input instead of raising an error.
 */
#include "core/objects/picture_blob.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/icon.h"
#include "platform/graphics/jpeg.h"
#include "platform/graphics/metafile.h"

#include <cstring>

namespace {

constexpr size_t OleHeaderSize = 20;
constexpr uint32_t StaticPicture = 3;
constexpr size_t MetafilePictHeader = 8;

bool StartsWith(std::string_view data, std::string_view prefix) {
    return data.substr(0, prefix.size()) == prefix;
}

// The old-style metafile bits with a placeable header whose frame is the stated extent: in
// hundredths of a millimetre for the scalable mapping modes, in pixels for the others.
AnsiString PlaceableMetafile(std::string_view bits, int16_t mappingMode, int16_t xExt, int16_t yExt) {
    constexpr int16_t MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
    const bool scalable = mappingMode == MM_ISOTROPIC || mappingMode == MM_ANISOTROPIC;
    // An inch is 2540 hundredths of a millimetre, so an extent of 2540 in a scalable mode is one
    // inch wide, as 96 is in the pixel modes.
    const uint16_t unitsPerInch = scalable ? 2540 : 96;
    AnsiString header;
    le::Put32(header, 0x9AC6CDD7);
    le::Put16(header, 0);
    // Left and top are zero; a zero or negative extent is stored as zero.
    for (int16_t value : {int16_t(0), int16_t(0), int16_t(xExt > 0 ? xExt : 0), int16_t(yExt > 0 ? yExt : 0)})
        le::Put16(header, uint16_t(value));
    le::Put16(header, unitsPerInch);
    le::Put32(header, 0);
    // The checksum is the exclusive or of the ten 16-bit words written so far (20 bytes), so it
    // has to be computed before it is appended itself.
    uint16_t checksum = 0;
    for (size_t i = 0; i < header.size(); i += 2)
        checksum ^= le::U16(header, i);
    le::Put16(header, checksum);
    return header + AnsiString(bits);
}

} // namespace

int KXBlobKind(std::string_view data) {
    const std::string_view head = data.substr(0, 10);
    for (std::string_view signature : {"BM", "BA", "CI", "CP", "IC", "PT"})
        if (StartsWith(head, signature)) return kxbkBitmap;
    if (StartsWith(head, "GIF")) return kxbkBitmap;
    if (StartsWith(head, "\xFF\xD8"))
        return data.size() > 4 && data.substr(data.size() - 2) == "\xFF\xD9" ? kxbkJPEG : kxbkBitmap;
    // The length is given because the signature contains zero bytes, at which a plain literal
    // would end.
    if (StartsWith(head, std::string_view("\x00\x00\x01\x00", 4))) return kxbkIcon;
    if (StartsWith(head, "\xD7\xCD\xC6\x9A")) return kxbkMetafile;
    if (StartsWith(head, std::string_view("\x01\x00\x00\x00\x78\x00", 6))) return kxbkMetafile;
    // Enhanced metafiles with a shorter header record than the one above carry the signature
    // " EMF" in it; without this they would be taken for bitmaps and show nothing.
    if (StartsWith(head, std::string_view("\x01\x00\x00\x00", 4)) && data.size() >= 44 &&
        data.substr(40, 4) == " EMF")
        return kxbkMetafile;
    return kxbkBitmap;
}

bool KXIsOleObject(std::string_view data) {
    return StartsWith(data, "\x15\x1C");
}

AnsiString KXUnwrapOleObject(std::string_view data) {
    // With at least 20 bytes present, the fixed reads at offsets 2 and 4 stay inside the data.
    if (data.size() <= 9 || data.size() < OleHeaderSize) return AnsiString(data);
    const size_t headerSize = le::U16(data, 2);
    const uint32_t objectType = le::U32(data, 4);
    // With a header size of 20 the class name starts at 32; "DIB" then ends at 35, its size field
    // is at 44 and the picture starts at 48.
    const size_t nameStart = headerSize + 12;
    if (nameStart >= data.size()) return AnsiString(data);
    const size_t nameEnd = data.find('\0', nameStart);
    if (nameEnd == std::string_view::npos) return AnsiString(data);
    const std::string_view className = data.substr(nameStart, nameEnd - nameStart);
    const size_t sizeField = nameEnd + 1 + 8;
    const size_t dataStart = nameEnd + 1 + 12;
    if (dataStart > data.size()) return AnsiString(data);
    const size_t statedSize = le::U32(data, sizeField);
    std::string_view picture = data.substr(dataStart, std::min(statedSize, data.size() - dataStart));
    if (objectType == StaticPicture && className == "DIB") {
        AnsiString bitmap = "BM";
        // The file header takes 14 bytes, so 1000 bytes of picture state a file size of 1014.
        le::Put32(bitmap, uint32_t(picture.size() + 14));
        le::Put16(bitmap, 0);
        le::Put16(bitmap, 0);
        le::Put32(bitmap, 0);
        return bitmap + AnsiString(picture);
    }
    if (objectType == StaticPicture && className == "METAFILEPICT" && picture.size() >= MetafilePictHeader) {
        const int16_t mappingMode = le::I16(picture, 0), xExt = le::I16(picture, 2),
                      yExt = le::I16(picture, 4);
        return PlaceableMetafile(picture.substr(MetafilePictHeader), mappingMode, xExt, yExt);
    }
    return AnsiString(picture);
}

std::unique_ptr<TGraphic> KXNewBlobGraphic(int kind) {
    switch (kind) {
    case kxbkMetafile:
        return std::make_unique<TMetafile>();
    case kxbkIcon:
        return std::make_unique<TIcon>();
    case kxbkJPEG:
        return std::make_unique<TJPEGImage>();
    default:
        return std::make_unique<TBitmap>();
    }
}
