// Pages (add a grid or dialog page, delete one, page options), the report's dictionary and
// information, and preview, template preview and print from the grid designer.
#include "core/base/object_factory.h"
#include "core/base/resource_manager.h"
#include "core/datasource/dictionary.h"
#include "core/objects/memo_view.h"
#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "core/printer/printer.h"
#include "core/storage/unreadable_file.h"
#include "designer/contract/page_limit.h"
#include "designer/dialogs/dictionary_editor.h"
#include "designer/dialogs/report_property.h"
#include "designer/grid/grid_designer.h"
#include "designer/grid/owner_cells.h"
#include "designer/insp/insp_form.h"
#include "designer/script/syn_editor.h"
#include "designer/workarea/insert_fields.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "output/controls/dialog_support.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"

#include <QApplication>
#include <QFileDialog>

#include <set>

namespace {

// Resource texts are in code page 936 and must be converted before Qt shows them.
QString Text(int number) {
    return cp936::ToUnicode(KXLoadText(number));
}

// Every sub-report object held by a cell of a grid page of the report.
template <class F> void ForEachCellSubReport(TKXReport& report, F action) {
    // Other kinds of page fail the cast and are skipped. A cell without an object is skipped too,
    // as the cast of a null pointer gives null.
    for (int p = 0; p < report.Pages().Count(); ++p) {
        auto* page = dynamic_cast<TKXGridReportPage*>(report.Pages().Pages(p));
        if (!page) continue;
        KXForEachOwnerCell(page->Grid(), KXWholeGrid(page->Grid()), [&](int, int, TKXCellInfo& cell) {
            if (auto* sub = dynamic_cast<TKXSubReportView*>(cell.View())) action(*sub);
        });
    }
}

// Accepts null and objects of any kind; those that are not stretchable are left as they are, so
// callers need not check.
void SetTextOnly(TKXView* view) {
    if (auto* stretching = dynamic_cast<TKXStretcheableView*>(view)) stretching->SetTextOnly(true);
}

} // namespace

void TKXGridReportDesignerForm::InstallPageHandlers() {
    // Wraps an action that needs no sender into the form Handlers stores, keyed by the handler's
    // name. Installing a name again replaces its earlier action.
    const auto on = [this](const char* name, std::function<void()> action) {
        Handlers[name] = [action = std::move(action)](QObject*) { action(); };
    };
    on("btnAddPageClick", [this] { AddGridPage(); });
    on("MenuEditAddFormClick", [this] { AddDialogPage(); });
    on("btnDeletePageClick", [this] { DeleteCurrentPage(); });
    on("MenuFilePageSetupClick", [this] {
        // Restrictions are bit numbers, hence the shift. The test stands first so that the dialog
        // does not open when page editing is barred, and the report counts as modified only when
        // the dialog is accepted.
        if (!(GetDesignerRestrictions() & (1 << kxdrDontEditPage)) && PageSetup()) SetModified(true);
    });
    // Each handler keeps its own copy of the command word, which DictionaryCommand compares later:
    // "Dict" is installed as "MenuFileDictClick" and passes "Dict".
    for (const char* command : {"Dict", "ImportDict", "MergeDict", "ExportDict"})
        on(("MenuFile" + std::string(command) + "Click").c_str(),
           [this, command = std::string(command)] { DictionaryCommand(command); });
    on("MenuFilePropClick", [this] {
        auto* report = static_cast<TKXReport*>(Report);
        // The dialog edits a copy, so cancelling leaves the report's information untouched.
        TKXReportInfo info = report ? report->ReportInfo : TKXReportInfo();
        TKXReportProperty dialog(this);
        if (!report || !dialog.Execute(info)) return;
        report->ReportInfo = info;
        SetModified(true);
    });
    on("MenuFilePreviewClick", [this] { RunReport(false, false); });
    on("MenuFilePreview1Click", [this] { RunReport(false, true); });
    on("MenuFilePrintClick", [this] { RunReport(true, false); });
}

