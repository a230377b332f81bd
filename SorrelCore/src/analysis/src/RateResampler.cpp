#include "sorrel/RateResampler.h"

#include "BlockResampling.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>

namespace Sorrel {

namespace {

struct FlavorSetting {
  int inRate, outRate, filterLength;
  float rollOff;
};

constexpr FlavorSetting kFlavors[] = {
    {5, 3, 28, 0.75f}, {10, 3, 92, 0.9f}, {5, 6, 28, 0.75f}, {2, 3, 28, 0.75f}, {20, 3, 92, 0.9f}, {40, 3, 92, 0.9f},
};

}  // namespace

RateResampler::RateResampler(int inRate, int outRate) : m_flavor(RATE_FREE), m_inRate(inRate), m_outRate(outRate) {
  SetupParas(RATE_FREE);
  CreateState();
}

RateResampler::RateResampler(Flavors flavor) : m_flavor(flavor) {
  if (flavor < RATE_5_TO_3 || flavor >= RATE_FREE) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  SetupParas(flavor);
  CreateState();
}

RateResampler::RateResampler(const RateResampler& other)
    : m_flavor(other.m_flavor),
      m_filterLength(other.m_filterLength),
      m_alpha(other.m_alpha),
      m_rollOff(other.m_rollOff),
      m_inRate(other.m_inRate),
      m_outRate(other.m_outRate) {
  CreateState();
}

RateResampler& RateResampler::operator=(const RateResampler& other) {
  if (this == &other) return *this;
  RateResampler copy(other);
  std::swap(m_flavor, copy.m_flavor);
  std::swap(m_filterLength, copy.m_filterLength);
  std::swap(m_alpha, copy.m_alpha);
  std::swap(m_rollOff, copy.m_rollOff);
  std::swap(m_inRate, copy.m_inRate);
  std::swap(m_outRate, copy.m_outRate);
  std::swap(m_state, copy.m_state);
  return *this;
}

RateResampler::~RateResampler() { ippsResamplePolyphaseFixedFree_32f(m_state); }

void RateResampler::SetupParas(Flavors flavor) {
  m_alpha = 6.1422f;
  if (flavor == RATE_FREE) {
    m_filterLength = 92;
    m_rollOff = 0.9f;
    return;
  }
  const FlavorSetting& s = kFlavors[flavor];
  m_inRate = s.inRate;
  m_outRate = s.outRate;
  m_filterLength = s.filterLength;
  m_rollOff = s.rollOff;
}

void RateResampler::CreateState() {
  CheckInit(ippsResamplePolyphaseFixedInitAlloc_32f(&m_state, m_inRate, m_outRate, m_filterLength, m_rollOff, m_alpha,
                                                    ippAlgHintAccurate));
}

void RateResampler::Apply(VecReal32& out, const VecReal32& in) {
  const int h = GetHistory();
  const long long span = static_cast<long long>(in.GetSize() - h - 2) * m_outRate;
  const int room = static_cast<int>(std::floor(static_cast<double>(span) / m_inRate + 2));
  ResampleBlock(out, in, h, room, [&](const float* src, int count, float* dst, double* time, int* produced) {
    return ippsResamplePolyphaseFixed_32f(m_state, src, count, dst, 1.0f, time, produced);
  });
}

void RateResampler::Apply(VecCplx32& out, const VecCplx32& in) {
  ResampleComplex(out, in, m_parts, [&](VecReal32& o, const VecReal32& i) { Apply(o, i); });
}

bool RateResampler::UnitTest(UnitTestRecorder& recorder) {
  // A tone at 0.05 of the input rate, resampled 5 to 3: output k lies at the
  // input time 14 + 5 k / 3.
  VecReal32 in(401), out;
  for (int n = 0; n < 401; ++n) in[n] = static_cast<float>(std::cos(0.1 * M_PI * n));
  RateResampler resampler(RATE_5_TO_3);
  resampler.Apply(out, in);
  bool tone = out.GetSize() > 200 && out.GetSize() <= 233;
  for (int k = 0; tone && k < out.GetSize(); ++k)
    tone = std::fabs(out[k] - std::cos(0.1 * M_PI * (14 + 5.0 * k / 3))) < 1e-3;
  recorder.AddTestRecord("RateResampler", "Apply(5 to 3)", tone);
  RateResampler free(7, 4);
  const bool preset = free.GetFilterLength() == 92 && free.GetRollOff() == 0.9f && resampler.GetHistory() == 14;
  recorder.AddTestRecord("RateResampler", "SetupParas", preset);
  return tone && preset;
}

}  // namespace Sorrel
