// The 128 scrambling codes of 16 chips, descrambling of a timeslot's data
// fields or of a whole subframe, scrambling of reference data and the
// removal of the midamble.

#include "sorrel/MGraph.h"
#include "sorrel/SorrelException.h"
#include "sorrel/TDSCDMA_Analysis.h"
#include "sorrel/TDSCDMA_Frame.h"

#include <cstdint>
#include <cstdio>

namespace Sorrel {
namespace {

// Code n's two-valued elements, most significant bit first (1 = +1, 0 = -1).
constexpr std::uint16_t kScramblingWords[128] = {
    0x44B4, 0xFA9C, 0xBB78, 0xE122, 0xE1EE, 0x63FA, 0x4478, 0xA0C6, 0xE2DE, 0xDEE2, 0xAF36, 0x7844, 0x221E,
    0xB884, 0x84B8, 0xC6A0, 0x950C, 0xEED2, 0x7448, 0x4874, 0x0A6C, 0xF36A, 0x8744, 0x77B4, 0x2E12, 0xBBB4,
    0x8878, 0x4784, 0x111E, 0xB444, 0x039A, 0xCF56, 0x8B48, 0x1EEE, 0x88B4, 0xB488, 0xDD1E, 0x122E, 0x4B88,
    0x7888, 0x5036, 0xD222, 0x8788, 0x3056, 0x21E2, 0x2DEE, 0x6C0A, 0x9CFA, 0xDDD2, 0x3650, 0xD2EE, 0x9CA0,
    0xEE1E, 0x717E, 0x22D2, 0x60AC, 0x7778, 0x6350, 0x506C, 0xC0A6, 0x6F5C, 0x39A0, 0x4E82, 0x5390, 0x930A,
    0x1E22, 0x09CA, 0x1DDE, 0xB182, 0x28E4, 0xD112, 0x905C, 0xF6CA, 0x7142, 0xD418, 0xC950, 0x4172, 0x5F6C,
    0x5630, 0x5C60, 0xD424, 0xFA36, 0x5FC6, 0xCA06, 0x2D22, 0x65FC, 0x11D2, 0xC5F6, 0x6CA0, 0x4B44, 0x81B2,
    0x42B2, 0x6A0C, 0x063A, 0xA6C0, 0xF93A, 0xC60A, 0xC9FA, 0xDBE8, 0xA930, 0xB242, 0xF5C6, 0xAF6C, 0x24E8,
    0xB774, 0xFC9A, 0xC506, 0x0C6A, 0x14D8, 0x59C0, 0x35F6, 0xE7D4, 0x3AF6, 0xCAF6, 0x18D4, 0x9FAC, 0x7BB8,
    0xED2E, 0x059C, 0x1724, 0x2B24, 0x7EB2, 0x1B28, 0xAC90, 0x3FA6, 0x9AFC, 0xF56C, 0xA09C};

// The code repeats every 16 chips along a data field. A field of 352 chips holds 22 whole periods,
// so an index that runs on through two joined fields meets the second one at chip 0 of the code
// again.
constexpr int kCodeChips = 16;
using tds::kBurstChips;
using tds::kDataChips;
using tds::kDataFieldChips;
using tds::kMidambleChips;
using tds::kSecondField;
using tds::kSubframeChips;
// Start chips of the 14 data fields of a subframe.
constexpr int kDataFieldOffsets[14] = {0, 496, 1216, 1712, 2080, 2576, 2944, 3440, 3808, 4304, 4672, 5168, 5536, 6032};

// Each code chip has magnitude 1, so multiplying by its conjugate undoes multiplying by the chip,
// with no division or rescaling.
Cplx32 Conj(Cplx32 x) { return {x.re, -x.im}; }
Cplx32 Mul(Cplx32 a, Cplx32 b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

// Precondition check of the members below. They call it before they resize or write their output
// vectors.
void Require(bool condition) {
  if (!condition) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
}

}  // namespace

// Chip k is j^(k+1) times element k: j e0, -e1, -j e2, e3, j e4, ...
void TDSCDMA_Analysis::get_scrambling_code(int code, VecCplx32& chips) const {
  // The bound is the size of the word table, which the code number indexes directly.
  Require(code >= 0 && code < 128);
  chips.Resize(kCodeChips);
  const std::uint16_t word = kScramblingWords[code];
  // The rotation has period 4, which divides 16, so repeating the 16 chips continues it without a
  // jump.
  constexpr Cplx32 kPowersOfJ[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};  // j^1 .. j^4
  for (int k = 0; k < kCodeChips; ++k) {
    // Shifting by 15 - k reads element 0 from the top bit. Code 0 is 0x44B4, whose first bits 0100
    // give the elements -1, +1, -1, -1 and so the chips -j, -1, j, -1.
    const float element = (word >> (15 - k)) & 1 ? 1.0f : -1.0f;
    chips[k] = {kPowersOfJ[k % 4].re * element, kPowersOfJ[k % 4].im * element};
  }
}

// Works in place on the data fields alone; midambles and the other chips of the subframe keep
// their values. The code restarts at chip 0 in each field.
void TDSCDMA_Analysis::deScrambleSubframe(VecCplx32& subframe, int code) {
  Require(subframe.GetSize() >= kSubframeChips);
  VecCplx32 chips;
  get_scrambling_code(code, chips);
  for (const int offset : kDataFieldOffsets)
    for (int k = 0; k < kDataFieldChips; ++k)
      subframe[offset + k] = Mul(subframe[offset + k], Conj(chips[k % kCodeChips]));
  if (plotDebug && mp_debugGraph.get() != nullptr)
    mp_debugGraph.get()->Plot(subframe, 20, "Subframe after descrambling", nullptr, nullptr, "c.");
}

// Needs the midamble detection to have run, since its code number is taken as the scrambling code.
// Both data fields come in joined, as TakeoutMidamble delivers them, and go out twice: joined in
// out, and at their burst positions in outTimeslot.
tdsErr TDSCDMA_Analysis::DescrambleTimeslot(VecCplx32& out, VecCplx32& outTimeslot, const VecCplx32& dataChips) {
  Require(dataChips.GetSize() >= kDataChips);
  autoP.detectedScramblingCode = autoP.detectedMidambleCode;
  VecCplx32 chips;
  get_scrambling_code(autoP.detectedScramblingCode, chips);
  MGraph* graph = plotDebug ? mp_debugGraph.get() : nullptr;
  if (graph != nullptr) {
    char title[64];
    std::snprintf(title, sizeof title, "Scrambling code: %d", autoP.detectedScramblingCode);
    graph->Plot(chips, 55, title, nullptr, nullptr, "b.");
    graph->Plot(dataChips, 56, "Pre-descrambled (Two Data Bursts)", nullptr, nullptr, "b.");
  }
  out.Resize(kDataChips);
  for (int k = 0; k < kDataChips; ++k) out[k] = Mul(dataChips[k], Conj(chips[k % kCodeChips]));
  // The vector is enlarged when too short but not cut when longer. Clearing it first leaves zeros
  // in the midamble gap, which the loop below does not write.
  if (outTimeslot.GetSize() < kBurstChips) outTimeslot.Resize(kBurstChips);
  outTimeslot.SetZero();
  for (int k = 0; k < kDataFieldChips; ++k) {
    outTimeslot[k] = out[k];
    outTimeslot[kSecondField + k] = out[kDataFieldChips + k];
  }
  if (graph != nullptr) graph->Plot(out, 57, "Descrambled (Two Data Bursts)", nullptr, nullptr, "c.");
  return TDS_OK;
}

// With forward set the chips are multiplied by the code, otherwise by its conjugate, which
// reverses an earlier forward call with the same code.
void TDSCDMA_Analysis::Scramble(VecCplx32& out, const VecCplx32& in, int code, bool forward) {
  Require(in.GetSize() >= kDataChips && &out != &in);
  VecCplx32 chips;
  get_scrambling_code(code, chips);
  if (!forward)
    for (int k = 0; k < kCodeChips; ++k) chips[k] = Conj(chips[k]);
  SendDebug("cScramCode", chips);
  out.Resize(in.GetSize());
  // The output is as long as the input, but chips after the two data fields become zero instead of
  // being copied.
  for (int k = 0; k < out.GetSize(); ++k) out[k] = k < kDataChips ? Mul(chips[k % kCodeChips], in[k]) : Cplx32{0, 0};
}

void TDSCDMA_Analysis::TakeoutMidamble(VecCplx32& out, const VecCplx32& timeslot) {
  // The output is resized before the timeslot is read, so the two must be different vectors.
  Require(timeslot.GetSize() >= kBurstChips && &out != &timeslot);
  out.Resize(kDataChips);
  for (int k = 0; k < kDataFieldChips; ++k) {
    out[k] = timeslot[k];
    out[kDataFieldChips + k] = timeslot[kSecondField + k];
  }
}

}  // namespace Sorrel
