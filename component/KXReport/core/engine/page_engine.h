#pragma once
// The page engine: turns one report page into prepared pages. Before a pass it links the
// page's objects to the bands they lie on and the bands to one another (band lists by type,
// data headers and footers, groups, master and detail levels, aggregate slots); while the
// page forms it walks the bands in their fixed order over the datasets of the data bands,
// prints each band (fit tests, keep rules, stretching, splitting over pages, columns) and
// writes the placed objects into the report's prepared pages.
//
// Lengths are thousandths of a millimetre; positions are inside the page margins.
#include "core/pages/band_view.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "platform/rtl/streams.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class TKXCalcMemoView;

// Where blank rows are asked for: after a band's last record, before a break at a record, or
// at a group change (where they may fill the sheet and go on on the next one).
enum class KXBlankCall { AfterLast, AtRecord, GroupChange };
class TMemoryStream;

// One list per band type (kxbtReportTitle to kxbtChild) and one for the band of free objects.
constexpr int KXBandListCount = 18;
constexpr int KXFreeObjectsList = 17;
// Pages started one after the other with nothing printed on them before the build gives up:
// a band that can never fit must not fill the disk with empty pages.
constexpr int KXMaxEmptyPages = 3;

// Reads the placed-object records of a nested or kept stream from its start (a type byte, the
// class name after 100, the record; a byte above 100 ends them) as prepared objects on `page`;
// hands back the objects read, in order, and in `starts`, when given, where each one's record
// starts in the stream.
std::vector<TKXView*> KXReadPlacedObjects(TStream& stream, TKXViewPage& page,
                                          std::vector<int64_t>* starts = nullptr);

// What an object's own OnBeforePrint changes on it (its text, font, colour, visibility, flags,
// width) lasts for that printing only: the object goes back to what it was when the printing
// ends, so that the next printing, in this pass or the next, starts from the same object. What
// the script sets on other objects stays.
class TKXOwnPrintScope {
  public:
    explicit TKXOwnPrintScope(TKXView& view);
    ~TKXOwnPrintScope();
    TKXOwnPrintScope(const TKXOwnPrintScope&) = delete;
    TKXOwnPrintScope& operator=(const TKXOwnPrintScope&) = delete;

  private:
    struct Saved;
    std::unique_ptr<Saved> FSaved;
};

class TKXPageEngine {
  public:
    TKXPageEngine(TKXReport& report, TKXReportPage& page);
    ~TKXPageEngine();
    TKXPageEngine(const TKXPageEngine&) = delete;
    TKXPageEngine& operator=(const TKXPageEngine&) = delete;

    // --- preparation and linking (band_linking.cpp) ---
    void PrepareObjects();
    void PrepareCalcMemos();
    // Ends a pass that another follows: the links stay for it.
    void EndPass();
    void UnprepareObjects();

    // --- page formation (page_formation.cpp) ---
    void FormPage();
    void NewPage();
    void NewColumn(TKXBand* band);
    void EndPage(bool last);
    // Centres the objects of prepared page `index` between the margins (AutoHCenter,
    // AutoVCenter); the build driver centres the last page after the build.
    void Centre(int index);
    // Lengths of the page: usable height down to the page footer, usable width.
    int32_t PageBottomLimit() const;
    int32_t UsableWidth() const;

    // --- printing one band (band_printing.cpp) ---
    void ShowBandIfAllowed(TKXBand* band);
    // The first band of that name, ignoring case, searching the lists in type order; printed
    // without asking OnBeforePrintBand. Null when there is none.
    TKXBand* ShowBandByName(const AnsiString& name);
    void ShowBand(TKXBand& band);
    bool NeedsNewPage(TKXBand& band, int32_t top, int32_t height, bool allowColumnSwitch);
    void BreakBand(TKXBand& band);

