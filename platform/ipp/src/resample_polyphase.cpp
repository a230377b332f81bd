// Polyphase resampling over a Kaiser-windowed sinc low pass.

#include "ipp/ipps.h"
#include "ipp/lanes.h"
#include "kaiser_sinc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include <vector>

namespace {

using ipp_detail::HermiteTable;
using ipp_detail::KaiserSinc;
using ipp_lanes::LoadLanes;
using Lanes = ipp_lanes::Lanes<float>;

// The arbitrary-factor filter's finest table: points per sample of its own
// time. Linear interpolation between neighbouring phases moves a full-scale
// tone at 0.9 of the Nyquist frequency by at most about 4e-6.
constexpr int kPhasesPerSample = 512;

// The dot product of taps and x over n values, eight at a time in two
// independent sums.
inline float Dot(const float* taps, const float* x, int n) {
  Lanes low{}, high{};
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    low += LoadLanes(taps + j) * LoadLanes(x + j);
    high += LoadLanes(taps + j + 4) * LoadLanes(x + j + 4);
  }
  const Lanes sum = low + high;
  float dot = (sum[0] + sum[1]) + (sum[2] + sum[3]);
  for (; j < n; ++j) dot += taps[j] * x[j];
  return dot;
}

bool ValidRollOff(float rollf) { return rollf > 0.0f && rollf <= 1.0f; }

// Outputs the fixed-factor resampler sums side by side: each sum adds its
// taps in order, exactly as alone, but the sums' additions overlap instead
// of each waiting on the one before.
constexpr int kGroup = 4;

// acc[k] = the sum over j < count of taps[k][j] x[k][j] in double precision,
// j ascending, for k < kGroup.
inline void DotGroup(const double* const* taps, const float* const* x, int count, double* acc) {
  const double *t0 = taps[0], *t1 = taps[1], *t2 = taps[2], *t3 = taps[3];
  const float *x0 = x[0], *x1 = x[1], *x2 = x[2], *x3 = x[3];
  double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
  for (int j = 0; j < count; ++j) {
    a0 += t0[j] * x0[j];
    a1 += t1[j] * x1[j];
    a2 += t2[j] * x2[j];
    a3 += t3[j] * x3[j];
  }
  acc[0] = a0, acc[1] = a1, acc[2] = a2, acc[3] = a3;
}

// The same for one output.
inline double DotOne(const double* taps, const float* x, int count) {
  double acc = 0.0;
  for (int j = 0; j < count; ++j) acc += taps[j] * x[j];
  return acc;
}

}  // namespace

struct IppsResamplingPolyphaseFixed_32f {
  int inRate, outRate;  // reduced by their greatest common divisor
  int reach;            // input samples on each side of an output time
  KaiserSinc kernel;
  std::vector<double> taps;  // outRate phases of 2 reach taps
};

// The arbitrary-factor filter, tabulated once at initialisation so that no
// call evaluates it. Its own time is the input's at factors of 1 and above
// and runs `factor` times as fast below 1.
struct IppsResamplingPolyphase_32f {
  double half;  // half the window, in samples of the filter's own time
  int phases;   // table points per sample of the filter's own time
  int reach;    // input samples on each side of an output time at factors of 1 and above
  // The filter at 0, 1 / phases, ... up to reach, continued smoothly beyond
  // half: factors below 1, whose taps fall anywhere on it, interpolate it
  // linearly tap by tap.
  std::vector<float> fine;
  // phases + 1 rows of 2 reach taps: row p weighs the inputs i - reach + 1 ...
  // i + reach for an output at time i + p / phases. Factors of 1 and above
  // take two neighbouring rows' dot products and interpolate between them
  // linearly. The rows are not cut at half: the cut falls anywhere between
  // two phases, so it is made on each output's own first and last tap, the
  // only ones that can reach it.
  std::vector<float> rows;
};

