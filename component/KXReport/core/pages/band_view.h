#pragma once
// The bands: horizontal strips of a report page (vertical ones for the cross-tab bands) that
// the page engine prints once, per record or per group together with the objects lying on
// them. TKXCustomBandView holds what every band stores and how it looks in the designer; the
// 17 band classes only fix their band type, stored type code, base name and defaults.
#include "core/base/variables.h"
#include "core/datasource/dataset.h"
#include "core/expr/standard_functions.h"
#include "core/objects/report_view.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/object_list.h"

#include <memory>

enum TKXBandType : uint8_t {
    kxbtReportTitle,
    kxbtReportSummary,
    kxbtPageHeader,
    kxbtPageFooter,
    kxbtHeader,
    kxbtFooter,
    kxbtMasterData,
    kxbtDetailData,
    kxbtOverlay,
    kxbtColumnHeader,
    kxbtColumnFooter,
    kxbtGroupHeader,
    kxbtGroupFooter,
    kxbtCrossHeader,
    kxbtCrossData,
    kxbtCrossFooter,
    kxbtChild,
    kxbtNone,
};

// Bits of the band's third flags word.
enum : uint32_t {
    kxfl3KeepChild = 0x1,
    kxfl3KeepFooter = 0x2,
    kxfl3KeepTogether = 0x4,
    kxfl3AdjustColumns = 0x8,
    kxfl3CalcPriority = 0x10,
    kxfl3AppendBlankOnce = 0x20,
};

// Indexes of the column measures.
enum : int { kxcmColumnGap, kxcmColumnWidth, kxcmColumnOffset };

// Before each record of a data band; the handler may ask for the record to print again.
using TKXBeforePrintRecordEvent = std::function<void(TObject* sender, int& rePrintCount)>;

class TKXBandChild;

class TKXCustomBandView : public TKXReportView {
    KX_CLASS(TKXCustomBandView)
  public:
    TKXCustomBandView();
    ~TKXCustomBandView() override;

    TKXBandType BandType = kxbtNone;
    bool DataSetIsCount = false;
    bool CrossDataSetIsCount = false;
    int32_t LinesPerPage = 0;
    TKXRangeBegin RangeBegin = kxrbDefault;
    TKXRangeEnd RangeEnd = kxreDefault;
    int32_t Columns = 1;
    int32_t mmColumnGap = 0, mmColumnWidth = 0, mmColumnOffset = 0;
    uint32_t Flags3 = 0;
    TNotifyEvent OnAfterPrint;
    TKXBeforePrintRecordEvent OnBeforePrintRecord;
    // Bound by the build to the band's data source; the band does not own it.
    TKXDataset* Dataset = nullptr;
    // The child band named by ChildBand, resolved while the report builds.
    TKXBandChild* ChildBandRef = nullptr;

    TFont& Font() const { return *FFont; }
    void SetFont(const TFont* font) { FFont->Assign(font); }

    // --- stored strings and their normalising setters ---
    const AnsiString& DataSetName() const { return FDataSetName; }
    void SetDataSetName(const AnsiString& value);
    const AnsiString& CrossDataSetName() const { return FCrossDataSetName; }
    void SetCrossDataSetName(const AnsiString& value);
    int32_t RangeEndCount() const { return FRangeEndCount; }
    void SetRangeEndCount(int32_t value);
    const AnsiString& ChildBand() const { return FChildBand; }
    void SetChildBand(const AnsiString& value);
    const AnsiString& NewPageCondition() const { return FNewPageCondition; }
    void SetNewPageCondition(const AnsiString& value);
    const AnsiString& PrintCondition() const { return FPrintCondition; }
    void SetPrintCondition(const AnsiString& value);
    const AnsiString& OutlineText() const { return FOutlineText; }
    void SetOutlineText(const AnsiString& value);
    const AnsiString& MasterBandName() const { return FMasterBandName; }
    void SetMasterBandName(const AnsiString& value) { FMasterBandName = Trim(value); }
    // Group footers keep their group header's name in the master band's field, as given.
    void SetGroupHeaderBandName(const AnsiString& value) { FMasterBandName = value; }
    const AnsiString& DataBandName() const { return FDataBandName; }
    void SetDataBandName(const AnsiString& value) { FDataBandName = Trim(value); }

