// The prepared-report file: a magic text, the version, the compression flag, the background
// pictures, the printer, the report's texts, script and outline, then the pages, each with its
// end position, paper and margins and its object stream as held in memory.
#include "core/base/file_names.h"
#include "core/base/picture_record.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/storage/end_pages.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/rtl_texts.h"

#include <QMessageBox>
#include <algorithm>

namespace {

constexpr std::string_view Magic = "Kalvexitronia Prepared Report File\x1A";
constexpr uint8_t FileVersion = 64;
// The fewest bytes a stored picture entry and a page entry take, for checking stored counts.
constexpr int64_t MinPictureBytes = 4 * 4 + 1 + 4;
constexpr int64_t MinPageBytes = 4 + 2 + 4 + 4 + 1 + 4 + 4 * 4 + 1;
// The largest paper side a page may have, in tenths of a millimetre (100 m, far beyond any roll):
// a damaged size is refused before the printer computes pixels from it.
constexpr int32_t MaxPaperSide = 1000000;

// Everything a file holds before its pages, read whole before any of it is applied.
struct FileHeader {
    uint8_t Version = 0;
    bool Compressed = false;
    std::vector<std::unique_ptr<TKXBkPicture>> Pictures;
    AnsiString PrinterName;
    bool HasInfo = false;
    TKXReportInfo Info;
    TStringList Script;
    bool HasScript = false;
    TStringList Outline;
};

// Names the file when the stream reads one.
void ShowNotAReportFile(const TStream& stream) {
    AnsiString text = KXLoadText(47501);
    if (const auto* file = dynamic_cast<const TFileStream*>(&stream))
        text += "\n" + Format(KXLoadText(48406), {file->FileName()});
    QMessageBox box(QMessageBox::Critical, cp936::ToUnicode(KXLoadText(47206)), cp936::ToUnicode(text),
                    QMessageBox::Ok);
    ShowModalDialog(box);
}

// The magic is a stored string: its length word, then the text.
bool ReadMagic(TStream& stream) {
    if (stream.Size() - stream.Position() < int64_t(2 + Magic.size())) return false;
    if (KXReadWord(stream) != Magic.size()) return false;
    AnsiString bytes(Magic.size(), '\0');
    stream.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    return bytes == Magic;
}

std::unique_ptr<TKXBkPicture> ReadBkPicture(TStream& stream) {
    int32_t bounds[4];
    for (int32_t& value : bounds)
        value = KXReadInteger(stream);
    auto entry = std::make_unique<TKXBkPicture>(bounds[0], bounds[1], bounds[2], bounds[3], nullptr);
    KXReadPicture(stream, entry->Picture());
    return entry;
}

void ReadHeader(TStream& stream, FileHeader& header) {
    header.Version = KXReadByte(stream);
    if (header.Version >= 54) {
        header.Compressed = KXReadBoolean(stream);
        KXReadByte(stream); // reserved: the list takes the report's
    }
    const uint32_t pictures = KXReadLongWord(stream);
    KXRequireBytes(stream, int64_t(pictures) * MinPictureBytes);
    for (uint32_t i = 0; i < pictures; ++i)
        header.Pictures.push_back(ReadBkPicture(stream));
    header.PrinterName = KXReadString(stream);
    if (header.Version >= 56) {
        header.HasInfo = true;
        for (AnsiString* text : {&header.Info.Title, &header.Info.Author, &header.Info.Company,
                                 &header.Info.CopyRight, &header.Info.Comment})
            *text = KXReadString(stream);
    }
    if (header.Version >= 57) {
        KXReadLongWord(stream);
        KXReadLines(stream, header.Script);
        KXReadLines(stream, header.Outline);
        header.HasScript = true;
    }
}

// The page's stream as the report wants it held: decompressed, or compressed at its level.
std::unique_ptr<TMemoryStream> ConvertStream(std::unique_ptr<TMemoryStream> stream, bool compressed,
                                             TKXPreparedReport& report) {
    auto converted = std::make_unique<TMemoryStream>();
    if (compressed)
        KXDecompressStream(*stream, *converted);
    else
        KXCompressStream(*stream, *converted, report.CompressLevel());
    return converted;
}

// One page entry; `pictureBase` moves the background index past the pictures that were in the
// list before the file's.
std::unique_ptr<TKXEndPage> ReadPage(TStream& stream, TKXEndPages& owner, const FileHeader& header,
                                     int pictureBase) {
    auto page = std::make_unique<TKXEndPage>(owner);
    const int64_t end = KXReadLongWord(stream);
    page->PageSize = KXReadWord(stream);
    page->PageWidth = KXReadInteger(stream);
    page->PageHeight = KXReadInteger(stream);
    page->PageOrientation = KXReadByte(stream);
    page->PageBin = KXReadInteger(stream);
    for (int32_t* margin : {&page->MarginLeft, &page->MarginTop, &page->MarginRight, &page->MarginBottom})
        *margin = KXReadInteger(stream);
    page->Duplex = KXReadByte(stream);
    if (header.Version >= 55) page->NewPrintJob = KXReadBoolean(stream);
    if (header.Version >= 62) page->BackgroundIndex = uint8_t(KXReadLongWord(stream) & 0xFF);
    page->BackgroundIndex = uint8_t(std::min(255, page->BackgroundIndex + pictureBase));
    const auto badSide = [](int32_t side) { return side < 0 || side > MaxPaperSide; };
    if (badSide(page->PageWidth) || badSide(page->PageHeight)) throw EReadError(KXRtlText(rtltext::StreamRead));
    if (end < stream.Position() || end > stream.Size()) throw EReadError(KXRtlText(rtltext::StreamRead));
    // Read straight into a stream of the page's size, which holds no spare room afterwards.
    auto objects = std::make_unique<TMemoryStream>();
    if (const int64_t length = end - stream.Position(); length > 0) {
        objects->SetSize(length);
        stream.ReadBuffer(objects->Memory(), length);
        objects->SetPosition(length);
    }
    TKXPreparedReport& report = owner.Report();
    const bool wanted = report.CompressLevel() != kxzcNone;
    if (header.Compressed != wanted) objects = ConvertStream(std::move(objects), header.Compressed, report);
    page->SetStoredStream(std::move(objects), wanted);
    return page;
}

// The page's metrics for its paper on the report's printer.
void FillPageInfo(TKXEndPage& page, TKXPrinter& printer) {
    printer.SetPrinterInfo(page.PageSize, page.PageWidth, page.PageHeight, page.PageBin,
                           TKXPrinterOrientation(page.PageOrientation != 0), false);
    printer.FillPageInfo(page.PageInfo);
}

void ApplyHeader(TKXEndPages& pages, FileHeader& header) {
    TKXPreparedReport& report = pages.Report();
    for (auto& picture : header.Pictures)
        pages.AddBackPicture(picture->Left, picture->Top, picture->Width, picture->Height,
                             &picture->Picture());
    report.SelectPrinter(header.PrinterName);
    if (header.HasInfo) report.ReportInfo() = header.Info;
    if (!header.HasScript) return;
    report.Script().Assign(&header.Script);
    pages.Outline.Assign(&header.Outline);
    if (report.Script().Count() <= 1) return;
    try {
        report.CompileScript();
    } catch (const std::exception&) {
        // A script that does not compile leaves the pages readable.
    }
}

// Packs pages on the calling thread while it lives, then gives the report its own setting back.
class PackingInPlace {
  public:
    explicit PackingInPlace(TKXPreparedReport& report) : FReport(report), FThreaded(report.CompressThread()) {
        FReport.SetCompressThread(false);
    }
    ~PackingInPlace() { FReport.SetCompressThread(FThreaded); }
    PackingInPlace(const PackingInPlace&) = delete;
    PackingInPlace& operator=(const PackingInPlace&) = delete;

