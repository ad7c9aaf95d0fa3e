// Copying, pasting and deleting the selected objects of the work area. A copied block holds
// the number of objects, then for each its type code, class name and design record.
#include "core/base/stream_io.h"
#include "core/base/object_factory.h"
#include "core/base/units.h"
#include "core/objects/dialog_views.h"
#include "core/objects/object_record.h"
#include "core/pages/band_view.h"
#include "core/pages/dialog_page.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "designer/contract/designer_form.h"
#include "designer/controls/tab_control.h"
#include "designer/script/syn_editor.h"
#include "designer/workarea/work_space.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/rtl_texts.h"
#include "core/base/resource_manager.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

const char* const KXObjectClipboardFormat = "YXO_Kalvexitronia";

namespace {

// Qt on Windows maps a type of this form to the native clipboard format named in the quotes.
// Copying and pasting both build it here, so they agree on the name.
QString MimeType() {
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"")
        .arg(QLatin1String(KXObjectClipboardFormat));
}

// Bands that a page may hold any number of.
bool RepeatableBand(int type) {
    // PasteAt skips a band of any other type when HasBandOfType already reports one: type 5 is
    // pasted regardless, type 8 only if there is none yet.
    return (type >= 4 && type <= 7) || type == 11 || type == 12;
}

int ZoomedPixels(int32_t thousandths, int zoom) {
    // Zoom is a percentage: 10000 thousandths (10 mm) at zoom 200 are converted as 20000.
    // Multiplying as double keeps a large product from overflowing an int.
    return KXUnitsToPixels(kxutMMThousandths, double(zoom) * thousandths / 100);
}

} // namespace

bool KXClipboardHoldsObjects() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Only the format is checked here, so PasteAt can still find the block unreadable.
    return data && data->hasFormat(MimeType());
}

void TKXWorkSpace::CopyToClipboard() {
    auto* page = dynamic_cast<TKXCustomPage*>(Designer->Page);
    if (!page) return;
    TMemoryStream stream;
    // Holds the place of the count, which is known only after the loop and is then written over
    // these four bytes.
    KXWriteInteger(stream, 0);
    int32_t count = 0;
    for (TKXView* view : page->AllObjects()) {
        if (!view->Selected) continue;
        // Type code, class name and record must keep this order, since KXReadObjectRecord reads
        // them back when pasting.
        KXWriteByte(stream, view->TypeCode);
        KXWriteString(stream, view->ClassInfo().Name);
        view->SaveToStream(stream);
        ++count;
    }
    stream.SetPosition(0);
    KXWriteInteger(stream, count);
    QByteArray bytes(int(stream.Size()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), stream.Size());
    auto* data = new QMimeData;
    data->setData(MimeType(), bytes);
    // The clipboard takes ownership of the data object.
    QGuiApplication::clipboard()->setMimeData(data);
}

void TKXWorkSpace::DeleteSelected(bool withUndo) {
    auto* page = dynamic_cast<TKXCustomPage*>(Designer->Page);
    if (!page || (Designer->GetDesignerRestrictions() & (1 << kxdrDontDeleteObj))) return;
    // The undo step is added before anything is removed, whereas PasteAt adds its own after the
    // change.
    if (withUndo) Designer->AddUndoAction(1);
    FHandlesShown = false;
    // Running backwards keeps the indexes still to be visited valid after each deletion.
    for (int i = page->Count() - 1; i >= 0; --i) {
        TKXView* view = page->Objects(i);
        if (!view->Selected || (view->Restrictions & (1 << kxrtDontDelete))) continue;
        // Both pointers are cleared before the object goes, so that neither is left pointing at
        // it.
        if (view == DropDownObject) DropDownObject = DropDownBand = nullptr;
        page->Delete(i);
        Designer->SetModified(true);
    }
    const std::vector<TKXView*>& kept = Objects();
    // Objects protected by kxrtDontDelete are still there and still selected, so the selection is
    // counted anew instead of being set to zero.
    Designer->SelNum = int(std::count_if(kept.begin(), kept.end(), [](TKXView* v) { return v->Selected; }));
    const bool hasBand = std::any_of(kept.begin(), kept.end(), [](TKXView* v) { return v->BandMark; });
    Designer->ResetSelection();
    if (hasBand && Designer->AutoChangeBandPos) page->ArrangeBands();
    FHandlesShown = true;
    GetMultipleSelection();
    RedrawRegion();
}

void TKXWorkSpace::Paste() {
    PasteAt(mapFromGlobal(QCursor::pos()));
}

