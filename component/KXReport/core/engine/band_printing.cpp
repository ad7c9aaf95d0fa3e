// Printing one band: its events, the fit test against the page's bottom limit, the keep rules,
// stretching and splitting over pages, band columns, placing its objects on the prepared page,
// its child band and the accumulation and reset of its aggregates.
#include "core/engine/page_engine.h"

#include "core/base/units.h"
#include "core/objects/calc_memo_view.h"
#include "core/objects/memo_view.h"
#include "core/objects/outline_view.h"
#include "core/objects/subreport_view.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/streams.h"
#include "core/base/resource_manager.h"

#include <algorithm>
#include <climits>
#include <atomic>
#include <cctype>
#include <charconv>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace {

constexpr char Separator = '\x01';
constexpr char KindCount = 11, KindMax = 12, KindMin = 13;
constexpr double MinStart = 1E300;

// Whether the view is a plain memo. Type information is compared by name across libraries;
// the type information met for a plain memo is remembered, so that the test is one comparison
// of addresses.
bool IsPlainMemo(const TKXView& view) {
    static std::atomic<const std::type_info*> known{nullptr};
    const std::type_info& type = typeid(view);
    if (&type == known.load(std::memory_order_relaxed)) return true;
    if (type != typeid(TKXMemoView)) return false;
    known.store(&type, std::memory_order_relaxed);
    return true;
}

// dynamic_cast for the objects placed for every record: a plain memo, by far the most common,
// is told by its exact type, which spares walking the class tree name by name.
template <class T> T* ViewAs(TKXView& view) {
    if (IsPlainMemo(view)) {
        if constexpr (std::is_base_of_v<T, TKXMemoView>)
            return static_cast<T*>(&view);
        else
            return nullptr;
    }
    return dynamic_cast<T*>(&view);
}

struct SavedGeometry {
    TKXView* View;
    int32_t Top, Height;
};

// The fields of an aggregate slot's key, each ended by the separator; they point into `key`.
// Read for every record, so kept off the heap: a key with more fields than a slot has counts
// as one with too many and its fields are not kept.
class SlotFields {
  public:
    explicit SlotFields(std::string_view key) {
        size_t start = 0;
        for (size_t i = 0; i < key.size(); ++i)
            if (key[i] == Separator) {
                if (FCount < Capacity) FFields[FCount] = key.substr(start, i - start);
                ++FCount;
                start = i + 1;
            }
    }
    size_t size() const { return FCount; }
    std::string_view operator[](size_t i) const { return FFields[FFirst + i]; }
    // Passes over the cross-tab column that starts the key of a column's slot.
    void DropColumn() {
        ++FFirst;
        --FCount;
    }

  private:
    static constexpr size_t Capacity = 6;
    std::string_view FFields[Capacity];
    size_t FFirst = 0, FCount = 0;
};

// The number the field starts with, as atoi reads it.
int FlagsOf(std::string_view field) {
    size_t at = 0;
    while (at < field.size() && std::isspace(static_cast<unsigned char>(field[at])))
        ++at;
    if (at < field.size() && field[at] == '+') ++at;
    int flags = 0;
    std::from_chars(field.data() + at, field.data() + field.size(), flags);
    return flags;
}

bool IsFixedTopBand(const TKXBand& band) {
    return band.BandType == kxbtPageFooter || band.BandType == kxbtOverlay || band.BandType == kxbtNone;
}

// What heads every sheet or page column: below it a page or column has only just begun.
bool HeadsEveryColumn(const TKXBand& band) {
    return band.BandType == kxbtPageHeader || band.BandType == kxbtColumnHeader;
}

bool ColumnByColumn(const TKXBand& band) {
    return band.Columns > 1 && !band.GetBandFlag(kxflPrintColumnFirst);
}

bool RowByRow(const TKXBand& band) {
    return band.Columns > 1 && band.GetBandFlag(kxflPrintColumnFirst);
}

// An object marked to reprint on overflow prints again, whole, on each further part of a split
// band, at its own place in the band.
void ReprintWhole(TKXView* view, int32_t top, int32_t height) {
    auto* reportView = dynamic_cast<TKXReportView*>(view);
    if (!reportView || !reportView->GetReprintOnOverFlow()) return;
    view->mmTop = top;
    view->mmHeight = height;
    view->Selected = true;
    if (auto* stretchable = dynamic_cast<TKXStretcheableView*>(view)) stretchable->SplitMode = 0;
}

} // namespace

struct TKXOwnPrintScope::Saved {
    TKXView* View;
    bool Visible;
    TColor FillColor;
    uint32_t Flags, Flags2;
    int32_t Width;
    TStringList Lines;
    std::unique_ptr<TFont> Font;
};

TKXOwnPrintScope::TKXOwnPrintScope(TKXView& view) {
    auto* reportView = ViewAs<TKXReportView>(view);
    if (!reportView || !reportView->OnBeforePrint || reportView->FilledCopy) return;
    FSaved = std::make_unique<Saved>();
    FSaved->View = &view;
    FSaved->Visible = view.Visible;
    FSaved->FillColor = view.FillColor;
    FSaved->Flags = view.Flags;
    FSaved->Flags2 = view.Flags2;
    FSaved->Width = view.mmWidth;
    FSaved->Lines.Assign(&view.Memo());
    if (auto* memo = ViewAs<TKXCustomMemoView>(view)) {
        FSaved->Font = std::make_unique<TFont>();
        FSaved->Font->Assign(&memo->Font());
    }
}

TKXOwnPrintScope::~TKXOwnPrintScope() {
    if (!FSaved) return;
    TKXView& view = *FSaved->View;
    view.Visible = FSaved->Visible;
    view.FillColor = FSaved->FillColor;
    view.Flags = FSaved->Flags;
    view.Flags2 = FSaved->Flags2;
    view.mmWidth = FSaved->Width;
    if (view.Memo().Text() != FSaved->Lines.Text()) view.Memo().Assign(&FSaved->Lines);
    if (FSaved->Font)
        if (auto* memo = ViewAs<TKXCustomMemoView>(view)) memo->Font().Assign(FSaved->Font.get());
}

void TKXPageEngine::ShowBandIfAllowed(TKXBand* band) {
    if (!band) return;
    bool print = true;
    if (R.OnBeforePrintBand) R.OnBeforePrintBand(band, print);
    if (print) ShowBand(*band);
}

TKXBand* TKXPageEngine::ShowBandByName(const AnsiString& name) {
    for (const auto& list : FBands)
        for (TKXBand* band : list)
            if (AnsiSameText(band->Name(), name)) {
                ShowBand(*band);
                return band;
            }
    return nullptr;
}

