// Forming a report page: the bands in their fixed order, master and detail data bands over
// their datasets, group changes, headers held back until a record prints below them, blank
// rows, new columns and sheets with their headers and footers, and regions kept together.
#include "core/engine/page_engine.h"

#include "core/base/object_factory.h"
#include "core/base/stream_io.h"
#include "core/base/units.h"
#include "core/objects/calc_memo_view.h"
#include "core/objects/outline_view.h"
#include "core/objects/subreport_view.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/streams.h"
#include "core/base/resource_manager.h"

#include <algorithm>
#include <map>

namespace {

TKXDesignPagePaper PaperOf(const TKXReportPage& page, int position) {
    TKXDesignPagePaper paper;
    paper.PageSize = uint16_t(page.PageSize);
    KXCopySheet(paper, page);
    paper.Position = uint8_t(std::max(1, position));
    paper.Duplex = uint8_t(page.Duplex);
    paper.NewPrintJob = page.NewPrintJob;
    paper.ShowBackPicture = page.ShowBackPicture;
    return paper;
}

bool IsTrue(const Variant& value) {
    return !value.IsNull() && !value.IsEmpty() && value.AsBoolean();
}

// Whether the dataset must step back at its end for the footers to read its last record. A
// database cursor stays on its last record when it reaches the end, unless the record range
// ended by count and the cursor already moved on; a user dataset counts past its last record.
bool StepsBackAtEnd(TKXDataset& dataset) {
    if (auto* db = dynamic_cast<TKXDBDataSet*>(&dataset))
        return dataset.RangeEnd() == kxreCount && db->DataSet() && !db->DataSet()->Eof();
    return dataset.RecordCounter() > 0;
}

} // namespace

int32_t TKXPageEngine::PageBottomLimit() const {
    const int32_t height = P.PageInfo.ScreenHeight > 0
                               ? KXFromUnits(kxutScreenPixels, P.PageInfo.ScreenHeight)
                               : P.PageHeight * 100;
    return height - P.MarginTop - P.MarginBottom - FooterHeight(Band(kxbtPageFooter));
}

int32_t TKXPageEngine::UsableWidth() const {
    const int32_t width = P.PageInfo.ScreenWidth > 0 ? KXFromUnits(kxutScreenPixels, P.PageInfo.ScreenWidth)
                                                     : P.PageWidth * 100;
    return width - P.MarginLeft - P.MarginRight;
}

TMemoryStream& TKXPageEngine::PageStream() {
    if (NestedStream) return *NestedStream;
    return TargetPages().Pages(R.CurPageNo)->Stream();
}

int64_t TKXPageEngine::TCurrentPageStream::Read(void* buffer, int64_t count) {
    return FEngine.PageStream().Read(buffer, count);
}

int64_t TKXPageEngine::TCurrentPageStream::Write(const void* buffer, int64_t count) {
    return FEngine.PageStream().Write(buffer, count);
}

int64_t TKXPageEngine::TCurrentPageStream::Seek(int64_t offset, TSeekOrigin origin) {
    return FEngine.PageStream().Seek(offset, origin);
}

void TKXPageEngine::TCurrentPageStream::SetSize(int64_t size) {
    FEngine.PageStream().SetSize(size);
}

// The pages of a first pass that places no objects are only counted and then cleared: the
// previous one is not stored when the next is added.
void TKXPageEngine::AddPreparedPage() {
    TKXEndPages& pages = TargetPages();
    pages.AddFromPage(PaperOf(P, P.PageIndex), R.FinalPass() || R.PlaceEveryPass);
    R.CurPageNo = pages.Count() - 1;
}

void TKXPageEngine::FormPage() {
    for (TKXBand* band : FBands[kxbtMasterData])
        try {
            if (band->Dataset) band->Dataset->First();
        } catch (const std::exception&) {
            break;
        }
    JustStarted = true;
    FKeepLevel = 0;
    FKeptOutline.clear();
    FSheetStartY.clear();
    EndPhase = false;
    BuildFixedSubReports();
    StartPageIndex = R.CurPageNo;
    PageColumn = 0;
    ColumnFooterPrinted = false;
    if (P.OnActivate) P.OnActivate(&P);
    NestedBand = false;
    if (Host) {
        // Child and stretcheable sub-report pages start where their band put them; a child
        // stops where its host page stops.
        BottomLimit = NestedStream ? PageBottomLimit() : Host->BottomLimit;
    } else {
        // A sheet filled exactly to its bottom has no room to continue on.
        if (R.ContinueOnPrevPage && (R.PrevPageY == R.PrevPageBottom || TargetPages().Count() == 0))
            R.ContinueOnPrevPage = false;
        CurX = 0;
        if (R.ContinueOnPrevPage) {
            BottomLimit = R.PrevPageBottom;
            CurY = R.PrevPageY;
            R.CurPageNo = TargetPages().Count() - 1;
            // The sheet has the previous page's content: a band that does not fit moves on.
            JustStarted = false;
        } else {
            BottomLimit = PageBottomLimit();
            AddPreparedPage();
            CurY = 0;
        }
    }
    FPlaced = false;
    FEmptyPages = 0;
    OutlineBase = 0;
    WriteOutline(P.OutlineText(), CurY, 0, false);
    if (!P.OutlineText().empty()) OutlineBase = 1;
    if (!R.ContinueOnPrevPage || Host) {
        // The overlay lies over the page at its own place and takes no room on it, on the first
        // sheet as on every later one.
        const int32_t top = CurY;
        ShowBandIfAllowed(Band(kxbtOverlay));
        CurY = top;
        ShowBandIfAllowed(Band(KXFreeObjectsList));
    }
    // Page columns start where the page's content does, until the headers below the title.
    ColumnTop = CurY;
    try {
        if (R.OnManualBuild) {
            R.OnManualBuild(&P);
        } else {
            ShowTitleBands();
            ShowDataLevel(nullptr, kxbtMasterData, 1);
        }
    } catch (const std::exception& e) {
        // A data source that fails while it is read ends the build with its message; the page
        // still closes with its footers.
        R.SetBuildError(e);
    }
    EndPhase = true;
    // The summary and the last column footer go below the tallest column of a band of columns.
    if (LastBand && LastBand->Columns > 1) {
        CurY = std::max(CurY, LastBand->RowMaxY);
        if (LastBand->CurrentColumn > 1) CurX = LastBand->ColumnOriginX;
    }
    LastBand = nullptr;
    TKXBand* columnFooter = Band(kxbtColumnFooter);
    if (R.OnManualBuild) {
        // The handler printed what it wanted; the page only closes.
    } else if (columnFooter && columnFooter->GetBandFlag(kxflPrintBeforeSummaryBand)) {
        ShowBandIfAllowed(Band(kxbtReportSummary));
        PrintColumnFooter(true);
    } else {
        PrintColumnFooter(true);
        ShowBandIfAllowed(Band(kxbtReportSummary));
    }
    EndPhase = false;
    if (!Host) {
        R.PrevPageY = CurY;
        R.PrevPageBottom = BottomLimit;
    }
    const int pageNo = R.CurPageNo;
    PageColumn = 0;
    if (Host) {
        // The host page prints its own page footer when its sheet ends.
        CurX = OriginX;
    } else {
        CurX = 0;
        if (!R.OnManualBuild) EndPage(true);
        MergeFixedSubReports(R.CurPageNo);
        // The page lasts as long as its longest fixed sub-report.
        while (FixedSubReportHasPage(R.CurPageNo + 1 - StartPageIndex) && !R.Terminated) {
            AddPreparedPage();
            MergeFixedSubReports(R.CurPageNo);
        }
        R.DoEndPage(P, R.CurPageNo);
        R.CurPageNo = std::max(pageNo, R.CurPageNo) + 1;
    }
    LastBand = nullptr;
    FKeepLevel = 0;
    FKeptOutline.clear();
    if (FKept) FKept->Clear();
}

