// The long and short preamble searches and the PLCP header fields.

#include <algorithm>
#include <array>
#include <cmath>

#include "fsp/shared/wlan/block_search.h"
#include "fsp/shared/wlan/dsss_receiver.h"

namespace fsp::wlan {

namespace {

// Two doubles in one register, the widest vector of the baseline processor.
typedef double Pair __attribute__((vector_size(16)));

// The Barker correlation at points 0 .. n-1: c[k] = sum over j of
// barker[j] x[k + 2j], summed in the order of j, written over x[k] (which no
// later point reads). Two points at a time, one in each half of a register:
// each half computes its point's sum term by term as one point at a time.
void BarkerCorrelate(const std::array<int8_t, 11>& barker, double* xi, double* xq, int32_t n) {
  double b[11];
  for (int32_t j = 0; j < 11; ++j) b[j] = barker[size_t(j)];
  int32_t k = 0;
  for (; k + 1 < n; k += 2) {
    Pair ci = {0.0, 0.0}, cq = {0.0, 0.0};
    for (int32_t j = 0; j < 11; ++j) {
      Pair vi, vq;
      __builtin_memcpy(&vi, xi + k + 2 * j, sizeof vi);
      __builtin_memcpy(&vq, xq + k + 2 * j, sizeof vq);
      ci += b[j] * vi;
      cq += b[j] * vq;
    }
    __builtin_memcpy(xi + k, &ci, sizeof ci);
    __builtin_memcpy(xq + k, &cq, sizeof cq);
  }
  for (; k < n; ++k) {
    double ci = 0, cq = 0;
    for (int32_t j = 0; j < 11; ++j) {
      ci += b[j] * xi[k + 2 * j];
      cq += b[j] * xq[k + 2 * j];
    }
    xi[k] = ci;
    xq[k] = cq;
  }
}

// The set bits of v, counted in the register (the baseline processor has no
// instruction for it, and the compiler's builtin calls a library routine).
int32_t BitCount(uint64_t v) {
  v = v - ((v >> 1) & 0x5555555555555555ULL);
  v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return int32_t((v * 0x0101010101010101ULL) >> 56);
}

}  // namespace

int32_t DsssReceiver::LongPreambleSearch(WlanBlockSearch& search) {
  return PreambleSearch(search, tables_.longPattern.data(), kDsssLongPreamble, DsssTables::kLongPatternBits, 48);
}

int32_t DsssReceiver::ShortPreambleSearch(WlanBlockSearch& search) {
  return PreambleSearch(search, tables_.shortPattern.data(), kDsssShortPreamble, DsssTables::kShortPatternBits, 24);
}

int32_t DsssReceiver::PreambleSearch(WlanBlockSearch& search, const uint8_t* pattern, int32_t type, int32_t S,
                                     int32_t H) {
  // The patterns are the tables' (at most kLongPatternBits bits).
  if (spc_ < 1 || S < 2 || S > DsssTables::kLongPatternBits) return 0;
  const double h = spc_ / 2;
  const int32_t minimumSpan = 1 + int32_t(11 * spc_ * (S + H));
  const int32_t threshold = 80 * (S - 1) / 100;
  const int32_t allowedMisses = (S - 1) - threshold - 1;  // more misses: not above the threshold
  int32_t found = 0;
  int32_t start = 0, end = 0;
  while (search.NextSpan(start, end, false, nullptr) == 0) {
    if (end - start < minimumSpan) continue;
    const int32_t m = int32_t((end - start) / h);
    const int32_t candidates = m - 22 * (S - 1 + H);
    if (candidates < 1) continue;
    // The points start half a chip before the span (not before the record).
    const double t0 = std::max(0.0, start - h);
    // Own buffers: emitting a preamble resamples into the work buffers.
    if (searchI_.size() < size_t(m)) {
      searchI_.resize(size_t(m));
      searchQ_.resize(size_t(m));
    }
    double* xi = searchI_.data();
    double* xq = searchQ_.data();
    resampler_.ResampleChannel0(t0, h, xi, xq, m);
    // Barker correlation at two points per chip, in place.
    const int32_t nc = m - 22;
    BarkerCorrelate(tables_.barker, xi, xq, nc);
    // Differential bits one symbol (22 points) apart, packed per point of
    // the symbol: bit m of stream p is the bit of point p + 22 m.
    const int32_t nd = std::max(nc - 22, 0);
    const int32_t perStream = (nd + 21) / 22;
    const int32_t patternWords = (S - 1 + 63) / 64;
    const int32_t words = perStream / 64 + patternWords + 2;  // room to read a pattern's length past any start
    packed_.assign(size_t(22) * size_t(words), 0);
    for (int32_t k = 0; k < nd; ++k) {
      const uint64_t bit = (xi[k + 22] * xi[k] + xq[k + 22] * xq[k]) < 0 ? 1 : 0;
      const int32_t m = k / 22;
      packed_[size_t(k % 22) * size_t(words) + size_t(m / 64)] |= bit << (m % 64);
    }
    // The pattern's bits 1 .. S - 1 packed the same way.
    uint64_t expected[(DsssTables::kLongPatternBits + 63) / 64] = {};
    for (int32_t i = 1; i < S; ++i) expected[(i - 1) / 64] |= uint64_t(pattern[i] & 1) << ((i - 1) % 64);
    // Bits of the pattern that differ from those of candidate k, counted
    // until they pass the misses allowed (more of them change nothing).
    auto misses = [&](int32_t k) {
      const uint64_t* stream = packed_.data() + size_t(k % 22) * size_t(words);
      const int32_t from = k / 22, shift = from % 64;
      int32_t count = 0;
      for (int32_t w = 0; w < patternWords; ++w) {
        const int32_t at = from / 64 + w;
        uint64_t v = stream[at] >> shift;
        if (shift > 0) v |= stream[at + 1] << (64 - shift);
        uint64_t differ = v ^ expected[w];
        const int32_t left = S - 1 - 64 * w;
        if (left < 64) differ &= (uint64_t(1) << left) - 1;
        count += BitCount(differ);
        if (count > allowedMisses) break;
      }
      return count;
    };

    bool haveBest = false;
    double bestTime = 0, bestQuality = 0;
    auto emit = [&]() -> bool {
      WlanSegment* p = MakeDsssSegment(bestTime, type, S);
      if (p == nullptr || HeaderAfter(*p) == nullptr) return false;
      ++found;
      return true;
    };
    for (int32_t k = 0; k < candidates; ++k) {
      if (misses(k) > allowedMisses) continue;
      double sum = 0;
      for (int32_t i = 1; i <= S - 2; ++i) {
        const int32_t a = k + 22 * i, b = a - 22;
        const double mag = std::hypot(xi[b], xq[b]);
        if (mag > 0) sum += std::abs(xi[a] * xi[b] + xq[a] * xq[b]) / mag;
      }
      const double q = sum * sum;
      const double t = t0 + k * h;
      if (haveBest && t > bestTime + minimumSpan) {
        if (!emit()) return -1;
        haveBest = false;
      }
      if (!haveBest || q > bestQuality) {
        haveBest = true;
        bestQuality = q;
        bestTime = t;
      }
    }
    if (haveBest && !emit()) return -1;
  }
  return found;
}

WlanSegment* DsssReceiver::HeaderAfter(const WlanSegment& preamble) {
  const bool isLong = preamble.signalType == kDsssLongPreamble;
  return MakeDsssSegment(preamble.start + preamble.length, isLong ? kDsssLongHeader : kDsssShortHeader,
                         isLong ? 48 : 24);
}

void DsssReceiver::DecodeHeader(const WlanSegment& header, WlanPacketState& state) const {
  uint8_t bits[48] = {};
  uint8_t s = 0;
  if (header.signalType == kDsssShortHeader) {
    for (int32_t i = 0; i < 24 && i < header.codeCount; ++i) {
      bits[2 * i] = uint8_t((header.codes[i] >> 1) & 1);
      bits[2 * i + 1] = uint8_t(header.codes[i] & 1);
    }
    s = tables_.shortHeaderState;
  } else {
    for (int32_t i = 0; i < 48 && i < header.codeCount; ++i) bits[i] = uint8_t(header.codes[i] & 1);
    s = tables_.longHeaderState;
  }
  for (uint8_t& b : bits) b = DsssDescramble(s, b);
  auto field = [&](int32_t from, int32_t n) {
    int32_t v = 0;
    for (int32_t i = 0; i < n; ++i) v |= int32_t(bits[from + i]) << i;
    return v;
  };
  state.signalField = field(0, 8);
  state.serviceField = field(8, 8);
  state.lengthField = field(16, 16);
  state.crcField = field(32, 16);
}

void DsssReceiver::SetCurrentHeader(const WlanSegment* header) {
  header_ = header;
  if (header != nullptr && header->firstCount > 0)
    reference_ = {header->measuredI[header->firstCount - 1], header->measuredQ[header->firstCount - 1]};
}

}  // namespace fsp::wlan
