/*
 * Gives exports a progress window: a constant set up during static initialisation registers
 * KXMakeExportProgressForm as the factory, and each window it makes passes page and step reports
 * on to the TKXProgressForm it owns.
 */
#include "output/export/export_progress.h"

#include "core/report/report.h"
#include "output/print/progress_window.h"
#include "platform/rtl/codepage.h"

#include <QApplication>

namespace {

class ExportProgressForm : public TKXExportProgressWindow {
  public:
    ExportProgressForm(TKXReport& report, const AnsiString& caption, const AnsiString& prefix) {
        FForm.setWindowTitle(cp936::ToUnicode(caption));
        FForm.Prefix = prefix;
        FForm.Init(&report, false);
        FForm.show();
    }
    void ShowPage(int page, int total) override { FForm.ShowPage(page, total); }
    void StartBar(int maximum, const AnsiString& caption) override { FForm.StartBar(maximum, caption); }
    void StepBar() override { FForm.StepBar(); }

  private:
    TKXProgressForm FForm;
};

// Installed when the library loads, so that every export of a report's pages finds it.
const bool Installed = [] {
    KXSetExportProgressFactory(KXMakeExportProgressForm);
    return true;
}();

} // namespace

std::unique_ptr<TKXExportProgressWindow>
KXMakeExportProgressForm(TKXReport& report, const AnsiString& caption, const AnsiString& prefix) {
    // The cast gives null both without an application and for a plain QCoreApplication, under
    // which Qt allows no widgets, so the form is not built there.
    if (!report.ShowProgress || report.OnProgress ||
        !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    return std::make_unique<ExportProgressForm>(report, caption, prefix);
}
