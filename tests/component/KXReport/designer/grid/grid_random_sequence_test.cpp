// Random sequences of the grid designer's own commands (mouse clicks, keys, menu items and
// toolbar buttons) on the demo host's stored sample grid layouts and on a grid made from blank:
// rows and columns inserted and deleted, cells merged and split, texts typed, blocks copied, cut
// and pasted at random places, rows tied to bands, undo and redo, save and reload. After every
// step the layout must save and read back to the same bytes, an undo must give the bytes before
// the step it undoes and a redo the bytes after it; before every save and at the end every step
// is undone back to the bytes the history started from and redone to the last bytes. A save
// clears the history, so each stretch between saves is checked on its own.
//
// The seed and step count are printed; KX_SEQUENCE_SEED and KX_SEQUENCE_STEPS choose others
// (see support/random_sequence.h), and kept failing cases in fixtures/sequences/grid are
// replayed on every run.
#include "grid_designer_support.h"

#include "core/pages/band_view.h"
#include "designer/contract/scratch_report.h"
#include "host/host_data.h"
#include "output/controls/spin_edit.h"
#include "output/controls/toolbar_controls.h"
#include "support/random_sequence.h"
#include "support/report_bytes.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>

namespace {

constexpr uint64_t FixedSeed = 20261216;
constexpr int FixedStepsPerStart = 90;
// A stretch of history is checked and saved before the designer's undo buffer would drop steps.
constexpr int LongestStretch = 80;
// Whether pastes onto merged cells are tried (false leaves them out while a fault there is
// being mended).
constexpr bool PasteOntoMergedCells = true;

struct Start {
    std::string Name;
    QByteArray Layout; // empty: a grid made from blank with the New button
};

// The demo host's stored grid layouts, read from a host database made once for the program.
const std::vector<Start>& Starts() {
    static const std::vector<Start> starts = [] {
        std::vector<Start> list{{"blank", {}}};
        static QTemporaryDir folder;
        HostData data(folder.path());
        QSqlQuery query(data.System.Database());
        query.exec("SELECT group_code, report_data FROM report_print_kx ORDER BY group_code");
        while (query.next())
            list.push_back({query.value(0).toString().toStdString(), query.value(1).toByteArray()});
        return list;
    }();
    return starts;
}

// What one run found wrong, with the steps that led there.
struct Fault {
    std::string Text;
};

class SequenceRun {
  public:
    SequenceRun(const Start& start, const KXSequenceCase& sequence)
        : FStart(start), FRandom(sequence.Seed), FSteps(sequence.Steps) {}

    // Runs the sequence; answers the first fault, or nothing.
    std::optional<Fault> Run() {
        ClearModalAnswers();
        // The same seed gives the same sequence: nothing copied before it is pasted in it.
        QGuiApplication::clipboard()->clear();
        KXRegisterGridDesigner();
        Report = std::make_unique<TKXGridReport>();
        if (FStart.Layout.isEmpty()) {
            Report->AddGridPage();
        } else {
            TMemoryStream stream;
            stream.WriteBuffer(FStart.Layout.constData(), FStart.Layout.size());
            stream.SetPosition(0);
            Report->LoadFromStream(stream);
        }
        Form = ShowGridDesigner(*Report, QSize(1200, 900));
        if (FStart.Layout.isEmpty()) Trigger("NewButton");
        NewStretch();
        for (FStep = 1; FStep <= FSteps && !FFault; ++FStep)
            Step();
        if (!FFault) CheckWholeStretch();
        CloseGridDesigner(Form);
        Report.reset();
        KXGridDesignerClass = nullptr;
        ClearModalAnswers();
        return FFault;
    }

  private:
    // --- the steps ---

