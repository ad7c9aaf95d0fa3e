// The commands the grid designer window runs itself: undo and redo, the grid's structure and
// sizes, the cell dialogs, formatting from the toolbars, the bands of rows and closing. Every
// menu item and button reaches them by handler name through Dispatch.
#include "designer/grid/grid_designer.h"

#include "core/base/font_sizes.h"
#include "core/base/object_factory.h"
#include "core/base/resource_manager.h"
#include "core/base/units.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "designer/controls/font_combo.h"
#include "designer/grid/cell_dialogs.h"
#include "designer/grid/owner_cells.h"
#include "designer/script/syn_editor.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "output/controls/popup_window.h"
#include "output/controls/spin_edit.h"
#include "output/controls/toolbar_controls.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/number_format.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Resource texts are code page 936 bytes and are decoded here, so the result can go straight into
// a window title or label.
QString Text(int number) {
    return cp936::ToUnicode(KXLoadText(number));
}

// A menu item carries its number in Tag, other senders in the dynamic property "tag". A sender
// without that property yields 0, because an invalid QVariant converts to 0; a null sender yields
// -1, which InsertBand rejects as out of range.
int TagOf(QObject* sender) {
    if (auto* item = dynamic_cast<TKXCustomMenuItem*>(sender)) return item->Tag;
    return sender ? sender->property("tag").toInt() : -1;
}

// Clears a flag however the block ends.
struct FlagScope {
    // The end of the scope writes false rather than the earlier value, so scopes on one flag must
    // not nest: the inner one would clear the flag while the outer is still running. The users of
    // Busy here return early when it is already set.
    explicit FlagScope(bool& flag) : Flag(flag) { Flag = true; }
    ~FlagScope() { Flag = false; }
    bool& Flag;
};

// The list item the combo's text names, made the selected item; -1 for typed text that names
// no item, which then changes nothing.
int ItemOfText(QComboBox& combo) {
    // MatchFixedString compares the whole text without regard to case. The signals are blocked
    // because the caller is already handling the choice, and a change of index would otherwise
    // announce it again.
    const int index = combo.findText(combo.currentText(), Qt::MatchFixedString);
    if (index >= 0 && index != combo.currentIndex()) {
        const QSignalBlocker block(combo);
        combo.setCurrentIndex(index);
    }
    return index;
}

// The band name of a "type(name)" text: between the first "(" and the final ")".
AnsiString BandNameOf(const AnsiString& text) {
    // "Master(Band1)" gives "Band1", and "Master(B(1))" gives "B(1)", since the last ")" is the
    // one taken. The text before the name must therefore hold no "(" of its own. A text without a
    // proper pair gives an empty name.
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    if (open == AnsiString::npos || close == AnsiString::npos || close <= open) return {};
    return text.substr(open + 1, close - open - 1);
}

} // namespace

