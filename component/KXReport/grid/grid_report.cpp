/*
 * Turns a grid laid out in the designer into the bands and views of a report page, and stores and
 * restores that page. The page holds one band reference per grid row in FRowBands, and hooks on
 * the grid keep that list in step as rows come and go. CreateObjects does the build: it stacks
 * optional message bands at the top, places the row bands below them, then copies each cell's view
 * to its computed position if a row band contains it. Loading works in two steps: LoadFromStream
 * keeps the band names, and AfterLoad turns them into pointers once the page's objects can be
 * found. The last part registers the grid, page and report with the script adapter, whose handlers
 * call the same public methods.
 */
#include "grid/grid_report.h"

#include "core/base/bracket_scanner.h"
#include "core/base/object_factory.h"
#include "core/base/stream_io.h"
#include "core/base/ui_helpers.h"
#include "core/objects/memo_view.h"
#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/typinfo.h"
#include "platform/script/adapter.h"
#include "core/base/resource_manager.h"
#include "platform/rtl/rtl_texts.h"

#include <algorithm>

namespace {

// Written by SaveToStream ahead of the grid data and tested in LoadFromStream. A new field belongs
// at the end of the stream under a higher number, so that streams already saved still read in
// order.
constexpr uint16_t GridPageVersion = 3;
constexpr TColor NoFill = 0x1FFFFFFF;

// Gives nullptr both for a null view and for one that is no band, so callers can pass a row's
// entry unchecked.
TKXCustomBandView* AsBand(TKXView* view) {
    return dynamic_cast<TKXCustomBandView*>(view);
}

// The order of font, left, centre and right has to match ReadBandMsg, because nothing in the
// stream marks the parts.
void WriteBandMsg(TStream& stream, const TKXBandMsg& message) {
    KXWriteFont(stream, *message.Font());
    KXWriteLines(stream, *message.LeftMemo());
    KXWriteLines(stream, *message.CenterMemo());
    KXWriteLines(stream, *message.RightMemo());
}

void ReadBandMsg(TStream& stream, TKXBandMsg& message) {
    KXReadFont(stream, *message.Font());
    KXReadLines(stream, *message.LeftMemo());
    KXReadLines(stream, *message.CenterMemo());
    KXReadLines(stream, *message.RightMemo());
}

bool HasLines(const TKXBandMsg& message) {
    return message.LeftMemo()->Count() > 0 || message.CenterMemo()->Count() > 0 ||
           message.RightMemo()->Count() > 0;
}

// n lines of the font's "1234" height plus 2, and a margin of 10 around any text.
int MessageHeight(const TStrings& lines, const TFont& font) {
    // Three lines at a text height of 16 give 3 * 18 = 54, and 64 with the margin. No lines give
    // 0, so an empty part never raises the height of its band.
    const int height = lines.Count() * (KXTextHeight("1234", font) + 2);
    return height > 0 ? height + 10 : height;
}

// One width serves both sides: the widest line of the left and right texts plus 4. Equal sides
// keep the centre part in the middle of the page.
int SideWidth(const TKXBandMsg& message) {
    int width = 0;
    for (const TStrings* lines :
         {static_cast<TStrings*>(message.LeftMemo()), static_cast<TStrings*>(message.RightMemo())})
        for (int i = 0; i < lines->Count(); ++i)
            width = std::max(width, KXTextWidth(lines->Strings(i), *message.Font()) + 4);
    return width;
}

std::unique_ptr<TKXMemoView> NewMemo() {
    std::unique_ptr<TKXCustomView> created = KXCreateObject(kxtcMemo, "");
    auto* memo = dynamic_cast<TKXMemoView*>(created.get());
    if (!memo) throw Exception(KXLoadText(48321));
    // Ownership moves only after the cast succeeded. When the exception above is thrown, the first
    // pointer still frees the object.
    created.release();
    std::unique_ptr<TKXMemoView> result(memo);
    result->AutoName = false;
    return result;
}

} // namespace

// --- page ------------------------------------------------------------------------------------