void TKXPageEngine::ShowBand(TKXBand& band) {
    band.ObjectCountBefore = int32_t(band.Objects.size());
    R.SetCurrentObject(&band);
    R.CurBand = &band;
    band.RestoreObjects = false;
    if (R.OnBeginBand) R.OnBeginBand(&band);
    if (!NestedBand && LastBand && LastBand != &band && LastBand->CurrentColumn > 1)
        CurX = LastBand->ColumnOriginX;
    if (!band.Reprinting && band.OnBeforePrint) band.OnBeforePrint(&band);
    if (R.Terminated) return;
    band.PrintedAgain = band.Reprinting;
    band.Reprinting = false;
    // Once printed in its band's run, a data header prints again above the rows going on.
    if (band.BandType == kxbtHeader && !band.PrintedAgain &&
        std::ranges::find(FShownHeaders, &band) == FShownHeaders.end())
        FShownHeaders.push_back(&band);
    const bool prints = band.Visible && !HiddenAsEmpty(band);
    if (prints && band.GetBandFlag(kxflAlignToBottom)) AlignToBottom(band);
    // A header printed again at a break repeats a group that started before: it opens no keep
    // region of its own, and the region its group may have opened stays as it is.
    if (!band.PrintedAgain) {
        band.KeepStarted = false;
        if (band.BandType == kxbtGroupFooter && band.HeaderBand && band.HeaderBand->KeepStarted) EndKeep();
        if (band.BandType == kxbtGroupHeader && band.GetFlag3(kxfl3KeepTogether) &&
            !band.GetBandFlag(kxflNewPageAfter) && !band.FirstOfKind && !JustStarted) {
            // The region starts where the header prints: below the tallest column of a band of
            // columns printed before it.
            if (!NestedBand && LastBand && LastBand != &band && LastBand->Columns > 1)
                CurY = std::max(CurY, LastBand->RowMaxY);
            BeginKeep();
            band.KeepStarted = true;
        }
    }
    band.FirstOfKind = false;
    if (FKeepLevel > 0 && !InBreak && (band.BandType == kxbtGroupHeader || band.BandType == kxbtHeader))
        FKeptHeaders.push_back(&band);
    if (prints) {
        std::vector<SavedGeometry> saved;
        band.CalcHeight = band.mmHeight;
        if (band.BandType == kxbtColumnHeader) ColumnTop = CurY;
        if (band.BandType == kxbtPageFooter) band.mmTop = BottomLimit;
        if (band.GetStretched()) {
            band.RestoreObjects = true;
            for (TKXView* view : band.Objects)
                saved.push_back({view, view->mmTop, view->mmHeight});
            band.CalcHeight = StretchHeight(band);
            SetStretchedHeights(band);
        }
        DrawBand(band);
        // The child prints below its band: the page has begun, and a child that does not fit
        // there moves on rather than split where it is.
        const bool started = JustStarted;
        if (!IsFixedTopBand(band)) JustStarted = false;
        PrintChild(band);
        // A record's child belongs to its band column: the row reaches down to the child's foot.
        if (band.Columns > 1 && band.ChildBandRef)
            band.RowMaxY = band.CurrentColumn > 1 ? std::max(band.RowMaxY, CurY) : CurY;
        if (band.RestoreObjects) {
            // Objects read back from stretcheable sub-reports lived for this printing only.
            while (int32_t(band.Objects.size()) > band.ObjectCountBefore) {
                TKXView* added = band.Objects.back();
                band.Objects.pop_back();
                const auto& all = P.AllObjects();
                const auto it = std::find(all.begin(), all.end(), added);
                if (it != all.end()) P.Delete(int(it - all.begin()));
            }
            for (const SavedGeometry& geometry : saved) {
                geometry.View->mmTop = geometry.Top;
                geometry.View->mmHeight = geometry.Height;
            }
        }
        // The overlay, the free objects and the page footer leave the page as it was, and so does
        // what heads every page or column (printed here where a title left no room for it).
        if (!IsFixedTopBand(band)) JustStarted = started && HeadsEveryColumn(band);
        if (band.GetBandFlag(kxflNewPageAfter) && !band.IsDataBand() && band.BandType != kxbtGroupHeader) {
            // After a footer the lists that go on go on on the new page, below their headers.
            const bool footer = band.BandType == kxbtGroupFooter || band.BandType == kxbtFooter;
            if (footer && !EndPhase && ListGoingOn(&band)) {
                StartListPage();
                GoOnAfterBreak(&band, true);
            } else {
                NewPage();
            }
        }
    } else {
        if (band.GetBandFlag(kxflPrintChildIfInvisible)) PrintChild(band);
        if (band.IsDataBand()) Accumulate(band);
    }
    ResetAggregates(band);
    if (!band.Reprinting && band.OnAfterPrint) band.OnAfterPrint(&band);
    if (R.OnEndBand) R.OnEndBand(&band);
}

// HideIfEmpty: a band whose memos all come out empty (their expressions evaluated, HideZeros
// applied, before their print events run) and that holds nothing else that prints is handled as
// a band that did not print: it takes no height and its child band prints only with
// PrintChildIfInvisible.
bool TKXPageEngine::HiddenAsEmpty(TKXBand& band) {
    if (!band.GetBandFlag(kxflHideIfEmpty) || band.HasCrossObjects()) return false;
    bool empty = true;
    for (TKXView* view : band.Objects) {
        if (view->ParentBand != &band || !view->Visible) continue;
        auto* memo = dynamic_cast<TKXCustomMemoView*>(view);
        if (!memo) {
            empty = false;
            break;
        }
        R.SetCurrentObject(memo);
        try {
            memo->ExpandMemo();
        } catch (const std::exception&) {
            empty = false; // printing reports the error
            break;
        }
        const TStringList& lines = memo->ExpandedLines();
        for (int i = 0; empty && i < lines.Count(); ++i)
            empty = lines.Strings(i).empty();
        if (!empty) break;
    }
    R.SetCurrentObject(&band);
    return empty;
}

void TKXPageEngine::PrintChild(TKXBand& band) {
    if (!band.ChildBandRef) return;
    const bool nested = NestedBand;
    NestedBand = true;
    ShowBandIfAllowed(band.ChildBandRef);
    NestedBand = nested;
}

void TKXPageEngine::AlignToBottom(TKXBand& band) {
    if (band.BandType == kxbtReportSummary) {
        if (CurY + band.mmHeight > BottomLimit) NewPage();
        CurY = BottomLimit - band.mmHeight;
        return;
    }
    const int32_t reserve = FooterHeight(Band(kxbtColumnFooter));
    if (CurY + band.mmHeight > BottomLimit) NewPage();
    CurY = BottomLimit - band.mmHeight - reserve;
}

int32_t TKXPageEngine::FooterHeight(TKXBand* band) const {
    return band ? band->mmHeight : 0;
}

// A child sub-report prints on its host's sheets: their column footer needs its room below the
// child's rows too.
int32_t TKXPageEngine::Reserve() const {
    const int32_t host = Host && !NestedStream ? Host->Reserve() : 0;
    return FooterHeight(Band(kxbtColumnFooter)) + host;
}

