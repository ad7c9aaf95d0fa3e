#pragma once
// What the report does around a build for its user: preview and print. The preview window and
// the print dialog live in the output layer, which the core cannot include; that layer installs
// them here when the library starts, and the report reaches them only through these functions.
#include "core/report/preview_base.h"
#include "platform/rtl/ansi_string.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class TKXReport;

// What the print dialog chose, and what it starts from.
struct TKXPrintChoice {
    AnsiString PageNumbers; // empty: all pages
    int Copies = 1;
    bool Collate = false;
    int PageSet = 0; // 0 all, 1 odd page numbers, 2 even page numbers
    bool Taoda = false;
    bool ColorPrint = true;
    int32_t PrintOffsetTop = 0, PrintOffsetLeft = 0;
    // --- chosen in the dialog only ---
    int Scale = 100;       // percent
    int FitPaperSize = -1; // the paper every page is scaled to; -1 for none
    int FitPaperWidth = 0; // tenths of a millimetre, portrait
    int FitPaperHeight = 0;
};

// The buttons a report's preview window shows unless the report asks otherwise: zoom to exit,
// without the design and spreadsheet commands.
constexpr TKXPreviewButtons KXDefaultPreviewButtons = 0x7F;

// How the preview windows a report opens behave; the report publishes these.
struct TKXReportPreviewSettings {
    bool ModifyPrepared = false; // the preview may edit, add and delete prepared pages
    TKXPreviewZoom InitialZoom = pzDefault;
    TKXPreviewButtons PreviewButtons = KXDefaultPreviewButtons;
    bool MDIPreview = false;
    AnsiString PreviewInitialDir; // where the preview's open and save dialogs start
};

// Shows the print dialog for the report (or, with `show` false, takes its choices unseen);
// false when the user cancelled.
using TKXPrintDialogFunction = std::function<bool(TKXReport& report, TKXPrintChoice& choice, bool show)>;
// Opens a preview window on the report's prepared pages (modal or not as the report asks). The
// window's preview becomes the report's WorkingPreview before the window is shown, so that a
// background build started by the report's timer reports its pages there.
using TKXPreviewFunction = std::function<void(TKXReport& report)>;

// The small window that shows which page a build, print or export has reached; its Cancel
// sets the report's Terminated.
class TKXProgressWindow {
  public:
    virtual ~TKXProgressWindow() = default;
    // Takes the caption and the fixed start of the progress line, shows `line` and the window
    // (not modally).
    virtual void Start(const AnsiString& caption, const AnsiString& prefix, const AnsiString& line) = 0;
    // The prefix, two blanks and the page number, then " 从 <total>" when a total is given (> 0).
    virtual void ShowPage(int page, int total) = 0;
    // The line a report script sets.
    virtual void SetScriptLine(const AnsiString& text) = 0;
    virtual QWidget* Window() = 0;
};
using TKXProgressWindowFunction = std::function<std::unique_ptr<TKXProgressWindow>(TKXReport& report)>;

// Each returns the function it replaces; an empty function removes it.
TKXPrintDialogFunction KXSetPrintDialogFunction(TKXPrintDialogFunction function);
TKXPreviewFunction KXSetPreviewFunction(TKXPreviewFunction function);
TKXProgressWindowFunction KXSetProgressWindowFunction(TKXProgressWindowFunction function);
// A new progress window for the report; null when none is installed.
std::unique_ptr<TKXProgressWindow> KXCreateProgressWindow(TKXReport& report);

// The preview windows a report opened: those still open when the report goes are closed and
// freed with it, before they could show its freed pages.
class TKXOwnedWindows {
  public:
    TKXOwnedWindows() = default;
    TKXOwnedWindows(const TKXOwnedWindows&) = delete;
    TKXOwnedWindows& operator=(const TKXOwnedWindows&) = delete;
    ~TKXOwnedWindows();
    void Add(QWidget* window);

  private:
    std::vector<QPointer<QWidget>> FWindows;
};

