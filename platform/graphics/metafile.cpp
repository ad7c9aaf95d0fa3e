/*
 * Holds a picture either as file bytes in FData or as a shared recording in FRecording, at most
 * one of the two, and sizes, draws and saves it from whichever is there. Loading checks the bytes,
 * then takes the size and the reference device from their header; drawing hands them to the
 * metafile player. Saving writes the loaded bytes when the wanted format matches them, patched if
 * the size was changed, and otherwise draws the picture into a bitmap and wraps that in a new
 * metafile. A TMetafileCanvas gives its recording to the metafile in its destructor, so the
 * metafile must outlive the canvas and shows the new drawing only afterwards.
 */
#include "platform/graphics/metafile.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/metafile_player.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/rtl_texts.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr uint32_t EMR_HEADER = 1;
constexpr uint32_t EMR_EOF = 14;
constexpr uint32_t EMR_STRETCHDIBITS = 81;
constexpr uint32_t EMR_EXTTEXTOUTA = 83;
constexpr uint32_t EMR_EXTTEXTOUTW = 84;
constexpr uint32_t EnhancedSignature = 0x464D4520; // " EMF"
constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr size_t PlaceableHeaderSize = 22;
constexpr size_t WindowsHeaderSize = 18;
constexpr uint32_t SRCCOPY_ROP = 0xCC0020;
constexpr int HundredthMMPerInch = 2540;
constexpr int ScreenPixelsPerInch = 96;
// The reference device of pictures made here: a screen at 96 pixels per inch, 20 x 15 inches.
constexpr int ScreenDeviceWidth = 1920;
constexpr int ScreenDeviceHeight = 1440;
// 508 x 381 millimetres are 20 x 15 inches, so 1920 / 20 and 1440 / 15 both give 96 pixels per
// inch.
constexpr int ScreenMillimetresWidth = 508;
constexpr int ScreenMillimetresHeight = 381;
constexpr int MaxRenderedSide = 8192;
constexpr double MaxRenderedPixels = 4 << 20; // twice an A4 page at 96 dpi on each side

[[noreturn]] void InvalidMetafile() {
    throw EInvalidGraphic(KXRtlText(rtltext::MetafileInvalid));
}

bool IsEnhanced(std::string_view data) {
    // The 88 bytes cover the header fields that LoadEnhanced reads, the last of them a 32-bit
    // number at 84.
    return data.size() >= 88 && le::U32(data, 0) == EMR_HEADER && le::U32(data, 40) == EnhancedSignature;
}

bool IsPlaceable(std::string_view data) {
    return le::U32(data, 0) == PlaceableKey;
}

// The placeable header's checksum: the XOR of its first ten words.
uint16_t PlaceableChecksum(std::string_view data) {
    uint16_t sum = 0;
    // The ten words are bytes 0 to 19 and the sum itself is stored at 20, so those bytes must be
    // final before this is called.
    for (size_t i = 0; i < 10; ++i)
        sum ^= le::U16(data, 2 * i);
    return sum;
}

// Stores the low byte first and drops bits above the sixteenth, so a negative number cast to
// unsigned keeps its two's complement form: -5 is stored as FB FF.
void Patch16(AnsiString& data, size_t at, uint32_t value) {
    data[at] = char(value & 0xFF);
    data[at + 1] = char(value >> 8 & 0xFF);
}

void Patch32(AnsiString& data, size_t at, uint32_t value) {
    Patch16(data, at, value & 0xFFFF);
    Patch16(data, at + 2, value >> 16);
}

// Width (at 24) or height (at 28) of an enhanced metafile's picture frame, hundredths of a
// millimetre; a frame too large for an int counts as empty.
int FrameExtent(std::string_view data, size_t at) {
    // The opposite edge lies 8 bytes further on: left 24 and right 32, top 28 and bottom 36. The
    // subtraction is done in 64 bits because two stored edges can be further apart than an int
    // holds.
    int64_t extent = int64_t(le::I32(data, at + 8)) - le::I32(data, at);
    return extent > INT32_MAX || extent < INT32_MIN ? 0 : int(extent);
}

