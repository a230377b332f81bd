#include "familyb/block_geometry.h"

#include <gtest/gtest.h>

namespace driver::familyb {
namespace {

// (block size, slots, span, frame length) -> block number and bins.
TEST(DeriveBlockGeometry, BlocksFillTheMemoryAndTheZoomIsReset) {
  struct Case {
    int32_t blockSize, slots;
    double span, frameLength;
    int32_t blockNum, bins;
  } cases[] = {
      {100, 1000, 20e6, 51.2e-6, 9, 1025},  // 1000 div 106
      {1, 7, 1e3, 2.5e-3, 1, 3},            // 2.5 bins round to even
      {2, 7, 1e3, 3.5e-3, 0, 5},            // the memory holds less than one block
      {-6, 1000, 0, 0, 0, 1},               // no slots per block: no blocks rather than a division by zero
  };
  for (const Case& c : cases) {
    TSetupRecord r{};
    r.BlockSize = c.blockSize;
    r.BBSpan = c.span;
    r.FrameLength = c.frameLength;
    r.CenterFrequency = 1.5e9;
    r.ZoomCenterFrequency = 7;
    r.ZoomFactor = r.ZoomTimeScale = 8;
    DeriveBlockGeometry(r, c.slots);
    EXPECT_EQ(r.FrameBlockSize, c.blockSize);
    EXPECT_EQ(r.BlockNum, c.blockNum);
    EXPECT_EQ(r.Bins, c.bins);
    EXPECT_EQ(r.ZoomBins, c.bins);
    EXPECT_EQ(r.ZoomCenterFrequency, 1.5e9);
    EXPECT_EQ(r.ZoomFactor, 1);
    EXPECT_EQ(r.ZoomTimeScale, 1);
  }
}

TEST(FamilyBIqTriggerDelay, ByDomainAndSpan) {
  EXPECT_EQ(IqTriggerDelayFrames(1, 20e6), 5);
  EXPECT_EQ(IqTriggerDelayFrames(1, 15e6 + 0.005), 5);
  EXPECT_EQ(IqTriggerDelayFrames(1, 10e6), 3);
  EXPECT_EQ(IqTriggerDelayFrames(1, 15e6 + 0.02), 1);
  EXPECT_EQ(IqTriggerDelayFrames(0, 15e6), 6);
  EXPECT_EQ(IqTriggerDelayFrames(0, 10e6), 4);
  EXPECT_EQ(IqTriggerDelayFrames(0, 5e6), 2);
}

TEST(FamilyBTriggerLatency, BySpanWithinAHundredthOfAHertz) {
  EXPECT_EQ(TriggerLatencySamples(20e6), 37);
  EXPECT_EQ(TriggerLatencySamples(10e6 - 0.005), 45);
  EXPECT_EQ(TriggerLatencySamples(1e6), 49);
  EXPECT_EQ(TriggerLatencySamples(200e3), 26);
  EXPECT_EQ(TriggerLatencySamples(20e3), 15);
  EXPECT_EQ(TriggerLatencySamples(10e3), 15);
  EXPECT_EQ(TriggerLatencySamples(1e6 + 0.02), 15);
}

}  // namespace
}  // namespace driver::familyb
