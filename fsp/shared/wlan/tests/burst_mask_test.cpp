// Burst mask and block finder on records built from their bursts: constant
// power, zeros, a short burst before a long one, a refused memory.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fsp/shared/wlan/burst_mask.h"
#include "fsp/shared/wlan/linear_memory.h"

namespace burst_mask_test {

using namespace fsp::wlan;

using Region = WlanLinearMemory;

// A record of n samples, amplitude a inside the bursts [from, to), 0 outside.
struct Record {
  std::vector<double> i, q;
  Record(int32_t n, std::initializer_list<std::pair<int32_t, int32_t>> bursts) : i(size_t(n)), q(size_t(n)) {
    for (auto [from, to] : bursts)
      for (int32_t k = from; k < to; ++k) {
        i[size_t(k)] = 0.6 * std::cos(0.3 * k);
        q[size_t(k)] = 0.6 * std::sin(0.3 * k);
      }
  }
};

TEST(WlanBurstMaskTest, StepIsTheCeilingOfTheSpacing) {
  EXPECT_EQ(BurstMaskStep(1.0), 1);
  EXPECT_EQ(BurstMaskStep(1.01), 2);
  EXPECT_EQ(BurstMaskStep(0.5), 1);
  EXPECT_EQ(BurstMaskStep(40.0 / 11 / 2), 2);
}

TEST(WlanBurstMaskTest, ConstantPowerIsOneBlockAndZerosNone) {
  for (double x : {1.0, 2.0, 40.0 / 11 / 2}) {
    const int32_t n = 5000;
    Record constant(n, {{0, n}});
    Region region(1 << 20);
    WlanBurstMask mask;
    ASSERT_TRUE(BuildBurstMask(constant.i.data(), constant.q.data(), n, x, region, mask));
    const int32_t d = BurstMaskStep(x);
    ASSERT_EQ(mask.length, n / d);
    EXPECT_EQ(mask.step, d);
    for (int32_t k = 0; k < mask.length; ++k) ASSERT_EQ(mask.mask[k], 1) << k;
    // Only the mask stays taken.
    EXPECT_EQ(region.Used(), (size_t(mask.length) + 7) / 8 * 8);
    int32_t position = 100, end = d * mask.length;
    EXPECT_EQ(FindBlock(mask, 29, position, end), end - 100 / d * d);
    EXPECT_EQ(position, 100);
    EXPECT_EQ(end, d * mask.length);

    Record zeros(n, {});
    ASSERT_TRUE(BuildBurstMask(zeros.i.data(), zeros.q.data(), n, x, region, mask));
    for (int32_t k = 0; k < mask.length; ++k) ASSERT_EQ(mask.mask[k], 0);
    position = 100;
    end = d * mask.length;
    EXPECT_EQ(FindBlock(mask, 29, position, end), 0);
    EXPECT_EQ(position, end);  // nothing longer than zero: the position reaches the end
  }
}

TEST(WlanBurstMaskTest, BlockIsTheFirstRunLongerThanTheMinimum) {
  // x = 1: no decimation, smoothing over 8 samples; a burst marks at most
  // 8 samples beyond either edge, and a 4-sample burst marks at most 12.
  const int32_t n = 6000, w = 8, minimumRun = 29;
  Record r(n, {{500, 504}, {1000, 2000}, {3000, 4000}});
  Region region(1 << 20);
  WlanBurstMask mask;
  ASSERT_TRUE(BuildBurstMask(r.i.data(), r.q.data(), n, 1.0, region, mask));
  int32_t position = 0, end = n;
  const int32_t run = FindBlock(mask, minimumRun, position, end);
  EXPECT_GE(position, 1000 - w);
  EXPECT_LE(position, 1000);
  EXPECT_GE(end, 2000);
  EXPECT_LE(end, 2000 + w);
  EXPECT_EQ(run, end - position);
  // From the end of that block, the next burst.
  position = end;
  end = n;
  FindBlock(mask, minimumRun, position, end);
  EXPECT_GE(position, 3000 - w);
  EXPECT_LE(position, 3000);
  EXPECT_GE(end, 4000);
  EXPECT_LE(end, 4000 + w);
  // Past the last burst: the block runs to the end with no run.
  position = end;
  end = n;
  EXPECT_EQ(FindBlock(mask, minimumRun, position, end), 0);
  EXPECT_EQ(end, n);
}

TEST(WlanBurstMaskTest, RefusedMemory) {
  Record r(1000, {{0, 1000}});
  WlanBurstMask mask;
  Region none(0);
  EXPECT_FALSE(BuildBurstMask(r.i.data(), r.q.data(), 1000, 1.0, none, mask));
  Region maskOnly(1000);  // the mask fits, its scratch does not
  EXPECT_FALSE(BuildBurstMask(r.i.data(), r.q.data(), 1000, 1.0, maskOnly, mask));
  EXPECT_EQ(maskOnly.Used(), 0u);
}

}  // namespace burst_mask_test
