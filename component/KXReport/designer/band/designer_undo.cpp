// Undo and redo of the band designer: steps are recorded before a change (after, for
// insertions) and replayed on the page they were recorded on; replaying a step records its
// opposite in the other buffer.
#include "core/base/stream_io.h"
#include "core/objects/object_record.h"
#include "core/objects/subreport_view.h"
#include "core/pages/page.h"
#include "core/report/page_list.h"
#include "core/report/report.h"
#include "designer/band/designer_component.h"
#include "designer/band/designer_window.h"
#include "designer/contract/page_limit.h"
#include "designer/workarea/work_space.h"
#include "output/controls/toolbar_controls.h"

#include <QToolButton>

#include <algorithm>

// Without a designer component undo is on.
bool TKXDesignerForm::UndoEnabled() const {
    return !KXDesignerComponent || KXDesignerComponent->UseUndoRedo;
}

void TKXDesignerForm::ClearUndo() {
    UndoBuffer.Clear();
    RedoBuffer.Clear();
    for (const char* name : {"padUndo", "padRedo"})
        if (QAction* item = MenuItem(name)) item->setEnabled(false);
    for (const char* name : {"btnUndo", "btnRedo"})
        if (QToolButton* button = Button(name)) button->setEnabled(false);
}

// Must run while the objects still have the state to be recorded; for insertions, once they exist.
// A new change makes the redo steps meaningless, so they go first. Z-order steps take the page's
// objects whether selected or not, because the order is a matter of the whole list.
void TKXDesignerForm::AddUndoAction(uint8_t kind) {
    if (!UndoEnabled() || !Page) return;
    RedoBuffer.Clear();
    std::vector<TKXView*> objects;
    for (TKXView* view : Page->ViewObjects())
        if ((view->Selected || kind == kxuaZOrder) && !view->GetNoUndo()) objects.push_back(view);
    const bool added = !objects.empty() && AddStep(UndoBuffer, kind, objects);
    // Only an insertion from the palette records a sub-report (a paste drops them), and it
    // added the sub-report's page.
    if (kind == kxuaInserted && added)
        for (TKXView* view : objects)
            if (dynamic_cast<TKXSubReportView*>(view)) UndoBuffer.Newest().AddedPages = true;
    UpdateControls();
}

// Returns false when called while a step is already being recorded; the Done guard frees the flag
// on every way out, exceptions included. Callers may touch the buffer's newest step only after a
// true result, as otherwise it would be somebody else's.
bool TKXDesignerForm::AddStep(TKXUndoBuffer& buffer, uint8_t kind, const std::vector<TKXView*>& objects) {
    if (FRecordingUndo) return false;
    FRecordingUndo = true;
    struct Done {
        bool& Flag;
        ~Done() { Flag = false; }
    } done{FRecordingUndo};
    TKXUndoRec step;
    step.Action = kind;
    // Steps hold the page's number and the objects' identities, not pointers, because deleting and
    // bringing back creates new objects.
    step.Page = CurPage;
    for (TKXView* view : objects)
        step.ObjectIds.push_back(view->ReservedWord);
    // Contents are needed only where replaying must rebuild or overwrite an object; an insertion
    // is undone by identity, a z-order step by the order of the identities.
    if (kind == kxuaDeleted || kind == kxuaModified) step.Data = KXWriteUndoObjects(objects);
    if (kind == kxuaDeleted && Page) {
        const std::vector<TKXView*>& list = Page->ViewObjects();
        for (TKXView* view : objects)
            step.Places.push_back(int(std::find(list.begin(), list.end(), view) - list.begin()));
    }
    buffer.Add(std::move(step));
    SetModified(true);
    return true;
}

// The objects of the current page with these identities, in the identities' order.
std::vector<TKXView*> TKXDesignerForm::ObjectsOfIds(const std::vector<int>& ids) const {
    // Identities that are not on the page are skipped, so the result can be shorter than the list
    // passed in.
    std::vector<TKXView*> found;
    if (!Page) return found;
    for (int id : ids)
        for (TKXView* view : Page->ViewObjects())
            if (view->ReservedWord == id) {
                found.push_back(view);
                break;
            }
    return found;
}

void TKXDesignerForm::Undo() {
    Replay(UndoBuffer, RedoBuffer);
}

void TKXDesignerForm::Redo() {
    Replay(RedoBuffer, UndoBuffer);
}