// A title that starts a new sheet (NewPageAfter, or too tall for the first) leaves the headers
// to that sheet's start, which prints them: one page header and one column header per sheet.
void TKXPageEngine::ShowTitleBands() {
    const int sheet = R.CurPageNo, column = PageColumn;
    ShowBandIfAllowed(Band(kxbtReportTitle));
    // A title that ran on to the next sheet or page column (its child sub-report) is followed by
    // that sheet's or column's headers, printed there already: the page header prints at a
    // sheet's top, across the page, never inside a page column, and the page columns keep
    // their top below the title.
    if (R.CurPageNo != sheet || PageColumn != column) return;
    // The headers every page repeats leave the page as fresh as on a later sheet: a region kept
    // together below them gains nothing by moving on.
    const bool fresh = JustStarted;
    TKXBand* pageHeader = Band(kxbtPageHeader);
    if (pageHeader && pageHeader->GetBandFlag(kxflPrintOnFirstPage)) ShowBandIfAllowed(pageHeader);
    // A page header that found no room below the title and went on to the next page column has
    // that column's header above it.
    if (PageColumn != column) return;
    ColumnTop = CurY;
    ShowBandIfAllowed(Band(kxbtColumnHeader));
    // A column header that broke to the next sheet left only that sheet's own headers above.
    JustStarted = R.CurPageNo == sheet ? fresh : true;
}

// --- data levels ---------------------------------------------------------------------------------

void TKXPageEngine::ShowDataLevel(TKXBand* master, TKXBandType type, int level) {
    OutlineLevel = OutlineBase + level - 1;
    bool first = true;
    for (TKXBand* band : FBands[size_t(type)]) {
        if (R.Terminated || R.ErrorFlag) break;
        if (band->Level != level || (master && band->MasterBand != master)) continue;
        const bool firstOfLevel = first;
        first = false;
        if (!band->Dataset) continue;
        band->Dataset->First();
        band->RowNo = 0;
        band->LineNo = band->LineThroughNo = 1;
        for (TKXBand* group = band->FirstGroup; group; group = group->NextGroup) {
            group->RowNo = group->LineNo = group->LineThroughNo = 0;
            group->LastGroupValue = Variant();
        }
        if (band->Dataset->Eof() && !band->GetBandFlag(kxflPrintIfEmpty)) continue;
        band->KeepStarted = false;
        if ((level > 1 || !firstOfLevel) && band->GetFlag3(kxfl3KeepTogether) &&
            !band->GetBandFlag(kxflNewPageAfter) && !JustStarted) {
            BeginKeep();
            band->KeepStarted = true;
        }
        PrintRecords(*band, level);
        if (band->KeepStarted) EndKeep();
    }
}

void TKXPageEngine::StartGroups(TKXBand& band, TKXBand* from) {
    band.RestartedGroup = from;
    for (TKXBand* group = from; group; group = group->NextGroup) {
        ++group->LineNo;
        ++group->LineThroughNo;
        group->CurrentColumn = 1;
        group->GroupStartPage = R.CurPageNo;
        FPending.push_back(group);
    }
}

void TKXPageEngine::PrintRecords(TKXBand& band, int level) {
    TKXDataset& data = *band.Dataset;
    bool groupChanged = false, nothingPrinted = true;
    StartGroups(band, band.FirstGroup);
    if (band.HeaderBand) {
        band.HeaderBand->CurrentColumn = 1;
        FPending.push_back(band.HeaderBand);
        std::erase(FShownHeaders, band.HeaderBand);
    }
    FRunning.push_back(&band);
    if (band.FooterBand) ResetAggregates(*band.FooterBand);
    bool hasDetail = false;
    for (TKXBand* detail : FBands[kxbtDetailData])
        hasDetail = hasDetail || (detail->Level == level + 1 && detail->MasterBand == &band);
    // Kept with the data footer (KeepFooter), the last record with child sub-reports is as tall as
    // their rows make it, which no height known before it prints tells: where the data source
    // tells the last record, it starts a region kept together that ends after the footer, and
    // moves on with the rows or the footer that have no room. A footer between them that starts
    // a new page after it parts them anyway.
    const auto breaksAfter = [](const TKXBand* footer) {
        return footer && footer->GetBandFlag(kxflNewPageAfter);
    };
    bool footersBreak = breaksAfter(band.FooterBand);
    for (const TKXBand* group = band.FirstGroup; group; group = group->NextGroup)
        footersBreak = footersBreak || breaksAfter(group->FooterBand);
    const bool keepsFooter =
        band.FooterBand && band.FooterBand->Visible && !footersBreak &&
        (band.GetFlag3(kxfl3KeepFooter) || band.FooterBand->GetFlag3(kxfl3KeepFooter)) &&
        std::ranges::any_of(band.SubReports, [](const TKXView* view) {
            const auto* sub = dynamic_cast<const TKXSubReportView*>(view);
            return sub && sub->SubReportType == kxstChild;
        });
    bool footerRegion = false;
    int repeatCount = 1, repeatIndex = 1;
    bool ask = true;
    while ((!data.Eof() && !R.Terminated) || repeatIndex < repeatCount) {
        // A cancel (a window's button, a close) arrives between records; events are handled
        // every few milliseconds rather than at every record.
        ProcessMessagesEvery(10);
        if (!band.PrintCondition().empty() && !data.Eof()) {
            R.CurBand = &band;
            const Variant test = R.Calc(band.PrintCondition());
            if (!test.IsNull() && !IsTrue(test)) {
                data.Next();
                repeatCount = repeatIndex = 1;
                ask = true;
                continue;
            }
        }
        if (ask) {
            ask = false;
            if (band.OnBeforePrintRecord) band.OnBeforePrintRecord(&band, repeatCount);
        }
        nothingPrinted = false;
        FPending.push_back(&band);
        // A record kept with its details is in its region also when it prints at once, before
        // them: moved on without it, they would leave it alone at the page's foot.
        const bool keep = level < LevelCount && hasDetail && band.GetFlag3(kxfl3KeepTogether) &&
                          !band.GetBandFlag(kxflNewPageAfter) && !band.KeepStarted && !JustStarted;
        if (keep) BeginKeep();
        if (keepsFooter && !footerRegion && !keep && !(level < LevelCount && hasDetail) &&
            !band.GetBandFlag(kxflNewPageAfter) && repeatIndex >= repeatCount && data.AtLastRecord()) {
            // The headers waiting above the record print first and stay where they print.
            FPending.pop_back();
            FlushPending();
            FPending.push_back(&band);
            if (!JustStarted) {
                BeginKeep();
                footerRegion = true;
            }
        }
        if (band.GetBandFlag(kxflPrintIfSubsetEmpty) && level < LevelCount) FlushPending();
        bool printed = true;
        if (level < LevelCount && hasDetail) {
            ShowDataLevel(&band, kxbtDetailData, level + 1);
            StoreGroupTotals(&band);
            if (!FPending.empty()) {
                if (band.GetBandFlag(kxflPrintIfSubsetEmpty)) {
                    FlushPending();
                } else {
                    // The record printed nothing below it: it goes with its held-back headers.
                    auto it = std::find(FPending.rbegin(), FPending.rend(), &band);
                    if (it != FPending.rend()) FPending.erase(std::prev(it.base()), FPending.end());
                    printed = false;
                }
            }
            if (keep) EndKeep();
            OutlineLevel = OutlineBase + level - 1;
        } else {
            FlushPending();
        }
        if (repeatIndex < repeatCount) {
            ++repeatIndex;
        } else {
            data.Next();
            repeatCount = repeatIndex = 1;
            ask = true;
            // The footers after the last record end the list: a break among them repeats no
            // header of it, unless rows of it move on in a kept region.
            if (data.Eof()) {
                std::erase(FRunning, &band);
                FEndedRuns.push_back(&band);
            }
        }
        const bool changed = CheckGroupChange(band);
        groupChanged = groupChanged || changed;
        if (!changed && !band.NewPageCondition().empty()) {
            R.CurBand = &band;
            // After the last record there is nothing left to start a sheet for: the footers
            // print below it rather than alone on a sheet of their own.
            if (IsTrue(R.Calc(band.NewPageCondition())) && !data.Eof()) {
                if (band.GetBandFlag(kxflAutoAppendBlank)) AppendBlankRows(band, 0, KXBlankCall::AtRecord);
                FlushPending();
                band.RowNo = 0;
                StartListPage();
                GoOnAfterBreak(&band);
                FlushPending();
            }
        }
        if (printed) {
            ++RecordNo;
            ++band.LineThroughNo;
            ++band.LineNo;
            // A sheet that a group footer's break started after the record holds nothing yet:
            // it is the new page the record asks for.
            if (!data.Eof() && band.GetBandFlag(kxflNewPageAfter) && band.Visible && !JustStarted) {
                StartListPage();
                GoOnAfterBreak(&band);
                FlushPending();
            }
        }
    }
    if (FPending.empty() || nothingPrinted) {
        FlushPending();
        if (band.GetBandFlag(kxflAutoAppendBlank) && (band.GetFlag3(kxfl3AppendBlankOnce) || !groupChanged)) {
            int32_t reserve = StretchedHeight(band.FooterBand);
            const auto& list = FBands[size_t(band.BandType)];
            if (!list.empty() && list.back() == &band) reserve += FooterHeight(Band(kxbtReportSummary));
            AppendBlankRows(band, reserve, KXBlankCall::AfterLast);
        }
        if (band.BandType == kxbtDetailData) StoreGroupTotals(band.HeaderBand);
        ShowBandIfAllowed(band.FooterBand);
    } else {
        FPending.pop_back();
    }
    if (footerRegion) EndKeep();
    // The groups end with their data: a break among the bands that follow prints none of their
    // headers again.
    for (TKXBand* group = band.FirstGroup; group; group = group->NextGroup)
        group->LastGroupValue = Variant();
    std::erase(FRunning, &band);
    std::erase(FEndedRuns, &band);
}

