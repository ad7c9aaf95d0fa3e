/*
 * Accumulates a sum, count, average, maximum, minimum or user expression over the records of one
 * named band and prints the result in a memo. PrepareForPass compiles the expressions, Accumulate
 * feeds the records in, PlaceOnEndPage settles which value is shown, and ExpandMemo writes it into
 * the line. The flags FAccumulated and FEmptySet tell whether the numbers have been started and
 * whether a record has counted. In a two-pass build StoreValue keeps values as texts in the first
 * pass, and the final pass reads them back by index, so PrepareForPass must run before each pass.
 */
#include "core/objects/calc_memo_view.h"

#include "core/base/bracket_scanner.h"
#include "core/base/display_format.h"
#include "core/base/object_factory.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/typinfo.h"
#include "platform/rtl/rtl_texts.h"

#include <QMenu>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Written at the head of the record. LoadFromStream reads the result expression from version 1 on
// and the reset group name from version 2 on, so a further field needs a higher number and a place
// at the end.
constexpr uint16_t CalcRecordVersion = 2;
// Report title, page header, header, master data, detail data, column header, group header:
// the bands whose calc memos keep one value per group in the first pass.
constexpr int StoringBandTypes[] = {0, 2, 4, 6, 7, 9, 11};

// A raw currency amount (1/10000) rounded to nearest, ties to even; beyond the currency range
// it is the overflow error rather than an undefined conversion.
int64_t RoundCurrency(double raw) {
    // The test is a negated "less than" so that NaN, for which each comparison is false, raises
    // the error too. The bound is 2^63, the first double that int64_t cannot hold.
    if (!(std::fabs(raw) < 9.2233720368547758e18)) throw EOverflow(KXRtlText(rtltext::FloatOverflow));
    // nearbyint follows the current rounding mode, by default ties to even: 12344.5 gives 12344
    // and 12345.5 gives 12346.
    return int64_t(std::nearbyint(raw));
}

// The number a record contributes: Null and the empty text count as 0, another text must read
// as a number (else the conversion error).
double ToNumber(const Variant& value) {
    if (value.IsEmptyOrNull()) return 0;
    if (value.IsString()) {
        const AnsiString text = value.AsString();
        return text.empty() ? 0 : StrToFloat(text);
    }
    return value.AsDouble();
}

// Decides what HideZeros hides. A text is zero only when it is exactly "0"; "0.00" stays visible.
bool IsZero(const Variant& value) {
    if (value.IsString()) return value.AsString() == "0";
    return (value.IsOrdinal() || value.IsFloat()) && value.AsDouble() == 0;
}

// The text of a string list ends with a line break. Without this, a master memo holding one blank
// line would not look empty to Counts.
AnsiString WithoutFinalBreak(AnsiString text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The 0-based position of the first "[" of the text, skipping the second bytes of double-byte
// characters; npos when there is none.
size_t FindBracket(const AnsiString& text, size_t from) {
    // The second byte of a double-byte character can have the same code as "[", so a byte-by-byte
    // search would find brackets inside characters.
    for (size_t pos = from; pos < text.size(); ++pos) {
        if (text[pos] == '[') return pos;
        if (IsLeadByte(text[pos])) ++pos;
    }
    return AnsiString::npos;
}

// Reads the bracket whose "[" is at `pos`: its inner text, and the length of the bracket with
// both brackets; 0 when the bracket never closes.
size_t ReadBracket(const AnsiString& text, size_t pos, AnsiString& inner) {
    // The scanner counts positions from 1. In "Sum [a]" the bracket is at pos 4, so start is 5,
    // end is 7 and the length is 7 - 5 + 1 = 3.
    int start = int(pos) + 1, end = 0;
    KXGetBracketText(text, start, end, inner);
    if (end <= start || text[size_t(end) - 1] != ']') return 0;
    return size_t(end - start + 1);
}

// The stored value at `index` when the list has one: a number, or Null for an empty group.
bool StoredValueAt(const TStringList& stored, int32_t index, Variant& value) {
    // On false, `value` is left untouched and the callers fall back on CurrentValue.
    if (index < 0 || index >= stored.Count()) return false;
    const AnsiString text = stored.Strings(index);
    value = text.empty() ? Variant::Null() : Variant(StrToFloat(text));
    return true;
}

// Declared ahead because the class definitions below name the tables, which are built at the end
// of the file.
const TPropTable& CalcOptionsProperties();
const TPropTable& CalcMemoProperties();

} // namespace

KX_DEFINE_CLASS(TKXCalcOptions, TPersistent, CalcOptionsProperties)
KX_DEFINE_CLASS(TKXCalcMemoView, TKXCustomMemoView, CalcMemoProperties)

