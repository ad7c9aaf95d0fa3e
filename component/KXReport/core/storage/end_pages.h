#pragma once
// Prepared pages: what a build produces and what the preview, printing and the exports read.
// Every sheet of output is one TKXEndPage holding its paper, margins and its objects as a
// compact object stream (zlib-compressed in the file, and in memory past a budget, when the
// report asks for it), decoded into objects only while the page is drawn, exported or edited.
// TKXEndPages keeps the pages in order with the background pictures of the design pages and
// the outline lines, and reads and writes the prepared-report file.
#include "core/base/persistent.h"
#include "core/base/report_info.h"
#include "core/objects/view.h"
#include "core/printer/printer.h"
#include "core/storage/page_compression.h"
#include "core/storage/record_views.h"
#include "platform/rtl/streams.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TKXEndPage;
class TKXEndPages;
class TKXScriptEventSource;
class TPicture;

// The report's descriptive texts, stored in the prepared-report file.
// What a prepared page takes from the design page that produced it.
struct TKXDesignPagePaper {
    uint16_t PageSize = 9;
    int32_t PageWidth = 2100, PageHeight = 2970; // tenths of a millimetre
    uint8_t PageOrientation = 0;
    int32_t PageBin = 0xFFFF;
    TKXPageInfo PageInfo;
    int32_t MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0; // thousandths of a mm
    uint8_t Position = 1; // 1-based position of the design page
    uint8_t Duplex = 0;
    bool NewPrintJob = false;
    bool ShowBackPicture = true;
};

// The sheet's size, orientation, bin, screen size and margins, between design pages, their
// papers and prepared pages.
template <class To, class From> void KXCopySheet(To& to, const From& from) {
    to.PageWidth = from.PageWidth;
    to.PageHeight = from.PageHeight;
    to.PageOrientation = from.PageOrientation;
    to.PageBin = from.PageBin;
    to.PageInfo = from.PageInfo;
    to.MarginLeft = from.MarginLeft;
    to.MarginTop = from.MarginTop;
    to.MarginRight = from.MarginRight;
    to.MarginBottom = from.MarginBottom;
}

// The objects of one prepared page, decoded from its stream. Owns the objects on it. It is the
// page its objects' scripts see while it is drawn, with the page properties of a report page.
class TKXPreparedPage : public TKXPersistent, public TKXViewPage {
    KX_CLASS(TKXPreparedPage)
  public:
    explicit TKXPreparedPage(TKXViewReport* report) : FReport(report) {}
    ~TKXPreparedPage() override;
    TKXPreparedPage(const TKXPreparedPage&) = delete;
    TKXPreparedPage& operator=(const TKXPreparedPage&) = delete;

    int32_t PageSize = 0;
    int32_t PageWidth = 0, PageHeight = 0;
    int32_t PageBin = 0xFFFF;
    uint8_t PageOrientation = 0;
    int32_t MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
    int32_t ScreenWidth = 0;        // the paper's width in screen pixels
    int PageNo = 1, TotalPages = 1; // this page's 1-based place among the prepared pages

    int Count() const { return int(FObjects.size()); }
    TKXView* Objects(int index) const { return FObjects[size_t(index)]; }
    TKXScriptHandlerList& ScriptEventList() { return FScriptEventList; }

    std::vector<TKXView*>& ViewObjects() override { return FObjects; }
    TKXViewReport* ViewReport() const override { return FReport; }
    TObject* PageObject() override { return this; }
    int PagePixelWidth() const override { return ScreenWidth; }
    int LeftMarginPixels() const override;
    int RightMarginPixels() const override;
    // "CURPAGENO", "TOTALPAGES", the paper ("PAGEWIDTH", ...) and the margins in screen pixels
    // ("SPMARGINLEFT", ...).
    bool GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                      Variant& value) override;

  private:
    TKXViewReport* FReport;
    std::vector<TKXView*> FObjects;
    TKXScriptHandlerList FScriptEventList;
};