bool TKXPageEngine::CheckGroupChange(TKXBand& band) {
    TKXDataset& data = *band.Dataset;
    TKXBand* changed = nullptr;
    for (TKXBand* group = band.FirstGroup; group && !changed; group = group->NextGroup) {
        R.CurBand = group;
        if (data.Eof() || group->LastGroupValue.IsEmpty() ||
            !VarSameValue(R.Calc(group->PrintCondition()), group->LastGroupValue))
            changed = group;
    }
    if (!changed) return false;
    changed->RowNo = 0;
    for (TKXBand* group = changed; group; group = group->NextGroup)
        StoreGroupTotals(group);
    if (band.GetBandFlag(kxflAutoAppendBlank) && !band.GetFlag3(kxfl3AppendBlankOnce)) {
        int32_t reserve = FooterHeight(changed->FooterBand);
        if (data.Eof()) reserve += StretchedHeight(band.FooterBand);
        for (TKXBand* group = band.LastGroup; group && group != changed; group = group->PrevGroup)
            reserve += FooterHeight(group->FooterBand);
        AppendBlankRows(band, reserve, KXBlankCall::GroupChange);
    }
    // The footers show the finished group's last record, at the end of the data too.
    const bool atEnd = data.Eof();
    const bool stepBack = !atEnd || StepsBackAtEnd(data);
    if (stepBack) data.Prior();
    for (TKXBand* group = band.LastGroup; group && group != changed; group = group->PrevGroup) {
        FPending.push_back(group->FooterBand);
        group->LineNo = group->RowNo = 0;
        group->FooterBand->LineNo = group->FooterBand->RowNo = 0;
    }
    FPending.push_back(changed->FooterBand);
    FlushPending();
    if (atEnd) {
        if (stepBack) data.Next();
        return true;
    }
    data.Next();
    // A sheet that the footer's own break started holds nothing yet: it is the new page the
    // group header asks for.
    const bool newPage = changed->GetBandFlag(kxflNewPageAfter) && !JustStarted;
    if (newPage) StartListPage();
    StartGroups(band, changed);
    if (newPage) GoOnAfterBreak(changed);
    band.LineNo = band.RowNo = 0;
    return true;
}

void TKXPageEngine::FlushPending() {
    // Printing may push again (a band's new page); take the list first.
    std::vector<TKXBand*> bands;
    bands.swap(FPending);
    for (TKXBand* band : bands)
        ShowBandIfAllowed(band);
    // The list's room goes back for the next record's bands, unless printing pushed again.
    if (FPending.empty()) {
        bands.clear();
        FPending.swap(bands);
    }
}

// --- blank rows ----------------------------------------------------------------------------------

// Row by row, a copy takes the next band column; column by column, the copies fill each band
// column down to the reserve and then go on in the next one.
bool TKXPageEngine::BlankCopyFits(TKXBand& band, int32_t reserve, int startPage) {
    if (R.CurPageNo != startPage || R.Terminated || R.ErrorFlag) return false;
    const bool rowByRow = band.Columns > 1 && band.GetBandFlag(kxflPrintColumnFirst);
    const bool columnByColumn = band.Columns > 1 && !rowByRow;
    const bool lastColumn = band.CurrentColumn >= band.Columns;
    if (band.LinesPerPage > 0) {
        if (rowByRow) {
            if (band.RowNo >= band.LinesPerPage * band.Columns) return false;
            // Beside the last copy the row has room; a new row needs it below, or it would
            // break the page with the headers printed blank.
            if (!lastColumn && LastBand == &band) return true;
            return BottomLimit - (LastBand == &band ? std::max(CurY, band.RowMaxY) : CurY) >= reserve;
        }
        if (columnByColumn && !lastColumn) return band.RowNo <= band.LinesPerPage;
        // A copy that would not fit would break the page with the headers printed blank; down,
        // the last band column's copies are measured from its own foot.
        return band.RowNo < band.LinesPerPage && BottomLimit - CurY >= reserve;
    }
    if (rowByRow && lastColumn && band.GetFlag3(kxfl3AdjustColumns)) return false;
    if (columnByColumn && !lastColumn && BottomLimit - CurY < reserve) {
        // The run goes on in the next band column only when a copy fits there: a move with
        // nothing printed would leave the bands after it at that column's left.
        if (BottomLimit - band.ColumnTopY < reserve) return false;
        MoveToNextBandColumn(band);
    }
    // Across, the next copy goes beside the last one, at its row's top, or starts a new row
    // below the row's tallest print.
    int32_t top = CurY;
    if (rowByRow && LastBand == &band) top = lastColumn ? std::max(CurY, band.RowMaxY) : band.ColumnTopY;
    return BottomLimit - top >= reserve;
}

// The height a footer will print with: its stretched objects measured on the current record.
int32_t TKXPageEngine::StretchedHeight(TKXBand* band) {
    if (!band) return 0;
    int32_t height = band->mmHeight;
    if (!band->GetStretched() || band->HasCrossObjects()) return height;
    TKXBand* current = R.CurBand;
    R.CurBand = band;
    for (TKXView* view : band->Objects) {
        auto* stretchable = dynamic_cast<TKXStretcheableView*>(view);
        if (!stretchable || view->ParentBand != band || !stretchable->GetStretched()) continue;
        R.SetCurrentObject(view);
        height = std::max(height, view->mmTop + stretchable->CalcHeight());
    }
    R.CurBand = current;
    return height;
}