// --- options -----------------------------------------------------------------------------------

void TKXCalcOptions::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TKXCalcOptions*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    CalcType = other->CalcType;
    AggrBandName = other->AggrBandName;
    ResetAfterPrint = other->ResetAfterPrint;
    Filter = other->Filter;
    IntalizeValue = other->IntalizeValue;
    AggregateValue = other->AggregateValue;
    ResetGroupName = other->ResetGroupName;
    // These two flags live in the owning memo, not in the options. Without an owner on the other
    // side they would read as false and clear the flags here, so they are copied only when both
    // sides have one.
    if (FOwner && other->FOwner) {
        SetTotalCalc(other->GetTotalCalc());
        SetCalcNoVisible(other->GetCalcNoVisible());
    }
}

// This and the three accessors after it forward to the owner; without one the flags read as false
// and a write is dropped.
bool TKXCalcOptions::GetTotalCalc() const {
    return FOwner && FOwner->GetTotalCalc();
}

void TKXCalcOptions::SetTotalCalc(bool value) {
    if (FOwner) FOwner->SetTotalCalc(value);
}

bool TKXCalcOptions::GetCalcNoVisible() const {
    return FOwner && FOwner->GetCalcNoVisible();
}

void TKXCalcOptions::SetCalcNoVisible(bool value) {
    if (FOwner) FOwner->SetCalcNoVisible(value);
}

// --- creation ------------------------------------------------------------------------------------

TKXCalcMemoView::TKXCalcMemoView()
    : FOptions(std::make_unique<TKXCalcOptions>(this)), FStored(std::make_unique<TStringList>()) {
    TypeCode = kxtcCalcMemo;
    BaseName = "CalcMemo";
    SetStretched(false);
    SetWordWrap(false);
    SetCalcNoVisible(false);
}

TKXCalcMemoView::~TKXCalcMemoView() = default;

// Null when there is no report or it does not implement TKXCalcMemoReport; the callers test for it
// and go on without the report.
TKXCalcMemoReport* TKXCalcMemoView::CalcReport() const {
    return dynamic_cast<TKXCalcMemoReport*>(Report());
}

// False in a single-pass build as well as in the final pass, so "not the first pass" does not mean
// that stored values exist.
bool TKXCalcMemoView::FirstPass() const {
    TKXCalcMemoReport* report = CalcReport();
    TKXMemoReport* memoReport = MemoReport();
    return report && report->DoublePass() && memoReport && !memoReport->FinalPass();
}

void TKXCalcMemoView::SetResultExpression(const AnsiString& text) {
    FResultExpression = text;
    // Cleared first, so that the compiled form of the former text cannot outlive it. Outside
    // report state 2 it stays empty until PrepareForPass compiles it, or ExpandMemo compiles a
    // copy for itself.
    FResultPostfix.clear();
    TKXMemoReport* memoReport = MemoReport();
    if (memoReport && GetReportState() == 2 && !text.empty()) FResultPostfix = memoReport->ToPostfix(text);
}

// --- the value -----------------------------------------------------------------------------------

// A memo that counted no record since its last reset shows the empty value of its kind: 0 for a
// sum, a count and a user accumulation that never started, Null (an empty text) for an average,
// a maximum and a minimum, printed through the display format and HideZeros as any value. It
// never shows what an earlier group left behind, nor the -1E300 and 1E300 that a maximum and a
// minimum start from.
Variant TKXCalcMemoView::EmptyValue() const {
    switch (FOptions->CalcType) {
    case kxdcAvg:
    case kxdcMax:
    case kxdcMin:
        return Variant::Null();
    default:
        return GetIsCurrency() ? Variant(Currency{}) : Variant(0.0);
    }
}

Variant TKXCalcMemoView::CurrentValue() const {
    // This test must come first: Reset leaves the old numbers in FValue and FCurrencyValue, and
    // only the flag keeps them from being shown.
    if (FEmptySet) return EmptyValue();
    return GetIsCurrency() ? Variant(Currency::FromRaw(FCurrencyValue)) : Variant(FValue);
}

// The first pass's text of the value; the empty text for the empty value.
AnsiString TKXCalcMemoView::ValueText() const {
    // A sum without records is stored as "0", a maximum without records as the empty text, which
    // StoredValueAt turns back into Null.
    const Variant value = CurrentValue();
    if (value.IsNull()) return {};
    return GetIsCurrency() ? CurrToStr(value.AsCurrency()) : FloatToStr(value.AsDouble());
}

