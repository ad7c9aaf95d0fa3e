// Cut, copy, paste, delete and select all on the script tab, a dialog page or a grid page, and
// the page clipboard of Copy page and Paste page.
#include "designer/grid/grid_clipboard.h"

#include "core/base/name_changes.h"
#include "core/base/object_factory.h"
#include "core/base/stream_io.h"
#include "core/objects/object_record.h"
#include "core/objects/view.h"
#include "core/base/resource_manager.h"
#include "designer/grid/grid_designer.h"
#include "output/controls/dialog_support.h"
#include "platform/rtl/codepage.h"
#include "designer/grid/owner_cells.h"
#include "designer/script/syn_editor.h"
#include "designer/workarea/work_space.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "core/base/resource_manager.h"
#include "platform/rtl/rtl_texts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstring>

QString KXGridClipboardType() {
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1String(KXGridCopyFormat));
}

namespace {

constexpr int PasteCutsMergedCellText = 47900;
constexpr int WarningText = 47437;

// The widest column and the highest row a pasted block may bring, in pixels.
constexpr int32_t LargestPastedSize = 32767;

[[noreturn]] void Refuse() {
    throw EReadError(KXLoadText(48307));
}

void CheckBlock(const QByteArray& bytes);

// A name as the designer gives objects: letters, digits, "_" and double-byte characters, not
// starting with a digit; or no name.
bool PlausibleName(const AnsiString& name) {
    if (name.size() > 255) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = uint8_t(name[i]);
        if (c >= 0x81 && c <= 0xFE) {
            const auto trail = i + 1 < name.size() ? uint8_t(name[i + 1]) : 0;
            if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
            ++i;
            continue;
        }
        const bool digit = c >= '0' && c <= '9';
        if (!(digit || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) || (i == 0 && digit))
            return false;
    }
    return true;
}

// Whether the bytes written from `from` on are the block's bytes from `from` to `to`.
bool SameBytes(TMemoryStream& written, TMemoryStream& block, int64_t from, int64_t to) {
    return written.Size() == to && std::memcmp(written.Memory() + from, block.Memory() + from, size_t(to - from)) == 0;
}

// A stream that holds the block's bytes before `at` and stands at `at`: records that store
// positions in the stream (a picture's end) are written as they were where they were read.
void WriteFrom(TMemoryStream& written, TMemoryStream& block, int64_t at) {
    written.Clear();
    written.WriteBuffer(block.Memory(), at);
}

// One cell record read on its own: it must end where its end position says, its font and its
// object must read back to the very bytes they were read from (a damaged record reads as
// something else), its merge flag must agree with its range and its object's name must be one.
// Answers the number of cells the record covers.
int64_t CheckCellRecord(TMemoryStream& block) {
    const int64_t start = block.Position();
    KXRequireBytes(block, 16);
    const int64_t end = KXReadInteger(block);
    const int left = KXReadWord(block), top = KXReadWord(block);
    const int right = KXReadWord(block), bottom = KXReadWord(block);
    if (end <= start || end > block.Size() || right < left || bottom < top) Refuse();
    KXReadByte(block);
    KXReadByte(block);
    const bool merged = KXReadBoolean(block);
    if (merged != (right > left || bottom > top)) Refuse();
    const int64_t fontAt = block.Position();
    TFont font;
    KXReadFont(block, font);
    TMemoryStream written;
    WriteFrom(written, block, fontAt);
    KXWriteFont(written, font);
    if (!SameBytes(written, block, fontAt, block.Position())) Refuse();
    const uint8_t typeCode = KXReadByte(block);
    const AnsiString className = typeCode == kxtcAddIn ? KXReadString(block) : AnsiString();
    std::unique_ptr<TKXView> view = KXCreateView(typeCode, className);
    view->AutoName = false;
    view->PreparedForm = false;
    const int64_t viewAt = block.Position();
    view->LoadFromStream(block);
    if (block.Position() != end || !PlausibleName(view->Name())) Refuse();
    WriteFrom(written, block, viewAt);
    view->PreparedForm = false;
    view->SaveToStream(written);
    if (!SameBytes(written, block, viewAt, end)) Refuse();
    return int64_t(right - left + 1) * (bottom - top + 1);
}

} // namespace

