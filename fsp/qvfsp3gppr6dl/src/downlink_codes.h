#pragma once

// The code sequences of the FDD downlink physical layer (3GPP TS 25.213) and
// the correlators built on them: complex scrambling codes, the primary and
// secondary synchronisation codes (PSC, SSC) with the SSC allocation table of
// the 64 scrambling-code groups, despreading of 256 chips, the CPICH
// coherence ratio and dispersion, SCH amplitudes and removal, and the
// identification of a scrambling code from one slot.
//
// Codes are bit arrays, bit 1 standing for the chip value -1. A complex
// scrambling code chip is (1 - 2 cI) + j (1 - 2 cQ); despreading selects
// signs by the two bits and never multiplies. All tables are built once, on
// first use, and only read after that (safe from any thread).

#include <complex>
#include <cstdint>

#include "fsp/shared/wcdma/wcdma_chips.h"

namespace fsp::wcdma {

constexpr int32_t kSlotChips = 2560;
constexpr int32_t kFrameChips = 38400;
constexpr int32_t kSlotsPerFrame = 15;
constexpr int32_t kSchChips = 256;     // the SCH and one CPICH symbol
constexpr int32_t kCodeGroups = 64;
constexpr int32_t kSscCount = 16;
constexpr int32_t kCodesPerGroup = 128;  // code numbers 128 g .. 128 g + 127
// The x tables hold n + 38400 chips for every code number n up to this one.
constexpr int32_t kLargestTableCode = 24575;
// The largest code number the scrambling-code setting accepts: with the
// largest code offset (16384) added it stays inside the x tables.
constexpr int32_t kLargestCodeNumber = 8191;

// SSC allocation (TS 25.213, table 4 of the secondary SCH): the SSC number
// (1..16) sent in slot s (0..14) of a frame by the cells of group g (0..63).
extern const uint8_t kSscAllocation[kCodeGroups][kSlotsPerFrame];

// The PSC, the z sequence and SSC k (1..16) as 256 bits each.
const uint8_t* pscBits();
const uint8_t* zBits();
const uint8_t* sscBits(int32_t k);

// Writes chips firstChip .. firstChip + count - 1 of scrambling code n
// (0..kLargestTableCode) as I and Q bits, continuing at frame chip 0 after
// chip 38399. firstChip is taken modulo the frame.
//   cI(i) = y(i) ^ x(i + n),  cQ(i) = y(131072 + i) ^ x(131072 + i + n).
void generateCodeChips(int32_t n, int32_t firstChip, int32_t count, uint8_t* iBits, uint8_t* qBits);

// Sum of chip(i) * PSC(i) over 256 integer chips.
int32_t pscCorrelation(const int32_t* chips);

// (sum I s / 256)^2 + (sum Q s / 256)^2 over 256 chips, s the +/-1 values of
// SSC k (1..16).
double sscPower(const double* i, const double* q, int32_t k);

// The SSC number (1..16) of the strictly largest SSC power over 256 chips,
// the first one on ties.
int32_t detectSsc(const double* i, const double* q);

// The mean of 256 descrambled chips: one symbol of spreading factor 256
// with channelisation code 0.
std::complex<double> despreadSymbol(const double* i, const double* q, const uint8_t* cI, const uint8_t* cQ);

// Two consecutive symbols (512 chips): z1, z2, their sum S and difference D.
struct SymbolPair {
  std::complex<double> first, second, sum, difference;
};
SymbolPair despreadPair(const double* i, const double* q, const uint8_t* cI, const uint8_t* cQ);

// CPICH coherence ratio over `pairs` consecutive symbol pairs:
// min(a, s) / max(a, s) with a = sum |D|^2 + meanPower, s = sum |S|^2 +
// meanPower. In (0, 1] for meanPower > 0; small when the pilot symbols agree.
double cpichCoherenceRatio(const double* i, const double* q, const uint8_t* cI, const uint8_t* cQ, int32_t pairs,
                           double meanPower);

// CPICH dispersion over the 9 symbols (2304 chips) after the SCH, with
// symbol `reference` (0..8) giving the sign: every other symbol whose
// product with the reference's conjugate has a negative real part is
// negated; Z is their sum; phase = safeAtan2(Im Z, Re Z) and value =
// sum |z_i - Z / 9|^2 (lower is better).
struct CpichDispersion {
  double value;
  double phase;
};
constexpr int32_t kCpichDispersionSymbols = 9;
CpichDispersion cpichDispersion(const double* i, const double* q, const uint8_t* cI, const uint8_t* cQ,
                                int32_t reference);

// The synchronisation channel of an aligned slot lies on the I axis of its
// first 256 chips: its P-SCH and S-SCH amplitudes (sum I PSC / 256 and
// sum I SSC_k / 256), and their removal from those I chips.
struct SchAmplitudes {
  double primary;
  double secondary;
};
SchAmplitudes measureSch(const double* i, int32_t ssc);
// The P-SCH and S-SCH magnitudes over both axes of those chips:
// sqrt((sum I PSC / 256)^2 + (sum Q PSC / 256)^2) and sqrt(sscPower).
SchAmplitudes measureSchMagnitudes(const double* i, const double* q, int32_t ssc);
void removeSch(double* i, const SchAmplitudes& amplitudes, int32_t ssc);

// The scrambling code that despreads chips 256..511 of a slot (i, q: those
// 256 chips) with the largest power, among the codes of every group and
// slot whose allocation entry is `ssc`: search order group, slot, code,
// a strictly larger power wins. position is the frame chip of the slot's
// first chip (2560 s).
struct CodeIdentification {
  int32_t code;
  int32_t position;
  double power;
};
CodeIdentification identifyCode(const double* i, const double* q, int32_t ssc);

}  // namespace fsp::wcdma
