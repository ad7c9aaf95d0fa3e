// The kind of object a cell holds (memo, picture, sub-report, calc memo or an add-in object),
// the dialog of a row's band, and the object dialogs of the selection menu.
#include "core/base/object_factory.h"
#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "designer/contract/page_limit.h"
#include "designer/dialogs/band_editor.h"
#include "designer/dialogs/frame_editor.h"
#include "designer/dialogs/group_editor.h"
#include "designer/grid/grid_designer.h"
#include "designer/grid/owner_cells.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "output/controls/popup_window.h"

#include <QMenu>

void TKXGridReportDesignerForm::InstallCellKindHandlers() {
    Handlers["itmMemoViewClick"] = [this](QObject* sender) { CellTypeClick(sender); };
    Handlers["EditRowBand"] = [this](QObject*) { EditRowBand(); };
    Handlers["itmFrameTypeClick"] = [this](QObject*) {
        TKXView* view = LastSelectedObject();
        if (!view) return;
        TKXFormFrameProp dialog(this);
        dialog.ShowEditor(view);
        RefreshAfterCellChange();
    };
    Handlers["padpopEditClick"] = [this](QObject*) { EditSelectedObject(); };
}

// Re-creates the object of every owner cell of the selection in the kind of the item; a new
// sub-report gets a grid page of its own. The cells' objects are recorded first, so that Undo
// gives them back in their kind (a sub-report's page stays).
void TKXGridReportDesignerForm::CellTypeClick(QObject* sender) {
    auto* item = dynamic_cast<TKXCustomMenuItem*>(sender);
    if (Busy || !OnGridPage() || !item) return;
    uint8_t kind = uint8_t(item->Tag);
    AnsiString className;
    if (item->Tag != kxtcMemo && item->Tag != kxtcPicture && item->Tag != kxtcSubReport &&
        item->Tag != kxtcCalcMemo) {
        const qsizetype index = CellTypeMenu->actions().indexOf(item) - 4;
        if (index < 0 || size_t(index) >= AddInClassNames.size()) return;
        kind = kxtcAddIn;
        className = AddInClassNames[size_t(index)];
    }
    SelectGridCells();
    if (kind == kxtcSubReport) {
        // Every cell that becomes a sub-report brings a page of its own.
        int added = 0;
        KXForEachOwnerCell(*FGrid, FGrid->GetSelection(), [&](int, int, TKXCellInfo& cell) {
            if (!dynamic_cast<const TKXSubReportView*>(cell.View())) ++added;
        });
        if (!KXRoomForPages(this, static_cast<TKXReport*>(Report)->Pages(), added)) return;
    }
    AddUndoAction(kxguSelection);
    {
        Busy = true;
        struct Done {
            bool& Flag;
            ~Done() { Flag = false; }
        } done{Busy};
        KXForEachOwnerCell(*FGrid, FGrid->GetSelection(), [&](int, int, TKXCellInfo& cell) {
            const TKXView* before = cell.View();
            cell.ReCreateView(kind, className);
            // Only an object made here gets a page; a cell that held a sub-report keeps its own.
            if (kind == kxtcSubReport && cell.View() != before) AddSubReportPage(*cell.View());
        });
        FGrid->CreateViewsName();
        SetModified(true);
    }
    RefreshAfterCellChange();
}

// A new grid page on the current page's paper and margins, named as a sub-report page, shown by
// the sub-report object; the current page stays current.
void TKXGridReportDesignerForm::AddSubReportPage(TKXView& subReport) {
    auto* report = dynamic_cast<TKXGridReport*>(static_cast<TKXReport*>(Report));
    auto* sub = dynamic_cast<TKXSubReportView*>(&subReport);
    TKXGridReportPage* current = GridPage();
    if (!report || !sub || !current) return;
    sub->SubPage = report->Pages().Count();
    TKXGridReportPage& page = *report->AddGridPage();
    page.ChangePaper(current->PageSize, current->PageWidth, current->PageHeight, current->PageBin,
                     current->PageOrientation);
    page.MarginLeft = current->MarginLeft;
    page.MarginTop = current->MarginTop;
    page.MarginRight = current->MarginRight;
    page.MarginBottom = current->MarginBottom;
    page.CreateUniqueName(true);
    UpdatePageTabs();
    SetCurPage(CurPage);
}

// The dialog of the current row's band: data source of a master or detail data band, the
// condition of a group header; other bands have none.
void TKXGridReportDesignerForm::EditRowBand() {
    if (!OnGridPage()) return;
    auto* band = dynamic_cast<TKXCustomBandView*>(GridPage()->GetRowBandView(FGrid->GetRow()));
    if (!band) return;
    SelectObjectByName(band->Name());
    if (band->IsDataBand()) {
        TKXBandEditorForm dialog(this);
        dialog.ShowEditor(band);
    } else if (band->BandType == kxbtGroupHeader) {
        TKXGroupEditorForm dialog(this);
        dialog.Execute(band);
    }
}
