// The coarse carrier-frequency estimate: the band of the record's spectrum,
// as wide as the symbol rate, that holds the most power.

#include <cmath>

#include "demod_frame.h"
#include "demod_handover.h"
#include "fsp/band_search.h"
#include "conditioning/fft_radix2.h"

namespace fsp {

namespace {

constexpr int32_t kLargestSize = 8192;
constexpr int32_t kSmallestSize = 256;
constexpr double kSignalToNoiseMinimum = 10.0;

}  // namespace

double fspCoarseFrequency(FspDemodState& state, const double* i, const double* q, int32_t n) {
  const FspModulationEntry* row = state.modulation;
  if (!(fspDemodLibrary().maximumFrequencyError > 0.0) || row == nullptr ||
      (row->classFlags & (kFspPsk | kFspGmsk)) == 0 || n < kSmallestSize || !(state.samplesPerSymbol > 0.0)) {
    return 0.0;
  }
  int32_t size = kLargestSize;
  while (size > n) size /= 2;
  const int32_t half = size / 2;
  const int32_t width = static_cast<int32_t>(size / state.samplesPerSymbol) | 1;  // an odd bin count
  if (width < 3 || width >= half) return 0.0;
  const int32_t noiseWidth = (size - width) / 2;
  if (noiseWidth < 2) return 0.0;

  double* re = fspArenaAllocDoubles(kLargestSize);
  double* im = fspArenaAllocDoubles(kLargestSize);
  double* power = fspArenaAllocDoubles(kLargestSize);
  double result = 0.0;
  if (re != nullptr && im != nullptr && power != nullptr) {
    for (int32_t k = 0; k < size; ++k) {
      const double w = 0.54 - 0.46 * std::cos(2.0 * M_PI * k / size);
      re[k] = i[k] * w;
      im[k] = q[k] * w;
    }
    if (fspFftSlotInPlace(size, re, im) == 0) {
      for (int32_t k = 0; k < size; ++k) power[k] = re[k] * re[k] + im[k] * im[k];
      // Windows start at the bin of -N/2 and slide until the entering bin
      // comes round to it.
      const BandSum signal = fspSlideBand(power, size, half, width, size - width + 1, BandExtreme::Largest);
      const BandSum noise = fspSlideBand(power, size, half, noiseWidth, size - noiseWidth + 1, BandExtreme::Smallest);
      if (signal.sum / width >= kSignalToNoiseMinimum * noise.sum / noiseWidth) {
        // The centre bin of the best window, counted from -N/2.
        const double bin = -half + signal.position + (width - 1) / 2;
        result = bin * 2.0 * M_PI / size * state.samplesPerSymbol;
      }
    }
  }
  fspArenaRelease((re != nullptr) + (im != nullptr) + (power != nullptr));
  return result;
}

}  // namespace fsp
