// Preparing a page for a build pass: run-time state of its objects, the band each object lies
// on, the band lists by type, and the links the page engine follows between data bands and
// their headers, footers, groups and masters; then the aggregate slots the footers read.
#include "core/engine/page_engine.h"

#include "core/datasource/dictionary.h"
#include "core/expr/aggregate_splitter.h"
#include "core/objects/calc_memo_view.h"
#include "core/objects/memo_view.h"
#include "core/objects/subreport_view.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

#include <algorithm>

namespace {

bool ByTop(const TKXView* a, const TKXView* b) {
    return a->mmTop < b->mmTop;
}

// The kind field (the character 13 for MIN) follows the band name, which a cross-tab key
// precedes with a column field.
bool MinSlot(const AnsiString& key) {
    const size_t first = key.find('\x01');
    if (first == AnsiString::npos || first + 1 >= key.size()) return false;
    if (key[first + 1] == 13 && key.size() > first + 2 && key[first + 2] == '\x01') return true;
    const size_t second = key.find('\x01', first + 1);
    return second != AnsiString::npos && second + 2 < key.size() && key[second + 1] == 13 &&
           key[second + 2] == '\x01';
}

} // namespace

TKXPageEngine::TKXPageEngine(TKXReport& report, TKXReportPage& page) : R(report), P(page) {}

TKXPageEngine::~TKXPageEngine() = default;

TKXBand* TKXPageEngine::FirstBandOfType(int type) const {
    const auto& list = FBands[size_t(type)];
    return list.empty() ? nullptr : list.front();
}

// The final pass of a two-pass build forms the pages over the links the first pass made: its
// objects are prepared and its data bands' datasets opened again, and the run-time counters
// and aggregate slots start anew.
void TKXPageEngine::PrepareObjects() {
    const bool keepLinks = FLinked && R.DoublePass && R.FinalPassFlag;
    HeaderOverflow = ColumnHeaderOverflow = false;
    FCalcMemos.clear();
    LastBand = nullptr;
    R.PlaceEveryPass = false;
    R.Hooks.clear();
    for (TKXView* view : P.AllObjects()) {
        auto* reportView = dynamic_cast<TKXReportView*>(view);
        if (reportView && reportView->GetUseDoublePass()) R.PlaceEveryPass = true;
        if (reportView && reportView->GetWantHook()) R.Hooks.push_back(view);
        if (auto* memo = dynamic_cast<TKXCustomMemoView*>(view)) {
            if (memo->RepeatedOptions().MergeStretchedHeight) R.PlaceEveryPass = true;
            // The value a memo does not repeat is one of this pass's.
            memo->LastText.clear();
            memo->MergeText.clear();
        }
        if (auto* band = dynamic_cast<TKXBand*>(view)) {
            band->LastPrintPage = 0;
            if (keepLinks) OpenDataset(*band);
        } else if (!dynamic_cast<TKXSubReportView*>(view)) {
            view->Prepare();
        }
        if (auto* calc = dynamic_cast<TKXCalcMemoView*>(view)) FCalcMemos.push_back(calc);
    }
    FOwnCalcMemos = FCalcMemos.size();
    if (FParent)
        for (TKXCalcMemoView* calc : FParent->FCalcMemos)
            if (std::find(FCalcMemos.begin(), FCalcMemos.end(), calc) == FCalcMemos.end())
                FCalcMemos.push_back(calc);
    P.ObjectOffsetX = P.ObjectOffsetY = 0;
    RecordNo = 1;
    CrossColumnNo = 1;
    FPending.clear();
    FRunning.clear();
    FShownHeaders.clear();
    FEndedRuns.clear();
    FGrowth.clear();
    if (keepLinks) {
        StartBandRuns();
        PrepareSubReportsAgain();
        StartAggregateSlots();
        R.SetCurrentPage(&P);
        return;
    }
    for (auto& list : FBands)
        list.clear();
    FHiddenFooters.clear();
    FFollow.clear();
    FGrowth.clear();
    LinkObjects();
    PrepareSubReports(FDepth);
    P.SetColumnCount(P.ColumnCount());
    PageColumnWidth = (UsableWidth() - (P.ColumnCount() - 1) * P.ColumnGap) / std::max(1, P.ColumnCount());
    R.SetCurrentPage(&P);
    BindFields();
    RegisterAggregates();
    StartBandRuns();
    FLinked = true;
    FLinkedGeometry.clear();
    for (TKXView* view : P.AllObjects())
        FLinkedGeometry.push_back({view, view->mmLeft, view->mmTop, view->mmWidth, view->mmHeight});
}