// Fills the Handlers map that Dispatch looks names up in, so a name here must match the one given
// to the menu item or button. Assigning to a name again replaces its handler, which means the four
// Install calls at the end win over entries made above them.
void TKXGridReportDesignerForm::InstallHandlers() {
    // Wraps an action that has no use for its sender. Handlers that need the sender, for its tag
    // or its text, are assigned to the map directly.
    const auto on = [this](const char* name, std::function<void()> action) {
        Handlers[name] = [action = std::move(action)](QObject*) { action(); };
    };
    on("MenuEditUndoClick", [this] { ApplyUndoRecord(false); });
    on("MenuEditRedoClick", [this] { ApplyUndoRecord(true); });
    on("MenuFileExitClick", [this] { SetModalResult(mrOk); });
    on("MenuCellPropertyClick", [this] { ShowCellDialog(); });
    on("MenuFileHeaderFooterClick", [this] { ShowHeaderFooter(); });
    on("MenuCellTableSizeClick", [this] { ShowTableSizeDialog(); });
    on("itmRowHeightClick", [this] { RowOrColumnSize(true); });
    on("itmColumnHeightClick", [this] { RowOrColumnSize(false); });
    on("itmInsertLeftColumnClick", [this] { InsertColumns(false); });
    on("itmInsertRightColumnClick", [this] { InsertColumns(true); });
    on("itmInsertTopRowClick", [this] { InsertRows(false); });
    on("itmInsertBottomRowClick", [this] { InsertRows(true); });
    on("itmDeleteColumnClick", [this] { DeleteColumns(); });
    on("itmDeleteRowClick", [this] { DeleteRows(); });
    on("btnMergeClick", [this] { GridBlockCommand([](TKXGridEx& grid) { grid.MergeSelection(); }); });
    on("btnSplitClick", [this] {
        GridBlockCommand([](TKXGridEx& grid) {
            const TKXGridRect sel = grid.GetSelection();
            grid.SplitCell(sel.Left, sel.Top, sel.Right, sel.Bottom);
        });
    });
    // Makes the bottom right cell of the selection the last cell of the grid. Indexes start at 0,
    // so a selection ending at row 4 and column 2 leaves 5 rows and 3 columns.
    on("SetTableSizeClick", [this] {
        GridBlockCommand([](TKXGridEx& grid) {
            const TKXGridRect sel = grid.GetSelection();
            grid.SetRowCount(sel.Bottom + 1);
            grid.SetColCount(sel.Right + 1);
        });
    });
    on("AppendColumnClick",
       [this] { GridBlockCommand([](TKXGridEx& grid) { grid.SetColCount(grid.ColCount() + 1); }); });
    on("AppendRowClick",
       [this] { GridBlockCommand([](TKXGridEx& grid) { grid.SetRowCount(grid.RowCount() + 1); }); });
    on("InsertCellsRightClick",
       [this] { GridBlockCommand([](TKXGridEx& g) { g.InsertCellsRight(g.GetSelection()); }); });
    on("InsertCellsDownClick",
       [this] { GridBlockCommand([](TKXGridEx& g) { g.InsertCellsDown(g.GetSelection()); }); });
    on("DeleteCellsLeftClick",
       [this] { GridBlockCommand([](TKXGridEx& g) { g.DeleteCellsLeft(g.GetSelection()); }); });
    on("DeleteCellsUpClick",
       [this] { GridBlockCommand([](TKXGridEx& g) { g.DeleteCellsUp(g.GetSelection()); }); });
    // Each column (row) of the selection merged on its own; one step for Undo.
    const auto mergeLines = [this](bool columns) {
        GridBlockCommand([columns](TKXGridEx& grid) {
            const TKXGridRect sel = grid.GetSelection();
            if (columns)
                for (int col = sel.Left; col <= sel.Right; ++col)
                    grid.MergeCell(col, sel.Top, col, sel.Bottom);
            else
                for (int row = sel.Top; row <= sel.Bottom; ++row)
                    grid.MergeCell(sel.Left, row, sel.Right, row);
        });
    };
    on("MergeColumnsClick", [mergeLines] { mergeLines(true); });
    on("MergeRowsClick", [mergeLines] { mergeLines(false); });
    Handlers["FormatButtonClick"] = [this](QObject* sender) { FormatButtonClick(sender); };
    // The values are copied into each lambda under their own names: the handlers outlive the loop,
    // and C++17 does not let a lambda capture structured bindings directly.
    for (const auto& [name, rows, widest] :
         {std::tuple{"SizeToNarrowestClick", false, false}, std::tuple{"SizeToWidestClick", false, true},
          std::tuple{"SizeToLowestClick", true, false}, std::tuple{"SizeToHighestClick", true, true}})
        on(name, [this, rows = rows, widest = widest] { SizeToExtreme(rows, widest); });
    on("itmAverageRowHeightClick", [this] { AverageSizes(true); });
    on("itmAverageColumnWidthClick", [this] { AverageSizes(false); });
    on("padpopClearContentsClick", [this] {
        if (!Page) return;
        // The list is taken before BeforeChange and kept as a copy. Bands in it are passed over,
        // so a band selected along with cells keeps its contents.
        const std::vector<TKXView*> selected = SelectedObjects();
        BeforeChange();
        for (TKXView* view : selected)
            if (!dynamic_cast<TKXCustomBandView*>(view)) view->ClearContents();
        AfterChange();
    });
    on("itmEditClick", [this] {
        TKXView* view = LastSelectedObject();
        if (!view) return;
        // The restriction constants are bit positions, hence the shifts. Either the object's own
        // restriction or the designer's is enough to keep the editor shut.
        if ((view->Restrictions & (1 << kxrtDontModify)) ||
            (GetDesignerRestrictions() & (1 << kxdrDontEditObj)))
            return;
        view->ShowEditor();
        RefreshStatus();
        ShowSelectionInfo();
    });
    Handlers["CellTextChange"] = [this](QObject*) {
        if (!OnGridPage()) return;
        TKXCellInfo* cell = FGrid->GetCellInfo(FGrid->GetCol(), FGrid->GetRow());
        if (!cell || !cell->View()) return;
        // The step records the selected objects: the cell typed into is one of them even when
        // a band was selected last (a band inserted from the menu is).
        if (!cell->View()->Selected) SelectGridCells();
        // BeforeChange has to come ahead of SetText, so that the undo step holds the old text.
        // Only the current cell is redrawn afterwards, which keeps typing cheap on a large grid.
        BeforeChange();
        cell->View()->Memo().SetText(cp936::FromUnicode(CellTextEdit->text()));
        AfterChange();
        FGrid->InvalidateCell(FGrid->GetCol(), FGrid->GetRow());
    };
    Handlers["InsertBandClick"] = [this](QObject* sender) { InsertBand(TagOf(sender)); };
    on("btnDeleteBandClick", [this] {
        // Entry 0 of the combo stands for no band, so there is nothing to delete then. The name
        // comes from the combo's text and the band object from the current row; DeleteBand uses
        // both.
        if (BandCombo->currentIndex() > 0 && FGrid)
            DeleteBand(cp936::FromUnicode(BandCombo->currentText()),
                       GridPage()->GetRowBandView(FGrid->GetRow()));
    });
    // The menu item is matched to its band by comparing its tag with ReservedWord. The return
    // inside the loop matters: DeleteBand removes an object from the list being walked, so the
    // walk must not go on.
    Handlers["DeleteBandMenuClick"] = [this](QObject* sender) {
        auto* item = qobject_cast<QAction*>(sender);
        if (!item || !GridPage()) return;
        for (int i = 0; i < GridPage()->Count(); ++i)
            if (GridPage()->Objects(i)->ReservedWord == TagOf(sender))
                return DeleteBand(cp936::FromUnicode(item->text()), GridPage()->Objects(i));
    };
    on("cmbBandsClick", [this] { BandChosen(); });
    Handlers["BandListItemClick"] = [this](QObject* sender) {
        auto* item = qobject_cast<QAction*>(sender);
        if (!item) return;
        // The combo is set silently and BandChosen is then called once by hand, so the choice is
        // not handled twice. Item data 0 means no band; a title the combo does not hold also falls
        // back to entry 0.
        const QSignalBlocker block(BandCombo);
        BandCombo->setCurrentIndex(
            item->data().toInt() == 0 ? 0 : std::max(0, BandCombo->findText(item->text())));
        BandChosen();
    };
    InstallCellKindHandlers();
    InstallClipboardHandlers();
    InstallFieldHandlers();
    InstallPageHandlers();
}