// The whole block is read once before anything changes, so that a block cut short or
// announcing more objects than it holds raises the read error with the page untouched.
void TKXWorkSpace::PasteAt(const QPoint& mouse) {
    // Tab 0 is the script, where pasting means text for the editor and not objects.
    if (Designer->PageTabs->currentIndex() == 0) {
        if (Designer->ScriptEditor->CanPaste()) Designer->ScriptEditor->PasteFromClipboard();
        Designer->RefreshStatus();
        return;
    }
    auto* page = dynamic_cast<TKXCustomPage*>(Designer->Page);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!page || !Designer->Report || !data || !data->hasFormat(MimeType())) return;
    const QByteArray bytes = data->data(MimeType());
    TMemoryStream stream;
    stream.WriteBuffer(bytes.constData(), bytes.size());
    stream.SetPosition(0);
    int32_t count = 0;
    int minX = 32767, minY = 32767;
    try {
        KXRequireBytes(stream, 4);
        count = KXReadInteger(stream);
        if (count < 0) throw EReadError(KXRtlText(rtltext::StreamRead));
        // A record takes at least three bytes, so an absurd count is refused before the loop
        // starts. The 64-bit product matters: a count of 2000000000 asks for 6000000000 bytes,
        // which would overflow 32 bits.
        KXRequireBytes(stream, int64_t(count) * 3);
        for (int32_t i = 0; i < count; ++i) {
            // This pass keeps only the block's top-left corner and drops each object at once.
            // Objects that the second pass skips count towards the corner too.
            const std::unique_ptr<TKXView> view = KXReadObjectRecord(stream);
            minX = std::min(minX, ZoomedPixels(view->mmLeft, Designer->Zoom));
            minY = std::min(minY, ZoomedPixels(view->mmTop, Designer->Zoom));
        }
    } catch (const Exception& error) {
        // Whatever the reader says, the user learns it is the clipboard's block that broke.
        throw EReadError(KXLoadText(48400) + "\n" + KXLoadText(47781) + KXCleanDetail(error.Message()));
    }
    // Outside the part of the area the scroll box shows, the copy goes to the visible top-left
    // corner, on the grid.
    int dx, dy;
    // At least 1, because the grid size is a divisor below.
    const int grid = std::max(1, Designer->GridSize);
    const QRect visible = visibleRegion().boundingRect();
    if (visible.contains(mouse)) {
        // With the mouse at 300 and the block's left edge at 120, every object moves by 180, which
        // keeps their distances to each other.
        dx = mouse.x() - minX;
        dy = mouse.y() - minY;
    } else {
        // The integer division rounds down to a grid line: a visible left edge of 103 on a grid of
        // 8 gives 96.
        dx = grid * (std::max(0, visible.left()) / grid) - minX;
        dy = grid * (std::max(0, visible.top()) / grid) - minY;
    }
    // The block moves by whole grid steps, so that objects laid on the grid stay on it.
    SnapToGrid(dx, dy);
    UnselectAll();
    const bool dialogPage = dynamic_cast<TKXDialogPage*>(page) != nullptr;
    bool bandPasted = false;
    // Goes back to the first record, just behind the four bytes of the count.
    stream.SetPosition(4);
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<TKXView> view = KXReadObjectRecord(stream);
        const bool dialogComponent = dynamic_cast<TKXDialogComponent*>(view.get()) != nullptr;
        const auto* band = dynamic_cast<TKXCustomBandView*>(view.get());
        // Dialog components go only onto dialog pages and other objects only onto other pages;
        // sub-reports are not pasted at all. The record has been read in full by now, so skipping
        // it leaves the stream at the next one.
        if (view->TypeCode == kxtcSubReport || dialogComponent != dialogPage) continue;
        if (band && !RepeatableBand(band->BandType) && Designer->HasBandOfType(band->BandType)) continue;
        // Looked up before the object joins the page, as afterwards the search could find the
        // object itself.
        const bool nameTaken = Designer->Report->FindObject(view->Name()) != nullptr;
        TKXView* pasted = view.release();
        pasted->SetParentPage(page);
        if (nameTaken) pasted->CreateUniqueName(page->ViewReport());
        pasted->Selected = true;
        ++Designer->SelNum;
        // The offset is in zoomed pixels, as the corner was, so it is added to zoomed coordinates.
        pasted->SetZoomedCoord(kxciLeft, pasted->GetZoomedCoord(kxciLeft) + dx);
        pasted->SetZoomedCoord(kxciTop, pasted->GetZoomedCoord(kxciTop) + dy);
        Designer->AssignObjectId(pasted);
        bandPasted = bandPasted || band;
    }
    if (Designer->AutoChangeBandPos && bandPasted) page->ArrangeBands();
    Designer->SelectionChanged(true);
    Designer->SortObjects();
    GetMultipleSelection();
    RedrawRegion();
    Designer->RedrawWorkSpace();
    Designer->SetModified(true);
    Designer->AddUndoAction(0);
}
