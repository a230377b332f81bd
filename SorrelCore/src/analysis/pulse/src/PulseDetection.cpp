// PulseTrain: intensity vectors, the detection level, the pulse search, the
// interpolation factors and the spline interpolations.

#include "sorrel/DSPUtils.h"
#include "sorrel/PulseTrain.h"
#include "sorrel/RateResampler.h"
#include "sorrel/SorrelException.h"

#include <algorithm>
#include <cstdio>

namespace Sorrel {

// Turns complex samples into intensities, derives a detection level from the peak, finds pulses as
// rise, fall and next-rise indices, and raises the sampling rate. The list from FindPulse feeds
// CheckPulseWidth, which proposes an interpolation factor, and the Interpolate overload that
// splines only around pulses. CheckRisingFalling takes its factor from the fragment's records
// instead, so those must be filled first. The spline overloads share m_spline and the grid and
// value buffers through InterpolateRun, so one object cannot run two of them at once.
bool PulseTrain::GenerateIntensity(VecReal32& out, VecCplx32 const& in, PulseIntensityUnitTag unit) {
  switch (unit) {
    case PULSE_INTENSITY_MAGNITUDE:
      DSPUtils::Mag(out, in);
      return true;
    case PULSE_INTENSITY_RMS_MAGNITUDE:
      DSPUtils::Mag(out, in);
      for (int i = 0; i < out.GetSize(); ++i) out[i] /= 1.4142135f;
      return true;
    case PULSE_INTENSITY_POWER:
      GeneratePowerVector(out, in);
      return true;
  }
  std::printf("Not supported PulseIntensityMode\n");
  std::fflush(stdout);
  return false;
}

// AmplitudeOfPower inverts this scale, so the two constants must change together: a magnitude of
// 10 gives a power of 1.
void PulseTrain::GeneratePowerVector(VecReal32& out, VecCplx32 const& in) {
  DSPUtils::MagSqr(out, in);
  for (int i = 0; i < out.GetSize(); ++i) out[i] /= 100.0f;
}

void PulseTrain::GenerateAbsVoltageVector(VecReal32& out, VecCplx32 const& in) { DSPUtils::Mag(out, in); }

// Averages the peak with its direct neighbours so that one spike does not set the level alone.
// With 9, 10, 8 around the peak and a ratio of 0.5 the level is 4.5; a peak at either end has one
// neighbour and averages two samples.
float PulseTrain::GenerateThresholdToFindPulse(VecReal32 const& v, float ratio) {
  const int n = v.GetSize();
  if (n == 0) return 0.0f;
  if (n == 1) return ratio * v[0];
  float peak;
  int i;
  v.Max(peak, i);
  if (i == 0) return ratio * (v[0] + v[1]) / 2;
  if (i == n - 1) return ratio * (v[i - 1] + v[i]) / 2;
  return ratio * (v[i - 1] + v[i] + v[i + 1]) * 0.33333334f;
}

// Hysteresis search: a pulse starts above level and ends below lower. It is stored only once the
// next rise is found, so a last pulse without a following rise is dropped. For 0 0 5 5 0 0 5 5 0
// with level 3, lower 2 and dip 1 the result is the single entry {2, 4, 6}.
int PulseTrain::FindPulse(PulseIndexList& pulses, VecReal32 const& v, int start, int end, float level, float lower,
                          int dip, int maxCount) {
  pulses.clear();
  if (maxCount <= 0) return 0;
  const int length = v.GetSize();
  // The end index is inclusive, and 0 stands for the end of the vector.
  const int endIndex = (end != 0 && end < length) ? end + 1 : length;
  int i = std::max(start, 0);
  while (i < endIndex && v[i] >= lower) ++i;  // a pulse already on at the start
  while (i < endIndex && v[i] <= level) ++i;
  if (i >= endIndex) return 0;

  int rise = i;
  int count = 0;
  while (count < maxCount) {
    while (i < endIndex && v[i] >= lower) ++i;
    if (i >= endIndex) break;
    const int fall = i;
    while (i < endIndex && v[i] <= level) ++i;
    if (i >= endIndex) break;
    const int j = i;
    // A gap of dip samples or fewer does not end the pulse: rise stays where it was and the search
    // goes on to a later fall.
    if (j - fall >= dip + 1) {
      pulses.push_back({rise, fall, j});
      ++count;
      rise = j;
    }
    i = j + 1;
  }
  return count;
}

int PulseTrain::CheckPulseWidth(const PulseIndexList& pulses) {
  if (pulses.empty()) return 1;
  int narrowest = pulses.front().fall - pulses.front().rise;
  for (const PulseIndeciesTag& p : pulses) narrowest = std::min(narrowest, p.fall - p.rise);
  if (narrowest <= 0) return 6;
  // Rounded-up quotient that brings the narrowest pulse to at least 6 samples: a width of 4 gives
  // 9 / 4 = 2, a width of 6 or more gives 1.
  return std::max(1, (6 + narrowest - 1) / narrowest);
}

int PulseTrain::CheckRisingFalling() {
  int factor = 1;
  for (int k = 0; k < m_nofPulses; ++k)
    if (const PulseRecord* record = FragmentRecord(k)) factor = std::max(factor, record->EdgeInterpolationNeed());
  return factor;
}

// The stride picks one component out of interleaved data: 2 for the real or imaginary parts, 1 for
// a real vector.
void PulseTrain::InterpolateRun(float* out, const float* in, int n, int stride, int factor) {
  m_gridIn.Resize(n);
  m_valuesIn.Resize(n);
  for (int i = 0; i < n; ++i) {
    m_gridIn[i] = static_cast<float>(i);
    m_valuesIn[i] = in[i * stride];
  }
  const int count = n * factor;
  m_gridOut.Resize(count);
  // The last factor - 1 positions lie beyond the final input sample: 4 samples at factor 2 are
  // evaluated from 0 to 3.5.
  for (int p = 0; p < count; ++p) m_gridOut[p] = static_cast<float>(static_cast<double>(p) / factor);
  const SorrelErrorCodeTag status = m_spline->Interpolate(m_valuesOut, m_gridIn, m_valuesIn, m_gridOut);
  if (status != SORREL_NO_ERROR) SORREL_THROW(status);
  for (int p = 0; p < count; ++p) out[p * stride] = m_valuesOut[p];
}

void PulseTrain::Interpolate(VecCplx32& out, VecCplx32 const& in, int factor) {
  if (factor < 1) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  VecCplx32 source(in);  // out may be in
  const int n = source.GetSize();
  out.Resize(n * factor);
  const float* parts = reinterpret_cast<const float*>(&source[0]);
  float* result = reinterpret_cast<float*>(&out[0]);
  InterpolateRun(result, parts, n, 2, factor);
  InterpolateRun(result + 1, parts + 1, n, 2, factor);
}

void PulseTrain::Interpolate(VecReal32& out, VecReal32 const& in, int factor) {
  if (factor < 1) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  VecReal32 source(in);  // out may be in
  const int n = source.GetSize();
  out.Resize(n * factor);
  InterpolateRun(&out[0], &source[0], n, 1, factor);
}

void PulseTrain::Interpolate(VecCplx32& out, VecCplx32 const& in, int factor, const PulseIndexList& pulses) {
  if (factor < 1) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  if (factor == 1) {
    out = in;
    return;
  }
  VecCplx32 source(in);  // out may be in
  constexpr int kMargin = 25;
  // Twice the margin: at a gap of 50 or less two neighbouring regions would overlap, so they are
  // splined as one.
  constexpr int kMaxMergedGap = 50;
  const int n = source.GetSize();
  out.Resize(n * factor);
  const float* parts = reinterpret_cast<const float*>(&source[0]);
  float* result = reinterpret_cast<float*>(&out[0]);
  int copied = 0;  // input samples before this one are in out
  // Holds each input sample for factor outputs and advances copied, so the stretches between
  // regions are filled in order without overlap.
  auto repeat = [&](int upTo) {
    for (; copied < upTo; ++copied)
      for (int k = 0; k < factor; ++k) out[copied * factor + k] = source[copied];
  };
  for (auto p = pulses.begin(); p != pulses.end();) {
    // A pulse from 100 to 140 gives the region 75 to 165. The lower clamp at copied keeps finished
    // output from being overwritten, which relies on the pulses being in ascending order.
    const int first = std::clamp(p->rise - kMargin, copied, n);
    auto last = p;
    while (std::next(last) != pulses.end() && last->nextRise - last->fall <= kMaxMergedGap) ++last;
    const int end = std::clamp(last->fall + kMargin + 1, first, n);  // one past the region
    repeat(first);
    // A region below two samples is not splined; copied stays put, so a later repeat fills it.
    if (end - first >= 2) {
      InterpolateRun(result + 2 * first * factor, parts + 2 * first, end - first, 2, factor);
      InterpolateRun(result + 2 * first * factor + 1, parts + 2 * first + 1, end - first, 2, factor);
      copied = end;
    }
    p = std::next(last);
  }
  repeat(n);
}

void PulseTrain::Interpolate2(VecCplx32& out, VecCplx32 const& in, int factor, const PulseIndexList&) {
  RateResampler resampler(1, factor);  // refuses a factor below 1
  resampler.Apply(out, in);
}

}  // namespace Sorrel