// --- undo and redo ---

TKXGridUndoTarget TKXGridReportDesignerForm::UndoTarget() {
    // Built anew for each call, so a step is recorded from, or applied to, the page that is
    // current at that moment. The callback lets the undo code have the row titles redrawn.
    return {GridPage(), CurPage, [this] { RefreshRowBandTitles(); }};
}

// Undo is on when no designer component exists; only a component with UseUndoRedo off disables it.
bool TKXGridReportDesignerForm::UndoEnabled() const {
    return !KXGridReportDesignerComponent || KXGridReportDesignerComponent->UseUndoRedo;
}

void TKXGridReportDesignerForm::AddUndoAction(uint8_t kind) {
    RecordUndo(kind, nullptr);
}

// Returns without marking the report modified when undo is off or the page is not a grid page.
// That is why commands also call SetModified(true) themselves; relying on this method would lose
// the mark with undo disabled.
void TKXGridReportDesignerForm::RecordUndo(uint8_t kind, const grid_undo::TKXUndoRec* source) {
    if (!UndoEnabled() || !GridPage()) return;
    // A new change ends the redo chain: the steps waiting there belong to a state the grid is
    // about to leave.
    ClearRedo();
    struct Modified {
        // Marking in a destructor makes the report count as modified even if Push throws, for
        // instance for lack of memory.
        TKXGridReportDesignerForm& Form;
        ~Modified() { Form.SetModified(true); }
    } modified{*this};
    Undo.Push(Undo.Undo, kind, source, UndoTarget());
    UpdateUndoControls();
}

// Undo and redo share this path with the two buffers exchanged. On the script tab the command goes
// to the script editor's own history, before UndoEnabled is asked, so UseUndoRedo has no effect on
// script text.
void TKXGridReportDesignerForm::ApplyUndoRecord(bool redo) {
    if (OnScriptTab()) {
        if (redo)
            ScriptEditor->Redo();
        else
            ScriptEditor->Undo();
        RefreshStatus();
        return;
    }
    if (!UndoEnabled() || !GridPage()) return;
    // The cells change under the field list: it was opened on what they were.
    CloseFieldList();
    grid_undo::TKXUndoBuffer& buffer = redo ? Undo.Redo : Undo.Undo;
    grid_undo::TKXUndoBuffer& target = redo ? Undo.Undo : Undo.Redo;
    const bool replayed = Undo.Apply(buffer, target, UndoTarget());
    // Replaying may have replaced or moved cells, so the remembered marked areas no longer hold.
    // This must be noted before a later step unselects, or objects outside the old areas could
    // stay selected.
    if (replayed) MarkedCellsMoved();
    UpdateControls();
    if (!replayed) return;
    SetModified(true);
    FillBandCombo();
    RefreshAfterCellChange();
    AfterChange();
}

void TKXGridReportDesignerForm::ClearUndo() {
    Undo.Undo.Clear();
    UpdateUndoControls();
}

void TKXGridReportDesignerForm::ClearRedo() {
    Undo.Redo.Clear();
    UpdateUndoControls();
}

// On the script tab the two actions are left as they are, since the counts of the grid's buffers
// say nothing about the script editor's history.
void TKXGridReportDesignerForm::UpdateUndoControls() {
    if (OnScriptTab()) return;
    if (QAction* undo = Action("Undo")) undo->setEnabled(UndoEnabled() && Undo.Undo.Count() > 0);
    if (QAction* redo = Action("Redo")) redo->setEnabled(UndoEnabled() && Undo.Redo.Count() > 0);
}

