// The driver's block loop over the burst search: the blocks that reach the
// searches for records built from their bursts (constant power, zeros, two
// bursts), a long stretch cut into 16384-sample blocks that overlap by the
// tail reserve.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "fsp/shared/wlan/block_search.h"
#include "wlan_library.h"

namespace block_loop_test {

using fsp::s11n::WlanLibrary;
using namespace fsp::wlan;

constexpr double kFs = 40e6;
constexpr int32_t kGuard = 256;

// Records the block each search sees: the first span of its range.
struct BlockRecorder : WlanReceivers {
  std::vector<std::pair<int32_t, int32_t>> blocks;
  int32_t SearchOfdmPreamble(WlanBlockSearch& search) override {
    int32_t a = 0, b = 0;
    if (search.NextSpan(a, b, false, nullptr) == 0) blocks.emplace_back(a, b);
    return 0;
  }
};

std::vector<std::pair<int32_t, int32_t>> Blocks(const std::vector<std::pair<int32_t, int32_t>>& bursts, int32_t n) {
  std::vector<double> i(size_t(n), 0.0), q(size_t(n), 0.0);
  for (auto [from, to] : bursts)
    for (int32_t k = from; k < to; ++k) {
      i[size_t(k)] = std::cos(0.05 * k);
      q[size_t(k)] = std::sin(0.05 * k);
    }
  static WlanLibrary library;  // one arena for all cases
  BlockRecorder recorder;
  library.Searches().BlockSearch().SetReceivers(recorder);
  EXPECT_EQ(library.SetSamplingInterval(1 / kFs), 0);
  double* ip[] = {i.data()};
  double* qp[] = {q.data()};
  EXPECT_EQ(library.Analyze(ip, qp, n, 1, 1, 0), 1);
  return recorder.blocks;
}

TEST(WlanBlockLoopTest, ConstantPowerIsOneBlockAndZerosNone) {
  const int32_t n = 20000;
  EXPECT_EQ(Blocks({{0, n}}, n), (std::vector<std::pair<int32_t, int32_t>>{{kGuard, n - kGuard}}));
  EXPECT_TRUE(Blocks({}, n).empty());
}

TEST(WlanBlockLoopTest, OneBlockPerBurst) {
  // The power is smoothed over 8 samples (8 x 40 MHz periods): the block
  // edges lie within that of the burst edges (plus the correction filter's
  // few samples of spread).
  const int32_t tolerance = 12;
  const std::vector<std::pair<int32_t, int32_t>> bursts = {{5000, 15000}, {30000, 40000}};
  const auto blocks = Blocks(bursts, 50000);
  ASSERT_EQ(blocks.size(), bursts.size());
  for (size_t k = 0; k < bursts.size(); ++k) {
    EXPECT_NEAR(blocks[k].first, bursts[k].first, tolerance);
    EXPECT_NEAR(blocks[k].second, bursts[k].second, tolerance);
  }
}

TEST(WlanBlockLoopTest, LongStretchIsCutIntoBlocksOf16384) {
  const int32_t n = 70000, end = n - kGuard;
  // Samples per chip times 192, kept back at the end of every cut block.
  const int32_t tail = int32_t(kFs / 11e6 * 192);
  std::vector<std::pair<int32_t, int32_t>> expected;
  int32_t position = kGuard;
  while (end - position > 32768) {
    expected.emplace_back(position, position + 16384);
    position += 16384 - tail;
  }
  expected.emplace_back(position, end);
  ASSERT_GE(expected.size(), 3u);
  EXPECT_EQ(Blocks({{0, n}}, n), expected);
}

}  // namespace block_loop_test