namespace {

const TPropTable& GridReportPageProperties() {
    using P = TKXGridReportPage;
    // Built on the first call and shared by later ones. UseHeaderFooter is written through its
    // setter, since switching it on must also delete row bands; the other entries reach their
    // fields directly.
    static const TPropTable table =
        PropertyTableBuilder<P>()
            .Property("AutoCreateName", TypeInfo::Boolean(), &P::AutoCreateName, &P::AutoCreateName)
            .Property("AutoDeleteNoUseBand", TypeInfo::Boolean(), &P::AutoDeleteNoUseBand,
                      &P::AutoDeleteNoUseBand)
            .Property("UseHeaderFooter", TypeInfo::Boolean(), &P::UseHeaderFooter, &P::SetUseHeaderFooter)
            .Event("OnBeforeCreateObjects", TypeInfo::TNotifyEvent(), &P::OnBeforeCreateObjects,
                   &P::OnBeforeCreateObjects)
            .Event("OnAfterCreateObjects", TypeInfo::TNotifyEvent(), &P::OnAfterCreateObjects,
                   &P::OnAfterCreateObjects)
            .Build();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXGridReportPage, TKXReportPage, GridReportPageProperties)

TKXGridReportPage::TKXGridReportPage(TKXPageReport* report, int paperSize, int width, int height, int bin,
                                     int orientation)
    : TKXReportPage(report, paperSize, width, height, bin, orientation), FGrid(std::make_unique<TKXGridEx>()),
      FPageHeaderMsg(std::make_unique<TKXBandMsg>()), FPageFooterMsg(std::make_unique<TKXBandMsg>()),
      FPageCaptionMsg(std::make_unique<TKXPageCaptionMsg>()) {
    // The row and column setup runs before the hooks exist, so the band list is sized from the
    // finished grid at the end. Its index is the grid row: entry 0 belongs to the heading row,
    // which the build loops skip by starting at 1.
    FGrid->SetDefaultRowHeight(25);
    FGrid->SetColWidth(0, 13);
    FGrid->SetRowHeight(0, 14);
    FGrid->SetParentReport(ViewReport());
    ConnectRowHooks();
    FRowBands.assign(size_t(FGrid->RowCount()), nullptr);
}

TKXGridReportPage::~TKXGridReportPage() {
    // The grid's hooks point here; they must not run while the grid goes.
    FGrid->OnInsertRowHook = nullptr;
    FGrid->OnDeleteRowHook = nullptr;
    FGrid->OnRowCountHook = nullptr;
}

// The hooks do nothing while FLoading is set, because the row list is rebuilt as a whole when
// loading ends.
void TKXGridReportPage::ConnectRowHooks() {
    FGrid->OnInsertRowHook = [this](TKXGridEx&, int index) {
        if (FLoading || index < 0 || index > int(FRowBands.size())) return;
        // A new row takes the band of the row it pushes down, so inserting inside a band widens
        // that band. With bands A, B in rows 1 and 2, an insert at 2 gives A, B, B. A row added at
        // the very end has nothing below it and gets no band.
        TKXView* band = index < int(FRowBands.size()) ? FRowBands[size_t(index)] : nullptr;
        FRowBands.insert(FRowBands.begin() + index, band);
    };
    FGrid->OnDeleteRowHook = [this](TKXGridEx&, int index) {
        if (FLoading || index < 0 || index >= int(FRowBands.size())) return;
        FRowBands.erase(FRowBands.begin() + index);
    };
    FGrid->OnRowCountHook = [this](TKXGridEx&, int, int count) {
        // Rows that remain keep their bands, added rows start without one, and a negative count is
        // treated as 0.
        if (!FLoading) FRowBands.resize(size_t(std::max(count, 0)), nullptr);
    };
}

// Out of range rows read as having no band, and the setter ignores them, so scripts may pass any
// index.
TKXView* TKXGridReportPage::GetRowBandView(int row) const {
    return row >= 0 && row < int(FRowBands.size()) ? FRowBands[size_t(row)] : nullptr;
}

void TKXGridReportPage::SetRowBandView(int row, TKXView* band) {
    if (row >= 0 && row < int(FRowBands.size())) FRowBands[size_t(row)] = band;
}

// Lists each merged area once, by its owning cell. A cell over columns 2 to 3 and rows 1 to 2 is
// taken at row 1, column 2, and the scan goes on at column 4; at row 2 its StartRow differs, so it
// is passed over.
std::vector<TKXCellInfo*> TKXGridReportPage::OwnerCells() const {
    std::vector<TKXCellInfo*> cells;
    for (int r = 1; r < FGrid->RowCount(); ++r)
        for (int c = 1; c < FGrid->ColCount();) {
            TKXCellInfo* cell = FGrid->Cells(c, r);
            if (cell->StartRow == r) cells.push_back(cell);
            // The maximum makes the scan advance at least one column whatever EndCol holds, so the
            // loop ends.
            c = std::max(cell->EndCol + 1, c + 1);
        }
    return cells;
}

void TKXGridReportPage::DeleteRowHeaderFooterBands() {
    for (int r = 1; r < int(FRowBands.size()); ++r) {
        TKXCustomBandView* band = AsBand(FRowBands[size_t(r)]);
        if (!band || (band->BandType != kxbtPageHeader && band->BandType != kxbtPageFooter)) continue;
        // Deleting the band clears this row and every other row that refers to it. The band is
        // found as itself: another object may carry the same (or no) name.
        const std::vector<TKXView*>& objects = ViewObjects();
        const auto found = std::find(objects.begin(), objects.end(), band);
        Delete(found == objects.end() ? -1 : int(found - objects.begin()));
        // Repeated here so that the row is cleared even if the band was not among the page's
        // objects.
        FRowBands[size_t(r)] = nullptr;
    }
}

// Page headers and footers come either from rows or from the message texts. Switching to the texts
// deletes the row bands of those two types, and switching back does not restore them.
void TKXGridReportPage::SetUseHeaderFooter(bool value) {
    if (value == FUseHeaderFooter) return;
    FUseHeaderFooter = value;
    if (value) DeleteRowHeaderFooterBands();
}

// --- page contract -------------------------------------------------------------------------

void TKXGridReportPage::CollectObjectNames(TStrings& list, bool namedOnly) {
    TKXReportPage::CollectObjectNames(list, namedOnly);
    for (TKXCellInfo* cell : OwnerCells()) {
        const AnsiString& name = cell->View()->Name();
        if (namedOnly && name.empty()) continue;
        list.Add(UpperCase(name));
    }
}

// The page's own objects are searched first, so they win over a cell view of the same name. Cell
// names are compared without regard to case.
TKXView* TKXGridReportPage::FindObject(const AnsiString& name) const {
    if (TKXView* view = TKXReportPage::FindObject(name)) return view;
    for (TKXCellInfo* cell : OwnerCells())
        if (KXSameText(cell->View()->Name(), name)) return cell->View();
    return nullptr;
}

// The list is rebuilt in a member on each call, so a reference from an earlier call sees the new
// contents. Adding to it or removing from it does not change the page.
std::vector<TKXView*>& TKXGridReportPage::AllObjects() {
    FAllObjects = ViewObjects();
    for (TKXCellInfo* cell : OwnerCells())
        FAllObjects.push_back(cell->View());
    return FAllObjects;
}

void TKXGridReportPage::BeforeDeleteObject(TKXView* view) {
    // Scripts may give a row any object of the page; no row may keep one that is gone.
    for (size_t r = 1; r < FRowBands.size(); ++r)
        if (FRowBands[r] == view) FRowBands[r] = nullptr;
}

// Has to run after LoadFromStream, when the objects named in the stream exist. Pending name 0
// belongs to row 1, as the heading row stores none. An empty name, or one that finds no object,
// leaves its row without a band.
void TKXGridReportPage::AfterLoad() {
    std::fill(FRowBands.begin(), FRowBands.end(), nullptr);
    for (size_t i = 0; i < FPendingBandNames.size(); ++i)
        if (!FPendingBandNames[i].empty()) SetRowBandView(int(i) + 1, FindObject(FPendingBandNames[i]));
    FPendingBandNames.clear();
}

bool TKXGridReportPage::GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                                     Variant& value) {
    // The comparison is exact, so the name has to arrive in upper case.
    if (name == "GRID" || name == "GRIDEX") {
        value = Variant::FromObject(FGrid.get());
        return true;
    }
    return TKXReportPage::GetPropValue(object, name, args, value);
}