QRect PlaceableBox(std::string_view data) {
    // A QRect made from two corners includes both, while the stored right and bottom lie just
    // outside the box. With left 0 and right 100 the corner is 99 and width() gives 100.
    return QRect(QPoint(le::I16(data, 6), le::I16(data, 8)),
                 QPoint(le::I16(data, 10) - 1, le::I16(data, 12) - 1));
}

std::vector<TRecordedText> EnhancedTextRuns(std::string_view data) {
    std::vector<TRecordedText> runs;
    int index = 0;
    // The loop's own increment counts the record even when the body skips it with continue, which
    // keeps RecordIndex a position among all records and not among the text records.
    for (size_t at = 0; at + 8 <= data.size(); ++index) {
        uint32_t type = le::U32(data, at), size = le::U32(data, at + 4);
        // A size below 8 would not get past the record's own type and size fields, and one beyond
        // the data would read outside it; either ends the walk with the runs found so far.
        if (size < 8 || size > data.size() - at || type == EMR_EOF) break;
        std::string_view r = data.substr(at, size);
        at += size;
        if (type != EMR_EXTTEXTOUTA && type != EMR_EXTTEXTOUTW) continue;
        bool wide = type == EMR_EXTTEXTOUTW;
        // The string offset counts from the start of the record. It is cut to the record's length,
        // so substr cannot throw and the subtraction below cannot wrap; a damaged offset gives an
        // empty text.
        size_t count = le::U32(r, 44), offString = std::min<size_t>(le::U32(r, 48), r.size());
        std::string_view text = r.substr(offString, std::min(count * (wide ? 2 : 1), r.size() - offString));
        TRecordedText run;
        run.RecordIndex = index;
        if (wide) {
            std::u16string units;
            for (size_t i = 0; i + 1 < text.size(); i += 2)
                units += char16_t(le::U16(text, i));
            run.Text = cp936::FromUtf16(units);
        } else {
            run.Text = AnsiString(text);
        }
        run.Bounds = Rect(le::I32(r, 8), le::I32(r, 12), le::I32(r, 16), le::I32(r, 20));
        run.Origin = Point(le::I32(r, 36), le::I32(r, 40));
        runs.push_back(std::move(run));
    }
    return runs;
}

void PutRect(AnsiString& out, int left, int top, int right, int bottom) {
    for (int v : {left, top, right, bottom})
        le::Put32(out, uint32_t(v));
}

} // namespace

KX_DEFINE_CLASS(TMetafile, TGraphic, nullptr, [] { return static_cast<TObject*>(new TMetafile); })

TMetafile::TMetafile() {
    SetReferenceDevice(ScreenDeviceWidth, ScreenDeviceHeight, ScreenMillimetresWidth,
                       ScreenMillimetresHeight);
}

TMetafile::~TMetafile() = default;

bool TMetafile::Empty() const {
    // A recording counts as a picture even when nothing was drawn on it, and the size plays no
    // part.
    return FData.empty() && !FRecording;
}

int TMetafile::Width() const {
    // Units per inch only select the screen as the device here; their number does not enter. 2540
    // hundredths of a millimetre give 96 pixels.
    if (FInch) return MulDiv(FMMWidth, ScreenPixelsPerInch, HundredthMMPerInch);
    // The device's millimetres are brought to hundredths to match the picture: 2540 * 1920 / (508
    // * 100) is 96. SetReferenceDevice keeps the divisor above zero.
    return MulDiv(FMMWidth, FDeviceWidth, FMillimetresWidth * 100);
}

int TMetafile::Height() const {
    if (FInch) return MulDiv(FMMHeight, ScreenPixelsPerInch, HundredthMMPerInch);
    return MulDiv(FMMHeight, FDeviceHeight, FMillimetresHeight * 100);
}