namespace {

// What a band counts and remembers while a pass prints it. Every pass starts it anew, also the
// final pass that prints over the links of the pass before: it places every band where a pass
// of its own would.
void StartBandRun(TKXBand& band) {
    band.LineNo = band.LineThroughNo = 1;
    band.RowNo = band.AggregateCount = 0;
    band.CurrentColumn = 1;
    band.LastGroupValue = Variant();
    band.RestartedGroup = nullptr;
    band.CrossOffset = band.CrossColumnCount = 0;
    band.LastPrintPage = band.GroupStartPage = 0;
    band.Reprinting = band.PrintedAgain = band.KeepStarted = false;
    band.Drawing = band.Splitting = false;
    band.ColumnOriginX = band.ColumnTopY = band.BandStartY = band.RowMaxY = 0;
    band.CalcHeight = band.MaxObjectBottom = 0;
    band.FirstOfKind = false;
}

} // namespace

// The first group header, and the first master band, skip their first KeepTogether: the mark
// goes when they first print, so each pass sets it again.
void TKXPageEngine::StartBandRuns() {
    for (const auto& list : FBands)
        for (TKXBand* band : list)
            StartBandRun(*band);
    for (const auto& footer : FHiddenFooters)
        StartBandRun(*footer);
    const auto& masters = FBands[kxbtMasterData];
    const auto& groups = FBands[kxbtGroupHeader];
    if (masters.empty()) return;
    masters.front()->FirstOfKind = true;
    if (!groups.empty()) groups.front()->FirstOfKind = true;
}

void TKXPageEngine::OpenDataset(TKXBand& band) {
    if (!band.Dataset) return;
    try {
        band.Dataset->Init();
    } catch (const Exception& e) {
        R.SetBuildError(e.Message(), &band);
    }
}

void TKXPageEngine::LinkObjects() {
    const TKXViewPage* page = &P;
    for (TKXView* view : P.AllObjects()) {
        view->ParentBand = nullptr;
        view->PreparedForm = true;
        // Objects listed with the page but not placed on it (a grid page's cell views, whose
        // placed copies print instead) lie on no band and print nowhere.
        view->Selected = !view->BandMark && view->Page() == page;
        if (auto* band = dynamic_cast<TKXBand*>(view)) band->ResetLinks();
    }
    LinkCrossBands();
    // Band types in order: where bands overlap, the band of the lower type takes the objects.
    for (int type = kxbtReportTitle; type <= kxbtChild; ++type)
        for (TKXView* view : P.AllObjects()) {
            auto* band = dynamic_cast<TKXBand*>(view);
            if (!band || band->IsCrossBand() || band->BandType != type) continue;
            FBands[band->BandType].push_back(band);
            band->Prepare();
            if (!R.Terminated) BindDataset(*band, band->DataSetName());
            TakeObjects(*band);
            TakeCrossObjects(*band);
            LinkFollowers(*band);
        }
    for (TKXView* view : P.AllObjects()) {
        const bool onCrossBand = view->ParentBand && static_cast<TKXBand*>(view->ParentBand)->IsCrossBand();
        if (!view->Selected || onCrossBand || dynamic_cast<TKXSubReportView*>(view)) continue;
        if (!FFreeBand) {
            FFreeBand = std::make_unique<TKXBand>();
            FFreeBand->BandType = kxbtNone;
            FFreeBand->mmTop = 0;
            // Not one of the page's objects: the engine owns it for the pass.
            FFreeBand->ResetLinks();
        }
        FFreeBand->Objects.push_back(view);
        view->ParentBand = FFreeBand.get();
        view->Selected = false;
    }
    FBands[KXFreeObjectsList].clear();
    if (FFreeBand) FBands[KXFreeObjectsList].push_back(FFreeBand.get());
    for (auto& list : FBands)
        std::stable_sort(list.begin(), list.end(), ByTop);
    for (int type = 0; type < kxbtNone; ++type)
        for (TKXBand* band : FBands[size_t(type)])
            band->ChildBandRef = dynamic_cast<TKXBandChild*>(P.FindObject(band->ChildBand()));
    LinkHeadersAndFooters();
    LinkGroups();
    LinkDataLevels();
    BindCrossDatasets();
    R.CollectingAggregatesFlag = false;
}

