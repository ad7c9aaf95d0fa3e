// Sub-reports inside bands: a stretcheable one is formed into a stream whose objects become
// part of the band (the band grows, splits and moves with them); a child one continues the
// build on the driving report's pages, below the band's top.
#include "core/engine/page_engine.h"

#include "core/base/object_factory.h"
#include "core/base/stream_io.h"
#include "core/objects/memo_view.h"
#include "core/objects/outline_view.h"
#include "core/objects/subreport_view.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

// Pages hosting each other in a circle stop here.
constexpr int MaxSubReportDepth = 16;

} // namespace

void TKXPageEngine::PrepareSubReports(int depth) {
    FSubEngines.clear();
    FFixed.clear();
    if (depth >= MaxSubReportDepth) return;
    for (TKXView* view : P.AllObjects()) {
        auto* sub = dynamic_cast<TKXSubReportView*>(view);
        if (!sub) continue;
        sub->Prepare();
        auto* page = dynamic_cast<TKXReportPage*>(sub->GetPage());
        if (!page || page == &P) continue;
        auto engine = std::make_unique<TKXPageEngine>(R, *page);
        engine->FDepth = depth + 1;
        engine->FParent = this;
        if (sub->SubReportType == kxstFixed) {
            engine->FOwnPages = std::make_unique<TKXEndPages>(R.EndPages().Report());
            engine->PrepareObjects();
            FFixed.emplace_back(view, std::move(engine));
            continue;
        }
        engine->Host = this;
        engine->PrepareObjects();
        FSubEngines.emplace_back(view, std::move(engine));
    }
    R.SetCurrentPage(&P);
}

// The final pass of a two-pass build keeps the sub-report pages' links too.
void TKXPageEngine::PrepareSubReportsAgain() {
    for (auto& entry : FSubEngines)
        entry.second->PrepareObjects();
    for (auto& entry : FFixed)
        entry.second->PrepareObjects();
}

TKXPageEngine* TKXPageEngine::SubEngine(TKXView* subReport) const {
    for (const auto& entry : FSubEngines)
        if (entry.first == subReport) return entry.second.get();
    return nullptr;
}

void TKXPageEngine::TakeOnPageSize(TKXReportPage& page) const {
    page.MarginLeft = P.MarginLeft;
    page.MarginTop = P.MarginTop;
    page.MarginRight = P.MarginRight;
    page.MarginBottom = P.MarginBottom;
    page.PageInfo = P.PageInfo;
    page.PageOrientation = P.PageOrientation;
    page.PageSize = P.PageSize;
    page.PageWidth = P.PageWidth;
    page.PageHeight = P.PageHeight;
    page.PageBin = P.PageBin;
}

// The sub-report's objects are read back as filled copies owned by the band; the band grows
// to the largest bottom among them.
int32_t TKXPageEngine::BuildStretcheableSubReports(TKXBand& band) {
    int32_t result = 0;
    for (TKXView* view : band.SubReports) {
        auto* sub = dynamic_cast<TKXSubReportView*>(view);
        TKXPageEngine* engine = SubEngine(view);
        if (!sub || !engine || sub->SubReportType != kxstStretcheable) continue;
        TMemoryStream stream;
        engine->NestedStream = &stream;
        TakeOnPageSize(engine->P);
        engine->CurX = CurX + sub->mmLeft;
        engine->CurY = 0;
        engine->OriginX = engine->CurX;
        R.SetCurrentPage(&engine->P);
        engine->FormPage();
        engine->NestedStream = nullptr;
        R.SetCurrentPage(&P);
        for (TKXView* copy : KXReadPlacedObjects(stream, P)) {
            auto* reportView = dynamic_cast<TKXReportView*>(copy);
            if (reportView) reportView->FilledCopy = true;
            if (auto* stretchable = dynamic_cast<TKXStretcheableView*>(copy)) {
                stretchable->SetTextOnly(true);
                stretchable->SplitMode = 0;
            }
            copy->ParentBand = &band;
            band.Objects.push_back(copy);
            result = std::max(result, copy->mmTop + copy->mmHeight);
        }
    }
    return result;
}

