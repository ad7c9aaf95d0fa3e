#pragma once
// TKXReportView, the base of every printable report object: the flag words that hold the
// boolean properties of all printable classes, the common object record in its design and
// prepared forms, frame and diagonal drawing, filling an object and writing it onto a prepared
// page, the design-time alignment to the band under the object, and the export hooks.
#include "core/base/display_format.h"
#include "core/objects/view.h"

#include <functional>

class TPicture;

enum TKXBandAlign : uint8_t { kxbaNone, kxbaLeft, kxbaRight, kxbaBottom, kxbaTop, kxbaCenter };

// Bits of the flags word. One bit means different properties in different classes.
enum : uint32_t {
    // memos
    kxflWordWrap = 0x1,
    kxflWordBreak = 0x2,
    kxflAutoWidth = 0x4,
    kxflDBFieldOnly = 0x8,
    kxflHideZeros = 0x20,
    kxflUnderlines = 0x40,
    kxflAllowHtmlTag = 0x800,
    kxflExportAsNumber = 0x1000,
    kxflOutBigNum = 0x2000,  // calc memo
    kxflIsCurrency = 0x4000, // calc memo
    kxflCharWrap = 0x8000,
    kxflShowAtAppendBlank = 0x1000000,
    // pictures and sub-reports
    kxflPictureCenter = 0x1,
    kxflReprintLastPage = 0x1, // sub-report
    kxflPictureRatio = 0x2,
    kxflPictureStretched = 0x4,
    kxflDirectDraw = 0x8,
    kxflUseTempFile = 0x10,
    kxflTransparent = 0x100000,
    // bands
    kxflNewPageAfter = 0x1,
    kxflPrintIfSubsetEmpty = 0x2,
    kxflAllowSplit = 0x4,
    kxflPrintOnFirstPage = 0x8,
    kxflPrintOnLastPage = 0x10,
    kxflReprintOnNewPage = 0x20,
    kxflAutoAppendBlank = 0x80,
    kxflPrintColumnFirst = 0x200,
    kxflReprintOnNewColumn = 0x400,
    kxflPrintIfEmpty = 0x800,
    kxflPrintAtDesignPos = 0x1000,
    kxflHideIfEmpty = 0x2000,
    kxflPrintBeforeSummaryBand = 0x20000, // column footer
    kxflPrintChildIfInvisible = 0x40000,
    kxflAlignToBottom = 0x80000,
    // every printable object
    kxflStretchedMax = 0x10000, // stretchable objects
    kxflUseDoublePass = 0x20000,
    kxflInContainer = 0x40000, // dialog controls
    kxflParentWidth = 0x80000,
    kxflReprintOnOverFlow = 0x200000,
    kxflTextOnly = 0x400000, // stretchable objects
    kxflWantHook = 0x2000000,
    kxflNoUndo = 0x4000000,
    kxflPrintable = 0x8000000,
    kxflPrintFrame = 0x10000000,
    kxflParentHeight = 0x20000000,
    kxflStretched = 0x80000000,
};

// Bits of the second flags word (memos).
enum : uint32_t {
    kxfl2HideAtNewColumn = 0x1, // ShowAtNewColumn inverted
    kxfl2AutoAddBlank = 0x80000000,
};

// The version the common record is written with. A record of this version sets every field the
// record holds; an older one leaves some at what the object had before.
inline constexpr uint16_t KXViewRecordVersion = 10;

// The preview's click on an object: sender, mouse button, shift state, and whether the click
// changed the prepared page.
using TKXPreviewClickEvent = std::function<void(TObject* sender, int button, uint32_t shift, bool& modified)>;

class TKXReportView : public TKXView {
    KX_CLASS(TKXReportView)
  public:
    TKXReportView();

    TKXBandAlign BandAlign = kxbaNone;
    TNotifyEvent OnBeforePrint;
    TNotifyEvent OnBeforeCalc, OnAfterCalc;
    TKXPreviewClickEvent OnPreviewClick;
    TNotifyEvent OnPreviewClickUrl;
    AnsiString DisplayFormat;
    TKXDisplayFormat FormatRecord;
    bool FilledCopy = false;

