#pragma once
// The demo host's main window: one tab per screen (books, readers, loans), each a data grid of
// its rows with the print buttons that call the library's exports.
#include "frontend/exports.h"

#include "platform/rtl/ansi_string.h"

#include <QMainWindow>
#include <memory>
#include <vector>

class HostData;
class TMemoryDataSet;
struct HostScreen;

// The exports, looked up in the library loaded at run time.
struct KXDLLExports {
    TPrintForReturn PrintForReturn = nullptr;
    TAutoPrintByName AutoPrintByName = nullptr;
    TPrintForGrid PrintForGrid = nullptr;
    // Loads the library beside the program (or the one named); raises with dlerror's text.
    static KXDLLExports Load(const QString& path);
};

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    MainWindow(HostData& data, KXDLLExports exports);
    ~MainWindow() override;
    // Prints each screen's first layout, without the print dialog, to the built-in PDF printer
    // as <folder>/<screen>.pdf, and the books' first grid layout through the grid print-format
    // dialog as <folder>/books-grid.pdf. A sample that could not be printed is told on standard
    // error, naming its screen and row, and the others are printed all the same. Returns how
    // many could not be printed.
    int PrintSamples(const QString& folder);

  private:
    struct Screen;
    HostData& FData;
    KXDLLExports FExports;
    std::vector<std::unique_ptr<Screen>> FScreens;
    // The print information every export receives: the operator and the account set.
    std::unique_ptr<TMemoryDataSet> FPrintInfo;

    QWidget* AddScreen(const HostScreen& info);
    // The name of the first row of the screen's band and grid layouts (or of its grid layouts).
    AnsiString FirstLayoutName(const Screen& screen, bool grid = false);
    bool PrintGrid(const Screen& screen, bool direct);
};
