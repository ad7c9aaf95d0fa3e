/*
 * Fills, measures, places and draws the text object of a report, and reads and writes its record.
 * While a report is built, Prepare comes first; CalcHeight then evaluates the text and replaces
 * ExpandedLines with the wrapped lines, and PlaceOnEndPage writes them to the page stream,
 * blanking or merging repeats and cutting a text that runs over the page. SplitMode, WrapNeeded
 * and the end mark (a last line holding just KXWrapMark) tell the later steps what is already
 * evaluated or wrapped. Draw starts again from the Memo lines and keeps their breaks when the end
 * mark is there. Font and fill are changed in place for highlighting and shrinking, so the steps
 * that do so save and restore them.
 */
#include "core/objects/memo_view.h"

#include "core/base/object_factory.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/base/units.h"
#include "core/objects/common_properties.h"
#include "core/objects/word_wrap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/measure.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/typinfo.h"
#include "platform/rtl/rtl_texts.h"

#include <QMenu>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Written at the head of the memo's part of the record. LoadFromStream compares the stored number
// to know which fields follow, so a field added to SaveToStream needs a higher number here and a
// matching test there.
constexpr uint16_t MemoRecordVersion = 5;
// These two bits carry the repeat options inside Flags. FRepeated is the working copy: it is
// written into the bits just before saving and read back from them just after loading.
constexpr uint32_t FlagSuppressRepeated = 0x10;
constexpr uint32_t FlagMergeRepeated = 0x100;
// Band kinds whose memos ExpandMemo leaves empty while blank rows are appended. They go through
// KXBandTypeCode before they are compared with a band's TypeCode.
constexpr int DataBandTypes[] = {6, 7};

// --- reading a record that may be cut short ----------------------------------------------------

// Raised before anything is allocated for a field the stream cannot hold.
void Need(TStream& stream, int64_t bytes) {
    // The remaining bytes are found by subtraction, so a huge request cannot overflow a sum. A
    // negative request, which a damaged count can give, is refused as well.
    if (bytes < 0 || stream.Size() - stream.Position() < bytes) throw EReadError(KXRtlText(rtltext::StreamRead));
}

// Reads the length word in front of a string and steps back over it, so that the caller can check
// the whole string before KXReadString reads the same word again.
uint16_t PeekWord(TStream& stream) {
    Need(stream, 2);
    const uint16_t value = KXReadWord(stream);
    stream.Seek(-2, soCurrent);
    return value;
}

AnsiString ReadString(TStream& stream) {
    // The word itself and the bytes it announces: a length of 300 needs 302 bytes left in the
    // stream.
    Need(stream, 2 + int64_t(PeekWord(stream)));
    return KXReadString(stream);
}

int32_t ReadInteger(TStream& stream) {
    Need(stream, 4);
    return KXReadInteger(stream);
}

uint8_t ReadByte(TStream& stream) {
    Need(stream, 1);
    return KXReadByte(stream);
}

// A font record: name, height, style, colour, character set.
void ReadFont(TStream& stream, TFont& font) {
    // The name with its length word, then 12 bytes for the fixed fields. A five-letter name such
    // as Arial therefore needs 2 + 5 + 12 = 19 bytes.
    Need(stream, 2 + int64_t(PeekWord(stream)) + 12);
    KXReadFont(stream, font);
}

// The string table never changes once read: every memo made asks, so it is read once.
TFontCharset DefaultCharset() {
    // 134 is taken when the text in the table is not a number.
    static const auto charset = TFontCharset(StrToIntDef(KXLoadText(47337), 134));
    return charset;
}

// Tells the end mark from a wrapped line: a wrapped line also starts with KXWrapMark but has text
// after it, while the end mark is that one character alone.
bool IsEndMark(const AnsiString& line) {
    return line.size() == 1 && line[0] == KXWrapMark;
}

bool EndsWithEndMark(const TStrings& lines) {
    return lines.Count() > 0 && IsEndMark(lines.Strings(lines.Count() - 1));
}

// Takes off one line break at most, so an empty last line survives: "a\r\n\r\n" becomes "a\r\n".
// The pair is tested first because it also ends with '\n', and the second test would leave its
// '\r' behind.
AnsiString WithoutFinalBreak(AnsiString text) {
    if (text.ends_with("\r\n"))
        text.resize(text.size() - 2);
    else if (text.ends_with('\n') || text.ends_with('\r'))
        text.pop_back();
    return text;
}

// Declared ahead because the class definitions below name these functions, whose bodies stand at
// the end.
const TPropTable& MemoProperties();
const TPropTable& MemoViewProperties();

} // namespace

KX_DEFINE_CLASS(TKXStretcheableView, TKXReportView)
KX_DEFINE_CLASS(TKXRepeatedOptions, TPersistent)
KX_DEFINE_CLASS(TKXCustomMemoView, TKXStretcheableView, MemoProperties)
KX_DEFINE_CLASS(TKXMemoView, TKXCustomMemoView, MemoViewProperties)

TKXStretcheableView::TKXStretcheableView() {
    SetStretchedMax(true);
}

// A source of another class goes to TPersistent::Assign, and the options here keep their values.
void TKXRepeatedOptions::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TKXRepeatedOptions*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    MasterMemoView = other->MasterMemoView;
    SuppressRepeated = other->SuppressRepeated;
    MergeRepeated = other->MergeRepeated;
    MergeStretchedHeight = other->MergeStretchedHeight;
}

// --- creation and properties -----------------------------------------------------------------

TKXCustomMemoView::TKXCustomMemoView() {
    TypeCode = kxtcMemo;
    BaseName = "Memo";
    FFont.SetName("Arial");
    FFont.SetSize(10);
    FFont.SetColor(clBlack);
    FFont.SetCharset(DefaultCharset());
    FHighlight.Font()->SetColor(clBlack);
    FHighlight.Font()->SetStyle({fsBold});
    SetStretched(false);
    SetHideZeros(true);
    SetWordWrap(false);
    // A memo bound to a dataset field takes the field's contents directly in ExpandMemo while this
    // is on; with it off, the memo text is expanded instead.
    SetDBFieldOnly(true);
}

