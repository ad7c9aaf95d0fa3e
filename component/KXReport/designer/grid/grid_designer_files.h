#pragma once
// For callers that store a grid report themselves (the print-format dialogs keep layouts in
// their database): while an object of this class lives, Save in the grid designer (Ctrl+S, and
// Yes when the window closes) hands the report to `write` at once, which stores it or raises
// to refuse it; Save as still writes a file.
#include "designer/grid/grid_designer.h"

#include <functional>

class TKXGridSaveToCaller {
  public:
    explicit TKXGridSaveToCaller(std::function<void(TKXReport&)> write);
    ~TKXGridSaveToCaller();
    TKXGridSaveToCaller(const TKXGridSaveToCaller&) = delete;
    TKXGridSaveToCaller& operator=(const TKXGridSaveToCaller&) = delete;

  private:
    TKXGridReportDesigner* FPrevious;
    TKXGridReportDesigner* FComponent;
    std::function<void(TKXReport&)> FWrite;
};
