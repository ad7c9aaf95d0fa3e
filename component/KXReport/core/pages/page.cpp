/*
 * Holds the views placed on a report page, fits the page to the printer's paper and keeps it in a
 * versioned stream record. A page owns its views, and reaches names, script events and the printer
 * through its report; with no report it uses the general printer and binds no events. Lengths are
 * stored in one internal unit and converted to screen pixels or designer units on access. The
 * constructor and LoadFromStream both pass through ChangePaper, which fills PageInfo and takes
 * back the values the printer settled on. LinkSubReport then replaces margins, and for fixed
 * sub-reports the screen size, with those of the hosting side.
 */
#include "core/pages/page.h"
#include "core/base/stream_io.h"

#include "core/base/application.h"
#include "core/base/bracket_scanner.h"
#include "core/base/load_damage.h"
#include "core/base/object_factory.h"
#include "core/base/picture_record.h"
#include "core/base/report_hooks.h"
#include "core/base/units.h"
#include "core/objects/picture_drawing.h"
#include "core/objects/report_view.h"
#include "core/printer/printer.h"
#include "core/objects/subreport_view.h"
#include "core/pages/dialog_page.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/typinfo.h"

#include <climits>
#include <cmath>

namespace {

// SaveToStream writes this number first and LoadFromStream compares against 1 to 4 to know which
// fields follow. A field added to the record needs a higher number and its own test there, or
// older records would be read out of step.
constexpr uint16_t ReportPageVersion = 4;
constexpr int CustomPaper = 256;

// Under the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int Nearest(double value) {
    return int(std::nearbyint(value));
}

int ToPixels(int32_t length) {
    return Nearest(KXToUnits(length, kxutScreenPixels));
}

int32_t FromPixels(int pixels) {
    return KXFromUnits(kxutScreenPixels, pixels);
}

// Looks at every page of the report, the one being named included if it is already in the list.
bool PageNameTaken(const TKXPageReport& report, const AnsiString& name) {
    for (int i = 0; i < report.PageCount(); ++i)
        if (KXSameText(report.GetPage(i)->Name(), name)) return true;
    return false;
}

// The page measure a script property names; -1 for other names.
int MeasureIndex(const AnsiString& name) {
    static const std::pair<const char*, int> measures[] = {
        {"SPMARGINLEFT", kxpmMarginLeft},        {"SPMARGINTOP", kxpmMarginTop},
        {"SPMARGINRIGHT", kxpmMarginRight},      {"SPMARGINBOTTOM", kxpmMarginBottom},
        {"SPCOLUMNGAP", kxpmColumnGap},          {"SPBACKGROUNDLEFT", kxpmBackPictureLeft},
        {"SPBACKGROUNDTOP", kxpmBackPictureTop},
    };
    for (const auto& [measureName, index] : measures)
        if (name == measureName) return index;
    return -1;
}

} // namespace

// --- TKXCustomPage ---------------------------------------------------------------------------------

KX_DEFINE_CLASS(TKXCustomPage, TKXPersistent)

TKXCustomPage::TKXCustomPage() : FFont(std::make_unique<TFont>()) {}

// Inside this destructor virtual calls resolve to this class, so a derived override of
// BeforeDeleteObject no longer runs. A derived page that needs it must call Clear from its own
// destructor.
TKXCustomPage::~TKXCustomPage() {
    Clear();
}

// Trimming turns a text of blanks into an empty one, on loading as well as on assignment.
void TKXCustomPage::SetOutlineText(const AnsiString& value) {
    FOutlineText = Trim(value);
}

// The flag has no effect in this implementation: unnamed objects add an empty string.
void TKXCustomPage::CollectObjectNames(TStrings& list, bool) {
    for (TKXView* view : FObjects)
        list.Add(UpperCase(view->Name()));
    list.Add(UpperCase(Name()));
}

TKXView* TKXCustomPage::FindObject(const AnsiString& name) const {
    const int index = FindObjectIndex(name);
    return index < 0 ? nullptr : FObjects[size_t(index)];
}

// With duplicate names the object placed first wins, since the scan follows the list order.
int TKXCustomPage::FindObjectIndex(const AnsiString& name) const {
    for (size_t i = 0; i < FObjects.size(); ++i)
        if (KXSameText(FObjects[i]->Name(), name)) return int(i);
    return -1;
}

