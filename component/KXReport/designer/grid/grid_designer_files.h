#pragma once
// For callers that store a grid report themselves once the designer closes (the print-format
// dialogs keep layouts in their database): while an object of this class lives, saving in the
// grid designer keeps the changes in the report instead of asking for a file.
#include "designer/grid/grid_designer.h"

class TKXGridSaveToCaller {
  public:
    TKXGridSaveToCaller();
    ~TKXGridSaveToCaller();
    TKXGridSaveToCaller(const TKXGridSaveToCaller&) = delete;
    TKXGridSaveToCaller& operator=(const TKXGridSaveToCaller&) = delete;

  private:
    TKXGridReportDesigner* FPrevious;
    TKXGridReportDesigner* FComponent;
    decltype(TKXGridReportDesigner::OnSaveReport) FSaveEvent;
};
