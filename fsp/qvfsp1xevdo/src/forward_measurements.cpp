// The measurement set-up of a forward-link half slot.

#include "forward_measurements.h"

#include <algorithm>
#include <cmath>

#include "forward_burst.h"
#include "forward_tuning.h"
#include "fsp/shared/cdma/spreading_codes.h"

namespace qvfsp1xevdo {

namespace {

// count chips from `first` despread by conj(c) / sqrt(2), Walsh-transformed in
// blocks of `length` and divided by it; stored code by code (code j, symbol
// s at j * perCode + s) for the first `perCode` symbols.
template <std::size_t N>
void Symbols(const HalfSlotRecord& record, const ForwardPnTable& pn, const int32_t* chips, int32_t count,
             int32_t length, int32_t stages, int32_t perCode, ComplexArray<N>& out) {
  double re[800], im[800];
  for (int32_t k = 0; k < count; ++k) {
    const int32_t chip = chips[k];
    const Complex y = DespreadDerotated(record.measuredChips.re[chip], record.measuredChips.im[chip], pn,
                                        record.pnIndex + chip, 0.0);
    re[k] = y.re / std::sqrt(2.0);
    im[k] = y.im / std::sqrt(2.0);
  }
  fsp::cdma::WalshTransform(re, im, length, count / length, stages);
  for (int32_t s = 0; s < perCode && s < count / length; ++s) {
    for (int32_t j = 0; j < length; ++j) {
      out.re[j * perCode + s] = re[s * length + j] / length;
      out.im[j * perCode + s] = im[s * length + j] / length;
    }
  }
}

}  // namespace

double MeanChipPower(const HalfSlotRecord& record, int32_t first, int32_t end) {
  if (end <= first) return 0;
  double sum = 0;
  for (int32_t k = first; k < end; ++k)
    sum += record.measuredChips.re[k] * record.measuredChips.re[k] + record.measuredChips.im[k] * record.measuredChips.im[k];
  return sum / (end - first);
}

void SetUpMeasurements(const ForwardPnTable& pn, HalfSlotRecord& record) {
  ForwardHalfSlot& f = record.forward;
  const int32_t L = f.preambleLength;
  const int32_t c = 32 * L;
  const bool active = f.dataModulation != kModulationIdle;
  const int32_t totalFirst = active || L > 24 ? 0 : 400;
  const int32_t totalEnd = active || L > 24 ? 1024 : 624;
  record.meanChipPower = MeanChipPower(record, totalFirst, totalEnd);
  double peak = 0;
  for (int32_t k = totalFirst; k < totalEnd; ++k)
    peak = std::max(peak, std::hypot(record.measuredChips.re[k], record.measuredChips.im[k]));
  record.peakChipAmplitude = peak;
  f.pilotPower = MeanChipPower(record, 464, 560);
  f.macPower = (MeanChipPower(record, 400, 464) + MeanChipPower(record, 560, 624)) / 2;
  if (c <= 384) {
    f.preamblePower = MeanChipPower(record, 0, c);
    f.dataPower = ((400 - c) * MeanChipPower(record, c, 400) + 400 * MeanChipPower(record, 624, 1024)) / (800 - c);
  } else {
    f.preamblePower = ((c - 400) * MeanChipPower(record, 624, 624 + c - 400) + 400 * MeanChipPower(record, 0, 400)) / c;
    f.dataPower = c <= 768 ? MeanChipPower(record, 624 + c - 400, 1024) : 0;
  }

  int32_t chips[800];
  for (int32_t k = 0; k < 96; ++k) chips[k] = 464 + k;
  Symbols(record, pn, chips, 96, 32, 5, 3, f.pilotSymbols);
  for (int32_t k = 0; k < 128; ++k) chips[k] = k < 64 ? 400 + k : 560 + k - 64;
  Symbols(record, pn, chips, 128, 64, 6, 2, f.macSymbols);
  for (int32_t k = 0; k < 800; ++k) chips[k] = k < 400 ? k : k + 224;
  Symbols(record, pn, chips, 800, 16, 4, 50, f.dataSymbols);
  Symbols(record, pn, chips, 800, 32, 5, 25, f.preambleSymbols);
}

}  // namespace qvfsp1xevdo
