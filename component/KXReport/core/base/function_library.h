#pragma once
// The base of expression function libraries: a library knows its functions by name (the
// position of a name in its list is the function's number) and describes them for the
// designers' expression builder.
#include "platform/rtl/object.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/variant.h"

#include <span>
#include <vector>

class TKXParser;

// One function as the expression builder shows it.
struct TKXFunctionDesc {
    AnsiString Name;        // as shown
    AnsiString Category;    // one of the category texts
    AnsiString Description; // the call pattern, "|", the explanation
    // One letter per argument: N number, S string, D date, E date and time, B boolean
    // expression, V any value, C band name.
    AnsiString ArgumentKinds;
};

class TKXCustomFunctionLibrary : public TObject {
    KX_CLASS(TKXCustomFunctionLibrary)
  public:
    TKXCustomFunctionLibrary();
    ~TKXCustomFunctionLibrary() override;
    TKXCustomFunctionLibrary(const TKXCustomFunctionLibrary&) = delete;
    TKXCustomFunctionLibrary& operator=(const TKXCustomFunctionLibrary&) = delete;

    // When the library knows `name` (ignoring case), evaluates it through DoFunction and
    // answers true.
    virtual bool OnFunction(TKXParser* parser, const AnsiString& name, Variant& result, int argCount,
                            std::span<const Variant> args);

    void AddFunctionDesc(const AnsiString& name, const AnsiString& category, const AnsiString& argumentKinds,
                         const AnsiString& description);

    // The function names; a name's index is its function number.
    TStringList& List() { return FList; }
    const TStringList& List() const { return FList; }
    int FunctionDescCount() const { return int(FFunctionDescs.size()); }
    const TKXFunctionDesc& FunctionDesc(int index) const { return FFunctionDescs[size_t(index)]; }

  protected:
    // Evaluates function `number` into `result`.
    virtual void DoFunction(TKXParser* parser, int number, Variant& result, int argCount,
                            std::span<const Variant> args) = 0;

  private:
    std::vector<TKXFunctionDesc> FFunctionDescs;
    TStringList FList;
};
