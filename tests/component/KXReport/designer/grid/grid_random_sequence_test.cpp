// Random sequences of the grid designer's own commands (mouse clicks, keys, menu items and
// toolbar buttons) on the demo host's stored sample grid layouts and on a grid made from blank:
// rows and columns inserted and deleted (also through merged cells), cells merged and split,
// texts typed, blocks copied, cut and pasted at random places, sizes typed, nudged and dragged,
// formatting, cell kinds, rows tied to bands and bands deleted, pages copied, pasted and added,
// undo and redo, save, save as, reload and the close question. The host's stored layouts are
// opened as the host opens them: Save stores the layout with the caller (a row) until Save as
// names a file, and from then on writes that file; the row keeps what was saved to it.
//
// What users see is checked against a small model of the cells (their texts and merged ranges,
// and the clipboard's contents against what a paste puts in) and against the sizes a command
// must leave. After every step every cell's merged flag agrees with its range, every cell
// object has a name of its own, a copy of the whole grid passes the clipboard's check and pastes
// back, and the layout must save and read back to the same bytes; an undo must give the bytes
// before the step it undoes and a redo the bytes after it. Before every save and at the end
// every step is undone back to the bytes the history started from and redone to the last
// bytes; now and then the layout is built there, and every text of its pages must be in its
// .xls and text exports. A save clears the history, so each stretch between saves is checked on
// its own.
//
// The seed and step count are printed; KX_SEQUENCE_SEED and KX_SEQUENCE_STEPS choose others
// (see support/random_sequence.h), and kept failing cases in fixtures/sequences/grid are
// replayed on every run. KX_SEQUENCE_START runs one start alone (blank, books, loans, readers).
#include "grid_cell_model.h"
#include "grid_designer_support.h"

#include "../../output/export/xls_readback.h"

#include "core/pages/band_view.h"
#include "core/base/resource_manager.h"
#include "core/objects/report_view.h"
#include "core/storage/end_pages.h"
#include "designer/grid/grid_clipboard.h"
#include "designer/grid/grid_designer_files.h"
#include "designer/grid/owner_cells.h"
#include "output/export/text_export.h"
#include "output/export/page_grid.h"
#include "output/export/xls_export.h"
#include "designer/controls/tab_control.h"
#include "designer/contract/scratch_report.h"
#include "designer/script/syn_editor.h"
#include "host/host_data.h"
#include "output/controls/spin_edit.h"
#include "output/controls/toolbar_controls.h"
#include "support/page_texts.h"
#include "support/random_sequence.h"
#include "support/report_bytes.h"
#include "support/stream_bytes.h"
#include "support/text_export_columns.h"

#include "platform/rtl/file_utils.h"

#include <QClipboard>
#include <QMimeData>
#include <QComboBox>
#include <QDir>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

namespace {

constexpr uint64_t FixedSeed = 20261216;
constexpr int FixedStepsPerStart = 80;
// A stretch of history is checked and saved before the designer's undo buffer would drop steps.
constexpr int LongestStretch = 80;
// The layout is built (and exported) when a stretch is checked at least this many steps after
// the last build.
constexpr int BuildEvery = 120;
// Pages a run may add (grid or dialog pages), beyond those it starts with.
constexpr int MostAddedPages = 2;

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

QString Utf(const AnsiString& text) {
    return cp936::ToUnicode(text);
}

class SequenceRun {
  public:
    SequenceRun(const Start& start, const KXSequenceCase& sequence)
        : FStart(start), FRandom(sequence.Seed), FSteps(sequence.Steps), FHost(!start.Layout.isEmpty()) {}

    // Runs the sequence; answers the first fault, or nothing.
    std::optional<Fault> Run() {
        ClearModalAnswers();
        // The same seed gives the same sequence: nothing copied before it is pasted in it.
        QGuiApplication::clipboard()->clear();
        KXRegisterGridDesigner();
        KXGridDesignerUnits = kxutScreenPixels;
        Report = std::make_unique<TKXGridReport>();
        if (FStart.Layout.isEmpty()) {
            Report->AddGridPage();
        } else {
            TMemoryStream stream;
            stream.WriteBuffer(FStart.Layout.constData(), FStart.Layout.size());
            stream.SetPosition(0);
            Report->LoadFromStream(stream);
        }
        FStartPages = Report->Pages().Count();
        // A stored layout is opened as the host opens its row: untitled, under the row's name,
        // with saves going to the row.
        std::optional<TKXGridSaveToCaller> caller;
        if (FHost) {
            Report->FileName = KXLoadText(47209);
            Report->ReportInfo.Title = FStart.Name;
            caller.emplace([this](TKXReport& report) {
                FRow = LayoutBytes(report);
                ++FRowSaves;
            });
        }
        Form = ShowGridDesigner(*Report, QSize(1200, 900));
        if (FStart.Layout.isEmpty()) Trigger("NewButton");
        NewStretch();
        CheckCells();
        for (FStep = 1; FStep <= FSteps && !FFault; ++FStep)
            Step();
        // The run ends with a build when none came on its way, so that every run reaches the
        // build and its exports.
        if (!FFault) CheckWholeStretch(FLastBuild == 0);
        if (!FFault) CloseAndSave();
        CloseGridDesigner(Form);
        Report.reset();
        KXGridDesignerClass = nullptr;
        ClearModalAnswers();
        return FFault;
    }

  private:
    // --- the steps ---