// --- stream ----------------------------------------------------------------------------------

void TKXGridReportPage::SaveToStream(TStream& stream) {
    TKXReportPage::SaveToStream(stream);
    KXWriteWord(stream, GridPageVersion);
    FGrid->SaveToStream(stream);
    for (int r = 1; r < FGrid->RowCount(); ++r) {
        TKXView* band = GetRowBandView(r);
        // A row without a band writes an empty string. The reader counts names by rows, so leaving
        // one out would shift all that follows.
        KXWriteString(stream, band ? band->Name() : AnsiString());
    }
    KXWriteBoolean(stream, FUseHeaderFooter);
    WriteBandMsg(stream, *FPageHeaderMsg);
    WriteBandMsg(stream, *FPageFooterMsg);
    KXWriteFont(stream, *FPageCaptionMsg->TitleFont());
    KXWriteLines(stream, *FPageCaptionMsg->TitleMemo());
    WriteBandMsg(stream, *FPageCaptionMsg->CaptionMsg());
    KXWriteBoolean(stream, AutoCreateName);
    KXWriteBoolean(stream, AutoDeleteNoUseBand);
}

void TKXGridReportPage::LoadFromStream(TStream& stream) {
    // Reset first because streams below version 3 do not carry this value, and the page may hold
    // one from earlier use.
    AutoDeleteNoUseBand = false;
    FGrid->AutoName = AutoCreateName;
    FLoading = true;
    // Ends the loading state in a destructor, so that a read that throws also switches the hooks
    // back on and leaves the band list as long as the grid's row count.
    struct LoadingEnd {
        TKXGridReportPage& page;
        ~LoadingEnd() {
            page.FLoading = false;
            page.FRowBands.assign(size_t(page.FGrid->RowCount()), nullptr);
        }
    } loadingEnd{*this};
    TKXReportPage::LoadFromStream(stream);
    const uint16_t version = KXReadWord(stream);
    FGrid->LoadFromStream(stream, Name());
    // The count comes from the grid just read, so the grid must be loaded before the names. A grid
    // of 11 rows has 10 names.
    const int names = std::max(FGrid->RowCount() - 1, 0);
    // Asks for two bytes per name before the list is filled, 20 bytes for 10 names, so that a row
    // count the stream cannot back up is caught early.
    KXRequireBytes(stream, int64_t(names) * 2);
    FPendingBandNames.clear();
    for (int i = 0; i < names; ++i)
        FPendingBandNames.push_back(KXReadString(stream));
    // Set directly, not through the setter, which would delete row bands in the middle of loading.
    // Version 0 has nothing after the names, so the switch stays off there.
    FUseHeaderFooter = false;
    if (version >= 1) {
        FUseHeaderFooter = KXReadBoolean(stream);
        ReadBandMsg(stream, *FPageHeaderMsg);
        ReadBandMsg(stream, *FPageFooterMsg);
        KXReadFont(stream, *FPageCaptionMsg->TitleFont());
        KXReadLines(stream, *FPageCaptionMsg->TitleMemo());
        ReadBandMsg(stream, *FPageCaptionMsg->CaptionMsg());
    }
    // The version tests build on each other: version 2 has all of version 1 plus this value. Below
    // 2 the page keeps the value it already had.
    if (version >= 2) AutoCreateName = KXReadBoolean(stream);
    if (version >= 3) AutoDeleteNoUseBand = KXReadBoolean(stream);
}