IppStatus ippsResamplePolyphaseFixedInitAlloc_32f(IppsResamplingPolyphaseFixed_32f** pState, int inRate, int outRate,
                                                  int len, Ipp32f rollf, Ipp32f alpha, IppHintAlgorithm) {
  if (pState == nullptr) return ippStsNullPtrErr;
  if (inRate < 1 || outRate < 1 || len < 1 || !ValidRollOff(rollf)) return ippStsSizeErr;
  const int g = std::gcd(inRate, outRate);
  const int in = inRate / g, out = outRate / g;
  const double half = len / 2.0;
  const int reach = static_cast<int>(std::ceil(half));
  if (static_cast<double>(out) * 2 * reach > 1 << 26) return ippStsMemAllocErr;
  const KaiserSinc kernel(std::fmin(1.0, static_cast<double>(out) / in), rollf, half, alpha);
  auto* state = new (std::nothrow) IppsResamplingPolyphaseFixed_32f{in, out, reach, kernel, {}};
  if (state == nullptr) return ippStsMemAllocErr;
  try {
    state->taps.resize(static_cast<std::size_t>(out) * 2 * reach);
  } catch (const std::bad_alloc&) {
    delete state;
    return ippStsMemAllocErr;
  }
  for (int p = 0; p < out; ++p) {
    const double frac = static_cast<double>(p) / out;
    for (int j = 0; j < 2 * reach; ++j) state->taps[static_cast<std::size_t>(p) * 2 * reach + j] = kernel(frac + reach - 1 - j);
  }
  *pState = state;
  return ippStsNoErr;
}

IppStatus ippsResamplePolyphaseFixed_32f(const IppsResamplingPolyphaseFixed_32f* pState, const Ipp32f* pSrc, int len,
                                         Ipp32f* pDst, Ipp32f norm, Ipp64f* pTime, int* pOutlen) {
  if (pState == nullptr || pSrc == nullptr || pDst == nullptr || pTime == nullptr || pOutlen == nullptr)
    return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  const IppsResamplingPolyphaseFixed_32f& s = *pState;
  const int taps = 2 * s.reach;
  const double step = static_cast<double>(s.inRate) / s.outRate;
  const double start = *pTime, end = start + len;
  // The inputs and row of taps of the output at time t; false for a time
  // off the grid of phases.
  auto onGrid = [&](double t, const float*& x, const double*& row) {
    long i = static_cast<long>(std::floor(t));
    const double phase = (t - static_cast<double>(i)) * s.outRate;
    long p = std::lround(phase);
    if (std::fabs(phase - static_cast<double>(p)) > 1e-6) return false;
    if (p == s.outRate) p = 0, ++i;  // a time just below the next input sample
    x = pSrc + (i - s.reach + 1);
    row = s.taps.data() + p * taps;
    return true;
  };
  int produced = 0;
  while (start + produced * step < end) {
    // Outputs produced, produced + 1, ... at times start + (produced + k) step.
    const float* x[kGroup];
    const double* rows[kGroup];
    int g = 0;
    while (g < kGroup) {
      const double t = start + (produced + g) * step;
      if (!(t < end) || !onGrid(t, x[g], rows[g])) break;
      ++g;
    }
    double acc[kGroup];
    if (g == kGroup) {
      DotGroup(rows, x, taps, acc);
    } else if (g > 0) {
      for (int k = 0; k < g; ++k) acc[k] = DotOne(rows[k], x[k], taps);
    } else {
      // A time off the grid of phases: the filter at its exact distances.
      const double t = start + produced * step;
      const long first = static_cast<long>(std::floor(t)) - s.reach + 1;
      acc[0] = 0.0;
      for (long n = first; n < first + taps; ++n) acc[0] += s.kernel(t - static_cast<double>(n)) * pSrc[n];
      g = 1;
    }
    for (int k = 0; k < g; ++k) pDst[produced + k] = static_cast<Ipp32f>(acc[k] * norm);
    produced += g;
  }
  *pTime = start + produced * step;
  *pOutlen = produced;
  return ippStsNoErr;
}

IppStatus ippsResamplePolyphaseFixedFree_32f(IppsResamplingPolyphaseFixed_32f* pState) {
  if (pState == nullptr) return ippStsNullPtrErr;
  delete pState;
  return ippStsNoErr;
}

