// The CPICH frame search (see frame_search.h).

#include "frame_search.h"

#include <algorithm>
#include <complex>

#include "analysis_work.h"
#include "downlink_codes.h"
#include "conditioning/family_a.h"

namespace fsp::wcdma {

namespace {

constexpr int32_t kBlocks = 4;                      // 512-chip blocks of the metric
constexpr int32_t kHalves = 2 * kBlocks;            // their 256-chip halves
constexpr int32_t kPositions = kSlotsPerFrame;      // slot positions in the frame code
constexpr int32_t kLargestOffset = kSlotChips;      // chip offsets 0 .. l, l at most one slot
constexpr int32_t kFftSize = 4096;                  // above kLargestOffset + 256: no wrap
constexpr double kNoMetric = 1e30;

struct FrameSearchWork {
  double chipsI[kLargestOffset + kSlotChips], chipsQ[kLargestOffset + kSlotChips];
  double segmentRe[kHalves][kFftSize], segmentIm[kHalves][kFftSize];
  double re[kFftSize], im[kFftSize];
  // halves[p][h][i]: the 256 received chips from i + 256 h despread with
  // the frame code from slot position p plus 256 h.
  std::complex<double> halves[kPositions][kHalves][kLargestOffset + 1];
};

FrameSearchWork gFrame;

// halves[p][h][i] for i = 0..l: corr(i) = sum_c x(i + c) conj(S(c)) through
// the transforms (forward scaled by 1/N, inverse unscaled: N times the
// inverse of the product), then despread = corr (1 + j) / 2 / 256.
void DespreadHalves(int32_t l, const uint8_t* codeI, const uint8_t* codeQ) {
  FrameSearchWork& f = gFrame;
  const int32_t length = l + kSchChips;
  for (int32_t h = 0; h < kHalves; ++h) {
    std::fill_n(f.segmentRe[h], kFftSize, 0.0);
    std::fill_n(f.segmentIm[h], kFftSize, 0.0);
    std::copy_n(f.chipsI + kSchChips * h, length, f.segmentRe[h]);
    std::copy_n(f.chipsQ + kSchChips * h, length, f.segmentIm[h]);
    fspFftBlocked(kFftSize, f.segmentRe[h], f.segmentIm[h]);
  }
  const std::complex<double> scale = std::complex<double>(1.0, 1.0) * (0.5 * kFftSize / kSchChips);
  for (int32_t p = 0; p < kPositions; ++p) {
    for (int32_t h = 0; h < kHalves; ++h) {
      const int32_t first = kSlotChips * p + kSchChips * h;
      std::fill_n(f.re, kFftSize, 0.0);
      std::fill_n(f.im, kFftSize, 0.0);
      for (int32_t c = 0; c < kSchChips; ++c) {
        f.re[c] = 1.0 - 2.0 * codeI[first + c];
        f.im[c] = 1.0 - 2.0 * codeQ[first + c];
      }
      fspFftBlocked(kFftSize, f.re, f.im);
      for (int32_t k = 0; k < kFftSize; ++k) {
        // segment times the conjugate of the code's transform
        const double xr = f.segmentRe[h][k], xi = f.segmentIm[h][k];
        const double sr = f.re[k], si = f.im[k];
        f.re[k] = xr * sr + xi * si;
        f.im[k] = xi * sr - xr * si;
      }
      fspFftBlocked(-kFftSize, f.re, f.im);
      for (int32_t i = 0; i <= l; ++i) f.halves[p][h][i] = std::complex<double>(f.re[i], f.im[i]) * scale;
    }
  }
}

// CPICH coherence ratio of one 512-chip block from its two despread halves.
double BlockRatio(std::complex<double> first, std::complex<double> second, double meanPower) {
  const double a = std::norm(first - second) + meanPower;
  const double s = std::norm(first + second) + meanPower;
  return std::min(a, s) / std::max(a, s);
}

}  // namespace

FrameSearchResult searchFrame(double a, double b, double c, const uint8_t* frameCodeI, const uint8_t* frameCodeQ) {
  const AnalysisWork& w = analysisWork();
  const double r = w.samplesPerChip;
  FrameSearchResult result{a, 0};
  double best = kNoMetric;
  for (double v = a; v < a + r; v += c) {
    int32_t l = static_cast<int32_t>((b - v) / r) - kSlotChips;
    if (l < 0) break;
    l = std::min(l, kLargestOffset);
    if (!resampleFromSource(v, l + kSlotChips, gFrame.chipsI, gFrame.chipsQ)) break;
    DespreadHalves(l, frameCodeI, frameCodeQ);
    for (int32_t i = 0; i <= l; ++i) {
      for (int32_t p = 0; p < kPositions; ++p) {
        double sum = 0.0;
        bool complete = true;
        for (int32_t k = 0; k < kBlocks; ++k) {
          sum += BlockRatio(gFrame.halves[p][2 * k][i], gFrame.halves[p][2 * k + 1][i], w.meanPower);
          // A candidate is given up as soon as it reaches the best so far.
          if (!(sum < best)) {
            complete = false;
            break;
          }
        }
        if (complete) {
          best = sum;
          result = {v + i * r, kSlotChips * p};
        }
      }
    }
  }
  return result;
}

}  // namespace fsp::wcdma