// The inverse of Width, with the factors swapped, so the stored size stays in hundredths of a
// millimetre: 96 pixels on the screen device become 2540.
void TMetafile::SetWidth(int value) {
    if (FInch)
        SetMMWidth(MulDiv(value, HundredthMMPerInch, ScreenPixelsPerInch));
    else
        SetMMWidth(MulDiv(value, FMillimetresWidth * 100, FDeviceWidth));
}

void TMetafile::SetHeight(int value) {
    if (FInch)
        SetMMHeight(MulDiv(value, HundredthMMPerInch, ScreenPixelsPerInch));
    else
        SetMMHeight(MulDiv(value, FMillimetresHeight * 100, FDeviceHeight));
}

void TMetafile::SetMMWidth(int value) {
    if (value == FMMWidth) return;
    FMMWidth = value;
    Changed();
}

void TMetafile::SetMMHeight(int value) {
    if (value == FMMHeight) return;
    FMMHeight = value;
    Changed();
}

// Leaves the stored bytes as they are; a conversion to the other format takes place in SaveAs.
void TMetafile::SetEnhanced(bool value) {
    if (value == FEnhanced) return;
    FEnhanced = value;
    Changed();
}

// Besides the units for saving, this switches Width and Height between the screen (not 0) and the
// reference device (0). Drawing goes on using the units stored in the loaded bytes.
void TMetafile::SetInch(int value) {
    if (value == FInch) return;
    FInch = value;
    Changed();
}

// Leaves FEnhanced alone, so the format chosen for saving survives.
void TMetafile::Clear() {
    FData.clear();
    FRecording.reset();
    FMMWidth = FMMHeight = FInch = 0;
    SetReferenceDevice(ScreenDeviceWidth, ScreenDeviceHeight, ScreenMillimetresWidth,
                       ScreenMillimetresHeight);
    Changed();
}

void TMetafile::SetReferenceDevice(int deviceWidth, int deviceHeight, int millimetresWidth,
                                   int millimetresHeight) {
    constexpr int limit = 1 << 20;
    // The four numbers are used as ratios, so one bad value replaces the whole set instead of
    // mixing two devices. Positive values keep the divisions in Width and SetWidth defined, and
    // the limit lets millimetres * 100 fit an int: 1048576 * 100 is 104857600.
    if (deviceWidth <= 0 || deviceHeight <= 0 || millimetresWidth <= 0 || millimetresHeight <= 0 ||
        deviceWidth > limit || deviceHeight > limit || millimetresWidth > limit ||
        millimetresHeight > limit) {
        deviceWidth = ScreenDeviceWidth;
        deviceHeight = ScreenDeviceHeight;
        millimetresWidth = ScreenMillimetresWidth;
        millimetresHeight = ScreenMillimetresHeight;
    }
    FDeviceWidth = deviceWidth;
    FDeviceHeight = deviceHeight;
    FMillimetresWidth = millimetresWidth;
    FMillimetresHeight = millimetresHeight;
}

void TMetafile::Assign(const TPersistent* source) {
    auto metafile = dynamic_cast<const TMetafile*>(source);
    if (!metafile) {
        TGraphic::Assign(source);
        return;
    }
    if (metafile == this) return;
    FData = metafile->FData;
    // The recording is shared and not copied; that works because both metafiles hold it as const.
    FRecording = metafile->FRecording;
    FEnhanced = metafile->FEnhanced;
    FMMWidth = metafile->FMMWidth;
    FMMHeight = metafile->FMMHeight;
    FInch = metafile->FInch;
    SetReferenceDevice(metafile->FDeviceWidth, metafile->FDeviceHeight, metafile->FMillimetresWidth,
                       metafile->FMillimetresHeight);
    Changed();
}

