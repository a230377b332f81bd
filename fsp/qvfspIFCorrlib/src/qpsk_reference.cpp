#include "qpsk_reference.h"

#include "conditioning/conditioning.h"
#include "conditioning/filter_layer.h"
#include "impairment_estimation.h"
#include "library_transform.h"

namespace fsp::ifcorr {

namespace {

constexpr double kGeneratorInterval = 1.953125e-8;  // 51.2 MHz
constexpr double kRollOff = 0.3;
constexpr int32_t kSequenceRepeats = 2;
constexpr double kFirstSample = 2048.0;  // symbol 32 at 64 samples per symbol

}  // namespace

bool makeQpskReference(Waveform& out) {
  useLibraryTransform();
  if (fspStoreSamplingInterval(kGeneratorInterval) != 0 || fspStoreSymbolRate(kQpskSymbolRate) != 0) return false;
  if (fspSelectReferenceFilter("nyquist", kRollOff) < 0) return false;
  const auto symbols = makeQpskSymbols();
  constexpr int32_t count = kQpskSymbols * kSequenceRepeats;
  double symbolI[count];
  double symbolQ[count];
  for (int32_t k = 0; k < count; ++k) {
    symbolI[k] = symbols[k % kQpskSymbols].i;
    symbolQ[k] = symbols[k % kQpskSymbols].q;
  }
  out.i.assign(kWaveformLength, 0.0);
  out.q.assign(kWaveformLength, 0.0);
  return fspSymbolsToWaveform(symbolI, symbolQ, kFirstSample, 1, count, out.i.data(), out.q.data(),
                              kWaveformLength) == kWaveformLength;
}

}  // namespace fsp::ifcorr
