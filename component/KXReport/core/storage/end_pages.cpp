#include "core/storage/end_pages.h"

#include "core/base/object_factory.h"
#include "core/base/persistent.h"
#include "core/base/stream_io.h"
#include "core/base/units.h"
#include "core/objects/memo_view.h"
#include "core/objects/object_record.h"
#include "core/objects/report_view.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/message_loop.h"

#include <algorithm>
#include <cmath>

namespace {

int Nearest(double value) {
    return int(std::nearbyint(value));
}

int Pixels(int32_t length) {
    return Nearest(KXToUnits(length, kxutScreenPixels));
}

// A fresh stream holding exactly the bytes of `source`: a page keeps no spare capacity.
std::unique_ptr<TMemoryStream> CompactCopy(TMemoryStream& source) {
    auto copy = std::make_unique<TMemoryStream>();
    copy->LoadFromStream(source);
    return copy;
}

// Restores the report's current page when drawing ends, also on an exception.
class CurrentPageScope {
  public:
    CurrentPageScope(TKXPreparedReport& report, TKXViewPage* page)
        : FReport(report), FPrevious(report.CurrentPage()) {
        report.SetCurrentPage(page);
    }
    ~CurrentPageScope() { FReport.SetCurrentPage(FPrevious); }
    CurrentPageScope(const CurrentPageScope&) = delete;
    CurrentPageScope& operator=(const CurrentPageScope&) = delete;

  private:
    TKXPreparedReport& FReport;
    TKXViewPage* FPrevious;
};

} // namespace

// --- the decoded page ----------------------------------------------------------------------------

TKXPreparedPage::~TKXPreparedPage() {
    FScriptEventList.clear();
    // Each object takes itself off the list when it leaves the page.
    while (!FObjects.empty()) {
        TKXView* view = FObjects.back();
        view->SetParentPage(nullptr);
        delete view;
    }
}

KX_DEFINE_CLASS(TKXPreparedPage, TKXPersistent)

bool TKXPreparedPage::GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                                   Variant& value) {
    const std::pair<const char*, int32_t> values[] = {
        {"CURPAGENO", PageNo},
        {"TOTALPAGES", TotalPages},
        {"PAGEWIDTH", PageWidth},
        {"PAGEHEIGHT", PageHeight},
        {"PAGESIZE", PageSize},
        {"PAGEORIENTATION", PageOrientation},
        {"PAGEBIN", PageBin},
        {"SPMARGINLEFT", Pixels(MarginLeft)},
        {"SPMARGINTOP", Pixels(MarginTop)},
        {"SPMARGINRIGHT", Pixels(MarginRight)},
        {"SPMARGINBOTTOM", Pixels(MarginBottom)},
    };
    for (const auto& [valueName, number] : values) {
        if (name != valueName) continue;
        value = Variant(number);
        return true;
    }
    return TKXPersistent::GetPropValue(object, name, args, value);
}

int TKXPreparedPage::LeftMarginPixels() const {
    return Pixels(MarginLeft);
}

int TKXPreparedPage::RightMarginPixels() const {
    return Pixels(MarginRight);
}

// --- background pictures -------------------------------------------------------------------------

TKXBkPicture::TKXBkPicture(int32_t left, int32_t top, int32_t width, int32_t height, const TPicture* picture)
    : Left(left), Top(top), Width(width), Height(height), FPicture(std::make_unique<TPicture>()) {
    if (picture) FPicture->Assign(picture);
}

TKXBkPicture::~TKXBkPicture() = default;

// --- a prepared page -----------------------------------------------------------------------------

TKXEndPage::TKXEndPage(TKXEndPages& owner) : FOwner(owner), FStream(std::make_unique<TMemoryStream>()) {}

TKXEndPage::~TKXEndPage() {
    FinishCompression();
    if (FStoredRaw) FOwner.LeaveWindow(*this);
}

TKXPreparedReport& TKXEndPage::Report() const {
    return FOwner.Report();
}

TMemoryStream& TKXEndPage::Stream() {
    if (FCompressionDone && !FPacked) return *FStream;
    WaitForCompression();
    if (FPacked) {
        Unpack();
        // It was finished before: it goes back into the window, as the page stored last.
        FOwner.EnterWindow(*this);
    }
    return *FStream;
}

