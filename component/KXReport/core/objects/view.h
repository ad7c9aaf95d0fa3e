#pragma once
// TKXView, the base of everything that lies on a page: geometry in thousandths of a millimetre
// shown in the designer's unit, in screen pixels and at the designer's zoom; the object's text,
// frame lines and shadow; unique names within the report; script properties by name; and the
// drawing frame that scales the geometry to the device for one Draw and fills the background.
//
// A view reaches its page, its report and the open designer only through the small interfaces
// below, which the page, report and designer classes implement.
#include "core/base/designer_contract.h"
#include "core/base/persistent.h"
#include "core/base/styles.h"
#include "core/base/unit_type.h"
#include "platform/graphics/types.h"
#include "platform/rtl/string_list.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QMenu;
class TCanvas;
class TComponent;
class TKXCustomPrinter;
class TKXView;
class TKXViewPage;
class TKXViewReport;
class TKXMemoReport;

// TKXRestrictions: member n is bit n.
enum TKXRestriction { kxrtDontModify, kxrtDontSize, kxrtDontMove, kxrtDontDelete, kxrtDontEditMemo };
using TKXRestrictions = uint8_t;

// What a view asks of the designer its report is open in.
class TKXViewDesigner {
  public:
    virtual ~TKXViewDesigner() = default;
    virtual int DesignerZoom() const = 0; // percent
    virtual TKXDesignerRestrictions GetDesignerRestrictions() const = 0;
    virtual TKXViewPage* CurrentPage() const = 0;
    virtual void BeforeChange() = 0;
    virtual void AfterChange() = 0;
    // The "BandTitles" option: band captions in a strip outside the band.
    virtual bool BandTitles() const { return false; }
    // The designer's picture editor for the picture object.
    virtual void ShowPictureEditor(TKXView*) {}
};

// What a view asks of its report.
class TKXViewReport {
  public:
    virtual ~TKXViewReport() = default;
    // 0 designing or idle, 1 printing at full scale, 2 building, previewing, exporting or
    // drawing scaled, 3 after a print job ended.
    virtual int ReportState() const = 0;
    // The designer the report is open in; null when it is not.
    virtual TKXViewDesigner* Designer() const = 0;
    virtual TKXView* FindObject(const AnsiString& name) const = 0;
    virtual void SetCurrentObject(TKXView* view) = 0;
    virtual TKXCustomPrinter* ReportPrinter() = 0;
    // The value of the expression for the view, formatted by its display format and HideZeros.
    virtual AnsiString ExpandExpression(TKXView* view, const AnsiString& expression) = 0;
    virtual void SetExpanding(bool value) = 0;
    // The report's OnBeforePrint with the filled lines.
    virtual void DoBeforePrint(TStrings& lines, TKXView* view) = 0;
    // Blank rows are being appended to a data band.
    virtual bool AppendingBlank() const = 0;
    // False only while printing in Taoda mode.
    virtual bool PrintAllObjects() const = 0;
    // The report's pages, for the sub-reports that name one by index.
    virtual int PageCount() const { return 0; }
    virtual TKXViewPage* GetPage(int /*index*/) const { return nullptr; }
    // The build runs in two passes and this is the second.
    virtual bool SecondPass() const { return false; }
    // What memos ask of the report (memo_view.h); null when the report does not answer it. The
    // default looks with a cross-cast; a report that knows the answer returns it, since memos
    // ask many times for every object placed and drawn.
    virtual TKXMemoReport* MemoSide();
};

// What a view asks of its page. The page owns the objects of its list.
class TKXViewPage {
  public:
    virtual ~TKXViewPage() = default;
    virtual std::vector<TKXView*>& ViewObjects() = 0;
    virtual TKXViewReport* ViewReport() const = 0;
    // The page as a script object.
    virtual TObject* PageObject() = 0;
    // Width and margins of the page in screen pixels, for the design-time band alignment.
    virtual int PagePixelWidth() const = 0;
    virtual int LeftMarginPixels() const = 0;
    virtual int RightMarginPixels() const = 0;
    // Height and margins for the cross-tab bands, which lie across the page.
    virtual int PagePixelHeight() const { return 0; }
    virtual int TopMarginPixels() const { return 0; }
    virtual int BottomMarginPixels() const { return 0; }
    // Whether a background picture shows through the bands.
    virtual bool HasBackPicture() const { return false; }
    // Makes the page print inside the sub-report object `subReport` lying on `host`.
    virtual void LinkSubReport(TKXView* /*subReport*/, TKXViewPage* /*host*/) {}
};

// Geometry indexes of the coordinate accessors.
enum : int { kxciLeft, kxciTop, kxciWidth, kxciHeight, kxciRight, kxciBottom };

class TKXView : public TKXCustomView {
    KX_CLASS(TKXView)
  public:
    TKXView();
    ~TKXView() override;

    // --- stored state ---
    uint8_t Reserved = 1;
    bool BandMark = false;
    bool CrossLayoutMarker = false;
    int32_t mmLeft = 0, mmTop = 0, mmWidth = 0, mmHeight = 0;
    int32_t mmGapLeft = 0, mmGapTop = 0;
    bool Visible = true;
    TKXRestrictions Restrictions = 0;
    bool ValueShown = false;
    uint16_t DiagonalKind = 0;
    TColor FillColor = 0x1FFFFFFF;
    uint8_t BrushStyle = 0;
    int32_t ReservedInteger = 0;
    AnsiString ReservedString;
    AnsiString Url;
    AnsiString ReservedStrings[2];
    int16_t Cursor = 0;
    AnsiString ExpressionDelimiters = "[;]";
    int32_t TabOrder = -1;
    uint8_t TypeCode = 100;
    AnsiString BaseName = "View";
    bool PreparedForm = false;
    uint32_t Flags = 0;
    uint32_t Flags2 = 0;
    TKXView* ParentBand = nullptr;
    TObject* DataFieldDataset = nullptr;
    AnsiString DataFieldName;
    bool BlobField = false;
    uint16_t ReservedWord = 0;
    bool PrinterOutput = false;
    TComponent* WrappedComponent = nullptr;
    bool CornerMarks = true;
    int32_t mmFontScaleWidth = 0; // memos only
    TRect DrawRect;
    double ScaleX = 1.0, ScaleY = 1.0;
    int32_t OffsetX = 0, OffsetY = 0;
    bool Selected = false;
    bool AutoName = true;