// Makes `value` the one the memo shows and hands it to the report.
void TKXCalcMemoView::TakeValue(const Variant& value) {
    TKXCalcMemoReport* report = CalcReport();
    // A stored value replaces the running one completely, including whether it counts as empty. On
    // Null the numbers stay as they were, hidden behind the flag.
    FEmptySet = value.IsNull();
    if (FEmptySet) {
        if (report) report->SetValue(Variant::Null());
        return;
    }
    const double amount = value.AsDouble();
    if (GetIsCurrency()) {
        // Only the number that matches IsCurrency is updated. As currency, 12.34567 becomes
        // 123456.7 and is kept as 123457, that is 12.3457.
        FCurrencyValue = RoundCurrency(amount * 10000);
        if (report) report->SetValue(Variant(Currency::FromRaw(FCurrencyValue)));
    } else {
        FValue = amount;
        if (report) report->SetValue(Variant(amount));
    }
}

Variant TKXCalcMemoView::Evaluate(const AnsiString& postfix) {
    TKXMemoReport* memoReport = MemoReport();
    // A missing expression gives Null, which ToNumber counts as 0.
    if (postfix.empty() || !memoReport) return Variant::Null();
    return memoReport->EvalPostfix(postfix);
}

// --- accumulation ----------------------------------------------------------------------------------

void TKXCalcMemoView::Reset() {
    // Only flags change here; the numbers are set again by Initialise when the next record
    // arrives. Dropping FHasLast makes that record count even if it repeats the last one of the
    // former group.
    FAccumulated = false;
    FEmptySet = true;
    FHasLast = false;
}

void TKXCalcMemoView::Initialise() {
    // Both the floating and the currency number are started, since accumulation carries the two
    // side by side whatever IsCurrency says.
    FValue = 0;
    FCurrencyValue = 0;
    switch (FOptions->CalcType) {
    case kxdcAvg:
        FAverageTotal = 0;
        FAverageCount = 0;
        break;
    case kxdcMax:
        // A start far below ordinary values lets the first record replace it: -5 > -1E300 holds,
        // whereas a start of 0 would hide a group of negative numbers. The minimum mirrors this.
        FValue = -1E300;
        FCurrencyValue = std::numeric_limits<int64_t>::min() + 1;
        break;
    case kxdcMin:
        FValue = 1E300;
        FCurrencyValue = std::numeric_limits<int64_t>::max();
        break;
    case kxdcUser:
        if (Report()) Report()->SetCurrentObject(this);
        // An empty starting expression evaluates to Null and so starts the accumulation at 0.
        FValue = ToNumber(Evaluate(FInitialPostfix));
        FCurrencyValue = RoundCurrency(FValue * 10000);
        FEmptySet = false; // the starting value is the user's value of no records
        break;
    default:
        break;
    }
    FAccumulated = true;
}

void TKXCalcMemoView::Accumulate(TKXView& band) {
    // Bands other than the one named in the options are ignored, so the caller may offer any band.
    if (!KXSameText(band.Name(), FOptions->AggrBandName)) return;
    // Blank filler rows carry no record: nothing is added and FEmptySet stays as it was.
    if (Report() && Report()->AppendingBlank()) {
        if (!FAccumulated) {
            FValue = 0;
            FCurrencyValue = 0;
            FAccumulated = true;
        }
        return;
    }
    // Runs before the visibility and filter tests, so a user accumulation gets its starting value
    // even when no record passes them. For the other kinds FEmptySet stays true until Add, so a
    // maximum whose records are all filtered out shows Null.
    if (!FAccumulated) Initialise();
    // Records of an invisible band count only with CalcNoVisible.
    if (!band.Visible && !GetCalcNoVisible()) return;
    // No filter lets the record through; a filter that gives 0, Null or an empty text rejects it.
    if (!FFilterPostfix.empty() && ToNumber(Evaluate(FFilterPostfix)) == 0) return;
    const double value = RecordValue();
    // Counts also remembers the record for the next comparison, so it must be called once per
    // record and only after the filter has let the record pass.
    if (Counts(value)) Add(value);
}

double TKXCalcMemoView::RecordValue() {
    // A count needs no value unless repeats are compared. Leaving here also lets it count a
    // bracket whose text is not a number, which ToNumber would refuse.
    if (FOptions->CalcType == kxdcCount && !RepeatedOptions().SuppressRepeated) return 0;
    TKXMemoReport* memoReport = MemoReport();
    if (FExpression.empty() || !memoReport) return 0;
    return ToNumber(memoReport->EvalPostfix(memoReport->ToPostfix(FExpression)));
}