    void Step() {
        const int before = UndoCount(), redoBefore = RedoCount();
        const std::string kind = Pick({{"click", 8},       {"select", 10},     {"type", 8},       {"typeInCell", 3},
                                       {"merge", 5},       {"split", 4},       {"insertRows", 4}, {"insertColumns", 3},
                                       {"appendRow", 1},   {"appendColumn", 1}, {"deleteRows", 4}, {"deleteColumns", 3},
                                       {"insertCells", 2}, {"deleteCells", 2}, {"copy", 6},       {"cut", 3},
                                       {"paste", 9},       {"insertBand", 3},  {"chooseBand", 3}, {"undo", 10},
                                       {"redo", 6},        {"save", 2},        {"reload", 2}});
        Log(kind);
        if (kind == "undo" || kind == "redo") {
            const bool redo = kind == "redo";
            const int times = 1 + Random(3);
            for (int i = 0; i < times && !FFault; ++i)
                UndoOrRedo(redo);
            return;
        }
        if (kind == "save" || kind == "reload") return SaveAndMaybeReload(kind == "reload");
        Command(kind);
        if (FFault) return;
        const QByteArray now = ReadBack();
        if (FFault) return;
        const int added = UndoCount() - before;
        if (added != 0) Log("+" + std::to_string(added));
        if (added > 0) {
            FStates.resize(size_t(FPos) + 1);
            for (int i = 1; i < added; ++i)
                FStates.emplace_back(); // a state between two steps of one command: not known
            FStates.push_back(now);
            FPos += added;
        } else if (added < 0 || RedoCount() != redoBefore) {
            Fail("the undo history changed by " + std::to_string(added) + " steps (redo " +
                 std::to_string(redoBefore) + " -> " + std::to_string(RedoCount()) + ")");
        } else if (!FStates[size_t(FPos)].isEmpty() && now != FStates[size_t(FPos)]) {
            Fail("the layout changed without an undo step");
        }
        if (!FFault && UndoCount() >= LongestStretch) SaveAndMaybeReload(false);
    }

    void Command(const std::string& kind) {
        if (kind == "click") return ClickCell(RandomCell());
        if (kind == "select") return SelectBlock();
        if (kind == "type") return TypeInToolbar();
        if (kind == "typeInCell") return TypeInCell();
        if (kind == "merge") return Trigger("Merge");
        if (kind == "split") return Trigger("Split");
        if (kind == "insertRows") return Counted(Random(2) ? "InsertRow" : "SelInsertBottom", 1 + Random(2));
        if (kind == "insertColumns") return Counted(Random(2) ? "InsertColumn" : "SelInsertRight", 1 + Random(2));
        if (kind == "appendRow") return Trigger("AppendRow");
        if (kind == "appendColumn") return Trigger("AppendColumn");
        if (kind == "deleteRows") return Trigger("DeleteRow");
        if (kind == "deleteColumns") return Trigger("DeleteColumn");
        if (kind == "insertCells") return Trigger(Random(2) ? "InsertCellsDown" : "InsertCellsRight");
        if (kind == "deleteCells") return Trigger(Random(2) ? "DeleteCellsUp" : "DeleteCellsLeft");
        if (kind == "copy" || kind == "cut") {
            const TKXGridRect sel = Grid().GetSelection();
            FCopied = {sel.Right - sel.Left, sel.Bottom - sel.Top};
            return Key(kind == "copy" ? Qt::Key_C : Qt::Key_X, Qt::ControlModifier);
        }
        if (kind == "paste") {
            const QPoint at = RandomCell();
            if (!PasteOntoMergedCells && OverMergedCells({at.x(), at.y(), at.x() + FCopied.x(), at.y() + FCopied.y()}))
                return Log("(onto merged cells: left out)");
            ClickCell(at);
            return Key(Qt::Key_V, Qt::ControlModifier);
        }
        if (kind == "insertBand") return InsertBandFromMenu();
        if (kind == "chooseBand") {
            if (Form->BandCombo->count() < 2) return;
            Form->BandCombo->setFocus();
            QTest::keyClick(Form->BandCombo, Random(2) ? Qt::Key_Down : Qt::Key_Up);
            QApplication::processEvents();
            ClickCell({Grid().GetCol(), Grid().GetRow()});
            return;
        }
        Fail("no such step " + kind);
    }

    // --- the designer's controls ---

    TKXGridEx& Grid() const { return *Form->Grid(); }

    bool OverMergedCells(const TKXGridRect& area) const {
        for (int r = area.Top; r <= std::min(area.Bottom, Grid().RowCount() - 1); ++r)
            for (int c = area.Left; c <= std::min(area.Right, Grid().ColCount() - 1); ++c) {
                const TKXCellInfo& cell = *Grid().Cells(c, r);
                if (cell.StartCol != cell.EndCol || cell.StartRow != cell.EndRow) return true;
            }
        return false;
    }

    // A cell whose middle the window shows.
    QPoint RandomCell() {
        const QRect shown = Grid().viewport()->rect();
        for (int tries = 0; tries < 50; ++tries) {
            const int col = 1 + Random(std::max(1, Grid().ColCount() - 1));
            const int row = 1 + Random(std::max(1, Grid().RowCount() - 1));
            if (shown.contains(Grid().GetCellRect(col, row).center())) return {col, row};
        }
        return {Grid().LeftCol(), Grid().TopRow()};
    }