// A count names a dataset of that many empty records, owned by the band; a name binds the
// report's data source, initialised, with the band's own record range applied to it.
void TKXPageEngine::BindDataset(TKXBand& band, const AnsiString& name) {
    R.CurBand = &band;
    if (name.empty() || band.Dataset) return;
    if (band.DataSetIsCount) {
        band.OwnDataset = std::make_unique<TKXUserDataset>();
        band.OwnDataset->SetRangeEnd(kxreCount);
        band.OwnDataset->SetRangeEndCount(std::max(0, std::atoi(name.c_str())));
        band.Dataset = band.OwnDataset.get();
        return;
    }
    // The name may be a dataset alias of the dictionary.
    band.Dataset = R.FindDataset(R.Dictionary().GetRealDataSetName(name));
    if (!band.Dataset) return;
    TKXDataset& data = *band.Dataset;
    band.SavedRangeBegin = data.RangeBegin();
    band.SavedRangeEnd = data.RangeEnd();
    band.SavedRangeEndCount = data.RangeEndCount();
    band.RangeApplied = true;
    if (band.RangeBegin != kxrbDefault) data.SetRangeBegin(band.RangeBegin);
    if (band.RangeEnd != kxreDefault) data.SetRangeEnd(band.RangeEnd);
    if (band.RangeEndCount() > 0) data.SetRangeEndCount(band.RangeEndCount());
    OpenDataset(band);
}

void TKXPageEngine::TakeObjects(TKXBand& band) {
    for (TKXView* view : P.AllObjects()) {
        if (!view->Selected || view->ParentBand || !KXLiesOnBand(*view, band)) continue;
        auto* reportView = dynamic_cast<TKXReportView*>(view);
        if (reportView && !band.GetStretched()) reportView->SetStretched(false);
        auto* sub = dynamic_cast<TKXSubReportView*>(view);
        if (sub && (sub->SubReportType == kxstFixed || !sub->GetPage())) continue;
        view->mmTop -= band.mmTop;
        view->ParentBand = &band;
        view->Selected = false;
        band.Objects.push_back(view);
        if (sub) band.SubReports.push_back(view);
    }
}

// On a stretched band, the ShiftWith and StretchWith names of its objects name stretched
// objects of the same band; any other name links nothing.
void TKXPageEngine::LinkFollowers(TKXBand& band) {
    if (!band.GetStretched()) return;
    auto target = [&](const AnsiString& name) -> TKXView* {
        if (name.empty()) return nullptr;
        for (TKXView* view : band.Objects) {
            auto* stretchable = dynamic_cast<TKXStretcheableView*>(view);
            if (stretchable && stretchable->GetStretched() && AnsiSameText(view->Name(), name)) return view;
        }
        return nullptr;
    };
    for (TKXView* view : band.Objects) {
        auto* reportView = dynamic_cast<TKXReportView*>(view);
        if (!reportView) continue;
        FollowLinks links{target(reportView->ShiftWith()), target(reportView->StretchWith())};
        if (links.Shift == view) links.Shift = nullptr;
        if (links.Stretch == view) links.Stretch = nullptr;
        if (links.Shift || links.Stretch) FFollow[view] = links;
    }
}

