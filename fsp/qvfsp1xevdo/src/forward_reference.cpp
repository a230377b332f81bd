// Decisions and reference chips of a forward-link half slot.

#include "forward_reference.h"

#include <cmath>

#include "forward_burst.h"
#include "fsp/shared/cdma/spreading_codes.h"

namespace qvfsp1xevdo {

namespace {

constexpr int32_t kDataSymbolsPerCode = 50;

// Chip k of the 800 data chips in data order (chips 0 .. 399, then 624 .. 1023).
int32_t DataChip(int32_t k) { return k < 400 ? k : k + 224; }

// Symbols of `codes` Walsh codes spread into chips in place: block b of
// `codes` values holds symbol b of every code and becomes its `codes` chips.
void Spread(double* re, double* im, int32_t codes, int32_t blocks) {
  int32_t stages = 0;
  while ((1 << stages) < codes) ++stages;
  fsp::cdma::WalshTransform(re, im, codes, blocks, stages);
}

}  // namespace

int32_t DataDecision(int32_t modulation, double re, double im, double innerLimit) {
  switch (modulation) {
    case kModulationQpsk:
      return (re < 0 ? 2 : 0) | (im < 0 ? 1 : 0);
    case kModulation8Psk:
      if (re >= 0 && im >= 0) return re >= im ? 0 : 4;
      if (re >= 0) return -im > re ? 5 : 1;
      if (im >= 0) return -im > re ? 2 : 6;
      return re >= im ? 7 : 3;
    case kModulation16Qam:
      return (im < 0 ? 1 : 0) | (std::fabs(im) < innerLimit ? 2 : 0) | (re < 0 ? 4 : 0) |
             (std::fabs(re) < innerLimit ? 8 : 0);
    default:
      return 0;
  }
}

double AmplitudeWeight16Qam(int32_t decision) {
  switch (decision) {
    case 0: case 1: case 4: case 5: return 0.7453559924999299;
    case 10: case 11: case 14: case 15: return 2.23606797749979;
    default: return 1.0;
  }
}

Complex IdealPoint(int32_t modulation, int32_t decision, double amplitude) {
  double i = 0, q = 0;
  switch (modulation) {
    case kModulationQpsk:
      i = q = amplitude / std::sqrt(2.0);
      break;
    case kModulation8Psk:
      i = amplitude * std::cos(M_PI / 8);
      q = amplitude * std::sin(M_PI / 8);
      if (decision & 4) std::swap(i, q);
      break;
    case kModulation16Qam:
      i = (decision & 8 ? 1.0 : 3.0) * amplitude / std::sqrt(10.0);
      q = (decision & 2 ? 1.0 : 3.0) * amplitude / std::sqrt(10.0);
      return {decision & 4 ? -i : i, decision & 1 ? -q : q};
    default:
      return {0, 0};
  }
  return {decision & 2 ? -i : i, decision & 1 ? -q : q};
}

void DecideSymbols(HalfSlotRecord& record) {
  ForwardHalfSlot& f = record.forward;
  const int32_t L = f.preambleLength;
  f.dataDecisions.fill(0);
  f.dataAmplitude = 0;
  f.preambleAmplitude = 0;
  if (L > 0) {
    const int32_t code = f.preambleMacIndex / 2;
    double sum = 0;
    for (int32_t s = 0; s < L; ++s) sum += std::hypot(f.preambleSymbols.re[25 * code + s], f.preambleSymbols.im[25 * code + s]);
    f.preambleAmplitude = sum / L;
  }
  if (f.dataModulation == kModulationIdle || L >= 25) return;
  const double innerLimit = 2 * record.pilotAmplitude / (4 * std::sqrt(10.0));
  double sum = 0;
  for (int32_t j = 0; j < 16; ++j) {
    for (int32_t s = 2 * L; s < kDataSymbolsPerCode; ++s) {
      const double re = f.dataSymbols.re[kDataSymbolsPerCode * j + s], im = f.dataSymbols.im[kDataSymbolsPerCode * j + s];
      const int32_t decision = DataDecision(f.dataModulation, re, im, innerLimit);
      f.dataDecisions[kDataSymbolsPerCode * j + s] = decision;
      const double weight = f.dataModulation == kModulation16Qam ? AmplitudeWeight16Qam(decision) : 1.0;
      sum += weight * std::hypot(re, im);
    }
  }
  f.dataAmplitude = sum / (16 * (kDataSymbolsPerCode - 2 * L));
}

void BuildReferenceChips(const ForwardPnTable& pn, HalfSlotRecord& record) {
  const ForwardHalfSlot& f = record.forward;
  // The chips before scrambling (the despread domain).
  double re[kChipsPerHalfSlot] = {}, im[kChipsPerHalfSlot] = {};

  for (int32_t k = 464; k < 560; ++k) re[k] = record.pilotAmplitude;

  double macRe[128] = {}, macIm[128] = {};
  for (int32_t s = 0; s < 2; ++s) {
    if (f.reverseActivityBit == 0 || f.reverseActivityBit == 1)
      macRe[64 * s + 2] = f.reverseActivityBit ? -f.reverseActivityAmplitude : f.reverseActivityAmplitude;
    for (int32_t code = 3; code < 64; ++code) {
      const int32_t bit = f.rpcBits[code - 3];
      if (bit < 0) continue;
      const double value = bit ? -f.rpcAmplitudes[code - 3] : f.rpcAmplitudes[code - 3];
      (code <= 31 ? macRe : macIm)[64 * s + code] = value;
    }
  }
  Spread(macRe, macIm, 64, 2);
  for (int32_t k = 0; k < 64; ++k) {
    re[400 + k] = macRe[k], im[400 + k] = macIm[k];
    re[560 + k] = macRe[64 + k], im[560 + k] = macIm[64 + k];
  }

  // Data order: the preamble on its 32-chip code, then the 16-ary data symbols.
  double dataRe[800] = {}, dataIm[800] = {};
  const int32_t L = f.preambleLength;
  if (L > 0) {
    const double value = f.preambleMacIndex % 2 ? -f.preambleAmplitude : f.preambleAmplitude;
    for (int32_t s = 0; s < L; ++s) dataRe[32 * s + f.preambleMacIndex / 2] = value;
    Spread(dataRe, dataIm, 32, L);
  }
  if (f.dataModulation != kModulationIdle && L < 25) {
    for (int32_t s = 2 * L; s < kDataSymbolsPerCode; ++s) {
      for (int32_t j = 0; j < 16; ++j) {
        const Complex point = IdealPoint(f.dataModulation, f.dataDecisions[kDataSymbolsPerCode * j + s], f.dataAmplitude);
        dataRe[16 * s + j] = point.re;
        dataIm[16 * s + j] = point.im;
      }
    }
    Spread(dataRe + 32 * L, dataIm + 32 * L, 16, kDataSymbolsPerCode - 2 * L);
  }
  for (int32_t k = 0; k < 800; ++k) re[DataChip(k)] = dataRe[k], im[DataChip(k)] = dataIm[k];

  // Scrambling: x = y c / sqrt(2).
  for (int32_t k = 0; k < kChipsPerHalfSlot; ++k) {
    const double a = pn.i[(record.pnIndex + k) & kPnMask], b = pn.q[(record.pnIndex + k) & kPnMask];
    record.referenceChips.re[k] = (re[k] * a - im[k] * b) / std::sqrt(2.0);
    record.referenceChips.im[k] = (re[k] * b + im[k] * a) / std::sqrt(2.0);
  }
}

}  // namespace qvfsp1xevdo