    void Step() {
        const std::string kind =
            Pick({{"click", 8},        {"select", 10},      {"type", 8},           {"typeInCell", 3},
                  {"merge", 5},        {"split", 4},        {"mergeLines", 2},     {"insertRows", 4},
                  {"insertColumns", 3}, {"appendRow", 1},   {"appendColumn", 1},   {"deleteRows", 4},
                  {"deleteColumns", 3}, {"deleteThroughMerged", 3}, {"insertCells", 2}, {"deleteCells", 2},
                  {"copy", 6},         {"cut", 3},          {"paste", 9},          {"insertBand", 3},
                  {"chooseBand", 3},   {"bandOfRow", 1},    {"deleteBand", 1},     {"size", 3},
                  {"nudge", 3},        {"borderDrag", 2},   {"format", 4},         {"cellType", 2},
                  {"copyPage", 1},     {"pastePage", 1},    {"addPage", 1},        {"switchPage", 2},
                  {"undo", 10},        {"redo", 6},         {"save", 2},           {"reload", 2},
                  {"saveAs", 1},       {"closeQuestion", 1}, {"saveWhileEditing", 1}});
        Log(kind);
        if (kind == "undo" || kind == "redo") {
            const bool redo = kind == "redo";
            const int times = 1 + Random(3);
            for (int i = 0; i < times && !FFault; ++i)
                UndoOrRedo(redo);
            return CheckCells();
        }
        if (kind == "save" || kind == "reload") return SaveAndMaybeReload(kind == "reload");
        if (kind == "saveAs") return SaveAs();
        if (kind == "saveWhileEditing") return SaveWhileEditing();
        if (kind == "closeQuestion") return CloseQuestion();
        if (kind == "addPage") return AddPage();
        if (kind == "switchPage") return SwitchPage(Random(Report->Pages().Count()));
        if (!OnGrid()) SwitchPage(0);
        if (!OnGrid()) return Log("(no grid page)");
        const int before = UndoCount(), redoBefore = RedoCount();
        FModel = KXGridCellModel::FromGrid(Grid());
        FExpected.reset();
        FCheck = nullptr;
        FRefusal = false;
        Command(kind);
        if (FFault) return;
        CheckCells();
        if (FFault) return;
        if (FExpected && OnGrid())
            if (const std::optional<std::string> differs = FExpected->Differs(Grid()))
                return Fail("the grid is not what " + kind + " must leave: " + *differs);
        if (FCheck)
            if (const std::optional<std::string> wrong = FCheck()) return Fail(kind + ": " + *wrong);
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
        if (kind == "merge") {
            const TKXGridRect sel = Grid().GetSelection();
            if (sel.Left >= 1 && sel.Top >= 1) FExpect().Merge(sel);
            return Trigger("Merge");
        }
        if (kind == "split") return Trigger("Split");
        if (kind == "mergeLines") return Trigger(Random(2) ? "MergeRows" : "MergeColumns");
        if (kind == "insertRows") return InsertLines(false);
        if (kind == "insertColumns") return InsertLines(true);
        if (kind == "appendRow") {
            ++FExpect().RowCount;
            return Trigger("AppendRow");
        }
        if (kind == "appendColumn") {
            ++FExpect().ColCount;
            return Trigger("AppendColumn");
        }
        if (kind == "deleteRows" || kind == "deleteColumns") return DeleteLines(kind == "deleteColumns");
        if (kind == "deleteThroughMerged") return DeleteThroughMerged();
        if (kind == "insertCells") return Trigger(Random(2) ? "InsertCellsDown" : "InsertCellsRight");
        if (kind == "deleteCells") return Trigger(Random(2) ? "DeleteCellsUp" : "DeleteCellsLeft");
        if (kind == "copy" || kind == "cut") return CopyOrCut(kind == "cut");
        if (kind == "paste") return Paste();
        if (kind == "insertBand") return ContextMenuItem(Form->InsertBandMenu, true);
        if (kind == "bandOfRow") return ContextMenuItem(Form->BandOfRowMenu, false);
        if (kind == "deleteBand") return Trigger("DeleteBand");
        if (kind == "chooseBand") {
            if (Form->BandCombo->count() < 2) return;
            Form->BandCombo->setFocus();
            QTest::keyClick(Form->BandCombo, Random(2) ? Qt::Key_Down : Qt::Key_Up);
            QApplication::processEvents();
            ClickCell({Grid().GetCol(), Grid().GetRow()});
            return;
        }
        if (kind == "size") return TypedSize();
        if (kind == "nudge") return Nudge();
        if (kind == "borderDrag") return BorderDrag();
        if (kind == "format") return Format();
        if (kind == "cellType") return CellType();
        if (kind == "copyPage") {
            FCopiedPage = FModel;
            return Trigger("CopyPage");
        }
        if (kind == "pastePage") {
            if (FCopiedPage) FExpected = FCopiedPage;
            return Trigger("PastePage");
        }
        Fail("no such step " + kind);
    }

    // The model as the command must leave it, made from the grid before it on first use.
    KXGridCellModel& FExpect() {
        if (!FExpected) FExpected = FModel;
        return *FExpected;
    }

    // --- the designer's controls ---

    TKXGridEx& Grid() const { return *Form->Grid(); }
    bool OnGrid() const { return Form->OnGridPage() && Form->Grid(); }

    // A cell whose middle the window shows.
    QPoint RandomCell() {
        for (int tries = 0; tries < 50; ++tries) {
            const int col = 1 + Random(std::max(1, Grid().ColCount() - 1));
            const int row = 1 + Random(std::max(1, Grid().RowCount() - 1));
            if (Shown(col, row)) return {col, row};
        }
        return {Grid().LeftCol(), Grid().TopRow()};
    }

    // What the window shows of a cell (of its whole merged range): neither the part beyond the
    // window's edge nor the part behind the fixed header, where a column (row) scrolled off to
    // the left (top) lies and a press lands on the header.
    QRect SeenPart(int col, int row) const {
        int left = 0, top = 0;
        for (int c = 0; c < Grid().FixedCols; ++c)
            left += Grid().GetColWidth(c) + 1;
        for (int r = 0; r < Grid().FixedRows; ++r)
            top += Grid().GetRowHeight(r) + 1;
        return Grid().GetCellRect(col, row) & Grid().viewport()->rect().adjusted(left, top, 0, 0);
    }

    bool Shown(int col, int row) const {
        return SeenPart(col, row).contains(Grid().GetCellRect(col, row).center());
    }

    // A click in the middle of what the window shows of the cell, as a person clicks a merged
    // cell wider than the window. A cell it does not show (the current one, say, scrolled off)
    // is first brought into view with the scroll bars' sliders, as a person drags them: a click
    // beside the grid would leave the keys that follow to another control. A cell still not
    // shown at all is not clicked; the first cell the window shows is.
    void ClickCell(QPoint cell, Qt::KeyboardModifiers mods = {}) {
        for (QScrollBar* bar : {Grid().horizontalScrollBar(), Grid().verticalScrollBar()}) {
            const bool across = bar == Grid().horizontalScrollBar();
            const QRect header = Grid().GetCellRect(0, 0);
            const auto away = [&] {
                const QRect rect = Grid().GetCellRect(cell.x(), cell.y());
                const int from = across ? rect.left() : rect.top(), to = across ? rect.right() : rect.bottom();
                const int first = across ? header.right() + 1 : header.bottom() + 1;
                const int last = across ? Grid().viewport()->width() - 1 : Grid().viewport()->height() - 1;
                return to < first ? -1 : from > last ? 1 : 0;
            };
            for (int position = bar->value(), step = away(); step != 0 && away() == step;) {
                position += step;
                if (position < bar->minimum() || position > bar->maximum()) break;
                bar->setValue(position);
                QApplication::processEvents();
            }
        }
        if (SeenPart(cell.x(), cell.y()).isEmpty()) cell = {Grid().LeftCol(), Grid().TopRow()};
        Log("(" + std::to_string(cell.x()) + "," + std::to_string(cell.y()) + ")");
        QTest::mouseClick(Grid().viewport(), Qt::LeftButton, mods, SeenPart(cell.x(), cell.y()).center());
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

    // The cell's context menu opened with a right click, and an item of the submenu that the
    // menu enables chosen.
    void ContextMenuItem(QMenu* submenu, bool answerDialogs) {
        QAction* chosen = nullptr;
        QTimer picker;
        picker.setInterval(10);
        QObject::connect(&picker, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            std::vector<QAction*> items;
            for (QAction* item : submenu->actions())
                if (item->isEnabled() && item->isVisible() && !item->isSeparator()) items.push_back(item);
            if (!items.empty()) chosen = items[size_t(Random(int(items.size())))];
            menu->close();
        });
        picker.start();
        const QPoint at = Grid().GetCellRect(Grid().GetCol(), Grid().GetRow()).center();
        QTest::mouseClick(Grid().viewport(), Qt::RightButton, {}, at);
        QApplication::processEvents();
        picker.stop();
        if (!chosen) return Log("(no item)");
        Log(chosen->text().toStdString());
        if (answerDialogs) Answer();
        chosen->trigger();
        QApplication::processEvents();
        ClearModalAnswers();
    }

    // The toolbar's cell box: a letter added at its end goes into the current cell's memo.
    void TypeInToolbar() {
        TKXCellInfo* cell = Grid().GetCellInfo(Grid().GetCol(), Grid().GetRow());
        const char letter = char('a' + Random(26));
        Log(std::string("'") + letter + "'");
        if (cell && cell->IsMemoView() && cell->GetText().find_first_of("\r\n") == std::string::npos &&
            Form->CellTextEdit->isEnabled())
            FExpect().SetText(cell->StartCol, cell->StartRow, cell->GetText() + letter);
        QTest::mouseClick(Form->CellTextEdit, Qt::LeftButton);
        QTest::keyClick(Form->CellTextEdit, Qt::Key_End);
        QTest::keyClicks(Form->CellTextEdit, QString(QChar(letter)));
        ClickCell({Grid().GetCol(), Grid().GetRow()});
    }

