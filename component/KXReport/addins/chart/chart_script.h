#pragma once
// The script unit "TeeChart": the chart and series classes, their methods and the chart
// constants. Declaring it again on the same adapter replaces the entries and keeps the unit
// usable.
namespace script {
class Adapter;
}

void KXRegisterChartScriptAdapter(script::Adapter& adapter);