// What prepared pages ask of the report that owns them.
class TKXPreparedReport {
  public:
    virtual ~TKXPreparedReport() = default;
    // The report as its objects see it.
    virtual TKXViewReport* ViewReport() = 0;
    virtual TKXPrinter& Printer() = 0;
    virtual AnsiString PrinterName() = 0;
    virtual void SelectPrinter(const AnsiString& name) = 0;
    virtual TKXCompressLevel CompressLevel() const = 0;
    virtual bool CompressThread() const = 0;
    virtual void SetCompressThread(bool value) = 0;
    // Always 1; stored in the file and otherwise unused.
    virtual uint8_t ReservedByte() const { return 1; }
    // The prepared pages were made by this report's build (false after loading a file).
    virtual bool Built() const = 0;
    virtual void SetBuilt(bool value) = 0;
    virtual TKXReportInfo& ReportInfo() = 0;
    virtual TStrings& Script() = 0;
    // Compiles the script program; raises on a compile error.
    virtual void CompileScript() = 0;
    // The program decoded objects bind their events to; null without one.
    virtual TKXScriptEventSource* ScriptProgram() = 0;
    // Fires the report's OnBeginPage and its current design page's with the page counter.
    virtual void BeginPage() = 0;
    // The preview showing the report forgets it.
    virtual void ForgetPreview() {}
    // Hands a decoded page to the report's current export filter.
    virtual void ExportPageContent(TKXPreparedPage& page) = 0;
    // Printing at print scale 100 on the page's own paper (no fit paper).
    virtual bool PrintsAtFullScale() const = 0;
    virtual void SetReportState(int state) = 0;
    // The user's print offsets, thousandths of a millimetre.
    virtual int32_t PrintOffsetLeft() const { return 0; }
    virtual int32_t PrintOffsetTop() const { return 0; }
    // The page whose objects are being drawn.
    virtual TKXViewPage* CurrentPage() const = 0;
    virtual void SetCurrentPage(TKXViewPage* page) = 0;
};

class TKXBkPicture {
  public:
    // Takes a copy of the picture (none for null).
    TKXBkPicture(int32_t left, int32_t top, int32_t width, int32_t height, const TPicture* picture);
    ~TKXBkPicture();

    int32_t Left, Top, Width, Height; // screen pixels
    TPicture& Picture() const { return *FPicture; }

  private:
    std::unique_ptr<TPicture> FPicture;
};

// Finished pages keep their object streams raw in a window of the pages finished last (see
// TKXEndPage::Store): as many bytes as this many pages of the largest stream finished so far, and
// at least KXRawPagesFloor. A page leaving the window is compressed, so that memory follows the
// size of the pages being made and printed, not their number.
constexpr int64_t KXRawPagesWindow = 16;
constexpr int64_t KXRawPagesFloor = int64_t(2) << 20;

class TKXEndPage {
  public:
    explicit TKXEndPage(TKXEndPages& owner);
    // Waits for a running compression first.
    ~TKXEndPage();
    TKXEndPage(const TKXEndPage&) = delete;
    TKXEndPage& operator=(const TKXEndPage&) = delete;

    int32_t PageWidth = 0, PageHeight = 0; // tenths of a millimetre
    TRect PageRect;                        // kept by the preview
    uint16_t PageSize = 0;
    uint8_t PageOrientation = 0;
    int32_t PageBin = 0xFFFF;
    bool PageVisible = false; // kept by the preview
    uint8_t Duplex = 0;
    uint8_t BackgroundIndex = 0;
    bool NewPrintJob = false;
    uint8_t DesignPagePosition = 0;                                           // 1-based
    int32_t MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0; // thousandths of a mm
    TKXPageInfo PageInfo;

    TKXEndPages& Owner() const { return FOwner; }
    // The object stream; page formation writes placed objects straight into it. Waits for a
    // running compression first; a stream packed only to save memory is unpacked again, at the
    // position it had.
    TMemoryStream& Stream();
    // The stream holds the zlib bytes the prepared-report file keeps (a stream packed only to
    // save memory does not count).
    bool StreamCompressed() const { return FStreamCompressed && !FPacked; }
    // The stream is held packed in memory while the list keeps its pages uncompressed.
    bool StreamPacked() const { return FStreamCompressed && FPacked; }
    bool CompressionDone() const { return FCompressionDone; }
    TKXPreparedPage* DecodedPage() const { return FDecoded.get(); }