    void TypeInCell() {
        Key(Qt::Key_A + Random(26));
        if (QWidget* editor = QApplication::focusWidget(); editor && editor != &Grid())
            QTest::keyClicks(editor, QString::number(Random(100)));
        Key(Qt::Key_Down);
        // In the last row Down has nowhere to go and the editor stays open: Return ends the typing.
        if (Grid().Editor() && Grid().Editor()->isVisible()) Key(Qt::Key_Return);
    }

    // Rows (columns) inserted through the count dialog: above (left of) the current one, or
    // below (right of) it, where the last one only grows the grid.
    void InsertLines(bool columns) {
        const bool after = Random(2);
        const int count = 1 + Random(2);
        const int at = columns ? Grid().GetCol() : Grid().GetRow();
        KXGridCellModel& expected = FExpect();
        int& lines = columns ? expected.ColCount : expected.RowCount;
        if (after && lines == at + 1)
            lines += count;
        else
            for (int i = 0; i < count; ++i)
                columns ? expected.InsertColumn(after ? at + 1 : at) : expected.InsertRow(after ? at + 1 : at);
        Counted(columns ? (after ? "SelInsertRight" : "InsertColumn") : (after ? "SelInsertBottom" : "InsertRow"),
                count);
    }

    // The rows (columns) of the selection deleted.
    void DeleteLines(bool columns) {
        const TKXGridRect sel = Grid().GetSelection();
        const int first = columns ? sel.Left : sel.Top, last = columns ? sel.Right : sel.Bottom;
        for (int i = first; i <= last; ++i)
            columns ? FExpect().DeleteColumn(first) : FExpect().DeleteRow(first);
        Trigger(columns ? "DeleteColumn" : "DeleteRow");
    }

    // A column (row) deleted through a merged range: a click on a plain cell above or below
    // (beside) the range, in one of its columns (rows), then 删除列 (删除行).
    void DeleteThroughMerged() {
        std::vector<std::pair<QPoint, bool>> places;
        for (const KXModelRange& range : FModel.Ranges) {
            const TKXGridRect& r = range.Rect;
            const auto plain = [&](int col, int row) {
                return col >= 1 && row >= 1 && col < Grid().ColCount() && row < Grid().RowCount() &&
                       !Grid().IsMergedCell(col, row) && Shown(col, row);
            };
            for (int col = r.Left; col <= r.Right && r.Right > r.Left; ++col)
                for (int row : {r.Top - 1, r.Bottom + 1})
                    if (plain(col, row)) places.push_back({{col, row}, true});
            for (int row = r.Top; row <= r.Bottom && r.Bottom > r.Top; ++row)
                for (int col : {r.Left - 1, r.Right + 1})
                    if (plain(col, row)) places.push_back({{col, row}, false});
        }
        if (places.empty()) return Log("(no merged cell)");
        const auto [cell, columns] = places[size_t(Random(int(places.size())))];
        ClickCell(cell);
        DeleteLines(columns);
    }

    void CopyOrCut(bool cut) {
        const TKXGridRect sel = Grid().GetSelection();
        FCopied = {sel.Right - sel.Left, sel.Bottom - sel.Top};
        FClipboard = FModel.Block(sel);
        FClipboardSizes.clear();
        for (int c = sel.Left; c <= sel.Right; ++c)
            FClipboardSizes.push_back(Grid().GetColWidth(c));
        for (int r = sel.Top; r <= sel.Bottom; ++r)
            FClipboardSizes.push_back(Grid().GetRowHeight(r));
        if (cut) FExpect().Clear(sel);
        // What is pasted later is checked against this block: it must be the one on the clipboard.
        FCheck = [sel]() -> std::optional<std::string> {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            const QByteArray block = data ? data->data(KXGridClipboardType()) : QByteArray();
            int32_t head[4] = {-1, -1, -1, -1};
            if (block.size() >= int(sizeof head)) std::memcpy(head, block.constData(), sizeof head);
            if (head[0] != sel.Left || head[1] != sel.Top || head[2] != sel.Right - sel.Left ||
                head[3] != sel.Bottom - sel.Top)
                return "the clipboard does not hold the selected cells " + KXGridCellModel::Rect(sel);
            return std::nullopt;
        };
        Key(cut ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier);
    }

    // A paste where the block fits puts in what was copied, the column widths and row heights
    // with it; where it would cut a merged cell it is refused with a message that says why.
    void Paste() {
        ClickCell(RandomCell());
        if (!FClipboard || !Grid().CanPaste()) return Key(Qt::Key_V, Qt::ControlModifier);
        const TKXGridRect sel = Grid().GetSelection();
        const TKXGridRect target{sel.Left, sel.Top, sel.Left + FCopied.x(), sel.Top + FCopied.y()};
        if (!KXHoldsWholeRanges(Grid(), target)) {
            Log("(cuts a merged cell)");
            FRefusal = true;
            FExpect();
            Key(Qt::Key_V, Qt::ControlModifier);
            if (!FFault && FRefusal) Fail("a paste that would cut a merged cell was refused without a word");
            return;
        }
        KXGridCellModel& expected = FExpect();
        expected.ColCount = std::max({expected.ColCount, Grid().GetCol() + FCopied.x() + 1, target.Right + 1});
        expected.RowCount = std::max({expected.RowCount, Grid().GetRow() + FCopied.y() + 1, target.Bottom + 1});
        expected.Paste(*FClipboard, target.Left, target.Top);
        const std::vector<int> sizes = FClipboardSizes;
        FCheck = [this, target, sizes]() -> std::optional<std::string> {
            const int cols = target.Right - target.Left + 1;
            for (int i = 0; i < int(sizes.size()); ++i) {
                const int has = i < cols ? Grid().GetColWidth(target.Left + i) : Grid().GetRowHeight(target.Top + i - cols);
                if (has != sizes[size_t(i)])
                    return "a pasted " + std::string(i < cols ? "column" : "row") + " is " + std::to_string(has) +
                           " pixels, not the copied " + std::to_string(sizes[size_t(i)]);
            }
            return std::nullopt;
        };
        Key(Qt::Key_V, Qt::ControlModifier);
    }

    // --- sizes ---

    // 行高… or 列宽… of the Cell menu, the value typed in pixels.
    void TypedSize() {
        const bool rows = Random(2);
        FCount = 5 + Random(60);
        Log(std::to_string(FCount));
        const TKXGridRect sel = Grid().GetSelection();
        const int value = FCount;
        FCheck = [this, rows, sel, value]() -> std::optional<std::string> {
            for (int i = rows ? sel.Top : sel.Left; i <= (rows ? sel.Bottom : sel.Right); ++i)
                if ((rows ? Grid().GetRowHeight(i) : Grid().GetColWidth(i)) != value)
                    return std::string(rows ? "row " : "column ") + std::to_string(i) + " did not take the size typed";
            return std::nullopt;
        };
        Trigger(rows ? "RowHeight" : "ColumnWidth");
    }

    std::vector<int> Sizes(bool rows) const {
        std::vector<int> sizes;
        for (int i = 0; i < (rows ? Grid().RowCount() : Grid().ColCount()); ++i)
            sizes.push_back(rows ? Grid().GetRowHeight(i) : Grid().GetColWidth(i));
        return sizes;
    }

