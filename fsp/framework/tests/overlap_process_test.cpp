// Block processing: what a run refuses, and a run interrupted from another
// thread between blocks.

#include "fsp/conditioning.h"
#include "fsp/testing.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

constexpr double kSentinel = -777.0;

TEST(FspOverlapProcess, NothingToDoAndRefusedArguments) {
  std::vector<double> in(100, 1.0), out(100, kSentinel);
  EXPECT_EQ(fspOverlapProcessCore(in.data(), in.data(), 0, 0, 100, out.data(), out.data()), 0);
  EXPECT_EQ(fspOverlapProcessCore(in.data(), in.data(), 0, 1, 0, out.data(), out.data()), 0);
  EXPECT_EQ(fspOverlapProcessCore(in.data(), in.data(), 0, 1, -5, out.data(), out.data()), 0);
  EXPECT_EQ(fspOverlapProcessCore(in.data(), nullptr, 0, 1, 100, nullptr, nullptr), -1);
  EXPECT_EQ(fspOverlapProcessCore(nullptr, nullptr, 0, 1, 100, out.data(), nullptr), -1);
  EXPECT_EQ(out, std::vector<double>(100, kSentinel));
  EXPECT_EQ(fspInterruptRun(), -1);  // no run active
}

struct InterruptProbe {
  int interruptAfter = -1;
  int interruptResult = 99;
  int blocksSeen = 0;
};
InterruptProbe probe;

// After the chosen block another thread interrupts the run; the hook waits
// for it, so the check that follows sees the interrupt.
void InterruptFromAnotherThread(int block) {
  ++probe.blocksSeen;
  if (block != probe.interruptAfter) return;
  std::thread other([] { probe.interruptResult = fspInterruptRun(); });
  other.join();
}

TEST(FspOverlapProcess, InterruptBetweenBlocksStopsTheRun) {
  const int n = 5000;
  std::vector<double> inI(n), inQ(n, 0.0);
  for (int t = 0; t < n; ++t) inI[t] = t % 7;
  std::vector<double> outI(n, kSentinel), outQ(n, kSentinel);
  probe = InterruptProbe{};
  probe.interruptAfter = 1;
  fspTestingSetBlockHook(InterruptFromAnotherThread);
  const int result = fspOverlapProcessCore(inI.data(), inQ.data(), 0, 1, n, outI.data(), outQ.data());
  fspTestingSetBlockHook(nullptr);

  EXPECT_EQ(result, -1);
  EXPECT_EQ(probe.interruptResult, 0);
  EXPECT_EQ(probe.blocksSeen, 2);
  EXPECT_EQ(fspConditioningState().runFlag.load(), 0);
  EXPECT_EQ(fspInterruptRun(), -1);
  // Two blocks wrote up to sample 2559; later samples are untouched.
  EXPECT_NEAR(outI[1000], inI[1000], 1e-5);
  EXPECT_NEAR(outI[2000], inI[2000], 1e-5);
  EXPECT_EQ(outI[2560], kSentinel);
  EXPECT_EQ(outI[n - 1], kSentinel);

  // The next run is not affected.
  EXPECT_EQ(fspOverlapProcessCore(inI.data(), inQ.data(), 0, 1, n, outI.data(), outQ.data()), 0);
  EXPECT_NEAR(outI[n - 1], inI[n - 1], 1e-5);
}

// The block loop called on its own (not in a core run) is never stopped by
// the cleared run flag.
TEST(FspOverlapProcess, BlocksOutsideARunAreNotInterrupted) {
  const int n = 3000;
  std::vector<double> in(n, 1.0), out(n, kSentinel);
  EXPECT_EQ(fspOverlapProcessBlocks(in.data(), nullptr, 0, 1, nullptr, n, out.data(), nullptr), 0);
  EXPECT_NEAR(out[n - 1], 1.0, 1e-5);
}

}  // namespace
