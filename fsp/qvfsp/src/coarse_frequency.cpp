// The coarse carrier-frequency estimate (fsp/coarse_carrier.h): the band of
// the record's spectrum, as wide as the symbol rate, that holds the most
// power, the windows sliding until the entering bin comes round to the
// start; scratch of two 8192-value arena blocks.

#include "demod_frame.h"
#include "demod_handover.h"
#include "fsp/coarse_carrier.h"
#include "conditioning/fft_radix2.h"

namespace fsp {

double fspCoarseFrequency(FspDemodState& state, const double* i, const double* q, int32_t n) {
  const FspModulationEntry* row = state.modulation;
  if (!(fspDemodLibrary().maximumFrequencyError > 0.0) || row == nullptr ||
      (row->classFlags & (kFspPsk | kFspGmsk)) == 0 || !(state.samplesPerSymbol > 0.0)) {
    return 0.0;
  }
  const int32_t size = fspCoarseSpectrumSize(n);
  if (size == 0) return 0.0;
  double* re = fspArenaAllocDoubles(kFspCoarseSpectrumLargest);
  double* im = fspArenaAllocDoubles(kFspCoarseSpectrumLargest);
  double result = 0.0;
  if (re != nullptr && im != nullptr) {
    result = fspCoarseCarrierFrequency(i, q, size, state.samplesPerSymbol, CoarseBandSlide::UntilEnteringBinReturns,
                                       re, im, fspFftSlotInPlace);
  }
  fspArenaRelease((re != nullptr) + (im != nullptr));
  return result;
}

}  // namespace fsp