// --- build -----------------------------------------------------------------------------------

namespace {

// Sums of extents stay far below int's end, so that positions built from them can be added.
constexpr int64_t MaxExtent = int64_t(1) << 28;

// The cap is 268435456, so up to seven such values can be added within a 32-bit int. The sums are
// made in 64 bits and cut only here.
int64_t BoundExtent(int64_t extent) {
    return std::min(extent, MaxExtent);
}

} // namespace

// Each column counts its width plus 1. Widths of 50 and 70 in columns 1 and 2 give 51 + 71 = 122,
// which is the left edge of column 3. An empty range, as for the cells left of column 1, gives 0.
int TKXGridReportPage::ColumnsExtent(int from, int to) const {
    int64_t extent = 0;
    for (int c = from; c <= to; ++c)
        extent += int64_t(FGrid->GetColWidth(c)) + 1;
    return int(BoundExtent(extent));
}

// Counts rows as PlaceRowBands does, height plus 1. The two must agree, or cells would no longer
// fit their bands in WithinRowBand.
int TKXGridReportPage::RowsExtent(int from, int to) const {
    int64_t extent = 0;
    for (int r = from; r <= to; ++r)
        extent += int64_t(FGrid->GetRowHeight(r)) + 1;
    return int(BoundExtent(extent));
}

int TKXGridReportPage::PrintableWidth() const {
    return PagePixelWidth() - GetspValue(kxpmMarginLeft) - GetspValue(kxpmMarginRight);
}