    // --- flag words ---
    bool GetFlag(uint32_t bit) const { return (Flags & bit) != 0; }
    bool GetStretched() const { return GetFlag(kxflStretched); }
    void SetStretched(bool value) { SetFlag(kxflStretched, value); }
    bool GetPrintFrame() const { return GetFlag(kxflPrintFrame); }
    void SetPrintFrame(bool value) { SetFlag(kxflPrintFrame, value); }
    bool GetPrintable() const { return GetFlag(kxflPrintable); }
    void SetPrintable(bool value) { SetFlag(kxflPrintable, value); }
    bool GetReprintOnOverFlow() const { return GetFlag(kxflReprintOnOverFlow); }
    void SetReprintOnOverFlow(bool value) { SetFlag(kxflReprintOnOverFlow, value); }
    bool GetParentWidth() const { return GetFlag(kxflParentWidth); }
    void SetParentWidth(bool value) { SetFlag(kxflParentWidth, value); }
    bool GetParentHeight() const { return GetFlag(kxflParentHeight); }
    void SetParentHeight(bool value) { SetFlag(kxflParentHeight, value); }
    bool GetUseDoublePass() const { return GetFlag(kxflUseDoublePass); }
    void SetUseDoublePass(bool value) { SetFlag(kxflUseDoublePass, value); }
    bool GetWantHook() const { return GetFlag(kxflWantHook); }
    void SetWantHook(bool value) { SetFlag(kxflWantHook, value); }

    // --- virtual operations ---
    virtual void DrawFrame();
    virtual void PlaceOnEndPage(TStream& stream);
    virtual void BeforePlaceOnEndPage(TStream&) {}
    virtual void LoadFieldContents() {}
    virtual void ExportTextLines() {}
    // 0 text, 1 picture with a text alternative, 2 picture.
    virtual int GetExportMode() const { return 2; }
    virtual AnsiString GetExportText() const { return {}; }
    virtual void GetExportPicture(TPicture& picture, bool withFrames);
    virtual void SetFillColor(TColor color) { FillColor = color; }
    virtual void SetDataField(const AnsiString& text);

    // A separator, the stretch toggles for stretchable objects, then "Visible" and "Printable".
    void DefinePopupMenu(QMenu& menu) override;
    // Objects that grow with their contents answer true.
    virtual bool IsStretchable() const { return false; }
    TRect GetClipRgn(bool enlarged) const override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    // --- other operations ---
    // A check item showing the published Boolean `propName`; clicking writes the opposite of
    // its check mark to every selected object. Subclasses add their own toggles with it.
    void AddPopupToggle(QMenu& menu, int textNumber, const char* propName);
    double GetGap(int index) const;
    void SetGap(int index, double value);
    int GetspGap(int index) const;
    void SetspGap(int index, int pixels);
    void SetUrl(const AnsiString& value) { Url = value; }
    void SetMemo(const TStrings& lines);
    AnsiString GetDataField() const;
    const AnsiString& ShiftWith() const { return FShiftWith; }
    void SetShiftWith(const AnsiString& name);
    const AnsiString& StretchWith() const { return FStretchWith; }
    void SetStretchWith(const AnsiString& name);
    void PrepareCanvas(TCanvas* canvas);
    void ExpandBrackets(AnsiString& text);
    int ZoomValue(int pixels) const;
    void ScaleCanvasFont(TCanvas& canvas) const;

  protected:
    // The drop shadow: a band of the shadow's width and colour along the right and bottom edges,
    // offset by that width. Descendants call it between BeginDraw and EndDraw as part of their
    // drawing, before DrawFrame; it is drawn wherever frames are.
    virtual void DrawShadow();
    // The memo's lines added to `lines`, brackets expanded unless the text is taken as it
    // stands; a line holding line breaks after expansion gives several lines.
    void AddExpandedMemo(TStringList& lines);

  private:
    AnsiString FShiftWith, FStretchWith;

    // Whether frames (and shadows) are drawn: always while designing, otherwise when the object
    // prints its frame or the report prints every object.
    bool FramesWanted() const;
    // The frame's corners (left, top, right, bottom), right and bottom inclusive.
    TRect FrameCorners() const;

    void ReadDesignTail(TStream& stream, uint16_t version);
    void ReadPreparedTail(TStream& stream, uint16_t version);
    void WriteDesignTail(TStream& stream);
    void WritePreparedTail(TStream& stream);
    void AlignToBand(const TKXView& band);
    void DrawFrameLines(int l, int t, int r, int b);
    void FillExpandedLines();
};