void TKXPageEngine::DrawBand(TKXBand& band) {
    band.Drawing = true;
    band.AdvanceY = true;
    band.Splitting = false;
    if (!NestedBand) {
        // What follows a band of columns goes below the tallest print of its last row.
        if (LastBand && LastBand != &band && LastBand->Columns > 1) CurY = std::max(CurY, LastBand->RowMaxY);
        if (LastBand != &band) band.BandStartY = CurY;
    }
    if (LastBand != &band) {
        band.CurrentColumn = 1;
        band.ColumnOriginX = CurX;
        band.ColumnTopY = CurY;
        band.RowMaxY = CurY;
    } else if (RowByRow(band)) {
        NextBandColumn(band);
    }
    const int32_t ownTop = band.mmTop;
    if (!IsFixedTopBand(band)) band.mmTop = CurY;
    const int32_t height = band.GetStretched() ? std::max(band.CalcHeight, band.mmHeight) : band.mmHeight;
    if (band.IsDataBand() && band.GetFlag3(kxfl3CalcPriority)) Accumulate(band);
    // A page or column that holds nothing yet but what repeats holds none of the band's lines:
    // they count again from there, also where the record's own NewPageAfter started it. A count
    // left full would take the band for one that does not fit, and print it as parts without
    // its child sub-reports.
    if (JustStarted && band.LinesPerPage > 0 && LastBand != &band) band.RowNo = 0;
    const bool moved = ApplyKeepRules(band, height);
    // The rules may also have taken the band to the top of its next band column.
    if (!IsFixedTopBand(band)) band.mmTop = CurY;
    if (NeedsNewPage(band, band.mmTop, height, true)) {
        if (!moved) LetGoOfTallRegion(band);
        // A band of a region kept together moves on with the region before it splits: its
        // first part would otherwise move to the new sheet with the region, above the rest.
        SplitBand(band, !band.GetBandFlag(kxflAllowSplit) || EndPhase || moved || FKeepLevel > 0);
    } else {
        if (!IsFixedTopBand(band)) band.mmTop = CurY;
        WriteBandOutline(band);
        PlaceObjects(band, false);
        if (band.Columns <= 1 && band.HasCrossObjects()) PrintCrossColumns(band);
        if (CrossColumnsFirst(band)) PrintChildSubReports(band);
        // A kept region moves band by band: the band's whole height goes with it, not only
        // the part its objects cover; with the rows of its child sub-reports below its top.
        if (band.AdvanceY) KeepBandExtent(band, height);
        if (!band.AdvanceY && !band.SubReports.empty() && !FSubReportsMoved)
            KeepBandExtent(band, CurY - band.mmTop);
        if (band.AdvanceY) CurY += height;
        if (!InBreak) FPlaced = true;
    }
    if (band.Columns > 1) band.RowMaxY = band.CurrentColumn > 1 ? std::max(band.RowMaxY, CurY) : CurY;
    if (!NestedBand) LastBand = &band;
    band.mmTop = ownTop;
    band.LastPrintPage = R.CurPageNo;
    if (band.IsDataBand()) {
        if (!band.GetFlag3(kxfl3CalcPriority)) Accumulate(band);
        ++band.RowNo;
    }
    band.Drawing = false;
}

// Row by row: each record takes the next band column; past the last a new row starts below
// the tallest record of the row before (stretched records differ in height).
void TKXPageEngine::NextBandColumn(TKXBand& band) {
    ++band.CurrentColumn;
    if (band.CurrentColumn > band.Columns) {
        CurX = band.ColumnOriginX;
        band.CurrentColumn = 1;
        CurY = std::max(CurY, band.RowMaxY);
        band.ColumnTopY = CurY;
        return;
    }
    CurX = (band.CurrentColumn - 1) * (band.mmColumnWidth + band.mmColumnGap) + band.ColumnOriginX;
    ReprintColumnHeaders(band);
    CurY = band.ColumnTopY;
}

bool TKXPageEngine::NeedsNewPage(TKXBand& band, int32_t top, int32_t height, bool allowColumnSwitch) {
    if (IsFixedTopBand(band) || band.BandType == kxbtColumnFooter || NestedStream) return false;
    bool linesFull = false;
    if (band.LinesPerPage > 0)
        linesFull = band.GetBandFlag(kxflPrintColumnFirst) && band.Columns > 1
                        ? band.RowNo >= band.LinesPerPage * band.Columns
                        : band.RowNo >= band.LinesPerPage;
    // In 64 bits: a damaged layout's heights may add up past the stored integer.
    int64_t limit = BottomLimit;
    TKXBand* pageFooter = Band(kxbtPageFooter);
    if (EndPhase && pageFooter && !pageFooter->GetBandFlag(kxflPrintOnLastPage))
        limit += pageFooter->mmHeight;
    const int64_t reserve = band.BandType == kxbtReportSummary ? 0 : Reserve();
    if (!linesFull && int64_t(top) + height + reserve <= limit) return false;
    TKXBand* columns = allowColumnSwitch ? DownColumnsOf(band) : nullptr;
    if (!columns) return true;
    // Column by column: the band (a record, or a record's child band) goes on at the top of the
    // next column when it fits there; every column starts at the same Y, so one that does not
    // fit there goes on to the next page column or sheet.
    if (columns->CurrentColumn < columns->Columns && int64_t(columns->ColumnTopY) + height + reserve <= limit) {
        MoveToNextBandColumn(*columns);
        if (columns != &band) SeeBand(band);
        return false;
    }
    // The break (NewColumn) takes the band back to its first column; a band that splits prints
    // its first part in the column it reached.
    return true;
}

// Column by column: the band goes on at the top of its next column.
void TKXPageEngine::MoveToNextBandColumn(TKXBand& band) {
    ++band.CurrentColumn;
    CurX = (band.CurrentColumn - 1) * (band.mmColumnWidth + band.mmColumnGap) + band.ColumnOriginX;
    ReprintColumnHeaders(band);
    CurY = band.ColumnTopY;
    band.RowNo = 0;
    ClearRepeatedValues();
}

TKXBand* TKXPageEngine::DownColumnsOf(TKXBand& band) const {
    if (ColumnByColumn(band)) return &band;
    // While a record's child chain prints, the record is the band printed last.
    if (band.BandType != kxbtChild || !NestedBand || !LastBand || !ColumnByColumn(*LastBand)) return nullptr;
    int links = 0;
    for (const TKXBand* link = LastBand->ChildBandRef; link && links < 256; link = link->ChildBandRef, ++links)
        if (link == &band) return LastBand;
    return nullptr;
}

bool TKXPageEngine::GoOnInNextBandColumn(TKXBand& band) {
    TKXBand* columns = DownColumnsOf(band);
    if (!columns || columns->CurrentColumn >= columns->Columns) return false;
    // The column left behind reaches down to what printed at its foot.
    columns->RowMaxY = std::max(columns->RowMaxY, CurY);
    MoveToNextBandColumn(*columns);
    band.RowNo = 0;
    SeeBand(band);
    return true;
}

void TKXPageEngine::BreakBand(TKXBand& band) {
    band.RowNo = 0;
    // A column header below the sheet's content (a title that filled it) starts the next sheet
    // below that sheet's page header; one that did not fit below the page header alone would
    // not fit there either, and starts the sheet itself.
    const bool ownSheet = band.BandType == kxbtPageHeader || (band.BandType == kxbtColumnHeader && !FPlaced);
    const bool overflow = HeaderOverflow, columnOverflow = ColumnHeaderOverflow, skip = FSkipPageColumns;
    if (ownSheet) HeaderOverflow = true;
    if (band.BandType == kxbtColumnHeader) ColumnHeaderOverflow = true;
    // The page header spans the sheet: one with no room below the title starts the next sheet at
    // its top, never a page column.
    if (band.BandType == kxbtPageHeader) FSkipPageColumns = true;
    NewColumn(&band);
    HeaderOverflow = overflow;
    ColumnHeaderOverflow = columnOverflow;
    FSkipPageColumns = skip;
    SeeBand(band);
}

