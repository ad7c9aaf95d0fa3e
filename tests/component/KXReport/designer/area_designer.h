#pragma once
// A test designer whose work area is the real one, opened without a modal run on a report of
// its own: it is the current designer while it lives, and several can live at once (the last
// one made, or the one made current with MakeCurrent, answers the report objects).
#include "designer/workarea/work_space.h"
#include "test_designer.h"

class TKXReport;

class TAreaDesigner : public TTestDesigner {
  public:
    explicit TAreaDesigner(TKXReport& report);
    ~TAreaDesigner() override;

    TKXWorkSpace* Area() const { return static_cast<TKXWorkSpace*>(WorkSpace); }
    void MakeCurrent();
    QStringList Undo; // the undo kinds recorded, in order
    void AddUndoAction(uint8_t kind) override { Undo << QString::number(kind); }
    void SetCurPage(int index) override;

  private:
    TKXReport& FReport;
    TKXReportDesigner* FPrevious;
};
