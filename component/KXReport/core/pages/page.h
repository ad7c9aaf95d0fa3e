#pragma once
// The pages of a report. TKXCustomPage owns the report objects placed on it and binds their
// script events; TKXReportPage describes one sheet of paper (size, orientation, bin, margins,
// columns, background picture) whose bands the page engine turns into prepared pages. Pages
// reach their report through TKXPageReport, which the report class implements.
#include "core/base/persistent.h"
#include "core/objects/view.h"
#include "core/printer/printer.h"
#include "platform/graphics/gdi_objects.h"

#include <memory>
#include <vector>

class QWidget;
class TKXCustomPage;
class TPicture;

// What a page asks of the report that owns it.
class TKXPageReport {
  public:
    virtual ~TKXPageReport() = default;
    // The report as its objects see it.
    virtual TKXViewReport* ViewReport() = 0;
    virtual int PageCount() const = 0;
    virtual TKXCustomPage* GetPage(int index) const = 0;
    // The printer of the driving report; null when it has none.
    virtual TKXPrinter* DrivingPrinter() = 0;
    // The script program events are bound to; null when there is none.
    virtual TKXScriptEventSource* ScriptProgram() = 0;
    // The build runs in two passes; this pass is the last one of the build.
    virtual bool TwoPassBuild() const = 0;
    virtual bool FinalPass() const = 0;
    // A stop was requested.
    virtual bool Stopped() const = 0;
    virtual void SetCurrentPage(TKXCustomPage* page) = 0;
    // The driving report's progress window; null when there is none.
    virtual QWidget* ProgressWindow() = 0;
    // Stops the build before the report pages, without an error text.
    virtual void RequestStop() = 0;
    // The driving report's current prepared-page number and its page count.
    virtual int CurrentPageNo() const = 0;
    virtual int TotalPages() const = 0;
    // The object being printed and the objects that asked to hear about printed memos.
    virtual TKXView* CurrentObject() const = 0;
    virtual std::vector<TKXView*> HookList() const = 0;
};

class TKXCustomPage : public TKXPersistent, public TKXViewPage {
    KX_CLASS(TKXCustomPage)
  public:
    TKXCustomPage();
    ~TKXCustomPage() override;

    bool PrintToPrevPage = false;
    bool Visible = true;
    TNotifyEvent OnActivate;

    TKXPageReport* OwnerReport() const { return FReport; }
    void SetOwnerReport(TKXPageReport* report) { FReport = report; }
    TFont& Font() const { return *FFont; }
    void SetFont(const TFont* font) { FFont->Assign(font); }
    const AnsiString& OutlineText() const { return FOutlineText; }
    void SetOutlineText(const AnsiString& value);
    int Count() const { return int(FObjects.size()); }
    TKXView* Objects(int index) const { return FObjects[size_t(index)]; }
    TKXScriptHandlerList& ScriptEventList() { return FScriptEventList; }

    // --- virtual operations ---
    // The upper-case names of the objects, then the page's own.
    virtual void CollectObjectNames(TStrings& list, bool namedOnly);
    virtual void CreateObjects() { BindAllScriptEvents(); }
    virtual void PrepareObjects() = 0;
    virtual void UnprepareObjects() = 0;
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;
    virtual void AfterLoad() {}
    virtual void BeforeDeleteObject(TKXView*) {}
    // The first object of that name, ignoring case; null when none.
    virtual TKXView* FindObject(const AnsiString& name) const;
    // Restacks the bands; answers whether anything moved.
    virtual bool ArrangeBands() = 0;
    virtual std::vector<TKXView*>& AllObjects() { return FObjects; }

    void SetName(const AnsiString& name) override;
    // "Page" (or "SubReportPage") and the smallest number from 1 that no page has.
    void CreateUniqueName(bool subReport);
    // Frees the event handlers, then every object.
    void Clear();
    // Frees the object at that index; a negative index does nothing.
    void Delete(int index);
    int FindObjectIndex(const AnsiString& name) const;
    TKXPrinter& GetPrinter() const;
    void BindAllScriptEvents();
    // After a memo printed: the hooked objects hear of the current object.
    void NotifyHooks();

    // --- the page as its objects see it ---
    std::vector<TKXView*>& ViewObjects() override { return FObjects; }
    TKXViewReport* ViewReport() const override { return FReport ? FReport->ViewReport() : nullptr; }
    TObject* PageObject() override { return this; }
    int PagePixelWidth() const override { return 0; }
    int LeftMarginPixels() const override { return 0; }
    int RightMarginPixels() const override { return 0; }

