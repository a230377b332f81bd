// The arbitrary-factor polyphase resampler beside the way it worked before
// its phase tables (every tap of every output evaluated from the Hermite
// design table, in double precision), on the same input in the same process:
// initialisation and one call timed apart, the ratio old / new, and the
// largest difference between their outputs. The first case is the
// demodulation engine's: a 180-sample window, 16 design steps, 16384
// samples up by 4. Never run by CTest.
// Run: build/platform/ipp/bench/ipp_resample_bench

#include "ipp/ipps.h"
#include "best_seconds.h"
#include "kaiser_sinc.h"
#include "resample_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using ipp_bench::BestSeconds;
using ipp_detail::HermiteTable;
using ipp_detail::KaiserSinc;

constexpr float kRollOff = 0.9f;
constexpr float kAlpha = 6.1422f;

struct Case {
  const char* name;
  float window;
  int steps;
  double factor;
  int samples;  // resampled input samples, history on either side not counted
};

void Compare(const Case& c) {
  const double half = c.window / 2.0;
  const int history = static_cast<int>(std::ceil(half / std::fmin(1.0, c.factor))) + 1;
  std::vector<float> x(static_cast<std::size_t>(c.samples + 2 * history));
  // Three tones across the pass band.
  for (std::size_t n = 0; n < x.size(); ++n) {
    const double t = static_cast<double>(n);
    x[n] = static_cast<float>((std::cos(0.05 * t) + std::sin(0.37 * t) + std::cos(0.8 * M_PI * std::fmin(1.0, c.factor) * t)) / 3);
  }
  const std::size_t room = static_cast<std::size_t>(c.samples * c.factor) + 2;
  std::vector<float> before(room), after(room);
  const int runs = std::max(1, static_cast<int>(2e6 / (c.samples * c.factor * c.window)));

  int producedBefore = 0;
  const double initBefore = BestSeconds(runs, [&] { HermiteTable(KaiserSinc(1.0, kRollOff, half, kAlpha), c.steps); });
  const HermiteTable filter(KaiserSinc(1.0, kRollOff, half, kAlpha), c.steps);
  const double callBefore = BestSeconds(runs, [&] {
    producedBefore = ipp_reference::ResampleEveryTap(filter, half, x.data(), c.samples, before.data(), c.factor, history);
  });

  const double initAfter = BestSeconds(runs, [&] {
    IppsResamplingPolyphase_32f* s = nullptr;
    ippsResamplePolyphaseInitAlloc_32f(&s, c.window, c.steps, kRollOff, kAlpha, ippAlgHintAccurate);
    ippsResamplePolyphaseFree_32f(s);
  });
  IppsResamplingPolyphase_32f* state = nullptr;
  ippsResamplePolyphaseInitAlloc_32f(&state, c.window, c.steps, kRollOff, kAlpha, ippAlgHintAccurate);
  int producedAfter = 0;
  const double callAfter = BestSeconds(runs, [&] {
    double time = history;
    ippsResamplePolyphase_32f(state, x.data(), c.samples, after.data(), c.factor, 1.0f, &time, &producedAfter);
  });
  ippsResamplePolyphaseFree_32f(state);

  double worst = 0;
  for (int k = 0; k < std::min(producedBefore, producedAfter); ++k)
    worst = std::fmax(worst, std::fabs(static_cast<double>(before[k]) - after[k]));
  std::printf("%-22s outputs %6d  init old %7.3f ms new %7.3f ms  call old %8.3f ms new %7.3f ms  "
              "call ratio %6.1f  total ratio %6.1f  max |new - old| %.2e%s\n",
              c.name, producedAfter, initBefore * 1e3, initAfter * 1e3, callBefore * 1e3, callAfter * 1e3,
              callBefore / callAfter, (initBefore + callBefore) / (initAfter + callAfter), worst,
              producedBefore == producedAfter ? "" : "  OUTPUT COUNTS DIFFER");
}

}  // namespace

int main() {
  const Case cases[] = {
      {"demod: 180 / 16, x4", 180.0f, 16, 4.0, 16384},
      {"90 / 16, x1.9", 90.0f, 16, static_cast<double>(1.9f), 16384},
      {"90 / 16, x1", 90.0f, 16, 1.0, 16384},
      {"90 / 16, x0.5", 90.0f, 16, 0.5, 16384},
      {"40 / 8, x0.37", 40.0f, 8, 0.37, 16384},
  };
  for (const Case& c : cases) Compare(c);
  return 0;
}