void TMetafile::LoadFromStream(TStream& stream) {
    AnsiString data = ReadToEnd(stream);
    // An empty stream is a valid empty picture and not an error.
    if (data.empty())
        Clear();
    else if (IsPlaceable(data))
        LoadPlaceable(std::move(data));
    else if (IsEnhanced(data))
        LoadEnhanced(std::move(data));
    else
        InvalidMetafile();
}

void TMetafile::LoadEnhanced(AnsiString data) {
    uint32_t headerSize = le::U32(data, 4);
    // Checked before any member changes, so a rejected file leaves the current picture in place.
    if (headerSize < 88 || headerSize > data.size()) InvalidMetafile();
    FData = std::move(data);
    FRecording.reset();
    FEnhanced = true;
    FInch = 0;
    FMMWidth = FrameExtent(FData, 24);
    FMMHeight = FrameExtent(FData, 28);
    // These numbers come straight from the file; zero or negative ones make SetReferenceDevice
    // fall back to the screen.
    SetReferenceDevice(le::I32(FData, 72), le::I32(FData, 76), le::I32(FData, 80), le::I32(FData, 84));
    Changed();
}

void TMetafile::LoadPlaceable(AnsiString data) {
    // Both headers must be there, 22 + 18 = 40 bytes. Shorter data is reported as a read error,
    // while a complete header with wrong contents counts as an invalid metafile.
    if (data.size() < PlaceableHeaderSize + WindowsHeaderSize) throw EReadError(KXRtlText(rtltext::StreamRead));
    int inch = le::U16(data, 14);
    uint16_t type = le::U16(data, PlaceableHeaderSize);
    // The units per inch divide the box below, so 0 is refused here. The last test wants a Windows
    // header of 9 words, the 18 bytes counted above. No member has changed yet when this fails.
    if (PlaceableChecksum(data) != le::U16(data, 20) || inch == 0 || (type != 1 && type != 2) ||
        le::U16(data, PlaceableHeaderSize + 2) != 9)
        InvalidMetafile();
    QRect box = PlaceableBox(data);
    FData = std::move(data);
    FRecording.reset();
    FEnhanced = false;
    FInch = inch;
    // Box units become hundredths of a millimetre: 2000 units at 1000 per inch are 2 inches, or
    // 5080.
    FMMWidth = MulDiv(box.width(), HundredthMMPerInch, inch);
    FMMHeight = MulDiv(box.height(), HundredthMMPerInch, inch);
    SetReferenceDevice(ScreenDeviceWidth, ScreenDeviceHeight, ScreenMillimetresWidth,
                       ScreenMillimetresHeight);
    Changed();
}

void TMetafile::SaveToStream(TStream& stream) const {
    SaveAs(stream, FEnhanced);
}

void TMetafile::SaveToFile(const AnsiString& fileName) const {
    // Decided for this one file; FEnhanced keeps its value for later saves.
    const bool enhanced = FEnhanced && !SameText(ExtractFileExt(fileName), ".wmf");
    WriteStreamSafely(fileName, [this, enhanced](TStream& stream) { SaveAs(stream, enhanced); });
}