// Headers printed by a break became the current band; the band that moved is placed as itself.
void TKXPageEngine::SeeBand(TKXBand& band) {
    R.CurBand = &band;
    R.SetCurrentObject(&band);
}

// The headers marked to reprint in every band column print again at the row's start.
void TKXPageEngine::ReprintColumnHeaders(TKXBand& band) {
    std::vector<TKXBand*> headers{Band(kxbtPageHeader), Band(kxbtColumnHeader), band.HeaderBand};
    for (TKXBand* group = band.FirstGroup; group; group = group->NextGroup)
        headers.push_back(group);
    for (TKXBand* header : headers) {
        if (!header || !header->GetBandFlag(kxflReprintOnNewColumn) || header->CurrentColumn >= band.Columns)
            continue;
        const bool headerType = header->BandType == kxbtPageHeader || header->BandType == kxbtColumnHeader;
        if (header->LastPrintPage != R.CurPageNo && !headerType && !header->GetBandFlag(kxflReprintOnNewPage))
            continue;
        const int32_t y = CurY, x = CurX;
        const bool nested = NestedBand;
        NestedBand = true;
        CurY = header->BandStartY;
        const int32_t column = header->CurrentColumn + 1;
        header->Reprinting = true;
        // The header prints in the column the band moves to.
        const int32_t origin = header->ColumnOriginX;
        ShowBand(*header);
        header->CurrentColumn = column;
        header->ColumnOriginX = origin;
        NestedBand = nested;
        CurY = y;
        CurX = x;
    }
    SeeBand(band);
}

// --- keep rules ----------------------------------------------------------------------------------

int32_t TKXPageEngine::ChainHeight(TKXBand* band) const {
    int32_t height = 0;
    for (TKXBand* link = band; link; link = link->ChildBandRef)
        if (link->Visible) height += link->mmHeight;
    return height;
}

int32_t TKXPageEngine::GroupKeepHeight(TKXBand* group) const {
    int32_t height = 0;
    for (TKXBand* header = group; header; header = header->NextGroup)
        height += ChainHeight(header) + ChainHeight(header->FooterBand);
    return height;
}

// Where the body of a new page starts: below its page and column headers.
int32_t TKXPageEngine::FreshPageTop() const {
    int32_t top = 0;
    if (const TKXBand* header = Band(kxbtPageHeader); header && header->Visible) top += header->mmHeight;
    if (const TKXBand* header = Band(kxbtColumnHeader); header && header->Visible) top += header->mmHeight;
    return top;
}

// Where the body of a new page starts at the least when `band` breaks to it: below its page and
// column headers and the group and data headers that the break prints again (NewColumn).
int32_t TKXPageEngine::FreshPageTop(const TKXBand& band) const {
    int32_t top = FreshPageTop();
    for (TKXBand* group : FBands[kxbtGroupHeader])
        if (group != &band && group->GetBandFlag(kxflReprintOnNewPage) &&
            !(band.BandType == kxbtGroupHeader && group->Level > band.Level))
            top += ChainHeight(group);
    // A data header that breaks prints itself there, once.
    for (TKXBand* header : RepeatedDataHeaders(&band))
        if (header != &band) top += ChainHeight(header);
    return top;
}

// The group and data headers that a break at `band` prints again at the top of the next column
// or sheet, above a region kept together that moves there, chosen as ReprintHeaders does: not
// those inside the region (they move with it), nor those waiting to print.
int32_t TKXPageEngine::ReprintedAboveRegion(const TKXBand& band) const {
    const auto skipped = [this](const TKXBand* header) {
        return std::ranges::find(FKeptHeaders, header) != FKeptHeaders.end() ||
               std::ranges::find(FPending, header) != FPending.end();
    };
    int32_t height = 0;
    for (TKXBand* group : FBands[kxbtGroupHeader])
        if (group != &band && group->GetBandFlag(kxflReprintOnNewPage) && !skipped(group) &&
            !group->LastGroupValue.IsEmpty() && !(band.BandType == kxbtGroupHeader && group->Level > band.Level))
            height += ChainHeight(group);
    for (TKXBand* header : RepeatedDataHeaders(&band))
        if (header != &band && !skipped(header) &&
            std::ranges::find(FShownHeaders, header) != FShownHeaders.end())
            height += ChainHeight(header);
    return height;
}

// A region kept together moves on whole and goes on in the next column or sheet a band at a
// time: a stretched row that may split and that the new place would cut goes on whole once more,
// leaving the place it moved to short, and splits only there. Moving such a region gains nothing:
// it stays where it is and is no longer kept, and the band that did not fit goes on below it as
// one outside a region (one that may split splits there).
void TKXPageEngine::LetGoOfTallRegion(TKXBand& band) {
    if (FKeepLevel == 0 || Host || band.Columns > 1 || DownColumnsOf(band) || (LastBand && LastBand->Columns > 1))
        return;
    const bool nextColumn = PageColumn < P.ColumnCount() - 1;
    const TKXBand* columnHeader = Band(kxbtColumnHeader);
    const int64_t top = (nextColumn ? ColumnTop + (columnHeader && columnHeader->Visible ? columnHeader->mmHeight : 0)
                                    : FreshPageTop()) +
                        ReprintedAboveRegion(band);
    const int64_t limit = int64_t(nextColumn ? BottomLimit : PageBottomLimit()) - Reserve();
    const int64_t shift = top + P.ObjectOffsetY - FKeepOriginY;
    for (const KeptExtent& extent : FKeptExtents) {
        if (!extent.Band || extent.Top + shift + extent.Height <= limit) continue;
        // The first band print the new place would cut. One that no new sheet holds below the
        // headers printed again there (a record with its sub-report's rows) is cut wherever it goes.
        const bool heldNowhere =
            int64_t(extent.Height) + Reserve() > int64_t(PageBottomLimit()) - FreshPageTop(*extent.Band);
        if (!heldNowhere && (!extent.MaySplit || !extent.Band->GetStretched())) return;
        while (FKeepLevel > 0)
            EndKeep();
        return;
    }
}