// Copies of the band without data fill the page down to the footers' reserve. After the last
// record they are added only at the end of the data; before a break at a record, always.
void TKXPageEngine::AppendBlankRows(TKXBand& band, int32_t reserve, KXBlankCall call) {
    if (!band.Visible) return;
    if (call == KXBlankCall::AfterLast && !band.Dataset->Eof()) return;
    const bool fillTest = call == KXBlankCall::GroupChange;
    const bool appending = R.AppendingBlankFlag;
    R.AppendingBlankFlag = true;
    reserve += Reserve() + band.mmHeight;
    if (fillTest && BottomLimit - CurY < reserve - band.mmHeight) {
        // The finished group's footers no longer fit below: the rows fill this column to its
        // bottom and go on at the top of the next column or sheet, down to the footers, which
        // then print there.
        const int32_t withFooters = reserve;
        reserve = band.mmHeight + Reserve();
        PrintBlankCopies(
            band, [&] { return BlankCopyFits(band, reserve, R.CurPageNo); }, fillTest);
        R.AppendingBlankFlag = appending;
        MoveBlankRowsToNewSheet(band);
        R.AppendingBlankFlag = true;
        const int startPage = R.CurPageNo;
        if (Band(kxbtGroupFooter))
            PrintBlankCopies(
                band, [&] { return BlankCopyFits(band, withFooters, startPage); }, fillTest);
    } else {
        const int startPage = R.CurPageNo;
        PrintBlankCopies(
            band, [&] { return BlankCopyFits(band, reserve, startPage); }, fillTest);
    }
    R.AppendingBlankFlag = appending;
}

// The rows break as the band would: to the next page column, or to a new sheet. The break
// happens on the record that ended the group, so that the group's headers printed again after it
// show that group, with their data.
void TKXPageEngine::MoveBlankRowsToNewSheet(TKXBand& band) {
    TKXDataset& data = *band.Dataset;
    const bool atEnd = data.Eof();
    if (!atEnd) data.Prior();
    BreakBand(band);
    if (!atEnd) data.Next();
}

void TKXPageEngine::PrintBlankCopies(TKXBand& band, const std::function<bool()>& fits, bool countFirst) {
    // Every copy takes at least the band's height in one of its columns; the count bounds the
    // loop on any page.
    const int most = band.mmHeight > 0 ? (BottomLimit / band.mmHeight + 1) * std::max(1, band.Columns) : 0;
    const int startPage = R.CurPageNo;
    for (int i = 0; i < most && R.CurPageNo == startPage && !R.Terminated && !R.ErrorFlag && fits(); ++i) {
        if (countFirst) ++band.LineNo, ++band.LineThroughNo;
        ShowBand(band);
        if (!countFirst) ++band.LineNo, ++band.LineThroughNo;
    }
}

// --- columns and pages ---------------------------------------------------------------------------

// The headers of the groups and data runs that go on in the new column or sheet print again
// at its top (ReprintHeaders), and a region kept together follows below them.
void TKXPageEngine::NewColumn(TKXBand* band) {
    InBreak = true;
    FBelowMovedRegion = false;
    // The band of columns whose run goes on after the break: the band itself, or the one whose
    // child band broke.
    TKXBand* columns = band && band->Columns > 1 ? band : (LastBand && LastBand->Columns > 1 ? LastBand : nullptr);
    // Down, a record's child that breaks goes on in the record's band columns, which the records
    // after it fill on from the top of the new page or column.
    TKXBand* record = band ? DownColumnsOf(*band) : nullptr;
    if (record == band) record = nullptr;
    const KeptRun held = KeptRunOf(columns);
    const bool keptRun = held.Columns && held.Reached == 1;
    const int32_t runInRegion = columns ? columns->ColumnTopY + P.ObjectOffsetY - FKeepOriginY : 0;
    if (PageColumn < P.ColumnCount() - 1 && !FSkipPageColumns) {
        CutKept();
        FootColumns();
        PrintColumnFooter(false);
        ++PageColumn;
        ColumnFooterPrinted = false;
        // The next page column starts right of this one, not right of the band column reached,
        // and what prints at its top (the column header) starts no row of that band's columns.
        if (columns && columns->CurrentColumn > 1) CurX = columns->ColumnOriginX;
        if (columns) LastBand = nullptr;
        CurX += PageColumnWidth + P.ColumnGap;
        CurY = ColumnTop;
        ShowBandIfAllowed(Band(kxbtColumnHeader));
        ClearRepeatedValues();
    } else {
        FHoldKept = true;
        NewPage();
        FHoldKept = false;
    }
    for (TKXBand* group : FBands[kxbtGroupHeader])
        if (group != band) group->RowNo = 0;
    ReprintHeaders(band);
    // A child sub-report's rows that go on below a region of its host moved there have content
    // above them: they are no fresh start.
    JustStarted = !std::exchange(FBelowMovedRegion, false);
    InBreak = false;
    const int32_t pastedAt = CurY;
    // The run goes on in the band columns of the new column when its own record or the
    // record's child broke: the run's rows that do not fit there fill its next band column.
    KeptRun run = held;
    run.Top += pastedAt, run.Foot = pastedAt;
    const bool goesOn = held.Columns && (band == columns || record == columns);
    const bool landed = PasteKept(true, goesOn ? &run : nullptr);
    // The band's columns start below what was moved there with it, at the new column's or
    // sheet's left; a band printing row by row starts a new row, the record that broke being its
    // first. When a record's child band broke, the record's row is over: the next record starts
    // a new row below the child.
    if (band) band->ColumnTopY = CurY;
    if (columns) {
        columns->ColumnTopY = CurY;
        // Down, a run that the region moved keeps its top where it landed: its records lie in
        // band column 1 there (those of later band columns below them), and the next band column
        // beside them is still free.
        if (landed && (keptRun || (goesOn && run.Columns))) columns->ColumnTopY = pastedAt + runInRegion;
        columns->ColumnOriginX = CurX;
        columns->RowMaxY = CurY;
        columns->CurrentColumn = columns != band && columns->GetBandFlag(kxflPrintColumnFirst) ? columns->Columns : 1;
        if (run.WentOn) columns->ColumnTopY = run.Top;
        if (run.Column > 1) {
            columns->CurrentColumn = run.Column;
            columns->RowMaxY = std::max(run.Foot, CurY);
            CurX += (run.Column - 1) * (columns->mmColumnWidth + columns->mmColumnGap);
            LastBand = columns;
        }
    }
    if (record) LastBand = record;
}

// The data band whose list goes on past a break at `band`: the band itself when one of its
// records breaks, otherwise the innermost data band with records left, or past its last record
// with records in a kept region that moves on (or in the rest of a pasted region that breaks).
TKXBand* TKXPageEngine::ListGoingOn(const TKXBand* band) const {
    if (band && band->IsDataBand()) return const_cast<TKXBand*>(band);
    const auto kept = [this](const TKXBand* data) {
        const auto of = [data](const KeptExtent& extent) { return extent.Band == data; };
        return (FKeepLevel > 0 &&
                (std::ranges::any_of(FKeptExtents, of) || std::ranges::any_of(FCutExtents, of))) ||
               std::ranges::find(FPastedGoingOn, data) != FPastedGoingOn.end();
    };
    for (auto it = FEndedRuns.rbegin(); it != FEndedRuns.rend(); ++it)
        if (kept(*it)) return *it;
    for (auto it = FRunning.rbegin(); it != FRunning.rend(); ++it)
        if (!(*it)->Dataset || !(*it)->Dataset->Eof()) return *it;
    return nullptr;
}