// Each child sub-report starts on the band's sheet below the band's top. The build goes on
// below both the band and the lowest sub-report output on that sheet, or below the output on
// the last sheet or page column a sub-report reached.
// A band that split (`split`) has printed all its parts: its sub-reports start beside its first
// part and go on over the sheets and page columns its parts took, each below what heads it
// there; the build goes on below the lower of the band's last part and the rows there, or below
// the rows on a later sheet they reached.
void TKXPageEngine::PrintChildSubReports(TKXBand& band, const SplitStart* split) {
    // Sheets, page columns and, down, the band columns of the band's record, in the order the
    // build fills them.
    TKXBand* columns = DownColumnsOf(band);
    const auto position = [this, columns](int pageColumn) {
        return std::tuple<int, int, int>{R.CurPageNo, pageColumn, columns ? columns->CurrentColumn : 0};
    };
    const std::tuple<int, int, int> frontier = position(PageColumn);
    const int32_t frontierX = CurX, frontierY = CurY;
    if (split) R.CurPageNo = split->Page;
    const std::tuple<int, int, int> start = position(split ? split->Column : PageColumn);
    // A sub-report that ran on moved the page on: the next one starts at the band's top again.
    const int32_t startX = split ? split->X : CurX, startY = split ? split->Y : CurY;
    const int32_t bandTop = split ? split->Y : band.mmTop;
    std::tuple<int, int, int> reached = start;
    int32_t bottom = 0;
    bool moved = false;
    // A band that split ends at its first part's sheet foot there.
    const int32_t used = split ? 0 : band.Splitting ? band.MaxObjectBottom : std::max(band.CalcHeight, band.mmHeight);
    // The band columns the rows keep their place in: down, the record's; across, the band's own.
    TKXBand* bandColumns =
        columns ? columns : (band.Columns > 1 && band.GetBandFlag(kxflPrintColumnFirst) ? &band : nullptr);
    const int startBandColumn = bandColumns ? bandColumns->CurrentColumn : 1;
    // The title spans the page: the page columns its sub-reports run on to start below it.
    if (band.BandType == kxbtReportTitle) ColumnTop = std::max(ColumnTop, band.mmTop + used);
    for (TKXView* view : band.SubReports) {
        auto* sub = dynamic_cast<TKXSubReportView*>(view);
        TKXPageEngine* engine = SubEngine(view);
        if (!sub || !engine || sub->SubReportType != kxstChild || R.Terminated) continue;
        R.CurPageNo = std::get<0>(start);
        engine->NestedStream = nullptr;
        TakeOnPageSize(engine->P);
        // An earlier sub-report of the band may have taken the host on to another page column.
        engine->CurX = startX + sub->mmLeft;
        engine->CurY = startY + sub->mmTop;
        engine->OriginX = engine->CurX;
        engine->FHostColumn = std::get<1>(start);
        engine->FHostBandColumn = startBandColumn;
        engine->FHostBand = &band;
        engine->FHostBandFoot = bandTop + used;
        engine->FHostPartTop = bandTop;
        R.SetCurrentPage(&engine->P);
        // Sheets the child starts carry no background picture of the page it sits on.
        R.EndPages().AddBackPicture(0, 0, 0, 0, nullptr);
        engine->FormPage();
        R.SetCurrentPage(&P);
        const std::tuple<int, int, int> done = position(engine->FHostColumn);
        // The rows that went on in a later band column of the sheet belong to a region kept
        // together there as the band's print does.
        if (done > start) KeepSubReportPart(band, engine->FHostPartTop, engine->CurY);
        if (done > reached) {
            moved = true;
            // The band's sheet offsets carried over to the sheet the sub-report ended on. What
            // of the band lies below the sub-report ends at the sheet's foot, above the column
            // footer: the column footer still prints on that sheet.
            const int32_t below =
                engine->CurY + P.MarginTop + band.mmHeight - engine->P.MarginTop - sub->mmTop - sub->mmHeight;
            bottom = split ? engine->CurY : std::max(engine->CurY, std::min(below, BottomLimit - Reserve()));
        } else if (done == reached) {
            bottom = std::max({bottom, engine->CurY, bandTop + used});
        }
        reached = std::max(reached, done);
    }
    FSubReportsMoved = moved;
    if (split) {
        // The rows ended short of where the band's parts took the build, beside its last part or
        // on sheets of their own past it.
        band.AdvanceY = false;
        if (reached > frontier) {
            R.CurPageNo = std::get<0>(reached);
            CurY = bottom;
        } else {
            R.CurPageNo = std::get<0>(frontier);
            CurX = frontierX;
            CurY = reached == frontier ? std::max(frontierY, bottom) : frontierY;
        }
        return;
    }
    if (moved || bottom > 0) {
        band.AdvanceY = false;
        R.CurPageNo = std::get<0>(reached);
        CurY = bottom;
    }
}