// --- the grid's structure ---

void TKXGridReportDesignerForm::GridBlockCommand(const std::function<void(TKXGridEx&)>& change,
                                                 const TKXGridRect* cells) {
    // The common path of structural commands: record the step, run the change, then refresh
    // titles, cells and selection. A call made while Busy is set is dropped, so a change cannot
    // start another one from within.
    if (!OnGridPage() || Busy) return;
    CloseFieldList();
    {
        // The inner block ends before the refresh and GridClick below, so Busy is already cleared
        // when they run.
        FlagScope busy(Busy);
        // A step of the cells alone brings back only ranges that lie wholly inside them; an
        // area that cuts a merged cell keeps the whole grid instead.
        if (cells && KXHoldsWholeRanges(*FGrid, *cells)) {
            // The step is told the pasted area explicitly, together with the grid's size at that
            // time, instead of leaving it to be taken from the selection.
            grid_undo::TKXUndoRec area;
            area.Area = *cells;
            area.ColCount = FGrid->ColCount();
            area.RowCount = FGrid->RowCount();
            RecordUndo(kxguCells, &area);
        } else {
            AddUndoAction(kxguGrid);
        }
        SetModified(true);
        change(*FGrid);
        // A paste keeps rows and columns in place, so the marked areas stay valid and the row
        // titles need no refresh. Other changes can shift both.
        if (!cells) {
            MarkedCellsMoved();
            RefreshRowBandTitles();
        }
    }
    // After a paste the click refreshes the selection; the cells only need redrawing.
    if (cells)
        FGrid->InvalidateGrid();
    else
        RefreshAfterCellChange();
    GridClick();
}

void TKXGridReportDesignerForm::ShowTableSizeDialog() {
    if (!OnGridPage()) return;
    TKXGetGridColumnsForm dialog(this);
    dialog.RowsEdit->SetAsInteger(FGrid->RowCount());
    dialog.ColumnsEdit->SetAsInteger(FGrid->ColCount());
    if (ShowModalDialog(dialog) != mrOk) return;
    const int rows = dialog.RowsEdit->AsInteger(), cols = dialog.ColumnsEdit->AsInteger();
    // The dialog is answered before the command starts, so cancelling leaves no undo step. Columns
    // and rows change within one command and are undone together.
    GridBlockCommand([rows, cols](TKXGridEx& grid) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Restoring in a destructor brings the cursor back even when resizing throws; override
        // cursors stack in Qt, so each set needs its restore.
        struct Cursor {
            ~Cursor() { QApplication::restoreOverrideCursor(); }
        } cursor;
        grid.SetColCount(cols);
        grid.SetRowCount(rows);
    });
}

// How many rows or columns to insert (1 to 99), asked in the unit dialog without its units;
// 0 when cancelled.
int TKXGridReportDesignerForm::AskInsertCount(int title, int label) {
    TKXEditCellWidthForm dialog(this);
    dialog.setWindowTitle(Text(title));
    dialog.ValueLabel->setText(Text(label));
    dialog.ValueEdit->SetMinValue(1);
    dialog.ValueEdit->SetMaxValue(99);
    dialog.ValueEdit->SetAsInteger(1);
    dialog.ValueEdit->move(120, dialog.ValueEdit->y());
    for (QRadioButton* button : dialog.UnitButtons)
        button->setEnabled(false);
    return ShowModalDialog(dialog) == mrOk ? dialog.ValueEdit->AsInteger() : 0;
}

namespace {

// Inserted rows and columns are named once at the end, not one by one.
struct AutoNameOff {
    // The exchange keeps the old setting and switches naming off in one step. The destructor puts
    // back what was there rather than true, so a grid that had naming off keeps it off.
    explicit AutoNameOff(TKXGridEx& grid) : Grid(grid), AutoName(std::exchange(grid.AutoName, false)) {}
    ~AutoNameOff() { Grid.AutoName = AutoName; }
    TKXGridEx& Grid;
    bool AutoName;
};

} // namespace

void TKXGridReportDesignerForm::InsertColumns(bool right) {
    if (!OnGridPage()) return;
    const int count = AskInsertCount(right ? 45858 : 45854, 45855);
    if (count <= 0) return;
    // The place is the current column, not the edge of the selection, and is read before the
    // change begins.
    const int col = FGrid->GetCol();
    GridBlockCommand([count, col, right](TKXGridEx& grid) {
        // To the right of the last column there is nothing to insert before, so the grid is simply
        // lengthened: with 5 columns, current column 4 and a count of 3, it grows to 8.
        if (right && grid.ColCount() == col + 1) return grid.SetColCount(grid.ColCount() + count);
        {
            // The braces end before CreateViewsName, so the grid's own AutoName setting is back
            // when the new cells get their names.
            const AutoNameOff restore(grid);
            for (int i = 0; i < count; ++i)
                grid.InsertColumn(right ? col + 1 : col, false);
        }
        grid.CreateViewsName();
        grid.InvalidateGrid();
    });
}