// The output is built completely before the stream is touched, so a picture that cannot be
// rendered leaves no partial metafile behind. An empty picture writes no bytes at all.
void TMetafile::SaveAs(TStream& stream, bool enhanced) const {
    if (Empty()) return;
    AnsiString out;
    if (enhanced && IsEnhanced(FData)) {
        // A new size goes into the picture frame; an unchanged one leaves the bytes alone.
        out = FData;
        // The left and top edges stay and the right (32) and bottom (36) move. The sum is
        // unsigned, so extreme stored edges wrap instead of overflowing a signed int.
        if (FrameExtent(out, 24) != FMMWidth)
            Patch32(out, 32, uint32_t(le::I32(out, 24)) + uint32_t(FMMWidth));
        if (FrameExtent(out, 28) != FMMHeight)
            Patch32(out, 36, uint32_t(le::I32(out, 28)) + uint32_t(FMMHeight));
    } else if (!enhanced && IsPlaceable(FData)) {
        out = PlaceableWithSize();
    } else if (enhanced) {
        out = WriteBitmapEnhancedMetafile(Rendered(), FMMWidth, FMMHeight);
    } else {
        // A Windows metafile needs units per inch; a picture without them is written at 96, one
        // unit to a screen pixel.
        int inch = FInch ? FInch : ScreenPixelsPerInch;
        out = WriteBitmapWindowsMetafile(Rendered(), MulDiv(FMMWidth, inch, HundredthMMPerInch),
                                         MulDiv(FMMHeight, inch, HundredthMMPerInch), inch);
    }
    stream.WriteBuffer(out.data(), int64_t(out.size()));
}

// The loaded placeable file, its box and units per inch brought up to date when they were
// changed since loading.
AnsiString TMetafile::PlaceableWithSize() const {
    AnsiString out = FData;
    int inch = le::U16(out, 14);
    QRect box = PlaceableBox(out);
    // Compares after the same conversion that LoadPlaceable used, so a size nobody changed matches
    // exactly in spite of rounding, and the file goes out byte for byte.
    bool sized = MulDiv(box.width(), HundredthMMPerInch, inch) == FMMWidth &&
                 MulDiv(box.height(), HundredthMMPerInch, inch) == FMMHeight;
    int wanted = FInch ? FInch : inch; // a Windows metafile cannot do without its units
    if (sized && inch == wanted) return out;
    // The edges are 16-bit signed words, so a picture too large for its units is cut off at 32767
    // rather than wrapping to a negative edge.
    auto edge = [](int from, int extent) {
        return uint32_t(std::clamp<int64_t>(int64_t(from) + extent, -32768, 32767));
    };
    Patch16(out, 10, edge(box.left(), MulDiv(FMMWidth, wanted, HundredthMMPerInch)));
    Patch16(out, 12, edge(box.top(), MulDiv(FMMHeight, wanted, HundredthMMPerInch)));
    Patch16(out, 14, uint32_t(wanted));
    // Must come after the patches above, since the checksum covers the box and the units.
    Patch16(out, 20, PlaceableChecksum(out));
    return out;
}

// The picture drawn on white at its size in pixels, smaller when that would take more than
// MaxRenderedPixels (a picture written in the other format is that bitmap, 3 bytes a pixel).
QImage TMetafile::Rendered() const {
    // Computed in double because the product of two int sides can overflow; the 1s keep an empty
    // size from dividing by zero.
    const double pixels = double(std::max(Width(), 1)) * std::max(Height(), 1);
    // The scale applies to both sides, so the pixel limit goes in as a square root: 4096 x 4096 is
    // four times the limit, the scale is 0.5 and the image 2048 x 2048.
    double scale = std::min({1.0, double(MaxRenderedSide) / std::max({Width(), Height(), 1}),
                             std::sqrt(MaxRenderedPixels / pixels)});
    int width = std::max(1, int(Width() * scale)), height = std::max(1, int(Height() * scale));
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) throw EOutOfResources(KXRtlText(rtltext::OutOfResources));
    // A new QImage has undefined pixels, and a metafile need not paint its whole area.
    image.fill(Qt::white);
    TCanvas canvas(&image);
    Draw(canvas, Rect(0, 0, width, height));
    canvas.ReleaseHandle();
    return image;
}

void TMetafile::Draw(TCanvas& canvas, const TRect& rect) const {
    // A recording can play onto any canvas, so it is handled before asking for a painter.
    if (FRecording) {
        FRecording->Play(canvas, rect);
        return;
    }
    if (FData.empty()) return;
    QPainter* painter = canvas.Painter();
    if (!painter) {
        canvas.StretchDraw(rect, this); // a recording canvas keeps the picture itself
        return;
    }
    QRectF target(rect.Left, rect.Top, rect.Width(), rect.Height());
    if (IsEnhanced(FData))
        PlayEnhancedMetafile(*painter, FData, target);
    else
        PlayWindowsMetafile(*painter, std::string_view(FData).substr(PlaceableHeaderSize),
                            PlaceableBox(FData), le::U16(FData, 14), target);
}

