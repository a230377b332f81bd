#include "sorrel/ArbRateResampler.h"

#include "BlockResampling.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>
#include <utility>

namespace Sorrel {

ArbRateResampler::ArbRateResampler(float factor, float window, int steps, float rollOff, float alpha)
    : m_window(window), m_steps(steps), m_alpha(alpha), m_rollOff(rollOff), m_factor(factor) {
  if (!(factor > 0.0f)) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  CreateState();
}

ArbRateResampler::ArbRateResampler(float factor, float window, int steps)
    : ArbRateResampler(factor, window, steps, 0.9f, 6.1422f) {}

ArbRateResampler::ArbRateResampler(float factor) : ArbRateResampler(factor, 90.0f, 16, 0.9f, 6.1422f) {}

ArbRateResampler::ArbRateResampler(const ArbRateResampler& other)
    : m_window(other.m_window),
      m_steps(other.m_steps),
      m_alpha(other.m_alpha),
      m_rollOff(other.m_rollOff),
      m_factor(other.m_factor) {
  CreateState();
}

ArbRateResampler& ArbRateResampler::operator=(const ArbRateResampler& other) {
  if (this == &other) return *this;
  ArbRateResampler copy(other);
  std::swap(m_window, copy.m_window);
  std::swap(m_steps, copy.m_steps);
  std::swap(m_alpha, copy.m_alpha);
  std::swap(m_rollOff, copy.m_rollOff);
  std::swap(m_factor, copy.m_factor);
  std::swap(m_state, copy.m_state);
  return *this;
}

ArbRateResampler::~ArbRateResampler() { ippsResamplePolyphaseFree_32f(m_state); }

void ArbRateResampler::CreateState() {
  CheckInit(ippsResamplePolyphaseInitAlloc_32f(&m_state, m_window, m_steps, m_rollOff, m_alpha, ippAlgHintAccurate));
}

int ArbRateResampler::GetHistory() const {
  const double reach = m_factor >= 1.0f ? m_window / 2.0 : m_window / (2.0 * m_factor);
  return static_cast<int>(reach) + 1;
}

int ArbRateResampler::Apply(VecReal32& out, const VecReal32& in) {
  const int h = GetHistory();
  const int room = static_cast<int>(std::floor((in.GetSize() - h - 2) * static_cast<double>(m_factor) + 2));
  ResampleBlock(out, in, h, room, [&](const float* src, int count, float* dst, double* time, int* produced) {
    return ippsResamplePolyphase_32f(m_state, src, count, dst, m_factor, 1.0f, time, produced);
  });
  return h;
}

int ArbRateResampler::Apply(VecCplx32& out, const VecCplx32& in) {
  ResampleComplex(out, in, m_parts, [&](VecReal32& o, const VecReal32& i) { Apply(o, i); });
  return GetHistory();
}

bool ArbRateResampler::UnitTest(UnitTestRecorder& recorder) {
  // The complex tone e^(j pi n / 8) by 1.9: output k is the tone at 46 + k / 1.9.
  VecCplx32 in(401), out;
  for (int n = 0; n < 401; ++n) in[n] = {static_cast<float>(std::cos(M_PI * n / 8)), static_cast<float>(std::sin(M_PI * n / 8))};
  ArbRateResampler resampler(1.9f, 90.0f, 16, 0.9f, 6.1422f);
  const int h = resampler.Apply(out, in);
  bool ok = h == 46 && out.GetSize() > 452;
  for (int k = 0; ok && k < out.GetSize(); ++k) {
    const double t = h + k / static_cast<double>(1.9f);
    ok = std::fabs(out[k].re - std::cos(M_PI * t / 8)) < 5e-4 && std::fabs(out[k].im - std::sin(M_PI * t / 8)) < 5e-4;
  }
  recorder.AddTestRecord("ArbRateResampler", "Apply(1.9)", ok);
  return ok;
}

}  // namespace Sorrel