void TKXGridReportDesignerForm::InsertRows(bool bottom) {
    if (!OnGridPage()) return;
    const int count = AskInsertCount(bottom ? 45859 : 45856, 45857);
    if (count <= 0) return;
    const int row = FGrid->GetRow();
    GridBlockCommand([count, row, bottom](TKXGridEx& grid) {
        // Below the last row the grid is lengthened instead: with 10 rows, current row 9 and a
        // count of 2, it grows to 12. Elsewhere the rows go in one by one at the same index,
        // pushing the earlier ones down.
        if (bottom && grid.RowCount() == row + 1) return grid.SetRowCount(grid.RowCount() + count);
        {
            const AutoNameOff restore(grid);
            for (int i = 0; i < count; ++i)
                grid.InsertRow(bottom ? row + 1 : row, false);
        }
        grid.CreateViewsName();
    });
}

void TKXGridReportDesignerForm::DeleteColumns() {
    GridBlockCommand([](TKXGridEx& grid) {
        // The selection is copied first, as deleting may alter the grid's own. Deletion stays at
        // the left edge because the following columns move up to it: for columns 2 to 4, column 2
        // is deleted three times, with the flag true only on the last call.
        const TKXGridRect sel = grid.GetSelection();
        for (int i = sel.Left; i <= sel.Right; ++i)
            grid.DeleteColumn(sel.Left, i == sel.Right);
    });
}

void TKXGridReportDesignerForm::DeleteRows() {
    GridBlockCommand([](TKXGridEx& grid) {
        // Works as DeleteColumns does, at the top edge: the row below takes the deleted row's
        // index, so counting the index upwards would skip rows.
        const TKXGridRect sel = grid.GetSelection();
        for (int i = sel.Top; i <= sel.Bottom; ++i)
            grid.DeleteRow(sel.Top, i == sel.Bottom);
    });
}

// --- sizes ---

void TKXGridReportDesignerForm::RowOrColumnSize(bool rows) {
    if (!OnGridPage()) return;
    TKXEditCellWidthForm dialog(this);
    dialog.setWindowTitle(Text(rows ? 45695 : 45696));
    dialog.ValueLabel->setText(Text(rows ? 45695 : 45696));
    dialog.ValueEdit->SetValueType(kxvtFloat);
    dialog.ValueEdit->SetMinValue(0);
    dialog.SetUnit(KXGridDesignerUnits);
    // Inches and millimetres get two decimals, since whole steps of them would be too coarse for a
    // cell; other units take whole numbers.
    dialog.ValueEdit->SetDecimal(
        KXGridDesignerUnits == kxutInches || KXGridDesignerUnits == kxutMillimeters ? 2 : 0);
    // The dialog starts from the current row or column alone, but on OK the value is given to the
    // whole selection, also where sizes differed.
    const int current = rows ? FGrid->GetRowHeight(FGrid->GetRow()) : FGrid->GetColWidth(FGrid->GetCol());
    dialog.ValueEdit->SetValue(KXPixelsToUnits(current, KXGridDesignerUnits));
    if (ShowModalDialog(dialog) != mrOk) return;
    // The unit picked is kept in the library-wide variable, so the next size dialog opens with it.
    // This happens only on OK; cancelling keeps the former unit.
    KXGridDesignerUnits = dialog.SelectedUnit();
    const int pixels = dialog.ValueInPixels();
    AddUndoAction(kxguSizes);
    SetModified(true);
    const TKXGridRect sel = FGrid->GetSelection();
    if (rows)
        for (int row = sel.Top; row <= sel.Bottom; ++row)
            FGrid->SetRowHeight(row, pixels);
    else
        for (int col = sel.Left; col <= sel.Right; ++col)
            FGrid->SetColWidth(col, pixels);
    RefreshAfterCellChange();
}

// Finds the smallest or largest size in the selection, then gives it to every line there. Columns
// of 40, 65 and 50 pixels all become 65 for the widest and 40 for the narrowest.
void TKXGridReportDesignerForm::SizeToExtreme(bool rows, bool greatest) {
    if (Busy || !OnGridPage()) return;
    {
        FlagScope busy(Busy);
        AddUndoAction(kxguSizes);
        const TKXGridRect sel = FGrid->GetSelection();
        const int from = rows ? sel.Top : sel.Left, to = rows ? sel.Bottom : sel.Right;
        const auto size = [&](int i) { return rows ? FGrid->GetRowHeight(i) : FGrid->GetColWidth(i); };
        int value = size(from);
        for (int i = from; i <= to; ++i)
            value = greatest ? std::max(value, size(i)) : std::min(value, size(i));
        for (int i = from; i <= to; ++i)
            rows ? FGrid->SetRowHeight(i, value) : FGrid->SetColWidth(i, value);
        SetModified(true);
    }
    RefreshAfterCellChange();
}

