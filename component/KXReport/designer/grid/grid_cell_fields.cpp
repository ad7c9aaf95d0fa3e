// Fields and expressions put into cells: the Cell toolbar's field and expression buttons (into
// the script on the script tab), the drop-down list of the fields of a row band's data set,
// and fields dragged from the insert-fields window onto a cell.
#include "core/base/application.h"
#include "core/base/prop_access.h"
#include "core/datasource/data_lookup.h"
#include "core/datasource/dictionary.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "designer/controls/tool_glyphs.h"
#include "designer/editors/expression_builder.h"
#include "designer/grid/grid_designer.h"
#include "designer/script/syn_editor.h"
#include "designer/workarea/insert_fields.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "output/controls/dialog_support.h"
#include "platform/rtl/codepage.h"

#include <QListWidget>

namespace {

constexpr int ButtonSize = 16;

void SetDBFieldOnly(TKXView* view, bool value) {
    if (auto* memo = dynamic_cast<TKXCustomMemoView*>(view)) memo->SetDBFieldOnly(value);
}

} // namespace

void TKXGridReportDesignerForm::InstallFieldHandlers() {
    CreateFieldList();
    Handlers["InsertFieldClick"] = [this](QObject*) { InsertFieldClick(false); };
    Handlers["InsertExpressionClick"] = [this](QObject*) { InsertFieldClick(true); };
}

void TKXGridReportDesignerForm::RefreshFieldsWindow() {
    if (InsFieldsForm && InsFieldsForm->isVisible()) InsFieldsForm->RefreshList();
}

void TKXGridReportDesignerForm::CreateFieldList() {
    FieldList = new QListWidget(this);
    FieldList->setObjectName("FieldList");
    FieldList->setFrameShape(QFrame::Box);
    FieldList->setIconSize(QSize(ButtonSize, ButtonSize));
    FieldList->hide();
    connect(FieldList, &QListWidget::itemClicked, this, KXGuarded([this] { FieldListClick(); }));
}

void TKXGridReportDesignerForm::BindFieldHooks(TKXGridEx& grid) {
    grid.OnMouseOverCellHook = [this](int col, int row) { MouseOverCell(col, row); };
    grid.OnMouseDownHook = [this](int kind, int x, int y) { GridMouseDown(kind, x, y); };
    grid.OnDragOver = [this](TKXGridEx&, QObject* source, int, int, bool& accept) {
        accept = InsFieldsForm && source == InsFieldsForm->FieldList &&
                 !(GetDesignerRestrictions() & (1 << kxdrDontCreateObj));
    };
    grid.OnDragDrop = [this](TKXGridEx&, QObject*, int x, int y) { FieldDropped(x, y); };
}

// The text of the field dialog or the expression builder into the current cell's object.
void TKXGridReportDesignerForm::InsertFieldClick(bool expression) {
    if (OnScriptTab()) {
        if (ScriptEditor->isReadOnly()) return;
        AnsiString text;
        if (!expression) {
            InsertDBField(nullptr, text);
            if (text.size() < 2) return;
            text = "GetFieldValue('" + text.substr(1, text.size() - 2) + "')";
        } else if (!KXGetExpression("", text, this, 1) || text.empty()) {
            return;
        }
        InsertIntoScript(text);
        SetModified(true);
        return;
    }
    if (!OnGridPage()) return;
    TKXCellInfo* cell = FGrid->GetCellInfo(FGrid->GetCol(), FGrid->GetRow());
    if (!cell || !cell->View()) return;
    AnsiString text;
    if (expression)
        InsertExpression(nullptr, text);
    else
        InsertDBField(nullptr, text);
    if (text.empty()) return;
    BeforeChange();
    cell->View()->Memo().SetText(text);
    SetDBFieldOnly(cell->View(), !expression && DBFieldOnly);
    AfterChange();
    FGrid->InvalidateCell(FGrid->GetCol(), FGrid->GetRow());
}

// Replaces the editor's selection; without one, inserts at the caret, padding the caret line
// with blanks up to the caret column first.
void TKXGridReportDesignerForm::InsertIntoScript(const AnsiString& text) {
    TKXSynEditor& editor = *ScriptEditor;
    const QString inserted = cp936::ToUnicode(text);
    if (editor.hasSelectedText()) return editor.replaceSelectedText(inserted);
    int line = 0, column = 0;
    editor.getCursorPosition(&line, &column);
    QString current = editor.text(line);
    while (current.endsWith('\n') || current.endsWith('\r'))
        current.chop(1);
    if (current.size() <= column)
        editor.insertAt(QString(column - int(current.size()), ' '), line, int(current.size()));
    editor.insertAt(inserted, line, column);
    editor.setCursorPosition(line, column + int(inserted.size()));
}

// The band of the row when it is a master or detail data band over a real data set.
TKXView* TKXGridReportDesignerForm::DropDownBandOfRow(int row) const {
    auto* band = GridPage() ? dynamic_cast<TKXCustomBandView*>(GridPage()->GetRowBandView(row)) : nullptr;
    return band && band->IsDataBand() && !band->DataSetIsCount && !band->DataSetName().empty() ? band
                                                                                               : nullptr;
}