void TKXEndPage::InitFromPage(const TKXDesignPagePaper& page, uint8_t backgroundIndex) {
    WaitForCompression();
    SetRawStream(std::make_unique<TMemoryStream>());
    PageSize = page.PageSize;
    KXCopySheet(*this, page);
    DesignPagePosition = page.Position;
    Duplex = page.Duplex;
    NewPrintJob = page.NewPrintJob;
    // Index 0 names the first entry, which may hold another page's picture: a page that hides
    // its picture keeps the index of its own entry, which the build leaves without one.
    BackgroundIndex = backgroundIndex;
}

void TKXEndPage::InitFromEndPage(const TKXEndPage& page) {
    TKXDesignPagePaper paper;
    paper.PageSize = page.PageSize;
    KXCopySheet(paper, page);
    paper.Position = page.DesignPagePosition;
    paper.Duplex = page.Duplex;
    paper.NewPrintJob = page.NewPrintJob;
    InitFromPage(paper, page.BackgroundIndex);
}

void TKXEndPage::SetStoredStream(std::unique_ptr<TMemoryStream> stream, bool compressed) {
    WaitForCompression();
    FDecoded.reset();
    SetRawStream(std::move(stream));
    FStreamCompressed = compressed;
}

void TKXEndPage::SetRawStream(std::unique_ptr<TMemoryStream> stream) {
    if (FStoredRaw) FOwner.LeaveWindow(*this);
    FStream = std::move(stream);
    FStreamCompressed = false;
    FPacked = false;
}

int TKXEndPage::GetspMargin(int index) const {
    switch (index) {
    case 0:
        return Pixels(MarginLeft);
    case 1:
        return Pixels(MarginTop);
    case 2:
        return Pixels(MarginRight);
    case 3:
        return Pixels(MarginBottom);
    default:
        return 0;
    }
}

// --- compression ---------------------------------------------------------------------------------

// With the report's compression thread on, the windows stay alive while the thread works: its
// end arrives as an event. Whatever is left (the thread switched off meanwhile, as the file
// writer does) is waited for directly, so no reader ever sees a stream the thread still uses.
// An event handler may free the page meanwhile (a preview closed, the pages cleared): the
// caller's work on it then ends with the silent abort.
void TKXEndPage::WaitForCompression() {
    if (FCompressionDone) return;
    if (Report().CompressThread()) {
        const std::weak_ptr<bool> alive = FAlive;
        WaitWhilePumping(
            [this, alive] { return alive.expired() || FCompressionDone || FThread->Finished(); });
        if (alive.expired()) Abort();
    }
    FinishCompression();
}

// Blocks until the thread has ended and takes its output, without running any events.
void TKXEndPage::FinishCompression() {
    if (FCompressionDone) return;
    // The finished flag, set after the thread's last write, also orders those writes before
    // ours for tools that do not see inside the thread library.
    while (!FThread->Finished())
        FThread->WaitFor();
    // The end notification still queued now only frees the thread.
    FThread->SetOnTerminate({});
    TakeCompressedOutput();
}

void TKXEndPage::TakeCompressedOutput() {
    const bool failed = FThread->FatalException() != nullptr;
    FThread = nullptr;
    FCompressionDone = true;
    const std::unique_ptr<TMemoryStream> output = std::move(FPendingOutput);
    // A compression that failed, or whose bytes find no room, leaves the page uncompressed.
    FStreamCompressed = false;
    try {
        if (!failed) {
            FOwner.FSpare = std::exchange(FStream, CompactCopy(*output));
            FStreamCompressed = true;
            return;
        }
    } catch (const Exception&) {
    }
    FPacked = false;
}

void TKXEndPage::Store() {
    WaitForCompression();
    if (FStreamCompressed || FStoredRaw) return;
    FOwner.EnterWindow(*this);
}

void TKXEndPage::Compress() {
    if (!FOwner.Compressed || StreamCompressed()) return;
    WaitForCompression();
    // Bytes packed at the fastest level while the list was uncompressed are not the file's.
    if (FPacked) Unpack();
    const TKXCompressLevel level = FStoredRaw ? FStoredLevel : Report().CompressLevel();
    if (FStoredRaw) FOwner.LeaveWindow(*this);
    if (Report().CompressThread()) {
        StartCompressThread(level);
        return;
    }
    TMemoryStream output;
    KXCompressStream(*FStream, output, level);
    FOwner.FSpare = std::exchange(FStream, CompactCopy(output));
    FStreamCompressed = true;
}