    // --- build state ---
    const std::vector<TKXBand*>& BandList(int type) const { return FBands[size_t(type)]; }
    TKXBand* FirstBandOfType(int type) const;
    int32_t CurX = 0, CurY = 0, OriginX = 0;
    int32_t BottomLimit = 0, ColumnTop = 0;
    int32_t PageColumn = 0, PageColumnWidth = 0;
    int32_t LevelCount = 0, RecordNo = 1, CrossColumnNo = 1;
    int32_t OutlineBase = 0, OutlineLevel = 0;
    TKXBand* LastBand = nullptr;
    bool NestedBand = false, EndPhase = false, InBreak = false, JustStarted = false;
    // The column footer of the page column being filled has printed: it prints once per column.
    bool ColumnFooterPrinted = false;
    // A header that breaks prints itself on the new sheet: HeaderOverflow leaves both headers
    // to it, ColumnHeaderOverflow only the column header.
    bool HeaderOverflow = false, ColumnHeaderOverflow = false;
    int StartPageIndex = 0;
    // Sub-report pages: the engine of the page holding the sub-report object, and for a
    // stretcheable sub-report the stream its output goes to instead of a prepared page.
    TKXPageEngine* Host = nullptr;
    TMemoryStream* NestedStream = nullptr;
    // Outline entries go into the prepared page as objects (pages merged later) instead of
    // straight into the outline list.
    bool OutlineAsObjects = false;
    // Where the page's output goes: the report's prepared pages, or a fixed sub-report's own.
    TKXEndPages& TargetPages() const { return FOwnPages ? *FOwnPages : R.EndPages(); }