    // A check that the rows' (columns') sizes are these.
    std::function<std::optional<std::string>()> SizesAre(bool rows, std::vector<int> sizes) {
        return [this, rows, sizes]() -> std::optional<std::string> {
            const std::vector<int> now = Sizes(rows);
            for (size_t i = 0; i < std::min(now.size(), sizes.size()); ++i)
                if (now[i] != sizes[i])
                    return std::string(rows ? "row " : "column ") + std::to_string(i) + " is " +
                           std::to_string(now[i]) + " pixels, not " + std::to_string(sizes[i]);
            return std::nullopt;
        };
    }

    // 变窄, 变宽, 变矮, 变高: one pixel less or more for every row (column) of the selection.
    void Nudge() {
        static const char* const names[] = {"Narrower", "Wider", "Lower", "Higher"};
        const int which = Random(4);
        const bool rows = which >= 2, more = which % 2 == 1;
        const TKXGridRect sel = Grid().GetSelection();
        std::vector<int> sizes = Sizes(rows);
        for (int i = rows ? sel.Top : sel.Left; i <= (rows ? sel.Bottom : sel.Right); ++i)
            if (more || sizes[size_t(i)] > 0) sizes[size_t(i)] += more ? 1 : -1;
        FCheck = SizesAre(rows, sizes);
        Log(names[which]);
        Trigger(names[which]);
    }

    // A column's (row's) border in the header dragged with the mouse. Only a border the user
    // sees is pressed: a column (row) scrolled off to the left (top) lies behind the fixed
    // header, with its border on the header's own, and a press there sizes the header.
    void BorderDrag() {
        const bool rows = Random(2);
        std::vector<int> lines;
        const int first = rows ? Grid().TopRow() : Grid().LeftCol();
        for (int i = first; i < (rows ? Grid().RowCount() : Grid().ColCount()); ++i) {
            const QRect rect = rows ? Grid().GetCellRect(0, i) : Grid().GetCellRect(i, 0);
            const int size = rows ? Grid().GetRowHeight(i) : Grid().GetColWidth(i);
            const int line = (rows ? rect.bottom() : rect.right()) + 1;
            if (size >= 12 && line + 30 < (rows ? Grid().viewport()->height() : Grid().viewport()->width()))
                lines.push_back(i);
        }
        if (lines.empty()) return Log("(no border shown)");
        const int index = lines[size_t(Random(int(lines.size())))];
        const int delta = Random(29) - 8;
        const QRect rect = rows ? Grid().GetCellRect(0, index) : Grid().GetCellRect(index, 0);
        const QPoint from = rows ? QPoint(rect.center().x(), rect.bottom() + 1) : QPoint(rect.right() + 1, rect.center().y());
        const QPoint to = from + (rows ? QPoint(0, delta) : QPoint(delta, 0));
        std::vector<int> sizes = Sizes(rows);
        if (sizes[size_t(index)] + delta > 1) sizes[size_t(index)] += delta;
        FCheck = SizesAre(rows, sizes);
        Log(std::string(rows ? "row " : "column ") + std::to_string(index) + " " + std::to_string(delta));
        QTest::mousePress(Grid().viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(Grid().viewport(), to);
        QTest::mouseRelease(Grid().viewport(), Qt::LeftButton, {}, to);
        QApplication::processEvents();
    }

    // A button of the Text or Border toolbar clicked; bold, italic and underline then hold for
    // every memo of the selection as the button shows.
    void Format() {
        static const char* const names[] = {"Bold",       "Italic",    "Underline",  "AlignLeft",  "AlignCenter",
                                            "AlignRight", "AlignTop",  "AlignMiddle", "AlignBottom", "LineLeft",
                                            "LineRight",  "LineTop",   "LineBottom"};
        const char* name = names[Random(int(std::size(names)))];
        QAction* action = Form->Action(name);
        if (!action) return Fail(std::string("no action ") + name);
        QToolButton* button = nullptr;
        for (TToolbar97* toolbar : {Form->ToolbarEdit, Form->ToolbarBorder})
            if (!button) button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
        if (!button || !button->isVisible() || !button->isEnabled()) return Log(std::string("(") + name + " not shown)");
        Log(name);
        const int style = std::string(name) == "Bold" ? fsBold : std::string(name) == "Italic" ? fsItalic
                          : std::string(name) == "Underline" ? fsUnderline : -1;
        if (style >= 0) {
            const TKXGridRect sel = Grid().GetSelection();
            FCheck = [this, action, sel, style]() -> std::optional<std::string> {
                std::optional<std::string> wrong;
                KXForEachOwnerCell(Grid(), sel, [&](int row, int col, TKXCellInfo& cell) {
                    if (!wrong && cell.IsMemoView() &&
                        cell.GetFont().Style().Contains(TFontStyle(style)) != action->isChecked())
                        wrong = "the font of " + KXGridCellModel::Place(col, row) + " does not follow the button";
                });
                return wrong;
            };
        }
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }

    // A kind of object for the selected cells from the Cell type items: every owner cell of the
    // selection then holds one.
    void CellType() {
        static const std::pair<const char*, const char*> kinds[] = {
            {"MemoView", "TKXMemoView"}, {"CalcMemoView", "TKXCalcMemoView"}, {"PictureView", "TKXPictureView"}};
        const auto& [name, className] = kinds[Random(int(std::size(kinds)))];
        Log(name);
        const TKXGridRect sel = Grid().GetSelection();
        const std::string wanted = className;
        FCheck = [this, sel, wanted]() -> std::optional<std::string> {
            std::optional<std::string> wrong;
            KXForEachOwnerCell(Grid(), sel, [&](int row, int col, TKXCellInfo& cell) {
                if (!wrong && cell.View()->ClassName() != wanted)
                    wrong = KXGridCellModel::Place(col, row) + " holds a " + std::string(cell.View()->ClassName());
            });
            return wrong;
        };
        Trigger(name);
    }

    // --- pages ---

    // The tab of the page made current with a click.
    void SwitchPage(int page) {
        if (page < 0 || page >= Report->Pages().Count()) return;
        if (Form->CurPage == page && Form->PageTabs->currentIndex() == page + 1) return;
        Log("page " + std::to_string(page));
        QTest::mouseClick(Form->PageTabs, Qt::LeftButton, {}, Form->PageTabs->tabRect(page + 1).center());
        QApplication::processEvents();
        if (Form->CurPage != page) Fail("a click on the tab did not show page " + std::to_string(page));
    }

    // A grid page or a dialog page added: no undo step, so the stretch before is checked and
    // saved first, and a new one starts after it. A grid page is kept only when its page
    // options dialog is accepted; cancelled, the layout stays as it was.
    void AddPage() {
        if (Report->Pages().Count() >= FStartPages + MostAddedPages) return Log("(enough pages)");
        const bool dialog = Random(2);
        const bool accept = dialog || Random(4) != 0;
        SaveAndMaybeReload(false);
        if (FFault) return;
        const int pages = Report->Pages().Count();
        const QByteArray before = ReadBack();
        FPageSetupAnswer = accept ? mrOk : mrCancel;
        if (!dialog) Log(accept ? "(accepted)" : "(cancelled)");
        Trigger(dialog ? "AddDialog" : "AddPage");
        FPageSetupAnswer.reset();
        if (FFault) return;
        if (Report->Pages().Count() != pages + (accept ? 1 : 0))
            return Fail(accept ? "no page was added" : "a page was added though its options were cancelled");
        if (UndoCount() != 0) return Fail("adding a page recorded an undo step");
        const QByteArray after = ReadBack();
        if (!accept && after != before) return Fail("a cancelled page changed the layout");
        NewStretch();
    }

    // --- dialogs and keys ---

    // Keys reach the window as a person's do, the window made active first.
    void Key(int key, Qt::KeyboardModifiers mods = {}) {
        QApplication::setActiveWindow(Form.get());
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Form.get();
        Answer();
        QTest::keyClick(target, Qt::Key(key), mods);
        QApplication::processEvents();
        ClearModalAnswers();
    }

    void Trigger(const std::string& name) {
        QAction* action = Form->Action(name);
        if (!action) return Fail("no action " + name);
        Form->UpdateControls();
        if (!action->isEnabled()) {
            FExpected.reset();
            FCheck = nullptr;
            return Log("(disabled)");
        }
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

    // Answers for the dialogs the next command may show: the count and size dialogs get FCount,
    // the file dialog FPath, the refusal of a paste that would cut a merged cell is expected
    // when FRefusal is set, other dialogs are cancelled and any other message box is a fault.
    void Answer() {
        for (int i = 0; i < 3; ++i)
            PushModalAnswer([this](QDialog& dialog) -> TModalResult {
                Log(std::string("[") + dialog.metaObject()->className() + "]");
                if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                    if (FRefusal && box->text() == Utf(KXLoadText(47900))) {
                        FRefusal = false;
                        return mrOk;
                    }
                    Fail("a message box: " + box->text().toStdString());
                    return mrCancel;
                }
                if (auto* edit = dialog.findChild<TKXSpinEdit*>("ValueEdit")) {
                    edit->selectAll();
                    QTest::keyClicks(edit, QString::number(FCount));
                    QTest::mouseClick(dialog.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
                    return mrOk;
                }
                if (FPageSetupAnswer && dialog.metaObject()->className() == QByteArray("TKXPageSetupForm"))
                    return *FPageSetupAnswer;
                if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit"); name && !FPath.isEmpty()) {
                    ++FFileDialogs;
                    name->setText(FPath);
                    return mrOk;
                }
                return mrCancel;
            });
    }

    // --- what every step must leave ---

    // Every cell's merged flag agrees with its range, every owner object has a name of its own,
    // and a copy of the whole grid passes the clipboard's check and pastes back as it was.
    void CheckCells() {
        if (FFault) return;
        // Every object's name, with the page it is on: names are the report's, across its pages.
        std::map<std::string, int> names;
        for (int p = 0; p < Report->Pages().Count(); ++p)
            for (int i = 0; i < Report->Pages().Pages(p)->Count(); ++i)
                if (const std::string name = UpperCase(Report->Pages().Pages(p)->Objects(i)->Name()); !name.empty())
                    names.emplace(name, p);
        for (int p = 0; p < Report->Pages().Count() && !FFault; ++p) {
            auto* page = dynamic_cast<TKXGridReportPage*>(Report->Pages().Pages(p));
            if (!page) continue;
            TKXGridEx& grid = page->Grid();
            std::string fault;
            if (!grid.CheckRanges(&fault)) return Fail("page " + std::to_string(p) + ": " + fault);
            for (int r = 1; r < grid.RowCount(); ++r)
                for (int c = 1; c < grid.ColCount(); ++c) {
                    TKXCellInfo& cell = *grid.Cells(c, r);
                    if (cell.StartCol != c || cell.StartRow != r) continue;
                    const std::string name = UpperCase(cell.View()->Name());
                    if (name.empty())
                        return Fail("page " + std::to_string(p) + ": the object of " + KXGridCellModel::Place(c, r) +
                                    " has no name");
                    if (const auto [other, added] = names.emplace(name, p); !added)
                        return Fail("page " + std::to_string(p) + ": the object of " + KXGridCellModel::Place(c, r) +
                                    " is named " + name + ", as an object of page " + std::to_string(other->second));
                }
            TMemoryStream copy;
            grid.SaveCellsToStream(copy, KXWholeGrid(grid));
            const QByteArray bytes(reinterpret_cast<const char*>(copy.Memory()), qsizetype(copy.Size()));
            try {
                KXCheckGridCellBlock(bytes);
                TKXGridEx pasted;
                pasted.AutoName = false;
                pasted.SetColCount(grid.ColCount());
                pasted.SetRowCount(grid.RowCount());
                copy.SetPosition(0);
                pasted.LoadCellsFromStream(copy, KXWholeGrid(pasted));
                TMemoryStream again;
                pasted.SaveCellsToStream(again, KXWholeGrid(pasted));
                if (StreamBytes(again) != StreamBytes(copy))
                    return Fail("page " + std::to_string(p) + ": a copy of the whole grid pastes back otherwise");
            } catch (const std::exception& error) {
                return Fail("page " + std::to_string(p) + ": a copy of the whole grid does not paste: " + error.what());
            }
        }
    }

    static std::string UpperCase(std::string text) {
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        return text;
    }

    // --- undo, redo, save and reload ---

    int UndoCount() const { return Form->Undo.Undo.Count(); }
    int RedoCount() const { return Form->Undo.Redo.Count(); }

    void UndoOrRedo(bool redo) {
        // A step is replayed on its own page: its tab is clicked first.
        grid_undo::TKXUndoBuffer& buffer = redo ? Form->Undo.Redo : Form->Undo.Undo;
        if (buffer.Count() > 0) SwitchPage(buffer.Newest().Page);
        if (FFault) return;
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
                 " of the stretch (" + Difference(wanted, now) + ")");
    }