// `own` is the band's height as it prints, stretched.
bool TKXPageEngine::ApplyKeepRules(TKXBand& band, int32_t own) {
    // The band and its child chain.
    const int32_t chain = own + ChainHeight(band.ChildBandRef);
    int32_t height = 0;
    // Kept with the data footer, a band is kept with its child chain too: it takes the room of both.
    // (The designer sets the flag on the data band; a footer may carry it too.)
    if (band.IsDataBand() && band.FooterBand && band.FooterBand->Visible &&
        (band.GetFlag3(kxfl3KeepFooter) || band.FooterBand->GetFlag3(kxfl3KeepFooter))) {
        height = chain + ChainHeight(band.FooterBand);
    } else if (band.GetFlag3(kxfl3KeepChild) && band.ChildBandRef && band.ChildBandRef->Visible) {
        height = chain;
    } else if (band.IsDataBand() && band.RestartedGroup && band.RestartedGroup->FooterBand &&
               band.RestartedGroup->FooterBand->Visible &&
               band.RestartedGroup->FooterBand->GetFlag3(kxfl3KeepFooter)) {
        height = chain + GroupKeepHeight(band.RestartedGroup);
    } else if (band.BandType == kxbtGroupHeader && band.GetFlag3(kxfl3KeepFooter) && band.OwnerBand) {
        height = ChainHeight(band.OwnerBand) + GroupKeepHeight(&band);
    } else {
        return false;
    }
    // On a page that holds nothing yet but what every page repeats, moving on gains nothing:
    // what does not fit here fits on no page. Blank rows fill the room the footers leave and
    // keep nothing with them.
    if (JustStarted || R.AppendingBlankFlag) return false;
    // A region taller than a new page (a band column of it, down band columns) is kept nowhere:
    // moved on, it would leave the page, or the band columns after this one, with nothing.
    if (int64_t(height) + Reserve() > int64_t(BottomLimit) - FreshPageTop(band)) return false;
    if (!NeedsNewPage(band, CurY, height, true)) return false;
    // A region kept together that moved on with the band lands above it and may leave it no room
    // there: it moves on once more, from below the region (a sheet holding nothing else leaves it
    // where it is).
    for (int moves = 0; moves < 2; ++moves) {
        if (moves > 0 && (JustStarted || !NeedsNewPage(band, CurY, height, true))) break;
        // Page columns start below the first sheet's title: what fits in none of them there, where
        // a new sheet holds it, goes on to the new sheet rather than leave a column with only its
        // header and footer.
        const TKXBand* columnHeader = Band(kxbtColumnHeader);
        const int32_t columnTop = ColumnTop + (columnHeader && columnHeader->Visible ? columnHeader->mmHeight : 0);
        FSkipPageColumns = P.ColumnCount() > 1 && !DownColumnsOf(band) &&
                           int64_t(columnTop) + (FreshPageTop(band) - FreshPageTop()) + height + Reserve() > BottomLimit &&
                           int64_t(height) + Reserve() <= int64_t(BottomLimit) - FreshPageTop(band);
        BreakBand(band);
        FSkipPageColumns = false;
    }
    return true;
}

// --- stretching ----------------------------------------------------------------------------------

int32_t TKXPageEngine::StretchHeight(TKXBand& band) {
    if (band.BandType != kxbtPageFooter && band.HasCrossObjects()) return MeasureCrossHeight(band);
    int32_t height = band.mmHeight;
    for (TKXView* view : band.Objects) {
        auto* stretchable = dynamic_cast<TKXStretcheableView*>(view);
        if (!stretchable || view->ParentBand != &band) continue;
        R.SetCurrentObject(view);
        const int32_t needed = stretchable->CalcHeight();
        if (!stretchable->GetStretched()) continue;
        height = std::max(height, view->mmTop + needed);
        FGrowth[view] = std::max(0, needed - view->mmHeight);
    }
    // Objects shifted with a stretched object go down by its growth, and the band with them.
    for (TKXView* view : band.Objects) {
        const auto links = FFollow.find(view);
        if (links == FFollow.end() || !links->second.Shift) continue;
        const auto grown = FGrowth.find(view);
        const int32_t own = view->mmHeight + (grown == FGrowth.end() ? 0 : grown->second);
        height = std::max(height, view->mmTop + FGrowth[links->second.Shift] + own);
    }
    return std::max(height, BuildStretcheableSubReports(band));
}

// The tallest the band gets over all its cross-tab columns.
int32_t TKXPageEngine::MeasureCrossHeight(TKXBand& band) {
    int32_t height = band.mmHeight;
    CrossColumnNo = 1;
    TKXBand* data = FirstBandOfType(kxbtCrossData);
    R.DoBeginColumn(&band);
    TKXDataset* dataset = data && data->Dataset ? data->Dataset : band.CrossDataset;
    if (!dataset) return height;
    dataset->First();
    while (!dataset->Eof() && !R.Terminated) {
        R.CrossColumn = CrossColumnNo;
        int32_t unused = 0;
        R.DoPrintColumn(CrossColumnNo, unused);
        for (TKXView* view : band.Objects) {
            auto* stretchable = dynamic_cast<TKXStretcheableView*>(view);
            if (!stretchable) continue;
            R.SetCurrentObject(view);
            const int32_t needed = stretchable->CalcHeight();
            if (stretchable->GetStretched()) height = std::max(height, view->mmTop + needed);
        }
        ++CrossColumnNo;
        dataset->Next();
    }
    // The cells were filled for measuring only: each column fills its own again when placed.
    for (TKXView* view : band.Objects)
        if (auto* stretchable = dynamic_cast<TKXStretcheableView*>(view);
            stretchable && view->ParentBand != &band)
            stretchable->SplitMode = 0;
    return height;
}

// Stretched objects reach down to the band's bottom, so that a row's cells (cross-tab cells
// too) are as tall as the row. An object of the band that stretched this time and that others
// shift with keeps the height its contents need instead: what follows it sits right below.
void TKXPageEngine::SetStretchedHeights(TKXBand& band) {
    for (TKXView* view : band.Objects) {
        auto* stretchable = dynamic_cast<TKXStretcheableView*>(view);
        if (!stretchable || !stretchable->GetStretched() || view->mmHeight <= 0 || stretchable->FilledCopy)
            continue;
        const auto grown = FGrowth.find(view);
        const bool stretchedNow = view->ParentBand == &band && grown != FGrowth.end();
        const bool shiftTarget = stretchedNow && std::ranges::any_of(FFollow, [&](const auto& entry) {
                                     return entry.second.Shift == view && entry.first->ParentBand == &band;
                                 });
        view->mmHeight = shiftTarget ? view->mmHeight + grown->second : band.CalcHeight - view->mmTop;
    }
}

void TKXPageEngine::FollowTarget(TKXView& view) {
    const auto links = FFollow.find(&view);
    if (links == FFollow.end()) return;
    if (const TKXView* target = links->second.Shift) view.mmTop += FGrowth[target];
    if (const TKXView* target = links->second.Stretch) {
        view.mmTop = target->mmTop;
        view.mmHeight = target->mmHeight;
    }
}

// --- placing objects -----------------------------------------------------------------------------

bool TKXPageEngine::PlacesObjects(const TKXBand& band) const {
    return R.FinalPass() || band.Splitting || R.PlaceEveryPass;
}

void TKXPageEngine::PlaceObjects(TKXBand& band, bool onlyThisPart) {
    band.MaxObjectBottom = 0;
    const bool places = PlacesObjects(band);
    for (TKXView* view : band.Objects) {
        if (R.Terminated) break;
        if (ViewAs<TKXSubReportView>(*view)) continue;
        if (onlyThisPart && !view->Selected) continue;
        if (band.CurrentColumn > 1 && band.mmColumnOffset > 0 &&
            view->mmLeft + view->mmWidth <= band.mmColumnOffset)
            continue;
        PlaceObject(band, *view, places);
    }
    // A band with cross-tab columns prints them on its own sheet first (DrawBand).
    if (!band.SubReports.empty() && !onlyThisPart && !CrossColumnsFirst(band)) PrintChildSubReports(band);
}

