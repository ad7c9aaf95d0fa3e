#pragma once
// What the report does around a build for its user: preview and print. The preview window and
// the print dialog live in the output layer, which the core cannot include; that layer installs
// them here when the library starts, and the report reaches them only through these functions.
#include "platform/rtl/ansi_string.h"

#include <functional>
#include <memory>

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

// Shows the print dialog for the report (or, with `show` false, takes its choices unseen);
// false when the user cancelled.
using TKXPrintDialogFunction = std::function<bool(TKXReport& report, TKXPrintChoice& choice, bool show)>;
// Opens a preview window on the report's prepared pages (modal or not as the report asks).
using TKXPreviewFunction = std::function<void(TKXReport& report)>;

// The window that shows which page is being printed; its Cancel sets the report's stop flag.
// It closes when destroyed.
class TKXPrintProgress {
  public:
    virtual ~TKXPrintProgress() = default;
    virtual void ShowPage(int pageNo) = 0;
};
// Opens the progress window with its caption and the fixed start of its progress line.
using TKXPrintProgressFunction = std::function<std::unique_ptr<TKXPrintProgress>(
    TKXReport& report, const AnsiString& caption, const AnsiString& prefix)>;

// Each returns the function it replaces; an empty function removes it.
TKXPrintDialogFunction KXSetPrintDialogFunction(TKXPrintDialogFunction function);
TKXPreviewFunction KXSetPreviewFunction(TKXPreviewFunction function);
TKXPrintProgressFunction KXSetPrintProgressFunction(TKXPrintProgressFunction function);

// Raised by ShowReport when no preview window was installed.
extern const char* const KXNoPreviewWindow;