    // Every step of the stretch undone, back to its start, and redone, to its end. Now and then
    // the layout is built on the way: the build of the undone layout is the build of the start.
    void CheckWholeStretch(bool buildNow = false) {
        const int steps = FPos;
        const bool build = buildNow || FStep - FLastBuild >= BuildEvery;
        Log("check " + std::to_string(steps) + " steps:");
        for (int i = 0; i < steps && !FFault; ++i)
            UndoOrRedo(false);
        if (FFault) return;
        const QByteArray undone = ReadBack();
        if (!FStates.front().isEmpty() && undone != FStates.front())
            return Fail("undoing every step did not give the start");
        CheckCells();
        if (!FFault && build) {
            FLastBuild = FStep;
            const std::vector<std::string> pages = Build(undone);
            if (!FFault && FStartBuild && pages != *FStartBuild)
                return Fail("the build of the undone layout differs from the build of the stretch's start");
        }
        for (int i = 0; i < steps && !FFault; ++i)
            UndoOrRedo(true);
        if (!FFault && !FStates[size_t(steps)].isEmpty() && ReadBack() != FStates[size_t(steps)])
            Fail("redoing every step did not give the end");
    }

    // The .xls export, which also lays each page's objects on cells as the export does and keeps
    // where each text object went: the first cell of the cells the layout gave it (none when
    // every cell it lies on went to other objects), with its lines.
    class PlacingXlsExport : public TKXXLSExport {
      public:
        struct Placed {
            int Sheet = 0, Row = -1, Col = -1; // 0-based; -1: no cell of its own
            QStringList Lines;
        };
        std::vector<Placed> Texts;

        void ExportPageContent(TKXExportPage& page) override {
            TKXIEMList layout(this);
            layout.Precision = ExportPrecision;
            layout.ExportImages = ExportImages;
            // The export cuts a picture at the page's edges: a picture reaching over the right
            // edge adds a column edge there, which moves every cell right of it by one column.
            layout.PageWidth = page.ScreenWidth();
            layout.PageHeight = page.ScreenHeight();
            for (TKXView* object : page.ExportObjects())
                if (auto* view = dynamic_cast<TKXReportView*>(object); view && KXIsExportedObject(view))
                    layout.AddObject(view);
            layout.Prepare();
            for (size_t i = 0; i < layout.Objects.size(); ++i) {
                const std::unique_ptr<TKXIEMData>& data = layout.Objects[i];
                if (data->Kind != 0 || !data->HasLines()) continue;
                Placed placed;
                placed.Sheet = FSheet;
                bool own = false;
                for (int r = data->FirstRow - 1; r < data->LastRow && !own && data->FirstRow > 0; ++r)
                    for (int c = data->FirstCol - 1; c < data->LastCol && !own; ++c)
                        own = layout.CellAt(c, r) == data.get();
                if (own) placed.Row = data->FirstRow - 1, placed.Col = data->FirstCol - 1;
                for (int line = 0; line < data->GetLines().Count(); ++line)
                    placed.Lines << Utf(data->GetLines().Strings(line)).trimmed();
                Texts.push_back(placed);
            }
            ++FSheet;
            TKXXLSExport::ExportPageContent(page);
        }

