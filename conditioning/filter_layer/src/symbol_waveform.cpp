// Reference waveforms from symbol values: the symbols are laid on the
// reference filter's grid of L samples per symbol (L - 1 zeros after each),
// filtered in 2048-sample buffers by the block loop with P-fold
// interpolation, and read out at the wanted positions.
//
// A buffer is filtered on its own (nothing carries from one call of the
// block loop to the next), so a buffer position sees every symbol within
// the filter's reach (512 samples each side) only between 512 and 1536.
// Buffers therefore advance by 1024 samples and each gives the outputs up
// to position 1536; the first gives those from 0 when nothing lies before
// it, and the last those up to 2048 when no symbol lies after it. A
// buffer's two blocks are filtered one at a time and the second one's
// frames kept for the next buffer, so each block is filtered once.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "conditioning/filter_layer.h"

namespace fsp {

namespace {

// The copy's settings (fsp_add_filter_layer).
constexpr int32_t kMaxPhases = FSP_LAYER_MAX_PHASES;
// The fine grid of fspSymbolsToWaveform: 2P grid points per reference
// sample, limited to kFineLeast .. kMaxPhases.
constexpr int32_t kFineLeast = 8;
// Whether fspSymbolsToWaveform starts 1024 samples' worth of symbols early,
// so that its first outputs see the symbols before them.
constexpr bool kBackOff = FSP_LAYER_BACK_OFF != 0;

constexpr int32_t kBuffer = kFspGridSize;        // reference samples filtered at once
constexpr int32_t kHop = kFspGridSize / 2;       // advance from one buffer to the next
constexpr int32_t kComplete = kHop + kFspBlockMargin;  // end of the complete positions

static_assert(kMaxPhases >= 1 && kMaxPhases >= kFineLeast, "the fine grid holds every interpolation factor");

constexpr int32_t kBlock = kFspGridSize - 2 * kFspBlockMargin;  // samples of one block of the block loop
static_assert(kHop == kBlock && kBuffer == 2 * kBlock, "a buffer is two blocks of the block loop, a hop one");

// A buffer's fine grid is what the block loop adds up from the frames of
// its two blocks: position p (of 0 .. kBuffer) takes the first block's frame
// at p + M, from p = M on plus the second block's at p - M, and from kComplete
// on the second block's alone. A buffer's second block is the next buffer's
// first, with the same symbols in the same places, so its frames (a function
// of the block's samples alone) are kept and not filtered again: the fine
// grid is the same to the bit.
struct BlockFrames {
  double re[kMaxPhases][kFspGridSize];
  double im[kMaxPhases][kFspGridSize];
};

struct FrameCache {
  double symbolI[kBlock];
  double symbolQ[kBlock];
  BlockFrames frames[2];
  int32_t first = 0;          // frames[first]: the buffer's first block, frames[1 - first] its second
  int64_t firstBase = 0;      // reference sample the first block starts at
  bool firstValid = false;    // frames[first] holds the block at firstBase
  int32_t phases = 0;
  bool wanted[kMaxPhases] = {};  // the phases the call reads
};
FrameCache cache;

// Filters the block of reference samples base .. base + kBlock - 1 (symbol
// j at sample j L, zero elsewhere) into frames: false when the block loop
// stopped.
bool FilterBlock(const double* symbolI, const double* symbolQ, int32_t count, int64_t L, int64_t base,
                 int32_t phases, const FspFilterState& record, BlockFrames& frames) {
  std::fill(std::begin(cache.symbolI), std::end(cache.symbolI), 0.0);
  std::fill(std::begin(cache.symbolQ), std::end(cache.symbolQ), 0.0);
  // The first symbol at or after base, and the first after the block.
  const int64_t first = std::max<int64_t>(0, base >= 0 ? (base + L - 1) / L : -((-base) / L));
  const int64_t end = std::min<int64_t>(count, (base + kBlock + L - 1 >= 0) ? (base + kBlock + L - 1) / L : 0);
  for (int64_t j = first; j < end; ++j) {
    cache.symbolI[j * L - base] = symbolI[j];
    if (symbolQ != nullptr) cache.symbolQ[j * L - base] = symbolQ[j];
  }
  // The frames are transformed back straight into their places.
  double* re[kMaxPhases];
  double* im[kMaxPhases];
  for (int32_t k = 0; k < phases; ++k) {
    re[k] = frames.re[k];
    im[k] = frames.im[k];
  }
  return fspOverlapProcessFrameInto(cache.symbolI, cache.symbolQ, phases, &record, kBlock, re, im, cache.wanted) == 0;
}

// A new call's symbols: nothing kept is theirs, and no phase is read yet.
void ForgetFrames() {
  cache.firstValid = false;
  std::fill(std::begin(cache.wanted), std::end(cache.wanted), false);
}

// The fine grid of one buffer: point `at` (phase at % P of sample at / P) as
// the block loop run over the buffer alone gives it.
struct FineGrid {
  const BlockFrames* first;
  const BlockFrames* second;
  int32_t phases;

