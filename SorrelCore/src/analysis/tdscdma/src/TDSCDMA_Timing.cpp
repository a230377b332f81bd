// Chip timing of the record from the chip-rate spectral line of its
// envelope, and the record moved by the estimated delay.

#include "TDSCDMA_SpectralLineTaps.h"
#include "sorrel/Spline.h"
#include "sorrel/TDSCDMA_Analysis.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace Sorrel {
namespace {

struct Crossing {
  double position;
  double weight;
};

VecReal32 Taps(const float* taps) {
  VecReal32 v(tds::kSpectralLineTaps);
  for (int k = 0; k < tds::kSpectralLineTaps; ++k) v[k] = taps[k];
  return v;
}

}  // namespace

// The record is upsampled to P = U * spc samples a chip (U = ceil(8 / spc),
// 9 at three samples a chip); the band-edge prefilter on both parts and the
// magnitude give an envelope whose chip-rate line the line filter keeps.
// The line's rising and falling zero crossings, folded into one chip period,
// place the chip centres.
tdsErr TDSCDMA_Analysis::TimingEstSpectralLine(VecCplx32& x, int start, int count) {
  const int spc = misc.samplesPerChip;
  const int up = (8 + spc - 1) / spc;
  const int period = up * spc;
  const int n = up * count;
  const int half = period / 2;
  if (n < period + 2 * tds::kSpectralLineTaps - 2) return TDS_ERR_TIMING_RECORD_TOO_SHORT;
  if (start < 0 || count > x.GetSize() - start) return TDS_ERR_TIMING_RECORD_TOO_SHORT;

  try {
    VecReal32 re(n), im(n);
    re.SetZero();
    im.SetZero();
    for (int k = 0; k < count; ++k) {
      re[up * k] = x[start + k].re;
      im[up * k] = x[start + k].im;
    }
    const VecReal32 prefilter = Taps(tds::kSpectralLinePrefilter);
    m_timingFilter.Apply(re, prefilter, re, true);
    m_timingFilter.Apply(im, prefilter, im, true);
    VecReal32 e(n);
    for (int k = 0; k < n; ++k) e[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
    m_timingFilter.Apply(e, Taps(tds::kSpectralLineFilter), e, true);

    std::vector<Crossing> rising, falling;
    double weightSum = 0;
    for (int i = period; i <= n - half - 2; ++i) {
      const double a = e[i], b = e[i + 1];
      const bool rises = a < 0 && b >= 0, down = a > 0 && b <= 0;
      if (!rises && !down) continue;
      double weight = 0;
      for (int k = i - half; k <= i + half; ++k) weight += std::fabs(e[k]);
      weightSum += weight;
      if (rises)
        rising.push_back({(i - period) - a / (b - a), weight});
      else
        falling.push_back({a / (a - b) + (i - period), weight});
      if (static_cast<int>(rising.size()) > n || static_cast<int>(falling.size()) > n) return TDS_ERR_TIMING_ZC;
    }
    const size_t crossings = rising.size() + falling.size();
    if (crossings == 0) return TDS_ERR_TIMING_ZC;

    const double threshold = 0.5 * weightSum / static_cast<double>(crossings);
    const size_t pairs = std::min(rising.size(), falling.size());
    double sumRising = 0, sumFalling = 0;
    int counted = 0;
    long cycle = 0;
    bool inRun = false;
    for (size_t k = 0; k < pairs; ++k) {
      if (rising[k].weight + falling[k].weight <= threshold) {
        inRun = false;
        continue;
      }
      if (!inRun) cycle = static_cast<long>((falling[k].position + rising[k].position) / (2.0 * period));
      inRun = true;
      sumFalling += falling[k].position - static_cast<double>(cycle) * period;
      sumRising += rising[k].position - static_cast<double>(cycle) * period;
      ++cycle;
      ++counted;
    }
    // Without a counting pair the line gives no phase: the delay is kept.
    if (counted == 0) return TDS_ERR_TIMING_ZC;

    const double meanRising = sumRising / counted, meanFalling = sumFalling / counted;
    const double r = meanRising - period * static_cast<double>(static_cast<long>(meanRising) / period);
    const double f = meanFalling - period * static_cast<double>(static_cast<long>(meanFalling) / period);
    const double s = r > f ? f + r - period / 2.0 : f + r + period / 2.0;
    autoP.timingDelay = static_cast<float>((s / 2.0 - period / 4.0) / period * spc);
    if (traceDebug) Trace("Timing delay: %7.3f", autoP.timingDelay);
    return TDS_OK;
  } catch (const std::bad_alloc&) {
    return TDS_ERR_MEMORY;
  }
}

// Both parts interpolated by a cubic spline at the positions i + delay.
tdsErr TDSCDMA_Analysis::AdjustTiming(VecCplx32& x) {
  if (x.GetSize() < 2) return TDS_OK;
  VecCplx32 shifted;
  InterpolateAt(x, autoP.timingDelay, shifted);
  x = shifted;
  return TDS_OK;
}

void TDSCDMA_Analysis::InterpolateAt(const VecCplx32& x, float offset, VecCplx32& out) {
  const int n = x.GetSize();
  VecReal32 positions(n), wanted(n), re(n), im(n), outRe, outIm;
  for (int i = 0; i < n; ++i) {
    positions[i] = static_cast<float>(i);
    wanted[i] = static_cast<float>(i) + offset;
    re[i] = x[i].re;
    im[i] = x[i].im;
  }
  Spline spline;
  spline.Interpolate(outRe, positions, re, wanted);
  spline.Interpolate(outIm, positions, im, wanted);
  out.Resize(n);
  for (int i = 0; i < n; ++i) out[i] = {outRe[i], outIm[i]};
}

}  // namespace Sorrel