      private:
        int FSheet = 0;
    };

    // The lines of each built page's objects, whole and as the text export's character columns
    // of their boxes show them (a line wider than its box is cut at the box's edges).
    static std::vector<std::vector<std::pair<QString, QString>>> TextExportLines(TKXReport& report) {
        std::vector<std::vector<std::pair<QString, QString>>> pages;
        for (int i = 0; i < report.EndPages().Count(); ++i) {
            TKXEndPage& page = *report.EndPages().Pages(i);
            page.StreamToObjects(false);
            std::vector<std::pair<QString, QString>> lines;
            for (int j = 0; j < page.DecodedPage()->Count(); ++j) {
                TKXView* view = page.DecodedPage()->Objects(j);
                const auto* memo = dynamic_cast<const TKXCustomMemoView*>(view);
                for (int k = 0; k < view->Memo().Count(); ++k) {
                    AnsiString line = view->Memo().Strings(k);
                    if (!line.empty() && line[0] == '\x01') line.erase(0, 1);
                    lines.emplace_back(Utf(line), Utf(memo ? InCharacterColumns(*memo, line) : line));
                }
            }
            page.FreeObjects();
            pages.push_back(std::move(lines));
        }
        return pages;
    }

    // The layout built as a grid report from its bytes; every text of its pages must be in its
    // text export as far as its box's character columns show it, and every text a page shows in
    // a place of its own in its .xls export (read by xlrd).
    std::vector<std::string> Build(const QByteArray& bytes) {
        Log("build");
        const TKXScratchReport scratch(*Report, KXNewReportOfKind<TKXGridReport>);
        TKXReport& report = scratch.Report();
        TMemoryStream stream;
        stream.WriteBuffer(bytes.constData(), bytes.size());
        stream.SetPosition(0);
        report.LoadFromStream(stream);
        report.ShowProgress = false;
        if (!report.PrepareReport()) {
            Fail("the layout does not build: " + std::string(report.ErrorText));
            return {};
        }
        std::vector<std::string> pages = PageTexts(report);
        const QString xls = FFolder.filePath("build.xls"), text = FFolder.filePath("build.txt");
        PlacingXlsExport toXls;
        toXls.ShowAfterExport = false;
        toXls.ShowDialog = false;
        report.ExportTo(&toXls, cp936::FromUnicode(xls));
        TKXTextExport toText;
        toText.ShowDialog = false;
        report.ExportTo(&toText, cp936::FromUnicode(text));
        // The .xls check reads the cells' values alone. A cell wraps its text at its own width:
        // the words count, not the spaces and line ends between them. Each text object's lines
        // are looked for in the first cell the export's layout gave that object; every text the
        // page shows has a cell of its own, however objects coincide.
        const auto words = [](const QString& text) { return QString(text).remove(QRegularExpression("\\s")); };
        const QJsonArray sheets = Dump(xls);
        if (sheets.isEmpty()) return Fail("the .xls export does not read"), pages;
        for (const PlacingXlsExport::Placed& placed : toXls.Texts) {
            const QString cell =
                placed.Sheet < sheets.size()
                    ? words(sheets[placed.Sheet].toObject()["cells"].toObject()[QString("%1,%2").arg(placed.Row).arg(placed.Col)]
                                .toObject()["value"].toVariant().toString())
                    : QString();
            for (const QString& line : placed.Lines) {
                // An expression the build left as it was (no data set) is no text of the page;
                // control characters show nothing.
                if (line.isEmpty() || line.contains('[') ||
                    std::none_of(line.begin(), line.end(), [](QChar c) { return c.isPrint() && !c.isSpace(); }))
                    continue;
                if (placed.Row < 0)
                    return Fail("the .xls export gave the text '" + line.toStdString() + "' on sheet " +
                                std::to_string(placed.Sheet + 1) + " no cell of its own"),
                           pages;
                if (!cell.contains(words(line)))
                    return Fail("the .xls cell " + std::to_string(placed.Row) + "," + std::to_string(placed.Col) +
                                " of sheet " + std::to_string(placed.Sheet + 1) + " lacks the text '" +
                                line.toStdString() + "' of its object: it holds '" + cell.toStdString() + "'"),
                           pages;
            }
        }
        QFile textFile(text);
        const QString written = textFile.open(QIODevice::ReadOnly) ? Utf(AnsiString(textFile.readAll().toStdString())) : QString();
        // The text export ends every page with a form feed; a page's texts are looked for on
        // that page alone.
        const QStringList writtenPages = written.split('\f');
        if (writtenPages.size() != int(pages.size()) + 1)
            return Fail("the text export has " + std::to_string(writtenPages.size() - 1) + " pages, the build " +
                        std::to_string(pages.size())),
                   pages;
        const std::vector<std::vector<std::pair<QString, QString>>> shown = TextExportLines(report);
        for (size_t p = 0; p < shown.size(); ++p)
            for (const auto& [whole, inColumns] : shown[p]) {
                const QString trimmed = inColumns.trimmed();
                // An expression the build left as it was (no data set) is no text of the page.
                if (trimmed.isEmpty() || whole.contains('[')) continue;
                if (!writtenPages[int(p)].contains(trimmed))
                    return Fail("the text export lacks the built text '" + trimmed.toStdString() + "' of '" +
                                whole.trimmed().toStdString() + "'"),
                           pages;
            }
        return pages;
    }

    // Where a save goes: the file the window names, or the sequence's file the first time; the
    // host's row while the window names no file.
    void SaveTarget() {
        if (FPath.isEmpty() && !FHost) FPath = FFolder.filePath("sequence.rls");
    }
    bool ToRow() const { return FHost && FPath.isEmpty(); }

    // A save that should have gone to the host's row: no file dialog, no file, and the row holds
    // `layout`. Empty when so.
    std::optional<std::string> SavedToRow(const QByteArray& layout, int rowSaves) {
        if (FFileDialogs > 0) return "a save to the host's row asked for a file name";
        if (!QDir(FFolder.path()).entryList({"*.rls"}, QDir::Files).isEmpty())
            return "a save to the host's row wrote a file";
        if (FRowSaves == rowSaves) return "the save did not reach the host's row";
        // As the file's layout is compared: read into a report of its own and saved from there.
        const TKXScratchReport scratch(*Report, KXNewReportOfKind<TKXGridReport>);
        TMemoryStream stream;
        stream.WriteBuffer(FRow.constData(), FRow.size());
        stream.SetPosition(0);
        scratch.Report().LoadFromStream(stream);
        const QByteArray row = LayoutBytes(scratch.Report());
        if (row != layout) return "the host's row does not hold the layout (" + Difference(layout, row) + ")";
        return std::nullopt;
    }