TKXCustomMemoView::~TKXCustomMemoView() = default;

bool TKXCustomMemoView::Designing() const {
    return Report() && Report()->Designer();
}

// A setting changed by hand no longer agrees with the named style, so the setters below drop the
// name. Without a designer the name stays, and setting values at run time does not detach the memo
// from its style.
void TKXCustomMemoView::ClearStyleWhileDesigning() {
    if (Designing()) FStyleName.clear();
}

void TKXCustomMemoView::SetFont(const TFont& font) {
    FFont.Assign(&font);
    ClearStyleWhileDesigning();
}

void TKXCustomMemoView::SetHAlign(TKXHAlign value) {
    FHAlign = value;
    ClearStyleWhileDesigning();
}

void TKXCustomMemoView::SetVAlign(TKXVAlign value) {
    FVAlign = value;
    ClearStyleWhileDesigning();
}

void TKXCustomMemoView::SetFillColor(TColor color) {
    TKXReportView::SetFillColor(color);
    ClearStyleWhileDesigning();
}

// DisplayFormat is the text and FormatRecord its parsed form. Change the text through this setter,
// as writing the field alone leaves the parsed form at the old format.
void TKXCustomMemoView::SetDisplayFormat(const AnsiString& format) {
    DisplayFormat = format;
    KXParseDisplayFormat(DisplayFormat, FormatRecord);
    ClearStyleWhileDesigning();
}

// Binding a field switches DBFieldOnly on again, even if it was turned off before.
void TKXCustomMemoView::SetDataField(const AnsiString& text) {
    TKXReportView::SetDataField(text);
    SetDBFieldOnly(true);
}

// The stored bit has the opposite sense: set means hidden. Flags of zero therefore give a memo
// that shows at a new column.
void TKXCustomMemoView::SetShowAtNewColumn(bool value) {
    Flags2 = value ? Flags2 & ~kxfl2HideAtNewColumn : Flags2 | kxfl2HideAtNewColumn;
}

void TKXCustomMemoView::SetAutoAddBlank(bool value) {
    Flags2 = value ? Flags2 | kxfl2AutoAddBlank : Flags2 & ~kxfl2AutoAddBlank;
}

// Without a memo report the name is kept unchecked and nothing is applied. With one, a name that
// its styles do not contain is cleared, so a name that stays has been found and applied.
void TKXCustomMemoView::SetStyleName(const AnsiString& name) {
    FStyleName = name;
    TKXMemoReport* report = MemoReport();
    if (name.empty() || !report) return;
    TKXTextStyles* styles = report->TextStyles();
    if (const TKXTextStyle* style = styles ? styles->FindStyle(name) : nullptr)
        ApplyStyle(*style);
    else
        FStyleName.clear();
}

// Writes the fields directly rather than through SetFont, SetHAlign and the like, which would
// clear the style name just set while designing.
void TKXCustomMemoView::ApplyStyle(const TKXTextStyle& style) {
    FFont.Assign(style.Font());
    FHAlign = style.HAlign;
    FVAlign = style.VAlign;
    FillColor = style.FillColor;
    // Zero in a style means "not set": a format of kind 0, a width of 0 or a height of 0 leaves
    // the memo's own value in place.
    if (style.DisplayFormat.Kind != 0) FormatRecord = style.DisplayFormat;
    if (style.mmWidth != 0) SetspCoord(kxciWidth, style.GetspSize(0));
    if (style.mmHeight != 0) SetspCoord(kxciHeight, style.GetspSize(1));
}

// Gives null for a report of another class, so callers test the result before using it.
TKXMemoReport* TKXViewReport::MemoSide() {
    return dynamic_cast<TKXMemoReport*>(this);
}

TKXMemoReport* TKXCustomMemoView::MemoReport() const {
    return Report() ? Report()->MemoSide() : nullptr;
}

// A memo without a memo report is measured on the shared screen canvas, so layout works for it
// too.
TCanvas& TKXCustomMemoView::MeasuringCanvas() const {
    TKXMemoReport* report = MemoReport();
    return report ? report->MeasureCanvas() : ScreenMeasureCanvas();
}

bool TKXCustomMemoView::GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                                     Variant& value) {
    // The names are compared exactly and in capitals. The final line break is cut here because
    // LastText is taken from a string list's text, which ends with one. VALUECHANGED and
    // LASTVALUECHANGED are two names for the same flag.
    if (name == "LASTVALUE")
        value = Variant(WithoutFinalBreak(LastText));
    else if (name == "VALUECHANGED" || name == "LASTVALUECHANGED")
        value = Variant(ValueChanged);
    else
        return TKXStretcheableView::GetPropValue(object, name, args, value);
    return true;
}

bool TKXCustomMemoView::SetPropValue(TObject* object, const AnsiString& name, const Variant& value) {
    // The text is stored as given, and the repeat checks compare it as it stands with the whole
    // text of ExpandedLines, line breaks included.
    if (name == "LASTVALUE")
        LastText = value.AsString();
    else if (name == "VALUECHANGED" || name == "LASTVALUECHANGED")
        ValueChanged = value.AsBoolean();
    else
        return TKXStretcheableView::SetPropValue(object, name, value);
    return true;
}

// --- the memo record -----------------------------------------------------------------------------

