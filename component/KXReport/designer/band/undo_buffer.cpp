#include "designer/band/undo_buffer.h"

#include "core/base/object_factory.h"
#include "core/base/stream_io.h"
#include "core/objects/view.h"

#include <algorithm>

void TKXUndoBuffer::Add(TKXUndoRec step) {
    if (FCount == Depth) {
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

std::unique_ptr<TMemoryStream> KXWriteUndoObjects(const std::vector<TKXView*>& objects) {
    auto stream = std::make_unique<TMemoryStream>();
    KXWriteInteger(*stream, int32_t(objects.size()));
    for (TKXView* view : objects) {
        view->PreparedForm = false;
        KXWriteByte(*stream, view->TypeCode);
        KXWriteString(*stream, view->ClassInfo().Name);
        view->SaveToStream(*stream);
    }
    return stream;
}

std::unique_ptr<TKXView> KXReadUndoObject(TStream& stream) {
    const uint8_t typeCode = KXReadByte(stream);
    const AnsiString className = KXReadString(stream);
    std::unique_ptr<TKXCustomView> created = KXCreateObject(typeCode, className);
    auto* view = dynamic_cast<TKXView*>(created.get());
    if (!view) throw EReadError("Stream read error");
    created.release();
    std::unique_ptr<TKXView> object(view);
    object->AutoName = false;
    object->PreparedForm = false;
    object->LoadFromStream(stream);
    return object;
}

void KXReadUndoObjectInto(TStream& stream, TKXView& view) {
    KXReadByte(stream);
    KXReadString(stream);
    view.PreparedForm = false;
    view.LoadFromStream(stream);
}