std::vector<TRecordedText> TMetafile::TextRuns() const {
    if (FRecording) return FRecording->TextRuns();
    return IsEnhanced(FData) ? EnhancedTextRuns(FData) : std::vector<TRecordedText>();
}

void TMetafile::AdoptRecording(std::shared_ptr<const TCanvasRecording> recording, int pixelsPerInchX,
                               int pixelsPerInchY) {
    FData.clear();
    FInch = 0;
    // The device is always 20 x 15 inches, here in the recorder's pixels: 300 per inch gives 6000
    // x 4500 over 508 x 381 millimetres, so Width comes out at 300 per inch.
    SetReferenceDevice(pixelsPerInchX * 20, pixelsPerInchY * 15, ScreenMillimetresWidth,
                       ScreenMillimetresHeight);
    // A size set beforehand wins; the recording's own size is taken only when neither side was
    // given.
    if (FMMWidth == 0 && FMMHeight == 0) {
        FMMWidth = MulDiv(recording->Width(), HundredthMMPerInch, pixelsPerInchX);
        FMMHeight = MulDiv(recording->Height(), HundredthMMPerInch, pixelsPerInchY);
    }
    FRecording = std::move(recording);
    Changed();
}

KX_DEFINE_CLASS(TMetafileCanvas, TCanvas)

TMetafileCanvas::TMetafileCanvas(TMetafile* metafile, TCanvas* referenceDevice) : FMetafile(metafile) {
    int ppiX = referenceDevice ? referenceDevice->PixelsPerInchX() : ScreenPixelsPerInch;
    int ppiY = referenceDevice ? referenceDevice->PixelsPerInchY() : ScreenPixelsPerInch;
    // The metafile's size is converted at the device's resolution: 2540 at 300 per inch makes a
    // recording 300 pixels wide.
    FRecording = std::make_shared<TCanvasRecording>(MulDiv(metafile->MMWidth(), ppiX, HundredthMMPerInch),
                                                    MulDiv(metafile->MMHeight(), ppiY, HundredthMMPerInch),
                                                    ppiX, ppiY);
    // The canvas gets a plain pointer; FRecording keeps the object alive while drawing goes on.
    SetRecording(FRecording.get());
}

TMetafileCanvas::~TMetafileCanvas() {
    // The canvas is released before the recording is handed over, and the metafile then shares
    // ownership, so the recording outlives this canvas.
    ReleaseHandle();
    FMetafile->AdoptRecording(FRecording, FRecording->PixelsPerInchX(), FRecording->PixelsPerInchY());
}