    void ClickCell(QPoint cell, Qt::KeyboardModifiers mods = {}) {
        Log("(" + std::to_string(cell.x()) + "," + std::to_string(cell.y()) + ")");
        QTest::mouseClick(Grid().viewport(), Qt::LeftButton, mods, Grid().GetCellRect(cell.x(), cell.y()).center());
        QApplication::processEvents();
    }

    void SelectBlock() {
        const QPoint from = RandomCell();
        QPoint to = from;
        if (Random(3)) {
            to = RandomCell();
            to = {std::min(from.x() + 1 + Random(3), std::max(from.x(), to.x())),
                  std::min(from.y() + 1 + Random(3), std::max(from.y(), to.y()))};
        }
        ClickCell(from);
        ClickCell(to, Qt::ShiftModifier);
    }

    // The cell's context menu opened with a right click, and an item of its Insert band submenu
    // that the menu enables chosen.
    void InsertBandFromMenu() {
        QAction* chosen = nullptr;
        QTimer picker;
        picker.setInterval(10);
        QObject::connect(&picker, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            std::vector<QAction*> items;
            for (QAction* item : Form->InsertBandMenu->actions())
                if (item->isEnabled() && item->isVisible() && !item->isSeparator()) items.push_back(item);
            if (!items.empty()) chosen = items[size_t(Random(int(items.size())))];
            menu->close();
        });
        picker.start();
        const QPoint at = Grid().GetCellRect(Grid().GetCol(), Grid().GetRow()).center();
        QTest::mouseClick(Grid().viewport(), Qt::RightButton, {}, at);
        QApplication::processEvents();
        picker.stop();
        if (!chosen) return Log("(no band)");
        Log(chosen->text().toStdString());
        Answer();
        chosen->trigger();
        QApplication::processEvents();
        ClearModalAnswers();
    }

    void TypeInToolbar() {
        QTest::mouseClick(Form->CellTextEdit, Qt::LeftButton);
        QTest::keyClick(Form->CellTextEdit, Qt::Key_End);
        const char letter = char('a' + Random(26));
        Log(std::string("'") + letter + "'");
        QTest::keyClicks(Form->CellTextEdit, QString(QChar(letter)));
        ClickCell({Grid().GetCol(), Grid().GetRow()});
    }

    void TypeInCell() {
        Key(Qt::Key_A + Random(26));
        if (QWidget* editor = QApplication::focusWidget(); editor && editor != &Grid())
            QTest::keyClicks(editor, QString::number(Random(100)));
        Key(Qt::Key_Down);
    }

    // Keys reach the window as a person's do, the window made active first.
    void Key(int key, Qt::KeyboardModifiers mods = {}) {
        QApplication::setActiveWindow(Form.get());
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &Grid();
        Answer();
        QTest::keyClick(target, Qt::Key(key), mods);
        QApplication::processEvents();
        ClearModalAnswers();
    }

    void Trigger(const std::string& name) {
        QAction* action = Form->Action(name);
        if (!action) return Fail("no action " + name);
        Form->UpdateControls();
        if (!action->isEnabled()) return Log("(disabled)");
        Answer();
        action->trigger();
        QApplication::processEvents();
        ClearModalAnswers();
    }

    void Counted(const std::string& name, int count) {
        Log(std::to_string(count));
        FCount = count;
        Trigger(name);
    }