  private:
    TKXPreparedReport& FReport;
    bool FThreaded;
};

} // namespace

void TKXEndPages::ReadFromStream(TStream& stream) {
    struct RestoreFlags {
        TKXEndPages& Pages;
        ~RestoreFlags() {
            Pages.Compressed = Pages.Report().CompressLevel() != kxzcNone;
            Pages.ReservedByte = Pages.Report().ReservedByte();
        }
    } restore{*this};
    if (!ReadMagic(stream)) {
        ShowNotAReportFile(stream);
        return;
    }
    // Nothing of the file is applied before its last page has been read, and the pages read
    // are taken out again when a later one fails, so a damaged file leaves the list as it was.
    FileHeader header;
    ReadHeader(stream, header);
    // The pages are converted to the report's present compression as they are read.
    Compressed = FReport.CompressLevel() != kxzcNone;
    const uint32_t count = KXReadLongWord(stream);
    KXRequireBytes(stream, int64_t(count) * MinPageBytes);
    // Pages leaving the window are packed at once: they are read far faster than the thread
    // packs them, and each would hold its raw stream until the thread got round to it.
    const PackingInPlace packing(FReport);
    const size_t first = FPages.size();
    try {
        for (uint32_t i = 0; i < count; ++i) {
            FPages.push_back(ReadPage(stream, *this, header, BkPictureCount()));
            // Raw pages take their place in the window as they are read, as built ones do, so
            // that a long file is never held raw whole.
            if (!Compressed) FPages.back()->Store();
        }
    } catch (...) {
        FPages.erase(FPages.begin() + std::ptrdiff_t(first), FPages.end());
        throw;
    }
    // The printer the file names is selected before the pages' metrics are taken from it.
    ApplyHeader(*this, header);
    for (size_t i = first; i < FPages.size(); ++i)
        FillPageInfo(*FPages[i], FReport.Printer());
}