// The order of steps matters: bands need their final extent before cells are tested against them,
// and unused bands can be told apart only after placing.
void TKXGridReportPage::CreateObjects() {
    // The page's own events are bound before the first one is raised, so a script handler can take
    // part in it. The other events are bound near the end, when the created views exist.
    if (TKXScriptEventSource* program = OwnerReport() ? OwnerReport()->ScriptProgram() : nullptr)
        BindScriptEvents(ScriptEventList(), *program);
    FGrid->AutoName = AutoCreateName;
    if (OnBeforeCreateObjects) OnBeforeCreateObjects(this);
    int y = 0;
    // Bands still marked after the rows are placed belong to no row.
    if (AutoDeleteNoUseBand)
        for (TKXView* view : ViewObjects())
            if (AsBand(view)) view->SetspCoord(kxciTop, -1);
    if (FUseHeaderFooter) {
        // Done again although the setter does it, because a row may have been given such a band
        // since, by loading or by a script.
        DeleteRowHeaderFooterBands();
        y = BuildMessageBands(y);
    }
    // Here y is the first free position below the message bands, or 0 without them. The cells get
    // the same value, so both are measured from one origin.
    PlaceRowBands(y);
    for (TKXCellInfo* cell : OwnerCells())
        CreateCellView(*cell, y);
    if (AutoDeleteNoUseBand) RemoveUnusedBands();
    BindAllScriptEvents();
    if (OnAfterCreateObjects) OnAfterCreateObjects(this);
}

// Creates a band of the full printable width on this page. A failed cast throws while the smart
// pointer still owns the object.
TKXCustomBandView* TKXGridReportPage::AddBand(uint8_t bandType, int top, int height) {
    std::unique_ptr<TKXCustomView> created = KXCreateBand(bandType);
    auto* band = dynamic_cast<TKXCustomBandView*>(created.get());
    if (!band) throw Exception(KXLoadText(48320));
    created.release();
    band->SetParentPage(this);
    band->SetspBounds(0, top, PrintableWidth(), height);
    return band;
}

// Adds one row of three memos to a band. Without a band it creates one at y; with one it makes
// that band taller, so the caller must pass the band's present bottom as y. A message without
// lines returns the band as it came, which may be null.
TKXCustomBandView* TKXGridReportPage::AddMessage(const TKXBandMsg& message, uint8_t bandType,
                                                 TKXCustomBandView* band, int y) {
    if (!HasLines(message)) return band;
    const int side = SideWidth(message);
    const int height = std::max({MessageHeight(*message.LeftMemo(), *message.Font()),
                                 MessageHeight(*message.CenterMemo(), *message.Font()),
                                 MessageHeight(*message.RightMemo(), *message.Font())});
    if (band)
        band->SetspCoord(kxciHeight, band->GetspCoord(kxciHeight) + height);
    else
        band = AddBand(bandType, y, height);
    const int width = PrintableWidth();
    struct Part {
        const TStringList* Lines;
        int Left, Width;
        TKXHAlign Align;
    };
    // The centre takes what the sides leave. With a width of 700 and sides of 120, the parts start
    // at 0, 120 and 580 and are 120, 460 and 120 wide. All three memos are created even if a part
    // has no text.
    for (const Part& part : {Part{message.LeftMemo(), 0, side, kxhLeft},
                             Part{message.CenterMemo(), side, width - 2 * side, kxhCenter},
                             Part{message.RightMemo(), width - side, side, kxhRight}}) {
        std::unique_ptr<TKXMemoView> memo = NewMemo();
        memo->SetFont(*message.Font());
        memo->Memo().Assign(part.Lines);
        memo->SetHAlign(part.Align);
        memo->SetVAlign(kxvCenter);
        memo->SetParentPage(this);
        memo.release()->SetspBounds(part.Left, y, part.Width, height);
    }
    return band;
}

// Stacks header message, title and caption in one page header band and puts the footer band below
// it. With heights of 30, 40, 20 and 30 from y = 0, the header band ends at 90, the footer starts
// there, and 120 is returned for the first grid row.
int TKXGridReportPage::BuildMessageBands(int y) {
    TKXCustomBandView* header = AddMessage(*FPageHeaderMsg, kxbtPageHeader, nullptr, y);
    // AddMessage returns only the band, so the next free position is read back from its bottom
    // edge.
    if (header) y = header->GetspCoord(kxciTop) + header->GetspCoord(kxciHeight);
    const TStringList& title = *FPageCaptionMsg->TitleMemo();
    if (title.Count() > 0) {
        const int height = MessageHeight(title, *FPageCaptionMsg->TitleFont());
        if (header)
            header->SetspCoord(kxciHeight, header->GetspCoord(kxciHeight) + height);
        else
            header = AddBand(kxbtPageHeader, y, height);
        std::unique_ptr<TKXMemoView> memo = NewMemo();
        memo->SetFont(*FPageCaptionMsg->TitleFont());
        memo->Memo().Assign(&title);
        memo->SetHAlign(kxhCenter);
        memo->SetVAlign(kxvCenter);
        memo->SetParentPage(this);
        memo.release()->SetspBounds(0, y, PrintableWidth(), height);
        y += height;
    }
    header = AddMessage(*FPageCaptionMsg->CaptionMsg(), kxbtPageHeader, header, y);
    if (header) y = header->GetspCoord(kxciTop) + header->GetspCoord(kxciHeight);
    if (TKXCustomBandView* footer = AddMessage(*FPageFooterMsg, kxbtPageFooter, nullptr, y))
        y = footer->GetspCoord(kxciTop) + footer->GetspCoord(kxciHeight);
    return y;
}

