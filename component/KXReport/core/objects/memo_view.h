#pragma once
// The memo, the report's text object: design text whose lines may hold bracketed expressions,
// filled while the report is built, wrapped to the object's width, grown in height when it is
// stretched, split over pages when it does not fit, and written to the prepared pages; and its
// layout and drawing, which work in screen pixels at 96 per inch on the report's measuring canvas
// and scale the result to any device, so that line breaks are the same everywhere.
#include "core/base/styles.h"
#include "core/objects/report_view.h"

#include <memory>

class TKXCustomMemoView;
class TKXTextStyles;
class TKXTextStyle;

enum TKXRotationType : uint8_t { kxrtNone, kxrt90, kxrt180, kxrt270, kxrt360 };
enum TKXScaleFontType : uint8_t { kxstNone, kxstByWidth, kxstByHeight };

// What a memo asks of its report beyond what every view asks.
class TKXMemoReport {
  public:
    virtual ~TKXMemoReport() = default;
    // The canvas at 96 pixels per inch that all memo layout is measured on.
    virtual TCanvas& MeasureCanvas() = 0;
    virtual AnsiString ToPostfix(const AnsiString& expression) = 0;
    virtual Variant EvalPostfix(const AnsiString& postfix) = 0;
    // Stops the build with the message.
    virtual void CalculationError(const AnsiString& message) = 0;
    // The final pass of a two-pass build.
    virtual bool FinalPass() const = 0;
    // Number of the prepared page being formed.
    virtual int CurrentPageNo() const = 0;
    virtual bool HookListEmpty() const = 0;
    // Blank rows are being appended; a memo that shows itself on them clears it while it fills.
    virtual void SetAppendingBlank(bool value) = 0;
    // The report has an OnBeforePrint handler.
    virtual bool HasBeforePrint() const = 0;
    // The text of the memo's data field, formatted by the memo's display format and HideZeros.
    virtual AnsiString FieldContents(TKXCustomMemoView& memo) = 0;
    // The data source's blob of the memo's data field into `lines`.
    virtual void AssignBlobTo(TKXCustomMemoView& memo, TStrings& lines) = 0;
    // One drawn line handed to the export filter.
    virtual void ExportTextLine(const TRect& rect, int x, TKXView* memo, const AnsiString& line, int y) = 0;
    // The report's text styles; null when it has none.
    virtual TKXTextStyles* TextStyles() = 0;
};

// What a memo asks of the designer its report is open in.
class TKXMemoDesigner {
  public:
    virtual ~TKXMemoDesigner() = default;
    virtual void ShowMemoEditor(TKXView* view) = 0;
    virtual void ShowFontEditor() = 0;
    virtual void ShowFormatEditor() = 0;
};

// Objects whose height follows their contents.
class TKXStretcheableView : public TKXReportView {
    KX_CLASS(TKXStretcheableView)
  public:
    TKXStretcheableView();

    // 0 not evaluated for this placing, 1 evaluated by CalcHeight, 2 printed in parts.
    uint8_t SplitMode = 0;
    int32_t CalculatedHeight = 0; // thousandths of a millimetre
    int32_t RemainingHeight = 0;

    // Height needed by the filled contents, thousandths of a millimetre.
    virtual int32_t CalcHeight() = 0;
    // Height needed by the lines not printed yet.
    virtual int32_t RemainHeight() = 0;
    virtual void EvaluateContents() = 0;
    bool IsStretchable() const override { return true; }

    bool GetStretchedMax() const { return GetFlag(kxflStretchedMax); }
    void SetStretchedMax(bool value) { SetFlag(kxflStretchedMax, value); }
    bool GetTextOnly() const { return GetFlag(kxflTextOnly); }
    void SetTextOnly(bool value) { SetFlag(kxflTextOnly, value); }
};

class TKXRepeatedOptions : public TPersistent {
    KX_CLASS(TKXRepeatedOptions)
  public:
    void Assign(const TPersistent* source) override;

    AnsiString MasterMemoView;
    bool SuppressRepeated = false;
    bool MergeRepeated = false;
    bool MergeStretchedHeight = false;
};

class TKXCustomMemoView : public TKXStretcheableView {
    KX_CLASS(TKXCustomMemoView)
  public:
    TKXCustomMemoView();
    ~TKXCustomMemoView() override;

    int32_t DisplayBeginLine = -1, DisplayEndLine = -1;
    int32_t LineSpacing = 2, CharacterSpacing = 0; // pixels at 96 per inch
    TKXRotationType RotationType = kxrtNone;
    TKXScaleFontType ScaleFontType = kxstNone;
    // The memo's last written text (the script's LASTVALUE) and the repeated-value state.
    AnsiString LastText, MergeText;
    int32_t LastPage = -1;
    bool ValueChanged = false;
    int32_t TextHeight = 0, LineHeight = 0; // pixels, from the last layout
    int32_t PrintedLineCount = 0;
    bool Placing = false, Exporting = false;
    // Clear: the expanded lines are already wrapped and are laid out as they stand.
    bool WrapNeeded = false;

    TFont& Font() const { return FFont; }
    void SetFont(const TFont& font);
    TKXHighlight& Highlight() const { return FHighlight; }
    TKXRepeatedOptions& RepeatedOptions() const { return FRepeated; }
    void SetRepeatedOptions(const TKXRepeatedOptions& options) { FRepeated.Assign(&options); }
    TStringList& WrappedLines() const { return FWrapped; }
    TStrings* TagRecorder() const { return FTagRecorder.get(); }
    TKXCustomMemoView* MasterMemo() const { return FMaster; }
    int32_t GetFontScaleWidth() const { return mmFontScaleWidth; }
    void SetFontScaleWidth(int32_t value) { mmFontScaleWidth = value; }

