// Times DSPUtils::ShiftFreq and DSPUtils::CrossCorr in C++, for the script
// beside it: the best of several runs, inputs prepared outside the timing.

#include "sorrel/DSPUtils.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#define BENCH_API extern "C" __attribute__((visibility("default")))

namespace {

using Sorrel::DSPUtils;
using Sorrel::VecCplx32;

void Fill(VecCplx32& v, int seed) {
  for (int i = 0; i < v.GetSize(); ++i)
    v[i] = {std::sin(0.001f * static_cast<float>(i * seed)), std::cos(0.0003f * static_cast<float>(i + seed))};
}

template <typename F>
double Best(int repeats, F f) {
  double best = 1e30;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace

// Seconds of the best run: "shiftfreq" on n samples (m unused), "crosscorr"
// of n and m complex samples.
BENCH_API double sorrel_bench_seconds(const char* name, int n, int m, int repeats) {
  if (std::strcmp(name, "shiftfreq") == 0) {
    VecCplx32 x(n), y;
    Fill(x, 3);
    DSPUtils::ShiftFreq(y, x, 0.1234567, 0.5);
    return Best(repeats, [&] { DSPUtils::ShiftFreq(y, x, 0.1234567, 0.5); });
  }
  if (std::strcmp(name, "crosscorr") == 0) {
    VecCplx32 a(n), b(m), c;
    Fill(a, 5);
    Fill(b, 7);
    DSPUtils::CrossCorr(c, a, b);
    return Best(repeats, [&] { DSPUtils::CrossCorr(c, a, b); });
  }
  return -1;
}
