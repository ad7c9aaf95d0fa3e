// Cross-tab columns: the vertical cross header, data and footer bands cross the horizontal
// bands; where they cross, the objects print once per record of the cross data band's dataset,
// left to right, continuing on following sheets at the same height when the width is used up.
#include "core/engine/page_engine.h"

#include "core/objects/memo_view.h"
#include "core/objects/subreport_view.h"

#include <algorithm>

// Only the first band of each cross-tab type is used. Its objects take its coordinates and
// stay unassigned, so that the horizontal band they also lie on lists them too.
void TKXPageEngine::LinkCrossBands() {
    for (TKXView* view : P.AllObjects()) {
        auto* band = dynamic_cast<TKXBand*>(view);
        if (!band || !band->IsCrossBand() || !FBands[band->BandType].empty()) continue;
        FBands[band->BandType].push_back(band);
        band->Prepare();
        AnsiString name = band->DataSetName();
        if (auto* data = dynamic_cast<TKXBandCrossData*>(band); data && name.empty()) name = data->DataSource;
        BindDataset(*band, name);
    }
    for (int type : {kxbtCrossHeader, kxbtCrossData, kxbtCrossFooter}) {
        TKXBand* cross = FirstBandOfType(type);
        if (!cross) continue;
        for (TKXView* view : P.AllObjects()) {
            auto* sub = dynamic_cast<TKXSubReportView*>(view);
            if (!view->Selected || view->ParentBand || (sub && sub->SubReportType == kxstFixed) ||
                !KXLiesOnBand(*view, *cross))
                continue;
            view->mmLeft -= cross->mmLeft;
            view->ParentBand = cross;
            cross->Objects.push_back(view);
        }
    }
}

// The objects of the cross-tab bands lying on the band: relative to the band's top, listed in
// its objects, still owned by their cross-tab band.
void TKXPageEngine::TakeCrossObjects(TKXBand& band) {
    for (TKXView* view : P.AllObjects()) {
        auto* owner = dynamic_cast<TKXBand*>(view->ParentBand);
        if (!view->Selected || !owner || !owner->IsCrossBand() || !KXLiesOnBand(*view, band)) continue;
        auto* reportView = dynamic_cast<TKXReportView*>(view);
        if (reportView && !band.GetStretched()) reportView->SetStretched(false);
        view->mmTop -= band.mmTop;
        view->Selected = false;
        band.Objects.push_back(view);
    }
}

void TKXPageEngine::BindCrossDatasets() {
    if (!FirstBandOfType(kxbtCrossData)) return;
    for (int type = kxbtHeader; type <= kxbtChild; ++type)
        for (TKXBand* band : FBands[size_t(type)])
            band->CrossDataset =
                band->CrossDataSetName().empty() ? nullptr : R.FindDataset(band->CrossDataSetName());
}

void TKXPageEngine::PrintCrossColumns(TKXBand& band) {
    if (band.BandType == kxbtPageFooter) return;
    CrossColumnNo = 1;
    int32_t x = 0;
    band.CrossOffset = 0;
    const int startPage = R.CurPageNo;
    FCrossStartPage = startPage;
    R.DoBeginColumn(&band);
    if (TKXBand* header = FirstBandOfType(kxbtCrossHeader)) {
        if (header->OnBeforePrint) header->OnBeforePrint(header);
        x = header->GetBandFlag(kxflPrintAtDesignPos) ? header->mmLeft : 0;
        PrintCrossIntersection(*header, band, x);
        x += header->mmWidth;
    }
    if (TKXBand* data = FirstBandOfType(kxbtCrossData)) PrintCrossData(band, *data, x);
    if (TKXBand* footer = FirstBandOfType(kxbtCrossFooter)) {
        if (x == 0) x = footer->mmLeft;
        if (footer->OnBeforePrint) footer->OnBeforePrint(footer);
        CrossOverflow(band, footer->mmWidth, true, x);
        PrintCrossIntersection(*footer, band, x);
        ResetAggregates(*footer);
    }
    R.CurPageNo = startPage;
    band.CrossOffset = 0;
}