void KXCheckGridCellBlock(const QByteArray& bytes) {
    // The objects read here are freed again; the names they take are nobody's.
    const TKXUncountedNames scratch;
    try {
        CheckBlock(bytes);
    } catch (const EReadError& error) {
        throw EReadError(KXLoadText(48401) + "\n" + KXLoadText(47781) + error.Message());
    } catch (const Exception&) {
        // Whatever a record's object made of its bytes, the block is a damaged one.
        throw EReadError(KXLoadText(48401) + "\n" + KXLoadText(47781) + KXLoadText(48307));
    }
}

namespace {

void CheckBlock(const QByteArray& bytes) {
    // Left, top, width - 1 and height - 1 of the block, little-endian.
    int32_t head[4] = {};
    if (bytes.size() < qsizetype(sizeof head)) throw EReadError(KXRtlText(rtltext::StreamRead));
    std::memcpy(head, bytes.constData(), sizeof head);
    const int64_t dw = head[2], dh = head[3];
    if (dw < 0 || dh < 0 || (dw + 1) * (dh + 1) > KXMaxPastedCells) Refuse();
    TMemoryStream stream;
    stream.WriteBuffer(bytes.constData(), bytes.size());
    stream.SetPosition(int64_t(sizeof head));
    KXRequireBytes(stream, (dw + 1 + dh + 1) * 4);
    for (int64_t i = 0; i < dw + 1 + dh + 1; ++i) {
        const int32_t size = KXReadInteger(stream);
        if (size < 0 || size > LargestPastedSize) Refuse();
    }
    // The records cover the block's cells, no more, and end where the block does.
    int64_t covered = 0;
    while (stream.Position() < stream.Size())
        covered += CheckCellRecord(stream);
    if (covered != (dw + 1) * (dh + 1)) Refuse();
    // Their ranges must tile the block: a grid of the block's size reads them.
    stream.SetPosition(0);
    TKXGridEx scratch;
    scratch.SetColCount(int(dw) + 2);
    scratch.SetRowCount(int(dh) + 2);
    scratch.LoadCellsFromStream(stream, {1, 1, 1 + int(dw), 1 + int(dh)});
}

} // namespace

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
// read error before the grid or the history change. Undo keeps the cells the block covers.
void TKXGridReportDesignerForm::PasteCells() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (Busy || !data || !data->hasFormat(KXGridClipboardType())) return;
    const QByteArray block = data->data(KXGridClipboardType());
    KXCheckGridCellBlock(block);
    if (!FGrid) return;
    // The block's width and height less one follow its origin.
    int32_t head[4] = {};
    std::memcpy(head, block.constData(), sizeof head);
    const TKXGridRect sel = FGrid->GetSelection();
    const TKXGridRect cells{sel.Left, sel.Top, sel.Left + head[2], sel.Top + head[3]};
    // The grid pastes no block that would cut a merged cell: nothing changes, so nothing is
    // recorded and the layout stays unmodified; the user is told why.
    if (!KXHoldsWholeRanges(*FGrid, cells)) {
        KXMessageBox(this, cp936::ToUnicode(KXLoadText(PasteCutsMergedCellText)),
                     cp936::ToUnicode(KXLoadText(WarningText)), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    GridBlockCommand(
        [&cells](TKXGridEx& grid) {
            grid.PasteFromClipboard({cells.Left, cells.Top, cells.Left, cells.Top});
        },
        &cells);
    // The pasted block is selected with its far corner current: the view follows it there, so
    // that what is typed next goes into a cell the user sees.
    if (FGrid) FGrid->MoveCurrent(FGrid->GetCol(), FGrid->GetRow(), false, true);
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
    MarkedCellsMoved();
    PageClipboard->SetPosition(0);
    KXReadGridPage(page, *PageClipboard, true);
    page.SetName(name);
    page.AfterLoad();
    RenameCopiedObjects(*static_cast<TKXReport*>(Report), page);
    NameCellsApart(&page);
    SetModified(true);
    FillBandCombo();
    GridClick();
    // The pasted objects carry the copied page's identities: they take new ones. The other
    // pages keep theirs, which the steps recorded on them find their bands by, and which an
    // undo of this paste leaves as they were before it.
    AssignPageObjectIds(page);
    RefreshRowBandTitles();
    RefreshAfterCellChange();
}
