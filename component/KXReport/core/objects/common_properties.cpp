/*
 * Turns property names into entries of a class's property table. KXAddCommonProperties looks up
 * each requested name in one shared map of adder functions, and the function it finds describes
 * the property to the builder it was given. The map and the type descriptors are function-local
 * statics, so they are built on first use and are then shared by each class that asks.
 */
#include "core/objects/common_properties.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_texts.h"

#include <functional>
#include <map>
#include <string>

namespace {

using Builder = PropertyTableBuilder<TKXReportView>;
using V = TKXReportView;

// Handed out by reference, so the descriptor has to outlive this call; the static keeps it for the
// rest of the program.
const TTypeInfo& BandAlignType() {
    static const TTypeInfo info = EnumTypeInfo(
        "TKXBandAlign", {"kxbaNone", "kxbaLeft", "kxbaRight", "kxbaBottom", "kxbaTop", "kxbaCenter"});
    return info;
}

// The index is captured by value because the accessor runs after this call has returned.
void Frame(Builder& b, const char* name, int index) {
    b.Object(name, [index](const V& v) { return &v.Frame(index); });
}

// Publishes one bit of the Flags word as a Boolean. Writing leaves the other bits as they were:
// with Flags 5 and bit 4, false gives 1 and true gives 5 again.
void Flag(Builder& b, const char* name, uint32_t bit) {
    b.Property(
        name, TypeInfo::Boolean(), [bit](const V& v) { return v.GetFlag(bit); },
        [bit](V& v, bool x) { v.Flags = x ? v.Flags | bit : v.Flags & ~bit; });
}

// The key is what callers ask for, the string inside the function is the name that gets published;
// change both together.
const std::map<std::string, std::function<void(Builder&)>>& Adders() {
    static const std::map<std::string, std::function<void(Builder&)>> adders = {
        {"ReprintOnOverFlow", [](Builder& b) { Flag(b, "ReprintOnOverFlow", kxflReprintOnOverFlow); }},
        {"ParentHeight", [](Builder& b) { Flag(b, "ParentHeight", kxflParentHeight); }},
        {"ParentWidth", [](Builder& b) { Flag(b, "ParentWidth", kxflParentWidth); }},
        {"ShiftWith",
         [](Builder& b) { b.Property("ShiftWith", TypeInfo::String(), &V::ShiftWith, &V::SetShiftWith); }},
        {"StretchWith",
         [](Builder& b) {
             b.Property("StretchWith", TypeInfo::String(), &V::StretchWith, &V::SetStretchWith);
         }},
        {"BandAlign",
         [](Builder& b) { b.Property("BandAlign", BandAlignType(), &V::BandAlign, &V::BandAlign); }},
        {"FillColor",
         [](Builder& b) {
             // Reads take the field directly, while writes go through SetFillColor so that the
             // setter's own work is not bypassed.
             b.Property(
                 "FillColor", TypeInfo::TColor(), [](const V& v) { return v.FillColor; },
                 [](V& v, TColor c) { v.SetFillColor(c); });
         }},
        {"LeftFrame", [](Builder& b) { Frame(b, "LeftFrame", 0); }},
        {"TopFrame", [](Builder& b) { Frame(b, "TopFrame", 1); }},
        {"RightFrame", [](Builder& b) { Frame(b, "RightFrame", 2); }},
        {"BottomFrame", [](Builder& b) { Frame(b, "BottomFrame", 3); }},
        {"ShadowStyle",
         [](Builder& b) { b.Object("ShadowStyle", [](const V& v) { return &v.ShadowStyle(); }); }},
        {"ExpressionDelimiters",
         [](Builder& b) {
             b.Property("ExpressionDelimiters", TypeInfo::String(), &V::ExpressionDelimiters,
                        &V::ExpressionDelimiters);
         }},
        {"Url", [](Builder& b) { b.Property("Url", TypeInfo::String(), &V::Url, &V::SetUrl); }},
        {"OnPreviewClick",
         [](Builder& b) {
             b.Event("OnPreviewClick", KXPreviewClickType(), &V::OnPreviewClick, &V::OnPreviewClick);
         }},
        {"OnPreviewClickUrl",
         [](Builder& b) {
             b.Event("OnPreviewClickUrl", TypeInfo::TNotifyEvent(), &V::OnPreviewClickUrl,
                     &V::OnPreviewClickUrl);
         }},
    };
    return adders;
}

} // namespace

// Names are added in the order given and must match a key exactly, case included. An unknown name
// raises only when its turn comes, so the names before it are already in the builder by then.
void KXAddCommonProperties(Builder& builder, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const auto it = Adders().find(name);
        if (it == Adders().end()) throw EPropertyError(KXRtlText(rtltext::PropertyMissing, {name}));
        it->second(builder);
    }
}

// Modified is the one parameter marked pfVar: it is passed by reference, so a handler can hand a
// result back through it.
const TTypeInfo& KXPreviewClickType() {
    static const TTypeInfo info =
        MethodTypeInfo("TKXPreviewClickEvent", {{0, "Sender", "TObject"},
                                                {0, "Button", "TMouseButton"},
                                                {0, "Shift", "TShiftState"},
                                                {SetMember(pfVar), "Modified", "Boolean"}});
    return info;
}