void TKXPageEngine::PlaceObject(TKXBand& band, TKXView& view, bool places) {
    if (view.ParentBand != &band) return;
    const int32_t left = view.mmLeft, top = view.mmTop, height = view.mmHeight;
    // A split band moved its followers before cutting it into parts.
    if (band.GetStretched() && !band.Splitting) FollowTarget(view);
    if (view.Visible) {
        int32_t bottom = view.mmTop + view.mmHeight;
        if (!band.GetStretched()) bottom = std::max(bottom, band.mmHeight);
        band.MaxObjectBottom = std::max(band.MaxObjectBottom, bottom);
    }
    const TKXOwnPrintScope ownPrint(view);
    try {
        if (places) {
            view.mmLeft = CurX + P.ObjectOffsetX + left;
            view.mmTop += band.mmTop + P.ObjectOffsetY;
            auto* memo = ViewAs<TKXCustomMemoView>(view);
            const bool inLaterColumn =
                (band.Columns > 1 && band.CurrentColumn > 1) || (P.ColumnCount() > 1 && PageColumn > 0);
            if (!(memo && !memo->GetShowAtNewColumn() && inLaterColumn)) {
                R.SetCurrentObject(&view);
                auto* reportView = ViewAs<TKXReportView>(view);
                const bool split = memo && memo->SplitMode == 2;
                auto* calc = ViewAs<TKXCalcMemoView>(view);
                if (calc && band.PrintedAgain && R.DoublePass)
                    calc->PlaceAgain(PlacingStream());
                else if (reportView)
                    reportView->PlaceOnEndPage(PlacingStream());
                R.DoAfterPrint(&view);
                if (memo && !split && !R.Hooks.empty()) P.NotifyHooks();
            }
        } else {
            FillWithoutPlacing(band, view);
        }
    } catch (const std::exception& e) {
        R.SetBuildError(e, &view);
    }
    view.mmLeft = left;
    view.mmTop = top;
    view.mmHeight = height;
}

// A first pass that does not place objects still runs their events, and calc memos keep
// the values their placing would show. A memo's reset band takes over from ResetAfterPrint.
void TKXPageEngine::FillWithoutPlacing(TKXBand& band, TKXView& view) {
    R.SetCurrentObject(&view);
    auto* reportView = ViewAs<TKXReportView>(view);
    if (!reportView) return;
    auto* memo = ViewAs<TKXCustomMemoView>(view);
    if (!reportView->FilledCopy && reportView->OnBeforePrint && !(memo && memo->SplitMode == 2))
        reportView->OnBeforePrint(reportView);
    const bool inLaterColumn =
        (band.Columns > 1 && band.CurrentColumn > 1) || (P.ColumnCount() > 1 && PageColumn > 0);
    if (FKeepLevel > 0 && view.Visible && !(memo && !memo->GetShowAtNewColumn() && inLaterColumn))
        KeepExtent(band.mmTop + P.ObjectOffsetY + view.mmTop, view.mmHeight);
    if (reportView->FilledCopy) return;
    // The page's calc memos were listed when its objects were prepared.
    if (FCalcMemos.empty() || band.PrintedAgain) return;
    auto* calc = ViewAs<TKXCalcMemoView>(view);
    if (!calc) return;
    if (calc->CalcOptions().ResetAfterPrint && !calc->ResetBand()) calc->Reset();
    calc->StoreValue(false);
}

// An object of a cross-tab band listed in a band it lies on.
static bool IsCrossObject(const TKXView& view) {
    auto* owner = dynamic_cast<TKXBand*>(view.ParentBand);
    return owner && owner->IsCrossBand();
}

// --- splitting -----------------------------------------------------------------------------------