void TKXCustomPage::SetName(const AnsiString& name) {
    if (name == Name()) return;
    const TKXViewReport* view = ViewReport();
    // A name already in use is dropped without an error while a designer is active. Empty names,
    // and renames with no designer, go through unchecked.
    if (FReport && view && view->Designer() && !name.empty() && PageNameTaken(*FReport, name)) return;
    TKXPersistent::SetName(name);
}

// Tries the numbers upwards from 1, so gaps are filled: with Page1 and Page3 present the result is
// Page2. A page without a report has nothing to compare with and gets number 1. The base SetName
// is called directly because the candidate has just been tested.
void TKXCustomPage::CreateUniqueName(bool subReport) {
    const AnsiString base = subReport ? "SubReportPage" : "Page";
    for (int n = 1;; ++n) {
        const AnsiString candidate = base + IntToStr(n);
        if (FReport && PageNameTaken(*FReport, candidate)) continue;
        TKXPersistent::SetName(candidate);
        return;
    }
}

void TKXCustomPage::Clear() {
    // The handlers go first, so the list holds none for a view that is already deleted.
    FScriptEventList.clear();
    // Delete erases the entry it is given, so index 0 is the next view each time and the loop
    // ends.
    while (!FObjects.empty())
        Delete(0);
}

void TKXCustomPage::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    TKXView* view = FObjects[size_t(index)];
    // The hook runs while the view is still alive and still in the list, so an override can
    // inspect both.
    BeforeDeleteObject(view);
    // The view leaves the list itself when it is detached from the page.
    std::erase(FObjects, view);
    delete view;
}

// The reference is to a shared printer, not one owned by the page, so settings made through it
// stay in force for whoever uses that printer next.
TKXPrinter& TKXCustomPage::GetPrinter() const {
    TKXPrinter* printer = FReport ? FReport->DrivingPrinter() : nullptr;
    return printer ? *printer : KXPrinter();
}

void TKXCustomPage::BindAllScriptEvents() {
    // Emptying the list first keeps a second binding from adding each handler twice. It also means
    // that a report without a script program ends with no handlers at all.
    FScriptEventList.clear();
    TKXScriptEventSource* program = FReport ? FReport->ScriptProgram() : nullptr;
    if (!program) return;
    for (TKXView* view : FObjects)
        view->BindScriptEvents(FScriptEventList, *program);
    // The page binds after its views, so its own handlers are added behind theirs.
    BindScriptEvents(FScriptEventList, *program);
}

// Filled copies are kept out on both sides: if the current object is one, nobody is notified, and
// hooked objects that are copies are skipped. Hooked views that are not a TKXReportView are
// notified regardless.
void TKXCustomPage::NotifyHooks() {
    if (!FReport) return;
    const auto* current = dynamic_cast<TKXReportView*>(FReport->CurrentObject());
    if (current && current->FilledCopy) return;
    for (TKXView* view : FReport->HookList()) {
        const auto* hooked = dynamic_cast<TKXReportView*>(view);
        if (!hooked || !hooked->FilledCopy) view->HookNotify();
    }
}

// --- TKXReportPage ---------------------------------------------------------------------------------

