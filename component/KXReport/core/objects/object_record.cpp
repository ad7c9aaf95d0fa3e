/*
 * Turns one design object into a self-contained record and back. Writing puts the type code and
 * class name ahead of the view's own data; reading takes that head first, has the factory build
 * the class it names, and lets the new view load the rest. The stored geometry is clamped by a
 * separate call, which KXReadObjectRecord does not make.
 */
#include "core/objects/object_record.h"

#include "core/base/load_damage.h"
#include "core/base/object_factory.h"
#include "core/base/stream_io.h"
#include "core/objects/view.h"
#include "platform/rtl/rtl_texts.h"

void KXWriteObjectRecord(TStream& stream, TKXView& view) {
    KXWriteByte(stream, view.TypeCode);
    KXWriteString(stream, view.ClassInfo().Name);
    view.PreparedForm = false;
    view.SaveToStream(stream);
}

std::pair<uint8_t, AnsiString> KXReadObjectRecordHead(TStream& stream) {
    KXRequireBytes(stream, 3);
    const uint8_t typeCode = KXReadByte(stream);
    return {typeCode, KXReadString(stream)};
}

std::unique_ptr<TKXView> KXCreateView(uint8_t typeCode, const AnsiString& className) {
    std::unique_ptr<TKXCustomView> created = KXCreateObject(typeCode, className);
    // `created` keeps ownership until the cast has succeeded, so an object that is no TKXView is
    // freed when the exception leaves.
    auto* view = dynamic_cast<TKXView*>(created.get());
    if (!view) throw EReadError(KXRtlText(rtltext::StreamRead));
    created.release();
    return std::unique_ptr<TKXView>(view);
}

std::unique_ptr<TKXView> KXReadObjectRecord(TStream& stream) {
    const auto [typeCode, className] = KXReadObjectRecordHead(stream);
    std::unique_ptr<TKXView> view = KXCreateView(typeCode, className);
    view->AutoName = false;
    view->PreparedForm = false;
    view->LoadFromStream(stream);
    return view;
}

void KXBoundStoredGeometry(TKXView& view) {
    // A view without a name is reported under its class name.
    const AnsiString owner = view.Name().empty() ? AnsiString(view.ClassInfo().Name) : view.Name();
    const auto bound = [&](int32_t& length) {
        length = KXBoundStored(length, -KXMaxDesignLength, KXMaxDesignLength, owner);
    };
    for (int32_t* length : {&view.mmLeft, &view.mmTop, &view.mmWidth, &view.mmHeight, &view.mmGapLeft, &view.mmGapTop})
        bound(*length);
    for (int i = 0; i < 4; ++i)
        bound(view.Frame(i).mmWidth);
    bound(view.ShadowStyle().mmWidth);
}
