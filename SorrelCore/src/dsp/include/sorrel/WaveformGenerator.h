#pragma once

#include "sorrel/SorrelApi.h"
#include "sorrel/VecReal32.h"

namespace Sorrel {

class UnitTestRecorder;

// Continuous-time pulses evaluated at the times t (seconds); out takes t's
// length and may be the same vector as t.
class SORREL_API WaveformGenerator {
 public:
  // S(pi x) cos(pi a x) / (1 - (2 a x)^2), x = t / symbolPeriod; 1 at t = 0.
  static void RaisedCosinePulse(VecReal32& out, float rollOff, float symbolPeriod, const VecReal32& t);
  // Root raised cosine of unit energy per symbol; sqrt(1/T) (1 - a + 4a/pi)
  // at t = 0.
  static void RootRaisedCosinePulse(VecReal32& out, float rollOff, float symbolPeriod, const VecReal32& t);
  // Unit-area Gaussian of 3-dB bandwidth B:
  // B sqrt(2 pi / ln 2) exp(-2 pi^2 B^2 t^2 / ln 2).
  static void GaussianPulse(VecReal32& out, float bandwidth, const VecReal32& t);
  // Ideal low pass of cut-off B: 2B S(2 pi B t).
  static void SincPulse(VecReal32& out, float bandwidth, const VecReal32& t);

  static bool UnitTest(UnitTestRecorder& recorder);  // records nothing
};

}  // namespace Sorrel