  private:
    TKXReport& R;
    TKXReportPage& P;
    std::array<std::vector<TKXBand*>, KXBandListCount> FBands;
    std::unique_ptr<TKXBand> FFreeBand;
    std::vector<std::unique_ptr<TKXBand>> FHiddenFooters;
    // The calc memos that count this page's records: the page's own first, then those of the
    // pages holding it as a sub-report, which count the sub-report's records too.
    std::vector<TKXCalcMemoView*> FCalcMemos;
    size_t FOwnCalcMemos = 0;
    // A band's aggregate slots as their keys read (cross-tab column, kind, expression, flags,
    // condition), worked out once for each list of names rather than at every record.
    struct AggregateSlot {
        int Index = 0;
        bool HasColumn = false;
        AnsiString Column;
        char Kind = 0;
        AnsiString Expression;
        int Flags = 0;
        AnsiString Condition;
    };
    struct SlotPlan {
        uint64_t Revision = 0;
        std::vector<AggregateSlot> Slots;
    };
    std::unordered_map<const TKXVariables*, std::shared_ptr<const SlotPlan>> FSlotPlans;
    const TKXVariables* FLastPlanOwner = nullptr;
    std::shared_ptr<const SlotPlan> FLastPlan;
    std::shared_ptr<const SlotPlan> PlanOfSlots(const TKXVariables& aggregates);
    // The engine of the page holding this one as a sub-report of any kind.
    TKXPageEngine* FParent = nullptr;
    // Objects of stretched bands that move down with (ShiftWith) or take the geometry of
    // (StretchWith) a stretched object of their band, and how much each such target grew
    // when its band was last measured.
    struct FollowLinks {
        TKXView* Shift = nullptr;
        TKXView* Stretch = nullptr;
    };
    std::unordered_map<const TKXView*, FollowLinks> FFollow;
    std::unordered_map<const TKXView*, int32_t> FGrowth;
    std::vector<TKXBand*> FPending;
    // The data bands printing their records, outermost first: their lists go on past a break;
    // and the data headers printed in their bands' runs.
    std::vector<TKXBand*> FRunning, FShownHeaders;
    // The data bands past their last record, printing the footers that end their lists.
    std::vector<TKXBand*> FEndedRuns;
    int FEmptyPages = 0;
    bool FLinked = false; // linked by a pass whose links the final pass keeps
    // Where linking put the page's objects: a pass that another follows puts them back there.
    struct LinkedGeometry {
        TKXView* View;
        int32_t Left, Top, Width, Height;
    };
    std::vector<LinkedGeometry> FLinkedGeometry;
    bool FPlaced = false; // a band printed on the page outside its break
    bool CrossNewSheet = false;
    int FCrossStartPage = 0;
    // While a row splits, the room of the part its cross-tab cells print beside (-1 otherwise),
    // and what of each column's cells that part did not hold: it goes on in the row's next
    // parts, as the row's own objects do.
    struct CrossRest {
        TKXView* View;
        int32_t X;
        int Sheet;          // cross sheets right of the part's page
        int32_t Top, Height; // below the top of the next part
        AnsiString Lines;   // a memo's lines not printed yet
    };
    int32_t FCrossSpace = -1;
    std::vector<CrossRest> FCrossRests;
    std::vector<std::pair<TKXView*, std::unique_ptr<TKXPageEngine>>> FSubEngines;
    int FDepth = 0;
    std::vector<std::pair<TKXView*, std::unique_ptr<TKXPageEngine>>> FFixed;
    std::unique_ptr<TKXEndPages> FOwnPages;
    // Where a child sub-report's output starts on each sheet and page column the host started
    // for it: below the host's headers.
    std::map<std::pair<int, int>, int32_t> FSheetStartY;
    // Set when the child sub-reports of the band printed last went on past its sheet, page column
    // or band column.
    bool FSubReportsMoved = false;
    // A child sub-report's page column on its host's sheet, and the host band it prints in.
    int FHostColumn = 0;
    // The band column of the host's band columns (down or across) the rows print in.
    int FHostBandColumn = 1;
    TKXBand* FHostBand = nullptr;
    // The foot of the host band (its stretched height) where the child sub-report starts, until
    // the sub-report leaves that sheet, page column or band column.
    int32_t FHostBandFoot = 0;
    // Where the sub-report's part on the host's present band column or sheet starts.
    int32_t FHostPartTop = 0;
    // Set when the host's break put a region kept together above where the rows go on.
    bool FBelowMovedRegion = false;
    // While the child sub-reports of a band that split print: where its last part ends, on the
    // sheet or page column the build has reached.
    int32_t FSplitFoot = 0;
    // Keep regions.
    int FKeepLevel = 0;
    int FKeepPage = -1;
    int64_t FKeepPosition = 0;
    // Where the kept region started, across and down: it moves to where the build goes on.
    int32_t FKeepOriginX = 0, FKeepOriginY = 0;
    std::unique_ptr<TMemoryStream> FKept;
    std::vector<AnsiString> FKeptOutline;
    // Group and data headers printed inside the kept region: they move with it.
    std::vector<TKXBand*> FKeptHeaders;
    // A pass that places no objects keeps where they would lie, so that a kept region moves by
    // as much as it does when its objects are placed; the part cut at a break goes to the cut
    // list.
    struct KeptExtent {
        int32_t Top, Height;
        bool MaySplit = false; // a band's whole height, of a band that may split
        // A band's whole print: the band, where across it printed (its band column) and where
        // the objects it placed end in the region's stream (the print before it ends earlier).
        // An object's extent (Band null) belongs to the band print recorded after it.
        TKXBand* Band = nullptr;
        int32_t Left = 0;
        int64_t End = 0;
    };
    std::vector<KeptExtent> FKeptExtents, FCutExtents;
    // While a pasted region breaks on: the bands with prints in the rows that go on past the
    // break (the region is no longer kept then).
    std::vector<const TKXBand*> FPastedGoingOn;
    // Set while a break's new sheet waits for the reprinted headers before the kept region.
    bool FHoldKept = false;
    // Set while a break goes on to a new sheet past the page columns left on this one.
    bool FSkipPageColumns = false;
    // Down band columns, the run of records that a kept region holds: where the run starts once
    // pasted, and the band column it reached there and the foot of the ones before it; WentOn
    // when the run went on in a further column or page. Reached is the band column the run had
    // reached where it was printed, Left the left of its band column 1 there.
    struct KeptRun {
        TKXBand* Columns = nullptr;
        int32_t Top = 0;
        int Column = 1;
        int32_t Foot = 0;
        bool WentOn = false;
        int Reached = 1;
        int32_t Left = 0;
    };
    // Down band columns, the run of records that a kept region holds when the list asks for a new
    // sheet itself (StartListPage), its top taken from the region's top: the records after it go
    // on in its band columns where it lands.
    KeptRun FListRun;