    // --- column measures (kxcmColumnGap, kxcmColumnWidth, kxcmColumnOffset) ---
    // In the unit of GetUnits.
    double GetColumnValue(int index) const;
    void SetColumnValue(int index, double value);
    // In whole screen pixels.
    int GetColumnMeasure(int index) const;
    void SetColumnMeasure(int index, int pixels);

    // --- flags ---
    bool GetBandFlag(uint32_t bit) const { return (Flags & bit) != 0; }
    void SetBandFlag(uint32_t bit, bool value) { SetFlag(bit, value); }
    bool GetFlag3(uint32_t bit) const { return (Flags3 & bit) != 0; }
    void SetFlag3(uint32_t bit, bool value) { Flags3 = value ? Flags3 | bit : Flags3 & ~bit; }

    bool IsDataBand() const { return BandType == kxbtMasterData || BandType == kxbtDetailData; }
    bool IsCrossBand() const { return BandType >= kxbtCrossHeader && BandType <= kxbtCrossFooter; }
    bool IsVerticalBand() const override { return IsCrossBand(); }
    // The band type's designer name, "标题" to "子栏".
    AnsiString BandTypeText() const;

    bool CanPlaceOnGrid() const override { return false; }
    void DefinePopupMenu(QMenu& menu) override;
    TRect GetClipRgn(bool enlarged) const override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void Draw(TCanvas& canvas) override;

  private:
    std::unique_ptr<TFont> FFont;
    AnsiString FDataSetName, FCrossDataSetName;
    int32_t FRangeEndCount = 0;
    AnsiString FNewPageCondition, FMasterBandName, FPrintCondition, FChildBand, FDataBandName, FOutlineText;

    bool Building() const { return GetReportState() == 2; }
    AnsiString ConditionValue(const AnsiString& value) const;
    int32_t& ColumnField(int index);
    int32_t ColumnField(int index) const { return const_cast<TKXCustomBandView*>(this)->ColumnField(index); }
    // Designer drawing steps.
    bool ShowsBandTitles() const;
    void FitToPage();
    void FillChecker(TCanvas& canvas, const TRect& rect);
    void DrawColumns(TCanvas& canvas, const TRect& rect);
    void DrawCaption(TCanvas& canvas, const TRect& rect);
    void DrawTitleStrip(TCanvas& canvas, const TRect& rect);
};

// The printing side of a band: the state the page engine keeps on it while a report builds,
// and the aggregate slots its expressions read. It starts visible.
class TKXBand : public TKXCustomBandView, public TKXAggregateBand {
    KX_CLASS(TKXBand)
  public:
    TKXBand();
    ~TKXBand() override;

    int32_t LineNo = 1, LineThroughNo = 1;
    Variant LastGroupValue;
    TKXDataset* CrossDataset = nullptr;
    int32_t CurrentColumn = 1;
    int32_t RowNo = 0;
    int32_t Level = 0;
    int32_t CrossOffset = 0;
    bool Drawing = false, Splitting = false;
    int32_t LastPrintPage = 0;
    int32_t GroupStartPage = 0;
    int32_t AggregateCount = 0;
    TKXBand* RestartedGroup = nullptr;
    TKXBand* AggregateSourceBand = nullptr;
    bool Reprinting = false;
    // This printing is a header's reprint: its calc memos keep what the run counted so far.
    bool PrintedAgain = false;
    TKXBand *NextGroup = nullptr, *PrevGroup = nullptr;
    TKXBand *FirstGroup = nullptr, *LastGroup = nullptr;
    TKXBand* HeaderBand = nullptr;
    TKXBand* FooterBand = nullptr;
    TKXBand* OwnerBand = nullptr;
    TKXBand* MasterBand = nullptr;
    int32_t CalcHeight = 0;
    bool AdvanceY = true;
    bool RestoreObjects = false;
    int32_t ColumnOriginX = 0, ColumnTopY = 0, BandStartY = 0, RowMaxY = 0;
    int32_t CrossColumnCount = 0;
    int32_t MaxObjectBottom = 0;
    std::vector<TKXView*> Objects;
    std::vector<TKXView*> SubReports;
    bool FirstOfKind = false;
    bool KeepStarted = false;
    int32_t ObjectCountBefore = 0;
    // A dataset made from a record count is the band's own.
    std::unique_ptr<TKXDataset> OwnDataset;
    // The bound dataset's range before the band applied its own, restored after the build.
    TKXRangeBegin SavedRangeBegin = kxrbFirst;
    TKXRangeEnd SavedRangeEnd = kxreLast;
    int32_t SavedRangeEndCount = 0;
    bool RangeApplied = false;