void TKXCustomMemoView::SaveToStream(TStream& stream) {
    // The bits must be set before the base class saves, as Flags goes out with its part of the
    // record.
    SetFlag(FlagMergeRepeated, FRepeated.MergeRepeated);
    SetFlag(FlagSuppressRepeated, FRepeated.SuppressRepeated);
    TKXReportView::SaveToStream(stream);
    KXWriteWord(stream, MemoRecordVersion);
    KXWriteFont(stream, FFont);
    KXWriteByte(stream, uint8_t(FHAlign));
    KXWriteByte(stream, uint8_t(FVAlign));
    KXWriteInteger(stream, LineSpacing);
    KXWriteInteger(stream, CharacterSpacing);
    KXWriteString(stream, FRepeated.MasterMemoView);
    KXWriteByte(stream, RotationType);
    KXWriteByte(stream, ScaleFontType);
    KXWriteInteger(stream, mmFontScaleWidth);
    // A prepared page holds the finished look, so the condition, the highlight and the style name
    // are left out. LoadFromStream skips them under the same PreparedForm test; both sides must
    // agree, or every later field is read from the wrong place.
    if (!PreparedForm) {
        KXWriteInteger(stream, FHighlight.Color);
        KXWriteString(stream, FHighlight.Condition);
        KXWriteFont(stream, *FHighlight.Font());
        KXWriteBoolean(stream, FRepeated.MergeStretchedHeight);
        KXWriteString(stream, FStyleName);
    }
    KXWriteInteger(stream, DisplayBeginLine);
    KXWriteInteger(stream, DisplayEndLine);
}

void TKXCustomMemoView::LoadFromStream(TStream& stream) {
    TKXReportView::LoadFromStream(stream);
    // Flags has just come in with the base part, so the options can be taken from it now.
    FRepeated.MergeRepeated = GetFlag(FlagMergeRepeated);
    FRepeated.SuppressRepeated = GetFlag(FlagSuppressRepeated);
    Need(stream, 2);
    const uint16_t version = KXReadWord(stream);
    ReadFont(stream, FFont);
    // Masked to 0 to 3, so a damaged byte still gives one of four values: 6 becomes 2. The
    // vertical alignment, rotation and scaling below are checked against their highest value and
    // fall back to a default.
    FHAlign = TKXHAlign(ReadByte(stream) & 3);
    const uint8_t vAlign = ReadByte(stream);
    FVAlign = vAlign <= kxvBottom ? TKXVAlign(vAlign) : kxvTop;
    LineSpacing = ReadInteger(stream);
    CharacterSpacing = ReadInteger(stream);
    FRepeated.MasterMemoView = ReadString(stream);
    const uint8_t rotation = ReadByte(stream), scaling = ReadByte(stream);
    RotationType = rotation <= kxrt360 ? TKXRotationType(rotation) : kxrtNone;
    ScaleFontType = scaling <= kxstByHeight ? TKXScaleFontType(scaling) : kxstNone;
    mmFontScaleWidth = ReadInteger(stream);
    // Prepared records of version 0 have an integer and a counted list of integers here, which are
    // stepped over. The byte count is worked out in 64 bits, so a large count cannot wrap round,
    // and a negative one is refused by Need.
    if (PreparedForm && version == 0) {
        ReadInteger(stream);
        const int32_t count = ReadInteger(stream);
        Need(stream, int64_t(count) * 4);
        stream.Seek(int64_t(count) * 4, soCurrent);
    } else if (!PreparedForm) {
        FHighlight.Color = ReadInteger(stream);
        FHighlight.Condition = ReadString(stream);
        ReadFont(stream, *FHighlight.Font());
        // Added with version 3, and the style name with version 5. An older record lacks the
        // bytes, so the memo keeps the values it has.
        if (version > 2) FRepeated.MergeStretchedHeight = ReadByte(stream) != 0;
        if (version > 4) FStyleName = ReadString(stream);
    }
    // With -1 for both, the range is unset and the drawing code takes all the lines.
    DisplayBeginLine = version >= 2 ? ReadInteger(stream) : -1;
    DisplayEndLine = version >= 2 ? ReadInteger(stream) : -1;
}

// --- filling -------------------------------------------------------------------------------------

void TKXCustomMemoView::ExpandMemo() {
    // Rebuilds ExpandedLines from nothing, either from the bound field or by expanding the memo
    // text. An early return below leaves the list empty, which later steps treat as no text.
    TStringList& lines = ExpandedLines();
    lines.Clear();
    TKXMemoReport* memoReport = MemoReport();
    bool restoreAppending = false;
    const bool onDataBand = ParentBand && std::ranges::any_of(DataBandTypes, [&](int type) {
                                return ParentBand->TypeCode == KXBandTypeCode(type);
                            });
    // While blank rows are appended, a memo on a data band stays empty unless it is set to show
    // there. One that shows is expanded with the appending state switched off, so that its
    // contents are worked out as on an ordinary row.
    if (Report() && Report()->AppendingBlank() && !FilledCopy && onDataBand) {
        if (!GetShowAtAppendBlank() || !memoReport) return;
        memoReport->SetAppendingBlank(false);
        restoreAppending = true;
    }
    // Switches the appending state on again on leaving the method, also when an expression raises
    // an exception. Left off, it would make the remaining blank rows count as ordinary ones.
    struct Restore {
        TKXMemoReport* Report;
        bool Active;
        ~Restore() {
            if (Active) Report->SetAppendingBlank(true);
        }
    } restore{memoReport, restoreAppending};

    if (GetDBFieldOnly() && DataFieldDataset && !DataFieldName.empty() && !FilledCopy && memoReport) {
        lines.SetText(memoReport->FieldContents(*this));
    } else {
        AddExpandedMemo(lines);
    }
    // A single empty line counts as no text, so CalcHeight gives such a memo a height of 0.
    if (lines.Count() == 1 && lines.Strings(0).empty()) lines.Clear();
}

