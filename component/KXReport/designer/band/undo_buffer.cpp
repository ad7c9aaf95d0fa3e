/*
 * Keeps the undo steps packed in slots 0 to FCount - 1, oldest first, and streams view records to
 * and from the data those steps hold.
 */
#include "designer/band/undo_buffer.h"

#include "core/base/stream_io.h"
#include "core/objects/object_record.h"
#include "core/objects/view.h"

#include <algorithm>

void TKXUndoBuffer::Add(TKXUndoRec step) {
    if (FCount == Depth) {
        // Slot 0, the oldest step, is overwritten; the last slot is left moved-from and takes the
        // new step below.
        std::move(FSteps.begin() + 1, FSteps.end(), FSteps.begin());
        --FCount;
    }
    FSteps[size_t(FCount++)] = std::move(step);
}

void TKXUndoBuffer::DropNewest() {
    if (FCount > 0) FSteps[size_t(--FCount)] = TKXUndoRec();
}

void TKXUndoBuffer::Clear() {
    while (FCount > 0)
        DropNewest();
}

void TKXUndoBuffer::ShiftPages(int from, int by) {
    for (int i = 0; i < FCount; ++i)
        if (FSteps[size_t(i)].Page >= from) FSteps[size_t(i)].Page += by;
}

void TKXUndoBuffer::ParkPage(int page) {
    // Page 3 is stored as -5, and -2 - (-5) gives 3 again. ShiftPages with a `from` of 0 or more
    // passes over parked steps, so UnparkPage needs the number that was parked.
    for (int i = 0; i < FCount; ++i)
        if (FSteps[size_t(i)].Page == page) FSteps[size_t(i)].Page = -2 - page;
}

void TKXUndoBuffer::UnparkPage(int page) {
    for (int i = 0; i < FCount; ++i)
        if (FSteps[size_t(i)].Page == -2 - page) FSteps[size_t(i)].Page = page;
}

std::unique_ptr<TMemoryStream> KXWriteUndoObjects(const std::vector<TKXView*>& objects) {
    auto stream = std::make_unique<TMemoryStream>();
    KXWriteInteger(*stream, int32_t(objects.size()));
    for (TKXView* view : objects)
        KXWriteObjectRecord(*stream, *view);
    return stream;
}

void KXReadUndoObjectInto(TStream& stream, TKXView& view) {
    KXReadObjectRecordHead(stream);
    view.PreparedForm = false;
    view.LoadFromStream(stream);
}