// With SuppressRepeated, a record counts only when its value (or, with a master memo, the
// master's value) differs from the last counted record's. The first record after a reset, and
// the first of a pass, has none before it and counts.
bool TKXCalcMemoView::Counts(double value) {
    TKXCustomMemoView* master = MasterMemo();
    Variant masterValue;
    TKXMemoReport* memoReport = MemoReport();
    const AnsiString masterText = master ? WithoutFinalBreak(master->Memo().Text()) : AnsiString();
    if (!masterText.empty() && memoReport)
        masterValue = memoReport->EvalPostfix(memoReport->ToPostfix(masterText));
    // Without a master, the values 5, 5, 7, 5 count as 5, 7, 5 and sum to 17: only neighbours are
    // compared, so a value that returns later counts again. With a master, the memo's own value
    // plays no part and only a change of the master's value lets a record count.
    if (RepeatedOptions().SuppressRepeated && FHasLast) {
        const bool valueDiffers = master || value != FLastValue;
        const bool masterDiffers = !master || !VarSameValue(masterValue, FLastMasterValue);
        if (!valueDiffers || !masterDiffers) return false;
    }
    FLastValue = value;
    FLastMasterValue = masterValue;
    FHasLast = true;
    return true;
}

void TKXCalcMemoView::Add(double value) {
    switch (FOptions->CalcType) {
    case kxdcSum:
        FValue += value;
        // The currency total is rounded at each step. Adding 1.23456 twice gives 12346 and then
        // 12345.6 + 12346 = 24691.6, kept as 24692 or 2.4692, while FValue holds 2.46912.
        FCurrencyValue = RoundCurrency(value * 10000 + double(FCurrencyValue));
        break;
    case kxdcCount:
        FValue += 1;
        // One whole unit in the 1/10000 steps of a raw currency amount.
        FCurrencyValue += 10000;
        break;
    case kxdcAvg:
        FAverageTotal += value;
        FAverageCount += 1;
        // Worked out anew from the total and the count, so rounding does not build up: 1, 2 and 2
        // give 5 / 3, kept as currency 16667, that is 1.6667.
        FValue = FAverageTotal / FAverageCount;
        FCurrencyValue = RoundCurrency(FAverageTotal / FAverageCount * 10000);
        break;
    case kxdcMax:
        if (value > FValue) FValue = value;
        FCurrencyValue = std::max(FCurrencyValue, RoundCurrency(value * 10000));
        break;
    case kxdcMin:
        if (value < FValue) FValue = value;
        FCurrencyValue = std::min(FCurrencyValue, RoundCurrency(value * 10000));
        break;
    case kxdcUser:
        if (Report()) Report()->SetCurrentObject(this);
        // The result replaces the number instead of being added to it, so the user's expression
        // has to do the combining. The record's own value matters only for SuppressRepeated.
        FValue = ToNumber(Evaluate(FAggregatePostfix));
        FCurrencyValue = RoundCurrency(FValue * 10000);
        break;
    }
    FAccumulated = true;
    // From the first counted record on, CurrentValue shows the numbers instead of the empty value.
    FEmptySet = false;
}

// --- two-pass builds ---------------------------------------------------------------------------------

void TKXCalcMemoView::ClearStoredValues() {
    // The list and both indexes belong together; an index kept past this point would refer to
    // slots of the former build.
    FStored->Clear();
    FStoredIndex = 0;
    FCurrentStoredIndex = 0;
}

void TKXCalcMemoView::StoreValue(bool groupEnd) {
    TKXCalcMemoReport* report = CalcReport();
    // A memo on a hidden band neither stores a value nor moves the indexes.
    if (!report || !report->DoublePass() || (ParentBand && !ParentBand->Visible)) return;
    const bool firstPass = FirstPass();
    if (GetTotalCalc()) {
        if (!firstPass) return;
        // A total uses the single slot 0, overwritten at each call. Running values 10, 30 and 60
        // leave "60" there; the final pass returns above without moving the index, so each print
        // reads 60.
        if (FStoredIndex > 0 && FStored->Count() > 0) {
            FStored->SetStrings(0, ValueText());
        } else {
            FStored->Add(ValueText());
            FCurrentStoredIndex = FStoredIndex++;
        }
        return;
    }
    const bool storingBand = ParentBand && std::ranges::any_of(StoringBandTypes, [&](int type) {
                                 return ParentBand->TypeCode == KXBandTypeCode(type);
                             });
    if (!storingBand) return;
    // A value is added only at a group's end in the first pass, when its records are complete.
    // Other calls just move on to the next slot.
    if (groupEnd && firstPass) FStored->Add(ValueText());
    // FStoredIndex now points to the next slot, while FCurrentStoredIndex keeps the one just used,
    // for PlaceAgain and for scripts that ask for the value.
    FCurrentStoredIndex = FStoredIndex++;
}