void TKXPageEngine::PrintCrossData(TKXBand& band, TKXBand& data, int32_t& x) {
    data.CurrentColumn = 1;
    if (x == 0 && data.GetBandFlag(kxflPrintAtDesignPos)) x = data.mmLeft;
    TKXDataset* dataset = data.Dataset ? data.Dataset : band.CrossDataset;
    if (!dataset) return;
    dataset->First();
    // A footer beside an exhausted cross dataset still prints as many columns as the widest row.
    std::unique_ptr<TKXDataset> blank;
    if (band.BandType == kxbtFooter && dataset->Eof()) {
        blank = std::make_unique<TKXUserDataset>();
        blank->SetRangeEnd(kxreCount);
        blank->SetRangeEndCount(data.CrossColumnCount);
        dataset = blank.get();
        dataset->First();
    }
    int count = 0;
    // The column event may widen or narrow one column; the next starts from the design width.
    const int32_t designWidth = data.mmWidth;
    while (!dataset->Eof() && !R.Terminated) {
        R.SetCurrentObject(&data);
        R.DoPrintColumn(CrossColumnNo, data.mmWidth);
        if (data.OnBeforePrint) data.OnBeforePrint(&data);
        CrossOverflow(band, data.mmWidth, true, x);
        PrintCrossIntersection(data, band, x);
        if (band.IsDataBand()) AccumulateSlots(band);
        x += data.mmWidth;
        data.mmWidth = designWidth;
        ++CrossColumnNo;
        ++count;
        dataset->Next();
        CrossNewSheet = false;
    }
    if (data.GetBandFlag(kxflAutoAppendBlank) && count > 0) {
        const bool appending = R.AppendingBlankFlag;
        R.AppendingBlankFlag = true;
        TKXBand* footer = FirstBandOfType(kxbtCrossFooter);
        const int32_t width = data.mmWidth + (footer ? footer->mmWidth : 0);
        while (data.mmWidth > 0 && CrossOverflow(band, width, false, x)) {
            PrintCrossIntersection(data, band, x);
            x += data.mmWidth;
            ++CrossColumnNo;
        }
        R.AppendingBlankFlag = appending;
    }
    data.CrossColumnCount = std::max(data.CrossColumnCount, int32_t(count));
}

void TKXPageEngine::PrintCrossIntersection(TKXBand& cross, TKXBand& band, int32_t x) {
    R.SetCurrentPage(&P);
    R.CurBand = &cross;
    R.CrossColumn = CrossColumnNo;
    cross.LineNo = band.LineNo;
    cross.LineThroughNo = band.LineThroughNo;
    if (cross.BandType == kxbtCrossData) cross.AggregateSourceBand = &band;
    for (TKXView* view : cross.Objects) {
        if (R.Terminated) break;
        if (std::find(band.Objects.begin(), band.Objects.end(), view) == band.Objects.end()) continue;
        const int32_t left = view->mmLeft, top = view->mmTop;
        try {
            PlaceIntersectionObject(*view, band, x);
        } catch (const std::exception& e) {
            R.SetBuildError(e, view);
        }
        view->mmLeft = left;
        view->mmTop = top;
        if (R.ErrorFlag) break;
    }
}

// Placed in the final pass only; a first pass runs the object's event and places nothing.
void TKXPageEngine::PlaceIntersectionObject(TKXView& view, TKXBand& band, int32_t x) {
    R.SetCurrentObject(&view);
    auto* reportView = dynamic_cast<TKXReportView*>(&view);
    auto* memo = dynamic_cast<TKXCustomMemoView*>(&view);
    const bool split = memo && memo->SplitMode == 2;
    const TKXOwnPrintScope ownPrint(view);
    if (!R.FinalPass()) {
        if (reportView && !split && !reportView->FilledCopy && reportView->OnBeforePrint)
            reportView->OnBeforePrint(reportView);
        if (reportView && view.Visible) KeepExtent(band.mmTop + P.ObjectOffsetY + view.mmTop, view.mmHeight);
        return;
    }
    if (FCrossSpace >= 0) {
        PlaceIntersectionPart(view, band, x);
        return;
    }
    view.mmLeft = x + P.ObjectOffsetX + view.mmLeft;
    view.mmTop = band.mmTop + P.ObjectOffsetY + view.mmTop;
    if (reportView) reportView->PlaceOnEndPage(PlacingStream());
    if (memo && !split && !R.Hooks.empty()) P.NotifyHooks();
}

