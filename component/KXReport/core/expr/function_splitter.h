#pragma once
// Finds the calls of a given set of functions inside an expression, looking into brackets,
// call arguments and the values of variables the expression names. The aggregate splitter
// uses it to find the aggregate calls of memo text.
#include "core/expr/parser.h"
#include "platform/rtl/ansi_string.h"

#include <vector>

class TStrings;
class TKXVariables;

class TKXFunctionSplitter {
  public:
    // All three lists are borrowed: the function names to find, the variables whose values are
    // searched too, and the list that receives the calls found.
    TKXFunctionSplitter(TStrings* matchFunctions, TKXVariables* variables, TStrings* splitTo);
    virtual ~TKXFunctionSplitter() = default;
    TKXFunctionSplitter(const TKXFunctionSplitter&) = delete;
    TKXFunctionSplitter& operator=(const TKXFunctionSplitter&) = delete;

    // Appends the text of every call of a listed function, as written (blanks before the name
    // included), to the found list.
    void Split(const AnsiString& expression);

  protected:
    TStrings* FMatchFunctions;
    TStrings* FSplitTo;
    TKXParser FParser; // only reads names and arguments: no report, no events
    TKXVariables* FVariables;

  private:
    bool IsMatchFunction(const AnsiString& name) const;
    void SplitVariable(const AnsiString& name);

    // Variables being expanded: a value that names itself, directly or through others, is not
    // searched again.
    std::vector<AnsiString> FExpanding;
};