void TKXCalcMemoView::PrepareForPass(TKXView* resetBand) {
    TKXMemoReport* memoReport = MemoReport();
    TKXCalcMemoReport* report = CalcReport();
    FHasLast = false;
    // The final pass only rewinds to the first slot. It must return before ClearStoredValues, or
    // the values gathered by the first pass would be lost; the compiled expressions stay in use
    // too.
    if (report && report->DoublePass() && memoReport && memoReport->FinalPass()) {
        FStoredIndex = 0;
        FCurrentStoredIndex = 0;
        return;
    }
    FExpression.clear();
    // The reset band takes over from ResetAfterPrint for the build (see PlaceOnEndPage); the
    // option itself stays as designed, so that a report saved after a preview is unchanged.
    FResetBand = FOptions->ResetGroupName.empty() ? nullptr : resetBand;
    ClearStoredValues();
    // An empty text stays an empty postfix, which the other methods take to mean that there is no
    // such expression.
    const auto postfix = [memoReport](const AnsiString& text) {
        return text.empty() || !memoReport ? AnsiString() : memoReport->ToPostfix(text);
    };
    FFilterPostfix = postfix(FOptions->Filter);
    FResultPostfix = postfix(FResultExpression);
    // The starting and step expressions are compiled for kxdcUser alone; for the other kinds any
    // text left in these options has no effect.
    FInitialPostfix = FOptions->CalcType == kxdcUser ? postfix(FOptions->IntalizeValue) : AnsiString();
    FAggregatePostfix = FOptions->CalcType == kxdcUser ? postfix(FOptions->AggregateValue) : AnsiString();
    FindExpression();
}

// The first bracket of the first line, without its display-format suffix, is what the memo sums.
void TKXCalcMemoView::FindExpression() {
    // Each early return leaves FExpression empty, as PrepareForPass made it. RecordValue then
    // gives 0, and a count still works, since it adds 1 whatever the value.
    if (Memo().Count() == 0) return;
    if (Report()) Report()->SetCurrentObject(this);
    const AnsiString line = Memo().Strings(0);
    const size_t pos = FindBracket(line, 0);
    if (pos == AnsiString::npos) return;
    AnsiString inner, pattern;
    if (ReadBracket(line, pos, inner) == 0) return;
    TKXObjectFormat own{FormatRecord, DisplayFormat};
    TKXDisplayFormat record;
    // Called here just to cut the format suffix off `inner`; the format it finds is dropped, and
    // ResultValueText splits the bracket again when it prints.
    KXSplitDisplayFormat(&own, inner, pattern, record);
    FExpression = "[" + inner + "]";
}

// --- placing and filling ---------------------------------------------------------------------------

void TKXCalcMemoView::PlaceOnEndPage(TStream& stream) {
    Variant value;
    // The lookup uses FStoredIndex before StoreValue moves it on. When no value is stored at that
    // position, as in a single-pass build, the running value is shown.
    if (!StoredValueAt(*FStored, FStoredIndex, value)) value = CurrentValue();
    // The value has to be in place before the base class puts the memo on the page, and before
    // StoreValue writes it to a total's slot.
    TakeValue(value);
    StoreValue(false);
    TKXCustomMemoView::PlaceOnEndPage(stream);
    // Last, because a reset before the placing would print the empty value. With a reset band set,
    // the accumulation goes on past this print.
    if (FOptions->ResetAfterPrint && !FResetBand) Reset();
}

void TKXCalcMemoView::PlaceAgain(TStream& stream) {
    Variant value;
    // Reads the slot of the latest print, not the next one. There is no StoreValue or Reset here,
    // so repeating the memo uses up no group's value and disturbs no accumulation.
    if (!StoredValueAt(*FStored, FCurrentStoredIndex, value)) value = CurrentValue();
    TakeValue(value);
    TKXCustomMemoView::PlaceOnEndPage(stream);
}

