#include "output/export/export_progress.h"

#include "core/report/report.h"
#include "output/print/progress_window.h"
#include "platform/rtl/codepage.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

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
    void StartBar(int maximum, const AnsiString& caption) override {
        FForm.ProgressBar1->setRange(0, std::max(maximum, 1));
        FForm.ProgressBar1->setValue(0);
        FForm.ProgressBar1->setVisible(true);
        FForm.Label2->setText(cp936::ToUnicode(caption));
    }
    void StepBar() override {
        QProgressBar& bar = *FForm.ProgressBar1;
        if (bar.value() < bar.maximum()) bar.setValue(bar.value() + 1);
    }

  private:
    TKXProgressForm FForm;
};

// Installed when the library loads, so that every export of a report's pages finds it.
const bool Installed = [] {
    KXSetExportProgressFactory(KXMakeExportProgressForm);
    return true;
}();

} // namespace

std::unique_ptr<TKXExportProgressWindow> KXMakeExportProgressForm(TKXReport& report, const AnsiString& caption,
                                                                  const AnsiString& prefix) {
    if (!report.ShowProgress || report.OnProgress || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    return std::make_unique<ExportProgressForm>(report, caption, prefix);
}
