#pragma once

// The shortest mean time of one run of f, in seconds, over five rounds of
// `runs` runs each: the bench figures least disturbed by the machine.

#include <algorithm>
#include <chrono>

namespace ipp_bench {

template <typename F>
double BestSeconds(int runs, F f) {
  double best = 1e30;
  for (int r = 0; r < 5; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / runs);
  }
  return best;
}

}  // namespace ipp_bench