void TKXCalcMemoView::ExpandMemo() {
    // Only the first line of the memo is used; the expanded text is always that one line.
    AnsiString line = Memo().Count() > 0 ? Memo().Strings(0) : AnsiString();
    Variant value = CurrentValue();
    AnsiString postfix = FResultPostfix;
    TKXMemoReport* memoReport = MemoReport();
    if (postfix.empty() && !FResultExpression.empty() && memoReport)
        postfix = memoReport->ToPostfix(FResultExpression);
    // A result expression takes the place of the accumulated value for printing only; FValue and
    // the stored texts are unaffected.
    if (!postfix.empty()) {
        value = Evaluate(postfix);
        if (value.IsNull()) value = AnsiString();
    }
    bool bracketFound = false;
    // The search goes on after each inserted text, so a value holding "[" is never read again.
    for (size_t pos = FindBracket(line, 0); pos != AnsiString::npos; pos = FindBracket(line, pos)) {
        AnsiString inner;
        const size_t length = ReadBracket(line, pos, inner);
        // A bracket that never closes ends the search, and the rest of the line stays as literal
        // text.
        if (length == 0) break;
        bracketFound = true;
        const AnsiString text = ResultValueText(value, inner);
        line.replace(pos, length, text);
        // In "Total [x] pcs" the bracket at 6 is 3 long; replaced by "12", it moves the search on
        // to 6 + 2 = 8, just behind the inserted text.
        pos += text.size();
    }
    const TKXDBCalcType kind = FOptions->CalcType;
    // A count or a user accumulation can do without a bracket, so its value is appended to the
    // line. For the other kinds a line without one prints as it stands. HideZeros here clears the
    // literal text too, whereas in a bracket it empties only the bracket.
    if (!bracketFound && (kind == kxdcCount || kind == kxdcUser)) {
        if (GetHideZeros() && IsZero(value))
            line.clear();
        else
            line += KXFormatValue(value, FormatRecord, DisplayFormat);
    }
    ExpandedLines().Clear();
    ExpandedLines().Add(line);
}

// The text of the value for one bracket: the bracket only chooses the display format.
AnsiString TKXCalcMemoView::ResultValueText(const Variant& value, const AnsiString& inner) {
    AnsiString expression = inner, pattern;
    TKXObjectFormat own{FormatRecord, DisplayFormat};
    TKXDisplayFormat record;
    // What is left of the expression is not evaluated: each bracket of the line shows the same
    // value, though each may carry its own format.
    KXSplitDisplayFormat(&own, expression, pattern, record);
    AnsiString text;
    if (GetHideZeros() && IsZero(value))
        text.clear();
    else if (record.Kind != kxfkText)
        text = KXFormatValue(value, record, pattern);
    else if (value.VarType() == varSingle || value.VarType() == varDouble)
        text = FormatFloat("#.########", value.AsDouble());
    else
        text = VarToStr(value);
    TKXCalcMemoReport* report = CalcReport();
    // The amount is read back from the formatted text, so the format's rounding carries over: a
    // text cut to two decimals turns 1.239 into 1.24. A value hidden as zero is empty by now and
    // must be skipped, as it would not convert.
    if (GetOutBigNum() && !text.empty() && report)
        text = report->MoneyToChinese(Currency::FromDouble(StrToFloat(text)));
    return text;
}

// --- the rest of the object ------------------------------------------------------------------------

bool TKXCalcMemoView::GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                                   Variant& value) {
    // Names are compared exactly, so they have to arrive in upper case. The three names give the
    // value of the latest print rather than that of the next slot.
    if (name == "VALUE" || name == "CALCVALUE" || name == "ASFLOAT") {
        if (!StoredValueAt(*FStored, FCurrentStoredIndex, value)) value = CurrentValue();
    } else if (name == "RESET") {
        // Asking for this name acts as a method call: the accumulation is reset and `value` is
        // left as the caller passed it.
        Reset();
    } else {
        return TKXCustomMemoView::GetPropValue(object, name, args, value);
    }
    return true;
}

void TKXCalcMemoView::Prepare() {
    TKXCustomMemoView::Prepare();
    Reset();
    // The memo adds itself to the page only if the page implements TKXCalcMemoPage; on another
    // page it is left out without an error.
    if (auto* page = dynamic_cast<TKXCalcMemoPage*>(Page())) page->AddCalcMemo(*this);
}

void TKXCalcMemoView::DefinePopupMenu(QMenu& menu) {
    TKXCustomMemoView::DefinePopupMenu(menu);
    menu.addSeparator();
    QAction* editor = menu.addAction(cp936::ToUnicode(KXLoadText(47356)));
    // Without a designer that implements the editor the item still appears but does nothing.
    if (auto* designer = dynamic_cast<TKXCalcMemoDesigner*>(OpenDesigner()))
        QObject::connect(editor, &QAction::triggered, editor, [designer] { designer->ShowCalcMemoEditor(); });
    QAction* reset = menu.addAction(cp936::ToUnicode(KXLoadText(47357)));
    reset->setCheckable(true);
    reset->setChecked(FOptions->ResetAfterPrint);
    // The menu owns the item; the view outlives the menu it fills.
    QObject::connect(reset, &QAction::triggered, reset, [this] { ToggleResetAfterPrint(); });
}

