#pragma once
// Finding the aggregate calls (AVG, COUNT, MAX, MIN, SUM) in the bracketed expressions of memo
// text, so that the build can collect a band's aggregates before it runs.
#include "core/expr/function_splitter.h"

#include <memory>

class TStringList;

class TAggregateFunctionsSplitter : public TKXFunctionSplitter {
  public:
    // Both borrowed: the list receiving the calls found and the report dictionary's variables,
    // whose values are searched too (null: none).
    TAggregateFunctionsSplitter(TStrings* splitTo, TKXVariables* variables);
    ~TAggregateFunctionsSplitter() override;

    // Hands every bracketed expression of every line to the splitter.
    void SplitMemo(const TStrings& lines);

  private:
    std::unique_ptr<TStringList> FFunctionNames;
};