void TKXPageEngine::LinkHeadersAndFooters() {
    std::vector<TKXBand*> data = FBands[kxbtMasterData];
    data.insert(data.end(), FBands[kxbtDetailData].begin(), FBands[kxbtDetailData].end());
    std::stable_sort(data.begin(), data.end(), ByTop);
    auto named = [&](const AnsiString& name) -> TKXBand* {
        if (name.empty()) return nullptr;
        for (TKXBand* band : data)
            if (AnsiSameText(band->Name(), name)) return band;
        return nullptr;
    };
    for (TKXBand* header : FBands[kxbtHeader]) {
        if (header->OwnerBand) continue;
        TKXBand* owner = named(header->DataBandName());
        if (!owner)
            for (TKXBand* band : data)
                if (!band->HeaderBand && band->mmTop >= header->mmTop + header->mmHeight) {
                    owner = band;
                    break;
                }
        if (!owner) continue;
        owner->HeaderBand = header;
        header->OwnerBand = owner;
    }
    for (TKXBand* footer : FBands[kxbtFooter]) {
        if (footer->OwnerBand) continue;
        TKXBand* owner = named(footer->DataBandName());
        if (!owner)
            for (auto it = data.rbegin(); it != data.rend(); ++it)
                if (!(*it)->FooterBand && (*it)->mmTop + (*it)->mmHeight <= footer->mmTop) {
                    owner = *it;
                    break;
                }
        if (!owner) continue;
        owner->FooterBand = footer;
        footer->OwnerBand = owner;
    }
}

void TKXPageEngine::LinkGroups() {
    auto& headers = FBands[kxbtGroupHeader];
    auto& footers = FBands[kxbtGroupFooter];
    size_t next = 0;
    for (auto it = footers.rbegin(); it != footers.rend(); ++it) {
        TKXBand* footer = *it;
        TKXBand* header = nullptr;
        if (!footer->MasterBandName().empty())
            header = dynamic_cast<TKXBand*>(P.FindObject(footer->MasterBandName()));
        while (!header && next < headers.size()) {
            if (!headers[next]->FooterBand) header = headers[next];
            ++next;
        }
        if (header && !footer->MasterBandName().empty()) ++next;
        if (!header || header->FooterBand) continue;
        header->FooterBand = footer;
        footer->HeaderBand = header;
    }
    if (FBands[kxbtMasterData].empty()) return;
    for (size_t i = 0; i < headers.size(); ++i) {
        TKXBand* header = headers[i];
        header->Level = int32_t(i);
        header->FirstOfKind = i == 0;
        if (!header->FooterBand) {
            // A group without a footer still runs its footer steps; they print nothing.
            auto hidden = std::make_unique<TKXBandGroupFooter>();
            hidden->Visible = false;
            hidden->mmHeight = 0;
            hidden->ResetLinks();
            hidden->HeaderBand = header;
            header->FooterBand = hidden.get();
            FHiddenFooters.push_back(std::move(hidden));
        }
        TKXBand* data = dynamic_cast<TKXBand*>(P.FindObject(header->MasterBandName()));
        if (!data || data->BandType != kxbtMasterData) data = FBands[kxbtMasterData].front();
        header->OwnerBand = data;
        if (!data->FirstGroup) {
            data->FirstGroup = header;
        } else {
            data->LastGroup->NextGroup = header;
            header->PrevGroup = data->LastGroup;
        }
        data->LastGroup = header;
    }
}