void TKXEndPage::LeaveWindow() {
    if (FOwner.Compressed) {
        Compress(); // at the level of the moment the page was stored
        FOwner.LeaveWindow(*this);
        return;
    }
    FOwner.LeaveWindow(*this);
    FPackedPosition = FStream->Position();
    if (Report().CompressThread()) {
        FPacked = true; // taken back if the thread fails
        StartCompressThread(kxzcFastest);
        return;
    }
    TMemoryStream output;
    KXCompressStream(*FStream, output, kxzcFastest);
    FOwner.FSpare = std::exchange(FStream, CompactCopy(output));
    FStreamCompressed = true;
    FPacked = true;
}

void TKXEndPage::Unpack() {
    auto raw = FOwner.FSpare ? std::move(FOwner.FSpare) : std::make_unique<TMemoryStream>();
    raw->Clear();
    KXDecompressStream(*FStream, *raw);
    raw->SetPosition(FPackedPosition);
    FStream = std::move(raw);
    FStreamCompressed = false;
    FPacked = false;
}

const TMemoryStream& TKXEndPage::FileBytes(TMemoryStream& scratch) {
    WaitForCompression();
    if (!FPacked) return *FStream;
    scratch.Clear();
    KXDecompressStream(*FStream, scratch);
    return scratch;
}

// The stream counts as compressed from the start, so that nobody compresses it twice.
void TKXEndPage::StartCompressThread(TKXCompressLevel level) {
    auto output = std::make_unique<TMemoryStream>();
    auto thread = std::make_unique<TKXCompressThread>(*FStream, level, *output);
    thread->SetFreeOnTerminate(true);
    thread->SetPriority(tpHigher);
    thread->SetOnTerminate([this](TObject*) { TakeCompressedOutput(); });
    FPendingOutput = std::move(output);
    FThread = thread.release(); // frees itself when it has ended
    FStreamCompressed = true;
    FCompressionDone = false;
    FThread->Start();
}

// --- decoding and encoding -------------------------------------------------------------------------

std::unique_ptr<TKXPreparedPage> TKXEndPage::NewDecodedPage() const {
    auto page = std::make_unique<TKXPreparedPage>(Report().ViewReport());
    page->PageSize = PageSize;
    page->PageWidth = PageWidth;
    page->PageHeight = PageHeight;
    page->PageBin = PageBin;
    page->PageOrientation = PageOrientation;
    page->MarginLeft = MarginLeft;
    page->MarginTop = MarginTop;
    page->MarginRight = MarginRight;
    page->MarginBottom = MarginBottom;
    page->ScreenWidth = PageInfo.ScreenWidth;
    page->TotalPages = FOwner.Count();
    if (const int index = FOwner.IndexOf(this); index >= 0) page->PageNo = index + 1;
    return page;
}

bool TKXEndPage::Inflated() const {
    return FStreamCompressed && (FOwner.Compressed || FPacked);
}

TStream& TKXEndPage::RawObjects(TMemoryStream& raw) {
    if (Inflated()) {
        KXDecompressStream(*FStream, raw);
        raw.SetPosition(0);
        return raw;
    }
    FStream->SetPosition(0);
    return *FStream;
}

void TKXEndPage::StreamToObjects(bool bindEvents) {
    WaitForCompression();
    FDecoded.reset();
    FDecoded = NewDecodedPage();
    std::unique_ptr<TMemoryStream> raw = FOwner.TakeScratch();
    try {
        ReadObjects(RawObjects(*raw));
    } catch (...) {
        FDecoded.reset();
        FOwner.GiveBackScratch(std::move(raw));
        throw;
    }
    FOwner.GiveBackScratch(std::move(raw));
    TKXScriptEventSource* program = Report().ScriptProgram();
    if (!bindEvents || !program) return;
    for (TKXView* view : FDecoded->ViewObjects())
        view->BindScriptEvents(FDecoded->ScriptEventList(), *program);
}

namespace {

// A memo that takes its width from its text gets it on the canvas the report measures on.
void FitMemoWidth(TKXView& view, TKXViewReport* report) {
    auto* memo = dynamic_cast<TKXCustomMemoView*>(&view);
    TKXMemoReport* measuring = report ? report->MemoSide() : nullptr;
    if (memo && measuring && memo->GetAutoWidth()) memo->FitWidth(measuring->MeasureCanvas());
}

} // namespace