// Parts of the band print page after page: each part holds what lies above the page's bottom;
// objects cut by the line print their top part, and memos continue with their remaining lines.
void TKXPageEngine::SplitBand(TKXBand& band, bool breakFirst) {
    // A kept region that the break moved on may take the room of the new column or sheet: a band
    // that may not split then breaks once more, as it would below a run not kept together, and
    // is split only where it is the first thing printed. One that may split splits where the
    // first break left it, below the region.
    const int mostBreaks = band.GetBandFlag(kxflAllowSplit) ? 1 : 2;
    const int32_t height = band.GetStretched() ? std::max(band.CalcHeight, band.mmHeight) : band.mmHeight;
    // Page columns start below the first sheet's title, lower than on a new sheet. A band that
    // may not split and that no page column left on the sheet holds, where a new sheet does,
    // goes on to the new sheet: it is not split in a column nor leaves one with only its
    // header and footer. One that a column it broke to does not hold below the headers
    // printed again there goes on to the new sheet too.
    const bool onNewSheet = !band.GetBandFlag(kxflAllowSplit) &&
                            int64_t(height) + Reserve() <= int64_t(BottomLimit) - FreshPageTop(band);
    const TKXBand* columnHeader = Band(kxbtColumnHeader);
    const auto columnTop = [&] {
        return ColumnTop + (columnHeader && columnHeader->Visible ? columnHeader->mmHeight : 0);
    };
    // The group and data headers a break prints again at a column's top, as at a sheet's.
    const int32_t reprinted = FreshPageTop(band) - FreshPageTop();
    const auto inNoColumn = [&] {
        return onNewSheet && (int64_t(columnTop()) + reprinted + height + Reserve() > BottomLimit ||
                              (JustStarted && PageColumn > 0 && columnTop() > FreshPageTop()));
    };
    for (int breaks = 0; breakFirst && ((!JustStarted && breaks < mostBreaks) || (PageColumn > 0 && inNoColumn())) &&
                         !R.Terminated && !R.ErrorFlag && breaks <= mostBreaks + P.ColumnCount();
         ++breaks) {
        FSkipPageColumns = inNoColumn();
        BreakBand(band);
        FSkipPageColumns = false;
        band.mmTop = CurY;
        // Below a kept region that moved, the next band column may still have room.
        if (!NeedsNewPage(band, band.mmTop, height, true)) {
            band.mmTop = CurY;
            // It prints whole on the new sheet, with its outline entry there.
            WriteBandOutline(band);
            PlaceObjects(band, false);
            if (band.Columns <= 1 && band.HasCrossObjects()) PrintCrossColumns(band);
            if (CrossColumnsFirst(band)) PrintChildSubReports(band);
            if (band.AdvanceY) KeepBandExtent(band, height);
            if (!band.AdvanceY && !band.SubReports.empty() && !FSubReportsMoved)
                KeepBandExtent(band, CurY - band.mmTop);
            if (band.AdvanceY) CurY += height;
            if (!InBreak) FPlaced = true;
            return;
        }
    }
    band.Splitting = true;
    WriteBandOutline(band);
    // The band's child sub-reports print once its parts have: beside its first part, and below
    // what heads each sheet or page column its parts went on to.
    const SplitStart first{R.CurPageNo, PageColumn, CurX, band.mmTop};
    const auto noteSheetStart = [&](const std::pair<int, int>& before) {
        if (std::pair<int, int>{R.CurPageNo, PageColumn} != before) FSheetStartY[{R.CurPageNo, PageColumn}] = CurY;
    };
    struct Part {
        TKXView* View;
        int32_t Top, Height, NextTop;
        bool Done;
        int32_t Left = 0;    // the height an object had left before this part
        bool InPart = false; // placed as a part of it in this part (not reprinted whole)
    };
    std::vector<Part> parts;
    for (TKXView* view : band.Objects) {
        if (view->ParentBand != &band) continue;
        if (band.GetStretched()) FollowTarget(*view);
        // Filled whole once, and laid out, so that each part knows its lines' height; a
        // stretched band measured its objects already.
        if (auto* stretchable = dynamic_cast<TKXStretcheableView*>(view);
            stretchable && !band.GetStretched()) {
            R.SetCurrentObject(view);
            stretchable->CalcHeight();
        }
        parts.push_back({view, view->mmTop, view->mmHeight, view->mmTop, false});
    }
    // The row's cross-tab columns print once, beside the part their cells' top lies in.
    bool crossDone = !(band.Columns <= 1 && band.HasCrossObjects());
    int32_t crossTop = INT32_MAX, crossShift = 0;
    for (TKXView* view : band.Objects)
        if (IsCrossObject(*view)) crossTop = std::min(crossTop, view->mmTop);
    FCrossRests.clear();
    const int32_t bandHeight = band.mmHeight;
    for (int guard = 0; !R.Terminated; ++guard) {
        band.AdvanceY = true;
        const int32_t space = BottomLimit - Reserve() - band.mmTop;
        band.mmHeight = std::min(bandHeight, std::max(space, 0));
        bool remaining = false;
        // Whether this part brings the band any further: an object finishes, one below the line
        // comes up, or a stretchable one prints some of what it had left (a memo, some lines).
        bool progress = false;
        for (Part& part : parts) {
            TKXView& view = *part.View;
            view.Selected = false;
            part.InPart = false;
            auto* stretchable = dynamic_cast<TKXStretcheableView*>(&view);
            if (part.Done) {
                if (guard > 0) ReprintWhole(part.View, part.Top, part.Height);
                continue;
            }
            view.mmTop = part.NextTop;
            part.Left = view.mmHeight;
            if (part.NextTop >= space) {
                part.NextTop -= space;
                progress = progress || space > 0;
                remaining = true;
                continue;
            }
            view.Selected = part.InPart = true;
            // A memo left unplaced (not shown in a later column) printed no line of this part.
            if (auto* memo = ViewAs<TKXCustomMemoView>(view)) memo->PrintedLineCount = 0;
            if (part.NextTop + view.mmHeight > space) {
                view.mmHeight = space - part.NextTop;
                part.NextTop = 0;
                if (stretchable) {
                    stretchable->SplitMode = 2;
                    remaining = true;
                } else {
                    part.Done = progress = true;
                }
            } else {
                if (stretchable) stretchable->SplitMode = 2;
                part.Done = progress = true;
            }
        }
        PlaceObjects(band, true);
        // A part that printed something fills its sheet as a whole band does: a row taller than
        // a sheet, or parts of rows one after another, are no run of empty pages.
        if (band.MaxObjectBottom > 0 && !InBreak) FPlaced = true;
        // A memo whose lines all printed is finished, whatever height it had left.
        remaining = false;
        // Whether this part shows anything of the band: a line of a memo, or another object.
        bool shown = false;
        for (Part& part : parts) {
            auto* stretchable = dynamic_cast<TKXStretcheableView*>(part.View);
            if (part.InPart) {
                auto* memo = ViewAs<TKXCustomMemoView>(*part.View);
                shown = shown || !memo || memo->PrintedLineCount > 0;
            }
            if (!part.Done && part.View->Selected && stretchable) {
                // A memo counts the lines this part printed; another object what it has left.
                auto* memo = ViewAs<TKXCustomMemoView>(*part.View);
                const bool printed = memo && memo->PrintedLineCount > 0;
                part.View->mmHeight = stretchable->RemainHeight();
                part.Done = part.View->mmHeight <= 0;
                progress = progress || part.Done || printed || (!memo && part.View->mmHeight < part.Left);
            }
            remaining = remaining || !part.Done;
        }
        // They are cut at the part's foot as the row's own objects are, and what a cell has
        // left goes on in the next parts; the last part takes them cut at its foot.
        if (!crossDone && (crossTop - crossShift < space || !remaining)) {
            PrintCrossPart(band, crossShift, space, remaining);
            crossDone = true;
        } else if (crossDone) {
            PlaceCrossRests(band, space);
        }
        crossShift += space;
        if (!remaining) break;
        if (band.AdvanceY) CurY += band.MaxObjectBottom;
        // A part on a sheet of its own that prints nothing, or nothing of what the band has
        // left (a memo none of whose lines fits a sheet), would do so on every sheet after it.
        if (guard > 0 && (band.MaxObjectBottom == 0 || !progress) && JustStarted) {
            // A page column that starts below the first sheet's title is no sheet of its own:
            // the next sheet starts the rest higher.
            if (P.ColumnCount() > 1 && columnTop() > FreshPageTop()) {
                const std::pair<int, int> before{R.CurPageNo, PageColumn};
                FSkipPageColumns = true;
                BreakBand(band);
                FSkipPageColumns = false;
                band.mmTop = CurY;
                noteSheetStart(before);
                continue;
            }
            R.SetBuildError(Format(KXLoadText(48302), {band.Name()}), &band);
            break;
        }
        // Down band columns the rest goes on at the top of the next column; but a part that
        // started as high as that column does and showed nothing of the band would fare no
        // better there.
        const TKXBand* columns = DownColumnsOf(band);
        const bool noBetter = columns && columns->ColumnTopY >= band.mmTop && !shown;
        const std::pair<int, int> before{R.CurPageNo, PageColumn};
        if (noBetter || !GoOnInNextBandColumn(band)) {
            // The same holds for the next page column, which starts below the first sheet's
            // title and the headers printed again there: where that is no higher, the rest goes
            // on to the next sheet and leaves the column without the headers alone.
            FSkipPageColumns = !shown && PageColumn < P.ColumnCount() - 1 &&
                               int64_t(columnTop()) + reprinted >= band.mmTop;
            BreakBand(band);
            FSkipPageColumns = false;
        }
        band.mmTop = CurY;
        noteSheetStart(before);
    }
    band.mmHeight = bandHeight;
    for (Part& part : parts) {
        part.View->mmTop = part.Top;
        part.View->mmHeight = part.Height;
        part.View->Selected = false;
        if (auto* stretchable = dynamic_cast<TKXStretcheableView*>(part.View)) stretchable->SplitMode = 0;
    }
    band.Splitting = false;
    FCrossRests.clear();
    if (band.AdvanceY) CurY += band.MaxObjectBottom;
    if (!band.SubReports.empty() && !R.Terminated) {
        FSplitFoot = CurY;
        PrintChildSubReports(band, &first);
        FSplitFoot = 0;
    }
}

// The band's cross-tab columns beside the part of the band that begins `shift` below its top
// and is `space` high: the cells move up with the part. When the band `goesOn`, each column's
// cells that the part does not hold go on in the next parts; the last part cuts them at its foot.
void TKXPageEngine::PrintCrossPart(TKXBand& band, int32_t shift, int32_t space, bool goesOn) {
    struct Kept {
        TKXView* View;
        int32_t Top, Height;
    };
    std::vector<Kept> kept;
    for (TKXView* view : band.Objects) {
        if (!IsCrossObject(*view)) continue;
        kept.push_back({view, view->mmTop, view->mmHeight});
        view->mmTop -= shift;
        if (!goesOn) view->mmHeight = std::max(0, std::min(view->mmHeight, space - view->mmTop));
    }
    FCrossSpace = goesOn ? space : -1;
    PrintCrossColumns(band);
    FCrossSpace = -1;
    for (const Kept& k : kept) {
        k.View->mmTop = k.Top;
        k.View->mmHeight = k.Height;
    }
}

// --- aggregates ----------------------------------------------------------------------------------

