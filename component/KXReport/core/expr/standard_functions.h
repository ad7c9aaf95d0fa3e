#pragma once
// The built-in function library of expressions (COPY, IIF, CURRTOBIGNUM, SUM ...), what its
// functions ask of the report, and the entry through which the report's function handler asks
// the registered libraries.
#include "core/base/function_library.h"

#include <span>

class TKXParser;

// The libraries' own base; adds nothing.
class TKXFunctionLibrary : public TKXCustomFunctionLibrary {
    KX_CLASS(TKXFunctionLibrary)
  public:
    using TKXCustomFunctionLibrary::TKXCustomFunctionLibrary;
};

// What an aggregate asks of a band: the band engine's TKXBand implements it.
class TKXAggregateBand {
  public:
    virtual ~TKXAggregateBand() = default;
    virtual AnsiString BandName() const = 0;
    virtual bool IsCrossFooter() const = 0;
    virtual bool IsCrossData() const = 0;
    virtual bool HasCrossObjects() const = 0;
    // The band that accumulates the aggregates this band shows; null when none does.
    virtual TKXAggregateBand* AggregateSource() const = 0;
    virtual void SetAggregateSource(TKXAggregateBand* band) = 0;
    // Creates or sets the slot of the descriptor.
    virtual void SetAggregateValue(const AnsiString& descriptor, const Variant& value) = 0;
    virtual Variant GetAggregateValue(const AnsiString& descriptor) = 0;
};

// What the standard functions ask of the report the parser evaluates for (TKXParser::Report).
// The report class implements it; with no report, or one that does not implement it,
// GETCONTROLPROPVALUE gives 0, FIELDISNULL false, KXIIFBlank its first argument and the
// aggregates "0".
class TKXFunctionReport {
  public:
    virtual ~TKXFunctionReport() = default;
    // KXGetComponentPropValue with the report's owner.
    virtual Variant ComponentPropValue(const AnsiString& path, const AnsiString& propName) = 0;
    // The "Dataset.Field" text resolved as KXGetDatasetAndField does, and that data source's
    // FieldIsNull; false when the data source or the field cannot be found.
    virtual bool FieldIsNull(const AnsiString& name) = 0;
    // Blank rows are being appended to a data band.
    virtual bool AppendingBlank() const = 0;
    // The first pass over a band that collects the aggregates its expressions use.
    virtual bool CollectingAggregates() const = 0;
    // The band whose aggregates are being collected; null when none.
    virtual TKXAggregateBand* AggregateBand() = 0;
    // The band being printed; null when none.
    virtual TKXAggregateBand* CurrentBand() = 0;
    // The current page's current column, for the cross-tab aggregates.
    virtual int CurrentColumnNumber() const = 0;
};

class TKXStdFunctionLibrary : public TKXFunctionLibrary {
    KX_CLASS(TKXStdFunctionLibrary)
  public:
    TKXStdFunctionLibrary();

  protected:
    // Raises Exception "Too many actual parameters for <NAME>" when `argCount` exceeds what
    // the function takes; arguments left out count as empty texts.
    void DoFunction(TKXParser* parser, int number, Variant& result, int argCount,
                    std::span<const Variant> args) override;
};

// The number of arguments written in a call: the position of the last one that is not empty
// (or blank).
int KXArgumentCount(std::span<const Variant> args);
// Asks the registered function libraries in registration order; true when one of them knows
// the name (upper-case or not), `result` then holding its value. The report's function handler
// calls it before its own OnUserFunction.
bool KXCallFunctionLibraries(TKXParser* parser, const AnsiString& name, std::span<const Variant> args,
                             Variant& result);