// Each entry: the type code, the class name for add-in objects, then the object's record in its
// prepared form. A type code above that of add-ins ends the stream.
void TKXEndPage::ReadObjects(TStream& stream) {
    while (stream.Position() < stream.Size()) {
        const uint8_t typeCode = KXReadByte(stream);
        if (typeCode > kxtcAddIn) break;
        const AnsiString className = typeCode == kxtcAddIn ? KXReadString(stream) : AnsiString();
        // Without a class for the code the record's length is unknown: the rest cannot be read.
        TKXView* view = KXCreateView(typeCode, className).release();
        view->AutoName = false;
        view->PreparedForm = true;
        view->SetParentPage(FDecoded.get());
        view->LoadFromStream(stream);
        view->PreparedForm = false;
        FitMemoWidth(*view, Report().ViewReport());
    }
}

void TKXEndPage::ObjectsToStream() {
    if (!FDecoded) return;
    WaitForCompression();
    SetRawStream(std::make_unique<TMemoryStream>());
    for (TKXView* view : FDecoded->ViewObjects()) {
        view->PreparedForm = true;
        KXWriteByte(*FStream, view->TypeCode);
        if (view->TypeCode == kxtcAddIn) KXWriteString(*FStream, view->ClassName());
        view->ExpandedLines().Assign(&view->Memo());
        if (auto* memo = dynamic_cast<TKXCustomMemoView*>(view)) memo->TrimLines();
        view->SaveToStream(*FStream);
    }
    Store();
}

void TKXEndPage::FreeObjects() {
    WaitForCompression();
    FDecoded.reset();
}

void TKXEndPage::ExportPage() {
    WaitForCompression();
    FDecoded.reset();
    StreamToObjects(false);
    try {
        Report().ExportPageContent(*FDecoded);
    } catch (...) {
        FDecoded.reset();
        throw;
    }
    FDecoded.reset();
}

// --- drawing -------------------------------------------------------------------------------------

// Printing draws a page that nobody decoded straight from its stream: the objects a decoded page
// would hold are only ever drawn there, and freed right after.
void TKXEndPage::Draw(TCanvas& canvas, const TRect& rect) {
    WaitForCompression();
    TKXPrinter& printer = Report().Printer();
    const bool printing = printer.Printing && &canvas == &printer.GetCanvas();
    Report().SetReportState(printing && Report().PrintsAtFullScale() ? 1 : 2);
    Placement placement;
    if (printing && !FDecoded && Place(rect, printing, placement)) {
        PrintStoredObjects(canvas, placement);
        return;
    }
    if (!FDecoded) StreamToObjects(!printing);
    CurrentPageScope current(Report(), FDecoded.get());
    DrawObjects(canvas, rect, printing);
}

bool TKXEndPage::Place(const TRect& rect, bool printing, Placement& placement) const {
    // A page read without its paper's metrics falls back on the paper's own size.
    const int screenWidth = PageInfo.ScreenWidth > 0 ? PageInfo.ScreenWidth : Pixels(PageWidth * 100);
    const int screenHeight = PageInfo.ScreenHeight > 0 ? PageInfo.ScreenHeight : Pixels(PageHeight * 100);
    if (screenWidth <= 0 || screenHeight <= 0) return false;
    placement.ScaleX = double(rect.Right - rect.Left) / screenWidth;
    placement.ScaleY = double(rect.Bottom - rect.Top) / screenHeight;
    int originX = Nearest(GetspMargin(0) * placement.ScaleX),
        originY = Nearest(GetspMargin(1) * placement.ScaleY);
    if (printing) {
        originX += Nearest(Pixels(Report().PrintOffsetLeft()) * placement.ScaleX);
        originY += Nearest(Pixels(Report().PrintOffsetTop()) * placement.ScaleY);
    }
    placement.OffsetX = rect.Left + originX;
    placement.OffsetY = rect.Top + originY;
    TKXViewReport* viewReport = Report().ViewReport();
    placement.PrintableOnly = printing && viewReport && !viewReport->PrintAllObjects();
    return true;
}

namespace {

bool LeftOut(TKXView& view, bool printableOnly) {
    if (!printableOnly) return false;
    auto* reportView = dynamic_cast<TKXReportView*>(&view);
    return reportView && !reportView->GetPrintable();
}

void DrawView(TKXView& view, TCanvas& canvas, double scaleX, double scaleY, int offsetX, int offsetY,
              bool printing) {
    view.PrinterOutput = printing;
    view.ScaleX = scaleX;
    view.ScaleY = scaleY;
    view.OffsetX = offsetX;
    view.OffsetY = offsetY;
    view.Draw(canvas);
    view.PrinterOutput = false;
}

// An object on the page being printed for the length of its record and its drawing.
class OnPage {
  public:
    OnPage(TKXView& view, TKXPreparedPage& page) : FView(view) { view.SetParentPage(&page); }
    ~OnPage() { FView.SetParentPage(nullptr); }
    OnPage(const OnPage&) = delete;
    OnPage& operator=(const OnPage&) = delete;

