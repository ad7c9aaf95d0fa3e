#pragma once
// Grid reports of memo cells made in code, and the grid designer window opened on one as the
// current designer, for the grid designer's benchmarks.
#include "core/engine/startup.h"
#include "core/export/report_designer.h"
#include "designer/grid/grid_designer.h"
#include "grid/grid.h"
#include "grid/grid_report.h"

#include <QApplication>

#include <memory>
#include <string>

// A grid report of one page of `rows` rows by `cols` columns, every cell's text "R<row>C<col>".
inline std::unique_ptr<TKXGridReport> FilledGridReport(int rows, int cols) {
    KXClassStartup();
    KXRegisterGridDesigner();
    auto report = std::make_unique<TKXGridReport>();
    TKXGridEx& grid = report->AddGridPage()->Grid();
    grid.SetColCount(cols + 1);
    grid.SetRowCount(rows + 1);
    for (int row = 1; row <= rows; ++row)
        for (int col = 1; col <= cols; ++col)
            grid.Cells(col, row)->SetText("R" + std::to_string(row) + "C" + std::to_string(col));
    return report;
}

// The window on the report, shown (not modal) at 1200 x 900 as the current designer.
inline std::unique_ptr<TKXGridReportDesignerForm> OpenGridDesigner(TKXGridReport& report) {
    auto form = std::make_unique<TKXGridReportDesignerForm>();
    form->Report = &report;
    KXCurrentDesigner = form.get();
    form->resize(1200, 900);
    form->show();
    QApplication::processEvents();
    return form;
}

// Closes the window without its close question.
inline void CloseGridDesigner(std::unique_ptr<TKXGridReportDesignerForm>& form) {
    form->SetModified(false);
    form.reset();
    KXCurrentDesigner = nullptr;
}