void TKXEndPages::LoadFromStream(TStream& stream) {
    Clear();
    ReadFromStream(stream);
}

void TKXEndPages::AppendFromStream(TStream& stream) {
    ReadFromStream(stream);
}

void TKXEndPages::SaveToStream(TStream& stream) {
    KXWriteString(stream, Magic);
    KXWriteByte(stream, FileVersion);
    KXWriteBoolean(stream, Compressed);
    KXWriteByte(stream, ReservedByte);
    KXWriteLongWord(stream, uint32_t(BkPictureCount()));
    for (const auto& picture : FBkPictures) {
        for (int32_t value : {picture->Left, picture->Top, picture->Width, picture->Height})
            KXWriteInteger(stream, value);
        KXWritePicture(stream, picture->Picture());
    }
    KXWriteString(stream, FReport.PrinterName());
    const TKXReportInfo& info = FReport.ReportInfo();
    for (const AnsiString* text : {&info.Title, &info.Author, &info.Company, &info.CopyRight, &info.Comment})
        KXWriteString(stream, *text);
    KXWriteLongWord(stream, 0);
    KXWriteLines(stream, FReport.Script());
    KXWriteLines(stream, Outline);
    KXWriteLongWord(stream, uint32_t(Count()));
    // Pages re-encoded while writing are compressed at once.
    const PackingInPlace packing(FReport);
    for (const auto& page : FPages)
        WritePage(stream, *page);
}

void TKXEndPages::WritePage(TStream& stream, TKXEndPage& page) {
    const int64_t start = stream.Position();
    KXWriteLongWord(stream, 0);
    KXWriteWord(stream, page.PageSize);
    KXWriteInteger(stream, page.PageWidth);
    KXWriteInteger(stream, page.PageHeight);
    KXWriteByte(stream, page.PageOrientation);
    KXWriteInteger(stream, page.PageBin);
    for (int32_t margin : {page.MarginLeft, page.MarginTop, page.MarginRight, page.MarginBottom})
        KXWriteInteger(stream, margin);
    KXWriteByte(stream, page.Duplex);
    KXWriteBoolean(stream, page.NewPrintJob);
    KXWriteLongWord(stream, page.BackgroundIndex);
    page.WaitForCompression();
    if (!FReport.Built()) {
        page.StreamToObjects(false);
        page.ObjectsToStream();
        page.FreeObjects();
    }
    // The file's flag speaks for every page: one left raw (inserted in the preview, or whose
    // compression failed) is compressed now.
    if (Compressed) page.Compress();
    std::unique_ptr<TMemoryStream> scratch = TakeScratch();
    const TMemoryStream& objects = page.FileBytes(*scratch);
    if (objects.Size() > 0) stream.WriteBuffer(objects.Memory(), objects.Size());
    GiveBackScratch(std::move(scratch));
    const int64_t end = stream.Position();
    stream.SetPosition(start);
    KXWriteLongWord(stream, uint32_t(end));
    stream.Seek(0, soEnd);
}

// Written whole or not at all.
void KXSavePreparedReport(TKXEndPages& pages, const AnsiString& fileName) {
    KXWriteWholeStream(fileName, [&pages](TStream& file) { pages.SaveToStream(file); });
}

void KXLoadPreparedReport(TKXEndPages& pages, const AnsiString& fileName) {
    if (!FileExists(fileName)) return;
    struct ClearBuilt {
        TKXPreparedReport& Report;
        ~ClearBuilt() { Report.SetBuilt(false); }
    } clear{pages.Report()};
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    pages.LoadFromStream(file);
}

void KXCheckPreparedFile(TKXPreparedReport& report, const AnsiString& fileName) {
    TKXEndPages scratch(report);
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    scratch.AppendFromStream(file);
    for (int i = 0; i < scratch.Count(); ++i) {
        scratch.Pages(i)->StreamToObjects(false);
        scratch.Pages(i)->FreeObjects();
    }
}
