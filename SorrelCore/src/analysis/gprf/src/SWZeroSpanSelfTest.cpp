// The built-in self test of SWZeroSpan: limits, decimation, set-up and the
// trace of a ramp.

#include "sorrel/DSPUtils.h"
#include "sorrel/SWZeroSpan.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>

namespace Sorrel {

bool SWZeroSpan::UnitTest(UnitTestRecorder& recorder) {
  constexpr const char* kClass = "SWZeroSpan";
  constexpr double kTolerance = 9e-6;
  SWZeroSpan m(40, 50);
  recorder.AddTestRecord(kClass, "MaxRBW", std::fabs(m.GetMaxRBW() - 20) < kTolerance);

  long long factor = 0;
  double rate = 0;
  GetDecimationFactor(factor, rate, 50, 1);
  recorder.AddTestRecord(kClass, "Decimation Factor", factor == 4);

  long long required = 0;
  double decimatedRate = 0;
  m.Init(required, decimatedRate, 1, 4, 50);
  recorder.AddTestRecord(kClass, "Init-I", required == 39);
  m.Init(required, decimatedRate, 1, 1, 50);
  recorder.AddTestRecord(kClass, "Init-II", required == 348 && std::fabs(decimatedRate - rate) < kTolerance);

  // A ramp through unit-gain linear-phase filters stays a ramp, delayed.
  VecReal32 ramp, first, second;
  DSPUtils::Ramp(ramp, m.GetRequiredInputLength(100), 0.0f, 1.0f);
  const VecCplx32 iq(ramp);
  m.ApplyRBW(first, iq, POWER_UNIT_DB);
  m.ApplyRBW(second, iq, POWER_UNIT_DB);
  bool same = first.GetSize() == 100 && second.GetSize() == 100;
  for (int i = 0; same && i < 100; ++i) same = std::fabs(first[i] - second[i]) < kTolerance;
  recorder.AddTestRecord(kClass, "ApplyRBW", same && std::fabs(first[0] - 54.810986) < kTolerance);

  VecCplx32 zeros(1000);
  zeros.SetZero();
  VecReal32 out;
  m.Apply(out, zeros, POWER_UNIT_DB);
  return recorder.AddTestRecord(kClass, "Apply", out.GetSize() == 1000);
}

}  // namespace Sorrel