    // Ctrl+S (the first time through the file dialog) writes the layout, with the script the
    // window shows, into a file that reads back as the report now is; Ctrl+O reads it again.
    // With nothing changed since the start, Save is off and no file is written.
    void SaveAndMaybeReload(bool reload) {
        CheckWholeStretch();
        if (FFault) return;
        SaveTarget();
        Log("save");
        // Save is off while nothing changed (right after a reload): the file then keeps the
        // identities it was written with, and the objects have been numbered afresh since.
        const bool writes = Form->GetModified();
        const bool existed = QFile::exists(FPath);
        const int rowSaves = FRowSaves;
        FFileDialogs = 0;
        Key(Qt::Key_S, Qt::ControlModifier);
        if (UndoCount() != 0 || RedoCount() != 0) return Fail("saving kept the undo history");
        const QByteArray saved = ReadBack();
        if (FFault) return;
        if (ToRow()) {
            // The host opens the row again: there is no file to read back here.
            if (!writes && FRowSaves != rowSaves) return Fail("Ctrl+S stored an unchanged layout in the row");
            if (writes)
                if (const std::optional<std::string> wrong = SavedToRow(saved, rowSaves)) return Fail(*wrong);
            return NewStretch();
        }
        if (FRowSaves != rowSaves) return Fail("a save after Save as went to the host's row");
        if (!writes && !existed) {
            if (QFile::exists(FPath)) return Fail("Ctrl+S wrote a file though nothing changed");
        } else if (writes ? FileLayout() != saved : WithoutIdentities(FileLayout()) != WithoutIdentities(saved)) {
            return Fail("the saved file does not read back as the layout");
        }
        if (reload && QFile::exists(FPath)) {
            Log("reload");
            Key(Qt::Key_O, Qt::ControlModifier);
            if (Form->FileName != cp936::FromUnicode(FPath)) return Fail("the saved file was not opened");
            // Opening numbers the objects afresh (the designer's identities, which undo uses);
            // apart from them the layout is the one saved.
            if (WithoutIdentities(ReadBack()) != WithoutIdentities(saved))
                return Fail("the layout read back from its file differs from the one saved");
            CheckCells();
        }
        NewStretch();
    }

    // 另存为… writes a new file, which the title names; later saves go there.
    void SaveAs() {
        CheckWholeStretch();
        if (FFault) return;
        FPath = FFolder.filePath("saved-as-" + QString::number(++FSavesAs) + ".rls");
        Log("save as " + FPath.toStdString());
        const QByteArray row = FRow;
        const int rowSaves = FRowSaves;
        Trigger("SaveAs");
        if (FFault) return;
        const QByteArray saved = ReadBack();
        if (FRowSaves != rowSaves || FRow != row) return Fail("Save as changed the host's row");
        if (!QFile::exists(FPath)) return Fail("Save as wrote no file");
        if (FileLayout() != saved) return Fail("the file written by Save as does not read back as the layout");
        if (Form->FileName != cp936::FromUnicode(FPath)) return Fail("the window does not name the file saved as");
        if (!Form->windowTitle().contains(QFileInfo(FPath).fileName())) return Fail("the title does not name the file");
        if (Form->GetModified() || UndoCount() != 0 || RedoCount() != 0)
            return Fail("after Save as the layout still counts as changed");
        NewStretch();
    }

    // A letter typed into the current cell, whose editor is still open when Ctrl+S saves: the
    // text is part of what is saved. The keys go where the keyboard focus is, as a user's do;
    // when it is not in the grid (a drop-down field list clicked into holds it, say), the user
    // first clicks the current cell, or another one where nothing lies over the grid.
    void SaveWhileEditing() {
        if (!OnGrid()) return;
        CheckWholeStretch();
        if (FFault) return;
        SaveTarget();
        QApplication::setActiveWindow(Form.get());
        if (!TypingGoesToGrid()) {
            std::optional<QPoint> target;
            if (const QPoint current{Grid().GetCol(), Grid().GetRow()}; ClickReachesGrid(current)) target = current;
            for (int tries = 0; !target && tries < 50; ++tries)
                if (const QPoint cell = RandomCell(); ClickReachesGrid(cell)) target = cell;
            if (!target) return Log("(the grid is covered)");
            ClickCell(*target);
            if (!TypingGoesToGrid()) return Fail("a click on a cell left the keyboard focus outside the grid");
        }
        TKXCellInfo* cell = Grid().GetCellInfo(Grid().GetCol(), Grid().GetRow());
        if (!cell || !cell->IsMemoView()) return Log("(no memo)");
        const std::string typed = std::string(1, char('a' + Random(26))) + std::to_string(Random(100));
        Log("'" + typed + "'");
        const std::string before = cell->GetText();
        for (const char letter : typed) {
            QTest::keyClick(QApplication::focusWidget(), letter);
            QApplication::processEvents();
        }
        const TKXInplaceEdit* editor = Grid().Editor();
        if (!editor || !editor->isVisible() || editor->EditText() != before + typed)
            return Fail("typing into " + KXGridCellModel::Place(cell->StartCol, cell->StartRow) +
                        " left no open editor holding '" + before + typed + "'");
        const int rowSaves = FRowSaves;
        FFileDialogs = 0;
        Key(Qt::Key_S, Qt::ControlModifier);
        if (FFault) return;
        const QByteArray saved = ReadBack();
        if (FFault) return;
        cell = Grid().GetCellInfo(Grid().GetCol(), Grid().GetRow());
        if (!cell || cell->GetText() != before + typed)
            return Fail("the text typed in the open editor reads '" + (cell ? cell->GetText() : std::string()) +
                        "', not '" + before + typed + "'");
        if (ToRow()) {
            if (const std::optional<std::string> wrong = SavedToRow(saved, rowSaves)) return Fail(*wrong);
        } else if (FRowSaves != rowSaves) {
            return Fail("a save after Save as went to the host's row");
        } else if (FileLayout() != saved) {
            return Fail("the file saved with the editor open does not hold the layout");
        }
        if (UndoCount() != 0 || Form->GetModified()) return Fail("the layout still counts as changed after saving");
        CheckCells();
        NewStretch();
    }

    bool TypingGoesToGrid() const {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == &Grid() || Grid().isAncestorOf(focus));
    }

    // The window shows the grid at the middle of the cell, so that a click there reaches the
    // grid and not a list lying over it.
    bool ClickReachesGrid(QPoint cell) const {
        if (!Shown(cell.x(), cell.y())) return false;
        const QWidget* hit =
            Form->childAt(Grid().viewport()->mapTo(Form.get(), Grid().GetCellRect(cell.x(), cell.y()).center()));
        return hit && (hit == &Grid() || Grid().isAncestorOf(hit));
    }