// A cell beside a part of a row that splits (its top relative to the part): cut at the part's
// foot, a memo shows the lines that fit there, as the row's own memos do; a cell lying below the
// foot waits. What is left goes on in the row's next parts.
void TKXPageEngine::PlaceIntersectionPart(TKXView& view, TKXBand& band, int32_t x) {
    auto* memo = view.Visible ? dynamic_cast<TKXCustomMemoView*>(&view) : nullptr;
    CrossRest rest{&view, x, R.CurPageNo - FCrossStartPage, 0, view.mmHeight, {}};
    if (view.mmTop >= FCrossSpace) {
        rest.Top = view.mmTop - FCrossSpace;
        if (memo) {
            // Filled now, for this column.
            memo->CalcHeight();
            memo->SplitMode = 0;
            rest.Lines = memo->ExpandedLines().Text();
        }
        FCrossRests.push_back(std::move(rest));
        return;
    }
    const int32_t height = view.mmHeight;
    const bool cut = view.mmTop + view.mmHeight > FCrossSpace;
    if (cut) {
        view.mmHeight = FCrossSpace - view.mmTop;
        if (memo) {
            memo->CalcHeight();
            memo->SplitMode = 2;
        }
    }
    view.mmLeft = x + P.ObjectOffsetX + view.mmLeft;
    view.mmTop = band.mmTop + P.ObjectOffsetY + view.mmTop;
    if (auto* reportView = dynamic_cast<TKXReportView*>(&view)) reportView->PlaceOnEndPage(PlacingStream());
    view.mmHeight = height;
    if (memo && !cut && !R.Hooks.empty()) P.NotifyHooks();
    if (!memo || !cut || memo->RemainHeight() <= 0) return;
    rest.Height = memo->RemainHeight();
    rest.Lines = memo->ExpandedLines().Text();
    FCrossRests.push_back(std::move(rest));
}

// The cells' rests at the top of the row's next part (a cell that lay below the last part's
// foot where it comes up), on the sheet of their column.
void TKXPageEngine::PlaceCrossRests(TKXBand& band, int32_t space) {
    if (FCrossRests.empty()) return;
    std::vector<CrossRest> rests;
    rests.swap(FCrossRests);
    const int page = R.CurPageNo;
    for (CrossRest& rest : rests) {
        if (rest.Top >= space) {
            rest.Top -= space;
            FCrossRests.push_back(std::move(rest));
            continue;
        }
        if (R.Terminated || R.ErrorFlag) break;
        TKXView& view = *rest.View;
        auto* memo = dynamic_cast<TKXCustomMemoView*>(&view);
        R.CurPageNo = page;
        FCrossStartPage = page;
        for (int sheet = 0; sheet < rest.Sheet; ++sheet)
            StartCrossSheet(band);
        R.SetCurrentPage(&P);
        R.CurBand = dynamic_cast<TKXBand*>(view.ParentBand);
        R.SetCurrentObject(&view);
        const int32_t left = view.mmLeft, top = view.mmTop, height = view.mmHeight;
        const bool cut = rest.Top + rest.Height > space;
        view.mmLeft = rest.X + P.ObjectOffsetX + left;
        view.mmTop = band.mmTop + P.ObjectOffsetY + rest.Top;
        view.mmHeight = std::min(rest.Height, space - rest.Top);
        if (memo) {
            memo->ExpandedLines().SetText(rest.Lines);
            memo->SplitMode = 2;
        }
        try {
            if (auto* reportView = dynamic_cast<TKXReportView*>(&view)) reportView->PlaceOnEndPage(PlacingStream());
        } catch (const std::exception& e) {
            R.SetBuildError(e, &view);
        }
        view.mmLeft = left;
        view.mmTop = top;
        view.mmHeight = height;
        if (memo && cut && memo->RemainHeight() > 0) {
            rest.Top = 0;
            rest.Height = memo->RemainHeight();
            rest.Lines = memo->ExpandedLines().Text();
            FCrossRests.push_back(std::move(rest));
        }
    }
    R.CurPageNo = page;
}

bool TKXPageEngine::CrossOverflow(TKXBand& band, int32_t width, bool move, int32_t& x) {
    if (UsableWidth() >= x + width) return true;
    if (!move) return false;
    if (TKXBand* data = FirstBandOfType(kxbtCrossData)) data->CurrentColumn = 1;
    CrossNewSheet = true;
    band.CrossOffset += x;
    x = 0;
    StartCrossSheet(band);
    TKXBand* header = FirstBandOfType(kxbtCrossHeader);
    if (header && header->GetBandFlag(kxflReprintOnNewPage)) {
        PrintCrossIntersection(*header, band, 0);
        x = header->mmWidth;
    }
    return false;
}

// The next sheet to the right of the current one; made, with its overlay and page header,
// when it does not exist yet.
void TKXPageEngine::StartCrossSheet(TKXBand& band) {
    ++R.CurPageNo;
    if (TargetPages().Pages(R.CurPageNo)) return;
    AddPreparedPage();
    if (!(R.ThreadPrepareReport && R.WorkingPreview)) R.ReportProgress(R.CurPageNo, false);
    ClearRepeatedValues();
    const int32_t y = CurY;
    const bool nested = NestedBand;
    NestedBand = true;
    ShowBandIfAllowed(Band(kxbtOverlay));
    CurY = 0;
    TKXBand* header = Band(kxbtPageHeader);
    if (header && header != &band && (FCrossStartPage > 0 || header->GetBandFlag(kxflPrintOnFirstPage)))
        ShowBandIfAllowed(header);
    NestedBand = nested;
    CurY = y;
}
