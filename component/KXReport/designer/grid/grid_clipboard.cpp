// Cut, copy, paste, delete and select all on the script tab, a dialog page or a grid page, and
// the page clipboard of Copy page and Paste page.
#include "designer/grid/grid_clipboard.h"

#include "core/base/stream_io.h"
#include "designer/grid/grid_designer.h"
#include "designer/script/syn_editor.h"
#include "designer/workarea/work_space.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstring>

QString KXGridClipboardType() {
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1String(KXGridCopyFormat));
}

void KXCheckGridCellBlock(const QByteArray& bytes) {
    // Left, top, width - 1 and height - 1 of the block, little-endian.
    int32_t head[4] = {};
    if (bytes.size() < qsizetype(sizeof head)) throw EReadError("Stream read error");
    std::memcpy(head, bytes.constData(), sizeof head);
    const int64_t dw = head[2], dh = head[3];
    if (dw < 0 || dh < 0 || (dw + 1) * (dh + 1) > KXMaxPastedCells) throw EReadError("Invalid grid cell record");
    TMemoryStream stream;
    stream.WriteBuffer(bytes.constData(), bytes.size());
    stream.SetPosition(0);
    TKXGridEx scratch;
    scratch.SetColCount(int(dw) + 2);
    scratch.SetRowCount(int(dh) + 2);
    scratch.LoadCellsFromStream(stream, {1, 1, 1 + int(dw), 1 + int(dh)});
}

void TKXGridReportDesignerForm::InstallClipboardHandlers() {
    PageClipboard = std::make_unique<TMemoryStream>();
    for (const auto& [handler, command] :
         {std::pair{"MenuEditCutClick", "Cut"}, std::pair{"MenuEditCopyClick", "Copy"},
          std::pair{"MenuEditPasteClick", "Paste"}, std::pair{"MenuEditDeleteClick", "Delete"},
          std::pair{"MenuEditSelectAllClick", "SelectAll"}})
        Handlers[handler] = [this, command = std::string(command)](QObject*) { ClipboardCommand(command); };
    Handlers["MenuEditCopyPageClick"] = [this](QObject*) { CopyPage(); };
    Handlers["MenuEditPastePageClick"] = [this](QObject*) { PastePage(); };
}

void TKXGridReportDesignerForm::ClipboardCommand(const std::string& command) {
    if (OnScriptTab()) {
        TKXSynEditor& editor = *ScriptEditor;
        if (command == "Cut" && editor.hasSelectedText()) editor.CutToClipboard();
        if (command == "Copy") editor.CopyToClipboard();
        if (command == "Paste" && editor.CanPaste()) editor.PasteFromClipboard();
        if (command == "Delete" && editor.hasSelectedText()) editor.DeleteSelection();
        if (command == "SelectAll") editor.selectAll();
        RefreshStatus();
        return;
    }
    if (auto* area = DialogForm() ? dynamic_cast<TKXWorkSpace*>(WorkSpace) : nullptr) {
        if (command == "Cut" || command == "Copy") area->CopyToClipboard();
        if (command == "Cut" || command == "Delete") area->DeleteSelected(false);
        if (command == "Paste") area->Paste();
        if (command == "SelectAll") {
            area->SelectAll();
            SelectionChanged(true);
        }
        UpdateControls();
        RefreshStatus();
        area->update();
        return;
    }
    if (!OnGridPage()) return;
    if (command == "Cut") GridBlockCommand([](TKXGridEx& grid) { grid.CutToClipboard(grid.GetSelection()); });
    if (command == "Copy") {
        FGrid->CopyToClipboard(FGrid->GetSelection());
        UpdateControls();
    }
    if (command == "Paste") PasteCells();
}

// The block is read whole into a grid of its own first, so that a damaged one raises its
// read error before the grid or the history change.
void TKXGridReportDesignerForm::PasteCells() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (Busy || !data || !data->hasFormat(KXGridClipboardType())) return;
    KXCheckGridCellBlock(data->data(KXGridClipboardType()));
    GridBlockCommand([](TKXGridEx& grid) {
        const TKXGridRect sel = grid.GetSelection();
        grid.PasteFromClipboard({sel.Left, sel.Top, sel.Left, sel.Top});
    });
}

namespace {

int ObjectsNamed(TKXReport& report, const AnsiString& name) {
    int count = 0;
    for (int p = 0; p < report.Pages().Count(); ++p)
        for (int i = 0; i < report.Pages().Pages(p)->Count(); ++i)
            count += SameText(report.Pages().Pages(p)->Objects(i)->Name(), name);
    return count;
}

// Objects of a pasted page whose names another page's objects have take new ones; the rows
// stay tied to them.
void RenameCopiedObjects(TKXReport& report, TKXGridReportPage& page) {
    for (int i = 0; i < page.Count(); ++i)
        if (ObjectsNamed(report, page.Objects(i)->Name()) > 1)
            page.Objects(i)->CreateUniqueName(page.ViewReport());
}

} // namespace

void TKXGridReportDesignerForm::CopyPage() {
    if (!OnGridPage()) return;
    PageClipboard->Clear();
    KXWriteGridPage(*GridPage(), *PageClipboard);
}

// The copied page's bands, grid and row ties replace the current page's; it keeps its name.
// The whole page is recorded for Undo, so that Undo brings its own bands back with its grid.
void TKXGridReportDesignerForm::PastePage() {
    if (!OnGridPage() || PageClipboard->Size() == 0) return;
    AddUndoAction(kxguPage);
    TKXGridReportPage& page = *GridPage();
    const AnsiString name = page.Name();
    UnselectAll();
    PageClipboard->SetPosition(0);
    KXReadGridPage(page, *PageClipboard, true);
    page.SetName(name);
    page.AfterLoad();
    RenameCopiedObjects(*static_cast<TKXReport*>(Report), page);
    SetModified(true);
    FillBandCombo();
    GridClick();
    AssignObjectIds();
    RefreshRowBandTitles();
    RefreshAfterCellChange();
}