    // Answers for the dialogs the next command may show: the count dialog gets FCount, the file
    // dialog FPath, other dialogs are cancelled and a message box is a fault.
    void Answer() {
        for (int i = 0; i < 3; ++i)
            PushModalAnswer([this](QDialog& dialog) -> TModalResult {
                Log(std::string("[") + dialog.metaObject()->className() + "]");
                if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                    Fail("a message box: " + box->text().toStdString());
                    return mrCancel;
                }
                if (auto* edit = dialog.findChild<TKXSpinEdit*>("ValueEdit")) {
                    edit->selectAll();
                    QTest::keyClicks(edit, QString::number(FCount));
                    QTest::mouseClick(dialog.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
                    return mrOk;
                }
                if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit"); name && !FPath.isEmpty()) {
                    name->setText(FPath);
                    return mrOk;
                }
                return mrCancel;
            });
    }

    // --- undo, redo, save and reload ---

    int UndoCount() const { return Form->Undo.Undo.Count(); }
    int RedoCount() const { return Form->Undo.Redo.Count(); }

    void UndoOrRedo(bool redo) {
        const int before = UndoCount();
        Log(redo ? "y" : "z");
        Key(Qt::Key_Z, redo ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        const QByteArray now = ReadBack();
        if (FFault) return;
        const bool possible = redo ? FPos + 1 < int(FStates.size()) : FPos > 0;
        const int expected = possible ? (redo ? before + 1 : before - 1) : before;
        if (UndoCount() != expected)
            return Fail(std::string(redo ? "redo" : "undo") + " left " + std::to_string(UndoCount()) +
                        " undo steps, not " + std::to_string(expected));
        if (possible) FPos += redo ? 1 : -1;
        const QByteArray& wanted = FStates[size_t(FPos)];
        if (!wanted.isEmpty() && now != wanted)
            Fail(std::string(redo ? "redo" : "undo") + " did not give the layout of step " + std::to_string(FPos) +
                 " of the stretch");
    }

    // Every step of the stretch undone, back to its start, and redone, to its end.
    void CheckWholeStretch() {
        const int steps = FPos;
        Log("check " + std::to_string(steps) + " steps:");
        for (int i = 0; i < steps && !FFault; ++i)
            UndoOrRedo(false);
        if (FFault) return;
        if (ReadBack() != FStates.front()) return Fail("undoing every step did not give the start");
        for (int i = 0; i < steps && !FFault; ++i)
            UndoOrRedo(true);
        if (!FFault && ReadBack() != FStates[size_t(steps)]) Fail("redoing every step did not give the end");
    }

    // Ctrl+S (the first time through the file dialog) writes the layout, with the script the
    // window shows, into a file that reads back as the report now is; Ctrl+O reads it again.
    void SaveAndMaybeReload(bool reload) {
        CheckWholeStretch();
        if (FFault) return;
        FPath = FFolder.filePath("sequence.rls");
        Log("save");
        // Save is off while nothing changed (right after a reload): the file then keeps the
        // identities it was written with, and the objects have been numbered afresh since.
        const bool writes = Form->GetModified();
        Key(Qt::Key_S, Qt::ControlModifier);
        if (UndoCount() != 0 || RedoCount() != 0) return Fail("saving kept the undo history");
        const QByteArray saved = ReadBack();
        if (FFault) return;
        if (writes ? FileLayout() != saved : WithoutIdentities(FileLayout()) != WithoutIdentities(saved))
            return Fail("the saved file does not read back as the layout");
        if (reload) {
            Log("reload");
            Key(Qt::Key_O, Qt::ControlModifier);
            if (Form->FileName != cp936::FromUnicode(FPath)) return Fail("the saved file was not opened");
            // Opening numbers the objects afresh (the designer's identities, which undo uses);
            // apart from them the layout is the one saved.
            if (WithoutIdentities(ReadBack()) != WithoutIdentities(saved))
                return Fail("the layout read back from its file differs from the one saved");
        }
        NewStretch();
    }

    // The layout with every object's identity (its reserved word) 0.
    QByteArray WithoutIdentities(const QByteArray& bytes) {
        const TKXScratchReport scratch(*Report, KXNewReportOfKind<TKXGridReport>);
        TMemoryStream stream;
        stream.WriteBuffer(bytes.constData(), bytes.size());
        stream.SetPosition(0);
        scratch.Report().LoadFromStream(stream);
        for (int p = 0; p < scratch.Report().Pages().Count(); ++p) {
            TKXCustomPage& page = *scratch.Report().Pages().Pages(p);
            for (int i = 0; i < page.Count(); ++i)
                page.Objects(i)->ReservedWord = 0;
            if (auto* gridPage = dynamic_cast<TKXGridReportPage*>(&page))
                for (int r = 1; r < gridPage->Grid().RowCount(); ++r)
                    for (int c = 1; c < gridPage->Grid().ColCount(); ++c)
                        if (TKXView* view = gridPage->Grid().Cells(c, r)->View()) view->ReservedWord = 0;
        }
        return LayoutBytes(scratch.Report());
    }

    // The saved file read into a report of its own, as that report saves it.
    QByteArray FileLayout() {
        QFile file(FPath);
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = file.readAll();
        const TKXScratchReport scratch(*Report, KXNewReportOfKind<TKXGridReport>);
        TMemoryStream stream;
        stream.WriteBuffer(bytes.constData(), bytes.size());
        stream.SetPosition(0);
        scratch.Report().LoadFromStream(stream);
        return LayoutBytes(scratch.Report());
    }

    void NewStretch() {
        FStates = {ReadBack()};
        FPos = 0;
    }

    // The layout's bytes, which must read back into a report that saves the same bytes.
    QByteArray ReadBack() {
        const QByteArray bytes = LayoutBytes(*Report);
        // A report of its own, which leaves the engine's current report as it was.
        const TKXScratchReport scratch(*Report, KXNewReportOfKind<TKXGridReport>);
        TKXReport& copy = scratch.Report();
        std::string shown;
        copy.OnShowError = [&shown](const AnsiString& text) { shown = text; };
        TMemoryStream stream;
        stream.WriteBuffer(bytes.constData(), bytes.size());
        stream.SetPosition(0);
        try {
            copy.LoadFromStream(stream);
        } catch (const std::exception& error) {
            Fail(std::string("the layout does not read back: ") + error.what());
            return bytes;
        }
        if (copy.ErrorFlag || !shown.empty()) Fail("the layout reads back with an error: " + shown);
        else if (LayoutBytes(copy) != bytes) Fail("the layout read back saves other bytes");
        return bytes;
    }

    // --- randomness and the record of the steps ---

    int Random(int below) { return int(std::uniform_int_distribution<int>(0, std::max(0, below - 1))(FRandom)); }

    std::string Pick(std::initializer_list<std::pair<const char*, int>> weights) {
        int total = 0;
        for (const auto& [name, weight] : weights)
            total += weight;
        int at = Random(total);
        for (const auto& [name, weight] : weights) {
            if (at < weight) return name;
            at -= weight;
        }
        return weights.begin()->first;
    }

    void Log(const std::string& text) {
        if (FLog.empty() || FLog.back().first != FStep) FLog.emplace_back(FStep, "");
        FLog.back().second += (FLog.back().second.empty() ? "" : " ") + text;
        if (FLog.size() > 25) FLog.pop_front();
    }

    void Fail(const std::string& text) {
        if (FFault) return;
        std::ostringstream out;
        out << "step " << FStep << " of " << FSteps << " (start " << FStart.Name << "): " << text
            << "\nthe last steps:\n";
        for (const auto& [step, what] : FLog)
            out << "  " << step << ": " << what << "\n";
        FFault = Fault{out.str()};
    }

    const Start& FStart;
    std::mt19937_64 FRandom;
    int FSteps, FStep = 0;
    std::unique_ptr<TKXGridReport> Report;
    std::unique_ptr<TKXGridReportDesignerForm> Form;
    std::vector<QByteArray> FStates; // the layouts of the stretch's history; empty: not known
    int FPos = 0;
    int FCount = 1;
    QPoint FCopied; // the width and height less one of the block copied or cut last
    QTemporaryDir FFolder;
    QString FPath;
    std::deque<std::pair<int, std::string>> FLog;
    std::optional<Fault> FFault;
};