    TStringList& Memo() { return FMemo; }
    const TStringList& Memo() const { return FMemo; }
    TStringList& ExpandedLines() { return FExpanded; }
    const TStringList& ExpandedLines() const { return FExpanded; }
    TKXFrameLine& LeftFrame() const { return FFrames[0]; }
    TKXFrameLine& TopFrame() const { return FFrames[1]; }
    TKXFrameLine& RightFrame() const { return FFrames[2]; }
    TKXFrameLine& BottomFrame() const { return FFrames[3]; }
    // Index 0 left, 1 top, 2 right, 3 bottom.
    TKXFrameLine& Frame(int index) const { return FFrames[size_t(index)]; }
    TKXShadowStyle& ShadowStyle() const { return FShadow; }
    TCanvas* Canvas() const { return FCanvas; }
    void SetCanvas(TCanvas* canvas) { FCanvas = canvas; }
    TKXViewPage* Page() const { return FPage; }
    TKXViewReport* Report() const { return FReport; }

    // --- virtual operations ---
    virtual void ClearContents();
    virtual void NameChanged() {}
    virtual void HookNotify() {}
    virtual void AfterLoad() {}
    virtual void BeginDraw();
    virtual void EndDraw();
    virtual void DrawBackground();
    virtual void Prepare() {}
    virtual void Unprepare() {}
    virtual AnsiString GetCaption() const { return {}; }
    virtual bool ClassAnswer() const { return true; }
    virtual void SetParentPage(TKXViewPage* page);
    virtual bool DisablesCompression() const { return false; }
    virtual bool IsContainer() const { return false; }
    virtual void ShowEditor() {}
    // Adds the object's own items to the designer's pop-up menu.
    virtual void DefinePopupMenu(QMenu&) {}
    // Region of the object on the design surface, at the designer's zoom.
    virtual TRect GetClipRgn(bool enlarged) const;
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;
    virtual void Draw(TCanvas& canvas) = 0;

    // Record round trip; other classes are ignored.
    void Assign(const TPersistent* source) override;

    // --- geometry ---
    TKXUnitType GetUnits() const;
    int GetReportState() const;
    double GetCoord(int index) const;
    void SetCoord(int index, double value);
    int GetspCoord(int index) const;
    virtual void SetspCoord(int index, int pixels);
    void SetspBounds(int left, int top, int width, int height);
    int GetZoomedCoord(int index) const;
    void SetZoomedCoord(int index, int pixels);
    void GetFramedRect(TRect& rect) const;
    int FrameExtraHeight(int top, int bottom) const;
    int FrameExtraWidth(int left, int right) const;
    void SetFrameVisible(bool value);

    // --- naming and placement ---
    void SetName(const AnsiString& name) override;
    void CreateUniqueName(TKXViewReport* report);
    void SetParentReport(TKXViewReport* report) { FReport = report; }

    // --- report services ---
    TKXCustomPrinter* GetPrinter() const;
    AnsiString ExpandExpression(const AnsiString& expression);
    // Some script event has a procedure bound (the designer draws its script marker).
    bool HasBoundScriptEvents();

    // --- designer services ---
    void SetSelectionProp(const AnsiString& propName, const Variant& value);
    TKXView* FindBandUnder() const;
    // True for the cross-tab bands, which lie across the page; bands override it.
    virtual bool IsVerticalBand() const { return false; }

    bool GetNoUndo() const { return (Flags & 0x4000000) != 0; }
    void SetNoUndo(bool value) { SetFlag(0x4000000, value); }

    // --- script properties ---
    bool GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                      Variant& value) override;
    bool SetPropValue(TObject* object, const AnsiString& name, const Variant& value) override;

  protected:
    void SetFlag(uint32_t bit, bool value) {
        Flags &= ~bit;
        if (value) Flags |= bit;
    }
    // Whether the name is taken when generating names; dialog components also check the form.
    virtual bool NameTaken(TKXViewReport& report, const AnsiString& name) const;
    // Whether geometry of that index may change in the open designer.
    bool GeometryAllowed(int index) const;
    TKXViewDesigner* OpenDesigner() const;
    // The object's value for the VALUE family of script properties.
    Variant ScriptValue() const;

    // What BeginDraw saved, for the drawing between it and EndDraw.
    struct SavedGeometry {
        int32_t Left, Top, Width, Height, GapLeft, GapTop;
        std::array<int32_t, 4> FrameWidths;
        int32_t ShadowWidth, FontScaleWidth;
    };
    const SavedGeometry& Saved() const { return FSaved; }

  private:
    // Held in place: printing makes and frees a view for every object of every page.
    TStringList FMemo;
    TStringList FExpanded;
    mutable std::array<TKXFrameLine, 4> FFrames;
    mutable TKXShadowStyle FShadow;
    TKXViewPage* FPage = nullptr;
    TKXViewReport* FReport = nullptr;
    TCanvas* FCanvas = nullptr;
    SavedGeometry FSaved{};

    int32_t StoredCoord(int index) const;
    void StoreCoord(int index, int32_t value);
    void MoveChildren(int index, int delta);
};