// Gives the selected lines their mean size, rounded down: 40, 65 and 50 add up to 155, and 155 / 3
// gives 51 each. The total can thus shrink by a few pixels, here from 155 to 153.
void TKXGridReportDesignerForm::AverageSizes(bool rows) {
    if (!OnGridPage()) return;
    const TKXGridRect sel = FGrid->GetSelection();
    const int from = rows ? sel.Top : sel.Left, to = rows ? sel.Bottom : sel.Right;
    // A single line is its own mean, so the command ends before an undo step is recorded.
    if (to - from < 1) return;
    AddUndoAction(kxguSizes);
    int64_t sum = 0;
    for (int i = from; i <= to; ++i)
        sum += rows ? FGrid->GetRowHeight(i) : FGrid->GetColWidth(i);
    const int mean = int(sum / (to - from + 1));
    for (int i = from; i <= to; ++i)
        rows ? FGrid->SetRowHeight(i, mean) : FGrid->SetColWidth(i, mean);
    SetModified(true);
    RefreshAfterCellChange();
}

// --- the cell dialogs ---

void TKXGridReportDesignerForm::ShowCellDialog() {
    if (!OnGridPage()) return;
    TKXCellPropForm dialog(this);
    dialog.Grid = FGrid;
    // The step is recorded before the dialog writes the cells, so that Undo finds them as they were.
    dialog.OnBeforeApply = [this] {
        // The step records the selected objects, so the grid's cells must become that selection
        // before BeforeChange is called.
        SelectGridCells();
        BeforeChange();
    };
    if (ShowModalDialog(dialog) != mrOk) return;
    AfterChange();
    RefreshAfterCellChange();
}

void TKXGridReportDesignerForm::ShowHeaderFooter() {
    TKXGridReportPage* page = GridPage();
    if (!page) return;
    TKXFormEditorHF dialog(this);
    TKXPageCaptionMsg& caption = page->PageCaptionMsg();
    // Memo i shows list i with font i; on OK the fonts come back from the memos marked below.
    const std::array<TKXBandMsg*, 3> messages = {&page->PageHeaderMsg(), &page->PageFooterMsg(),
                                                 caption.CaptionMsg()};
    // Memos 0 to 2 are the header's left, centre and right texts, 3 to 5 the footer's, 6 the title
    // and 7 to 9 the caption's. Memo 4 gives messages[1] and place 1, the footer's centre; memo 8
    // gives messages[2] and place 1, the caption's centre.
    const auto lists = [&](int memo) -> TStringList* {
        if (memo == 6) return caption.TitleMemo();
        TKXBandMsg& msg = *messages[size_t(memo < 6 ? memo / 3 : 2)];
        const int place = memo < 6 ? memo % 3 : memo - 7;
        return place == 0 ? msg.LeftMemo() : place == 1 ? msg.CenterMemo() : msg.RightMemo();
    };
    const auto fontOf = [&](int memo) -> TFont* {
        return memo == 6 ? caption.TitleFont() : messages[size_t(memo < 6 ? memo / 3 : 2)]->Font();
    };
    for (int memo = 0; memo < 10; ++memo)
        dialog.SetMemo(memo, lists(memo)->Text(), *fontOf(memo));
    if (ShowModalDialog(dialog) != mrOk) return;
    // The texts belong to the page record, which a page step keeps for Undo.
    AddUndoAction(kxguPage);
    for (int memo = 0; memo < 10; ++memo)
        lists(memo)->SetText(dialog.MemoText(memo));
    // The three texts of a message share one font, so one memo speaks for each group: 0 for the
    // header, 3 for the footer, 6 for the title and 7 for the caption. A font set only in another
    // memo of a group is not taken over.
    for (int memo : {0, 3, 6, 7})
        fontOf(memo)->Assign(&dialog.MemoFont(memo));
    SetModified(true);
}

// --- formatting from the Text and Border toolbars ---