// Fills ExpandedLines and runs the handlers around it in a fixed order: before-calc, the memo's
// own before-print, the report's before-print, expansion, after-calc. A filled copy is just
// expanded and calls no handler.
void TKXCustomMemoView::EvaluateContents() {
    if (FilledCopy) {
        ExpandMemo();
        return;
    }
    // CalcHeight leaves SplitMode at 1, so the placing that follows keeps the text already
    // evaluated and wrapped, and the handlers do not run a second time for the same row.
    if (SplitMode != 0) return;
    if (OnBeforeCalc) OnBeforeCalc(this);
    bool changed = false;
    if (OnBeforePrint) {
        // The handler changes Memo, which is also the template for the next row. A changed text is
        // moved to ExpandedLines and the template put back, so one row's text does not carry over
        // to the next.
        const AnsiString text = Memo().Text();
        OnBeforePrint(this);
        if (Memo().Text() != text) {
            ExpandedLines().Assign(&Memo());
            Memo().SetText(text);
            changed = true;
        }
    }
    TKXMemoReport* memoReport = MemoReport();
    if (memoReport && memoReport->HasBeforePrint()) {
        // A text the memo's own handler set is what the report's handler gets to change.
        if (!changed) ExpandedLines().Assign(&Memo());
        // Taken after the lines are loaded, so that the comparison below shows just what the
        // report's handler did. A change made earlier by the memo's handler still counts.
        const AnsiString before = ExpandedLines().Text();
        Report()->DoBeforePrint(ExpandedLines(), this);
        changed = changed || ExpandedLines().Text() != before;
    }
    // A text set by a handler is final: it is not searched for expressions. If no handler changed
    // anything, the copy loaded above is replaced by the expanded text.
    if (!changed) ExpandMemo();
    if (OnAfterCalc) OnAfterCalc(this);
}

void TKXCustomMemoView::LoadFieldContents() {
    TKXMemoReport* memoReport = MemoReport();
    if (!memoReport || (Report()->AppendingBlank())) return;
    memoReport->AssignBlobTo(*this, ExpandedLines());
}

// Gets the memo ready for a pass: parses the highlight condition once, so that ApplyHighlight just
// evaluates the result for each row, and looks up the master memo. The final pass returns early
// and keeps what an earlier pass prepared.
void TKXCustomMemoView::Prepare() {
    TKXStretcheableView::Prepare();
    ValueChanged = false;
    TKXMemoReport* memoReport = MemoReport();
    if (memoReport && memoReport->FinalPass()) return;
    // In the Windows convention a positive height is that of the character cell and a negative one
    // that of the characters. The number stays and is taken as character height: 13 becomes -13.
    if (FFont.Height() > 0) FFont.SetHeight(-FFont.Height());
    FHighlightPostfix.clear();
    if (!FHighlight.Condition.empty() && memoReport) {
        try {
            FHighlightPostfix = memoReport->ToPostfix(FHighlight.Condition);
        } catch (const Exception& error) {
            // A condition that cannot be parsed is reported and leaves the postfix form empty;
            // preparing goes on.
            memoReport->CalculationError(error.Message());
        }
    }
    // Looked up anew, since the name may now point elsewhere. A missing object or one that is no
    // memo gives null, and the memo then depends on its own text alone. A memo naming itself is
    // ignored: its own ValueChanged, set at its last placing, would keep it from being suppressed.
    FMaster = nullptr;
    if (FRepeated.SuppressRepeated && !FRepeated.MasterMemoView.empty() && Report()) {
        auto* master = dynamic_cast<TKXCustomMemoView*>(Report()->FindObject(FRepeated.MasterMemoView));
        if (master != this) FMaster = master;
    }
}

// Evaluates the highlight condition; a true value gives the highlight font (and colour).
bool TKXCustomMemoView::ApplyHighlight(bool withColor) {
    // Overwrites FFont, and with withColor also FillColor, so callers save these first and put
    // them back. An empty, null or zero result, or an error in the evaluation, leaves the memo as
    // it was.
    TKXMemoReport* memoReport = MemoReport();
    if (!memoReport || FHighlight.Condition.empty() || Report()->AppendingBlank()) return false;
    try {
        const Variant value = memoReport->EvalPostfix(FHighlightPostfix);
        if (value.IsEmptyOrNull() || value.AsDouble() == 0) return false;
    } catch (const Exception& error) {
        memoReport->CalculationError(error.Message());
        return false;
    }
    FFont.Assign(FHighlight.Font());
    if (withColor) FillColor = FHighlight.Color;
    return true;
}

// --- heights -------------------------------------------------------------------------------------

int32_t TKXCustomMemoView::ExtraHeight(int textPixels) const {
    // Turns a text height into an object height: the gap above and below, the text and the room
    // for the frames. With a gap of 1, a text of 13 and 2 pixels for the frames this is 2 + 13 + 2
    // = 17 pixels, converted to report units.
    const int pixels =
        2 * GetspGap(1) + textPixels + FrameExtraHeight(TopFrame().GetspWidth(), BottomFrame().GetspWidth());
    return KXFromUnits(kxutScreenPixels, pixels);
}

// Evaluates and wraps the text for the current row and returns the height it needs. Its side
// effects matter as much: ExpandedLines then holds wrapped lines, and SplitMode tells
// PlaceOnEndPage to use them. An invisible memo returns 0 and is not evaluated.
int32_t TKXCustomMemoView::CalcHeight() {
    CalculatedHeight = 0;
    if (!Visible) return 0;
    BeginDraw();
    // EvaluateContents does nothing unless this is 0, so it is cleared for the call and set to 1
    // straight after.
    SplitMode = 0;
    EvaluateContents();
    SplitMode = 1;
    TFont saved;
    saved.Assign(&FFont);
    // The highlight font may be wider or higher, so it has to be in place for the layout. The
    // colour has no effect on the height and is left alone.
    ApplyHighlight(false);
    if (ExpandedLines().Count() > 0) {
        // LayoutText clears this when it ends, so it must be set before each layout that is to
        // wrap; otherwise the lines are taken as they stand.
        WrapNeeded = true;
        LayoutText(true);
        ExpandedLines().Assign(&FWrapped);
        TrimLines();
        CalculatedHeight = ExtraHeight(TextHeight);
    }
    FFont.Assign(&saved);
    EndDraw();
    // A memo that merges into the one above must not make its row higher. The test compares
    // ExpandedLines with LastText, which holds wrapped text, so it has to come after the wrapped
    // lines are assigned.
    if (FRepeated.MergeRepeated && mmHeight < CalculatedHeight && MergesWithPrevious())
        CalculatedHeight = mmHeight;
    return CalculatedHeight;
}

