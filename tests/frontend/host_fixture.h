#pragma once
// A test host: the system and business databases in SQLite files of a temporary folder (or on
// a throw-away PostgreSQL server), the host services pointing at them, the design password in
// a temporary settings folder, the library's exports looked up with dlopen, and a recording
// stand-in for the report operations.
#include "support/page_texts.h"
#include "frontend/exports.h"
#include "frontend/grid_printer.h"
#include "frontend/layout_runner.h"

#include "core/base/variables.h"

#include "platform/db/ado.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/hostlib/host_services.h"
#include "platform/rtl/message_loop.h"

#include <QDialog>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class TKXDesignerForm;
class TKXReport;

namespace kxtest {

// What the report operations were asked to do, one line per call ("print band:<layout>").
struct RunnerLog {
    std::vector<std::string> Calls;
    bool ShowPrintDialog = true;
    std::function<void()> OnPrint; // runs inside PrintReport, e.g. to raise
    bool Printed = true;           // what PrintReport answers
    // The grid printer's side: what it answers and what it was given.
    TDataSet* GridData = nullptr;
    bool WithoutGrid = false; // the printer answers that the host gave no grid
    AnsiString GridCaption, Title, Footer;
    std::unique_ptr<TKXVariables> HostVariables, EngineVariables;
};

// Installs factories whose runners and grid printers record into `log`; the built-in ones come
// back when the object goes.
class RecordingRunners {
  public:
    explicit RecordingRunners(RunnerLog& log);
    ~RecordingRunners();
};

// A PostgreSQL server in a temporary folder on 127.0.0.1, started for one test and stopped
// after it; Missing() says why there is none.
class TemporaryServer {
  public:
    TemporaryServer();
    ~TemporaryServer();
    const QString& Missing() const { return FMissing; }
    AnsiString ConnectionString(const char* database) const;
    bool CreateDatabase(const char* name);

  private:
    bool Run(const QString& program, QStringList arguments);
    QTemporaryDir FDir;
    QString FBin, FUser, FMissing, FOutput;
    int FPort = 0;
    bool FStarted = false;
};

class TestHost {
  public:
    // `server` null: SQLite files.
    explicit TestHost(TemporaryServer* server = nullptr);
    ~TestHost();

    TADOConnection System, Business;
    TZNUser User;
    TPrintForReturn PrintForReturn = nullptr;
    TAutoPrintByName AutoPrintByName = nullptr;
    TPrintForGrid PrintForGrid = nullptr;

    void Exec(const AnsiString& sql, std::vector<Variant> values = {});
    // The rows of a query as "a|b|c" texts, blobs as their bytes.
    std::vector<std::string> Rows(const AnsiString& sql, std::vector<Variant> values = {});
    void AddLayout(const AnsiString& key, int xh, const AnsiString& name, const AnsiString& kind,
                   const std::string& data);
    void AddGridLayout(const AnsiString& key, int xh, const AnsiString& name, const std::string& data);
    std::string LayoutData(const AnsiString& key, const AnsiString& name);

  private:
    QTemporaryDir FDir;
    void* FLibrary = nullptr;
};

// The band designer installed as the library installs it, for the tests that design in it.
class InstalledBandDesigner {
  public:
    InstalledBandDesigner();
    ~InstalledBandDesigner();

  private:
    const TClassInfo* FPrevious;
};

// A test host with the band designer installed; errors shown in its windows are kept in
// FErrors, and every queued answer to a modal dialog must have been taken by the end.
class BandDesignerHostFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
    // Saves with Ctrl+S (the dialog writes the layout into its row) and leaves with Exit.
    static void SaveAndExit(TKXDesignerForm& form);

    std::unique_ptr<TestHost> FHost;
    std::unique_ptr<InstalledBandDesigner> FDesigner;
    std::vector<std::string> FErrors;
    TExceptionHandler FPrevious;
};

// Designs a layout of `key` in the band designer as a user does in the print-format dialog:
// 编辑F9 unlocks it with the design password, `choose` picks or starts the row (nothing: the
// row the dialog shows first), and 设计F5 opens the designer on it. `steps` run in the window
// once it shows on the whole 1280 x 1024 screen and is active; a window still open afterwards
// closes without saving, and the dialog closes with Esc. Gives what PrintForReturn gives.
bool DesignInBandDesigner(TestHost& host, const char* key, const std::function<void(TKXDesignerForm&)>& steps,
                          const std::function<void(QDialog&)>& choose = {}, TDataSet* master = nullptr);

// Previews the stored layout of `key` with 预览F7 in the print-format dialog, over `master`,
// and gives the dump of its prepared pages (empty when the preview built none).
std::string PreviewedPagesDump(TestHost& host, const char* key, TDataSet* master);

// Waits until the report's build, which a preview runs in steps of the event loop, is done
// with pages; false when it is not within 30 s.
bool WaitForBuild(TKXReport& report);

// Presses a key on a widget as a user does.
void Press(QWidget& widget, Qt::Key key);
// An answer for a modal dialog that runs `steps` on it and closes it with Esc.
TModalAnswer Drive(std::function<void(QDialog&)> steps);
// Types a value into a cell of the dialog's grid as a user does: double-click, type, then a
// key pressed in the cell (Enter, or a key of the dialog's buttons).
void TypeIntoGrid(QDialog& dialog, int row, int column, const QString& text, Qt::Key key = Qt::Key_Return);
// An answer for the save dialog of a printer that writes files: keeps the name it proposes
// (without its folder) and saves to `path` instead.
TModalAnswer SaveFileAs(QString& proposed, const QString& path);
// The title a PDF file gives in its information, read with poppler's pdfinfo.
QString PdfTitle(const QString& file);
// The print-format dialog has its stated size, and every button of its top panel shows whole.
void ExpectSizeWithEveryButton(QDialog& dialog, QSize size);

} // namespace kxtest