// The level count is the number of master bands raised to the deepest detail level: a master,
// a detail and a sub-detail give 3, so that every record loop knows whether details follow.
void TKXPageEngine::LinkDataLevels() {
    const auto& masters = FBands[kxbtMasterData];
    LevelCount = int32_t(masters.size());
    for (size_t i = 0; i < masters.size(); ++i) {
        masters[i]->Level = 1;
        masters[i]->MasterBand = nullptr;
        masters[i]->FirstOfKind = i == 0;
    }
    // Details may name details; resolve in top order until nothing changes.
    const auto& details = FBands[kxbtDetailData];
    for (TKXBand* detail : details) {
        auto* master = dynamic_cast<TKXBand*>(P.FindObject(detail->MasterBandName()));
        if (!master || master == detail || !master->IsDataBand())
            master = masters.empty() ? nullptr : masters.front();
        detail->MasterBand = master;
    }
    for (size_t round = 0; round < details.size(); ++round)
        for (TKXBand* detail : details) {
            detail->Level = detail->MasterBand ? detail->MasterBand->Level + 1 : 2;
            LevelCount = std::max(LevelCount, detail->Level);
        }
}

// A memo whose text is one bracketed name binds to the field it names: a field alias of the
// dictionary, a field of a named data source, or a field of its band's data source.
void TKXPageEngine::BindFields() {
    for (TKXView* view : P.AllObjects()) {
        if (view->BandMark) continue;
        view->DataFieldDataset = nullptr;
        view->DataFieldName.clear();
        view->BlobField = false;
        if (view->Memo().Count() == 0) continue;
        const AnsiString text = view->Memo().Text();
        const size_t close = text.rfind(']');
        auto* stretchable = dynamic_cast<TKXStretcheableView*>(view);
        if (text.size() <= 2 || text[0] != '[' || close == AnsiString::npos) continue;
        if (stretchable && stretchable->GetTextOnly()) continue;
        const AnsiString inner = text.substr(1, close - 1);
        R.CurBand = static_cast<TKXBand*>(view->ParentBand);
        TKXDictionary& dictionary = R.Dictionary();
        // The dictionary caches every field a name resolves to, whether it is known by an
        // alias, by its data source's name or as a field of the band's data source.
        const TKXCacheItem* field = dictionary.IsName(inner) ? dictionary.FindFieldCache(inner) : nullptr;
        if (!field || !field->DataSet || field->Text.empty()) continue;
        view->DataFieldDataset = field->DataSet;
        view->DataFieldName = field->Text;
        view->BlobField = field->DataSet->IsBlobField(field->Text);
    }
    R.CurBand = nullptr;
}

// The footers, and the summary, get the slots of the aggregates their memos show. A total in
// the summary is what users put there most, so the summary collects too: its slots belong to
// the data band like a data footer's and are never reset, so they run over the whole report.
void TKXPageEngine::RegisterAggregates() {
    R.CollectingAggregatesFlag = true;
    struct Clear {
        TKXReport& R;
        ~Clear() {
            R.CollectingAggregatesFlag = false;
            R.AggregateBandRef = nullptr;
            R.CurBand = nullptr;
        }
    } clear{R};
    static constexpr int Types[] = {kxbtPageFooter, kxbtColumnFooter, kxbtFooter, kxbtGroupFooter,
                                    kxbtReportSummary};
    try {
        for (int dataType : {kxbtMasterData, kxbtDetailData})
            for (TKXBand* data : FBands[size_t(dataType)]) {
                R.AggregateBandRef = data;
                for (int type : Types)
                    for (TKXBand* band : FBands[size_t(type)])
                        for (TKXBand* link = band; link; link = link->ChildBandRef)
                            CollectAggregates(*data, *link);
            }
    } catch (const std::exception&) {
        // A layout whose aggregate cannot be read builds without the remaining slots.
    }
    StartAggregateSlots();
}