// Neighbouring rows with the same band form one run. Row heights 25, 25, 40 with bands A, A, B
// from y = 0 give A a top of 0 and a height of 52, and B a top of 52 and a height of 41.
void TKXGridReportPage::PlaceRowBands(int y) {
    TKXView* previous = nullptr;
    for (int r = 1; r < FGrid->RowCount(); ++r) {
        TKXView* band = GetRowBandView(r);
        const int height = FGrid->GetRowHeight(r) + 1;
        if (band && band == previous) {
            band->SetspCoord(kxciHeight, band->GetspCoord(kxciHeight) + height);
        } else if (band) {
            band->SetspCoord(kxciTop, y + RowsExtent(1, r - 1));
            // The first row of a run sets the height instead of adding to it, so building again
            // does not let the band grow from its former size.
            band->SetspCoord(kxciHeight, height);
        }
        // Rows without a band are remembered too, so a gap ends a run.
        previous = band;
    }
}

// The cell must lie wholly inside one band, with touching edges allowed. For a band from 0 to 52,
// a cell at 26 with height 26 fits, while one with height 67 does not. The answer is valid only
// after PlaceRowBands.
bool TKXGridReportPage::WithinRowBand(int top, int height) const {
    for (TKXView* band : FRowBands) {
        if (!band) continue;
        const int bandTop = band->GetspCoord(kxciTop);
        if (top >= bandTop && top + height <= bandTop + band->GetspCoord(kxciHeight)) return true;
    }
    return false;
}

// A cell outside the extent of every row band (its row has no band, it spans rows of two
// bands, or its band was placed at a later run) gets no view: the engine would otherwise print
// it as a free object, at its place on every sheet, over the output of the bands.
void TKXGridReportPage::CreateCellView(const TKXCellInfo& cell, int y) {
    const int left = ColumnsExtent(1, cell.StartCol - 1), top = y + RowsExtent(1, cell.StartRow - 1);
    const int width = ColumnsExtent(cell.StartCol, cell.EndCol),
              height = RowsExtent(cell.StartRow, cell.EndRow);
    if (!WithinRowBand(top, height)) return;
    TKXView& source = *cell.View();
    std::unique_ptr<TKXCustomView> created = KXCreateObject(source.TypeCode, source.ClassName());
    auto* view = dynamic_cast<TKXView*>(created.get());
    if (!view) return;
    created.release();
    view->AutoName = false;
    view->SetParentPage(this);
    // Assign copies the source view, so position, fill, font and alignment are set after it. In
    // this order the cell's values win over those of the view.
    view->Assign(&source);
    view->SetspBounds(left, top, width, height);
    // A cell in the grid's own background colour gets NoFill in place of that colour.
    view->FillColor = cell.GetFillColor() == FGrid->Color ? NoFill : cell.GetFillColor();
    if (auto* memo = dynamic_cast<TKXCustomMemoView*>(view)) {
        memo->SetFont(cell.GetFont());
        memo->SetHAlign(cell.GetHAlign());
        memo->SetVAlign(cell.GetVAlign());
    }
    // From here on only subreport views are handled. If at least one of the four frame lines is
    // visible, a memo of the same bounds is added that carries copies of all four.
    if (!dynamic_cast<TKXSubReportView*>(view)) return;
    bool framed = false;
    for (int i = 0; i < 4; ++i)
        framed = framed || view->Frame(i).Visible;
    if (!framed) return;
    std::unique_ptr<TKXMemoView> frame = NewMemo();
    for (int i = 0; i < 4; ++i)
        frame->Frame(i).Assign(&view->Frame(i));
    frame->SetParentPage(this);
    frame.release()->SetspBounds(left, top, width, height);
}

