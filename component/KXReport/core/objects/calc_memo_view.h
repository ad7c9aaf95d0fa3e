#pragma once
// The calculated memo: a memo that shows a sum, count, average, maximum, minimum or a
// user-defined accumulation of an expression over the records one band prints, optionally
// filtered, reset after each printing or when a group changes, and in a two-pass build taken
// from the first pass so that a header can show the total of the records that follow it.
//
// The band engine drives it: PrepareForPass before each pass, Accumulate whenever a band prints,
// StoreValue at the end of a group run in the first pass, Reset when the memo's reset band
// starts a new group; placing the memo shows the value.
#include "core/objects/memo_view.h"

#include "platform/rtl/currency.h"
#include "platform/rtl/variant.h"

#include <memory>

class TKXCalcMemoView;

enum TKXDBCalcType : uint8_t { kxdcSum, kxdcCount, kxdcAvg, kxdcMax, kxdcMin, kxdcUser };

// Bits of the flags word that only calc memos use.
enum : uint32_t {
    kxflTotalCalc = 0x200,
    kxflCalcNoVisible = 0x400,
};

// What a calc memo asks of its report beyond what every memo asks.
class TKXCalcMemoReport {
  public:
    virtual ~TKXCalcMemoReport() = default;
    // The build makes two passes (the first only to compute totals).
    virtual bool DoublePass() const = 0;
    // The report's Value, which the memo's placing sets to the value it shows.
    virtual void SetValue(const Variant& value) = 0;
    // The amount in Chinese capital money words.
    virtual AnsiString MoneyToChinese(Currency amount) = 0;
};

// The page's list of calc memos, which the band engine makes accumulate.
class TKXCalcMemoPage {
  public:
    virtual ~TKXCalcMemoPage() = default;
    virtual void AddCalcMemo(TKXCalcMemoView& memo) = 0;
};

// What a calc memo asks of the designer its report is open in.
class TKXCalcMemoDesigner {
  public:
    virtual ~TKXCalcMemoDesigner() = default;
    virtual void ShowCalcMemoEditor() = 0;
};

class TKXCalcOptions : public TPersistent {
    KX_CLASS(TKXCalcOptions)
  public:
    explicit TKXCalcOptions(TKXCalcMemoView* owner = nullptr) : FOwner(owner) {}
    void Assign(const TPersistent* source) override;

    TKXDBCalcType CalcType = kxdcSum;
    AnsiString AggrBandName;
    bool ResetAfterPrint = true;
    AnsiString Filter;
    AnsiString IntalizeValue;  // kxdcUser: the starting value
    AnsiString AggregateValue; // kxdcUser: the new value at each record
    AnsiString ResetGroupName;

    TKXCalcMemoView* Owner() const { return FOwner; }
    // Kept in the owner memo's flags word.
    bool GetTotalCalc() const;
    void SetTotalCalc(bool value);
    bool GetCalcNoVisible() const;
    void SetCalcNoVisible(bool value);

  private:
    TKXCalcMemoView* FOwner;
};

class TKXCalcMemoView : public TKXCustomMemoView {
    KX_CLASS(TKXCalcMemoView)
  public:
    TKXCalcMemoView();
    ~TKXCalcMemoView() override;

    TKXCalcOptions& CalcOptions() const { return *FOptions; }
    void SetCalcOptions(const TKXCalcOptions& options) { FOptions->Assign(&options); }
    const AnsiString& ResultExpression() const { return FResultExpression; }
    void SetResultExpression(const AnsiString& text);
    TStringList& StoredValues() const { return *FStored; }
    int32_t StoredIndex() const { return FStoredIndex; }
    int32_t CurrentStoredIndex() const { return FCurrentStoredIndex; }
    // The expression the memo sums: its first bracket, without a display-format suffix.
    const AnsiString& Expression() const { return FExpression; }
    // The group header whose change resets the value; null when there is none.
    TKXView* ResetBand() const { return FResetBand; }
    // The value the memo shows now (before ResultExpression).
    Variant CurrentValue() const;

    bool GetIsCurrency() const { return GetFlag(kxflIsCurrency); }
    void SetIsCurrency(bool value) { SetFlag(kxflIsCurrency, value); }
    bool GetOutBigNum() const { return GetFlag(kxflOutBigNum); }
    void SetOutBigNum(bool value) { SetFlag(kxflOutBigNum, value); }
    bool GetTotalCalc() const { return GetFlag(kxflTotalCalc); }
    void SetTotalCalc(bool value) { SetFlag(kxflTotalCalc, value); }
    bool GetCalcNoVisible() const { return GetFlag(kxflCalcNoVisible); }
    void SetCalcNoVisible(bool value) { SetFlag(kxflCalcNoVisible, value); }

    // --- driven by the band engine ---
    // Before a pass: the postfix forms, the expression, the reset band (which takes over from
    // ResetAfterPrint) and empty stored values; in the final pass of a two-pass build only the
    // stored indexes go back to the start.
    void PrepareForPass(TKXView* resetBand);
    // The value starts again at the next accumulation.
    void Reset();
    // `band` has printed a record.
    void Accumulate(TKXView& band);
    // Keeps the value of the first pass: at the end of a group run (groupEnd) or at a placing.
    void StoreValue(bool groupEnd);
    void ClearStoredValues();
    // A header printed again on a new page or column in a two-pass build shows what its first
    // printing of the run showed; nothing is stored or reset.
    void PlaceAgain(TStream& stream);

    // --- virtual operations ---
    bool GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                      Variant& value) override;
    void Prepare() override;
    void DefinePopupMenu(QMenu& menu) override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void PlaceOnEndPage(TStream& stream) override;
    void ExpandMemo() override;
    bool ClassAnswer() const override { return false; }

  private:
    std::unique_ptr<TKXCalcOptions> FOptions;
    std::unique_ptr<TStringList> FStored;
    int32_t FStoredIndex = 0;
    int32_t FCurrentStoredIndex = 0;
    bool FAccumulated = false;
    // No record has counted since the last reset: the memo shows the empty value of its kind.
    bool FEmptySet = true;
    double FValue = 0;
    int64_t FCurrencyValue = 0; // 1/10000
    double FAverageTotal = 0;
    int32_t FAverageCount = 0;
    AnsiString FExpression;
    AnsiString FResultExpression;
    // Postfix forms for the build; the design texts stay as written.
    AnsiString FFilterPostfix, FResultPostfix, FInitialPostfix, FAggregatePostfix;
    TKXView* FResetBand = nullptr;
    // The last counted record's value and master value; none since the last reset or the
    // start of the pass.
    Variant FLastMasterValue;
    double FLastValue = 0;
    bool FHasLast = false;

    TKXCalcMemoReport* CalcReport() const;
    bool FirstPass() const;
    Variant Evaluate(const AnsiString& postfix);
    void Initialise();
    bool Counts(double value);
    void Add(double value);
    double RecordValue();
    void TakeValue(const Variant& value);
    Variant EmptyValue() const;
    AnsiString ValueText() const;
    AnsiString ResultValueText(const Variant& value, const AnsiString& inner);
    void FindExpression();
    void ToggleResetAfterPrint();
};

// Fills the object factory's calc memo entry.
void KXRegisterCalcMemoView();