namespace {

// Changes and z-order steps are their own opposite: the state before the replay is recorded under
// the same kind.
uint8_t Opposite(uint8_t kind) {
    return kind == kxuaInserted ? kxuaDeleted : kind == kxuaDeleted ? kxuaInserted : kind;
}

void DeleteObjects(TKXCustomPage& page, const std::vector<int>& ids) {
    // Each object is looked up afresh, since every deletion moves the indexes behind it.
    for (int id : ids) {
        auto& objects = page.ViewObjects();
        auto found =
            std::find_if(objects.begin(), objects.end(), [id](TKXView* v) { return v->ReservedWord == id; });
        if (found != objects.end()) page.Delete(int(found - objects.begin()));
    }
}

// Objects brought back by undo or redo take the places they had in the page's list, so that
// the page is as it was before they went; they were appended in `placed` order.
void RestorePlaces(TKXCustomPage& page, const std::vector<TKXView*>& placed, const std::vector<int>& places) {
    if (places.size() != placed.size()) return;
    std::vector<std::pair<int, TKXView*>> order;
    for (size_t i = 0; i < placed.size(); ++i)
        order.emplace_back(places[i], placed[i]);
    // Going from the lowest place up, everything that belongs before an object is already in
    // position when it is inserted. For A B C D with B and D deleted, the list comes back as A C B
    // D; B goes to 1, D to 3, and the old order stands again. The clamp covers a list that is
    // shorter than it was.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TKXView*>& objects = page.ViewObjects();
    for (const auto& [place, view] : order) {
        objects.erase(std::find(objects.begin(), objects.end(), view));
        objects.insert(objects.begin() + std::clamp<ptrdiff_t>(place, 0, ptrdiff_t(objects.size())), view);
    }
}

// The step's objects take, in the step's order, the places in the list that they hold now.
void RestoreOrder(TKXCustomPage& page, const std::vector<int>& ids) {
    std::vector<TKXView*>& objects = page.ViewObjects();
    std::vector<size_t> places;
    std::vector<TKXView*> ordered;
    for (int id : ids)
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i]->ReservedWord == id) {
                places.push_back(i);
                ordered.push_back(objects[i]);
                break;
            }
    // Only the slots of the step's objects are reshuffled. In a list A B C, a step naming C then A
    // owns slots 0 and 2 and gives C B A.
    std::sort(places.begin(), places.end());
    for (size_t i = 0; i < places.size(); ++i)
        objects[places[i]] = ordered[i];
}

// Sub-reports anywhere in the report that show page `from` or a later one follow their page.
void ShiftSubReports(TKXPages& pages, int from, int by) {
    for (int p = 0; p < pages.Count(); ++p)
        for (TKXView* view : pages.Pages(p)->ViewObjects())
            if (auto* subReport = dynamic_cast<TKXSubReportView*>(view); subReport && subReport->SubPage >= from)
                subReport->SubPage += by;
}

} // namespace

// The pages of the step's sub-reports go, kept for the opposite step; gives them, first page
// first.
std::vector<TKXUndoPage> TKXDesignerForm::TakeSubReportPages(const std::vector<int>& ids) {
    std::vector<int> indexes;
    for (TKXView* view : ObjectsOfIds(ids))
        if (auto* subReport = dynamic_cast<TKXSubReportView*>(view);
            subReport && subReport->SubPage != CurPage && Report->Pages().Pages(subReport->SubPage))
            indexes.push_back(subReport->SubPage);
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    std::vector<TKXUndoPage> taken;
    int current = CurPage;
    // Taking the highest page first keeps the smaller indexes valid while pages disappear. The
    // current page is not among them, but its number drops by one for each page removed before it.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        TKXCustomPage* page = Report->Pages().Pages(*it);
        auto data = std::make_shared<TMemoryStream>();
        page->SaveToStream(*data);
        // The objects' block directly follows the page's own data; RestoreSubReportPages reads the
        // two back in the same order, the object count first.
        std::unique_ptr<TMemoryStream> objects = KXWriteUndoObjects(page->ViewObjects());
        objects->SetPosition(0);
        data->CopyFrom(*objects, objects->Size());
        taken.insert(taken.begin(), TKXUndoPage{*it, std::move(data)});
        // Pages are parked before the later numbers shift down; the way back shifts up first and
        // unparks last, so the two mirror each other.
        UndoBuffer.ParkPage(*it);
        RedoBuffer.ParkPage(*it);
        Report->Pages().Delete(*it);
        ShiftSubReports(Report->Pages(), *it + 1, -1);
        UndoBuffer.ShiftPages(*it + 1, -1);
        RedoBuffer.ShiftPages(*it + 1, -1);
        if (*it < current) --current;
    }
    if (!taken.empty()) ShowPageAgain(current);
    return taken;
}