  double I(int64_t at) const { return Value(at, true); }
  double Q(int64_t at) const { return Value(at, false); }

  double Value(int64_t at, bool inPhase) const {
    const int64_t p = at / phases;
    const int32_t k = static_cast<int32_t>(at % phases);
    const double* a = inPhase ? first->re[k] : first->im[k];
    const double* b = inPhase ? second->re[k] : second->im[k];
    if (p < kFspBlockMargin) return a[p + kFspBlockMargin];
    if (p < kComplete) return a[p + kFspBlockMargin] + b[p - kFspBlockMargin];
    return b[p - kFspBlockMargin];
  }
};

// Symbol j lies at reference sample j L. The fine grid of the buffer that
// starts at reference sample `base`, with `phases` fine points per reference
// sample: 1 filtered, 0 empty (no symbol in the buffer, grid not made), -1
// when the block loop stopped. The buffers of one call must come in
// ascending order of base for the kept frames to serve.
int32_t FilterBuffer(const double* symbolI, const double* symbolQ, int32_t count, int64_t L, int64_t base,
                     int32_t phases, const FspFilterState& record, FineGrid& grid) {
  const int64_t first = std::max<int64_t>(0, base >= 0 ? (base + L - 1) / L : -((-base) / L));
  const int64_t end = std::min<int64_t>(count, (base + kBuffer + L - 1 >= 0) ? (base + kBuffer + L - 1) / L : 0);
  if (first >= end) return 0;
  if (!(cache.firstValid && cache.phases == phases && cache.firstBase == base)) {
    cache.firstValid = false;
    if (!FilterBlock(symbolI, symbolQ, count, L, base, phases, record, cache.frames[cache.first])) return -1;
  }
  BlockFrames& second = cache.frames[1 - cache.first];
  cache.firstValid = false;
  if (!FilterBlock(symbolI, symbolQ, count, L, base + kBlock, phases, record, second)) return -1;
  grid = {&cache.frames[cache.first], &second, phases};
  // The second block starts the next buffer.
  cache.first = 1 - cache.first;
  cache.firstBase = base + kBlock;
  cache.firstValid = true;
  cache.phases = phases;
  return 1;
}

// Whether a symbol lies at or after reference sample `from`.
bool SymbolsFrom(int32_t count, int64_t L, int64_t from) { return count > 0 && (count - 1) * L >= from; }

// The record reference waveforms are built with, brought up to date.
const FspFilterState& UpToDateRecord() {
  fspUpdateReferenceFilter(nullptr, 0.0);
  return fspWaveformRecord();
}

bool RatesSet() { return fspSamplingInterval() > 0 && fspSymbolPeriod() > 0; }

// Reference samples per symbol of a built record.
int64_t SamplesPerSymbolOf(const FspFilterState& record) {
  return std::max<int64_t>(1, static_cast<int64_t>(record.samplesPerSymbol + 0.1));
}

}  // namespace

int32_t fspSymbolsToWaveform(const double* symbolI, const double* symbolQ, double start, int32_t phases,
                             int32_t count, double* outI, double* outQ, int32_t m) {
  if (!RatesSet() || phases > kMaxPhases || !std::isfinite(start) || m < 0) return -1;
  if (m > 0 && outI == nullptr) return -1;
  if (count > 0 && symbolI == nullptr) return -1;
  const int32_t P = std::max(phases, 1);
  count = std::max(count, 0);
  const double s = fspSymbolPeriod() / fspSamplingInterval();
  const FspFilterState& record = UpToDateRecord();
  ForgetFrames();

  if (record.shape == nullptr) {
    // The nearest symbol of each output position.
    for (int32_t k = 0; k < m; ++k) {
      const double position = start / s + k / (P * s);
      const double nearest = std::floor(position + 0.5);
      const bool inside = nearest >= 0 && nearest < count;
      const int64_t j = inside ? static_cast<int64_t>(nearest) : 0;
      outI[k] = inside ? symbolI[j] : 0.0;
      if (outQ != nullptr) outQ[k] = inside && symbolQ != nullptr ? symbolQ[j] : 0.0;
    }
    return m;
  }

  const int64_t L = SamplesPerSymbolOf(record);
  const int32_t fine = std::clamp(2 * P, kFineLeast, kMaxPhases);
  // The symbol the first buffer starts at, and the first output's position
  // in reference samples from there.
  const double firstSymbol = std::floor(start / s) - (kBackOff ? std::trunc(kHop / s) : 0.0);
  if (!(std::fabs(firstSymbol) * L < 4e18)) return -1;
  const double x0 = L * (start / s - firstSymbol);
  const double step = L / (P * s);
  // Whole hops before the first output.
  const int64_t skipped = x0 >= kComplete ? static_cast<int64_t>((x0 - kComplete) / kHop) + 1 : 0;
  int64_t base = static_cast<int64_t>(firstSymbol) * L + skipped * kHop;
  double offset = x0 - skipped * kHop;  // position of output 0 in the current buffer

  // The outputs buffer by buffer: buffer(base, last) makes a buffer's fine
  // grid (-1 stop, 0 empty, 1 made), read(k, left, right, u) reads output k
  // from it, and a first walk without grids marks the fine phases read, so
  // that only those are transformed back.
  const auto walk = [&](auto buffer, auto read) {
    int64_t at = base;
    double shift = offset;
    int32_t k = 0;
    while (k < m) {
      const bool last = !SymbolsFrom(count, L, at + kBuffer);
      const double limit = last ? kBuffer : kComplete;
      const int32_t filtered = buffer(at, last);
      if (filtered < 0) return false;
      for (double x = shift + k * step; k < m && x < limit; ++k, x = shift + k * step) {
        if (filtered > 0 && x >= 0) {
          const double position = x * fine;
          const int32_t left = static_cast<int32_t>(position);
          // The last buffer's last fine point is its own right neighbour.
          read(k, left, std::min(left + 1, kBuffer * fine - 1), position - left);
        } else {
          outI[k] = 0.0;
          if (outQ != nullptr) outQ[k] = 0.0;
        }
      }
      at += kHop;
      shift -= kHop;
    }
    return true;
  };
  walk([](int64_t, bool) { return 1; },
       [&](int32_t, int32_t left, int32_t right, double) {
         cache.wanted[left % fine] = true;
         cache.wanted[right % fine] = true;
       });
  FineGrid grid{};
  const bool done = walk(
      [&](int64_t at, bool) { return FilterBuffer(symbolI, symbolQ, count, L, at, fine, record, grid); },
      [&](int32_t k, int32_t left, int32_t right, double u) {
        outI[k] = (1.0 - u) * grid.I(left) + u * grid.I(right);
        if (outQ != nullptr) outQ[k] = (1.0 - u) * grid.Q(left) + u * grid.Q(right);
      });
  return done ? m : -1;
}

int32_t fspShapeSymbols(const double* symbolI, const double* symbolQ, int32_t phases, int32_t n, double* outI,
                        double* outQ) {
  if (!RatesSet() || phases > kMaxPhases || n < 0) return -1;
  const int32_t P = std::max(phases, 1);
  if (static_cast<int64_t>(P) * n > INT32_MAX) return -1;
  const int32_t total = P * n;
  if (n > 0 && (symbolI == nullptr || outI == nullptr)) return -1;
  if (n == 0) return 0;
  const bool withQ = symbolQ != nullptr && outQ != nullptr;
  const FspFilterState& record = UpToDateRecord();
  ForgetFrames();

  if (record.shape == nullptr) {
    // A hold of each symbol centred on its instant k P.
    auto put = [&](int32_t at, double valueI, double valueQ) {
      outI[at] = valueI;
      if (withQ) outQ[at] = valueQ;
    };
    auto symbolQAt = [&](int32_t j) { return withQ ? symbolQ[j] : 0.0; };
    int32_t at = 0;
    if (P % 2 == 1) {
      for (int32_t c = 0; c < (P + 1) / 2; ++c) put(at++, symbolI[0], symbolQAt(0));
      for (int32_t j = 1; j < n; ++j)
        for (int32_t c = 0; c < P; ++c) put(at++, symbolI[j], symbolQAt(j));
    } else {
      for (int32_t c = 0; c < P / 2; ++c) put(at++, symbolI[0], symbolQAt(0));
      for (int32_t j = 1; j < n; ++j) {
        put(at++, 0.5 * (symbolI[j - 1] + symbolI[j]), 0.5 * (symbolQAt(j - 1) + symbolQAt(j)));
        for (int32_t c = 1; c < P; ++c) put(at++, symbolI[j], symbolQAt(j));
      }
      put(at++, 0.5 * symbolI[n - 1], 0.5 * symbolQAt(n - 1));
    }
    while (at < total) put(at++, 0.0, 0.0);
    return total;
  }

  // Output j lies at fine point j L of the symbol grid (P fine points per
  // reference sample).
  const int64_t L = SamplesPerSymbolOf(record);
  // Output j reads fine phase j L mod P (a buffer starts on a whole
  // sample): the phases of the first P outputs are all it reads.
  for (int32_t j = 0; j < std::min(total, P); ++j) cache.wanted[j * L % P] = true;
  int64_t base = 0;
  int32_t j = 0;
  while (j < total) {
    const bool last = !SymbolsFrom(n, L, base + kBuffer);
    const int64_t limit = (base + (last ? kBuffer : kComplete)) * P;  // fine points before this
    FineGrid grid{};
    const int32_t filtered = FilterBuffer(symbolI, withQ ? symbolQ : nullptr, n, L, base, P, record, grid);
    if (filtered < 0) return -1;
    for (; j < total && j * L < limit; ++j) {
      const int64_t at = j * L - base * P;
      outI[j] = filtered > 0 ? grid.I(at) : 0.0;
      if (withQ) outQ[j] = filtered > 0 ? grid.Q(at) : 0.0;
    }
    base += kHop;
  }
  return total;
}

}  // namespace fsp
