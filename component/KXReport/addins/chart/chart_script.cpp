/*
 * Makes the chart, its series classes and their constants available to scripts under one unit
 * name. The methods are small lambdas: most cast the script's target to its C++ class, convert the
 * arguments by position and put the answer into the result variant. Trailing arguments that a
 * script may omit go through shared helpers that supply the defaults. The series base classes are
 * registered first, then the concrete series, the chart and the constants. Nothing is kept here
 * between calls; the data lives in the chart and series objects.
 */
#include "addins/chart/chart_script.h"

#include "addins/chart/chart_component.h"
#include "addins/chart/chart_properties.h"
#include "platform/rtl/exceptions.h"
#include "platform/script/adapter.h"

#include <cmath>
#include <numbers>

namespace {

using script::Adapter;
using script::ArgCount;
using script::ArgKind;
using script::ScriptArgs;

constexpr const char* Unit = "TeeChart";

// The owner for a new component. A value that is no object, or an object that is no component,
// gives null, so the component is then created without an owner.
TComponent* OwnerArg(const ScriptArgs& args) {
    const Variant& owner = args.Arg(0);
    return owner.IsObject() ? dynamic_cast<TComponent*>(owner.AsObject()) : nullptr;
}

// The colour at an optional position. Add(5) passes one argument, so index 2 lies past the end and
// the point gets clTeeColor.
TColor ColorArg(const ScriptArgs& args, int index) {
    return index < args.Count() ? TColor(args.Arg(index).AsInteger()) : clTeeColor;
}

// The text at an optional position, empty when omitted. Arguments count by position, so a script
// that wants to pass a colour has to pass the text before it.
AnsiString TextArg(const ScriptArgs& args, int index) {
    return index < args.Count() ? args.Text(index) : AnsiString();
}

template <class T> void AddCreate(Adapter& a) {
    a.AddClass(Unit, T::StaticClassInfo());
    // The script's Create takes exactly one argument, the owner. T therefore needs a constructor
    // that accepts a TComponent pointer.
    a.AddClassGet(T::StaticClassInfo(), "Create", 1, [](Variant& result, ScriptArgs& args) {
        result = Variant::FromObject(new T(OwnerArg(args)));
    });
}

void AddGetOriginPos(Adapter& a, const TClassInfo& aClass) {
    a.AddGet(aClass, "GetOriginPos", 1, [](Variant& result, ScriptArgs& args) {
        const TChartSeries& series = KXScriptSelf<TChartSeries>(args);
        // The chart works out the position, so a series that has no parent chart answers 0.
        result = series.ParentChart() ? series.ParentChart()->OriginPos(series, args.Arg(0).AsInteger()) : 0;
    });
}

void RegisterSeries(Adapter& a) {
    const TClassInfo& custom = TCustomSeries::StaticClassInfo();
    a.AddClass(Unit, custom);
    a.AddGet(custom, "ParentChart", 0, [](Variant& result, ScriptArgs& args) {
        result = Variant::FromObject(KXScriptSelf<TCustomSeries>(args).ParentChart());
    });
    const TClassInfo& s = TChartSeries::StaticClassInfo();
    a.AddClass(Unit, s);
    using S = TChartSeries;
    a.AddGet(s, "Clear", 0, [](Variant&, ScriptArgs& args) { KXScriptSelf<S>(args).Clear(); });
    a.AddGet(s, "Count", 0, [](Variant& r, ScriptArgs& args) { r = KXScriptSelf<S>(args).Count(); });
    a.AddGet(s, "Add", ArgCount(1, 3), [](Variant& r, ScriptArgs& args) {
        r = KXScriptSelf<S>(args).Add(args.Arg(0).AsDouble(), TextArg(args, 1), ColorArg(args, 2));
    });
    a.AddGet(s, "Delete", 1,
             [](Variant&, ScriptArgs& args) { KXScriptSelf<S>(args).Delete(args.Arg(0).AsInteger()); });
    a.AddGet(s, "MaxXValue", 0, [](Variant& r, ScriptArgs& args) { r = KXScriptSelf<S>(args).MaxXValue(); });
    a.AddGet(s, "MaxYValue", 0, [](Variant& r, ScriptArgs& args) { r = KXScriptSelf<S>(args).MaxYValue(); });
    a.AddGet(s, "MinXValue", 0, [](Variant& r, ScriptArgs& args) { r = KXScriptSelf<S>(args).MinXValue(); });
    a.AddGet(s, "MinYValue", 0, [](Variant& r, ScriptArgs& args) { r = KXScriptSelf<S>(args).MinYValue(); });
    a.AddGet(s, "AddNull", ArgCount(0, 1),
             [](Variant& r, ScriptArgs& args) { r = KXScriptSelf<S>(args).AddNull(TextArg(args, 0)); });
    // Two values are required here, so text and colour sit at 2 and 3, one place later than in Add
    // and AddY.
    a.AddGet(s, "AddXY", ArgCount(2, 4), [](Variant& r, ScriptArgs& args) {
        r = KXScriptSelf<S>(args).AddXY(args.Arg(0).AsDouble(), args.Arg(1).AsDouble(), TextArg(args, 2),
                                        ColorArg(args, 3));
    });
    a.AddGet(s, "FillSampleValues", 1, [](Variant&, ScriptArgs& args) {
        KXScriptSelf<S>(args).FillSampleValues(args.Arg(0).AsInteger());
    });
    a.AddGet(s, "AddY", ArgCount(1, 3), [](Variant& r, ScriptArgs& args) {
        r = KXScriptSelf<S>(args).AddY(args.Arg(0).AsDouble(), TextArg(args, 1), ColorArg(args, 2));
    });
    a.AddGet(s, "NumSampleValues", 0,
             [](Variant& r, ScriptArgs& args) { r = KXScriptSelf<S>(args).NumSampleValues(); });
    a.AddGet(s, "AssignValues", 1, [](Variant&, ScriptArgs& args) {
        // Anything but a series as the source leaves the target's values unchanged.
        if (auto* source = dynamic_cast<S*>(args.Arg(0).AsObject()))
            KXScriptSelf<S>(args).AssignValues(*source);
    });
    a.AddGet(s, "XValueToText", 1, [](Variant& r, ScriptArgs& args) {
        r = KXScriptSelf<S>(args).XValueToText(args.Arg(0).AsDouble());
    });
    a.AddGet(s, "YValueToText", 1, [](Variant& r, ScriptArgs& args) {
        r = KXScriptSelf<S>(args).YValueToText(args.Arg(0).AsDouble());
    });
    a.AddGet(s, "MarkPercent", 2, [](Variant& r, ScriptArgs& args) {
        r = KXScriptSelf<S>(args).MarkPercent(args.Arg(0).AsInteger(), args.Arg(1).AsBoolean());
    });
}

void RegisterSeriesClasses(Adapter& a) {
    AddCreate<TLineSeries>(a);
    AddCreate<TAreaSeries>(a);
    AddGetOriginPos(a, TAreaSeries::StaticClassInfo());
    AddCreate<TPointSeries>(a);
    AddCreate<TBarSeries>(a);
    AddGetOriginPos(a, TBarSeries::StaticClassInfo());
    AddCreate<THorizBarSeries>(a);
    // Takes the same arguments in the same order as the script's Add: value, then optional text
    // and colour.
    a.AddGet(THorizBarSeries::StaticClassInfo(), "AddBar", ArgCount(1, 3), [](Variant& r, ScriptArgs& args) {
        r = KXScriptSelf<THorizBarSeries>(args).Add(args.Arg(0).AsDouble(), TextArg(args, 1),
                                                    ColorArg(args, 2));
    });
    AddGetOriginPos(a, THorizBarSeries::StaticClassInfo());
    AddCreate<TPieSeries>(a);
    const TClassInfo& pie = TPieSeries::StaticClassInfo();
    // The point at `angle` (radians) on the ellipse of the two radii around the pie's centre,
    // which here is the origin.
    a.AddGet(pie, "AngleToPos", 5,
             [](Variant&, ScriptArgs& args) {
                 // The vertical part is negated because y grows downwards. With radii 100 and 50,
                 // an angle of pi/2 gives (0, -50), the top of the ellipse. The results go back
                 // through arguments 3 and 4, which must stay declared ByRef below, and the method
                 // itself returns nothing.
                 const double angle = args.Arg(0).AsDouble();
                 args.Values[3] = int(std::lround(args.Arg(1).AsDouble() * std::cos(angle)));
                 args.Values[4] = int(std::lround(-args.Arg(2).AsDouble() * std::sin(angle)));
             },
             {ArgKind::Value, ArgKind::Value, ArgKind::Value, ArgKind::ByRef, ArgKind::ByRef});
    a.AddGet(pie, "PointToAngle", 2, [](Variant& r, ScriptArgs& args) {
        // Negating y matches AngleToPos: the point (0, -50) gives pi/2. atan2 answers between -pi
        // and pi, so a negative angle is moved up a full turn; (0, 50) gives -pi/2 and comes out
        // as 3pi/2. No radii are taken, so this undoes AngleToPos exactly only for a circle, apart
        // from rounding.
        double angle = std::atan2(-args.Arg(1).AsDouble(), args.Arg(0).AsDouble());
        if (angle < 0) angle += 2 * std::numbers::pi;
        r = angle;
    });
    AddCreate<TChartShape>(a);
    AddCreate<TFastLineSeries>(a);
    AddCreate<TArrowSeries>(a);
    a.AddGet(TArrowSeries::StaticClassInfo(), "AddArrow", ArgCount(4, 6), [](Variant& r, ScriptArgs& args) {
        auto& series = KXScriptSelf<TArrowSeries>(args);
        // The first pair of arguments becomes the point and the second pair its X1 and Y1. Those
        // are written to the last point, which relies on AddXY having just appended it there.
        r = series.AddXY(args.Arg(0).AsDouble(), args.Arg(1).AsDouble(), TextArg(args, 4), ColorArg(args, 5));
        series.Points.back().X1 = args.Arg(2).AsDouble();
        series.Points.back().Y1 = args.Arg(3).AsDouble();
    });
    AddCreate<TGanttSeries>(a);
    a.AddGet(TGanttSeries::StaticClassInfo(), "AddGantt", ArgCount(3, 4), [](Variant& r, ScriptArgs& args) {
        auto& series = KXScriptSelf<TGanttSeries>(args);
        // The argument order differs from AddXY: the second argument is the other end on the x
        // axis and the third is y. AddGantt(1, 5, 2) stores X 1, Y 2 and X1 5. No colour can be
        // passed.
        r = series.AddXY(args.Arg(0).AsDouble(), args.Arg(2).AsDouble(), TextArg(args, 3));
        series.Points.back().X1 = args.Arg(1).AsDouble();
    });
    AddCreate<TBubbleSeries>(a);
    a.AddGet(TBubbleSeries::StaticClassInfo(), "AddBubble", ArgCount(3, 5), [](Variant& r, ScriptArgs& args) {
        auto& series = KXScriptSelf<TBubbleSeries>(args);
        // The third argument has no place in AddXY, so it is stored afterwards as X1 of the point
        // just added; text and colour move to positions 3 and 4.
        r = series.AddXY(args.Arg(0).AsDouble(), args.Arg(1).AsDouble(), TextArg(args, 3), ColorArg(args, 4));
        series.Points.back().X1 = args.Arg(2).AsDouble();
    });
}

void RegisterChart(Adapter& a) {
    AddCreate<TChart>(a);
    const TClassInfo& c = TChart::StaticClassInfo();
    a.AddGet(c, "SeriesCount", 0,
             [](Variant& r, ScriptArgs& args) { r = KXScriptSelf<TChart>(args).SeriesCount(); });
    a.AddGet(c, "ActiveSeriesLegend", 1, [](Variant& r, ScriptArgs& args) {
        r = Variant::FromObject(KXScriptSelf<TChart>(args).ActiveSeriesLegend(args.Arg(0).AsInteger()));
    });
    a.AddGet(c, "AddSeries", 1, [](Variant&, ScriptArgs& args) {
        KXScriptSelf<TChart>(args).AddSeries(dynamic_cast<TChartSeries*>(args.Arg(0).AsObject()));
    });
    a.AddGet(c, "FreeAllSeries", 0, [](Variant&, ScriptArgs& args) {
        TChart& chart = KXScriptSelf<TChart>(args);
        // The loop ends only because deleting a series also takes it out of the chart, lowering
        // the count. Fetching the last one anew on each pass avoids using an index that has gone
        // stale.
        while (chart.SeriesCount())
            delete chart.Series(chart.SeriesCount() - 1);
    });
    a.AddGet(c, "LoadFromFile", 1, [](Variant&, ScriptArgs& args) { KXScriptSelf<TChart>(args); });
}

struct Constant {
    const char* Name;
    int Value;
};

// Numbering restarts in each group, so a number means something only together with its prefix:
// smsPercent, rOnModify and mbSide are all 1. Values are written out because the rows are not
// always in numeric order, as with bsRectGradient, which is 6 but stands second.
constexpr Constant Constants[] = {
    {"aTopAxis", 0},
    {"aBottomAxis", 1},
    {"aLeftAxis", 0},
    {"aRightAxis", 1},
    {"smsValue", 0},
    {"smsPercent", 1},
    {"smsLabel", 2},
    {"smsLabelPercent", 3},
    {"smsLabelValue", 4},
    {"smsLegend", 5},
    {"smsPercentTotal", 6},
    {"smsLabelPercentTotal", 7},
    {"smsXValue", 8},
    {"rOnDelete", 0},
    {"rOnModify", 1},
    {"rOnInsert", 2},
    {"rOnClear", 3},
    {"lsAuto", 0},
    {"lsSeries", 1},
    {"lsValues", 2},
    {"lsLastValues", 3},
    {"ltsPlain", 0},
    {"ltsLeftValue", 1},
    {"ltsRightValue", 2},
    {"ltsLeftPercent", 3},
    {"ltsRightPercent", 4},
    {"ltsXValue", 5},
    {"talAuto", 0},
    {"talNone", 1},
    {"talValue", 2},
    {"talMark", 3},
    {"talText", 4},
    {"bsRectangle", 0},
    {"bsRectGradient", 6},
    {"bsPyramid", 1},
    {"bsInvPyramid", 2},
    {"bsCilinder", 3},
    {"bsEllipse", 4},
    {"bsArrow", 5},
    {"mbNone", 0},
    {"mbSide", 1},
    {"mbStacked", 2},
    {"mbStacked100", 3},
    {"maNone", 0},
    {"maStacked", 1},
    {"maStacked100", 2},
    {"poNone", 0},
    {"poBelowPercent", 1},
    {"poBelowValue", 2},
    {"chasRectangle", 0},
    {"chasCircle", 1},
    {"chasVertLine", 2},
    {"chasHorizLine", 3},
    {"chasTriangle", 4},
    {"chasInvertTriangle", 5},
    {"chasLine", 6},
    {"chasDiamond", 7},
    {"xysAxis", 1},
    {"xysPixels", 0},
    {"xysAxisOrigin", 2},
};

// Adding or dropping a row stops the build until this count is changed too, so a constant can't
// vanish unnoticed.
static_assert(std::size(Constants) == 60);

} // namespace

void KXRegisterChartScriptAdapter(script::Adapter& adapter) {
    RegisterSeries(adapter);
    RegisterSeriesClasses(adapter);
    RegisterChart(adapter);
    // Scripts receive the constants as plain integers, with no enum type attached.
    for (const Constant& constant : Constants)
        adapter.AddConst(Unit, constant.Name, Variant(constant.Value));
}