// Slots start as a reset leaves them: a MIN of the first group must not read the 0 the slot was
// made with, and a pass must not go on from the totals of the pass before.
void TKXPageEngine::StartAggregateSlots() {
    for (int dataType : {kxbtMasterData, kxbtDetailData})
        for (TKXBand* data : FBands[size_t(dataType)]) {
            TKXVariables& aggregates = data->Aggregates();
            for (int i = 0; i < aggregates.Count(); ++i)
                aggregates.SetValueAt(i, MinSlot(aggregates.NameAt(i)) ? Variant(1E300) : Variant(0));
            data->AggregateCount = 0;
        }
}

void TKXPageEngine::CollectAggregates(TKXBand&, TKXBand& band) {
    R.CurBand = &band;
    TStringList calls;
    TAggregateFunctionsSplitter splitter(&calls, nullptr);
    for (TKXView* view : band.Objects)
        if (dynamic_cast<TKXCustomMemoView*>(view) && !dynamic_cast<TKXCalcMemoView*>(view))
            splitter.SplitMemo(view->Memo());
    for (int i = 0; i < calls.Count(); ++i)
        R.Calc(calls.Strings(i));
}

void TKXPageEngine::PrepareCalcMemos() {
    R.SetCurrentPage(&P);
    // The host pages' memos are prepared by their own pages, whose bands they reset with.
    for (size_t i = 0; i < FOwnCalcMemos; ++i)
        FCalcMemos[i]->PrepareForPass(P.FindObject(FCalcMemos[i]->CalcOptions().ResetGroupName));
    // The sub-report pages have no engine of their own in the build.
    for (auto& entry : FSubEngines)
        entry.second->PrepareCalcMemos();
    for (auto& entry : FFixed)
        entry.second->PrepareCalcMemos();
    R.SetCurrentPage(&P);
}

// After a pass that is not the final one the links stay, with the objects back where linking
// put them; the data bands' datasets close.
void TKXPageEngine::EndPass() {
    for (const LinkedGeometry& geometry : FLinkedGeometry) {
        geometry.View->mmLeft = geometry.Left;
        geometry.View->mmTop = geometry.Top;
        geometry.View->mmWidth = geometry.Width;
        geometry.View->mmHeight = geometry.Height;
    }
    for (auto& list : FBands)
        for (TKXBand* band : list)
            try {
                if (band->Dataset) band->Dataset->Exit();
                if (band->CrossDataset) band->CrossDataset->Exit();
            } catch (const std::exception&) {
            }
    for (auto& entry : FSubEngines)
        entry.second->EndPass();
    for (auto& entry : FFixed)
        entry.second->EndPass();
}

void TKXPageEngine::UnprepareObjects() {
    FLinked = false;
    for (auto& list : FBands)
        for (TKXBand* band : list) {
            try {
                band->Unprepare();
                if (band->Dataset && band->RangeApplied) {
                    band->Dataset->SetRangeBegin(band->SavedRangeBegin);
                    band->Dataset->SetRangeEnd(band->SavedRangeEnd);
                    band->Dataset->SetRangeEndCount(band->SavedRangeEndCount);
                }
                band->RangeApplied = false;
                if (band->Dataset) band->Dataset->Exit();
            } catch (const std::exception&) {
                // Unpreparing never stops the build's clean-up.
            }
            band->Dataset = nullptr;
            band->OwnDataset.reset();
        }
    for (TKXView* view : P.AllObjects()) {
        view->ParentBand = nullptr;
        view->PreparedForm = false;
        view->Selected = false;
        if (!view->BandMark) view->Unprepare();
    }
    for (auto& entry : FSubEngines)
        entry.second->UnprepareObjects();
    FSubEngines.clear();
    for (auto& entry : FFixed)
        entry.second->UnprepareObjects();
    FFixed.clear();
    for (auto& list : FBands)
        list.clear();
    FHiddenFooters.clear();
    FFreeBand.reset();
    FLinkedGeometry.clear();
}