// A record counts into the band's slots (for a band with cross-tab objects, into each
// column's while its columns print), its record count and the page's calc memos.
void TKXPageEngine::Accumulate(TKXBand& band) {
    if (!band.HasCrossObjects()) AccumulateSlots(band);
    ++band.AggregateCount;
    for (TKXCalcMemoView* memo : FCalcMemos)
        memo->Accumulate(band);
}

void TKXPageEngine::AccumulateSlots(TKXBand& band) {
    R.AggregateBandRef = &band;
    if (R.AppendingBlankFlag) return;
    TKXVariables& aggregates = band.Aggregates();
    const bool cross = band.HasCrossObjects();
    const AnsiString column = cross ? IntToStr(CrossColumnNo) : AnsiString();
    if (cross) {
        // Each column gets live copies of the slots registered for column "0".
        for (int i = 0, count = aggregates.Count(); i < count; ++i) {
            const AnsiString key = aggregates.NameAt(i);
            const SlotFields fields(key);
            const AnsiString live = column + key.substr(1);
            if (fields.size() == 6 && fields[0] == "0" && aggregates.IndexOf(live) < 0)
                aggregates.SetValue(live,
                                    Variant(!fields[2].empty() && fields[2][0] == KindMin ? MinStart : 0.0));
        }
    }
    // The plan is held here: an expression's evaluation may work out another band's.
    const std::shared_ptr<const SlotPlan> plan = PlanOfSlots(aggregates);
    const AnsiString* lastExpression = nullptr;
    Variant lastValue;
    for (const AggregateSlot& slot : plan->Slots) {
        if (cross && (!slot.HasColumn || slot.Column != column)) continue;
        if ((slot.Flags & 1) && !band.Visible) continue;
        if (!slot.Condition.empty()) {
            const Variant test = R.Parser().EvalPostfix(slot.Condition);
            if (!test.IsNull() && !test.AsBoolean()) continue;
        }
        double amount = 0; // an empty value counts as 0
        if (slot.Kind != KindCount) {
            if (!lastExpression || slot.Expression != *lastExpression) {
                lastValue = R.Calc(slot.Expression);
                lastExpression = &slot.Expression;
            }
            if (!lastValue.IsNull() && !lastValue.IsEmpty()) amount = lastValue.AsDouble();
        }
        // Names added under an evaluation move no slot of the plan: new names go at the end.
        TKXVariable* held = aggregates.VariableAt(slot.Index);
        if (!held) continue;
        const double current = held->Value.AsDouble();
        if (slot.Kind == KindCount)
            held->Value = Variant(current + 1);
        else if (slot.Kind == KindMax)
            held->Value = Variant(std::max(current, amount));
        else if (slot.Kind == KindMin)
            held->Value = Variant(std::min(current, amount));
        else
            held->Value = Variant(current + amount);
    }
}

std::shared_ptr<const TKXPageEngine::SlotPlan> TKXPageEngine::PlanOfSlots(const TKXVariables& aggregates) {
    // Records of one band follow each other: its plan is asked for again and again.
    if (FLastPlan && FLastPlanOwner == &aggregates && FLastPlan->Revision == aggregates.NamesRevision())
        return FLastPlan;
    std::shared_ptr<const SlotPlan>& held = FSlotPlans[&aggregates];
    FLastPlanOwner = &aggregates;
    if (held && held->Revision == aggregates.NamesRevision()) return FLastPlan = held;
    auto plan = std::make_shared<SlotPlan>();
    plan->Revision = aggregates.NamesRevision();
    for (int i = 0; i < aggregates.Count(); ++i) {
        const AnsiString key = aggregates.NameAt(i);
        SlotFields fields(key);
        AggregateSlot slot;
        slot.Index = i;
        if (fields.size() == 6) {
            slot.HasColumn = true;
            slot.Column = AnsiString(fields[0]);
            fields.DropColumn();
        }
        if (fields.size() != 5) continue;
        slot.Kind = fields[1].empty() ? 0 : fields[1][0];
        slot.Expression = AnsiString(fields[2]);
        slot.Flags = FlagsOf(fields[3]);
        slot.Condition = AnsiString(fields[4]);
        plan->Slots.push_back(std::move(slot));
    }
    held = plan;
    return FLastPlan = plan;
}

void TKXPageEngine::ResetAggregates(TKXBand& band) {
    if (band.BandType == kxbtGroupHeader) {
        for (TKXBand* group = &band; group; group = group->NextGroup) {
            R.CurBand = group;
            group->LastGroupValue = R.Calc(group->PrintCondition());
        }
        // A group header printed again in the middle of its run does not start the run anew.
        if (!band.PrintedAgain)
            for (TKXCalcMemoView* memo : FCalcMemos)
                if (memo->ResetBand() == &band) memo->Reset();
        return;
    }
    // The summary's aggregates are never reset: its totals run over the whole report.
    TKXBand* source = band.AggregateSourceBand;
    if (!source || band.BandType == kxbtReportSummary) return;
    TKXVariables& aggregates = source->Aggregates();
    for (int i = 0; i < aggregates.Count(); ++i) {
        const AnsiString key = aggregates.NameAt(i);
        SlotFields fields(key);
        if (fields.size() == 6) fields.DropColumn();
        if (fields.size() != 5 || !AnsiSameText(fields[0], band.Name())) continue;
        if (FlagsOf(fields[3]) & 2) continue;
        aggregates.SetValueAt(i, Variant(!fields[1].empty() && fields[1][0] == KindMin ? MinStart : 0.0));
    }
    source->AggregateCount = 0;
}

void TKXPageEngine::ClearRepeatedValues() {
    for (int type : {kxbtMasterData, kxbtDetailData})
        for (TKXBand* band : FBands[size_t(type)])
            for (TKXView* view : band->Objects)
                if (auto* memo = dynamic_cast<TKXCustomMemoView*>(view)) memo->LastText.clear();
}

// --- outline entries -------------------------------------------------------------------------------

// One line of the prepared pages' outline: text, page, top in screen pixels and level,
// separated by chr(1). Pages merged later (fixed sub-reports) and output that may still move to
// another sheet (a kept region) carry the entry as an object instead, which takes its final
// page when it lands; a kept region's lines wait for the region's end.
// A group header's entry goes one level deeper per group.
void TKXPageEngine::WriteBandOutline(TKXBand& band) {
    WriteOutline(band.OutlineText(), band.mmTop,
                 OutlineLevel + (band.BandType == kxbtGroupHeader ? band.Level : 0), true);
}

void TKXPageEngine::WriteOutline(const AnsiString& text, int32_t top, int level, bool inBand) {
    if (text.empty()) return;
    const Variant value = R.Calc(text);
    TKXOutlineView entry;
    entry.Caption = value.IsNull() ? AnsiString("[None]") : value.AsString();
    entry.PageNo = R.CurPageNo;
    entry.Level = level;
    entry.mmTop = top;
    const bool kept = inBand && FKeepLevel > 0;
    if (!OutlineAsObjects && !kept) {
        TargetPages().Outline.Add(entry.GetEntryText());
        return;
    }
    TMemoryStream& stream = PageStream();
    stream.SetPosition(stream.Size());
    entry.PlaceOnEndPage(stream);
    if (kept) FKeptOutline.push_back(entry.GetEntryText());
}