// The pages of a sub-report insertion come back where they stood, before their sub-reports.
void TKXDesignerForm::RestoreSubReportPages(const std::vector<TKXUndoPage>& pages) {
    int current = CurPage;
    for (const TKXUndoPage& kept : pages) {
        // The page is appended at the end and moved into place only after sub-reports and buffers
        // have made room at its index. Pages arrive in ascending order, so each index is right for
        // the pages already back.
        TKXReportPage* page = Report->Pages().AddReportPage();
        kept.Data->SetPosition(0);
        page->LoadFromStream(*kept.Data);
        const int32_t count = KXReadInteger(*kept.Data);
        for (int32_t i = 0; i < count; ++i)
            KXReadObjectRecord(*kept.Data).release()->SetParentPage(page);
        const int index = std::clamp(kept.Index, 0, Report->Pages().Count() - 1);
        ShiftSubReports(Report->Pages(), index, 1);
        UndoBuffer.ShiftPages(index, 1);
        RedoBuffer.ShiftPages(index, 1);
        UndoBuffer.UnparkPage(index);
        RedoBuffer.UnparkPage(index);
        Report->Pages().Move(Report->Pages().Count() - 1, index);
        if (index <= current) ++current;
    }
    if (!pages.empty()) ShowPageAgain(current);
}

void TKXDesignerForm::ShowPageAgain(int index) {
    UpdatePageTabs();
    SetCurPage(index);
}

// Does nothing when the newest step belongs to another page; older steps are not searched. The
// source step stays in its buffer until the replay is through, and the opposite goes to the other
// buffer, so the reference to it holds.
void TKXDesignerForm::Replay(TKXUndoBuffer& source, TKXUndoBuffer& target) {
    if (!UndoEnabled() || source.Empty() || !Page || source.Newest().Page != CurPage) return;
    // A step that brings sub-report pages back waits, with both buffers as they are, while the
    // layout has no room for them.
    if (const TKXUndoRec& next = source.Newest();
        next.Action == kxuaDeleted && !next.Pages.empty() &&
        !KXRoomForPages(this, Report->Pages(), int(next.Pages.size())))
        return;
    Area()->DropDownObject = nullptr;
    TKXUndoRec& step = source.Newest();
    const uint8_t kind = step.Action;
    const std::vector<int> ids = step.ObjectIds;
    bool opposite = false;
    // The opposite must capture the state before the replay changes it. Deleted objects do not
    // exist yet, so their opposite is recorded at the end, once they are back.
    if (kind != kxuaDeleted) {
        std::vector<TKXView*> current = kind == kxuaZOrder ? Page->ViewObjects() : ObjectsOfIds(ids);
        opposite = !current.empty() && AddStep(target, Opposite(kind), current);
    }
    bool bandBack = false;
    const bool addedPages = step.AddedPages || !step.Pages.empty();
    switch (kind) {
    case kxuaInserted: {
        // The sub-report pages are found through the sub-reports, so they are taken before the
        // objects are deleted. The opposite step was written earlier still and holds the original
        // page numbers.
        std::vector<TKXUndoPage> pages = step.AddedPages ? TakeSubReportPages(ids) : std::vector<TKXUndoPage>{};
        if (opposite) target.Newest().Pages = std::move(pages);
        DeleteObjects(*Page, ids);
        break;
    }
    case kxuaDeleted: {
        // Pages first: shifting the page numbers would otherwise also hit the returning
        // sub-reports, whose saved numbers are already right.
        RestoreSubReportPages(step.Pages);
        step.Data->SetPosition(0);
        const int32_t count = KXReadInteger(*step.Data);
        std::vector<TKXView*> placed;
        for (int32_t i = 0; i < count; ++i) {
            std::unique_ptr<TKXView> view = KXReadObjectRecord(*step.Data);
            bandBack = bandBack || view->BandMark;
            placed.push_back(view.get());
            view.release()->SetParentPage(Page);
        }
        RestorePlaces(*Page, placed, step.Places);
        break;
    }
    case kxuaModified: {
        step.Data->SetPosition(0);
        const int32_t count = KXReadInteger(*step.Data);
        for (int32_t i = 0; i < count && size_t(i) < ids.size(); ++i) {
            std::vector<TKXView*> view = ObjectsOfIds({ids[size_t(i)]});
            if (view.empty()) {
                // The record is read and dropped to bring the stream to the next object's data.
                KXReadObjectRecord(*step.Data);
                continue;
            }
            KXReadUndoObjectInto(*step.Data, *view.front());
        }
        break;
    }
    case kxuaZOrder:
        RestoreOrder(*Page, ids);
        break;
    }
    if (bandBack) SortObjects();
    if (kind == kxuaDeleted) {
        const std::vector<TKXView*> back = ObjectsOfIds(ids);
        // Passing AddedPages on lets the next undo of this insertion take the sub-report pages
        // away again.
        if (!back.empty() && AddStep(target, kxuaInserted, back)) target.Newest().AddedPages = addedPages;
    }
    source.DropNewest();
    ResetSelection();
    Area()->RedrawRegion();
}