// The data headers printed again on every page above the list going on past a break at `band`:
// its own and its masters', outermost first (some may not have printed yet in their run).
std::vector<TKXBand*> TKXPageEngine::RepeatedDataHeaders(const TKXBand* band) const {
    std::vector<TKXBand*> headers;
    for (TKXBand* data = ListGoingOn(band); data; data = data->MasterBand)
        if (data->HeaderBand && data->HeaderBand->GetBandFlag(kxflReprintOnNewPage))
            headers.insert(headers.begin(), data->HeaderBand);
    return headers;
}

// A new column or sheet where lists go on starts with their headers marked to print on every
// page: the group headers, outermost first, then the data headers of the list going on and of
// its masters; groups that start there print below them (below the group headers when they
// wait to print, as after a record's or a group's NewPageAfter). `band` is the band that starts the
// column or sheet (null for a kept region that moved there); `printed` when it printed before a
// new page of its own (a footer's NewPageAfter: the groups after it go on there). Not printed
// again:
// - the header that breaks: it prints itself there;
// - the groups inside a group header that breaks: they start with it;
// - a header that is part of a kept region moving there: its group or record was moved whole
//   (cutting a region that holds nothing ends it: then nothing moves);
// - a header waiting to print (a group starting after a record's break prints as a new one),
//   and a data header whose run has not printed it yet;
// - the headers of a group whose footer printed before the break, and of the groups inside it:
//   they are over.
void TKXPageEngine::ReprintHeaders(TKXBand* band, bool printed) {
    if (EndPhase || R.Terminated) return;
    const TKXBand* over = printed && band && band->BandType == kxbtGroupFooter ? band->HeaderBand : nullptr;
    const auto skipped = [this](const TKXBand* header) {
        return (FKeepLevel > 0 && std::ranges::find(FKeptHeaders, header) != FKeptHeaders.end()) ||
               std::ranges::find(FPastedGoingOn, header) != FPastedGoingOn.end() ||
               std::ranges::find(FPending, header) != FPending.end();
    };
    const auto starting = [band](const TKXBand* group) {
        return band && band->BandType == kxbtGroupHeader && group->Level > band->Level;
    };
    // Only a running group repeats its header. One whose header has not printed yet in its data
    // run (a column header that breaks below the title) prints it once, where its rows start; one
    // whose data ended has no rows left below.
    const auto running = [](const TKXBand* group) { return !group->LastGroupValue.IsEmpty(); };
    for (TKXBand* group : FBands[kxbtGroupHeader]) {
        if (group == band || !group->GetBandFlag(kxflReprintOnNewPage) || skipped(group) || starting(group) ||
            !running(group) || (over && group->Level >= over->Level))
            continue;
        group->Reprinting = true;
        group->CurrentColumn = 1;
        ShowBand(*group);
    }
    // Groups waiting to start on the new page print between them, as at the top of the list.
    // Above a kept region that moves there, whose rows come before the waiting groups, they
    // print at the page's top.
    const bool keptWaiting = !FHoldKept && FKeepLevel > 0 && FKept && (FKept->Size() > 0 || !FCutExtents.empty());
    const bool groupsWait = !keptWaiting && std::ranges::any_of(FPending, [](const TKXBand* pending) {
        return pending->BandType == kxbtGroupHeader;
    });
    for (TKXBand* header : RepeatedDataHeaders(band)) {
        if (header == band || skipped(header) || std::ranges::find(FShownHeaders, header) == FShownHeaders.end())
            continue;
        header->Reprinting = true;
        if (groupsWait) {
            FPending.push_back(header);
        } else {
            ShowBand(*header);
        }
    }
}

TKXPageEngine::KeptRun TKXPageEngine::KeptRunOf(TKXBand* columns) const {
    if (!columns || columns->Columns < 2 || columns->GetBandFlag(kxflPrintColumnFirst) || FKeepLevel == 0 ||
        columns->ColumnTopY + P.ObjectOffsetY < FKeepOriginY)
        return {};
    KeptRun run;
    run.Columns = columns;
    run.Top = columns->ColumnTopY + P.ObjectOffsetY - FKeepOriginY;
    run.Reached = std::clamp(columns->CurrentColumn, 1, columns->Columns);
    run.Left = columns->ColumnOriginX + P.ObjectOffsetX;
    return run;
}

// A page that the list asks for itself (a record's NewPageCondition or NewPageAfter, a group
// header's NewPageAfter) starts like a break's: the headers of the lists going on print at its
// top (GoOnAfterBreak), above a region kept together.
void TKXPageEngine::StartListPage() {
    FListRun = KeptRunOf(LastBand);
    FHoldKept = true;
    NewPage();
    FHoldKept = false;
}

void TKXPageEngine::GoOnAfterBreak(TKXBand* band, bool printed) {
    InBreak = true;
    ReprintHeaders(band, printed);
    JustStarted = true;
    InBreak = false;
    KeptRun run = FListRun;
    FListRun = {};
    TKXBand* columns = run.Columns;
    const int32_t pastedAt = CurY;
    run.Top += pastedAt, run.Foot = pastedAt;
    const bool landed = PasteKept(true, columns ? &run : nullptr);
    // The records after the run go on in its band columns as they would have on the sheet it
    // left: below it in band column 1, then from its top in band column 2.
    if (!run.Columns || (!landed && !run.WentOn)) return;
    columns->ColumnTopY = run.Top;
    columns->ColumnOriginX = CurX;
    columns->RowMaxY = CurY;
    columns->CurrentColumn = run.Column;
    if (run.Column > 1) {
        columns->RowMaxY = std::max(run.Foot, CurY);
        CurX += (run.Column - 1) * (columns->mmColumnWidth + columns->mmColumnGap);
    }
    LastBand = columns;
}

void TKXPageEngine::NewPage() {
    if (Host) {
        NewSubReportPage();
        return;
    }
    if (!FPlaced && ++FEmptyPages >= KXMaxEmptyPages) {
        R.SetBuildError(Format(KXLoadText(48303), {FEmptyPages}));
        return;
    }
    if (FPlaced) FEmptyPages = 0;
    InBreak = true;
    CutKept();
    if (!EndPhase) {
        FootColumns();
        PrintColumnFooter(false);
    }
    // The page footer prints at the sheet's left, not at the origin of a band's columns.
    LastBand = nullptr;
    EndPage(false);
    MergeFixedSubReports(R.CurPageNo);
    if (P.AutoHCenter || P.AutoVCenter) Centre(R.CurPageNo);
    // The finished page is shown (preview, progress window) and a cancel may come in here.
    R.ReportProgress(R.CurPageNo + 1, false);
    ++R.CurPageNo;
    if (!TargetPages().Pages(R.CurPageNo)) AddPreparedPage();
    ColumnFooterPrinted = false;
    // The sheet starts at its left (EndPage), also when a band of columns printed in a band
    // column above 1 or in a page column right of the first.
    LastBand = nullptr;
    BottomLimit = PageBottomLimit();
    R.ContinueOnPrevPage = false;
    ShowBandIfAllowed(Band(kxbtOverlay));
    CurY = 0;
    if (!HeaderOverflow) {
        ShowBandIfAllowed(Band(kxbtPageHeader));
        ColumnTop = CurY;
        if (!ColumnHeaderOverflow) ShowBandIfAllowed(Band(kxbtColumnHeader));
    }
    for (TKXBand* group : FBands[kxbtGroupHeader])
        group->RowNo = 0;
    ClearRepeatedValues();
    JustStarted = true;
    InBreak = false;
    FPlaced = false;
    // Kept output goes below the new page's header, never over it.
    PasteKept(true);
}