// Every selected calc memo of the designer's page turns its own ResetAfterPrint over.
void TKXCalcMemoView::ToggleResetAfterPrint() {
    TKXViewDesigner* designer = OpenDesigner();
    // With no designer page there is no selection to go by, so only this memo changes. Otherwise
    // this memo changes only if it is itself selected.
    if (!designer || !designer->CurrentPage()) {
        FOptions->ResetAfterPrint = !FOptions->ResetAfterPrint;
        return;
    }
    // Called once around the whole loop, so the designer sees a single change however many memos
    // are turned over.
    designer->BeforeChange();
    for (TKXView* view : designer->CurrentPage()->ViewObjects()) {
        auto* memo = dynamic_cast<TKXCalcMemoView*>(view);
        if (memo && memo->Selected) memo->FOptions->ResetAfterPrint = !memo->FOptions->ResetAfterPrint;
    }
    designer->AfterChange();
}

// --- the calc memo record ---------------------------------------------------------------------------

void TKXCalcMemoView::SaveToStream(TStream& stream) {
    TKXCustomMemoView::SaveToStream(stream);
    KXWriteWord(stream, CalcRecordVersion);
    // A prepared form carries just the version. LoadFromStream makes the same test at the same
    // place; if the two differed, everything read after it would be out of step.
    if (PreparedForm) return;
    KXWriteBoolean(stream, FOptions->ResetAfterPrint);
    // The kind is stored by its position in the enumeration, so reordering TKXDBCalcType would
    // change the meaning of saved reports.
    KXWriteByte(stream, FOptions->CalcType);
    KXWriteString(stream, FOptions->AggrBandName);
    // A filter of blanks is saved as empty and so means no filter after loading.
    KXWriteString(stream, Trim(FOptions->Filter));
    KXWriteString(stream, FOptions->IntalizeValue);
    KXWriteString(stream, FOptions->AggregateValue);
    KXWriteString(stream, FResultExpression);
    KXWriteString(stream, FOptions->ResetGroupName);
}

void TKXCalcMemoView::LoadFromStream(TStream& stream) {
    TKXCustomMemoView::LoadFromStream(stream);
    const uint16_t version = KXReadWord(stream);
    if (PreparedForm) return;
    FOptions->ResetAfterPrint = KXReadByte(stream) != 0;
    const uint8_t kind = KXReadByte(stream);
    // A kind beyond the known ones is read as a sum instead of becoming an invalid enumeration
    // value.
    FOptions->CalcType = kind <= kxdcUser ? TKXDBCalcType(kind) : kxdcSum;
    FOptions->AggrBandName = KXReadString(stream);
    FOptions->Filter = KXReadString(stream);
    FOptions->IntalizeValue = KXReadString(stream);
    FOptions->AggregateValue = KXReadString(stream);
    FResultExpression = version >= 1 ? KXReadString(stream) : AnsiString();
    // The text has just been replaced, so a form compiled from the former one must not be used.
    FResultPostfix.clear();
    FOptions->ResetGroupName = version >= 2 ? KXReadString(stream) : AnsiString();
}

namespace {
TKXCustomView* CreateCalcMemoView() {
    return new TKXCalcMemoView();
}
} // namespace

// Ties the creator to the type code that the constructor sets.
void KXRegisterCalcMemoView() {
    KXSetObjectCreator(kxtcCalcMemo, &CreateCalcMemoView);
}

// --- published properties ------------------------------------------------------------------------