  private:
    TKXPageReport* FReport = nullptr;
    std::vector<TKXView*> FObjects;
    std::unique_ptr<TFont> FFont;
    AnsiString FOutlineText;
    TKXScriptHandlerList FScriptEventList;
};

// The page-numbered events of report pages.
using TKXPageEvent = std::function<void(int pageNo)>;

// Index of the page measures of GetspValue and SetspValue.
enum : int {
    kxpmMarginLeft,
    kxpmMarginTop,
    kxpmMarginRight,
    kxpmMarginBottom,
    kxpmBackPictureLeft,
    kxpmBackPictureTop,
    kxpmColumnGap,
};

class TKXReportPage : public TKXCustomPage {
    KX_CLASS(TKXReportPage)
  public:
    TKXReportPage(TKXPageReport* report, int paperSize, int width, int height, int bin, int orientation);
    ~TKXReportPage() override;

    int32_t PageWidth = 0, PageHeight = 0; // tenths of a millimetre, as oriented
    int32_t PageSize = 0;
    uint8_t PageOrientation = 0;
    int32_t PageBin = 0xFFFF;
    TKXDuplex Duplex = kxdpNone;
    bool ResetPageNo = false;
    bool NewPrintJob = false;
    int32_t BackPictureLeft = 0, BackPictureTop = 0;
    int32_t MarginLeft = 15000, MarginTop = 15000, MarginRight = 15000, MarginBottom = 15000;
    bool AutoHCenter = false, AutoVCenter = false;
    uint16_t ReservedWord = 0;
    int32_t ColumnGap = 0;
    bool ShowBackPicture = true;
    TKXPageInfo PageInfo;
    int32_t BackPictureWidth = -1, BackPictureHeight = -1;
    TKXPageEvent OnBeginPage, OnEndPage;
    // Build state the page engine keeps here.
    bool IsSubReportPage = false;
    TKXReportPage* ParentPage = nullptr;
    TKXView* OwnerSubReport = nullptr;
    std::vector<TKXReportPage*> ParentPages; // the host page, its host, ... outwards
    int PageIndex = 0;
    int32_t ObjectOffsetX = 0, ObjectOffsetY = 0, PlaceOffsetX = 0, PlaceOffsetY = 0;
    int FirstPageNo = 0;
    int CurrentColumn = 1;

    int32_t ColumnCount() const { return FColumnCount; }
    void SetColumnCount(int32_t value);
    TPicture& BackPicture() const { return *FBackPicture; }
    void SetBackPicture(const TPicture* picture);

    void ChangePaper(int paperSize, int width, int height, int bin, int orientation);
    TRect GetspMargins() const;
    void SetspMargins(const TRect& margins);
    int GetspValue(int index) const;
    void SetspValue(int index, int pixels);
    // The measure in the designer's unit while designing, else in screen pixels.
    double GetUnitValue(int index) const;
    void SetUnitValue(int index, double value);

    void PrepareObjects() override {}
    void UnprepareObjects() override {}
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    bool ArrangeBands() override { return false; }

    bool GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                      Variant& value) override;
    bool SetPropValue(TObject* object, const AnsiString& name, const Variant& value) override;

    int PagePixelWidth() const override { return PageInfo.ScreenWidth; }
    int PagePixelHeight() const override { return PageInfo.ScreenHeight; }
    int LeftMarginPixels() const override { return GetspValue(kxpmMarginLeft); }
    int TopMarginPixels() const override { return GetspValue(kxpmMarginTop); }
    int RightMarginPixels() const override { return GetspValue(kxpmMarginRight); }
    int BottomMarginPixels() const override { return GetspValue(kxpmMarginBottom); }
    bool HasBackPicture() const override;
    void LinkSubReport(TKXView* subReport, TKXViewPage* host) override;

  private:
    int32_t FColumnCount = 1;
    std::unique_ptr<TPicture> FBackPicture;

    int32_t* Measure(int index);
};

// Report objects in ascending order of their Top.
class TSortList : public std::vector<TKXView*> {
  public:
    // Before the first object whose Top is strictly greater; after equal ones.
    void AddSorted(TKXView* view);
};

// Gives the page factory the creators of the report and dialog pages.
void KXRegisterPageClasses();