void TKXPageEngine::EndPage(bool last) {
    PageColumn = 0;
    CurX = 0;
    TKXBand* footer = Band(kxbtPageFooter);
    const bool skip = footer && ((R.CurPageNo == 0 && !footer->GetBandFlag(kxflPrintOnFirstPage)) ||
                                 (last && !footer->GetBandFlag(kxflPrintOnLastPage)));
    StoreGroupTotals(Band(kxbtPageHeader));
    if (footer && !skip) {
        R.DoEndPage(P, R.CurPageNo);
        ShowBandIfAllowed(footer);
    }
    R.CurPageNo = TargetPages().Count() - 1;
}

// What follows a band of columns that a break leaves (the column footer) goes below the tallest
// of its band columns, at the left of the first: a break from band column 2 comes while the
// record or child there may end above the foot of band column 1.
void TKXPageEngine::FootColumns() {
    if (!LastBand || LastBand->Columns <= 1) return;
    CurY = std::max(CurY, LastBand->RowMaxY);
    if (LastBand->CurrentColumn > 1) CurX = LastBand->ColumnOriginX;
}

// The summary that moves on to the next page column leaves the column footer printed below the
// list: it does not print a second time in the column the summary leaves.
void TKXPageEngine::PrintColumnFooter(bool) {
    if (ColumnFooterPrinted) return;
    ColumnFooterPrinted = true;
    StoreGroupTotals(Band(kxbtColumnFooter));
    ShowBandIfAllowed(Band(kxbtColumnFooter));
}

void TKXPageEngine::StoreGroupTotals(const TKXBand* band) {
    if (!band || !R.DoublePass || R.FinalPass()) return;
    for (TKXCalcMemoView* memo : FCalcMemos)
        if (memo->ParentBand == band) memo->StoreValue(true);
}

// --- keep regions ---

std::vector<TKXView*> KXReadPlacedObjects(TStream& stream, TKXViewPage& page, std::vector<int64_t>* starts) {
    std::vector<TKXView*> objects;
    stream.SetPosition(0);
    while (stream.Position() < stream.Size()) {
        const int64_t start = stream.Position();
        const uint8_t typeCode = KXReadByte(stream);
        if (typeCode > kxtcAddIn) break;
        const AnsiString className = typeCode == kxtcAddIn ? KXReadString(stream) : AnsiString();
        std::unique_ptr<TKXCustomView> created = KXCreateObject(typeCode, className);
        auto* view = dynamic_cast<TKXView*>(created.get());
        if (!view) break;
        created.release();
        view->AutoName = false;
        view->PreparedForm = true;
        view->SetParentPage(&page);
        view->LoadFromStream(stream);
        objects.push_back(view);
        if (starts) starts->push_back(start);
    }
    return objects;
}

void TKXPageEngine::BeginKeep() {
    if (FKeepLevel == 0) {
        FKeepPage = R.CurPageNo;
        FKeepPosition = PageStream().Size();
        FKeepOriginX = CurX + P.ObjectOffsetX;
        FKeepOriginY = CurY + P.ObjectOffsetY;
        FKeptHeaders.clear();
        FKeptExtents.clear();
        FCutExtents.clear();
    }
    ++FKeepLevel;
    if (!FKept) FKept = std::make_unique<TMemoryStream>();
}

void TKXPageEngine::KeepBandExtent(TKXBand& band, int32_t height) {
    if (FKeepLevel == 0) return;
    FKeptExtents.push_back({band.mmTop + P.ObjectOffsetY, height, band.GetBandFlag(kxflAllowSplit), &band,
                            CurX + P.ObjectOffsetX, PageStream().Size() - FKeepPosition});
}

void TKXPageEngine::EndKeep() {
    if (FKeepLevel == 0) return;
    --FKeepLevel;
    if (FKeepLevel == 0) {
        FKeptHeaders.clear();
        FKeptExtents.clear();
    }
    for (const AnsiString& line : FKeptOutline)
        TargetPages().Outline.Add(line);
    FKeptOutline.clear();
    if (FKept) FKept->Clear();
}

void TKXPageEngine::CutKept() {
    if (FKeepLevel == 0) return;
    TKXEndPage* page = TargetPages().Pages(FKeepPage);
    TMemoryStream& stream = page->Stream();
    FCutExtents = std::move(FKeptExtents);
    FKeptExtents.clear();
    if (stream.Size() <= FKeepPosition && FCutExtents.empty()) {
        FKeepLevel = 0;
        FKeptHeaders.clear();
        return;
    }
    FKept->Clear();
    stream.SetPosition(FKeepPosition);
    // A region of bands a first pass did not place holds only their extents: a count of 0
    // would copy the whole page.
    if (stream.Size() > FKeepPosition) FKept->CopyFrom(stream, stream.Size() - FKeepPosition);
    stream.SetSize(FKeepPosition);
    stream.SetPosition(FKeepPosition);
}

namespace {

// A pasted memo is measured again on the canvas the report lays text out on: one that takes
// its width from its text gets that width for the sheet it lands on.
void RemeasureMemo(TKXView& view) {
    auto* memo = dynamic_cast<TKXCustomMemoView*>(&view);
    auto* measuring = dynamic_cast<TKXMemoReport*>(view.Report());
    if (memo && measuring && memo->GetAutoWidth()) memo->FitWidth(measuring->MeasureCanvas());
}

} // namespace