// A band's print with its child sub-reports' rows on one band column or sheet, from `top` down to
// `foot`, as an extent of a region kept together.
void TKXPageEngine::KeepSubReportPart(TKXBand& band, int32_t top, int32_t foot) {
    if (FKeepLevel == 0 || foot <= top) return;
    const int32_t own = band.mmTop;
    band.mmTop = top;
    KeepBandExtent(band, foot - top);
    band.mmTop = own;
}

// A child sub-report that runs over its page column goes on in the host's next page column,
// and from the last one on the host's next sheet, below the host's page and column headers.
void TKXPageEngine::NewSubReportPage() {
    if (NestedStream) return;
    CutKept();
    // In a record's band columns down (the record's or its child band's sub-report) the rows go
    // on as the record's child band does: at the top of the next band column, and past the last
    // one in the next page column or sheet, where the records after it fill the band columns on.
    TKXBand* columns = FHostBand ? Host->DownColumnsOf(*FHostBand) : nullptr;
    // Across, the record's row is over where its sub-report went on: the next record starts a new
    // row below the sub-report's last row.
    TKXBand* across = FHostBand && FHostBand->Columns > 1 && FHostBand->GetBandFlag(kxflPrintColumnFirst)
                          ? FHostBand
                          : nullptr;
    TKXBand* bandColumns = columns ? columns : across;
    // What is left behind reaches down to the sub-report's last row, and on the band's own sheet,
    // page column or band column down to the band's foot (a stretched memo beside the rows).
    const int32_t bandFoot = std::exchange(FHostBandFoot, 0);
    const int32_t foot = std::max(CurY, bandFoot);
    // A region kept together that lands above the rows going on is content of the new place: a
    // row that does not fit below it moves on once more rather than split there.
    bool fresh = true;
    if (columns && columns->CurrentColumn < columns->Columns) {
        const int32_t from = Host->CurX;
        columns->RowMaxY = std::max(columns->RowMaxY, foot);
        Host->KeepSubReportPart(*FHostBand, FHostPartTop, foot);
        Host->MoveToNextBandColumn(*columns);
        FHostBandColumn = columns->CurrentColumn;
        OriginX += Host->CurX - from;
        CurY = Host->CurY;
    } else {
        const bool nextColumn = FHostColumn < Host->P.ColumnCount() - 1;
        const std::pair<int, int> next{nextColumn ? R.CurPageNo : R.CurPageNo + 1,
                                       nextColumn ? FHostColumn + 1 : 0};
        // The sub-report keeps its place across its page column, in the band's first band column.
        OriginX += (next.second - FHostColumn) * (Host->PageColumnWidth + Host->P.ColumnGap);
        if (bandColumns)
            OriginX -= (FHostBandColumn - 1) * (bandColumns->mmColumnWidth + bandColumns->mmColumnGap);
        FHostBandColumn = 1;
        FHostColumn = next.second;
        if (next <= std::pair<int, int>{TargetPages().Count() - 1, Host->PageColumn}) {
            // An earlier sub-report of the band ran over this sheet or column already: it has its
            // footers and the next one its headers; this one goes on below those.
            R.CurPageNo = next.first;
            const auto start = Host->FSheetStartY.find(next);
            CurY = start == Host->FSheetStartY.end() ? Host->ColumnTop : start->second;
            // Where a band that split printed its last part, the rows that go on past it leave
            // that part behind them.
            if (next == std::pair<int, int>{TargetPages().Count() - 1, Host->PageColumn})
                FHostBandFoot = Host->FSplitFoot;
        } else {
            // In a region kept together that the break moves on, the band and its sub-report's rows
            // on its sheet move as one print of the band: their extent goes with the region, also
            // in a pass that places nothing.
            // A region kept together that would land no higher in the next page column or sheet
            // (below the headers printed again there) gains nothing by moving: it stays, no longer
            // kept, and leaves no page column or sheet with only its headers.
            if (Host->FKeepLevel > 0) {
                const TKXBand* columnHeader = Host->Band(kxbtColumnHeader);
                const int64_t landing =
                    (nextColumn ? int64_t(Host->ColumnTop) +
                                      (columnHeader && columnHeader->Visible ? columnHeader->mmHeight : 0)
                                : int64_t(Host->FreshPageTop())) +
                    Host->ReprintedAboveRegion(*FHostBand);
                if (landing + Host->P.ObjectOffsetY >= Host->FKeepOriginY)
                    while (Host->FKeepLevel > 0)
                        Host->EndKeep();
            }
            Host->KeepSubReportPart(*FHostBand, FHostPartTop, foot);
            Host->CurY = foot;
            // Down, the records of the band columns that the region holds land as they would print
            // there (NewColumn): the rows go on in the band column that run reaches.
            const KeptRun held = Host->KeptRunOf(columns);
            const int32_t runInRegion =
                columns ? columns->ColumnTopY + Host->P.ObjectOffsetY - Host->FKeepOriginY : 0;
            // The sub-report's output counts as the host sheet's content.
            Host->FPlaced = Host->FPlaced || FPlaced;
            if (bandColumns) {
                // The column footer goes below the taller band column, at the first one's left.
                bandColumns->RowMaxY = std::max(bandColumns->RowMaxY, foot);
                Host->LastBand = bandColumns;
            }
            // A region kept together that the break moves lands below the headers printed again
            // there, as at a break of the list's own.
            Host->FHoldKept = true;
            if (nextColumn)
                Host->NewSubReportColumn();
            else
                Host->NewPage();
            Host->FHoldKept = false;
            // The rows of a record's sub-report go on in its list, below the group and data
            // headers printed again there.
            Host->InBreak = true;
            Host->ReprintHeaders(FHostBand);
            Host->InBreak = false;
            const int32_t belowHeaders = Host->CurY, hostX = Host->CurX;
            KeptRun run = held;
            run.Top += belowHeaders, run.Foot = belowHeaders;
            const bool landed = Host->PasteKept(true, held.Columns ? &run : nullptr);
            fresh = Host->CurY == belowHeaders;
            FPlaced = false;
            CurY = Host->CurY;
            Host->FSheetStartY[{R.CurPageNo, FHostColumn}] = CurY;
            if (bandColumns) {
                // The band columns start again below the headers there, the rows leading the first.
                bandColumns->CurrentColumn = columns ? 1 : bandColumns->Columns;
                bandColumns->ColumnOriginX = Host->CurX;
                bandColumns->ColumnTopY = CurY;
                bandColumns->RowMaxY = CurY;
                bandColumns->RowNo = 0;
                Host->LastBand = bandColumns;
            }
            if (columns && held.Columns) {
                // The band columns' top stays where the run landed; the rows go on at the foot of
                // the band column it reached there.
                if (landed) columns->ColumnTopY = belowHeaders + runInRegion;
                if (run.WentOn) columns->ColumnTopY = run.Top;
                if (run.Column > 1) {
                    columns->CurrentColumn = run.Column;
                    columns->RowMaxY = std::max(run.Foot, CurY);
                    Host->CurX += (run.Column - 1) * (columns->mmColumnWidth + columns->mmColumnGap);
                }
                FHostBandColumn = columns->CurrentColumn;
            }
            // Where the region's paste took the host across (another page column, a band column).
            OriginX += Host->CurX - hostX;
        }
    }
    ColumnTop = CurY;
    FHostPartTop = CurY;
    BottomLimit = Host->BottomLimit;
    CurX = OriginX;
    LastBand = nullptr;
    ClearRepeatedValues();
    JustStarted = fresh;
    FBelowMovedRegion = !fresh;
    PasteKept(true);
}