void TKXGridReportDesignerForm::FormatButtonClick(QObject* sender) {
    // The tag picks the format. Tags 26 to 29 change sizes of rows or columns; the others go to
    // ApplyFormatToCell for the selected cells. Text typed into the size or width combo that names
    // no list item ends the command before a step is recorded.
    if (Busy || !OnGridPage()) return;
    const int tag = TagOf(sender);
    if ((tag == 8 && ItemOfText(*FontSizeCombo) < 0) || (tag == 16 && ItemOfText(*FrameWidthCombo) < 0))
        return;
    {
        FlagScope busy(Busy);
        const TKXGridRect sel = FGrid->GetSelection();
        if (tag >= 26 && tag <= 29) {
            AddUndoAction(kxguSizes);
            // Tags 26 and 27 make columns one pixel narrower or wider, 28 and 29 rows one pixel
            // lower or higher. The step is added to each line's own size, so differences within
            // the selection remain.
            const int step = tag == 26 || tag == 28 ? -1 : 1;
            if (tag <= 27)
                for (int col = sel.Left; col <= sel.Right; ++col)
                    FGrid->SetColWidth(col, FGrid->GetColWidth(col) + step);
            else
                for (int row = sel.Top; row <= sel.Bottom; ++row)
                    FGrid->SetRowHeight(row, FGrid->GetRowHeight(row) + step);
        } else {
            // The step records the cells formatted: those of the grid's selection.
            SelectGridCells();
            AddUndoAction(kxguSelection);
            KXForEachOwnerCell(
                *FGrid, sel, [&](int, int, TKXCellInfo& cell) { ApplyFormatToCell(cell, tag, sender, sel); });
        }
        // Repeats the mark RecordUndo makes, for the case that undo is switched off and nothing
        // was recorded.
        SetModified(true);
    }
    RefreshAfterCellChange();
}

void TKXGridReportDesignerForm::ApplyFormatToCell(TKXCellInfo& cell, int tag, QObject* sender,
                                                  const TKXGridRect& sel) {
    TKXView* view = cell.View();
    if (!view) return;
    auto* memo = dynamic_cast<TKXCustomMemoView*>(view);
    auto* action = qobject_cast<QAction*>(sender);
    // Senders that are not checkable actions, such as the combos, count as not down. With a
    // checked button the state is written to all cells alike, not toggled cell by cell, so a mixed
    // selection ends up uniform.
    const bool down = action && action->isChecked();
    // Tags 7 to 11 set font name, size, bold, italic and underline. The style name is cleared
    // before the font is copied below; the font colour, tag 17, leaves it in place.
    if (memo && tag >= 7 && tag <= 11) memo->SetStyleName("");
    TFont font;
    // Work is done on a copy that setFont writes back whole, so changing one property keeps the
    // cell's other font settings.
    font.Assign(&cell.GetFont());
    const auto setFont = [&] { cell.SetFont(font); };
    switch (tag) {
    case 1:
        view->TopFrame().Visible = down;
        break;
    case 2:
        view->LeftFrame().Visible = down;
        break;
    case 3:
        view->BottomFrame().Visible = down;
        break;
    case 4:
        view->RightFrame().Visible = down;
        break;
    case 5:
        cell.SetFillColor(FillColorPicker->CurrentColor());
        break;
    case 7:
        if (FontNameCombo->currentIndex() < 0) break;
        font.SetName(FontNameCombo->FontName());
        // In code page 936 a Chinese character starts with a byte of 0x81 or more, so such a font
        // name gets the GB2312 charset, 134, and a name like "Arial", starting with 0x41, gets 0.
        // The cast is needed because char may be signed, and the test would then fail.
        if (KXChineseUI()) font.SetCharset(!font.Name().empty() && uint8_t(font.Name()[0]) >= 0x81 ? 134 : 0);
        setFont();
        break;
    case 8:
        if (FontSizeCombo->currentIndex() < 0) break;
        KXApplyFontSize(font, KXGetFontSize(*FontSizeCombo));
        setFont();
        break;
    case 9:
    case 10:
    case 11: {
        const TFontStyle bit = tag == 9 ? fsBold : tag == 10 ? fsItalic : fsUnderline;
        TFontStyles style = font.Style();
        if (down)
            style.Include(bit);
        else
            style.Exclude(bit);
        font.SetStyle(style);
        setFont();
        break;
    }
    case 12:
    case 13:
    case 14:
    case 15:
        // Tags 12 to 15 become alignments 0 to 3, so the buttons' tags must follow the order of
        // TKXHAlign.
        cell.SetHAlign(TKXHAlign(tag - 12));
        break;
    case 16: {
        // The listed width is in screen pixels and is converted to the unit frames are stored in.
        // FormatButtonClick has already made sure that the text is a list item, so no half-typed
        // number reaches StrToFloat.
        const int32_t width =
            KXFromUnits(kxutScreenPixels, StrToFloat(cp936::FromUnicode(FrameWidthCombo->currentText())));
        view->LeftFrame().mmWidth = view->TopFrame().mmWidth = width;
        view->RightFrame().mmWidth = view->BottomFrame().mmWidth = view->LeftFrame().mmWidth;
        break;
    }
    case 17:
        font.SetColor(FontColorPicker->CurrentColor());
        setFont();
        break;
    case 19:
        for (int i = 0; i < 4; ++i)
            view->Frame(i).Color = FrameColorPicker->CurrentColor();
        break;
    case 20:
    case 21:
        for (int i = 0; i < 4; ++i)
            view->Frame(i).Visible = tag == 20;
        break;
    case 22:
    case 23: {
        // Tag 22 turns on the sides lying on the selection's edge, tag 23 those inside it. For
        // rows 2 to 4 and columns 1 to 3, the cell at row 2, column 1 gets top and left with 22,
        // right and bottom with 23. Sides are only switched on here, so frames already visible
        // stay.
        const bool outer = tag == 22;
        if ((cell.StartRow == sel.Top) == outer) view->TopFrame().Visible = true;
        if ((cell.StartCol == sel.Left) == outer) view->LeftFrame().Visible = true;
        if ((cell.EndCol == sel.Right) == outer) view->RightFrame().Visible = true;
        if ((cell.EndRow == sel.Bottom) == outer) view->BottomFrame().Visible = true;
        break;
    }
    case 24:
        // Tags 24 and 25 write the same field, so choosing one kind replaces the other, and
        // releasing either button leaves no diagonal.
        view->DiagonalKind = down ? 4 : 0;
        break;
    case 25:
        view->DiagonalKind = down ? 1 : 0;
        break;
    case 31:
    case 32:
    case 33:
        // Tags 31 to 33 become 0 to 2 and must follow the order of TKXVAlign.
        cell.SetVAlign(TKXVAlign(tag - 31));
        break;
    default:
        break;
    }
}