bool TKXPageEngine::PasteKept(bool moveDown, KeptRun* run) {
    if (FHoldKept || FKeepLevel == 0 || !FKept) return false;
    if (FKept->Size() == 0 && FCutExtents.empty()) return false;
    TKXPreparedPage holder(R.ViewReport());
    // The region's objects, and what the objects a pass does not place would have covered.
    struct Piece {
        int32_t Top, Height;
        TKXView* View;
        size_t Order;          // in the region as it was printed
        bool MaySplit = false; // the whole height of a band that may split
        int Print = -1;        // the band print it belongs to (its extent's index), if known
        bool Own = false;      // the band print's own extent
    };
    const std::vector<KeptExtent> extents = std::move(FCutExtents);
    FCutExtents.clear();
    std::vector<Piece> pieces;
    std::vector<int64_t> starts;
    const std::vector<TKXView*> views = KXReadPlacedObjects(*FKept, holder, &starts);
    // A band print's objects lie in the stream before its end, after the print before it.
    size_t print = 0;
    for (size_t i = 0; i < views.size(); ++i) {
        TKXView* view = views[i];
        // The region goes on where the build goes on: in the next page column as well as below
        // the next sheet's headers.
        view->mmLeft -= FKeepOriginX;
        view->mmTop -= FKeepOriginY;
        if (moveDown) view->mmLeft += CurX, view->mmTop += CurY;
        while (print < extents.size() && !(extents[print].Band && starts[i] < extents[print].End))
            ++print;
        pieces.push_back({view->mmTop, view->mmHeight, view, pieces.size(), false,
                          print < extents.size() ? int(print) : -1});
    }
    // An object's extent belongs to the band print recorded after it.
    std::vector<int> printOf(extents.size(), -1);
    for (size_t i = extents.size(); i-- > 0;)
        printOf[i] = extents[i].Band ? int(i) : (i + 1 < extents.size() ? printOf[i + 1] : -1);
    for (size_t i = 0; i < extents.size(); ++i) {
        const KeptExtent& extent = extents[i];
        pieces.push_back({extent.Top - FKeepOriginY + (moveDown ? CurY : 0), extent.Height, nullptr,
                          pieces.size(), extent.MaySplit, printOf[i], extent.Band != nullptr});
    }
    // Down band columns, a run that reached a later band column where it printed lands as it
    // would print there: its band columns, in the order they printed, go one below the other, and
    // the rows fill the band columns where they land (a row that does not fit at the foot of one
    // starts the next), so that the records after it go on below the last of them. The run's
    // band columns hold nothing but its records and their child bands; otherwise it keeps its
    // band columns as printed.
    if (run && run->Columns && run->Reached > 1) {
        const int32_t step = run->Columns->mmColumnWidth + run->Columns->mmColumnGap;
        const auto inRun = [&](const TKXBand* band) {
            int links = 0;
            for (const TKXBand* link = run->Columns; link && links < 256; link = link->ChildBandRef, ++links)
                if (link == band) return true;
            return false;
        };
        std::vector<int> columnOf(pieces.size(), -1);
        std::vector<int32_t> foot(size_t(run->Reached), run->Top);
        bool unfold = step > 0;
        for (size_t i = 0; i < pieces.size() && unfold; ++i) {
            const KeptExtent* extent = pieces[i].Print >= 0 ? &extents[size_t(pieces[i].Print)] : nullptr;
            if (!extent) continue;
            const int32_t offset = extent->Left - run->Left;
            const int column = offset >= 0 && offset % step == 0 && offset / step < run->Reached ? int(offset / step) : -1;
            // Above the run lies what heads it, in band column 1 and printed again at the top of
            // the later ones: it stays.
            if (pieces[i].Top < run->Top) continue;
            unfold = inRun(extent->Band) && column >= 0;
            if (!unfold) break;
            columnOf[i] = column;
            foot[size_t(column)] = std::max(foot[size_t(column)], pieces[i].Top + pieces[i].Height);
        }
        // Band column j goes below the band columns before it.
        std::vector<int32_t> down(size_t(run->Reached), 0);
        for (size_t j = 1; unfold && j < down.size(); ++j)
            down[j] = down[j - 1] + foot[j - 1] - run->Top;
        for (size_t i = 0; unfold && i < pieces.size(); ++i) {
            if (columnOf[i] <= 0) continue;
            const int32_t dy = down[size_t(columnOf[i])], dx = columnOf[i] * step;
            pieces[i].Top += dy;
            if (TKXView* view = pieces[i].View) view->mmTop += dy, view->mmLeft -= dx;
        }
        // Kept as printed, the run's band columns are full beside it: what follows starts below
        // the region.
        if (!unfold) run->Columns = nullptr, run = nullptr;
    }
    FKeptExtents.clear();
    FKeptHeaders.clear();
    FKeepLevel = 0;
    FKeepPosition = 0;
    FKept->Clear();
    FKeptOutline.clear();
    // The region is laid out in rows: pieces whose heights overlap go together. A row that does
    // not fit under the rows before it on this page goes on in the next column or page, as a run
    // that is not kept together would; the first row stays where it lands.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.Top < b.Top; });
    int32_t bottom = CurY, shift = 0, shiftX = 0;
    bool placedHere = false, whole = true;
    // What lands in one column is written in the order it was printed (band columns printed
    // down the page lie side by side in rows but were printed column after column).
    std::vector<const Piece*> landed;
    const auto writeLanded = [&] {
        std::ranges::sort(landed, {}, [](const Piece* piece) { return piece->Order; });
        TMemoryStream& target = PageStream();
        target.SetPosition(target.Size());
        for (const Piece* piece : landed) {
            TKXView* view = piece->View;
            if (auto* entry = dynamic_cast<TKXOutlineView*>(view)) {
                // The entry lands with its region: its line names the sheet it lands on.
                entry->PageNo = R.CurPageNo;
                TargetPages().Outline.Add(entry->GetEntryText());
                continue;
            }
            RemeasureMemo(*view);
            KXWriteByte(target, view->TypeCode);
            if (view->TypeCode == kxtcAddIn) KXWriteString(target, view->ClassName());
            view->ExpandedLines().Assign(&view->Memo());
            view->SaveToStream(target);
        }
        landed.clear();
    };
    // The rows leave the column footer its room, as a band printed there would.
    const int32_t limit = BottomLimit - Reserve();
    // A row that does not fit takes the region's rest on past a break: the lists with rows in
    // that rest go on there, below their headers printed again (those in the rest move with it).
    const auto breakRegion = [&](const std::function<bool(size_t)>& goesOn) {
        for (size_t i = 0; i < pieces.size(); ++i)
            if (pieces[i].Print >= 0 && goesOn(i))
                FPastedGoingOn.push_back(extents[size_t(pieces[i].Print)].Band);
        NewColumn(nullptr);
        FPastedGoingOn.clear();
    };
    // Across band columns a row holds records side by side, each with its child bands below it.
    // One that does not fit goes on a band print at a time, in the order they printed, as a run
    // not kept together does: the prints that fit stay at this foot and the rest go on in the
    // next column or page, each band column's from the top there, the first of them in the first
    // band column. False for any other row.
    const auto goOnAcross = [&](size_t k, size_t end, int32_t rowBottom) {
        std::vector<int> prints, own;
        bool across = false;
        for (size_t i = k; i < end; ++i) {
            if (pieces[i].Print < 0) return false;
            prints.push_back(pieces[i].Print);
            if (pieces[i].Own) own.push_back(pieces[i].Print);
            const TKXBand& band = *extents[size_t(pieces[i].Print)].Band;
            across = across || (band.Columns > 1 && band.GetBandFlag(kxflPrintColumnFirst));
        }
        std::ranges::sort(prints);
        prints.erase(std::unique(prints.begin(), prints.end()), prints.end());
        std::ranges::sort(own);
        // Each print lies in the row whole.
        if (!across || own != prints) return false;
        for (size_t i = 0; i < pieces.size(); ++i)
            if ((i < k || i >= end) && std::ranges::binary_search(prints, pieces[i].Print)) return false;
        size_t first = prints.size(); // the first print that does not fit here
        for (size_t i = k; i < end; ++i) {
            const Piece& piece = pieces[i];
            if (!piece.MaySplit && piece.Top + shift + piece.Height > limit)
                first =
                    std::min(first, size_t(std::ranges::lower_bound(prints, piece.Print) - prints.begin()));
        }
        // Nothing of the row stays: it goes on whole.
        if (first == 0 || first == prints.size()) return false;
        const auto stays = [&](const Piece& piece) { return piece.Print < prints[first]; };
        for (size_t i = k; i < end; ++i) {
            if (!stays(pieces[i])) continue;
            const int32_t pieceBottom = pieces[i].Top + shift + pieces[i].Height;
            bottom = std::max(bottom, pieces[i].MaySplit ? std::min(pieceBottom, limit) : pieceBottom);
            if (TKXView* view = pieces[i].View) {
                view->mmTop += shift;
                view->mmLeft += shiftX;
                landed.push_back(&pieces[i]);
            }
        }
        writeLanded();
        CurY = bottom;
        const int32_t x = CurX;
        breakRegion([&](size_t i) { return i >= end || (i >= k && !stays(pieces[i])); });
        whole = false;
        shiftX += CurX - x;
        // The row's band columns, left to right, those with prints going on, and where what
        // goes on starts in each.
        std::vector<int32_t> columns, going;
        std::map<int32_t, int32_t> from;
        for (size_t u = 0; u < prints.size(); ++u)
            columns.push_back(extents[size_t(prints[u])].Left);
        for (size_t i = k; i < end; ++i)
            if (!stays(pieces[i])) {
                const int32_t left = extents[size_t(pieces[i].Print)].Left;
                going.push_back(left);
                const auto [at, added] = from.try_emplace(left, pieces[i].Top);
                if (!added) at->second = std::min(at->second, pieces[i].Top);
            }
        for (std::vector<int32_t>* list : {&columns, &going}) {
            std::ranges::sort(*list);
            list->erase(std::unique(list->begin(), list->end()), list->end());
        }
        bottom = CurY;
        for (size_t i = k; i < end; ++i) {
            if (stays(pieces[i])) continue;
            const int32_t left = extents[size_t(pieces[i].Print)].Left;
            const int32_t down = CurY - from[left];
            const int32_t aside =
                columns[size_t(std::ranges::lower_bound(going, left) - going.begin())] - left;
            bottom = std::max(bottom, pieces[i].Top + down + pieces[i].Height);
            if (TKXView* view = pieces[i].View) {
                view->mmTop += down;
                view->mmLeft += shiftX + aside;
                landed.push_back(&pieces[i]);
            }
        }
        // The rows after it follow below it.
        shift = bottom - rowBottom;
        placedHere = true;
        return true;
    };
    // Down band columns, a row of the run's records and their child bands that does not fit at
    // the foot of a band column goes on at the top of the next one when it fits there; from the
    // last band column it goes on in the next column or page. False for any other row.
    const int32_t runStart = run ? run->Top : 0;
    const auto goOnDown = [&](size_t k, size_t end, int32_t rowBottom) {
        if (!run || !run->Columns || run->Column >= run->Columns->Columns) return false;
        if (run->Top + rowBottom - pieces[k].Top > limit) return false;
        for (size_t i = k; i < end; ++i) {
            if (pieces[i].Print < 0 || pieces[i].Top + shift < run->Top) return false;
            const TKXBand* band = extents[size_t(pieces[i].Print)].Band;
            int links = 0;
            const TKXBand* link = run->Columns;
            while (link && link != band && links++ < 256)
                link = link->ChildBandRef;
            if (link != band) return false;
        }
        return true;
    };
    // The row placed last in this column (its first piece, and the foot before it), and how many
    // rows the column holds: a record kept with its child goes on with it.
    size_t lastRow = pieces.size();
    int32_t lastRowFoot = bottom;
    int rowsHere = 0;
    const auto bandOf = [&](size_t i) {
        return pieces[i].Print >= 0 ? extents[size_t(pieces[i].Print)].Band : nullptr;
    };
    const auto keptWithChild = [&](size_t record, size_t child, size_t end) {
        const TKXBand* band = bandOf(record);
        const TKXBand* childBand = bandOf(child);
        if (!band || !childBand || band->ChildBandRef != childBand || !band->GetFlag3(kxfl3KeepChild)) return false;
        for (size_t i = record; i < end; ++i)
            if (bandOf(i) != (i < child ? band : childBand)) return false;
        return true;
    };
    for (size_t k = 0; k < pieces.size();) {
        size_t end = k;
        int32_t rowBottom = pieces[k].Top + pieces[k].Height;
        while (end < pieces.size() && (end == k || pieces[end].Top < rowBottom)) {
            rowBottom = std::max(rowBottom, pieces[end].Top + pieces[end].Height);
            ++end;
        }
        const int32_t footBefore = bottom;
        // A band that may split and whose objects all fit here splits: its objects stay, its
        // empty rest fills the sheet.
        bool splits = false;
        if (moveDown && placedHere && rowBottom + shift > limit) {
            splits = std::all_of(pieces.begin() + k, pieces.begin() + end, [&](const Piece& piece) {
                return piece.MaySplit || piece.Top + shift + piece.Height <= limit;
            });
        }
        if (moveDown && placedHere && rowBottom + shift > limit && !splits && goOnAcross(k, end, rowBottom)) {
            k = end;
            lastRow = pieces.size(), rowsHere = 0;
            continue;
        }
        const bool breaks = moveDown && placedHere && rowBottom + shift > limit && !splits;
        // A child that goes on takes its record along when the record kept with it is not the
        // column's first row, and the two fit in a new page's column (taller, they are kept
        // nowhere).
        const size_t from = breaks && lastRow < k && rowsHere > 1 && keptWithChild(lastRow, k, end) &&
                                    int64_t(rowBottom - pieces[lastRow].Top) + Reserve() <=
                                        int64_t(BottomLimit) - FreshPageTop(*bandOf(lastRow))
                                ? lastRow
                                : k;
        const auto takeRecordAlong = [&] {
            if (from == k) return;
            for (size_t i = from; i < k; ++i)
                if (TKXView* view = pieces[i].View) {
                    view->mmTop -= shift;
                    view->mmLeft -= shiftX;
                    std::erase(landed, &pieces[i]);
                }
            bottom = lastRowFoot;
            k = from;
        };
        if (breaks && goOnDown(from, end, rowBottom)) {
            // The row starts the next band column, beside the ones before it.
            takeRecordAlong();
            lastRow = pieces.size(), rowsHere = 0;
            run->Foot = std::max(run->Foot, bottom);
            ++run->Column;
            shift = run->Top - pieces[k].Top;
            shiftX += run->Columns->mmColumnWidth + run->Columns->mmColumnGap;
            bottom = run->Top;
        } else if (breaks) {
            takeRecordAlong();
            writeLanded();
            CurY = pieces[k].Top + shift;
            const int32_t x = CurX;
            breakRegion([&](size_t i) { return i >= k; });
            whole = false;
            shift = CurY - pieces[k].Top;
            shiftX += CurX - x;
            bottom = CurY;
            // The run goes on from its first band column there.
            if (run && run->Column > 1) {
                shiftX -= (run->Column - 1) * (run->Columns->mmColumnWidth + run->Columns->mmColumnGap);
                run->Column = 1;
            }
            if (run) run->Top = run->Foot = std::max(CurY, runStart + shift), run->WentOn = true;
            rowsHere = 0;
        }
        lastRow = k, lastRowFoot = footBefore, ++rowsHere;
        for (size_t i = k; i < end; ++i) {
            const int32_t pieceBottom = pieces[i].Top + shift + pieces[i].Height;
            bottom = std::max(bottom, splits ? std::min(pieceBottom, limit) : pieceBottom);
            placedHere = true;
            TKXView* view = pieces[i].View;
            if (!view) continue;
            view->mmTop += shift;
            view->mmLeft += shiftX;
            landed.push_back(&pieces[i]);
        }
        k = end;
    }
    writeLanded();
    if (moveDown) CurY = bottom;
    // The region's rows are the sheet's content now: a band that does not fit below them moves on.
    if (moveDown && placedHere) {
        JustStarted = false;
        FPlaced = true;
    }
    return moveDown && placedHere && whole;
}