    // The background index is used only when the design page shows its background picture.
    void InitFromPage(const TKXDesignPagePaper& page, uint8_t backgroundIndex);
    void InitFromEndPage(const TKXEndPage& page);
    // Decodes the object stream into a new decoded page; events are bound to the report's
    // script when asked.
    void StreamToObjects(bool bindEvents);
    // Encodes the decoded page back into the object stream, then stores it.
    void ObjectsToStream();
    // A finished page. It joins the list's window of raw pages, which printing, the preview and
    // the exports read as they are; the page that leaves the window first is compressed: in a
    // compressed list at the level of the moment it was stored (the bytes the file keeps), in
    // an uncompressed one packed at the fastest level only while it is held in memory.
    void Store();
    // Compresses the stream now: at the level it was stored at, or else the report's.
    void Compress();
    void FreeObjects();
    void Draw(TCanvas& canvas, const TRect& rect);
    void ExportPage();
    // Margin 0 left, 1 top, 2 right, 3 bottom in whole screen pixels; 0 for other indexes.
    int GetspMargin(int index) const;
    // Waits until a running compression has ended, pumping events while the report's
    // compression thread is on.
    void WaitForCompression();

    // For the file reader: the stream as read and whether it holds zlib bytes.
    void SetStoredStream(std::unique_ptr<TMemoryStream> stream, bool compressed);
    // For the file writer: the stream's bytes as the list keeps them in a file (a packed stream
    // unpacked into `scratch`).
    const TMemoryStream& FileBytes(TMemoryStream& scratch);

  private:
    friend class TKXEndPages;
    TKXEndPages& FOwner;
    std::unique_ptr<TMemoryStream> FStream;
    TKXCompressThread* FThread = nullptr; // frees itself when it ends
    std::unique_ptr<TMemoryStream> FPendingOutput;
    std::unique_ptr<TKXPreparedPage> FDecoded;
    bool FCompressionDone = true;
    bool FStreamCompressed = false;
    // The zlib bytes only save memory: the list keeps its pages uncompressed.
    bool FPacked = false;
    // The raw stream's position when it was packed, given back when it is unpacked.
    int64_t FPackedPosition = 0;
    // Stored raw by Store() and in the list's window, to be compressed at FStoredLevel.
    bool FStoredRaw = false;
    int64_t FWindowBytes = 0; // what the page counts for in the window
    TKXCompressLevel FStoredLevel = kxzcNone;
    // Expires when the page is freed, also in the middle of waiting for its compression.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);

    // Where the page's objects go on a canvas: their scale, the offset of the page's origin, and
    // whether only printable objects are drawn.
    struct Placement {
        double ScaleX = 1, ScaleY = 1;
        int OffsetX = 0, OffsetY = 0;
        bool PrintableOnly = false;
    };

    TKXPreparedReport& Report() const;
    void FinishCompression();
    void StartCompressThread(TKXCompressLevel level);
    // Compresses a page that leaves the window: see Store().
    void LeaveWindow();
    // A packed stream made raw again.
    void Unpack();
    // Replaces the object stream; the new one is not compressed.
    void SetRawStream(std::unique_ptr<TMemoryStream> stream);
    void TakeCompressedOutput();
    std::unique_ptr<TKXPreparedPage> NewDecodedPage() const;
    // Whether the stream holds zlib bytes that readers decompress.
    bool Inflated() const;
    // The object stream's raw bytes: the stream itself, or `raw` holding them decompressed.
    TStream& RawObjects(TMemoryStream& raw);
    void ReadObjects(TStream& stream);
    // False when the page has no size to draw into.
    bool Place(const TRect& rect, bool printing, Placement& placement) const;
    void DrawObjects(TCanvas& canvas, const TRect& rect, bool printing);
    // Printing a page that is not decoded: each stored object is read and drawn in turn, most of
    // them into an object reused from record to record.
    void PrintStoredObjects(TCanvas& canvas, const Placement& placement);
};