    TKXHAlign HAlign() const { return FHAlign; }
    void SetHAlign(TKXHAlign value);
    TKXVAlign VAlign() const { return FVAlign; }
    void SetVAlign(TKXVAlign value);
    const AnsiString& StyleName() const { return FStyleName; }
    void SetStyleName(const AnsiString& name);
    void ApplyStyle(const TKXTextStyle& style);
    void SetDisplayFormat(const AnsiString& format);
    void SetFillColor(TColor color) override;
    void SetDataField(const AnsiString& text) override;

    // --- flags ---
    bool GetWordWrap() const { return GetFlag(kxflWordWrap); }
    void SetWordWrap(bool value) { SetFlag(kxflWordWrap, value); }
    bool GetWordBreak() const { return GetFlag(kxflWordBreak); }
    void SetWordBreak(bool value) { SetFlag(kxflWordBreak, value); }
    bool GetCharWrap() const { return GetFlag(kxflCharWrap); }
    void SetCharWrap(bool value) { SetFlag(kxflCharWrap, value); }
    bool GetAutoWidth() const { return GetFlag(kxflAutoWidth); }
    void SetAutoWidth(bool value) { SetFlag(kxflAutoWidth, value); }
    bool GetDBFieldOnly() const { return GetFlag(kxflDBFieldOnly); }
    void SetDBFieldOnly(bool value) { SetFlag(kxflDBFieldOnly, value); }
    bool GetHideZeros() const { return GetFlag(kxflHideZeros); }
    void SetHideZeros(bool value) { SetFlag(kxflHideZeros, value); }
    bool GetUnderlines() const { return GetFlag(kxflUnderlines); }
    void SetUnderlines(bool value) { SetFlag(kxflUnderlines, value); }
    bool GetAllowHtmlTag() const { return GetFlag(kxflAllowHtmlTag); }
    void SetAllowHtmlTag(bool value) { SetFlag(kxflAllowHtmlTag, value); }
    bool GetExportAsNumber() const { return GetFlag(kxflExportAsNumber); }
    void SetExportAsNumber(bool value) { SetFlag(kxflExportAsNumber, value); }
    bool GetShowAtAppendBlank() const { return GetFlag(kxflShowAtAppendBlank); }
    void SetShowAtAppendBlank(bool value) { SetFlag(kxflShowAtAppendBlank, value); }
    bool GetShowAtNewColumn() const { return (Flags2 & kxfl2HideAtNewColumn) == 0; }
    void SetShowAtNewColumn(bool value);
    bool GetAutoAddBlank() const { return (Flags2 & kxfl2AutoAddBlank) != 0; }
    void SetAutoAddBlank(bool value);

    // --- virtual operations ---
    bool GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                      Variant& value) override;
    bool SetPropValue(TObject* object, const AnsiString& name, const Variant& value) override;
    void Prepare() override;
    void ShowEditor() override;
    void DefinePopupMenu(QMenu& menu) override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void Draw(TCanvas& canvas) override;
    void PlaceOnEndPage(TStream& stream) override;
    void LoadFieldContents() override;
    void ExportTextLines() override;
    int GetExportMode() const override { return 0; }
    int32_t CalcHeight() override;
    int32_t RemainHeight() override;
    void EvaluateContents() override;
    // Fills the expanded lines from the design text.
    virtual void ExpandMemo();

    // --- layout and drawing (memo_layout.cpp) ---
    // Fills the wrapped lines from the expanded lines; sets the text and line heights.
    void LayoutText(bool wrapMarks);
    // LayoutText, repeated with a smaller font until the text fits the height (kxstByHeight).
    void LayoutAndFit(bool wrapMarks);
    // With WordWrap, the trailing blanks of every expanded line are removed.
    void TrimLines();
    // The width that AutoWidth gives, set on the object.
    void FitWidth(TCanvas& canvas);
    void SetCanvasFont(TCanvas& canvas);
    void DrawUnderlines();
    void DrawText();

  protected:
    // The merge test: the value of this placing merges with the previous occurrence.
    bool MergesWithPrevious() const;
    TKXMemoReport* MemoReport() const;
    TCanvas& MeasuringCanvas() const;

  private:
    mutable TFont FFont;
    mutable TKXHighlight FHighlight;
    mutable TKXRepeatedOptions FRepeated;
    mutable TStringList FWrapped;
    std::unique_ptr<TStringList> FTagRecorder;
    TKXCustomMemoView* FMaster = nullptr;
    TKXHAlign FHAlign = kxhLeft;
    TKXVAlign FVAlign = kxvTop;
    AnsiString FStyleName;
    AnsiString FHighlightPostfix;
    int64_t FSavedPosition = 0;
    int32_t FSavedTop = 0;

    bool Designing() const;
    void ClearStyleWhileDesigning();
    bool ApplyHighlight(bool withColor);
    void WriteObject(TStream& stream);
    void PlaceInParts(std::unique_ptr<TStringList>& full);
    void PlaceRepeated(TStream& stream);
    void ContinueAfterParts(const TStringList& full);
    int32_t ExtraHeight(int textPixels) const;
    // Layout helpers.
    int AvailableWidth(bool acrossHeight) const;
    void ShrinkToWidth(TCanvas& canvas);
    bool DesignerKeepsLine(int available, TCanvas& canvas) const;
    friend class TKXMemoDrawing;
};

class TKXMemoView : public TKXCustomMemoView {
    KX_CLASS(TKXMemoView)
  public:
    bool ClassAnswer() const override { return false; }
};

// Removes the wrap mark from the start of every line and, when more than one line remains, a
// last line that holds only the mark.
void KXRemoveLineMarks(TStrings& lines);

// Fills the object factory's memo entry.
void KXRegisterMemoView();
