#include "fsp/gmsk_step_grid.h"

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace fsp {
namespace {

constexpr double kPi = std::numbers::pi;

// Phase steps of a GMSK symbol stream on carrier f (radians per symbol) with
// the change level m: each step +-pi/2, +-m or +-2 (m - pi/4) above f.
std::vector<double> GmskSteps(double f, double m, int n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> pick(0, 5);
  const double levels[3] = {kPi / 2.0, m, 2.0 * (m - kPi / 4.0)};
  std::vector<double> steps(n);
  for (double& s : steps) {
    const int k = pick(random);
    s = f + (k % 2 == 0 ? 1.0 : -1.0) * levels[k / 2];
  }
  return steps;
}

TEST(GmskStepGridTest, FindsTheCarrierOfCleanSteps) {
  struct Case {
    double carrier, level, start;
  };
  for (const Case& c : {Case{0.0123, 3.0 * kPi / 8.0, 0.0}, Case{-0.2, 3.0 * kPi / 8.0 + 0.01, 0.0},
                        Case{0.35, 3.0 * kPi / 8.0 - 0.02, 0.3}}) {
    const std::vector<double> steps = GmskSteps(c.carrier, c.level, 400, 7);
    int rows = 0;
    const double f = fspGmskStepGridFrequency(steps.data(), static_cast<int>(steps.size()), c.start, [&] { ++rows; });
    // The last grid's carrier step is (pi / 2) / 32^3.
    EXPECT_NEAR(f, c.carrier, 1e-4) << c.carrier;
    EXPECT_EQ(rows, 3 * 63);
  }
}

}  // namespace
}  // namespace fsp
