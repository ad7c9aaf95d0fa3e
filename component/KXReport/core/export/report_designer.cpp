/*
 * Runs a designer window as a modal form and lazily creates its script parser. ShowModal waits in
 * its own event loop; SetModalResult stores the result and closes the window, and the hide event
 * that follows ends the loop.
 */
#include "core/export/report_designer.h"

#include "core/pages/page.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/script/parser.h"

#include <QEvent>
#include <QEventLoop>

KX_DEFINE_CLASS(TKXReportDesigner, TObject)

TKXReportDesigner* KXCurrentDesigner = nullptr;

TKXReportDesigner::TKXReportDesigner(QWidget* parent) : QMainWindow(parent) {}

TKXReportDesigner::~TKXReportDesigner() = default;

script::Parser& TKXReportDesigner::ScriptParser() {
    if (!FScriptParser) FScriptParser = std::make_unique<script::Parser>(AnsiString(), AnsiString("Report"));
    return *FScriptParser;
}

std::vector<TKXView*>* TKXReportDesigner::PageObjects() {
    return Page ? &Page->ViewObjects() : nullptr;
}

TKXViewPage* TKXReportDesigner::CurrentPage() const {
    return Page;
}

namespace {

// Ends the modal loop when the window is hidden, however it was closed.
class HideWatch : public QObject {
  public:
    explicit HideWatch(QEventLoop& loop) : FLoop(loop) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) FLoop.quit();
        // False lets the window handle the event as usual.
        return false;
    }

  private:
    QEventLoop& FLoop;
};

} // namespace

int TKXReportDesigner::ShowModal() {
    const TModalRun run(*this);
    FModalResult = mrNone;
    // The window must outlive its closing, because FModalResult is read afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    HideWatch watch(loop);
    installEventFilter(&watch);
    show();
    // A window hidden again during show() has already sent its hide event; entering the loop then
    // would wait for good.
    if (isVisible()) loop.exec(QEventLoop::DialogExec);
    removeEventFilter(&watch);
    if (FModalResult == mrNone) FModalResult = mrCancel;
    return FModalResult;
}

void TKXReportDesigner::SetModalResult(int result) {
    FModalResult = result;
    // Setting mrNone only clears the result and leaves the window open.
    if (result != mrNone) close();
}