// --- bands of rows ---

// Tying rows to a band changes the grid block's row ties: recorded for Undo as the grid block.
void TKXGridReportDesignerForm::BandChosen() {
    if (!OnGridPage()) return;
    AddUndoAction(kxguGrid);
    MarkedCellsMoved();
    SetModified(true);
    const TKXGridRect sel = FGrid->GetSelection();
    const AnsiString text = cp936::FromUnicode(BandCombo->currentText());
    if (BandCombo->currentIndex() > 0) {
        // The band is found again by the name inside the combo's title. If no object has that
        // name, the null result unties the rows just as entry 0 does, and the selection is left
        // alone.
        TKXView* band = GridPage()->FindObject(BandNameOf(text));
        for (int row = sel.Top; row <= sel.Bottom; ++row)
            GridPage()->SetRowBandView(row, band);
        if (band) SelectObjectByName(band->Name());
    } else {
        for (int row = sel.Top; row <= sel.Bottom; ++row)
            GridPage()->SetRowBandView(row, nullptr);
        UnselectAll();
        SelectionChanged(true);
    }
    RefreshRowBandTitles();
}

void TKXGridReportDesignerForm::InsertBand(int bandType) {
    if (!OnGridPage() || bandType < 0 || bandType > 12) return;
    AddUndoAction(kxguPage);
    UnselectAll();
    // The smart pointer frees the new object if it turns out not to be a TKXView; release follows
    // only once the cast has succeeded and the page is about to become its parent.
    std::unique_ptr<TKXCustomView> created = KXCreateBand(bandType);
    auto* band = dynamic_cast<TKXView*>(created.get());
    if (!band) return;
    created.release();
    // The order matters: the band joins the page, then gets its name, and only then is the combo
    // filled, because the entry looked up next is the title that contains this name.
    band->SetParentPage(GridPage());
    band->CreateUniqueName(GridPage()->ViewReport());
    FillBandCombo();
    BandCombo->setCurrentIndex(std::max(0, BandCombo->findText(cp936::ToUnicode(BandTitle(*band)))));
    const TKXGridRect sel = FGrid->GetSelection();
    // All selected rows are tied to the new band, replacing ties they had to other bands.
    for (int row = sel.Top; row <= sel.Bottom; ++row)
        GridPage()->SetRowBandView(row, GridPage()->FindObject(band->Name()));
    SelectObjectByName(band->Name());
    AssignObjectId(band);
    RefreshRowBandTitles();
    SetModified(true);
    // Going through Dispatch instead of calling EditRowBand directly means that a replaced handler
    // is used here too.
    Dispatch("EditRowBand");
}

// The name within the text decides which object is deleted, while the band pointer decides which
// rows are untied, so callers must pass both for the same band.
void TKXGridReportDesignerForm::DeleteBand(const AnsiString& text, TKXView* band) {
    if (text.empty() || !OnGridPage()) return;
    AddUndoAction(kxguPage);
    SetModified(true);
    const AnsiString name = BandNameOf(text);
    // Rows are untied over the whole grid, not just the selection, and before Delete, so that no
    // row still refers to the band once it is gone.
    for (int row = 0; row < FGrid->RowCount(); ++row) {
        if (!band || GridPage()->GetRowBandView(row) != band) continue;
        GridPage()->SetRowBandView(row, nullptr);
        if (row == FGrid->GetRow()) BandCombo->setCurrentIndex(0);
    }
    const int index = GridPage()->FindObjectIndex(name);
    // The band is unselected while it still exists; the selection count is then reset after the
    // deletion, before SelectionChanged brings the controls up to date.
    if (index >= 0 && GridPage()->Objects(index)->Selected) UnselectAll();
    GridPage()->Delete(index);
    FillBandCombo();
    RefreshRowBandTitles();
    SelNum = 0;
    SelectionChanged(true);
}