// As a break to the next page column; the group and data headers of a list whose record's
// sub-report goes on there print below the column header afterwards (NewSubReportPage).
void TKXPageEngine::NewSubReportColumn() {
    InBreak = true;
    CutKept();
    FootColumns();
    PrintColumnFooter(false);
    ++PageColumn;
    ColumnFooterPrinted = false;
    if (LastBand && LastBand->Columns > 1 && LastBand->CurrentColumn > 1) CurX = LastBand->ColumnOriginX;
    LastBand = nullptr;
    CurX += PageColumnWidth + P.ColumnGap;
    CurY = ColumnTop;
    ShowBandIfAllowed(Band(kxbtColumnHeader));
    ClearRepeatedValues();
    JustStarted = true;
    InBreak = false;
    PasteKept(true);
}

// Fixed sub-reports are built first, each into its own pages, as pages of their own size.
void TKXPageEngine::BuildFixedSubReports() {
    // The sub-report pages are pages of their own: they neither continue nor end the host's.
    const bool continuing = R.ContinueOnPrevPage;
    const int32_t prevY = R.PrevPageY, prevBottom = R.PrevPageBottom;
    R.ContinueOnPrevPage = false;
    for (auto& [view, engine] : FFixed) {
        if (!view->Visible || R.Terminated) continue;
        const int before = R.CurPageNo;
        engine->FOwnPages->Clear();
        R.CurPageNo = 0;
        R.SetCurrentPage(&engine->P);
        TKXReportPage& page = engine->P;
        R.EndPages().AddBackPicture(page.GetspValue(kxpmBackPictureLeft), page.GetspValue(kxpmBackPictureTop),
                                    page.BackPictureWidth, page.BackPictureHeight,
                                    page.ShowBackPicture ? &page.BackPicture() : nullptr);
        engine->P.IsSubReportPage = false;
        engine->OutlineAsObjects = true;
        engine->FormPage();
        engine->OutlineAsObjects = false;
        engine->P.IsSubReportPage = true;
        R.CurPageNo = std::max(before, R.EndPages().Count() - 1);
        R.SetCurrentPage(&P);
    }
    R.ContinueOnPrevPage = continuing;
    R.PrevPageY = prevY;
    R.PrevPageBottom = prevBottom;
}

