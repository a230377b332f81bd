#include "sorrel/PhaseResampler.h"

#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>

namespace Sorrel {

void PhaseResampler::SetFilterLength(int n) {
  if (n < 1) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  m_filterLength = n;
}

void PhaseResampler::ComputeCoef(VecReal32& taps, int& shift, float phase) {
  const int n = m_filterLength, c = (n - 1) / 2;
  taps.Resize(n);
  taps.SetZero();
  taps[c] = 1.0f;
  // The smallest shift i that brings the interpolation point d = i - phase
  // within half a sample of the centre node.
  int i = phase >= 0 ? 1 : 0;
  long double d = i - static_cast<long double>(phase);
  while (std::fabs(c - d) > 0.5L) {
    ++i;
    d += 1;
    if (i > 2 * c) return;  // no centring shift: the unit impulse stays
  }
  shift = i;
  // The Lagrange basis polynomials of the nodes 0 .. n - 1, evaluated at d.
  for (int j = 0; j < n; ++j) {
    long double p = 1;
    for (int k = 0; k < n; ++k) {
      if (k != j) p *= (d - k) / static_cast<long double>(j - k);
    }
    taps[j] = static_cast<float>(p);
  }
}

void PhaseResampler::Apply(VecReal32& out, int& shift, const VecReal32& in, float phase) {
  ComputeCoef(m_taps, shift, phase);
  m_engine.Apply(out, m_taps, in, false);
  shift += (m_filterLength - 1) / 2;
}

void PhaseResampler::Apply(VecCplx32& out, int& shift, const VecCplx32& in, float phase) {
  ComputeCoef(m_taps, shift, phase);
  m_engine.Apply(out, m_taps, in, false);
  shift += (m_filterLength - 1) / 2;
}

void PhaseResampler::SetPhase(int& shift, float phase) {
  ComputeCoef(m_taps, shift, phase);
  shift += (m_filterLength - 1) / 2;
}

bool PhaseResampler::UnitTest(UnitTestRecorder& recorder) {
  // Half a sample forward and back again reproduces the tone.
  VecCplx32 in(101), half, back;
  for (int n = 0; n < 101; ++n) in[n] = {static_cast<float>(std::sin(M_PI * n / 8)), static_cast<float>(std::cos(M_PI * n / 8))};
  PhaseResampler resampler;
  int first = 0, second = 0;
  resampler.Apply(half, first, in, 0.5f);
  half.ShiftLeft(first);
  resampler.Apply(back, second, half, -0.5f);
  back.ShiftLeft(second);
  bool ok = first == 14 && second == 13;
  for (int k = 0; ok && k + 14 + 28 < 101; ++k)
    ok = std::fabs(back[k].re - in[k + 14].re) < 9e-5 && std::fabs(back[k].im - in[k + 14].im) < 9e-5;
  recorder.AddTestRecord("PhaseResampler", "Apply(+0.5, -0.5)", ok);
  return ok;
}

}  // namespace Sorrel
