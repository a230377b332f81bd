#pragma once

// FFT windows chosen by name, built at a length n inside a transform of N
// points (zero from n on), with their normalisation, and the cache of the
// last window a module built.
//
// A module keeps its current window as a code and a parameter (set through
// its own table of names, searched with fspFindFftWindow) and one
// FspWindowCache whose largest size is the module's limit:
//   FspWindowCache windows(16384);
//   windows.Build(code, parameter, w, N, n, &mean, &enbw);
// Equal arguments to the last build are served from the cache. A cache is
// not locked: calls on one cache must not overlap.

#include <cstdint>
#include <vector>

// Window codes. The codes 12000 .. 12015 all build the rectangular window.
enum : int32_t {
  kFftWindowRect = 12000,
  kFftWindowBlackmanHarris4b = 12016,  // 4-term Blackman-Harris
  kFftWindowNyquist = 12017,           // flat top with raised-cosine flanks of roll-off b (the parameter)
};

// One row of a window table (name -> code); a table ends with code 0.
struct FftWindowEntry {
  const char* name;  // compared exactly, case-sensitive
  int32_t code;
};

// The eighteen windows by name, codes 12000 .. 12017, ending with code 0.
extern const FftWindowEntry kFftWindowEntries[];

// The row of a table with exactly that name, or null (also for a null name).
const FftWindowEntry* fspFindFftWindow(const FftWindowEntry* table, const char* name);

// The window of a code into w[0 .. n-1] and zeros into w[n .. N-1]:
//   kFftWindowBlackmanHarris4b: the 4-term Blackman-Harris of the window
//     table centred on h = floor(n/2), t = (k - h) 2 pi / n;
//   kFftWindowNyquist: symmetric about h = floor(n/2), 1 over the middle and
//     (1 - sin((c - 1) pi / (2b)))/2 on the flanks, c = (b + 1) k / h for the
//     k-th point from the centre (the last point of an odd n stays 0);
//   every other code: 1.
// Needs 1 <= n <= N.
void fspWindowShape(int32_t code, double parameter, double* w, int32_t N, int32_t n);

// The mean sum(w)/N and the equivalent noise bandwidth in bins,
// N sum(w^2) / (sum w)^2 (which equals the sum over the bins of |FFT(w/mean)|^2
// with the forward transform scaled by 1/N). 0; -1 for N below 1 or above
// largestSize, or a window whose sum is 0 (mean and enbw untouched).
int32_t fspWindowNormalise(const double* w, int32_t N, int32_t largestSize, double* mean, double* enbw);

// The last window built, its arguments and its normalisation.
class FspWindowCache {
 public:
  explicit FspWindowCache(int32_t largestSize) : largestSize_(largestSize) {}

  // The window of code and parameter into w (N values: n window points, then
  // zeros) with its mean and enbw. The same N, n, code and parameter as the
  // last build copy the cached window. 0; -1 for a null output, n outside
  // 1 .. N, N above the largest size (nothing written, the cache kept), or a
  // window whose sum is 0 or not finite (nothing written, the cache emptied).
  int32_t Build(int32_t code, double parameter, double* w, int32_t N, int32_t n, double* mean, double* enbw);

  int32_t largestSize() const { return largestSize_; }
  // How many windows were computed rather than copied from the cache.
  int64_t computedCount() const { return computed_; }

 private:
  int32_t largestSize_;
  bool valid_ = false;
  int32_t code_ = 0;
  double parameter_ = 0.0;
  int32_t size_ = 0;    // N
  int32_t length_ = 0;  // n
  double mean_ = 0.0;
  double enbw_ = 0.0;
  std::vector<double> window_;
  int64_t computed_ = 0;
};
