#pragma once
// What the preview benchmarks share: a report over the items of an SQLite file that opens its
// preview window modeless, as a host's does, and finding that window among the open ones.
#include "core/engine/startup.h"
#include "core/report/report.h"
#include "layout_builders.h"
#include "output/preview/preview_form.h"
#include "output/preview/preview_view.h"
#include "output/preview/report_windows.h"

#include <QApplication>

#include <algorithm>
#include <vector>

// A report with the layout `build` makes over the items of a file of `rows` rows (its data
// source "Items"), with the report windows installed.
class PreviewedItemsReport {
  public:
    PreviewedItemsReport(int rows, void (*build)(TKXReport&)) : FItems(rows) {
        KXClassStartup();
        KXInstallReportWindows();
        Report.Datasets.push_back(&FItems.Connection.Source);
        Report.SetModalPreview(false);
        build(Report);
    }
    ~PreviewedItemsReport() { Report.EndPages().Clear(); }

  private:
    ItemsSource FItems;

  public:
    TKXReport Report;
};

// The report's open preview window. The report names it only while a build works for it: a build
// that the window's timer started before ShowReport returned (the window took longer to open
// than the timer's interval, as on a busy machine) has ended, and let go of it, by then.
inline TKXPreviewForm* PreviewFormOf(TKXReport& report) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* form = dynamic_cast<TKXPreviewForm*>(window);
        if (form && form->Report == &report && form->isVisible()) return form;
    }
    return nullptr;
}

// ShowReport with the window given the size the benchmarks measure at; the window, or null.
inline TKXPreviewForm* ShowInPreview(TKXReport& report) {
    report.ShowReport();
    TKXPreviewForm* form = PreviewFormOf(report);
    if (form) form->resize(1000, 800);
    return form;
}

inline bool PageOnePainted(TKXReport& report) {
    TKXPreviewForm* form = PreviewFormOf(report);
    if (!form) return false;
    const std::vector<int>& visible = form->Preview()->DrawPanel()->VisiblePages;
    return std::find(visible.begin(), visible.end(), 0) != visible.end();
}

inline void ClosePreview(TKXReport& report) {
    if (TKXPreviewForm* form = PreviewFormOf(report)) form->close();
    QCoreApplication::processEvents();
}