// Height of the lines still waiting after a part was placed. Lines with tags can differ in height,
// so they are laid out again; plain lines are counted and multiplied: 3 lines and the end mark at
// a LineHeight of 15 give 45 pixels of text.
int32_t TKXCustomMemoView::RemainHeight() {
    TStringList& lines = ExpandedLines();
    RemainingHeight = 0;
    if (GetAllowHtmlTag() && lines.Count() > 0) {
        // The end mark has to go before the new layout, which would otherwise take it for a line
        // of text.
        if (EndsWithEndMark(lines)) lines.Delete(lines.Count() - 1);
        WrapNeeded = true;
        LayoutText(true);
        RemainingHeight = ExtraHeight(TextHeight);
        return RemainingHeight;
    }
    const int count = lines.Count() - (EndsWithEndMark(lines) ? 1 : 0);
    if (count > 0) RemainingHeight = ExtraHeight(count * LineHeight);
    return RemainingHeight;
}

// --- placing on a prepared page -------------------------------------------------------------------

bool TKXCustomMemoView::MergesWithPrevious() const {
    // Merging needs both options on, the same text as last time and the same page, because the
    // saved stream position belongs to the page the earlier record was written on.
    TKXMemoReport* memoReport = MemoReport();
    if (Report() && Report()->AppendingBlank() && !GetShowAtAppendBlank()) return false;
    if (!FRepeated.SuppressRepeated || !FRepeated.MergeRepeated) return false;
    if (!memoReport || memoReport->CurrentPageNo() != LastPage) return false;
    if (ExpandedLines().Text() != LastText) return false;
    // A changed master starts a new group, so equal texts under different masters stay apart. The
    // master has to be placed before this memo for its flag to describe the current row.
    return !(FMaster && FMaster->ValueChanged);
}

// The record is put together in a buffer of the thread's and written to the page in one piece:
// a page stream finds the engine's current page at each write, and a record is many small ones.
// A record of a very long text does not keep its buffer.
void TKXCustomMemoView::WriteObject(TStream& stream) {
    constexpr int64_t KeptBufferBytes = 1 << 20;
    thread_local std::unique_ptr<TMemoryStream> buffer;
    thread_local bool inUse = false;
    auto write = [this](TStream& target) {
        KXWriteByte(target, TypeCode);
        if (TypeCode == kxtcAddIn) KXWriteString(target, ClassName());
        SaveToStream(target);
    };
    // If saving a memo leads to another WriteObject on the same thread, the inner one writes
    // straight to its stream. Clearing the shared buffer would destroy the outer record.
    if (inUse) {
        write(stream);
        return;
    }
    if (!buffer) buffer = std::make_unique<TMemoryStream>();
    buffer->Clear();
    inUse = true;
    // Frees the buffer for the next record even when saving raises an exception; otherwise this
    // thread would write unbuffered from then on.
    const struct Release {
        ~Release() { inUse = false; }
    } release;
    write(*buffer);
    const int64_t size = buffer->Position();
    stream.WriteBuffer(buffer->Memory(), size);
    if (size > KeptBufferBytes) buffer.reset();
}

// Writes the memo for the current row to the page. While Placing is set, DrawText counts lines
// without putting text on the canvas. Font, fill and SplitMode are reset at the end, so the next
// row starts from the designed look and is evaluated afresh.
void TKXCustomMemoView::PlaceOnEndPage(TStream& stream) {
    Placing = true;
    PrepareCanvas(&MeasuringCanvas());
    TKXMemoReport* memoReport = MemoReport();
    // A handler can switch Visible on, so an invisible memo is evaluated too when there is one,
    // and Visible is tested again afterwards.
    const bool handlers =
        OnBeforePrint || (memoReport && (memoReport->HasBeforePrint() || !memoReport->HookListEmpty()));
    if (Visible || handlers) EvaluateContents();
    if (!Visible) {
        SplitMode = 0;
        Placing = false;
        return;
    }
    TFont savedFont;
    savedFont.Assign(&FFont);
    const TColor savedFill = FillColor;
    ApplyHighlight(true);

    std::unique_ptr<TStringList> full;
    if (SplitMode == 2) {
        PlaceInParts(full);
    } else if (ScaleFontType == kxstByHeight && ExpandedLines().Count() > 0) {
        // LayoutAndFit lowers the font size step by step until the text fits the box, and the
        // record is written with that smaller font. The saved font comes back after writing.
        WrapNeeded = true;
        BeginDraw();
        TrimLines();
        LayoutAndFit(false);
        EndDraw();
    }
    PlaceRepeated(stream);
    // Must follow the writing, as it replaces the printed lines in ExpandedLines with those left
    // for the next part.
    if (full) ContinueAfterParts(*full);
    FillColor = savedFill;
    FFont.Assign(&savedFont);
    SplitMode = 0;
    Placing = false;
}

// Draws in placing mode to count the lines that fit; only those stay to be written.
void TKXCustomMemoView::PlaceInParts(std::unique_ptr<TStringList>& full) {
    // Lines are trimmed before they are counted, and the untrimmed rest is not needed again: the
    // full list is copied after trimming, so both parts come from the same lines.
    BeginDraw();
    TrimLines();
    DrawText();
    full = std::make_unique<TStringList>();
    full->Assign(&ExpandedLines());
    while (ExpandedLines().Count() > PrintedLineCount)
        ExpandedLines().Delete(ExpandedLines().Count() - 1);
    EndDraw();
    // Cutting the list also cut the end mark, without which Draw would wrap these lines a second
    // time. With ten lines and the mark, of which four fit, four lines and a mark are written.
    if (GetWordWrap() && EndsWithEndMark(*full) && !EndsWithEndMark(ExpandedLines()))
        ExpandedLines().Add("\x01");
}

