#pragma once
// The engine's measuring canvas: one process-wide canvas on a small image at 96 pixels per inch,
// where text is laid out before it is drawn on any device, so that lines break the same on the
// screen, the printer and in every export.
class TCanvas;

// Created on first use (a QGuiApplication must exist); its font and character extra are
// whatever the last user left, so each user sets what it measures with.
TCanvas& ScreenMeasureCanvas();
// Frees the canvas; the next use makes a new one. Called when the engine stops.
void FreeScreenMeasureCanvas();