    // Linking steps.
    void LinkObjects();
    void BindDataset(TKXBand& band, const AnsiString& name);
    void OpenDataset(TKXBand& band);
    void TakeObjects(TKXBand& band);
    void LinkFollowers(TKXBand& band);
    void LinkHeadersAndFooters();
    void LinkGroups();
    void LinkDataLevels();
    void RegisterAggregates();
    void StartBandRuns();
    void StartAggregateSlots();
    void CollectAggregates(TKXBand& source, TKXBand& band);
    void BindFields();

    // Band printing steps.
    void DrawBand(TKXBand& band);
    void PrintChild(TKXBand& band);
    bool HiddenAsEmpty(TKXBand& band);
    bool ApplyKeepRules(TKXBand& band, int32_t own);
    void LetGoOfTallRegion(TKXBand& band);
    int32_t FreshPageTop() const;
    int32_t FreshPageTop(const TKXBand& band) const;
    int32_t ReprintedAboveRegion(const TKXBand& band) const;
    int32_t ChainHeight(TKXBand* band) const;
    int32_t GroupKeepHeight(TKXBand* group) const;
    void AlignToBottom(TKXBand& band);
    int32_t StretchHeight(TKXBand& band);
    int32_t MeasureCrossHeight(TKXBand& band);
    void SetStretchedHeights(TKXBand& band);
    // Moves `view` with its shift-with target's growth, or gives it its stretch-with
    // target's top and height.
    void FollowTarget(TKXView& view);
    void SeeBand(TKXBand& band);
    void PlaceObjects(TKXBand& band, bool onlyThisPart);
    // `places`: PlacesObjects(band), the same for every object of the band.
    void PlaceObject(TKXBand& band, TKXView& view, bool places);
    void FillWithoutPlacing(TKXBand& band, TKXView& view);
    void SplitBand(TKXBand& band, bool breakFirst);
    void NextBandColumn(TKXBand& band);
    void MoveToNextBandColumn(TKXBand& band);
    // The band printing its band columns down (column by column) in whose column `band`
    // prints: the band itself, or the record band whose child chain holds it; null otherwise.
    TKXBand* DownColumnsOf(TKXBand& band) const;
    // What of `band` is left at the foot of a band column goes on at the top of the next one;
    // false in the last column (or outside band columns), where a break takes it on.
    bool GoOnInNextBandColumn(TKXBand& band);
    void ReprintColumnHeaders(TKXBand& band);
    void Accumulate(TKXBand& band);
    void AccumulateSlots(TKXBand& band);
    void ResetAggregates(TKXBand& band);
    bool PlacesObjects(const TKXBand& band) const;
    void ClearRepeatedValues();
    // `inBand`: a band's entry, which a kept region holds back (the page's own entry it does not).
    void WriteOutline(const AnsiString& text, int32_t top, int level, bool inBand);
    void WriteBandOutline(TKXBand& band);
    int32_t Reserve() const;

    // Cross-tab columns (cross_tab.cpp).
    void LinkCrossBands();
    void TakeCrossObjects(TKXBand& band);
    void BindCrossDatasets();
    void PrintCrossColumns(TKXBand& band);
    void PrintCrossPart(TKXBand& band, int32_t shift, int32_t space, bool goesOn);
    void PlaceCrossRests(TKXBand& band, int32_t space);
    void PrintCrossData(TKXBand& band, TKXBand& data, int32_t& x);
    void PrintCrossIntersection(TKXBand& cross, TKXBand& band, int32_t x);
    void PlaceIntersectionObject(TKXView& view, TKXBand& band, int32_t x);
    void PlaceIntersectionPart(TKXView& view, TKXBand& band, int32_t x);
    bool CrossOverflow(TKXBand& band, int32_t width, bool move, int32_t& x);
    void StartCrossSheet(TKXBand& band);