    TKXVariables& Aggregates() const { return *FAggregates; }
    // Script properties: "ROWNO", "ROWCOUNT" (LineNo), "CURRENTCOLUMN", "COLUMNS", "DATASET",
    // "OBJECTS" (a list of the band's objects, read again at every call) and "CURPAGENO" (the
    // page number within the band's group); other names as every view.
    bool GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                      Variant& value) override;
    // Clears every link and counter the engine sets while it links the page's bands.
    void ResetLinks();

    // --- TKXAggregateBand ---
    AnsiString BandName() const override { return Name(); }
    bool IsCrossFooter() const override { return BandType == kxbtCrossFooter; }
    bool IsCrossData() const override { return BandType == kxbtCrossData; }
    bool HasCrossObjects() const override;
    TKXAggregateBand* AggregateSource() const override { return AggregateSourceBand; }
    void SetAggregateSource(TKXAggregateBand* band) override {
        AggregateSourceBand = dynamic_cast<TKXBand*>(band);
    }
    void SetAggregateValue(const AnsiString& descriptor, const Variant& value) override;
    // AVG slots (kind character 10) divide by AggregateCount, 0 when nothing counted.
    Variant GetAggregateValue(const AnsiString& descriptor) override;

  private:
    std::unique_ptr<TKXVariables> FAggregates;
    TList FObjectList; // what "OBJECTS" hands to scripts
};

#define KX_DECLARE_BAND(Class, Base)                                                                         \
    class Class : public Base {                                                                              \
        KX_CLASS(Class)                                                                                      \
      public:                                                                                                \
        Class();                                                                                             \
    };

KX_DECLARE_BAND(TKXBandReportTitle, TKXBand)
KX_DECLARE_BAND(TKXBandReportSummary, TKXBand)
KX_DECLARE_BAND(TKXBandPageHeader, TKXBand)
KX_DECLARE_BAND(TKXBandPageFooter, TKXBand)
KX_DECLARE_BAND(TKXBandHeader, TKXBand)
KX_DECLARE_BAND(TKXBandFooter, TKXBand)
KX_DECLARE_BAND(TKXBandMasterData, TKXBand)
KX_DECLARE_BAND(TKXBandDetailData, TKXBandMasterData)
KX_DECLARE_BAND(TKXBandOverlay, TKXBand)
KX_DECLARE_BAND(TKXBandColumnHeader, TKXBand)
KX_DECLARE_BAND(TKXBandColumnFooter, TKXBand)
KX_DECLARE_BAND(TKXBandGroupHeader, TKXBand)
KX_DECLARE_BAND(TKXBandGroupFooter, TKXBand)
KX_DECLARE_BAND(TKXBandCrossHeader, TKXBand)
KX_DECLARE_BAND(TKXBandCrossFooter, TKXBand)
KX_DECLARE_BAND(TKXBandChild, TKXBand)

#undef KX_DECLARE_BAND

class TKXBandCrossData : public TKXBand {
    KX_CLASS(TKXBandCrossData)
  public:
    TKXBandCrossData();
    AnsiString DataSource; // the dataset of the cross-tab columns
};

// Gives the object factory the creators of the 17 band classes.
void KXRegisterBandClasses();
// Frees the bitmaps every band shares in the designer (made on first use); the class unit's
// stop calls it.
void KXFreeBandBitmaps();
// Whether `view` lies on `band` as a build takes it: inside the band's vertical extent, for a
// cross-tab band inside its horizontal one; in screen pixels, as the designer shows them.
bool KXLiesOnBand(const TKXView& view, const TKXCustomBandView& band);