void TKXGridReportPage::RemoveUnusedBands() {
    // Runs from the end, because a deletion moves later objects down and would make a forward loop
    // skip one.
    for (int i = Count() - 1; i >= 0; --i) {
        TKXView* view = Objects(i);
        if (AsBand(view) && view->GetspCoord(kxciTop) < 0) Delete(i);
    }
}

// --- report ----------------------------------------------------------------------------------

KX_DEFINE_CLASS(TKXGridReport, TKXReport)

const TClassInfo* KXGridDesignerClass = nullptr;

TKXGridReport::TKXGridReport(TComponent* AOwner) : TKXReport(AOwner) {
    // The class pointer is copied when the report is constructed. Setting the global later has no
    // effect on reports that already exist.
    DesignerClass = KXGridDesignerClass;
    DefaultExtension = ".kxf";
}

// Grid pages are made here with the paper size of the report's printer; other class names go to
// the base class. The name is compared without regard to case.
std::unique_ptr<TKXPersistent> TKXGridReport::CreatePageByClassName(const AnsiString& className) {
    if (!KXSameText(className, "TKXGridReportPage")) return TKXReport::CreatePageByClassName(className);
    TKXPrinter& printer = ReportPrinter();
    return std::make_unique<TKXGridReportPage>(this, printer.PaperSize, printer.GetPaperWidth(),
                                               printer.GetPaperHeight(), 0xFFFF, 0);
}

TKXGridReportPage* TKXGridReport::AddGridPage() {
    std::unique_ptr<TKXPersistent> page = CreatePageByClassName("TKXGridReportPage");
    // The cast relies on CreatePageByClassName returning a grid page for this very name. The page
    // is wrapped again at once and handed to the page list, so the pointer returned to the caller
    // is not theirs to delete.
    auto* gridPage = static_cast<TKXGridReportPage*>(page.release());
    Pages().Append(std::unique_ptr<TKXCustomPage>(gridPage));
    return gridPage;
}

// --- script ----------------------------------------------------------------------------------