  private:
    TKXView& FView;
};

} // namespace

void TKXEndPage::DrawObjects(TCanvas& canvas, const TRect& rect, bool printing) {
    Placement p;
    if (!Place(rect, printing, p)) return;
    for (TKXView* view : FDecoded->ViewObjects()) {
        if (LeftOut(*view, p.PrintableOnly)) continue;
        if (!printing) {
            const TRect area{Nearest(view->GetspCoord(kxciLeft) * p.ScaleX) + p.OffsetX - 10,
                             Nearest(view->GetspCoord(kxciTop) * p.ScaleY) + p.OffsetY - 10,
                             Nearest(view->GetspCoord(kxciRight) * p.ScaleX) + p.OffsetX + 10,
                             Nearest(view->GetspCoord(kxciBottom) * p.ScaleY) + p.OffsetY + 10};
            if (!canvas.RectVisible(area)) continue;
        }
        DrawView(*view, canvas, p.ScaleX, p.ScaleY, p.OffsetX, p.OffsetY, printing);
    }
}

// The same steps as decoding the page and drawing its objects, one object at a time: each record
// is read into its object, which then draws and leaves the page again. Only the page itself is
// made anew.
void TKXEndPage::PrintStoredObjects(TCanvas& canvas, const Placement& p) {
    const std::unique_ptr<TKXPreparedPage> page = NewDecodedPage();
    CurrentPageScope current(Report(), page.get());
    TKXRecordViews& reused = FOwner.FRecordViews;
    TKXViewReport* viewReport = Report().ViewReport();
    std::unique_ptr<TMemoryStream> raw = FOwner.TakeScratch();
    struct GiveBack {
        TKXEndPages& Owner;
        std::unique_ptr<TMemoryStream>& Raw;
        ~GiveBack() { Owner.GiveBackScratch(std::move(Raw)); }
    } giveBack{FOwner, raw};
    TStream& stream = RawObjects(*raw);
    AnsiString className;
    while (stream.Position() < stream.Size()) {
        const uint8_t typeCode = KXReadByte(stream);
        if (typeCode > kxtcAddIn) break;
        if (typeCode == kxtcAddIn) className = KXReadString(stream);
        TKXView* view = reused.Take(typeCode, stream);
        std::unique_ptr<TKXView> own;
        if (!view) {
            own = KXCreateView(typeCode, typeCode == kxtcAddIn ? className : AnsiString());
            own->AutoName = false;
            view = own.get();
        }
        try {
            OnPage placed(*view, *page);
            view->PreparedForm = true;
            view->LoadFromStream(stream);
            view->PreparedForm = false;
            FitMemoWidth(*view, viewReport);
            if (!LeftOut(*view, p.PrintableOnly))
                DrawView(*view, canvas, p.ScaleX, p.ScaleY, p.OffsetX, p.OffsetY, true);
        } catch (...) {
            if (!own) reused.Drop(typeCode);
            throw;
        }
        // A record's script bindings stay with the object that read them.
        if (!own && view->HasScriptEvents()) reused.Drop(typeCode);
    }
}

// --- the list of prepared pages --------------------------------------------------------------------

TKXEndPages::TKXEndPages(TKXPreparedReport& report) : FReport(report) {
    ReservedByte = report.ReservedByte();
}

// Frees the pages without the clear hook or the preview: the report is going away itself and
// has released its preview before.
TKXEndPages::~TKXEndPages() {
    FPages.clear();
    FBkPictures.clear();
}

void TKXEndPages::Clear() {
    if (OnClear) {
        OnClear(this);
        return;
    }
    FPages.clear();
    FBkPictures.clear();
    FRecordViews.Clear();
    FRawPages.clear();
    FRawBytes = 0;
    FLargestRaw = 0;
    FSpare.reset();
    FScratch.reset();
    Outline.Clear();
    FReport.ForgetPreview();
}

TKXEndPage* TKXEndPages::Pages(int index) const {
    return index >= 0 && index < Count() ? FPages[size_t(index)].get() : nullptr;
}

// Pages are mostly decoded in order (printing, exporting, paging through a preview): the
// search starts at the page found last, so that each of those finds its page at once.
int TKXEndPages::IndexOf(const TKXEndPage* page) const {
    const int count = Count();
    for (int step = 0; step < count; ++step) {
        const int index = (FLastFound + step) % count;
        if (FPages[size_t(index)].get() == page) return FLastFound = index;
    }
    return -1;
}