void TKXCustomMemoView::PlaceRepeated(TStream& stream) {
    bool newValue = true;
    // Suppressing without merging writes a repeated text as an empty memo, unless the master
    // changed. newValue keeps LastText from being overwritten by the emptied text, so a third
    // equal row is still recognised.
    if (FRepeated.SuppressRepeated && !FRepeated.MergeRepeated && ExpandedLines().Text() == LastText) {
        if (!(FMaster && FMaster->ValueChanged)) ExpandedLines().Clear();
        newValue = false;
    }
    if (MergesWithPrevious()) {
        ValueChanged = false;
        // Instead of adding a record, the earlier one is written again in its place, stretched
        // down to the bottom of this memo. This needs a record of the same length, which is why
        // its text comes from MergeText.
        const int64_t position = stream.Position();
        const int32_t top = mmTop, height = mmHeight;
        stream.SetPosition(FSavedPosition);
        // The height is worked out before mmTop is overwritten. With the first memo at 1000 and
        // this one at 3000 with a height of 500, the merged one starts at 1000 and is 500 + 2000 =
        // 2500 high.
        mmHeight += mmTop - FSavedTop;
        mmTop = FSavedTop;
        ExpandedLines().SetText(MergeText);
        WriteObject(stream);
        // Back to where writing had got to, or the next object would overwrite the records after
        // the merged one. The memo's own place is restored too.
        stream.SetPosition(position);
        mmTop = top;
        mmHeight = height;
        return;
    }
    ValueChanged = true;
    // Noted before writing, since a later merge has to return to the start of this record.
    FSavedPosition = stream.Position();
    FSavedTop = mmTop;
    WriteObject(stream);
    if (FRepeated.SuppressRepeated && newValue) {
        LastText = ExpandedLines().Text();
        // Kept apart from LastText, which a script can change through LASTVALUE; MergeText stays
        // the text that was written.
        MergeText = LastText;
        TKXMemoReport* memoReport = MemoReport();
        LastPage = memoReport ? memoReport->CurrentPageNo() : -1;
    }
}

// The lines not printed yet, reopening the tags that the printed part left open.
void TKXCustomMemoView::ContinueAfterParts(const TStringList& full) {
    TStringList& lines = ExpandedLines();
    lines.Assign(&full);
    // Drops the lines already on the page: after 4 of 10 the fifth becomes the first. The count
    // test guards a printed count higher than the number of lines.
    for (int i = 0; i < PrintedLineCount && lines.Count() > 0; ++i)
        lines.Delete(0);
    if (!FTagRecorder || FTagRecorder->Count() == 0) return;
    // A single remaining line may be just the end mark, so tags are inserted when more than one
    // line is left.
    if (lines.Count() > 1) {
        AnsiString tags;
        for (int i = 0; i < FTagRecorder->Count(); ++i)
            tags += FTagRecorder->Strings(i);
        AnsiString first = lines.Strings(0);
        // The tags go behind a wrap mark, because the mark is recognised only as the first
        // character of a line.
        first.insert(!first.empty() && first[0] == KXWrapMark ? 1 : 0, tags);
        lines.SetStrings(0, first);
    }
    // Emptied for the next part. Tags reopened there are recorded again as that part is placed.
    FTagRecorder->Clear();
}

void TKXCustomMemoView::ExportTextLines() {
    // Runs an ordinary Draw on the measuring canvas with Exporting on, which makes the drawing
    // code hand each showing line to the report. The guard switches it off even if drawing fails.
    Exporting = true;
    struct Off {
        bool& Flag;
        ~Off() { Flag = false; }
    } off{Exporting};
    Draw(MeasuringCanvas());
}

// --- drawing ---------------------------------------------------------------------------------------

void TKXCustomMemoView::Draw(TCanvas& canvas) {
    // While placing, runs of text are counted but not drawn, so the flag must be off here.
    Placing = false;
    // Comes before the layout, which reads the object's width to find the room for the text.
    if (GetAutoWidth() && GetReportState() != 0) FitWidth(canvas);
    PrepareCanvas(&canvas);
    TStringList& lines = ExpandedLines();
    lines.Assign(&Memo());
    if (lines.Count() > 0) {
        // An end mark means the breaks were settled when the page was made, so the lines are kept
        // as they stand. It is removed first so that it is not laid out as text.
        WrapNeeded = !EndsWithEndMark(lines);
        if (!WrapNeeded) lines.Delete(lines.Count() - 1);
        const double scaleX = ScaleX, scaleY = ScaleY;
        // Layout works in screen pixels at 96 per inch, so gaps and sizes must be unscaled for it.
        // The device's scale returns before the drawing below.
        ScaleX = ScaleY = 1.0;
        BeginDraw();
        LayoutText(true);
        // LayoutText adds an end mark after wrapping, which would otherwise be drawn as an extra
        // empty line.
        if (EndsWithEndMark(FWrapped)) FWrapped.Delete(FWrapped.Count() - 1);
        lines.Assign(&FWrapped);
        EndDraw();
        ScaleX = scaleX;
        ScaleY = scaleY;
    }
    BeginDraw();
    DrawBackground();
    DrawShadow();
    DrawFrame();
    if (GetUnderlines()) DrawUnderlines();
    if (lines.Count() > 0) DrawText();
    // FitWidth sets this spacing on the canvas, and DrawText, which resets it, is skipped for an
    // empty memo.
    canvas.SetTextCharacterExtra(0);
    EndDraw();
}

void TKXCustomMemoView::ShowEditor() {
    auto* designer = Report() ? dynamic_cast<TKXMemoDesigner*>(Report()->Designer()) : nullptr;
    if (designer) designer->ShowMemoEditor(this);
}

