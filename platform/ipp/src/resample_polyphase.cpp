// Polyphase resampling over a Kaiser-windowed sinc low pass.

#include "ipp/ipps.h"
#include "bessel.h"

#include <cmath>
#include <new>
#include <numbers>
#include <numeric>
#include <vector>

namespace {

// The low pass as a function of the time distance tau (input samples) from
// the output time: bandwidth `scale` (1, or the output/input rate ratio below
// 1) times rollOff, Kaiser-windowed over |tau| < half. Its taps at integer
// spacing add up to about 1.
struct KaiserSinc {
  double scale, rollOff, half, beta, norm;

  KaiserSinc(double scale_, double rollOff_, double half_, double beta_)
      : scale(scale_), rollOff(rollOff_), half(half_), beta(beta_), norm(ipp_detail::BesselI0(beta_)) {}

  double operator()(double tau) const {
    const double r = tau / half;
    return r <= -1.0 || r >= 1.0 ? 0.0 : Smooth(tau);
  }

  // The same without the cut at |tau| = half: the window's shape continues
  // flat beyond it, so tables can be interpolated smoothly up to the edge.
  double Smooth(double tau) const {
    const double r = tau / half;
    const double b = scale * rollOff;
    const double x = std::numbers::pi * b * tau;
    const double sinc = x == 0.0 ? 1.0 : std::sin(x) / x;
    return b * sinc * ipp_detail::BesselI0(beta * std::sqrt(std::fmax(0.0, 1.0 - r * r))) / norm;
  }
};

bool ValidRollOff(float rollf) { return rollf > 0.0f && rollf <= 1.0f; }

// Output k at time start + k step while below start + len; weigh(t, add)
// calls add(n, w) for the input samples n near t and their weights.
template <typename Weigh>
int Resample(const Ipp32f* pSrc, int len, Ipp32f* pDst, double step, Ipp32f norm, Ipp64f* pTime, Weigh weigh) {
  const double start = *pTime, end = start + len;
  int produced = 0;
  for (double t = start; t < end; t = start + produced * step) {
    double acc = 0.0;
    weigh(t, [&](long n, double w) { acc += w * pSrc[n]; });
    pDst[produced++] = static_cast<Ipp32f>(acc * norm);
  }
  *pTime = start + produced * step;
  return produced;
}

}  // namespace

struct IppsResamplingPolyphaseFixed_32f {
  int inRate, outRate;  // reduced by their greatest common divisor
  int reach;            // input samples on each side of an output time
  KaiserSinc kernel;
  std::vector<double> taps;  // outRate phases of 2 reach taps
};

struct IppsResamplingPolyphase_32f {
  double half;   // half the window, in samples of the filter's own time; the cut
                 // there is made by the sum's reach, not by the table
  int steps;     // table points per sample of the filter's own time
  std::vector<double> value;  // the filter at 0, 1 / steps, ... beyond half
  std::vector<double> slope;  // its derivative there, per table step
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
  const int reach = pState->reach, out = pState->outRate;
  const double step = static_cast<double>(pState->inRate) / out;
  *pOutlen = Resample(pSrc, len, pDst, step, norm, pTime, [&](double t, auto add) {
    long i = static_cast<long>(std::floor(t));
    const double phase = (t - static_cast<double>(i)) * out;
    long p = std::lround(phase);
    if (std::fabs(phase - static_cast<double>(p)) > 1e-6) {
      // A start time off the grid of phases: the filter at its exact distances.
      for (int j = 0; j < 2 * reach; ++j) {
        const long n = i - reach + 1 + j;
        add(n, pState->kernel(t - static_cast<double>(n)));
      }
      return;
    }
    if (p == out) p = 0, ++i;  // a time just below the next input sample
    const double* taps = pState->taps.data() + p * 2 * reach;
    for (int j = 0; j < 2 * reach; ++j) add(i - reach + 1 + j, taps[j]);
  });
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
  const double points = std::ceil(half * nStep) + 2;
  if (points > 1 << 26) return ippStsMemAllocErr;
  auto* state = new (std::nothrow) IppsResamplingPolyphase_32f{half, nStep, {}, {}};
  if (state == nullptr) return ippStsMemAllocErr;
  try {
    state->value.resize(static_cast<std::size_t>(points));
    state->slope.resize(static_cast<std::size_t>(points));
  } catch (const std::bad_alloc&) {
    delete state;
    return ippStsMemAllocErr;
  }
  const KaiserSinc kernel(1.0, rollf, half, alpha);
  const double e = 1e-4;  // in table steps: the central difference of the smooth filter
  for (std::size_t m = 0; m < state->value.size(); ++m) {
    const double u = static_cast<double>(m);
    state->value[m] = kernel.Smooth(u / nStep);
    state->slope[m] = (kernel.Smooth((u + e) / nStep) - kernel.Smooth((u - e) / nStep)) / (2 * e);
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
  const double scale = std::fmin(1.0, factor);
  const double reachTime = pState->half / scale;
  const long reach = static_cast<long>(std::ceil(reachTime));
  const std::vector<double>& value = pState->value;
  const std::vector<double>& slope = pState->slope;
  const double last = static_cast<double>(value.size() - 1);
  // Cubic Hermite interpolation between the table points: the filter is
  // smooth, so values and slopes carry it far more exactly than a line.
  const auto filter = [&](double tau) {
    const double u = std::fabs(tau) * scale * pState->steps;
    if (u >= last) return 0.0;
    const auto m = static_cast<std::size_t>(u);
    const double f = u - static_cast<double>(m), f2 = f * f, f3 = f2 * f;
    const double y = (2 * f3 - 3 * f2 + 1) * value[m] + (f3 - 2 * f2 + f) * slope[m] +
                     (-2 * f3 + 3 * f2) * value[m + 1] + (f3 - f2) * slope[m + 1];
    return scale * y;
  };
  *pOutlen = Resample(pSrc, len, pDst, 1.0 / factor, norm, pTime, [&](double t, auto add) {
    const long i = static_cast<long>(std::floor(t));
    for (long n = i - reach + 1; n <= i + reach; ++n) {
      if (std::fabs(t - static_cast<double>(n)) < reachTime) add(n, filter(t - static_cast<double>(n)));
    }
  });
  return ippStsNoErr;
}

IppStatus ippsResamplePolyphaseFree_32f(IppsResamplingPolyphase_32f* pState) {
  if (pState == nullptr) return ippStsNullPtrErr;
  delete pState;
  return ippStsNoErr;
}