    // Sub-reports inside bands (subreports.cpp).
    void PrepareSubReports(int depth);
    void PrepareSubReportsAgain();
    TKXPageEngine* SubEngine(TKXView* subReport) const;
    void TakeOnPageSize(TKXReportPage& page) const;
    int32_t BuildStretcheableSubReports(TKXBand& band);
    // Where a band that split printed its first part (sheet, page column, left, top): its child
    // sub-reports start there, beside it, and go on over the sheets its parts took.
    struct SplitStart {
        int Page = 0, Column = 0;
        int32_t X = 0, Y = 0;
    };
    void PrintChildSubReports(TKXBand& band, const SplitStart* split = nullptr);
    // The band's cross-tab columns print beside it before its child sub-reports, which may take
    // the build on to another sheet.
    bool CrossColumnsFirst(const TKXBand& band) const {
        return band.Columns <= 1 && band.HasCrossObjects() && !band.SubReports.empty();
    }
    void NewSubReportPage();
    // The next page column, for a child sub-report that runs over this one.
    void NewSubReportColumn();
    void BuildFixedSubReports();
    // Puts the fixed sub-reports' pages for prepared page `index` onto it.
    void MergeFixedSubReports(int index);
    bool FixedSubReportHasPage(int index) const;

    // Page formation steps.
    void ShowDataLevel(TKXBand* master, TKXBandType type, int level);
    void PrintRecords(TKXBand& band, int level);
    void StartGroups(TKXBand& band, TKXBand* from);
    bool CheckGroupChange(TKXBand& band);
    void AppendBlankRows(TKXBand& band, int32_t reserve, KXBlankCall call);
    void MoveBlankRowsToNewSheet(TKXBand& band);
    void PrintBlankCopies(TKXBand& band, const std::function<bool()>& fits, bool countFirst);
    bool BlankCopyFits(TKXBand& band, int32_t reserve, int startPage);
    void FlushPending();
    TKXBand* ListGoingOn(const TKXBand* band) const;
    std::vector<TKXBand*> RepeatedDataHeaders(const TKXBand* band) const;
    void ReprintHeaders(TKXBand* band, bool printed = false);
    void StartListPage();
    void GoOnAfterBreak(TKXBand* band, bool printed = false);
    void PrintColumnFooter(bool last);
    void FootColumns();
    // In the first pass of a two-pass build the calc memos on `band` keep the total of the
    // group run that ends here, for the final pass to show where the band prints.
    void StoreGroupTotals(const TKXBand* band);
    void AddPreparedPage();
    void ShowTitleBands();
    int32_t FooterHeight(TKXBand* band) const;
    int32_t StretchedHeight(TKXBand* band);
    TKXBand* Band(int type) const { return FirstBandOfType(type); }

    // Keep regions.
    void BeginKeep();
    void EndKeep();
    void CutKept();
    // The run of records of `columns` (down band columns) held by the kept region: Columns null
    // when there is none (the run started above the region), Top its top from the region's top.
    KeptRun KeptRunOf(TKXBand* columns) const;
    // True when the region landed, all of it below where the build stood.
    bool PasteKept(bool moveDown, KeptRun* run = nullptr);
    // An object that a first pass does not place, inside a kept region.
    void KeepExtent(int32_t top, int32_t height) {
        if (FKeepLevel > 0) FKeptExtents.push_back({top, height});
    }
    // The whole height `height` of the print of `band`, placed at its top.
    void KeepBandExtent(TKXBand& band, int32_t height);
    // The band's print with its child sub-reports' rows on one band column or sheet, from `top`
    // down to `foot`.
    void KeepSubReportPart(TKXBand& band, int32_t top, int32_t foot);
    TMemoryStream& PageStream();
    // The stream an object is placed on: it finds the current page's stream at every read,
    // write and seek, because the object's script may start a new page (and the finished page
    // be compressed) while the object is being placed.
    TStream& PlacingStream() { return FPlacing; }
    class TCurrentPageStream : public TStream {
      public:
        explicit TCurrentPageStream(TKXPageEngine& engine) : FEngine(engine) {}
        int64_t Read(void* buffer, int64_t count) override;
        int64_t Write(const void* buffer, int64_t count) override;
        int64_t Seek(int64_t offset, TSeekOrigin origin) override;
        void SetSize(int64_t size) override;

      private:
        TKXPageEngine& FEngine;
    };
    TCurrentPageStream FPlacing{*this};
};