AnsiString WriteBitmapEnhancedMetafile(const QImage& image, int mmWidth, int mmHeight) {
    AnsiString bits = dib::Encode(image, 24);
    // The bitmap is stretched over the whole picture frame, in pixels of the reference device.
    int width = std::max(1, MulDiv(mmWidth, ScreenDeviceWidth, ScreenMillimetresWidth * 100));
    int height = std::max(1, MulDiv(mmHeight, ScreenDeviceHeight, ScreenMillimetresHeight * 100));
    // The header takes 108 bytes, the stretch record 80 before its bitmap, the end record 20. The
    // total goes into the header, so it must be known before anything is written.
    uint32_t stretchSize = uint32_t(80 + bits.size()), total = 108 + stretchSize + 20;
    AnsiString out;
    le::Put32(out, EMR_HEADER);
    le::Put32(out, 108);
    // The bounds include their last pixel, hence the - 1; the picture frame after them is in
    // hundredths of a millimetre.
    PutRect(out, 0, 0, width - 1, height - 1);
    PutRect(out, 0, 0, mmWidth, mmHeight);
    for (uint32_t v : {EnhancedSignature, 0x10000u, total, 3u})
        le::Put32(out, v);
    le::Put16(out, 1); // handles: the reserved one only
    le::Put16(out, 0);
    // Zeros for parts not used, then the device in pixels (byte 72), in millimetres (80) and, at
    // the end of the 108 bytes, in micrometres (100).
    for (int v :
         {0, 0, 0, ScreenDeviceWidth, ScreenDeviceHeight, ScreenMillimetresWidth, ScreenMillimetresHeight, 0,
          0, 0, ScreenMillimetresWidth * 1000, ScreenMillimetresHeight * 1000})
        le::Put32(out, uint32_t(v));
    le::Put32(out, EMR_STRETCHDIBITS);
    le::Put32(out, stretchSize);
    PutRect(out, 0, 0, width - 1, height - 1);
    // Destination and source origins, source size, then offset and size pairs: the 40-byte bitmap
    // header begins at 80, right after the fixed part, and the pixels at 80 + 40 = 120.
    for (int v : {0, 0, 0, 0, image.width(), image.height(), 80, 40, 120, int(bits.size()) - 40, 0})
        le::Put32(out, uint32_t(v));
    le::Put32(out, SRCCOPY_ROP);
    le::Put32(out, uint32_t(width));
    le::Put32(out, uint32_t(height));
    out += bits;
    for (uint32_t v : {EMR_EOF, 20u, 0u, 16u, 20u})
        le::Put32(out, v);
    return out;
}

AnsiString WriteBitmapWindowsMetafile(const QImage& image, int width, int height, int inch) {
    // The sizes are stored in 16-bit signed words; the lower bound keeps the box from being empty.
    width = std::clamp(width, 1, 32767);
    height = std::clamp(height, 1, 32767);
    AnsiString bits = dib::Encode(image, 24);
    // Counted in 16-bit words: 3 for size and function, 11 for the parameters (two of them the
    // raster operation), then the bitmap.
    uint32_t stretchWords = uint32_t(3 + 11 + bits.size() / 2);
    AnsiString out;
    le::Put32(out, PlaceableKey);
    for (int v : {0, 0, 0, width, height, inch})
        le::Put16(out, uint32_t(v));
    le::Put32(out, 0);
    le::Put16(out, PlaceableChecksum(out));
    // Header 9, window origin 5, window extent 5, the bitmap record, end record 3. A change to any
    // record below has to be carried over here.
    uint32_t totalWords = 9 + 5 + 5 + stretchWords + 3;
    for (int v : {1, 9, 0x300})
        le::Put16(out, uint32_t(v));
    le::Put32(out, totalWords);
    le::Put16(out, 0);
    // The size of the largest record; the bitmap record has at least 14 words and so exceeds the
    // others.
    le::Put32(out, stretchWords);
    le::Put16(out, 0);
    for (int function : {0x020B, 0x020C}) { // window origin (0, 0) and extent (width, height)
        le::Put32(out, 5);
        le::Put16(out, uint32_t(function));
        // Parameters are stored last argument first, so the height precedes the width.
        le::Put16(out, function == 0x020B ? 0 : uint32_t(height));
        le::Put16(out, function == 0x020B ? 0 : uint32_t(width));
    }
    le::Put32(out, stretchWords);
    le::Put16(out, 0x0F43);
    le::Put32(out, SRCCOPY_ROP);
    // Last argument first again: colour usage, source height and width, source origin, destination
    // height and width, destination origin.
    for (int v : {0, image.height(), image.width(), 0, 0, height, width, 0, 0})
        le::Put16(out, uint32_t(v));
    out += bits;
    le::Put32(out, 3);
    le::Put16(out, 0);
    return out;
}
