// The code-tree activity and the reference chips of a reverse-link half slot.

#include "reverse_channels.h"

#include <cmath>

#include "fsp/shared/cdma/spreading_codes.h"

namespace qvfsp1xevdo {

namespace {

constexpr int32_t kRriCodewords[8] = {0, 85, 51, 102, 15, 90, 60, 105};
constexpr int32_t kDrcPatterns[16] = {0, 255, 85, 170, 51, 204, 102, 153, 15, 240, 90, 165, 60, 195, 105, 150};

// The channels the tree walk knows, by branch (0 I, 1 Q).
bool Known(int32_t sf, int32_t code, int32_t branch) {
  if (branch == 0) return (sf == 8 && code == 4) || (sf == 16 && code == 0);
  return (sf == 4 && code == 2) || (sf == 16 && code == 8);
}

// N sum x^2 - (sum |x|)^2 over the code's symbols on a branch.
double Spread(const ReverseHalfSlot& r, int32_t sf, int32_t code, int32_t branch) {
  const ComplexArray<1024>& symbols = LevelSymbols(r, sf);
  const int32_t n = 1024 / sf;
  const double* x = (branch == 0 ? symbols.re.data() : symbols.im.data()) + code * n;
  double squares = 0, magnitudes = 0;
  for (int32_t s = 0; s < n; ++s) squares += x[s] * x[s], magnitudes += std::fabs(x[s]);
  return n * squares - magnitudes * magnitudes;
}

}  // namespace

const ComplexArray<1024>& LevelSymbols(const ReverseHalfSlot& r, int32_t sf) {
  return sf == 4 ? r.symbolsSf4 : (sf == 8 ? r.symbolsSf8 : r.symbolsSf16);
}

int32_t RriBit(int32_t rri, int32_t slot, int32_t k) {
  return (kRriCodewords[rri] >> (6 - (2 * (slot % 7) + k) % 7)) & 1;
}

int32_t DrcValue(int32_t pattern) {
  for (int32_t v = 0; v < 16; ++v)
    if (kDrcPatterns[v] == pattern) return v;
  return -1;
}

int32_t DrcPattern(int32_t value) { return kDrcPatterns[value]; }

void FindActiveCodes(double activeThreshold, HalfSlotRecord& record) {
  ReverseHalfSlot& r = record.reverse;
  r.codeActivity.fill(0);
  const double g = activeThreshold * record.pilotAmplitude * record.pilotAmplitude;
  for (int32_t sf : {4, 8, 16}) {
    const ComplexArray<1024>& symbols = LevelSymbols(r, sf);
    const int32_t n = 1024 / sf;
    for (int32_t code = 0; code < sf; ++code) {
      double i2 = 0, q2 = 0;
      for (int32_t s = 0; s < n; ++s) {
        i2 += symbols.re[code * n + s] * symbols.re[code * n + s];
        q2 += symbols.im[code * n + s] * symbols.im[code * n + s];
      }
      if (i2 / n > g) r.codeActivity[TreeEntry(sf, code)] |= kActiveI;
      if (q2 / n > g) r.codeActivity[TreeEntry(sf, code)] |= kActiveQ;
    }
  }
  // The pilot, and the codes above it.
  r.codeActivity[TreeEntry(16, 0)] |= kActiveI;
  r.codeActivity[TreeEntry(8, 0)] |= kCoveredI;
  r.codeActivity[TreeEntry(4, 0)] |= kCoveredI;

  for (int32_t sf : {16, 8, 4}) {
    for (int32_t code = 0; code < sf; ++code) {
      for (int32_t branch = 0; branch < 2; ++branch) {
        const int32_t active = branch == 0 ? kActiveI : kActiveQ;
        const int32_t covered = branch == 0 ? kCoveredI : kCoveredQ;
        int32_t& c = r.codeActivity[TreeEntry(sf, code)];
        if (!(c & active) || (c & covered)) continue;
        for (int32_t coarser = sf / 2; coarser >= 4; coarser /= 2) {
          const int32_t ancestor = code & (coarser - 1);
          int32_t& a = r.codeActivity[TreeEntry(coarser, ancestor)];
          if (!(a & active) || (a & covered)) {
            a |= covered;
          } else if (Known(sf, code, branch)) {
            a |= covered;
          } else if (Known(coarser, ancestor, branch)) {
            c |= covered;
            break;
          } else if (16 * Spread(r, coarser, ancestor, branch) > Spread(r, sf, code, branch)) {
            a |= covered;
          } else {
            c |= covered;
            break;
          }
        }
      }
    }
  }
}

void BuildReverseReference(const ChipSignTable& scrambling, HalfSlotRecord& record) {
  const ReverseHalfSlot& r = record.reverse;
  const bool first = r.halfSlotInSlot == 0;
  double re[kChipsPerHalfSlot] = {}, im[kChipsPerHalfSlot] = {};
  // Pilot and RRI on I (SF 16 code 0: every chip of a symbol alike).
  for (int32_t k = first ? 256 : 0; k < kChipsPerHalfSlot; ++k) re[k] = record.pilotAmplitude;
  if (first && r.rri >= 0) {
    const int32_t slot = record.pnIndex / 2048;
    for (int32_t k = 0; k < 256; ++k) re[k] = RriBit(r.rri, slot, k / 16) ? -r.rriAmplitude : r.rriAmplitude;
  }
  // ACK on I, SF 8 code 4 (chips + + + + - - - -).
  if (first && r.ack >= 0) {
    const double a = r.ack ? -r.ackAmplitude : r.ackAmplitude;
    for (int32_t k = 0; k < kChipsPerHalfSlot; ++k) re[k] += (k % 8) < 4 ? a : -a;
  }
  // DRC on Q: the 8 bits of its codeword, each spread by the cover's 8-chip
  // code, then by SF 16 code 8 (eight chips +, eight -).
  if (r.drc >= 0) {
    const int32_t pattern = DrcPattern(r.drc);
    for (int32_t s = 0; s < 64; ++s) {
      const int32_t bit = (pattern >> (7 - s / 8)) & 1;
      const int32_t coverChip = __builtin_popcount(r.drcCover & (s % 8)) % 2 ? -1 : 1;
      const double symbol = (bit ? -r.drcAmplitude : r.drcAmplitude) * coverChip;
      for (int32_t k = 0; k < 16; ++k) im[16 * s + k] += k < 8 ? symbol : -symbol;
    }
  }
  // Data on Q, SF 4 code 2 (chips + + - -).
  for (int32_t s = 0; s < 256; ++s) {
    const double symbol = r.dataDecisions[s] ? -r.dataAmplitude : r.dataAmplitude;
    for (int32_t k = 0; k < 4; ++k) im[4 * s + k] += k < 2 ? symbol : -symbol;
  }
  for (int32_t k = 0; k < kChipsPerHalfSlot; ++k) {
    const int32_t index = (record.pnIndex + k) & kPnMask;
    const double a = scrambling.i[index], b = scrambling.q[index];
    record.referenceChips.re[k] = (re[k] * a - im[k] * b) / std::sqrt(2.0);
    record.referenceChips.im[k] = (re[k] * b + im[k] * a) / std::sqrt(2.0);
  }
}

}  // namespace qvfsp1xevdo
