// The bit-decoding dispatch.

#include "rfid_decode_bits.h"

#include <algorithm>

#include "rfid_bit_decoders.h"

namespace fsp::rfid {

namespace {

constexpr int32_t kPatternA[4] = {0, 1, 1, 0};
constexpr int32_t kPatternB[5] = {0, 1, 1, 1, 0};
constexpr int32_t kFullPreambleMark = -2;
constexpr int32_t kFrameSyncMark = -3;

// Exact matches of pattern at the start positions 0 .. n - length - 1.
int32_t CountPattern(int32_t n, const int32_t* d, const int32_t* pattern, int32_t length) {
  int32_t count = 0;
  for (int32_t p = 0; p < n - length; ++p) count += std::equal(pattern, pattern + length, d + p) ? 1 : 0;
  return count;
}

int32_t MillerOf(int32_t format) {
  switch (format) {
    case kFmtMiller:
      return 1;
    case kFmtMillerM2:
      return 2;
    case kFmtMillerM4:
      return 4;
    default:
      return 8;
  }
}

// The PIE type C road: the preamble symbols first (their bits marked -2 for
// a full preamble, -3 for a frame sync when RTcal was seen), then the rest.
void DecodePieC(const RfidSettings& s, int32_t hint, int32_t n, const int32_t* d, const int32_t* positions,
                RfidBurstResult& b) {
  static int32_t bitPositions[kMaxSymbols];
  int32_t mode = b.rtcalLong;
  if (s.standard == kStdManual) {
    mode = CountPattern(n, d, kPatternB, 5) > CountPattern(n, d, kPatternA, 4) ? 1 : 0;
  }
  const int32_t preamble = std::clamp(b.preambleLength, 0, n);
  int32_t p = rfidDecodePieC(preamble, mode, hint, d, b.decodedBits, positions, bitPositions);
  b.preambleLength = p;
  if (b.rtcalSeen && p >= 1) {
    std::fill_n(b.decodedBits, p, b.trcalSeen ? kFullPreambleMark : kFrameSyncMark);
  }
  const int32_t rest = rfidDecodePieC(n - preamble, mode, hint, d + preamble, b.decodedBits + p,
                                      positions + preamble, bitPositions + p);
  const int32_t count = p + rest;
  for (int32_t k = 0; k < count; ++k) b.markerPositions[k] = bitPositions[k] * s.samplingInterval;
  b.decodedBitCount = count;
}

// FM0 frames that open with a found preamble (ISO 18000-6 B and 18000-4
// tag replies): the preamble holds a deliberate coding violation, so the
// data after it are decoded on their own, continuing from the level the
// preamble ended on.
void DecodeFm0(int32_t hint, int32_t n, const int32_t* d, RfidBurstResult& b) {
  const int32_t preamble = 2 * b.preambleLength;
  if (hint != 0 || b.preambleStart != 0 || preamble < 2 || preamble > n) {
    rfidDecodeFm0(n, hint, d, b.decodedBits);
  } else {
    const int32_t p = rfidDecodeFm0(preamble, hint, d, b.decodedBits);
    rfidDecodeFm0After(n - preamble, d[preamble - 1], d + preamble, b.decodedBits + p);
  }
  b.decodedBitCount = n / 2;
}

}  // namespace

int32_t rfidDecodeBits(const RfidSettings& s, int32_t phaseMode, const int32_t* positions, RfidBurstResult& b) {
  const bool subcarrier = s.modulation == kModSubcarrierOok || s.modulation == kModSubcarrierBpsk;
  const int32_t* d = subcarrier ? b.subcarrierDecisions : s.decisions;
  const int32_t n = std::clamp(subcarrier ? b.subcarrierSymbolCount : b.symbolCount, 0, kMaxSymbols);
  const int32_t hint = s.standard == kStdManual || phaseMode != 0 ? -1 : 0;
  // ISO 18092 Manchester and the ISO 14443-2 A interrogator's Modified
  // Miller frames were decoded by their preamble search: their bits stay.
  if (s.format == kFmtManchester && s.standard == kStd18092) return 0;
  if (s.format == kFmtModifiedMiller && s.standard == kStd14443A && s.link == kLinkInterrogator) return 0;
  // Pulse widths and bit cells (the EPC Generation 1 links) are decoded
  // from the crossings before the dispatch: their bits stay too.
  if (s.format == kFmtPwm || s.format == kFmtBitCell || s.format == kFmtNone) return 0;
  b.decodedBitCount = 0;
  switch (s.format) {
    case kFmtManchester:
      rfidDecodeManchester(n, hint, d, b.decodedBits);
      b.decodedBitCount = n / 2;
      return 0;
    case kFmtMiller:
    case kFmtMillerM2:
    case kFmtMillerM4:
    case kFmtMillerM8: {
      const int32_t m = MillerOf(s.format);
      int32_t count = 0;
      if (rfidDecodeMiller(n, m, hint, d, b.decodedBits, &count) != 0) return -1;
      b.decodedBitCount = n / (2 * m);
      return 0;
    }
    case kFmtModifiedMiller:
      rfidDecodeModifiedMiller(n, hint, d, b.decodedBits);
      b.decodedBitCount = n / 4;
      return 0;
    case kFmtFm0:
      DecodeFm0(hint, n, d, b);
      return 0;
    case kFmtPieA: {
      static int32_t bitPositions[kMaxSymbols];
      const int32_t count = rfidDecodePieA(n, hint, d, b.decodedBits, positions, bitPositions);
      for (int32_t k = 0; k < count; ++k) b.markerPositions[k] = bitPositions[k] * s.samplingInterval;
      b.decodedBitCount = count;
      return 0;
    }
    case kFmtPieC:
      DecodePieC(s, hint, n, d, positions, b);
      return 0;
    case kFmtNrz1:
    case kFmtNrz2:
    case kFmtNrz4:
    case kFmtNrz8:
    case kFmtNrz: {
      if (s.standard == kStd18000_7 && s.link != kLinkNone) return 0;
      if (s.standard == kStdC0G1 && s.modulation == kModFsk) return 0;
      const double scale = s.samplingInterval * (s.modulation == kModSubcarrierOok ? 8.0 : 1.0);
      std::copy_n(d, n, b.decodedBits);
      for (int32_t k = 0; k < n; ++k) b.markerPositions[k] = positions[k] * scale;
      b.decodedBitCount = n;
      return 0;
    }
    default:
      return -1;
  }
}

}  // namespace fsp::rfid