// A new grid page, kept only when the page options dialog accepts it.
void TKXGridReportDesignerForm::AddGridPage() {
    auto* report = static_cast<TKXReport*>(Report);
    if (!report || (GetDesignerRestrictions() & (1 << kxdrDontCreatePage))) return;
    if (!KXRoomForPages(this, report->Pages())) return;
    ResetSelection();
    // Until the cast has succeeded the unique_ptr owns the new object and frees it on the early
    // return; after that the page list takes it over.
    std::unique_ptr<TKXPersistent> created = report->CreatePageByClassName("TKXGridReportPage");
    if (!dynamic_cast<TKXCustomPage*>(created.get())) return;
    auto* page = static_cast<TKXCustomPage*>(created.release());
    report->Pages().Append(std::unique_ptr<TKXCustomPage>(page));
    page->CreateUniqueName(false);
    const int previous = CurPage, index = report->Pages().Count() - 1;
    // PageSetup takes no page argument, so the new page is made the current one before the dialog
    // opens. SetCurPage does the full switch only once the page is accepted.
    Page = page;
    CurPage = index;
    if (PageSetup()) {
        SetModified(true);
        NameCellsApart(dynamic_cast<TKXGridReportPage*>(page));
        SetCurPage(index);
        return;
    }
    // The grid is let go before its page is destroyed. The refused page is the last one, so no
    // other page changes its place and `previous` is still right.
    UnbindGrid();
    report->Pages().Delete(index);
    SetCurPage(previous);
}

// Gives every cell object a name of its own across the report, ignoring case. Names of the pages'
// own objects are reserved first, then cells are visited page by page and the first holder keeps
// the name. If an old page has "Memo1" and the fresh one "MEMO1", the fresh cell is renamed. A
// null `fresh` means the pages are simply taken in report order.
void TKXGridReportDesignerForm::NameCellsApart(TKXGridReportPage* fresh) {
    auto* report = static_cast<TKXReport*>(Report);
    if (!report) return;
    std::vector<TKXCustomPage*> pages;
    // The fresh page goes to the end of the list, so in a clash between cells the older page keeps
    // its name.
    for (int p = 0; p < report->Pages().Count(); ++p)
        if (report->Pages().Pages(p) != fresh) pages.push_back(report->Pages().Pages(p));
    if (fresh) pages.push_back(fresh);
    std::set<AnsiString> taken;
    // Done for all pages before any cell is looked at, so a cell loses to a page object of the
    // same name even when that object is on a later page.
    for (TKXCustomPage* page : pages)
        for (int i = 0; i < page->Count(); ++i)
            if (!page->Objects(i)->Name().empty()) taken.insert(UpperCase(page->Objects(i)->Name()));
    // Naming waits until every page has been checked, so new names are not handed out while later
    // cells still have theirs to claim.
    std::vector<TKXGridEx*> unnamed;
    for (TKXCustomPage* page : pages) {
        auto* gridPage = dynamic_cast<TKXGridReportPage*>(page);
        if (!gridPage) continue;
        TKXGridEx& grid = gridPage->Grid();
        bool cleared = false;
        KXForEachOwnerCell(grid, KXWholeGrid(grid), [&](int, int, TKXCellInfo& cell) {
            if (!cell.View()) return;
            const AnsiString name = UpperCase(cell.View()->Name());
            // insert reports false for a name already taken. Such a cell, and one with an empty
            // name, goes on to be cleared.
            if (!name.empty() && taken.insert(name).second) return;
            cell.View()->CreateUniqueName(nullptr); // no name until the grid names it below
            cleared = true;
        });
        if (cleared) unnamed.push_back(&grid);
    }
    for (TKXGridEx* grid : unnamed) {
        // CreateViewsName runs with AutoName on, whatever the grid's own setting, which is put
        // back afterwards.
        const bool autoName = std::exchange(grid->AutoName, true);
        grid->CreateViewsName();
        grid->AutoName = autoName;
    }
}

void TKXGridReportDesignerForm::AddDialogPage() {
    auto* report = static_cast<TKXReport*>(Report);
    if (!report || (GetDesignerRestrictions() & (1 << kxdrDontCreatePage))) return;
    if (!KXRoomForPages(this, report->Pages())) return;
    // No options dialog follows, so unlike a grid page this one is kept at once. The new page is
    // then reached as the last in the list.
    report->Pages().AddDialogPage();
    report->Pages().Pages(report->Pages().Count() - 1)->CreateUniqueName(false);
    SetModified(true);
    SetCurPage(report->Pages().Count() - 1);
}

