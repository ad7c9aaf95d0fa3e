/*
 * Keeps an embedded document as raw bytes together with a picture derived from them for drawing.
 * Loading, creating from a file and assigning all end in SetDocument, which stores the bytes and
 * rebuilds the picture and its extent. A compound file supplies the picture from its presentation
 * stream, while other bytes are tried as an image. Device-independent bitmaps and Windows
 * metafiles first get the file header their loaders expect.
 */
#include "addins/ole/ole_container.h"

#include "addins/ole/compound_reader.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/streams.h"
#include "core/base/resource_manager.h"

#include <QImage>

namespace {

constexpr uint32_t SavedFormSignature = 0x434F4442;
constexpr uint32_t CF_METAFILEPICT = 3, CF_DIB = 8, CF_ENHMETAFILE = 14;
// The hex escape ends at the O, which is not a hex digit, so the name begins with the single
// character 2.
const std::u16string PresentationStream = u"\x0002OlePres000";

// Hundredths of a millimetre of `pixels` at 96 per inch.
int Himetric(int pixels) {
    // 96 pixels give 2540 and 48 give 1270; the 64-bit product keeps large sizes from overflowing
    // before the division.
    return int(int64_t(pixels) * 2540 / 96);
}

std::unique_ptr<TGraphic> BitmapFromDib(const AnsiString& dib) {
    // A file header in front of the packed bitmap makes it a bitmap file.
    const uint32_t headerSize = le::U32(dib, 0);
    const uint16_t bitCount = le::U16(dib, 14);
    uint32_t colours = le::U32(dib, 32);
    // A colour count of zero means a full palette at 8 bits or fewer, so 8 bits give 256 entries.
    if (colours == 0 && bitCount <= 8) colours = 1u << bitCount;
    AnsiString file = "BM";
    le::Put32(file, uint32_t(14 + dib.size()));
    le::Put32(file, 0);
    // The offset of the pixels: for a 40-byte header and 256 colours it is 14 + 40 + 1024 = 1078.
    // A 40-byte header with compression 3 is followed by three colour masks, another 12 bytes.
    le::Put32(file, 14 + headerSize + colours * 4 + (le::U32(dib, 16) == 3 && headerSize == 40 ? 12 : 0));
    file += dib;
    auto bitmap = std::make_unique<TBitmap>();
    TMemoryStream stream;
    stream.Write(file.data(), int64_t(file.size()));
    stream.SetPosition(0);
    bitmap->LoadFromStream(stream);
    return bitmap;
}

// A Windows metafile without its placeable header gets one over the window it sets up, or
// over the extent when it sets none.
std::unique_ptr<TGraphic> MetafileFromWmf(const AnsiString& wmf, TSize extent) {
    int width = extent.cx, height = extent.cy, inch = 2540;
    // Records follow the header, whose length is stored in 16-bit words, as are the record
    // lengths.
    for (size_t at = le::U16(wmf, 2) * 2; at + 6 <= wmf.size();) {
        const uint32_t words = le::U32(wmf, at);
        const uint16_t function = le::U16(wmf, at + 4);
        if (function == 0x020C) { // SETWINDOWEXT: height, width
            height = le::I16(wmf, at + 6);
            width = le::I16(wmf, at + 8);
            // Units per inch that make the window span the extent: a width of 1000 over 5080
            // hundredths of a millimetre, two inches, gives 500. Without a window record the
            // extent itself is the window, at 2540 units per inch.
            inch = int(int64_t(width) * 2540 / std::max(extent.cx, 1));
            break;
        }
        // A record's length and function alone take three words; a smaller length is malformed,
        // and zero would keep the loop in place.
        if (words < 3) break;
        at += size_t(words) * 2;
    }
    AnsiString file;
    le::Put32(file, 0x9AC6CDD7);
    le::Put16(file, 0);
    for (int value : {0, 0, width, height})
        le::Put16(file, uint16_t(value));
    le::Put16(file, uint16_t(std::max(inch, 1)));
    le::Put32(file, 0);
    // The checksum is the exclusive or of the ten header words before it, so it is computed before
    // the metafile bytes are appended.
    uint16_t sum = 0;
    for (size_t i = 0; i < file.size(); i += 2)
        sum ^= le::U16(file, i);
    le::Put16(file, sum);
    file += wmf;
    auto metafile = std::make_unique<TMetafile>();
    TMemoryStream stream;
    stream.Write(file.data(), int64_t(file.size()));
    stream.SetPosition(0);
    metafile->LoadFromStream(stream);
    return metafile;
}

std::unique_ptr<TGraphic> MetafileFromEmf(const AnsiString& emf) {
    auto metafile = std::make_unique<TMetafile>();
    TMemoryStream stream;
    stream.Write(emf.data(), int64_t(emf.size()));
    stream.SetPosition(0);
    metafile->LoadFromStream(stream);
    return metafile;
}

// The cached picture of the presentation stream: its clipboard format, target device, aspect,
// index, advise flags, a reserved word, the extent and the picture's bytes.
std::unique_ptr<TGraphic> ParsePresentation(const AnsiString& stream, TSize& extent) {
    size_t at = 0;
    const uint32_t marker = le::U32(stream, at);
    uint32_t format = 0;
    at += 4;
    if (marker == 0xFFFFFFFF || marker == 0xFFFFFFFE) {
        format = le::U32(stream, at);
        at += 4;
    } else {
        at += marker; // a named format, which holds nothing to draw here
    }
    const uint32_t targetDevice = le::U32(stream, at);
    // The target device length counts its own four bytes, so even a smaller stored value must skip
    // the field.
    at += std::max<uint32_t>(targetDevice, 4);
    // From here the aspect, index, flags and reserved word take 16 bytes. With a standard format
    // and no target device, this position is 12, the size is read at 36 and the picture starts at
    // 40.
    extent = {le::I32(stream, at + 16), le::I32(stream, at + 20)};
    const uint32_t size = le::U32(stream, at + 24);
    at += 28;
    if (at + size > stream.size()) return nullptr;
    const AnsiString data = stream.substr(at, size);
    switch (format) {
    case CF_DIB:
        return BitmapFromDib(data);
    case CF_METAFILEPICT:
        return MetafileFromWmf(data, extent);
    case CF_ENHMETAFILE:
        return MetafileFromEmf(data);
    default:
        return nullptr;
    }
}

} // namespace

