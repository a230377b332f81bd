#include "sorrel/InstantVectorMeas.h"

#include "sorrel/DSPUtils.h"
#include "sorrel/MathUtils.h"
#include "sorrel/UnitConversion.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>

namespace Sorrel {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831855f;

}  // namespace

InstantVectorMeas::InstantVectorMeas() = default;

InstantVectorMeas::~InstantVectorMeas() = default;

void InstantVectorMeas::Amplitude(VecReal32& out, const VecCplx32& iq) {
  DSPUtils::Mag(m_values, iq);
  UnitConversion::Volt2dBm(out, m_values);
}

void InstantVectorMeas::Phase(VecReal32& out, const VecCplx32& iq) {
  DSPUtils::Phase(out, iq);
  UnitConversion::Rad2Deg(out);
}

void InstantVectorMeas::PhaseUnwrapped(VecReal32& out, const VecCplx32& iq) {
  DSPUtils::Phase(m_values, iq);
  DSPUtils::Unwrap(out, m_values, kPi + kPi);
  UnitConversion::Rad2Deg(out);
}

void InstantVectorMeas::Frequency(VecReal32& out, const VecCplx32& iq, float fs) {
  const int steps = iq.GetSize() - 1;
  if (steps < 1) {
    out.Resize(0);
    return;
  }
  m_re.Create(steps);
  m_im.Create(steps);
  for (int i = 0; i < steps; ++i) {
    const Cplx32 a = iq[i], b = iq[i + 1];
    m_re[i] = b.re * a.re + b.im * a.im;
    m_im[i] = b.im * a.re - a.im * b.re;
  }
  MathUtils::Atan2(out, m_im, m_re);
  out.Mul(fs / kTwoPi);
}

void InstantVectorMeas::FrequencyFiltered(VecReal32& out, const VecCplx32& iq, float fs) { Frequency(out, iq, fs); }

bool InstantVectorMeas::UnitTest(UnitTestRecorder& recorder) {
  constexpr const char* kClass = "InstantVectorMeas";
  VecCplx32 iq(5);
  for (int i = 0; i < 5; ++i) {
    const double phase = (-10 + 5 * i) * M_PI / 180;
    iq[i] = {static_cast<float>(std::cos(phase)), static_cast<float>(std::sin(phase))};
  }
  InstantVectorMeas m;
  VecReal32 out;
  m.Amplitude(out, iq);
  recorder.AddTestRecord(kClass, "Amp", std::fabs(out[0] - 13.0103f) < 0.0002f);
  m.Phase(out, iq);
  recorder.AddTestRecord(kClass, "Phase", std::fabs(out[1] + 5.0f) < 0.0001f);
  m.Frequency(out, iq, 1);
  // 5 degrees a sample: 5 / 360 cycles.
  return recorder.AddTestRecord(kClass, "Freq", std::fabs(out[3] - 0.0138889f) < 0.00001f);
}

}  // namespace Sorrel
