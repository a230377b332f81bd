#include <gtest/gtest.h>

#include "pci/backend.h"
#include "pci/simulated_backend.h"
#include "pci/simulated_card.h"

namespace pci {
namespace {

using namespace slave_reg;

// Slave register access through the mailbox, as the drivers do it.
void SlaveWrite(SimulatedCard& card, uint32_t address, uint16_t value) {
  card.Write16(mailbox::Param(0), static_cast<uint16_t>(address >> 16));
  card.Write16(mailbox::Param(1), static_cast<uint16_t>(address));
  card.Write16(mailbox::Param(2), value);
  card.Write32(mailbox::kCommand, 1);
}
uint16_t SlaveRead(SimulatedCard& card, uint32_t address) {
  card.Write16(mailbox::Param(0), static_cast<uint16_t>(address >> 16));
  card.Write16(mailbox::Param(1), static_cast<uint16_t>(address));
  card.Write32(mailbox::kCommand, 2);
  return card.Read16(mailbox::Param(0));
}
bool Busy(SimulatedCard& card) { return (SlaveRead(card, kAcqControl) & 0x1000) != 0; }

void Block(SimulatedCard& card, uint16_t first, uint16_t last) {
  SlaveWrite(card, kTransferStart, first);
  SlaveWrite(card, kTransferEnd, last);
}

TEST(SimulatedSdram, CopyPutsTheFramesIntoTheWindow) {
  SimulatedCard card;
  card.SetScene(SignalScene::TestPattern());
  card.SetSdramSeed(5);
  // The last calibration slots lie above 32767: unsigned frame numbers.
  constexpr uint32_t last = SimulatedCard::kSdramFrames - 1;  // 64015
  Block(card, last - 1, last + 2);
  SlaveWrite(card, kSdramControl, 0xC000 | 0x1000);
  EXPECT_EQ(card.Read32(0), SimulatedCard::SdramSample(5, last - 1, 0));
  EXPECT_EQ(card.Read32(4 * 1024 + 4 * 7), SimulatedCard::SdramSample(5, last, 7));
  EXPECT_EQ(card.Read32(2 * 4096), 0u) << "past the SDRAM";
  EXPECT_NE(SimulatedCard::SdramSample(5, 64008, 0), SimulatedCard::SdramSample(6, 64008, 0));
  EXPECT_NE(SimulatedCard::SdramSample(5, 1, 0), SimulatedCard::SdramSample(5, 2, 0));
}

TEST(SimulatedSdram, ModeWritesWithoutTheStartBitCopyNothing) {
  SimulatedCard card;
  Block(card, 0, 3);
  SlaveWrite(card, kSdramControl, 0xC000 | 0x0800);
  SlaveWrite(card, kSdramControl, 0xC000);
  EXPECT_EQ(card.Read32(0), 0u);
  EXPECT_EQ(card.Acquisitions(), 0u);
}

TEST(SimulatedSdram, AcquisitionEndsByPolicy) {
  using End = AcquisitionPolicy::End;
  struct Case {
    AcquisitionPolicy policy;
    int busyReads;  // reads that show busy before the end (-1: until settled)
    bool endsOnSettle;
  };
  for (const Case& c : {Case{{End::AtOnce, 0}, 0, true}, Case{{End::AfterPolls, 3}, 3, true},
                        Case{{End::OnSettleOnly, 0}, -1, true}, Case{{End::Never, 0}, -1, false}}) {
    SimulatedCard card;
    card.SetAcquisitionPolicy(c.policy);
    Block(card, 20, 29);
    SlaveWrite(card, kAcqControl, 0x2008);  // Auto
    SlaveWrite(card, kSdramControl, 0x4000 | 0x0100);
    EXPECT_EQ(card.Acquisitions(), 1u);
    int busy = 0;
    while (busy < 10 && Busy(card)) ++busy;
    if (c.busyReads >= 0) {
      EXPECT_EQ(busy, c.busyReads) << int(c.policy.end);
      continue;
    }
    EXPECT_EQ(busy, 10);
    EXPECT_TRUE(SlaveRead(card, kAcqStatus) & 0x0800) << "settling while it runs";
    SlaveWrite(card, kSdramControl, 0x4000);
    EXPECT_EQ(Busy(card), !c.endsOnSettle) << int(c.policy.end);
  }
}

// Every acquisition writes new samples into the frames it filled; the
// frames it did not reach keep theirs.
TEST(SimulatedSdram, AnAcquisitionWritesNewSamplesIntoItsFrames) {
  SimulatedCard card;
  card.SetScene(SignalScene::TestPattern());
  card.SetSdramSeed(3);
  auto frameWord = [&](uint32_t frame, uint32_t sample) {
    Block(card, static_cast<uint16_t>(frame), static_cast<uint16_t>(frame));
    SlaveWrite(card, kSdramControl, 0xC000 | 0x1000);
    return card.Read32(4 * sample);
  };
  auto acquire = [&](uint16_t first, uint16_t last) {
    Block(card, first, last);
    SlaveWrite(card, kSdramControl, 0x0100);  // ends at once
  };
  EXPECT_EQ(frameWord(4, 9), SimulatedCard::SdramSample(3, 4, 9)) << "never written";
  acquire(0, 9);  // ran to its end: every frame of the block
  const uint32_t first = frameWord(4, 9);
  EXPECT_EQ(first, SimulatedCard::SdramSample(SimulatedCard::FrameSeed(3, 1), 4, 9));
  EXPECT_NE(first, SimulatedCard::SdramSample(3, 4, 9));
  EXPECT_EQ(frameWord(10, 9), SimulatedCard::SdramSample(3, 10, 9)) << "outside the block";
  acquire(0, 9);
  EXPECT_NE(frameWord(4, 9), first) << "the next acquisition";

  card.SetAcquisitionPolicy({AcquisitionPolicy::End::OnSettleOnly, 0});
  SlaveWrite(card, kAcqControl, 0x2008);
  acquire(20, 29);
  SlaveWrite(card, kSdramControl, 0);  // settled: the first half only
  EXPECT_EQ(frameWord(24, 0), SimulatedCard::SdramSample(SimulatedCard::FrameSeed(3, 3), 24, 0));
  EXPECT_EQ(frameWord(25, 0), SimulatedCard::SdramSample(3, 25, 0));
}

TEST(SimulatedSdram, EndedAcquisitionLeavesItsStatus) {
  SimulatedCard card;
  Block(card, 20, 29);
  SlaveWrite(card, kAcqControl, 0x2000);  // Normal
  SlaveWrite(card, kSdramControl, 0x0100);
  EXPECT_EQ(SlaveRead(card, kAcqStatus) & 0x3A00, 0x1200) << "wrapped, triggered, settled";
  EXPECT_EQ(SlaveRead(card, kLastWritten), 24) << "half a block round";
  EXPECT_EQ(SlaveRead(card, kTickLow), 15);
  EXPECT_EQ(SlaveRead(card, kTriggerCountLow), 2 * 1024 + 100);

  card.SetAcquisitionPolicy({AcquisitionPolicy::End::OnSettleOnly, 0});
  SlaveWrite(card, kAcqControl, 0x2008);  // Auto
  SlaveWrite(card, kSdramControl, 0x0100);
  SlaveWrite(card, kSdramControl, 0);
  EXPECT_EQ(SlaveRead(card, kAcqStatus) & 0x1A00, 0) << "first half only, no trigger";
  EXPECT_EQ(SlaveRead(card, kLastWritten), 24);
  EXPECT_EQ(SlaveRead(card, kTickLow), 20);
  SlaveWrite(card, kSdramControl, 0x0100);
  SlaveWrite(card, kSdramControl, 0);
  EXPECT_TRUE(SlaveRead(card, kAcqStatus) & 0x2000) << "every third acquisition is over range";
}

TEST(SimulatedSdram, BackendOptionsChooseThePolicyAndTheSeed) {
  auto backend = std::dynamic_pointer_cast<SimulatedBackend>(MakeBackend("simulated,acq=polls:2,seed=9,engine=absent"));
  ASSERT_TRUE(backend);
  SimulatedCard& card = *backend->Card();
  card.SetScene(SignalScene::TestPattern());
  Block(card, 0, 0);
  SlaveWrite(card, kSdramControl, 0xC000 | 0x1000);
  EXPECT_EQ(card.Read32(4), SimulatedCard::SdramSample(9, 0, 1));
  SlaveWrite(card, kSdramControl, 0x0100);
  EXPECT_TRUE(Busy(card));
  EXPECT_TRUE(Busy(card));
  EXPECT_FALSE(Busy(card));
  for (const char* bad : {"simulated,acq=polls:", "simulated,acq=soon", "simulated,seed=x"}) {
    auto other = std::dynamic_pointer_cast<SimulatedBackend>(MakeBackend(bad));
    ASSERT_TRUE(other) << bad;
    SimulatedCard& c = *other->Card();
    SlaveWrite(c, kSdramControl, 0x0100);
    EXPECT_FALSE(Busy(c)) << bad << ": the default ends at once";
  }
}

}  // namespace
}  // namespace pci