namespace {

// The names must follow the order of TKXDBCalcType, because the property passes the kind as a
// plain integer.
const TTypeInfo& CalcTypeInfo() {
    static const TTypeInfo info =
        EnumTypeInfo("TKXDBCalcType", {"kxdcSum", "kxdcCount", "kxdcAvg", "kxdcMax", "kxdcMin", "kxdcUser"});
    return info;
}

const TPropTable& CalcOptionsProperties() {
    static const TPropTable table = [] {
        PropertyTableBuilder<TKXCalcOptions> b;
        b.Property(
             "CalcType", CalcTypeInfo(), [](TKXCalcOptions& o) { return int(o.CalcType); },
             [](TKXCalcOptions& o, int x) {
                 // Numbers outside the enumeration become kxdcSum, as when loading from a stream.
                 o.CalcType = x >= 0 && x <= kxdcUser ? TKXDBCalcType(x) : kxdcSum;
             })
            .Property("Filter", TypeInfo::String(), &TKXCalcOptions::Filter, &TKXCalcOptions::Filter)
            .Property("ResetAfterPrint", TypeInfo::Boolean(), &TKXCalcOptions::ResetAfterPrint,
                      &TKXCalcOptions::ResetAfterPrint)
            .Property("ResetGroupName", TypeInfo::String(), &TKXCalcOptions::ResetGroupName,
                      &TKXCalcOptions::ResetGroupName)
            .Property("AggrBandName", TypeInfo::String(), &TKXCalcOptions::AggrBandName,
                      &TKXCalcOptions::AggrBandName)
            .Property("TotalCalc", TypeInfo::Boolean(), &TKXCalcOptions::GetTotalCalc,
                      &TKXCalcOptions::SetTotalCalc)
            .Property("CalcNoVisible", TypeInfo::Boolean(), &TKXCalcOptions::GetCalcNoVisible,
                      &TKXCalcOptions::SetCalcNoVisible)
            .Property("IntalizeValue", TypeInfo::String(), &TKXCalcOptions::IntalizeValue,
                      &TKXCalcOptions::IntalizeValue)
            .Property("AggregateValue", TypeInfo::String(), &TKXCalcOptions::AggregateValue,
                      &TKXCalcOptions::AggregateValue)
            .Object(
                "Memo",
                [](TKXCalcOptions& o) {
                    // The lines belong to the owning memo, so options without an owner offer none
                    // and ignore an assignment.
                    return o.Owner() ? static_cast<TStrings*>(&o.Owner()->Memo()) : nullptr;
                },
                [](TKXCalcOptions& o, TStrings* lines) {
                    if (lines && o.Owner()) o.Owner()->SetMemo(*lines);
                });
        return b.Build();
    }();
    return table;
}

const TPropTable& CalcMemoProperties() {
    // Built once, on first use. Two integer properties fold larger numbers into range instead of
    // refusing them: RotationType keeps the low three bits, so 9 becomes 1, and ScaleFontType
    // takes the remainder by 3, so 4 becomes 1.
    static const TPropTable table = [] {
        PropertyTableBuilder<TKXCalcMemoView> b;
        b.Object(
             "CalcOptions", [](TKXCalcMemoView& v) { return &v.CalcOptions(); },
             [](TKXCalcMemoView& v, TKXCalcOptions* options) {
                 if (options) v.SetCalcOptions(*options);
             })
            .Property("IsCurrency", TypeInfo::Boolean(), &TKXCalcMemoView::GetIsCurrency,
                      &TKXCalcMemoView::SetIsCurrency)
            .Property(
                "RotationType", TypeInfo::Integer(), [](TKXCalcMemoView& v) { return int(v.RotationType); },
                [](TKXCalcMemoView& v, int x) { v.RotationType = TKXRotationType(x & 7); })
            .Property(
                "ScaleFontType", TypeInfo::Integer(), [](TKXCalcMemoView& v) { return int(v.ScaleFontType); },
                [](TKXCalcMemoView& v, int x) { v.ScaleFontType = TKXScaleFontType(x % 3); })
            .Property("FontScaleWidth", TypeInfo::Integer(), &TKXCalcMemoView::GetFontScaleWidth,
                      &TKXCalcMemoView::SetFontScaleWidth)
            .Property("WordWrap", TypeInfo::Boolean(), &TKXCalcMemoView::GetWordWrap,
                      &TKXCalcMemoView::SetWordWrap)
            .Property("WordBreak", TypeInfo::Boolean(), &TKXCalcMemoView::GetWordBreak,
                      &TKXCalcMemoView::SetWordBreak)
            .Property("AutoWidth", TypeInfo::Boolean(), &TKXCalcMemoView::GetAutoWidth,
                      &TKXCalcMemoView::SetAutoWidth)
            .Object("RepeatedOptions", [](TKXCalcMemoView& v) { return &v.RepeatedOptions(); })
            .Property("ShowAtAppendBlank", TypeInfo::Boolean(), &TKXCalcMemoView::GetShowAtAppendBlank,
                      &TKXCalcMemoView::SetShowAtAppendBlank)
            .Property("ExportAsNumber", TypeInfo::Boolean(), &TKXCalcMemoView::GetExportAsNumber,
                      &TKXCalcMemoView::SetExportAsNumber)
            .Property("OutBigNum", TypeInfo::Boolean(), &TKXCalcMemoView::GetOutBigNum,
                      &TKXCalcMemoView::SetOutBigNum)
            .Property("ResultExpression", TypeInfo::String(), &TKXCalcMemoView::ResultExpression,
                      &TKXCalcMemoView::SetResultExpression);
        return b.Build();
    }();
    return table;
}

} // namespace