KX_DEFINE_CLASS(TOleContainer, TPersistent)

TOleContainer::TOleContainer() = default;
TOleContainer::~TOleContainer() = default;

void TOleContainer::SaveToStream(TStream& stream) const {
    if (!FHasObject) throw EOleError(KXLoadText(48311));
    AnsiString header;
    le::Put32(header, SavedFormSignature);
    le::Put32(header, uint32_t(FDrawAspect));
    le::Put32(header, uint32_t(FDocument.size()));
    stream.Write(header.data(), int64_t(header.size()));
    stream.Write(FDocument.data(), int64_t(FDocument.size()));
}

void TOleContainer::LoadFromStream(TStream& stream) {
    AnsiString header(12, '\0');
    if (stream.Read(header.data(), 12) != 12 || le::U32(header, 0) != SavedFormSignature)
        throw EOleError(KXLoadText(48312));
    const uint32_t size = le::U32(header, 8);
    // The size is checked against what the stream has left before memory is allocated for it. The
    // container is still unchanged when either check throws.
    if (int64_t(size) > stream.Size() - stream.Position()) throw EOleError(KXLoadText(48312));
    AnsiString document(size, '\0');
    stream.Read(document.data(), int64_t(size));
    FDrawAspect = le::I32(header, 4);
    SetDocument(document);
}

void TOleContainer::LoadFromFile(const AnsiString& fileName) {
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(file);
}

// Takes the file whole as the document, without the 12-byte header that LoadFromFile requires.
void TOleContainer::CreateObjectFromFile(const AnsiString& fileName) {
    TFileStream file(fileName, fmOpenRead);
    AnsiString bytes(size_t(file.Size()), '\0');
    file.Read(bytes.data(), file.Size());
    FDrawAspect = 1;
    SetDocument(bytes);
}

void TOleContainer::SetDocument(const AnsiString& bytes) {
    FDocument = bytes;
    // Kept apart from the bytes, so an empty document still counts as an object and can be saved.
    FHasObject = true;
    ReadPresentation();
}

void TOleContainer::DestroyObject() {
    FHasObject = false;
    FDocument.clear();
    FPresentation.reset();
    FExtent = {};
}

void TOleContainer::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TOleContainer*>(source);
    if (!other) return TPersistent::Assign(source);
    if (!other->FHasObject) return DestroyObject();
    // Going through the saved form copies the bytes and aspect and builds a separate picture, so
    // the two containers share none.
    TMemoryStream stream;
    other->SaveToStream(stream);
    stream.SetPosition(0);
    LoadFromStream(stream);
}

TSize TOleContainer::Extent() const {
    return FExtent;
}

void TOleContainer::DrawContent(TCanvas& canvas, const TRect& rect) const {
    if (FPresentation) canvas.StretchDraw(rect, FPresentation.get());
}

void TOleContainer::ReadPresentation() {
    FPresentation.reset();
    FExtent = {};
    try {
        if (KXIsCompoundFile(FDocument)) {
            if (const auto stream = KXReadCompoundStream(FDocument, PresentationStream))
                FPresentation = ParsePresentation(*stream, FExtent);
        } else {
            const QImage image =
                QImage::fromData(reinterpret_cast<const uchar*>(FDocument.data()), int(FDocument.size()));
            if (!image.isNull()) {
                auto bitmap = std::make_unique<TBitmap>();
                bitmap->SetImage(image);
                FExtent = {Himetric(image.width()), Himetric(image.height())};
                FPresentation = std::move(bitmap);
            }
        }
    } catch (const std::exception&) {
        // A damaged picture leaves the document without one; its bytes stay as they are.
        FPresentation.reset();
    }
    // Parsing may have filled in the extent before it failed or met a format it cannot draw;
    // without a picture the extent goes back to zero.
    if (!FPresentation) FExtent = {};
}
