// The measurement rule shared by live recording and replay: a period in microseconds
// becomes a frequency, a value within 1 Hz of the one decoded before it is drawn.
#pragma once

#include <string>

struct RecorderState;

// Converts the value text to a period and that to Hz: 1 / (n x 0.000001), the product
// formed in extended precision. Raises the conversion error for a text that is no
// integer and "Gleitkommadivision durch Null" for a period of 0.
double PeriodToFrequency(const std::string& valueText);

// True when `frequency` lies strictly within 1 Hz of `previous`.
bool WithinGate(double frequency, double previous);

// Gate and draw `s.Frequency` at `x`: an accepted value moves the pen (after PenUp) or
// draws a line to it on the chart. Returns whether it was accepted.
bool GateAndDraw(RecorderState& s, double x);

// The whole step: decode into s.Frequency, gate and draw at `x`, then remember the value
// in s.PrevFrequency. On a conversion or division error nothing changes.
bool DecodeAndPlot(RecorderState& s, const std::string& valueText, double x);
