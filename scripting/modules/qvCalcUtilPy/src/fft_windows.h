#pragma once

// The FFT windows of the spectrum methods, chosen by name, built at a length
// len inside a power-of-two transform of S points, and their coherent gain
// and equivalent noise bandwidth.
#include <cstddef>
#include <span>

// The smallest power of two at least n; 1 for n below 2.
size_t PowerOfTwoAtLeast(size_t n);

// Writes the window of name into w (its length is the window's length):
// point i at x = i - h, h = len/2, the period starting at point 0. Names are
// compared exactly; an unknown name gives the rectangular window.
// nyquistRollOff is the roll-off of "nyquistfigure" (clamped into 0..1, NaN
// as 0).
void FillNamedWindow(const char* name, double nyquistRollOff, std::span<double> w);

struct WindowGain {
  double coherentGain;  // sum(w) / S
  double enbw;          // S sum(w^2) / (sum w)^2, in bins of S
};

// The gain of the window values w in a transform of S points; 0 and 0 when
// the values sum to 0 (an empty window among them).
WindowGain GainOf(std::span<const double> w, size_t S);
