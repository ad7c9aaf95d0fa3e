#pragma once
// The data components' start: the dataset wrappers' script unit, then the ADO and the
// remote-data back ends, each with its palette group, inspector editors and script unit.
// Called once, after the engine's own start; the registries are emptied by the engine's stop.
void KXRegisterDataComponents();
