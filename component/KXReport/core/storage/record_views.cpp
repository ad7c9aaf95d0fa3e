#include "core/storage/record_views.h"

#include "core/base/object_factory.h"
#include "core/base/stream_io.h"
#include "core/objects/object_record.h"
#include "core/objects/report_view.h"
#include "platform/rtl/streams.h"

namespace {

// The place of a type code's object; -1 for the codes that get an object per record.
int KindOf(uint8_t typeCode) {
    switch (typeCode) {
    case kxtcMemo:
        return 0;
    case kxtcCalcMemo:
        return 1;
    case kxtcShape:
        return 2;
    default:
        return -1;
    }
}

// The version word that starts the common record, without moving the stream.
bool CurrentVersion(TStream& stream) {
    const int64_t position = stream.Position();
    if (stream.Size() - position < 2) return false;
    const uint16_t version = KXReadWord(stream);
    stream.SetPosition(position);
    return version == KXViewRecordVersion;
}

} // namespace

TKXRecordViews::TKXRecordViews() = default;

TKXRecordViews::~TKXRecordViews() = default;

TKXView* TKXRecordViews::Take(uint8_t typeCode, TStream& stream) {
    const int kind = KindOf(typeCode);
    if (kind < 0 || !CurrentVersion(stream)) return nullptr;
    std::unique_ptr<TKXView>& view = FViews[size_t(kind)];
    if (!view) {
        view = KXCreateView(typeCode, {});
        view->AutoName = false;
    }
    return view.get();
}

void TKXRecordViews::Drop(uint8_t typeCode) {
    if (const int kind = KindOf(typeCode); kind >= 0) FViews[size_t(kind)].reset();
}

void TKXRecordViews::Clear() {
    for (std::unique_ptr<TKXView>& view : FViews)
        view.reset();
}