void TKXGridReportDesignerForm::MouseOverCell(int col, int row) {
    if (!KXShowDropDownField || !FGrid || !DropDownBandOfRow(row)) return;
    TKXCellInfo* cell = FGrid->GetCellInfo(col, row);
    if (!cell || !cell->View() || !KXHasProperty(cell->View(), "DataField")) return;
    FGrid->DropDownCol = col;
    FGrid->DropDownRow = row;
}

// Kind 0 (every press) hides the list; kind 1 (a press on a cell while a drop-down button is
// shown) opens it when the press hit the current cell's button.
void TKXGridReportDesignerForm::GridMouseDown(int kind, int x, int y) {
    if (kind == 0) return CloseFieldList();
    if (kind != 1 || !FGrid) return;
    const QRect rect = FGrid->GetCellRect(FGrid->GetCol(), FGrid->GetRow());
    const bool onButton = x >= rect.right() + 1 - ButtonSize && x <= rect.right() + 1 && y >= rect.top() &&
                          y <= rect.top() + ButtonSize;
    auto* band = dynamic_cast<TKXCustomBandView*>(DropDownBandOfRow(FGrid->GetRow()));
    TKXCellInfo* cell = FGrid->GetCellInfo(FGrid->GetCol(), FGrid->GetRow());
    if (!onButton || !band || !cell || !cell->View()) return;
    TStringList fields;
    static_cast<TKXReport*>(Report)->Dictionary().GetFieldList(band->DataSetName(), fields);
    FieldList->clear();
    const QIcon glyph(KXToolPixmap("KX_FLD2", "", ButtonSize));
    for (int i = 0; i < fields.Count(); ++i)
        FieldList->addItem(new QListWidgetItem(glyph, cp936::ToUnicode(fields.Strings(i))));
    const TStringList& memo = cell->View()->Memo();
    const AnsiString chosen = memo.Count() > 0 ? KXExtractFieldName(memo.Strings(0)) : AnsiString();
    const QList<QListWidgetItem*> found = FieldList->findItems(cp936::ToUnicode(chosen), Qt::MatchExactly);
    FieldList->setCurrentItem(chosen.empty() || found.isEmpty() ? nullptr : found.front());
    const QPoint at = FGrid->viewport()->mapTo(this, QPoint(rect.left(), rect.top() + 18));
    FieldList->setGeometry(at.x(), at.y(), std::max(80, FGrid->GetColWidth(FGrid->GetCol())), 200);
    FieldList->show();
    FieldList->raise();
    FFieldListGrid = FGrid;
    FFieldListCol = FGrid->GetCol();
    FFieldListRow = FGrid->GetRow();
}

void TKXGridReportDesignerForm::CloseFieldList(bool moved) {
    if (!FieldList || FieldList->isHidden()) return;
    if (moved && FGrid && FGrid == FFieldListGrid && FGrid->GetCol() == FFieldListCol &&
        FGrid->GetRow() == FFieldListRow)
        return;
    FieldList->hide();
    FFieldListGrid = nullptr;
    FFieldListCol = FFieldListRow = -1;
}

// The field goes into the cell the list was opened for, while it is still the current cell.
void TKXGridReportDesignerForm::FieldListClick() {
    const bool sameCell = FGrid && FGrid == FFieldListGrid && FGrid->GetCol() == FFieldListCol &&
                          FGrid->GetRow() == FFieldListRow;
    QListWidgetItem* item = FieldList->currentItem();
    CloseFieldList();
    if (!item || !sameCell) return;
    auto* band = dynamic_cast<TKXCustomBandView*>(DropDownBandOfRow(FGrid->GetRow()));
    TKXCellInfo* cell = FGrid->GetCellInfo(FGrid->GetCol(), FGrid->GetRow());
    if (!band || !cell || !cell->View()) return;
    BeforeChange();
    KXSetPropValue(cell->View(), "DataField",
                   Variant("[" + band->DataSetName() + ".\"" + cp936::FromUnicode(item->text()) + "\"]"));
    SetDBFieldOnly(cell->View(), true);
    AfterChange();
    FGrid->InvalidateCell(FGrid->GetCol(), FGrid->GetRow());
}

// A field of the insert-fields window dropped on a memo cell goes into its range's owner cell.
void TKXGridReportDesignerForm::FieldDropped(int x, int y) {
    if (!FGrid || !InsFieldsForm) return;
    int col = -1, row = -1;
    FGrid->MouseToCell(x, y, col, row);
    TKXCellInfo* cell = col > 0 && row > 0 ? FGrid->GetCellInfo(col, row) : nullptr;
    if (!cell || !dynamic_cast<TKXCustomMemoView*>(cell->View())) return;
    if (FGrid->GetCol() != cell->StartCol || FGrid->GetRow() != cell->StartRow) {
        FGrid->SetSelection({cell->StartCol, cell->StartRow, cell->EndCol, cell->EndRow});
        GridClick();
    }
    BeforeChange();
    cell->SetText("[" + InsFieldsForm->FieldText + "]");
    SetDBFieldOnly(cell->View(), false);
    FGrid->InvalidateGrid();
    AfterChange();
}
