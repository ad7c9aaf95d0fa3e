/*
 * Templates that give both chart objects one set of property entries and one script method for
 * copying a chart in. The script method finds its target through a checked cast, so a target of
 * the wrong class ends in an exception instead of a bad access. The property entries are written
 * against the base report view and cast down to the concrete view where a member belongs to it.
 */
#pragma once
// What the two chart objects share in their property tables and script classes.
#include "addins/chart/chart_component.h"
#include "addins/ole/ole_view.h"
#include "core/objects/common_properties.h"
#include "platform/rtl/exceptions.h"
#include "platform/script/adapter.h"
#include "platform/rtl/rtl_texts.h"

// The object a script member is called on.
template <class T> T& KXScriptSelf(const script::ScriptArgs& args) {
    auto* object = dynamic_cast<T*>(args.Object());
    // A null object fails the cast too, so callers can use the reference without a null test.
    if (!object) throw EInvalidCast(KXRtlText(rtltext::InvalidCast));
    return *object;
}

// The script method "AssignChart" (one argument, a chart).
template <class View> void KXAddAssignChartMethod(script::Adapter& a) {
    a.AddGet(View::StaticClassInfo(), "AssignChart", 1, [](Variant&, script::ScriptArgs& args) {
        // An argument that is null or no chart makes the call do nothing, and the target is then
        // not checked either.
        if (auto* chart = dynamic_cast<TChart*>(args.Arg(0).AsObject()))
            KXScriptSelf<View>(args).AssignChart(*chart);
    });
}

template <class View> void KXAddChartProperties(PropertyTableBuilder<TKXReportView>& b) {
    using V = TKXReportView;
    static const TTypeInfo printType = EnumTypeInfo("TKXPrintMethodType", {"kxptMetafile", "kxptBitmap"});
    // Getters receive a const view while the accessors here work on a plain View, hence the
    // const_cast. The reference cast throws std::bad_cast if the table is used on an object of
    // another class.
    auto self = [](const V& v) -> View& { return dynamic_cast<View&>(const_cast<V&>(v)); };
    // Only the low bit is stored, which keeps the value within the two names: 2 becomes 0 and 3
    // becomes 1.
    b.Property(
        "PrintType", printType, [self](const V& v) { return self(v).PrintType; },
        [self](V& v, TKXPrintMethodType x) { self(v).PrintType = TKXPrintMethodType(x & 1); });
    b.Property(
        "UseChartSetting", TypeInfo::Boolean(), [self](const V& v) { return self(v).GetUseChartSetting(); },
        [self](V& v, bool x) { self(v).SetUseChartSetting(x); });
    b.Object(
        "Memo", [](V& v) { return static_cast<TStrings*>(&v.Memo()); },
        [](V& v, TStrings* lines) {
            // A null list leaves the memo as it was; it does not clear it.
            if (lines) v.SetMemo(*lines);
        });
    b.Property(
        "ChartDim3D", TypeInfo::Boolean(), [self](const V& v) { return self(v).ChartDim3D; },
        [self](V& v, bool x) { self(v).ChartDim3D = x; });
    b.Property(
        "ChartShowLegend", TypeInfo::Boolean(), [self](const V& v) { return self(v).ChartShowLegend; },
        [self](V& v, bool x) { self(v).ChartShowLegend = x; });
    b.Property(
        "ChartShowAxis", TypeInfo::Boolean(), [self](const V& v) { return self(v).ChartShowAxis; },
        [self](V& v, bool x) { self(v).ChartShowAxis = x; });
    b.Property(
        "DirectDraw", TypeInfo::Boolean(), [self](const V& v) { return self(v).GetDirectDraw(); },
        [self](V& v, bool x) { self(v).SetDirectDraw(x); });
    KXAddCommonProperties(b, {"ReprintOnOverFlow", "ShiftWith", "BandAlign", "LeftFrame", "RightFrame",
                              "TopFrame", "BottomFrame", "FillColor", "OnPreviewClick", "OnPreviewClickUrl"});
}