IppStatus ippsResamplePolyphaseInitAlloc_32f(IppsResamplingPolyphase_32f** pState, Ipp32f window, int nStep,
                                             Ipp32f rollf, Ipp32f alpha, IppHintAlgorithm) {
  if (pState == nullptr) return ippStsNullPtrErr;
  if (!(window >= 1.0f) || nStep < 1 || !ValidRollOff(rollf)) return ippStsSizeErr;
  const double half = window / 2.0;
  const int phases = std::max(kPhasesPerSample, nStep);
  const double reach = std::ceil(half);
  const double finePoints = reach * phases + 2;
  const double rowTaps = (phases + 1.0) * 2.0 * reach;
  if (std::ceil(half * nStep) + 2 > 1 << 26 || finePoints + rowTaps > 1 << 26) return ippStsMemAllocErr;
  auto* state = new (std::nothrow) IppsResamplingPolyphase_32f{half, phases, static_cast<int>(reach), {}, {}};
  if (state == nullptr) return ippStsMemAllocErr;
  try {
    const HermiteTable coarse(KaiserSinc(1.0, rollf, half, alpha), nStep);
    state->fine.resize(static_cast<std::size_t>(finePoints));
    for (std::size_t m = 0; m < state->fine.size(); ++m)
      state->fine[m] = static_cast<float>(coarse(static_cast<double>(m) / phases));
    state->rows.resize(static_cast<std::size_t>(rowTaps));
    const long taps = 2L * state->reach;
    for (long p = 0; p <= phases; ++p) {
      for (long j = 0; j < taps; ++j) {
        // The distance p / phases + reach - 1 - j in table points: a whole number.
        const long m = std::labs(p + phases * (state->reach - 1 - j));
        state->rows[static_cast<std::size_t>(p * taps + j)] = state->fine[static_cast<std::size_t>(m)];
      }
    }
  } catch (const std::bad_alloc&) {
    delete state;
    return ippStsMemAllocErr;
  }
  *pState = state;
  return ippStsNoErr;
}

// Below a factor of 1 the filter is stretched to the output rate: its own
// time runs factor times as fast as the input's.
IppStatus ippsResamplePolyphase_32f(const IppsResamplingPolyphase_32f* pState, const Ipp32f* pSrc, int len,
                                    Ipp32f* pDst, Ipp64f factor, Ipp32f norm, Ipp64f* pTime, int* pOutlen) {
  if (pState == nullptr || pSrc == nullptr || pDst == nullptr || pTime == nullptr || pOutlen == nullptr)
    return ippStsNullPtrErr;
  if (len < 1 || !(factor > 0.0)) return ippStsSizeErr;
  const double start = *pTime, end = start + len, step = 1.0 / factor;
  const IppsResamplingPolyphase_32f& s = *pState;
  int produced = 0;
  if (factor >= 1.0) {
    const int taps = 2 * s.reach;
    for (double t = start; t < end; t = start + produced * step) {
      const double i = std::floor(t);
      const double position = (t - i) * s.phases;
      long p = static_cast<long>(position);
      double between = position - static_cast<double>(p);
      if (p >= s.phases) p = s.phases - 1, between = 1.0;  // t - i rounded up to a whole sample
      const long first = static_cast<long>(i) - s.reach + 1, last = first + taps - 1;
      const float* x = pSrc + first;
      const float* row = s.rows.data() + p * taps;
      const float* next = row + taps;
      double y = Dot(row, x, taps);
      if (between != 0.0) y += between * (Dot(next, x, taps) - y);
      // The window's cut, at the distance half exactly.
      if (t - static_cast<double>(first) >= s.half) y -= (row[0] + between * (next[0] - row[0])) * x[0];
      if (static_cast<double>(last) - t >= s.half)
        y -= (row[taps - 1] + between * (next[taps - 1] - row[taps - 1])) * x[taps - 1];
      pDst[produced++] = static_cast<Ipp32f>(y * norm);
    }
  } else {
    const double reachTime = s.half / factor;
    const long reach = static_cast<long>(std::ceil(reachTime));
    const double toPoints = factor * s.phases;
    const float* fine = s.fine.data();
    for (double t = start; t < end; t = start + produced * step) {
      const long i = static_cast<long>(std::floor(t));
      double acc = 0.0;
      for (long n = i - reach + 1; n <= i + reach; ++n) {
        const double distance = std::fabs(t - static_cast<double>(n));
        if (distance >= reachTime) continue;
        const double u = distance * toPoints;
        const auto m = static_cast<std::size_t>(u);
        const double w = fine[m] + (u - static_cast<double>(m)) * (fine[m + 1] - fine[m]);
        acc += w * pSrc[n];
      }
      pDst[produced++] = static_cast<Ipp32f>(acc * factor * norm);
    }
  }
  *pTime = start + produced * step;
  *pOutlen = produced;
  return ippStsNoErr;
}

IppStatus ippsResamplePolyphaseFree_32f(IppsResamplingPolyphase_32f* pState) {
  if (pState == nullptr) return ippStsNullPtrErr;
  delete pState;
  return ippStsNoErr;
}