namespace {

using script::ScriptArgs;

// Gives the script call's object as T. A null object or one of another class raises the invalid
// cast error before a handler touches it.
template <typename T> T& Self(const ScriptArgs& args) {
    auto* object = dynamic_cast<T*>(args.Object());
    if (!object) throw Exception(KXRtlText(rtltext::InvalidCast));
    return *object;
}

int IntArg(const ScriptArgs& args, int index) {
    return args.Arg(index).AsInteger();
}

void RegisterGridMethods(script::Adapter& a) {
    const TClassInfo& grid = TKXGridEx::StaticClassInfo();
    // One getter serves both the named Cells property and the access registered without a name.
    auto cell = [](Variant& result, ScriptArgs& args) {
        result = Variant::FromObject(Self<TKXGridEx>(args).Cells(IntArg(args, 0), IntArg(args, 1)));
    };
    a.AddIGet(grid, "Cells", 2, cell);
    // Assigning to a cell from a script is accepted and has no effect; cells are changed through
    // the object that the getter returns.
    a.AddISet(grid, "Cells", 2, [](const Variant&, ScriptArgs&) {});
    a.AddIDGet(grid, 2, cell);
    a.AddIDSet(grid, 2, [](const Variant&, ScriptArgs&) {});
    a.AddIGet(grid, "ColWidths", 1, [](Variant& result, ScriptArgs& args) {
        result = Self<TKXGridEx>(args).GetColWidth(IntArg(args, 0));
    });
    a.AddISet(grid, "ColWidths", 1, [](const Variant& value, ScriptArgs& args) {
        Self<TKXGridEx>(args).SetColWidth(IntArg(args, 0), value.AsInteger());
    });
    a.AddIGet(grid, "RowHeights", 1, [](Variant& result, ScriptArgs& args) {
        result = Self<TKXGridEx>(args).GetRowHeight(IntArg(args, 0));
    });
    a.AddISet(grid, "RowHeights", 1, [](const Variant& value, ScriptArgs& args) {
        Self<TKXGridEx>(args).SetRowHeight(IntArg(args, 0), value.AsInteger());
    });
    a.AddGet(grid, "CreateViewsName", 0,
             [](Variant&, ScriptArgs& args) { Self<TKXGridEx>(args).CreateViewsName(); });
    a.AddGet(grid, "GetCellInfo", 2, [](Variant& result, ScriptArgs& args) {
        result = Variant::FromObject(Self<TKXGridEx>(args).GetCellInfo(IntArg(args, 0), IntArg(args, 1)));
    });
    using Range = void (TKXGridEx::*)(int, int, int, int);
    // The method pointer is captured by value, since the handler runs long after the loop
    // variables are gone.
    for (auto [name, method] : {std::pair<const char*, Range>{"MergeCell", &TKXGridEx::MergeCell},
                                std::pair<const char*, Range>{"SplitCell", &TKXGridEx::SplitCell}})
        a.AddGet(grid, name, 4, [method](Variant&, ScriptArgs& args) {
            (Self<TKXGridEx>(args).*method)(IntArg(args, 0), IntArg(args, 1), IntArg(args, 2),
                                            IntArg(args, 3));
        });
    a.AddGet(grid, "GetCellRect", 1, [](Variant& result, ScriptArgs& args) {
        // The argument is a cell object, not a column and row. The rectangle is asked for by the
        // cell's starting position.
        auto* info = dynamic_cast<TKXCellInfo*>(args.Arg(0).AsObject());
        if (!info) throw Exception(KXRtlText(rtltext::InvalidCast));
        const QRect rect = Self<TKXGridEx>(args).GetCellRect(info->StartCol, info->StartRow);
        // QRect's right and bottom lie on the last pixel inside, while the script record takes the
        // edge just past it. A left of 10 and a width of 50 give right() = 59 and a record value
        // of 60.
        result = script::MakeRecordValue("TRect", {Variant(rect.left()), Variant(rect.top()),
                                                   Variant(rect.right() + 1), Variant(rect.bottom() + 1)});
    });
    using Structural = void (TKXGridEx::*)(int, bool);
    for (auto [name, method] : {std::pair<const char*, Structural>{"InsertColumn", &TKXGridEx::InsertColumn},
                                std::pair<const char*, Structural>{"InsertRow", &TKXGridEx::InsertRow},
                                std::pair<const char*, Structural>{"DeleteColumn", &TKXGridEx::DeleteColumn},
                                std::pair<const char*, Structural>{"DeleteRow", &TKXGridEx::DeleteRow}})
        a.AddGet(grid, name, 2, [method](Variant&, ScriptArgs& args) {
            (Self<TKXGridEx>(args).*method)(IntArg(args, 0), args.Arg(1).AsBoolean());
        });
}

void RegisterGridPageMembers(script::Adapter& a) {
    const TClassInfo& page = TKXGridReportPage::StaticClassInfo();
    a.AddIGet(page, "RowBandViews", 1, [](Variant& result, ScriptArgs& args) {
        result = Variant::FromObject(Self<TKXGridReportPage>(args).GetRowBandView(IntArg(args, 0)));
    });
    a.AddISet(page, "RowBandViews", 1, [](const Variant& value, ScriptArgs& args) {
        // An object that is not a view becomes null in the cast, so assigning it clears the row's
        // band, just as nil does.
        Self<TKXGridReportPage>(args).SetRowBandView(IntArg(args, 0),
                                                     dynamic_cast<TKXView*>(value.AsObject()));
    });
    a.AddGet(page, "PageHeaderMsg", 0, [](Variant& result, ScriptArgs& args) {
        // The script receives the page's own message object, so changes to it show up in the next
        // build. The page keeps ownership.
        result = Variant::FromObject(&Self<TKXGridReportPage>(args).PageHeaderMsg());
    });
    a.AddGet(page, "PageFooterMsg", 0, [](Variant& result, ScriptArgs& args) {
        result = Variant::FromObject(&Self<TKXGridReportPage>(args).PageFooterMsg());
    });
    a.AddGet(page, "PageCaptionMsg", 0, [](Variant& result, ScriptArgs& args) {
        result = Variant::FromObject(&Self<TKXGridReportPage>(args).PageCaptionMsg());
    });
}

} // namespace

// Adds the classes and their members to the global adapter. The page and report classes are
// entered under both KX_Grid and KX_GridReport.
void KXRegisterGridReportScript() {
    script::Adapter& a = script::GlobalAdapter();
    for (const TClassInfo* info : {&TKXGridEx::StaticClassInfo(), &TKXGridReportPage::StaticClassInfo(),
                                   &TKXGridReport::StaticClassInfo(), &TKXBandMsg::StaticClassInfo(),
                                   &TKXPageCaptionMsg::StaticClassInfo()})
        a.AddClass("KX_Grid", *info);
    RegisterGridMethods(a);
    a.AddClass("KX_GridReport", TKXGridReportPage::StaticClassInfo());
    RegisterGridPageMembers(a);
    a.AddClass("KX_GridReport", TKXGridReport::StaticClassInfo());
}