// Called instead of clearing when assigned.
using TKXClearHook = std::function<void(TKXEndPages* sender)>;

class TKXEndPages {
  public:
    explicit TKXEndPages(TKXPreparedReport& report);
    ~TKXEndPages();
    TKXEndPages(const TKXEndPages&) = delete;
    TKXEndPages& operator=(const TKXEndPages&) = delete;

    int32_t CurPage = 0; // kept by the preview
    TStringList Outline;
    bool Compressed = false;
    uint8_t ReservedByte = 1;
    TKXClearHook OnClear;

    TKXPreparedReport& Report() const { return FReport; }
    void Clear();
    int Count() const { return int(FPages.size()); }
    // Null outside 0..Count-1.
    TKXEndPage* Pages(int index) const;
    // The page's index, or -1 when it is not in the list.
    int IndexOf(const TKXEndPage* page) const;
    void Delete(int index);
    // Exchanges two pages; indexes outside the list do nothing.
    void Exchange(int first, int second);
    // A new page of the design page's paper inserted at the index (appended when the index is
    // not below Count), with the last background picture's index.
    TKXEndPage* InsertFromPage(int index, const TKXDesignPagePaper& page);
    TKXEndPage* InsertFromEndPage(int index, const TKXEndPage& page);
    // Stores the last page (unless the pages are only counted), fires the begin-page events,
    // appends a page of that paper.
    TKXEndPage* AddFromPage(const TKXDesignPagePaper& page, bool storeLast = true);
    void AddBackPicture(int32_t left, int32_t top, int32_t width, int32_t height, const TPicture* picture);
    int BkPictureCount() const { return int(FBkPictures.size()); }
    // Null outside the list.
    TKXBkPicture* BkPictures(int index) const;

    // The prepared-report file.
    void SaveToStream(TStream& stream);
    void ReadFromStream(TStream& stream);
    void LoadFromStream(TStream& stream);
    void AppendFromStream(TStream& stream);

  private:
    TKXPreparedReport& FReport;
    // The window of raw pages (see TKXEndPage::Store), oldest first, and the bytes they count for.
    std::deque<TKXEndPage*> FRawPages;
    int64_t FRawBytes = 0;
    int64_t FLargestRaw = 0; // the largest stream the window has taken since the list was cleared
    // The raw stream of the page compressed last: the next page is formed in its memory, which
    // is already in use, instead of in fresh memory.
    std::unique_ptr<TMemoryStream> FSpare;
    // Where packed and compressed streams are decompressed for reading.
    std::unique_ptr<TMemoryStream> FScratch;
    std::vector<std::unique_ptr<TKXEndPage>> FPages;
    std::vector<std::unique_ptr<TKXBkPicture>> FBkPictures;
    mutable int FLastFound = 0; // where IndexOf starts looking

    // The objects printing reads stored records into.
    TKXRecordViews FRecordViews;

    friend class TKXEndPage;
    TKXEndPage* Insert(int index, std::unique_ptr<TKXEndPage> page);
    void EnterWindow(TKXEndPage& page);
    void LeaveWindow(TKXEndPage& page);
    int64_t RawBudget() const;
    // The scratch stream, emptied, for one reader at a time (a fresh one while it is lent).
    std::unique_ptr<TMemoryStream> TakeScratch();
    void GiveBackScratch(std::unique_ptr<TMemoryStream> scratch);
    void WritePage(TStream& stream, TKXEndPage& page);
};

// The report's file entry points: write the prepared pages to a file; read them from one (a
// missing file does nothing).
void KXSavePreparedReport(TKXEndPages& pages, const AnsiString& fileName);
void KXLoadPreparedReport(TKXEndPages& pages, const AnsiString& fileName);
// Reads the file into pages of its own and decodes every page's objects once, changing nothing
// of the report's: raises what a damaged file raises, before anything shown is touched.
void KXCheckPreparedFile(TKXPreparedReport& report, const AnsiString& fileName);