    // 退出 on a changed layout asks whether to save it to the file the window names; Cancel
    // keeps the window and the layout as they were.
    void CloseQuestion() {
        if (!Form->GetModified()) return Log("(nothing changed)");
        const QByteArray before = ReadBack();
        const int undo = UndoCount();
        std::string question;
        PushModalAnswer([&](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) question = box->text().toStdString();
            return TModalResult(mrCancel);
        });
        Form->Action("Exit")->trigger();
        QApplication::processEvents();
        ClearModalAnswers();
        const std::string wanted = cp936::ToUtf8(KXLoadText(47306) + " " + KXLoadText(47336) + " " +
                                                 ExtractFileName(Form->FileName) + "?");
        if (question != wanted) return Fail("the close question reads '" + question + "', not '" + wanted + "'");
        if (!Form->isVisible()) return Fail("Cancel closed the window");
        // The question takes the script the window shows into the layout first; nothing else
        // changes. The states recorded before hold the script as it was: they are no longer known.
        const QByteArray after = ReadBack();
        if (WithoutScript(after) != WithoutScript(before) || UndoCount() != undo)
            return Fail("Cancel changed the layout or its history");
        if (after == before) return;
        for (QByteArray& state : FStates)
            state.clear();
        FStates[size_t(FPos)] = after;
        FStartBuild.reset();
    }

    // The layout with an empty script.
    QByteArray WithoutScript(const QByteArray& bytes) { return WithScript(bytes, TStringList()); }

    // The layout with these script lines.
    QByteArray WithScript(const QByteArray& bytes, const TStringList& lines) {
        const TKXScratchReport scratch(*Report, KXNewReportOfKind<TKXGridReport>);
        TMemoryStream stream;
        stream.WriteBuffer(bytes.constData(), bytes.size());
        stream.SetPosition(0);
        scratch.Report().LoadFromStream(stream);
        scratch.Report().SetScript(lines);
        return LayoutBytes(scratch.Report());
    }

    // At the end: 退出 and Yes save the layout, with the script the window shows, where the
    // window says: to the file it names without asking, or, while it is untitled, to the file
    // chosen in the file dialog.
    void CloseAndSave() {
        if (!Form->GetModified()) return;
        const bool named = !FPath.isEmpty() && Form->FileName == cp936::FromUnicode(FPath);
        SaveTarget();
        TStringList shown;
        Form->ScriptEditor->GetLines(shown);
        const QByteArray layout = WithScript(ReadBack(), shown);
        Log("exit");
        PushModalAnswer([](QDialog&) { return TModalResult(mrYes); });
        Answer();
        FFileDialogs = 0;
        const int rowSaves = FRowSaves;
        Form->Action("Exit")->trigger();
        QApplication::processEvents();
        ClearModalAnswers();
        if (ToRow()) {
            if (Form->isVisible()) return Fail("Yes to the close question left the window open");
            if (const std::optional<std::string> wrong = SavedToRow(layout, rowSaves))
                return Fail("Yes to the close question: " + *wrong);
            return;
        }
        if (FRowSaves != rowSaves) return Fail("Yes to the close question after Save as stored the layout in the row");
        if (named && FFileDialogs > 0) return Fail("Yes to the close question asked for a file name");
        if (!named && FFileDialogs == 0) return Fail("Yes to the close question saved an untitled layout without asking");
        if (Form->isVisible()) return Fail("Yes to the close question left the window open");
        if (!QFile::exists(FPath)) return Fail("Yes to the close question wrote no file");
        if (FileLayout() != layout)
            Fail("Yes to the close question did not save the layout to its file (" + Difference(layout, FileLayout()) + ")");
    }

    // What a person would see first that differs between two layouts: a page's size, a row's
    // band, a row height or column width, or a cell's range, kind, name, text or object record.
    std::string Difference(const QByteArray& wanted, const QByteArray& has) {
        const auto describe = [this](const QByteArray& bytes) {
            std::vector<std::string> lines;
            const TKXScratchReport scratch(*Report, KXNewReportOfKind<TKXGridReport>);
            TMemoryStream stream;
            stream.WriteBuffer(bytes.constData(), bytes.size());
            stream.SetPosition(0);
            scratch.Report().LoadFromStream(stream);
            for (int p = 0; p < scratch.Report().Pages().Count(); ++p) {
                TKXCustomPage& page = *scratch.Report().Pages().Pages(p);
                const std::string at = "page " + std::to_string(p) + " ";
                lines.push_back(at + "objects " + std::to_string(page.Count()));
                for (int i = 0; i < page.Count(); ++i) {
                    TKXView& object = *page.Objects(i);
                    TMemoryStream record;
                    object.SaveToStream(record);
                    lines.push_back(at + "object " + std::to_string(i) + " " + object.ClassName() + " " +
                                    std::string(object.Name()) + " record " +
                                    QByteArray::fromStdString(StreamBytes(record)).toHex().toStdString());
                }
                auto* gridPage = dynamic_cast<TKXGridReportPage*>(&page);
                if (!gridPage) continue;
                TKXGridEx& grid = gridPage->Grid();
                lines.push_back(at + "size " + std::to_string(grid.ColCount()) + "x" + std::to_string(grid.RowCount()));
                for (int r = 1; r < grid.RowCount(); ++r) {
                    TKXView* band = gridPage->GetRowBandView(r);
                    lines.push_back(at + "row " + std::to_string(r) + " height " + std::to_string(grid.GetRowHeight(r)) +
                                    " band " + (band ? std::string(band->Name()) : ""));
                }
                for (int c = 1; c < grid.ColCount(); ++c)
                    lines.push_back(at + "column " + std::to_string(c) + " width " + std::to_string(grid.GetColWidth(c)));
                for (int r = 1; r < grid.RowCount(); ++r)
                    for (int c = 1; c < grid.ColCount(); ++c) {
                        TKXCellInfo& cell = *grid.Cells(c, r);
                        if (cell.StartCol != c || cell.StartRow != r) continue;
                        TMemoryStream record;
                        cell.View()->SaveToStream(record);
                        lines.push_back(at + KXGridCellModel::Place(c, r) + " to " +
                                        KXGridCellModel::Place(cell.EndCol, cell.EndRow) + " " +
                                        cell.View()->ClassName() + " " + std::string(cell.View()->Name()) + " '" +
                                        cell.GetText() + "' record of " + std::to_string(record.Size()) + " bytes " +
                                        QByteArray::fromStdString(StreamBytes(record)).toHex().toStdString());
                    }
            }
            return lines;
        };
        const std::vector<std::string> a = describe(wanted), b = describe(has);
        for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
            const std::string x = i < a.size() ? a[i] : "(nothing)", y = i < b.size() ? b[i] : "(nothing)";
            if (x != y) return "wanted " + x + ", has " + y;
        }
        qsizetype at = 0;
        while (at < wanted.size() && at < has.size() && wanted[at] == has[at])
            ++at;
        const qsizetype from = std::max<qsizetype>(0, at - 24);
        return "the same cells; other bytes differ from byte " + std::to_string(at) + " of " +
               std::to_string(wanted.size()) + "/" + std::to_string(has.size()) + ": wanted ..." +
               wanted.mid(from, 64).toHex().toStdString() + ", has ..." + has.mid(from, 64).toHex().toStdString();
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
        FStartBuild.reset();
        if (!FFault && FStep - FLastBuild >= BuildEvery) FStartBuild = Build(FStates.front());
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
    int FStartPages = 1;
    std::unique_ptr<TKXGridReport> Report;
    std::unique_ptr<TKXGridReportDesignerForm> Form;
    std::vector<QByteArray> FStates; // the layouts of the stretch's history; empty: not known
    int FPos = 0;
    int FCount = 1;
    // The model of the current grid before the command, and what the command must leave.
    KXGridCellModel FModel;
    std::optional<KXGridCellModel> FExpected;
    std::function<std::optional<std::string>()> FCheck;
    bool FRefusal = false; // a paste that cuts a merged cell is on its way
    QPoint FCopied; // the width and height less one of the block copied or cut last
    std::optional<KXGridCellModel> FClipboard; // what it holds
    std::vector<int> FClipboardSizes;          // its column widths, then its row heights
    std::optional<KXGridCellModel> FCopiedPage;
    int FLastBuild = 0;
    std::optional<std::vector<std::string>> FStartBuild;
    int FSavesAs = 0;
    int FFileDialogs = 0; // file dialogs answered with FPath
    // Opened as the host opens a stored layout: the row its saves go to until Save as names a
    // file, and how many saves reached it.
    bool FHost = false;
    QByteArray FRow;
    int FRowSaves = 0;
    std::optional<TModalResult> FPageSetupAnswer; // the page options dialog's answer, while a page is added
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
        // KX_SEQUENCE_START runs that start alone.
        if (const char* only = std::getenv("KX_SEQUENCE_START"); only && *only && start.Name != only)
            continue;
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
