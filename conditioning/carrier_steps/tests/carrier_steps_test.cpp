// The carrier steps the computing modules share.
#include "conditioning/carrier_steps.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

using namespace fsp;

namespace {

TEST(CarrierSteps, UnwrapRampThroughPiAndAnExactJump) {
  // A ramp of 0.9 rad per sample, wrapped into (-pi, pi].
  std::vector<double> phase(20);
  for (int32_t k = 0; k < 20; ++k) phase[k] = std::remainder(0.9 * k, 2 * M_PI);
  fspUnwrapPhase(phase.data(), 20);
  for (int32_t k = 0; k < 20; ++k) EXPECT_NEAR(phase[k], 0.9 * k, 1e-12) << k;

  double jump[] = {0.0, M_PI, 0.0, -M_PI};  // steps of exactly +-pi stay
  fspUnwrapPhase(jump, 4);
  EXPECT_EQ(jump[1], M_PI);
  EXPECT_EQ(jump[3], -M_PI);
}

}  // namespace
