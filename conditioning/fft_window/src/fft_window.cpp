// FFT windows by code, their normalisation and the cache of the last one.

#include "conditioning/fft_window.h"

#include "conditioning/window_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

// Looks up window codes by name, computes window samples and keeps the last result for reuse. On a
// miss, Build shapes the window, measures its mean and noise bandwidth and only then marks the
// stored copy valid; on a hit it just copies. Samples from n up to N are zero padding, and they
// count in both figures.
const FftWindowEntry kFftWindowEntries[] = {
    {"rect", 12000},
    {"parzen", 12001},
    {"welch", 12002},
    {"bartlett", 12003},
    {"rootsine", 12004},
    {"sinelobe", 12005},
    {"hanning", 12006},
    {"sinecubed", 12007},
    {"sinetothe4th", 12008},
    {"flattop", 12009},
    {"hamming", 12010},
    {"blackman", 12011},
    {"rosenfield", 12012},
    {"blackmanharris 3a", 12013},
    {"blackmanharris 3b", 12014},
    {"blackmanharris 4a", 12015},
    {"blackmanharris 4b", kFftWindowBlackmanHarris4b},
    {"nyquist", kFftWindowNyquist},
    {nullptr, 0},
};

const FftWindowEntry* fspFindFftWindow(const FftWindowEntry* table, const char* name) {
  if (table == nullptr || name == nullptr) return nullptr;
  for (const FftWindowEntry* row = table; row->code != 0; ++row) {
    if (std::strcmp(row->name, name) == 0) return row;
  }
  return nullptr;
}

void fspWindowShape(int32_t code, double parameter, double* w, int32_t N, int32_t n) {
  // The fill starts at n - 1 because the Nyquist branch writes mirrored pairs, 2h samples in all:
  // for n = 5 it sets w[0] to w[3] and w[4] stays zero. It must run before the shapes, which may
  // overwrite w[n - 1].
  std::fill(w + n - 1, w + N, 0.0);
  const int32_t h = n / 2;
  if (code == kFftWindowBlackmanHarris4b) {
    fspCentredCosineWindow(kFspBlackmanHarris4b, w, n);
  } else if (code == kFftWindowNyquist) {
    const double b = parameter;
    for (int32_t k = 0; k < h; ++k) {
      const double c = (b + 1) * k / h;
      // With b = 0.5 and h = 4, c is 0, 0.375, 0.75, 1.125 and v is 1, 1, 0.854, 0.309. With b =
      // 0, c stays below 1 and the division is not reached.
      const double v = c <= 1 - b ? 1.0 : (1 - std::sin((c - 1) * M_PI / (2 * b))) / 2;
      w[h + k] = w[h - 1 - k] = v;
    }
  } else {
    std::fill(w, w + n, 1.0);
  }
}

int32_t fspWindowNormalise(const double* w, int32_t N, int32_t largestSize, double* mean, double* enbw) {
  if (w == nullptr || N < 1 || N > largestSize) return -1;
  double sum = 0.0, squares = 0.0;
  for (int32_t k = 0; k < N; ++k) {
    sum += w[k];
    squares += w[k] * w[k];
  }
  if (sum == 0.0 || !std::isfinite(sum)) return -1;
  if (mean != nullptr) *mean = sum / N;
  // Four ones padded to N = 8 give 8 * 4 / 16 = 2; unpadded ones give 1.
  if (enbw != nullptr) *enbw = N * squares / (sum * sum);
  return 0;
}

int32_t FspWindowCache::Build(int32_t code, double parameter, double* w, int32_t N, int32_t n, double* mean,
                              double* enbw) {
  if (w == nullptr || N > largestSize_ || n < 1 || n > N) return -1;
  // NaN never equals itself, so a NaN parameter is never served from the cache.
  if (!(valid_ && code == code_ && parameter == parameter_ && N == size_ && n == length_)) {
    try {
      window_.resize(N);
    } catch (const std::bad_alloc&) {
      valid_ = false;
      return -1;
    }
    // Cleared before the samples are overwritten, so a window that fails normalisation is not
    // served later.
    valid_ = false;
    fspWindowShape(code, parameter, window_.data(), N, n);
    if (fspWindowNormalise(window_.data(), N, largestSize_, &mean_, &enbw_) != 0) return -1;
    code_ = code;
    parameter_ = parameter;
    size_ = N;
    length_ = n;
    valid_ = true;
    ++computed_;
  }
  std::copy(window_.begin(), window_.begin() + N, w);
  if (mean != nullptr) *mean = mean_;
  if (enbw != nullptr) *enbw = enbw_;
  return 0;
}