// Refused without a message for the only page and for a page a sub-report cell shows. The
// sub-reports of the pages after it follow their pages; the history is cleared, as its steps
// name pages by their places.
void TKXGridReportDesignerForm::DeleteCurrentPage() {
    auto* report = static_cast<TKXReport*>(Report);
    if (!report || (GetDesignerRestrictions() & (1 << kxdrDontDeletePage)) || report->Pages().Count() <= 1)
        return;
    const int deleted = CurPage;
    // Two searches decide this: FindSubReportOfPage, then the sub-reports held in grid cells. A
    // hit in either keeps the page.
    bool shown = FindSubReportOfPage(deleted) != nullptr;
    ForEachCellSubReport(*report, [&](TKXSubReportView& sub) { shown = shown || sub.SubPage == deleted; });
    if (shown) return;
    if (KXMessageBox(this, Text(47005), Text(47006), QMessageBox::Question,
                     QMessageBox::Yes | QMessageBox::No) != mrYes)
        return;
    SetModified(true);
    // The grid, the selection, the inspector and Page all let go of the page before Delete
    // destroys it; moving Delete up would leave them with dangling pointers.
    UnbindGrid();
    UnselectAll();
    if (Inspector) Inspector->Clear();
    Page = nullptr;
    report->Pages().Delete(deleted);
    // Pages behind the deleted one move down by one place. With page 1 deleted, SubPage 3 becomes
    // 2 and SubPage 0 stays; no cell can hold 1, as that was refused above.
    ForEachCellSubReport(*report, [&](TKXSubReportView& sub) {
        if (sub.SubPage > deleted) --sub.SubPage;
    });
    ClearUndo();
    ClearRedo();
    SetCurPage(0);
    SetModified(true);
}

void TKXGridReportDesignerForm::DictionaryCommand(const std::string& command) {
    auto* report = static_cast<TKXReport*>(Report);
    if (!report || (GetDesignerRestrictions() & (1 << kxdrDontEditVariables))) return;
    // The editor works on the report directly and needs no file. The other three commands share
    // the file dialog below.
    if (command == "Dict") {
        TKXDictionaryForm dialog(report, this);
        if (dialog.ShowModal() != mrOk) return;
        SetModified(true);
        RefreshStatus();
        RefreshFieldsWindow();
        return;
    }
    const bool exporting = command == "ExportDict";
    const TKXGridReportDesigner* component = KXGridReportDesignerComponent;
    // Without a component, or with its folder left empty, the dialog keeps its own starting
    // folder.
    const AnsiString folder = !component ? AnsiString() : exporting ? component->SaveDir : component->OpenDir;
    QFileDialog dialog(this);
    dialog.setNameFilter(Text(47215) + " (*.kxd)");
    if (!folder.empty()) dialog.setDirectory(cp936::ToUnicode(folder));
    if (exporting) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Offers the report's own name; whatever extension is chosen, saving replaces it with
        // .kxd, so "Sales.abc" is written as "Sales.kxd".
        dialog.selectFile(cp936::ToUnicode(report->FileName));
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (ShowModalDialog(dialog) != mrOk || dialog.selectedFiles().isEmpty()) return;
    const AnsiString file = cp936::FromUnicode(dialog.selectedFiles().front());
    if (exporting)
        report->Dictionary().SaveToFile(ChangeFileExt(file, ".kxd"));
    else
        KXReadingFile(TKXFileKind::Dictionary, file, [&] {
            if (command == "ImportDict")
                report->Dictionary().LoadFromFile(file);
            else
                report->Dictionary().MergeFromFile(file);
        });
}