void TKXCustomMemoView::DefinePopupMenu(QMenu& menu) {
    menu.addSeparator();
    auto* designer = Report() ? dynamic_cast<TKXMemoDesigner*>(Report()->Designer()) : nullptr;
    QAction* font = menu.addAction(cp936::ToUnicode(KXLoadText(47334)));
    QAction* format = menu.addAction(cp936::ToUnicode(KXLoadText(47191)));
    // Without a memo designer both entries still appear but do nothing. The designer is captured
    // as a plain pointer, so it must outlive the menu.
    if (designer) {
        QObject::connect(font, &QAction::triggered, font, [designer] { designer->ShowFontEditor(); });
        QObject::connect(format, &QAction::triggered, format, [designer] { designer->ShowFormatEditor(); });
    }
    AddPopupToggle(menu, 47192, "WordWrap");
    AddPopupToggle(menu, 47335, "AutoWidth");
    AddPopupToggle(menu, 47433, "TextOnly");
    AddPopupToggle(menu, 47438, "HideZeros");
    TKXStretcheableView::DefinePopupMenu(menu);
}

// Gives the text without its layout marks. The end mark has to be looked for first, since the loop
// turns it into an empty line. If it is the sole line, that empty line stays.
void KXRemoveLineMarks(TStrings& lines) {
    const bool endMark = EndsWithEndMark(lines);
    for (int i = 0; i < lines.Count(); ++i) {
        const AnsiString line = lines.Strings(i);
        if (!line.empty() && line[0] == KXWrapMark) lines.SetStrings(i, line.substr(1));
    }
    if (endMark && lines.Count() > 1) lines.Delete(lines.Count() - 1);
}

namespace {
TKXCustomView* CreateMemoView() {
    return new TKXMemoView();
}
} // namespace

// Ties the type code that the constructor sets and WriteObject stores to the function that makes a
// new memo.
void KXRegisterMemoView() {
    KXSetObjectCreator(kxtcMemo, &CreateMemoView);
}

// --- published properties ------------------------------------------------------------------------