bool TKXPageEngine::FixedSubReportHasPage(int index) const {
    for (const auto& [view, engine] : FFixed)
        if (view->Visible && index >= 0 && index < engine->FOwnPages->Count()) return true;
    return false;
}

void TKXPageEngine::MergeFixedSubReports(int index) {
    const int relative = index - StartPageIndex;
    TKXEndPage* target = TargetPages().Pages(index);
    if (!target || FFixed.empty()) return;
    bool merged = false;
    for (auto& [view, engine] : FFixed) {
        auto* sub = dynamic_cast<TKXSubReportView*>(view);
        const int count = engine->FOwnPages->Count();
        int source = relative < count ? relative : (sub && sub->GetReprintLastPage() ? count - 1 : -1);
        if (!view->Visible || source < 0) continue;
        if (!merged) target->StreamToObjects(false);
        merged = true;
        TKXEndPage& own = *engine->FOwnPages->Pages(source);
        own.StreamToObjects(false);
        std::vector<TKXView*> objects = own.DecodedPage()->ViewObjects();
        for (TKXView* object : objects) {
            object->mmTop += engine->P.PlaceOffsetY;
            if (auto* entry = dynamic_cast<TKXOutlineView*>(object)) {
                // The line names the sub-report's own page that is merged here.
                entry->PageNo = source;
                TargetPages().Outline.Add(entry->GetEntryText());
                continue;
            }
            object->mmLeft += engine->P.PlaceOffsetX;
            object->SetParentPage(target->DecodedPage());
        }
        own.FreeObjects();
    }
    if (!merged) return;
    target->ObjectsToStream();
    target->FreeObjects();
}