struct GridRandomSequence : ::testing::Test {
    static void SetUpTestSuite() { KXClassStartup(); }

    static void RunCase(const Start& start, const KXSequenceCase& sequence) {
        std::cout << "grid designer random sequence: " << KXSequenceDescription(sequence) << "\n";
        KXSequenceCaseKeeper keeper("grid", sequence);
        const std::optional<Fault> fault = SequenceRun(start, sequence).Run();
        if (!fault) return keeper.Passed();
        ADD_FAILURE() << KXSequenceDescription(sequence) << "\n" << fault->Text;
    }
};

TEST_F(GridRandomSequence, StoredLayoutsAndABlankGrid) {
    for (const Start& start : Starts()) {
        KXSequenceCase sequence = KXSequenceFromEnvironment(FixedSeed, FixedStepsPerStart);
        sequence.Start = start.Name;
        RunCase(start, sequence);
    }
}

TEST_F(GridRandomSequence, KeptCasesReplay) {
    for (const KXSequenceCase& kept : KXKeptSequenceCases("grid")) {
        const auto start = std::find_if(Starts().begin(), Starts().end(),
                                        [&](const Start& s) { return s.Name == kept.Start; });
        if (kept.Steps <= 0 || start == Starts().end()) {
            ADD_FAILURE() << "the kept case " << kept.File << " does not read or names no start";
            continue;
        }
        RunCase(*start, kept);
    }
}

} // namespace
