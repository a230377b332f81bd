// Block processing: what a run refuses, and a run interrupted from another
// thread between blocks.

#include "conditioning/conditioning.h"
#include "conditioning/testing.h"
#include "conditioning_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

using namespace fsp;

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

// A block check: after the chosen block another thread interrupts the run;
// the check waits for it and lets the loop go on, so the run-flag check that
// follows sees the interrupt.
bool InterruptFromAnotherThread(void*, int32_t block) {
  ++probe.blocksSeen;
  if (block != probe.interruptAfter) return true;
  std::thread other([] { probe.interruptResult = fspInterruptRun(); });
  other.join();
  return true;
}

TEST(FspOverlapProcess, InterruptBetweenBlocksStopsTheRun) {
  const int n = 5000;
  std::vector<double> inI(n), inQ(n, 0.0);
  for (int t = 0; t < n; ++t) inI[t] = t % 7;
  std::vector<double> outI(n, kSentinel), outQ(n, kSentinel);
  probe = InterruptProbe{};
  probe.interruptAfter = 1;
  fspSetBlockCheck(InterruptFromAnotherThread, nullptr);
  const int result = fspOverlapProcessCore(inI.data(), inQ.data(), 0, 1, n, outI.data(), outQ.data());
  fspSetBlockCheck(nullptr, nullptr);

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

// A library's block check that says stop after a chosen block, counting
// the blocks it saw.
struct StopAfter {
  int stopAfter = -1;
  std::vector<int> seen;
};
bool StopAfterBlock(void* context, int32_t block) {
  StopAfter& check = *static_cast<StopAfter*>(context);
  check.seen.push_back(block);
  return block != check.stopAfter;
}

TEST(FspOverlapProcess, BlockCheckStopsTheLoopUnlessSkipped) {
  const int n = 5000;  // five blocks of 1024
  std::vector<double> inI(n), inQ(n, 0.0);
  for (int t = 0; t < n; ++t) inI[t] = t % 5;
  struct Case {
    int flags;
    int expected;
    std::vector<int> seen;
  };
  const Case cases[] = {
      {0, -1, {0, 1, 2}},                      // stops after block 2
      {kFspSkipBlockCheck, 0, {}},             // never called
      {kFspSkipBlockCheck | kFspApplyCorrection, 0, {}},
  };
  for (const Case& c : cases) {
    StopAfter check;
    check.stopAfter = 2;
    std::vector<double> outI(n, kSentinel), outQ(n, kSentinel);
    fspSetBlockCheck(StopAfterBlock, &check);
    const int result = fspOverlapProcessCore(inI.data(), inQ.data(), c.flags, 1, n, outI.data(), outQ.data());
    fspSetBlockCheck(nullptr, nullptr);
    EXPECT_EQ(result, c.expected) << c.flags;
    EXPECT_EQ(check.seen, c.seen) << c.flags;
    // A stopped run ends as a normal one does: no run left active.
    EXPECT_FALSE(fspConditioningState().runActive);
    EXPECT_EQ(fspConditioningState().runFlag.load(), 0);
    EXPECT_EQ(fspInterruptRun(), -1);
    if (c.expected == 0) EXPECT_NEAR(outI[n - 1], inI[n - 1], 1e-5);
    else EXPECT_EQ(outI[n - 1], kSentinel);
  }
  // With the check removed the next run goes to its end.
  std::vector<double> outI(n, kSentinel), outQ(n, kSentinel);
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


// The first elements of the arrays.
std::vector<double*> Starts(std::vector<std::vector<double>>& arrays) {
  std::vector<double*> starts;
  for (auto& array : arrays) starts.push_back(array.data());
  return starts;
}

// The frames of each block alone, added up as the overlap-add defines it
// (frame j's index 0 at time 1024 j - 512, earlier frames first, nothing
// before time 0 or after the record), are the block loop's outputs to the
// bit, for every phase, for full blocks and a short last one.
TEST(FspOverlapProcess, BlockFramesAddUpToTheBlockLoopsOutputs) {
  constexpr int kBlock = kFspGridSize - 2 * kFspBlockMargin;
  FspFilterState filter{};
  ASSERT_EQ(fspBuildFilterResponse("root nyquist", 0.35, 8.0, &filter), 1);
  for (const int phases : {1, 3}) {
    const int n = 3 * kBlock + 300;
    std::vector<double> inI(n), inQ(n);
    for (int t = 0; t < n; ++t) {
      inI[t] = std::sin(0.37 * t) + (t % 11 == 0 ? 1.0 : 0.0);
      inQ[t] = std::cos(0.11 * t * t / n);
    }
    std::vector<double> outI(static_cast<size_t>(n) * phases), outQ(outI.size());
    ASSERT_EQ(fspOverlapProcessBlocks(inI.data(), inQ.data(), 0, phases, &filter, n, outI.data(), outQ.data()), 0);

    std::vector<double> wantI(outI.size()), wantQ(outI.size());
    std::vector<bool> written(static_cast<size_t>(n), false);
    for (int start = 0; start < n; start += kBlock) {
      const int b = std::min(kBlock, n - start);
      std::vector<std::vector<double>> keptRe(phases, std::vector<double>(kFspGridSize)), keptIm = keptRe;
      ASSERT_EQ(fspOverlapProcessFrameInto(inI.data() + start, inQ.data() + start, phases, &filter, b,
                                           Starts(keptRe).data(), Starts(keptIm).data()),
                0);
      for (int index = 0; index < kFspGridSize; ++index) {
        const int t = start - kFspBlockMargin + index;
        if (t < 0 || t >= n) continue;
        for (int k = 0; k < phases; ++k) {
          const size_t at = static_cast<size_t>(t) * phases + k;
          wantI[at] = written[t] ? wantI[at] + keptRe[k][index] : keptRe[k][index];
          wantQ[at] = written[t] ? wantQ[at] + keptIm[k][index] : keptIm[k][index];
        }
      }
      for (int t = std::max(start - kFspBlockMargin, 0); t < std::min(start + kBlock + kFspBlockMargin, n); ++t)
        written[t] = true;
    }
    for (size_t at = 0; at < outI.size(); ++at) {
      ASSERT_EQ(outI[at], wantI[at]) << phases << " " << at;
      ASSERT_EQ(outQ[at], wantQ[at]) << phases << " " << at;
    }
  }
}

// Phases left out do not change the phases kept: those equal the frames of
// a run of every phase (no wanted set given) to the bit, also when the last
// phases are left out (their ramps are not applied), and the arrays of the
// phases left out are not written.
TEST(FspOverlapProcess, BlockFramesOfTheWantedPhasesOnly) {
  constexpr int kBlock = kFspGridSize - 2 * kFspBlockMargin;
  constexpr int kPhases = 5;
  FspFilterState filter{};
  ASSERT_EQ(fspBuildFilterResponse("root nyquist", 0.35, 8.0, &filter), 1);
  std::vector<double> inI(kBlock), inQ(kBlock);
  for (int t = 0; t < kBlock; ++t) {
    inI[t] = t % 8 == 0 ? (t % 24 == 0 ? 1.0 : -1.0) : 0.0;
    inQ[t] = t % 8 == 0 ? (t % 40 == 0 ? -1.0 : 1.0) : 0.0;
  }
  std::vector<std::vector<double>> allRe(kPhases, std::vector<double>(kFspGridSize)), allIm = allRe;
  ASSERT_EQ(fspOverlapProcessFrameInto(inI.data(), inQ.data(), kPhases, &filter, kBlock, Starts(allRe).data(),
                                       Starts(allIm).data()),
            0);
  const bool wantedSets[][kPhases] = {{false, true, false, false, true},
                                      {true, true, false, false, false},
                                      {false, false, true, false, false},
                                      {true, false, false, false, false},
                                      {true, true, true, true, true}};
  for (const auto& wanted : wantedSets) {
    std::vector<std::vector<double>> intoRe(kPhases, std::vector<double>(kFspGridSize, -7.0)), intoIm = intoRe;
    ASSERT_EQ(fspOverlapProcessFrameInto(inI.data(), inQ.data(), kPhases, &filter, kBlock, Starts(intoRe).data(),
                                         Starts(intoIm).data(), wanted),
              0);
    for (int k = 0; k < kPhases; ++k) {
      if (wanted[k]) {
        EXPECT_EQ(intoRe[k], allRe[k]) << k;
        EXPECT_EQ(intoIm[k], allIm[k]) << k;
      } else {
        EXPECT_EQ(intoRe[k], std::vector<double>(kFspGridSize, -7.0)) << k;
        EXPECT_EQ(intoIm[k], std::vector<double>(kFspGridSize, -7.0)) << k;
      }
    }
  }
}

TEST(FspOverlapProcess, BlockFramesRefuseWhatIsNoBlock) {
  std::vector<double> in(2 * kFspGridSize, 1.0);
  const int block = kFspGridSize - 2 * kFspBlockMargin;
  std::vector<double> frame(kFspGridSize, kSentinel);
  double* frames[2] = {frame.data(), frame.data()};
  EXPECT_EQ(fspOverlapProcessFrameInto(in.data(), nullptr, 2, nullptr, block + 1, frames, frames), -1);
  EXPECT_EQ(fspOverlapProcessFrameInto(in.data(), nullptr, 0, nullptr, block, frames, frames), -1);
  EXPECT_EQ(fspOverlapProcessFrameInto(in.data(), nullptr, 2, nullptr, block, nullptr, frames), -1);
  EXPECT_EQ(fspOverlapProcessFrameInto(in.data(), nullptr, 2, nullptr, block, frames, nullptr), -1);
  EXPECT_EQ(fspOverlapProcessFrameInto(nullptr, nullptr, 2, nullptr, block, frames, frames), -1);
  EXPECT_EQ(frame, std::vector<double>(kFspGridSize, kSentinel));
}

// Tones of amplitude a at bin (on the 2048-point grid) from sample start to end.
void AddTone(std::vector<double>& i, std::vector<double>& q, double bin, double a, int start, int end) {
  for (int t = start; t < end; ++t) {
    const double phase = 2 * M_PI * bin * t / kFspGridSize;
    i[t] += a * std::cos(phase);
    q[t] += a * std::sin(phase);
  }
}

TEST(FspOverlapProcess, CarrierSearchNotesTheLargestBinOfTheRun) {
  const int n = 4096;
  std::vector<double> i(n, 0.0), q(n, 0.0);
  AddTone(i, q, 100, 0.5, 0, 1024);       // block 0
  AddTone(i, q, -300, 2.0, 2048, 3072);   // block 2, the largest
  AddTone(i, q, 40, 1.0, 3072, 4096);     // block 3
  const std::vector<double> before = i;
  FspConditioningState& st = fspConditioningState();
  st.carrierBin = 7;
  EXPECT_EQ(fspOverlapProcessInPlace(i.data(), q.data(), 0, nullptr, n), 0);
  EXPECT_EQ(st.carrierBin, 7);  // no search asked
  EXPECT_EQ(fspOverlapProcessInPlace(i.data(), q.data(), kFspCarrierSearch, nullptr, n), 0);
  EXPECT_EQ(st.carrierBin, kFspGridSize - 300);
  EXPECT_EQ(i, before);  // searched without write-back

  // Each run starts afresh: a weaker record still sets its own bin.
  std::vector<double> weakI(n, 0.0), weakQ(n, 0.0);
  AddTone(weakI, weakQ, 40, 0.1, 0, n);
  EXPECT_EQ(fspOverlapProcessCore(weakI.data(), weakQ.data(), kFspCarrierSearch, 0, n, nullptr, nullptr), 0);
  EXPECT_EQ(st.carrierBin, 40);
}

TEST(FspOverlapProcess, CentredFilterPassesItsBinAndStopsDc) {
  FspFilterState filter{};
  // Bandwidth of 64 bins: 2048 / 64 samples per symbol. The 1024 taps kept
  // leave a ripple of a few thousandths in the pass band.
  ASSERT_EQ(fspBuildCentredFilterResponse("root nyquist", 0.1, 32.0, -200, &filter), 0);
  EXPECT_NEAR(filter.responseRe[kFspGridSize - 200], 1.0, 5e-3);
  EXPECT_NEAR(filter.responseRe[0], 0.0, 1e-3);
  EXPECT_EQ(fspBuildCentredFilterResponse("no such shape", 0.1, 32.0, 5, &filter), -1);
  EXPECT_NEAR(filter.responseRe[kFspGridSize - 200], 1.0, 5e-3);  // kept

  const int n = 4096;
  std::vector<double> i(n, 0.0), q(n, 0.0), wantI(n, 0.0), wantQ(n, 0.0);
  AddTone(i, q, -200, 1.0, 0, n);
  AddTone(wantI, wantQ, -200, 1.0, 0, n);
  AddTone(i, q, 0, 1.0, 0, n);  // removed by the filter
  EXPECT_EQ(fspOverlapProcessInPlace(i.data(), q.data(), kFspWriteBack, &filter, n), 0);
  for (int t = 1024; t < n - 1024; ++t) {  // away from the record's edges
    ASSERT_NEAR(i[t], wantI[t], 5e-3) << t;
    ASSERT_NEAR(q[t], wantQ[t], 5e-3) << t;
  }
}

}  // namespace