namespace {

// The type names are the ones the script binding registers its event factories under.
const TTypeInfo& BeginPageEventType() {
    static const TTypeInfo info = MethodTypeInfo("TKXBeginPageEvent", {{0, "PageNo", "Integer"}});
    return info;
}

const TTypeInfo& EndPageEventType() {
    static const TTypeInfo info = MethodTypeInfo("TKXEndPageEvent", {{0, "PageNo", "Integer"}});
    return info;
}

// The accessors capture the index by value because they live on in the property table after this
// call returns.
void UnitMeasure(PropertyTableBuilder<TKXReportPage>& b, const char* name, int index) {
    b.Property(
        name, TypeInfo::Extended(), [index](const TKXReportPage& p) { return p.GetUnitValue(index); },
        [index](TKXReportPage& p, double x) { p.SetUnitValue(index, x); });
}

// The table is built once, on the first call, and shared by all report pages. Of the measures, the
// back picture offsets and the column gap are published here; the margins are reached through the
// SP names in GetPropValue and SetPropValue.
const TPropTable& ReportPageProperties() {
    using P = TKXReportPage;
    static const TPropTable table = [] {
        PropertyTableBuilder<P> b;
        b.Property("PrintToPrevPage", TypeInfo::Boolean(), &P::PrintToPrevPage, &P::PrintToPrevPage)
            .Property("ResetPageNo", TypeInfo::Boolean(), &P::ResetPageNo, &P::ResetPageNo)
            .Property("NewPrintJob", TypeInfo::Boolean(), &P::NewPrintJob, &P::NewPrintJob)
            .Property("AutoHCenter", TypeInfo::Boolean(), &P::AutoHCenter, &P::AutoHCenter)
            .Property("AutoVCenter", TypeInfo::Boolean(), &P::AutoVCenter, &P::AutoVCenter)
            .Property("ShowBackPicture", TypeInfo::Boolean(), &P::ShowBackPicture, &P::ShowBackPicture)
            .Property("ColumnCount", TypeInfo::Integer(), &P::ColumnCount, &P::SetColumnCount)
            .Property("OutlineText", TypeInfo::String(), &P::OutlineText, &P::SetOutlineText)
            .Property("Visible", TypeInfo::Boolean(), &P::Visible, &P::Visible)
            .Object(
                "BackPicture", [](const P& p) { return &p.BackPicture(); },
                [](P& p, TPicture* picture) { p.SetBackPicture(picture); })
            .Event("OnActivate", TypeInfo::TNotifyEvent(), &P::OnActivate, &P::OnActivate)
            .Event("OnBeginPage", BeginPageEventType(), &P::OnBeginPage, &P::OnBeginPage)
            .Event("OnEndPage", EndPageEventType(), &P::OnEndPage, &P::OnEndPage);
        UnitMeasure(b, "BackPictureLeft", kxpmBackPictureLeft);
        UnitMeasure(b, "BackPictureTop", kxpmBackPictureTop);
        UnitMeasure(b, "ColumnGap", kxpmColumnGap);
        return b.Build();
    }();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXReportPage, TKXCustomPage, ReportPageProperties)

TKXReportPage::TKXReportPage(TKXPageReport* report, int paperSize, int width, int height, int bin,
                             int orientation)
    : FBackPicture(std::make_unique<TPicture>()) {
    // The report must be set before ChangePaper, which asks GetPrinter for the printer and would
    // otherwise get the general one.
    SetOwnerReport(report);
    ChangePaper(paperSize, width, height, bin, orientation);
    MarginLeft = MarginTop = MarginRight = MarginBottom = 15000;
}

TKXReportPage::~TKXReportPage() = default;

// A count below 1 is ignored and the previous one stays, so a page has at least one column.
void TKXReportPage::SetColumnCount(int32_t value) {
    if (value >= 1) FColumnCount = value;
}

// Copies the picture, then derives its size at 96 dots per inch from its own resolution: 600
// pixels at 300 dpi become 600 * 96 / 300 = 192. If no graphic results, the earlier width and
// height are left as they were.
void TKXReportPage::SetBackPicture(const TPicture* picture) {
    FBackPicture->Assign(picture);
    const TGraphic* graphic = FBackPicture->Graphic();
    if (!graphic) return;
    // These values are used if KXGetBitmapDPI leaves them untouched, and then the size stays in
    // the picture's own pixels.
    int dpiX = 96, dpiY = 96;
    KXGetBitmapDPI(*graphic, dpiX, dpiY);
    BackPictureWidth = Nearest(graphic->Width() * 96.0 / dpiX);
    BackPictureHeight = Nearest(graphic->Height() * 96.0 / dpiY);
}

bool TKXReportPage::HasBackPicture() const {
    return FBackPicture->Graphic() && !FBackPicture->Graphic()->Empty();
}

// Sets the printer to the wanted paper and copies back what it reports, so the page's fields can
// differ from the arguments. The arguments are passed by value, which lets LoadFromStream hand in
// the very fields that are overwritten here.
void TKXReportPage::ChangePaper(int paperSize, int width, int height, int bin, int orientation) {
    TKXPrinter& printer = GetPrinter();
    const auto orient = orientation ? kxpoLandscape : kxpoPortrait;
    try {
        printer.SetPrinterInfo(paperSize, width, height, bin, orient, false);
        // Must follow SetPrinterInfo directly: the printer is shared, and PageInfo has to describe
        // this page's paper rather than the previous user's.
        printer.FillPageInfo(PageInfo);
    } catch (const std::exception&) {
        // When the printer rejects the paper, the same width and height are requested as a custom
        // size with no particular bin. A second failure here reaches the caller.
        printer.SetPrinterInfo(CustomPaper, width, height, -1, orient, false);
        printer.FillPageInfo(PageInfo);
    }
    PageOrientation = printer.Orientation == kxpoLandscape ? 1 : 0;
    PageSize = printer.PaperSize;
    PageWidth = printer.GetPaperWidth();
    PageHeight = printer.GetPaperHeight();
    // A bin whose low word is 0xFFFF, which includes -1, is stored as 0xFFFF instead of the
    // printer's present bin, so the default choice survives a change of paper.
    PageBin = (bin & 0xFFFF) == 0xFFFF ? 0xFFFF : printer.Bin;
}

TRect TKXReportPage::GetspMargins() const {
    return TRect{ToPixels(MarginLeft), ToPixels(MarginTop), ToPixels(MarginRight), ToPixels(MarginBottom)};
}

// Moves the views along with the left and top margins so that they keep their place relative to
// the margin corner: a left margin going from 40 to 60 pixels shifts each view 20 to the right.
// Changes to the right or bottom margin move nothing. The old margins must be read before the
// fields are assigned, as the shift is their difference.
void TKXReportPage::SetspMargins(const TRect& margins) {
    const TRect old = GetspMargins();
    if (margins.Left != old.Left || margins.Top != old.Top) {
        // On a sub-report page the views stay put horizontally and follow the top margin alone.
        const int dx = IsSubReportPage ? 0 : margins.Left - old.Left, dy = margins.Top - old.Top;
        for (TKXView* view : ViewObjects()) {
            view->SetspCoord(kxciLeft, view->GetspCoord(kxciLeft) + dx);
            view->SetspCoord(kxciTop, view->GetspCoord(kxciTop) + dy);
        }
    }
    MarginLeft = FromPixels(margins.Left);
    MarginTop = FromPixels(margins.Top);
    MarginRight = FromPixels(margins.Right);
    MarginBottom = FromPixels(margins.Bottom);
}

// The array must list the fields in the order of the kxpm constants, with kxpmColumnGap last,
// because that constant is also the upper bound. Other indexes give null, which the getters turn
// into 0 and the setters ignore.
int32_t* TKXReportPage::Measure(int index) {
    int32_t* measures[] = {&MarginLeft,      &MarginTop,      &MarginRight, &MarginBottom,
                           &BackPictureLeft, &BackPictureTop, &ColumnGap};
    return index >= 0 && index <= kxpmColumnGap ? measures[index] : nullptr;
}

int TKXReportPage::GetspValue(int index) const {
    // The cast lets the const getter share Measure with the setters; the field is merely read
    // here.
    const int32_t* measure = const_cast<TKXReportPage*>(this)->Measure(index);
    return measure ? ToPixels(*measure) : 0;
}

void TKXReportPage::SetspValue(int index, int pixels) {
    if (int32_t* measure = Measure(index)) *measure = FromPixels(pixels);
}

namespace {

// Report state 0 selects the designer's unit. A page without a report, or in another state, works
// in pixels, so the same property can return different numbers at design time and in a running
// script.
TKXUnitType PublishedUnit(const TKXReportPage& page) {
    const TKXViewReport* report = page.OwnerReport() ? page.OwnerReport()->ViewReport() : nullptr;
    return report && report->ReportState() == 0 ? KXDesignerUnits : kxutScreenPixels;
}

} // namespace

double TKXReportPage::GetUnitValue(int index) const {
    const int32_t* measure = const_cast<TKXReportPage*>(this)->Measure(index);
    return measure ? KXToUnits(*measure, PublishedUnit(*this)) : 0;
}

void TKXReportPage::SetUnitValue(int index, double value) {
    if (int32_t* measure = Measure(index)) *measure = KXFromUnits(PublishedUnit(*this), value);
}

// The sub-report's position decides where the page prints: a fixed sub-report gives the page
// its own rectangle, the others print with the margins of the outermost report page.
void TKXReportPage::LinkSubReport(TKXView* subReport, TKXViewPage* host) {
    auto* view = dynamic_cast<TKXSubReportView*>(subReport);
    auto* hostPage = dynamic_cast<TKXReportPage*>(host);
    if (!view || !hostPage) return;
    // Set before the walk below, which uses this flag to decide whether to go on to a page's
    // parent.
    IsSubReportPage = true;
    ParentPage = hostPage;
    OwnerSubReport = view;
    ParentPages.clear();
    // Collects the hosts from the inside out, so the last entry is the outermost report page. The
    // list has at least one entry, the direct host, which makes back() valid below.
    for (TKXReportPage* page = hostPage; page; page = page->IsSubReportPage ? page->ParentPage : nullptr) {
        ParentPages.push_back(page);
        if (ParentPages.size() > 64) break; // pages that host each other in a circle
    }
    MarginLeft = view->mmLeft;
    ObjectOffsetX = ObjectOffsetY = 0;
    if (view->SubReportType == kxstFixed) {
        PageIndex = view->SubPage + 1;
        // The view's top is measured within the host, so the host's top margin is added: 2000 on a
        // host with a margin of 15000 gives 17000.
        MarginTop = view->mmTop + hostPage->MarginTop;
        MarginRight = MarginBottom = 0;
        PlaceOffsetX = view->mmLeft;
        PlaceOffsetY = view->mmTop;
        PageInfo.ScreenWidth = ToPixels(view->mmWidth);
        // MarginTop already holds the new value here, so the height reaches from the top of the
        // sheet to the lower edge of the sub-report. Computing it before the margin was set would
        // use the old one.
        PageInfo.ScreenHeight = ToPixels(view->mmHeight + MarginTop);
        return;
    }
    const TKXReportPage& outer = *ParentPages.back();
    MarginLeft = outer.MarginLeft;
    MarginTop = outer.MarginTop;
    MarginRight = outer.MarginRight;
    MarginBottom = outer.MarginBottom;
}

// --- the page record -------------------------------------------------------------------------------

void TKXReportPage::SaveToStream(TStream& stream) {
    KXWriteWord(stream, ReportPageVersion);
    KXWriteString(stream, Name());
    KXWriteBoolean(stream, Visible);
    for (int32_t value : {PageSize, PageWidth, PageHeight, MarginLeft, MarginTop, MarginRight, MarginBottom})
        KXWriteInteger(stream, value);
    KXWriteByte(stream, PageOrientation);
    KXWriteBoolean(stream, PrintToPrevPage);
    KXWriteInteger(stream, PageBin);
    KXWriteBoolean(stream, ResetPageNo);
    KXWriteBoolean(stream, NewPrintJob);
    KXWritePicture(stream, *FBackPicture);
    for (int32_t value : {BackPictureLeft, BackPictureTop, BackPictureWidth, BackPictureHeight})
        KXWriteInteger(stream, value);
    KXWriteByte(stream, uint8_t(Duplex));
    // The vertical flag comes before the horizontal one here and in LoadFromStream; changing one
    // side alone would swap the two settings in loaded pages.
    KXWriteBoolean(stream, AutoVCenter);
    KXWriteBoolean(stream, AutoHCenter);
    KXWriteWord(stream, ReservedWord);
    KXWriteInteger(stream, FColumnCount);
    KXWriteInteger(stream, ColumnGap);
    WriteScriptEvents(stream);
    KXWriteString(stream, OutlineText());
}

void TKXReportPage::LoadFromStream(TStream& stream) {
    const uint16_t version = KXReadWord(stream);
    // Bypasses the page's own SetName, so a stored name is taken even if another page has it. It
    // comes first because the bounds checks below pass Name() along.
    TKXPersistent::SetName(KXReadString(stream));
    const auto boundLength = [this](int32_t length) {
        return KXBoundStored(length, -KXMaxDesignLength, KXMaxDesignLength, Name());
    };
    Visible = KXReadBoolean(stream);
    PageSize = KXReadInteger(stream);
    for (int32_t* side : {&PageWidth, &PageHeight})
        *side = KXBoundStored(KXReadInteger(stream), 0, KXMaxPaperSide, Name());
    for (int32_t* margin : {&MarginLeft, &MarginTop, &MarginRight, &MarginBottom})
        *margin = boundLength(KXReadInteger(stream));
    PageOrientation = KXReadByte(stream);
    PrintToPrevPage = KXReadBoolean(stream);
    PageBin = KXReadInteger(stream);
    ResetPageNo = KXReadBoolean(stream);
    NewPrintJob = KXReadBoolean(stream);
    KXReadPicture(stream, *FBackPicture);
    for (int32_t* offset : {&BackPictureLeft, &BackPictureTop})
        *offset = boundLength(KXReadInteger(stream));
    // The lower limit is -1 because that is the size of a page that never had a back picture.
    for (int32_t* size : {&BackPictureWidth, &BackPictureHeight})
        *size = KXBoundStored(KXReadInteger(stream), -1, KXMaxDesignPixels, Name());
    const uint8_t duplex = KXReadByte(stream);
    // A byte beyond the last known value becomes kxdpNone rather than an invalid enumerator.
    Duplex = duplex <= kxdpVertical ? TKXDuplex(duplex) : kxdpNone;
    // The version test stands first so that nothing is read when the field is absent; reading
    // anyway would consume bytes of whatever follows. The same holds for the conditional reads
    // below.
    AutoVCenter = version >= 1 && KXReadBoolean(stream);
    AutoHCenter = version >= 1 && KXReadBoolean(stream);
    ReservedWord = version >= 1 ? KXReadWord(stream) : 0;
    FColumnCount = 1;
    // The lower limit excludes nothing, so a stored zero or negative count reaches SetColumnCount,
    // which ignores it and leaves the 1 set above.
    if (version >= 2) SetColumnCount(KXBoundStored(KXReadInteger(stream), INT32_MIN, KXMaxColumns, Name()));
    ColumnGap = version >= 2 ? boundLength(KXReadInteger(stream)) : 0;
    if (version >= 3) {
        ReadScriptEvents(stream);
    }
    SetOutlineText(version >= 4 ? KXReadString(stream) : AnsiString());
    // Comes last since it needs size, bin and orientation together. It fills PageInfo, which is
    // not in the record, and may replace the loaded paper values with those of the present
    // printer.
    ChangePaper(PageSize, PageWidth, PageHeight, PageBin, PageOrientation);
}

// --- script properties -----------------------------------------------------------------------------

bool TKXReportPage::GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                                 Variant& value) {
    // Measures are answered in screen pixels here, whatever unit the published properties use.
    if (const int index = MeasureIndex(name); index >= 0) {
        value = GetspValue(index);
        return true;
    }
    TKXPageReport* report = OwnerReport();
    // Page numbers count from the page's FirstPageNo: with current page 7 and FirstPageNo 5 the
    // script sees 7 - 5 + 1 = 3. Without a report the counts are taken as 0.
    if (name == "CURPAGENO")
        value = (report ? report->CurrentPageNo() : 0) - FirstPageNo + 1;
    else if (name == "TOTALPAGES")
        value = (report ? report->TotalPages() : 0) - FirstPageNo;
    else if (name == "CURRENTCOLUMN")
        value = CurrentColumn;
    else if (name == "PAGEWIDTH")
        value = PageWidth;
    else if (name == "PAGEHEIGHT")
        value = PageHeight;
    else if (name == "PAGESIZE")
        value = PageSize;
    else if (name == "PAGEORIENTATION")
        value = int(PageOrientation);
    else if (name == "PAGEBIN")
        value = PageBin;
    else
        return TKXCustomPage::GetPropValue(object, name, args, value);
    return true;
}