// --- centring ------------------------------------------------------------------------------------

void TKXPageEngine::Centre(int index) {
    TKXEndPage* page = TargetPages().Pages(index);
    if (!page || !R.FinalPass()) return;
    page->StreamToObjects(false);
    std::vector<TKXView*>& objects = page->DecodedPage()->ViewObjects();
    int left = 999999, top = 999999, right = 0, bottom = 0;
    for (const TKXView* view : objects) {
        left = std::min(left, view->GetspCoord(kxciLeft));
        top = std::min(top, view->GetspCoord(kxciTop));
        right = std::max(right, view->GetspCoord(kxciRight));
        bottom = std::max(bottom, view->GetspCoord(kxciBottom));
    }
    const TRect margins = P.GetspMargins();
    const int freeWidth = P.PageInfo.ScreenWidth - margins.Left - margins.Right - (right - left);
    const int freeHeight = P.PageInfo.ScreenHeight - margins.Top - margins.Bottom - (bottom - top);
    for (TKXView* view : objects) {
        if (P.AutoHCenter) view->SetspCoord(kxciLeft, view->GetspCoord(kxciLeft) - left + freeWidth / 2);
        if (P.AutoVCenter) view->SetspCoord(kxciTop, view->GetspCoord(kxciTop) - top + freeHeight / 2);
    }
    page->ObjectsToStream();
    page->FreeObjects();
}