// Preview, template preview or print with no grid bound and the inspector hidden; the window
// (and for the template the whole report and its modified flag) is put back however the run
// ends.
void TKXGridReportDesignerForm::RunReport(bool print, bool templateOnly) {
    auto* report = static_cast<TKXReport*>(Report);
    if (!report) return;
    // This restriction covers both previews but not printing, which depends on the printer list
    // instead.
    if (!print && (GetDesignerRestrictions() & (1 << kxdrDontPreviewReport))) return;
    if (print && KXPrinterList().GetCount() < 2) return;
    // These three values are read before the steps below change them, and are what the end of the
    // method puts back.
    const bool modified = GetModified();
    const bool modalPreview = report->ModalPreview();
    const bool inspectorShown = Inspector && Inspector->isVisible();
    UnbindGrid();
    QApplication::processEvents();
    // The code after ShowReport restores the report and the window, so the preview has to be
    // modal; otherwise that code would run with the preview still open.
    if (!print) report->SetModalPreview(true);
    Busy = InspectorLocked = true;
    UnselectAll();
    Page = nullptr;
    // Moves the edited script into the report before it runs, and before the template copy is
    // taken, so the edits are in that copy and survive PrepareTemplatePreview clearing the script.
    // A read-only editor has nothing to store.
    if (!ScriptEditor->isReadOnly()) StoreScript();
    if (Inspector) {
        Inspector->Clear();
        Inspector->hide();
    }
    report->SetPreview(nullptr);
    std::unique_ptr<TMemoryStream> saved;
    // A failure is held here instead of leaving at once, so the restoring steps below still run;
    // it is thrown on at the very end.
    std::exception_ptr failure;
    try {
        if (templateOnly) {
            // The copy must be complete before PrepareTemplatePreview, which strips the live
            // report.
            saved = std::make_unique<TMemoryStream>();
            report->SaveToStream(*saved);
            PrepareTemplatePreview();
        }
        if (print)
            report->PrintReport();
        else
            report->ShowReport();
    } catch (...) {
        failure = std::current_exception();
    }
    // The build and the preview's drawing leave the report building or printing; its objects
    // draw as designed again (memos as typed, pictures with their placeholder).
    report->State = 0;
    if (saved) {
        // Writing left the stream at its end; loading has to start from the beginning.
        saved->SetPosition(0);
        report->LoadFromStream(*saved);
    }
    if (!print) report->SetModalPreview(modalPreview);
    if (Inspector) Inspector->setVisible(inspectorShown);
    Busy = InspectorLocked = false;
    // Page was set to null and a template run has reloaded the report, so the page is looked up
    // again by its place, which has not changed.
    SetCurPage(CurPage);
    if (!print) SelectionChanged(true);
    unsetCursor();
    if (FGrid) FGrid->setFocus();
    // Comes after the reload and the page switch, so that nothing they do to the flag remains.
    // Other runs leave the flag alone.
    if (templateOnly) SetModified(modified);
    if (failure) std::rethrow_exception(failure);
}

// Cells print their texts as written: every band goes and every object shows its text only.
// Cells outside every row band print nothing, so the whole grid is tied to one title band.
void TKXGridReportDesignerForm::PrepareTemplatePreview() {
    // Destroys bands, row ties and the script in the live report, so it may be called only when a
    // saved copy exists to load back.
    auto* report = static_cast<TKXReport*>(Report);
    for (int p = 0; p < report->Pages().Count(); ++p) {
        TKXCustomPage& page = *report->Pages().Pages(p);
        auto* gridPage = dynamic_cast<TKXGridReportPage*>(&page);
        if (gridPage) {
            TKXGridEx& grid = gridPage->Grid();
            // Rows are untied before the loop below deletes the bands, so no row is left pointing
            // to a deleted band.
            for (int row = 0; row < grid.RowCount(); ++row)
                gridPage->SetRowBandView(row, nullptr);
            KXForEachOwnerCell(grid, KXWholeGrid(grid),
                               [](int, int, TKXCellInfo& cell) { SetTextOnly(cell.View()); });
        }
        // Runs backwards because deleting moves later objects down: when object 3 of five goes,
        // object 4 takes its place and has already been handled.
        for (int i = page.Count() - 1; i >= 0; --i)
            if (dynamic_cast<TKXCustomBandView*>(page.Objects(i)))
                page.Delete(i);
            else
                SetTextOnly(page.Objects(i));
        if (!gridPage) continue;
        std::unique_ptr<TKXCustomView> created = KXCreateBand(kxbtReportTitle);
        auto* title = dynamic_cast<TKXView*>(created.get());
        if (!title) continue;
        // The unique_ptr gives the band up before it is put on the page; otherwise it would be
        // freed at the end of this turn while the rows still point to it.
        created.release();
        title->SetParentPage(gridPage);
        title->CreateUniqueName(gridPage->ViewReport());
        // Starts at 1, the first row for which the undo steps also keep a band.
        for (int row = 1; row < gridPage->Grid().RowCount(); ++row)
            gridPage->SetRowBandView(row, title);
    }
    // The template is shown without running any script; RunReport brings the text back with the
    // saved copy.
    report->Script().Clear();
}