void TKXEndPages::Exchange(int first, int second) {
    if (!Pages(first) || !Pages(second)) return;
    std::swap(FPages[size_t(first)], FPages[size_t(second)]);
}

void TKXEndPages::Delete(int index) {
    if (index >= 0 && index < Count()) FPages.erase(FPages.begin() + index);
}

TKXEndPage* TKXEndPages::Insert(int index, std::unique_ptr<TKXEndPage> page) {
    TKXEndPage* result = page.get();
    if (index < 0 || index >= Count())
        FPages.push_back(std::move(page));
    else
        FPages.insert(FPages.begin() + index, std::move(page));
    return result;
}

TKXEndPage* TKXEndPages::InsertFromPage(int index, const TKXDesignPagePaper& page) {
    auto endPage = std::make_unique<TKXEndPage>(*this);
    endPage->InitFromPage(page, uint8_t(std::max(0, BkPictureCount() - 1)));
    return Insert(index, std::move(endPage));
}

TKXEndPage* TKXEndPages::InsertFromEndPage(int index, const TKXEndPage& page) {
    auto endPage = std::make_unique<TKXEndPage>(*this);
    endPage->InitFromEndPage(page);
    return Insert(index, std::move(endPage));
}

// A page of a build is about as long as the one before it. It is formed in the memory of the
// page compressed last when there is one: memory that the objects' many small writes touch
// first costs a large build about a quarter more time than memory in use. Otherwise its stream
// starts with room for the page before and an eighth more, instead of growing (and copying
// itself) step by step; the room is filled once (the size set and cleared again) rather than
// only reserved, for the same reason.
TKXEndPage* TKXEndPages::AddFromPage(const TKXDesignPagePaper& page, bool storeLast) {
    int64_t room = 0;
    if (Count() > 0) {
        room = FPages.back()->Stream().Size();
        if (storeLast) FPages.back()->Store();
    }
    FReport.BeginPage();
    TKXEndPage* added = InsertFromPage(Count(), page);
    if (FSpare) {
        FSpare->Clear();
        added->FStream = std::move(FSpare);
    } else if (room > 0) {
        TMemoryStream& stream = added->Stream();
        stream.SetSize(room + room / 8);
        stream.SetSize(0);
    }
    return added;
}

// The window holds at least the page stored last. Pages leaving it are compressed.
void TKXEndPages::EnterWindow(TKXEndPage& page) {
    const int64_t size = page.FStream->Size();
    if (Compressed) page.FStoredLevel = FReport.CompressLevel();
    page.FStoredRaw = true;
    page.FWindowBytes = size;
    FRawPages.push_back(&page);
    FRawBytes += size;
    FLargestRaw = std::max(FLargestRaw, size);
    while (FRawPages.size() > 1 && FRawBytes > RawBudget())
        FRawPages.front()->LeaveWindow();
}

void TKXEndPages::LeaveWindow(TKXEndPage& page) {
    if (!page.FStoredRaw) return;
    // Pages mostly leave from the oldest end.
    if (const auto found = std::find(FRawPages.begin(), FRawPages.end(), &page); found != FRawPages.end())
        FRawPages.erase(found);
    FRawBytes -= page.FWindowBytes;
    page.FWindowBytes = 0;
    page.FStoredRaw = false;
}

int64_t TKXEndPages::RawBudget() const {
    return std::max(KXRawPagesFloor, KXRawPagesWindow * FLargestRaw);
}

std::unique_ptr<TMemoryStream> TKXEndPages::TakeScratch() {
    std::unique_ptr<TMemoryStream> scratch =
        FScratch ? std::move(FScratch) : std::make_unique<TMemoryStream>();
    scratch->Clear();
    return scratch;
}

void TKXEndPages::GiveBackScratch(std::unique_ptr<TMemoryStream> scratch) {
    if (scratch) FScratch = std::move(scratch);
}

void TKXEndPages::AddBackPicture(int32_t left, int32_t top, int32_t width, int32_t height,
                                 const TPicture* picture) {
    FBkPictures.push_back(std::make_unique<TKXBkPicture>(left, top, width, height, picture));
}

TKXBkPicture* TKXEndPages::BkPictures(int index) const {
    return index >= 0 && index < BkPictureCount() ? FBkPictures[size_t(index)].get() : nullptr;
}