namespace {

// Built at the first call and shared from then on. Values go through the setters where there is
// one, so a change made here clears the style name or parses the format as a direct call would.
const TPropTable& MemoProperties() {
    static const TPropTable table = [] {
        PropertyTableBuilder<TKXCustomMemoView> b;
        b.Object("Highlight", [](TKXCustomMemoView& v) { return &v.Highlight(); })
            .Object(
                "Font", [](TKXCustomMemoView& v) { return &v.Font(); },
                [](TKXCustomMemoView& v, TFont* font) {
                    // A null object is ignored and the memo keeps its font; the memo lines below
                    // are handled the same way.
                    if (font) v.SetFont(*font);
                })
            .Object(
                "Memo", [](TKXCustomMemoView& v) { return static_cast<TStrings*>(&v.Memo()); },
                [](TKXCustomMemoView& v, TStrings* lines) {
                    if (lines) v.SetMemo(*lines);
                })
            .Property(
                "GapLeft", TypeInfo::Extended(), [](TKXCustomMemoView& v) { return v.GetGap(0); },
                [](TKXCustomMemoView& v, double x) { v.SetGap(0, x); })
            .Property(
                "GapTop", TypeInfo::Extended(), [](TKXCustomMemoView& v) { return v.GetGap(1); },
                [](TKXCustomMemoView& v, double x) { v.SetGap(1, x); })
            .Property(
                "BandAlign", TypeInfo::Integer(), [](TKXCustomMemoView& v) { return int(v.BandAlign); },
                [](TKXCustomMemoView& v, int x) {
                    // A number outside the known alignments becomes kxbaNone instead of an invalid
                    // enum value.
                    v.BandAlign = x >= 0 && x <= kxbaCenter ? TKXBandAlign(x) : kxbaNone;
                })
            .Property(
                "BrushStyle", TypeInfo::Integer(), [](TKXCustomMemoView& v) { return int(v.BrushStyle); },
                [](TKXCustomMemoView& v, int x) { v.BrushStyle = uint8_t(x); })
            .Property(
                "Cursor", TypeInfo::TCursor(), [](TKXCustomMemoView& v) { return int(v.Cursor); },
                [](TKXCustomMemoView& v, int x) { v.Cursor = int16_t(x); })
            .Property("ShiftWith", TypeInfo::String(), &TKXCustomMemoView::ShiftWith,
                      &TKXCustomMemoView::SetShiftWith)
            .Property("StretchWith", TypeInfo::String(), &TKXCustomMemoView::StretchWith,
                      &TKXCustomMemoView::SetStretchWith)
            .Property("LineSpacing", TypeInfo::Integer(), &TKXCustomMemoView::LineSpacing,
                      &TKXCustomMemoView::LineSpacing)
            .Property("CharacterSpacing", TypeInfo::Integer(), &TKXCustomMemoView::CharacterSpacing,
                      &TKXCustomMemoView::CharacterSpacing)
            .Object("LeftFrame", [](TKXCustomMemoView& v) { return &v.LeftFrame(); })
            .Object("TopFrame", [](TKXCustomMemoView& v) { return &v.TopFrame(); })
            .Object("RightFrame", [](TKXCustomMemoView& v) { return &v.RightFrame(); })
            .Object("BottomFrame", [](TKXCustomMemoView& v) { return &v.BottomFrame(); })
            .Object("ShadowStyle", [](TKXCustomMemoView& v) { return &v.ShadowStyle(); })
            .Property("HAlign", TypeInfo::TKXHAlign(), &TKXCustomMemoView::HAlign,
                      &TKXCustomMemoView::SetHAlign)
            .Property("VAlign", TypeInfo::TKXVAlign(), &TKXCustomMemoView::VAlign,
                      &TKXCustomMemoView::SetVAlign)
            .Property("DisplayFormat", TypeInfo::String(), &TKXCustomMemoView::DisplayFormat,
                      &TKXCustomMemoView::SetDisplayFormat)
            .Property("FillColor", TypeInfo::TColor(), &TKXCustomMemoView::FillColor,
                      &TKXCustomMemoView::SetFillColor)
            .Property("DisplayBeginLine", TypeInfo::Integer(), &TKXCustomMemoView::DisplayBeginLine,
                      &TKXCustomMemoView::DisplayBeginLine)
            .Property("DisplayEndLine", TypeInfo::Integer(), &TKXCustomMemoView::DisplayEndLine,
                      &TKXCustomMemoView::DisplayEndLine)
            .Property("Url", TypeInfo::String(), &TKXCustomMemoView::Url, &TKXCustomMemoView::SetUrl)
            .Property("ExpressionDelimiters", TypeInfo::String(), &TKXCustomMemoView::ExpressionDelimiters,
                      &TKXCustomMemoView::ExpressionDelimiters)
            .Property("TabOrder", TypeInfo::Integer(), &TKXCustomMemoView::TabOrder,
                      &TKXCustomMemoView::TabOrder)
            .Property("StyleName", TypeInfo::String(), &TKXCustomMemoView::StyleName,
                      &TKXCustomMemoView::SetStyleName)
            .Event("OnBeforePrint", TypeInfo::TNotifyEvent(), &TKXCustomMemoView::OnBeforePrint,
                   &TKXCustomMemoView::OnBeforePrint)
            .Event("OnBeforeCalc", TypeInfo::TNotifyEvent(), &TKXCustomMemoView::OnBeforeCalc,
                   &TKXCustomMemoView::OnBeforeCalc)
            .Event("OnAfterCalc", TypeInfo::TNotifyEvent(), &TKXCustomMemoView::OnAfterCalc,
                   &TKXCustomMemoView::OnAfterCalc)
            .Event("OnPreviewClick", KXPreviewClickType(), &TKXCustomMemoView::OnPreviewClick,
                   &TKXCustomMemoView::OnPreviewClick)
            .Event("OnPreviewClickUrl", TypeInfo::TNotifyEvent(), &TKXCustomMemoView::OnPreviewClickUrl,
                   &TKXCustomMemoView::OnPreviewClickUrl);
        b.Property("HideZeros", TypeInfo::Boolean(), &TKXCustomMemoView::GetHideZeros,
                   &TKXCustomMemoView::SetHideZeros);
        b.Property("AutoAddBlank", TypeInfo::Boolean(), &TKXCustomMemoView::GetAutoAddBlank,
                   &TKXCustomMemoView::SetAutoAddBlank);
        b.Property("AllowHtmlTag", TypeInfo::Boolean(), &TKXCustomMemoView::GetAllowHtmlTag,
                   &TKXCustomMemoView::SetAllowHtmlTag);
        b.Property("TextOnly", TypeInfo::Boolean(), &TKXCustomMemoView::GetTextOnly,
                   &TKXCustomMemoView::SetTextOnly);
        b.Property("DBFieldOnly", TypeInfo::Boolean(), &TKXCustomMemoView::GetDBFieldOnly,
                   &TKXCustomMemoView::SetDBFieldOnly);
        b.Property("Underlines", TypeInfo::Boolean(), &TKXCustomMemoView::GetUnderlines,
                   &TKXCustomMemoView::SetUnderlines);
        b.Property("ReprintOnOverFlow", TypeInfo::Boolean(), &TKXCustomMemoView::GetReprintOnOverFlow,
                   &TKXCustomMemoView::SetReprintOnOverFlow);
        b.Property("ShowAtNewColumn", TypeInfo::Boolean(), &TKXCustomMemoView::GetShowAtNewColumn,
                   &TKXCustomMemoView::SetShowAtNewColumn);
        b.Property("ParentHeight", TypeInfo::Boolean(), &TKXCustomMemoView::GetParentHeight,
                   &TKXCustomMemoView::SetParentHeight);
        b.Property("ParentWidth", TypeInfo::Boolean(), &TKXCustomMemoView::GetParentWidth,
                   &TKXCustomMemoView::SetParentWidth);
        return b.Build();
    }();
    return table;
}

// These properties are published for TKXMemoView alone, so another class derived from
// TKXCustomMemoView does not get them from this table. The builder is typed on the base class,
// where the accessors are declared.
const TPropTable& MemoViewProperties() {
    static const TPropTable table = [] {
        PropertyTableBuilder<TKXCustomMemoView> b;
        b.Property("FontScaleWidth", TypeInfo::Integer(), &TKXCustomMemoView::GetFontScaleWidth,
                   &TKXCustomMemoView::SetFontScaleWidth)
            .Property(
                "RotationType", TypeInfo::Integer(), [](TKXCustomMemoView& v) { return int(v.RotationType); },
                [](TKXCustomMemoView& v, int x) { v.RotationType = TKXRotationType(x & 7); })
            .Property(
                "ScaleFontType", TypeInfo::Integer(),
                [](TKXCustomMemoView& v) { return int(v.ScaleFontType); },
                [](TKXCustomMemoView& v, int x) { v.ScaleFontType = TKXScaleFontType(x % 3); })
            .Object("RepeatedOptions", [](TKXCustomMemoView& v) { return &v.RepeatedOptions(); })
            .Property("DataField", TypeInfo::String(), &TKXCustomMemoView::GetDataField,
                      &TKXCustomMemoView::SetDataField);
        b.Property("WordWrap", TypeInfo::Boolean(), &TKXCustomMemoView::GetWordWrap,
                   &TKXCustomMemoView::SetWordWrap);
        b.Property("WordBreak", TypeInfo::Boolean(), &TKXCustomMemoView::GetWordBreak,
                   &TKXCustomMemoView::SetWordBreak);
        b.Property("CharWrap", TypeInfo::Boolean(), &TKXCustomMemoView::GetCharWrap,
                   &TKXCustomMemoView::SetCharWrap);
        b.Property("AutoWidth", TypeInfo::Boolean(), &TKXCustomMemoView::GetAutoWidth,
                   &TKXCustomMemoView::SetAutoWidth);
        b.Property("ShowAtAppendBlank", TypeInfo::Boolean(), &TKXCustomMemoView::GetShowAtAppendBlank,
                   &TKXCustomMemoView::SetShowAtAppendBlank);
        b.Property("ExportAsNumber", TypeInfo::Boolean(), &TKXCustomMemoView::GetExportAsNumber,
                   &TKXCustomMemoView::SetExportAsNumber);
        return b.Build();
    }();
    return table;
}

} // namespace