// Of the names GetPropValue answers itself, the measures alone can be set here; paper size,
// orientation and bin go on to the base class. Margins set this way do not shift the views, unlike
// SetspMargins.
bool TKXReportPage::SetPropValue(TObject* object, const AnsiString& name, const Variant& value) {
    if (const int index = MeasureIndex(name); index >= 0) {
        SetspValue(index, value.AsInteger());
        return true;
    }
    return TKXCustomPage::SetPropValue(object, name, value);
}

// --- TSortList -------------------------------------------------------------------------------------

void TSortList::AddSorted(TKXView* view) {
    const auto after =
        std::find_if(begin(), end(), [view](TKXView* item) { return item->mmTop > view->mmTop; });
    insert(after, view);
}

// --- registration ----------------------------------------------------------------------------------

namespace {

TKXPersistent* NewDialogPage(TKXReportHooks& report) {
    return new TKXDialogPage(dynamic_cast<TKXPageReport*>(&report));
}

// The printer's current paper, its default bin, portrait.
TKXPersistent* NewReportPage(TKXReportHooks& report) {
    // Passing the current size and dimensions back in keeps the paper as it is, while 0xFFFF makes
    // ChangePaper record the default bin. If the cast gives null, the page is created without a
    // report.
    TKXCustomPrinter& printer = report.ReportPrinter();
    return new TKXReportPage(dynamic_cast<TKXPageReport*>(&report), printer.PaperSize, printer.GetPaperWidth(),
                             printer.GetPaperHeight(), 0xFFFF, 0);
}

} // namespace

void KXRegisterPageClasses() {
    KXSetPageCreators(&NewDialogPage, &NewReportPage);
}
