/*
 * Puts a real work area in place of the base designer's and makes the designer current on its
 * report. Construction remembers the previous current designer, which destruction restores. A page
 * change places the page first, then sizes and redraws the area.
 */
#include "area_designer.h"

#include "core/report/report.h"

#include <QVBoxLayout>

TAreaDesigner::TAreaDesigner(TKXReport& report) : FReport(report), FPrevious(KXCurrentDesigner) {
    auto* holder = new QWidget(PagePanel);
    holder->setObjectName("PageHolder");
    PagePanel->layout()->replaceWidget(WorkSpace, holder);
    // Deleted only after the layout has swapped it for the holder.
    delete WorkSpace;
    WorkSpace = new TKXWorkSpace(this, holder);
    // The page must lie wholly in view for mouse events to reach every part of it.
    Inspector->hide();
    Fields->hide();
    resize(1000, 1300);
    GridSize = 8;
    MakeCurrent();
    SetCurPage(0);
    UpdatePageTabs();
}

TAreaDesigner::~TAreaDesigner() {
    FReport.OpenDesigner = nullptr;
    FReport.Designing = false;
    KXCurrentDesigner = FPrevious;
}

void TAreaDesigner::MakeCurrent() {
    Report = &FReport;
    FReport.OpenDesigner = this;
    FReport.Designing = true;
    KXCurrentDesigner = this;
}

void TAreaDesigner::SetCurPage(int index) {
    PlacePage(index);
    Area()->SetPageSize();
    Area()->RedrawRegion();
}
