/*
 * Runs the memory control against a simulated card and checks what it leaves in the block, frame
 * and extremes tables. A test builds a session with block 0 already open, loads the status
 * registers with what a finished acquisition would show, and calls FinishBlock, which fills in the
 * block's trigger data and the marks of its frames. TransferFrames then copies the valid frames
 * and returns a percentage that ends at 100. Registers and records have to be set before
 * FinishBlock reads them, and the copy comes after it.
 */
#include "driver/mem_control.h"

#include <gtest/gtest.h>

#include <vector>

#include "driver/acq_registers.h"
#include "driver/frame_format.h"
#include "pci/simulated_card.h"
#include "run_session.h"

namespace driver {
namespace {

using namespace acq_reg;
using testing::RunSession;

// The memory control of a session whose run uses blocks of size frames.
struct Memory : RunSession {
  // The block size and count must be in the current record before ResetBlocks, which works from
  // them. NextBlock then opens block 0, so a test starts with a block count of 0, not 1.
  explicit Memory(int32_t size, int32_t blocks = 5, bool withEngine = false) : RunSession(withEngine) {
    records.current = testing::RunSetup();
    records.current.blockSize = size;
    records.current.blockNum = blocks;
    mem().ResetBlocks();
    mem().NextBlock();
  }
  TMemControl& mem() { return run->Memory(); }
  BlockAttr& Block(int32_t i = 0) { return run->Tables().blocks[static_cast<size_t>(i)]; }
  // Frames are numbered through the whole ring, not within a block: with 10 frames to a block,
  // block 1 starts at frame 10.
  FrameAttr& Frame(int32_t f) { return run->Tables().frames[static_cast<size_t>(f)]; }
  void Reg(int32_t address, uint16_t value) { card->SetSlaveWord(static_cast<uint32_t>(address), value); }
  // The count is 32 bits wide but the registers hold 16, so it is split; 10320 gives 0 in the high
  // word and 10320 in the low one.
  void TriggerCount(uint32_t c) {
    Reg(kTriggerCountHigh, static_cast<uint16_t>(c >> 16));
    Reg(kTriggerCountLow, static_cast<uint16_t>(c));
  }
};

TEST(MemControl, RingOfFiveBlocksAfterSevenBlocks) {
  Memory m(10);
  // With the block the constructor opened, this makes seven. The count starts at 0 and so ends at
  // 6, and the ring index is 6 mod 5 = 1.
  for (int i = 1; i < 7; ++i) m.mem().NextBlock();
  EXPECT_EQ(m.State().blockCount, 6);
  EXPECT_EQ(m.State().currentBlock, 1);
  m.Block(2).lastWritten = static_cast<uint16_t>(m.Block(2).first + 3);
  m.mem().UpdateValidFrames();
  EXPECT_EQ(m.State().validFramesOfBlock, 4);
  // Four full blocks of 10 frames and 4 frames of the unfinished one make 44. Once a block has
  // wrapped, all 10 of its frames count, which gives the 50 below.
  EXPECT_EQ(m.State().validFramesInMemory, 44);
  m.Block(2).wrapped = -1;
  m.mem().UpdateValidFrames();
  EXPECT_EQ(m.State().validFramesInMemory, 50);
  m.access->CloseWindow();
  m.Block(2).wrapped = 0;
  m.mem().UpdateValidFrames();
  EXPECT_EQ(m.State().validFramesInMemory, 50) << "without hardware the blocks count as full";
}

TEST(MemControl, BlockOpenedAndCountKeptAtTheTop) {
  Memory m(10);
  m.Frame(5).iValid = -1;
  // One more block would overflow the count. It goes on from 5 instead, which still says that the
  // ring of five has been filled once and agrees with index 0, as 5 mod 5 = 0.
  m.State().blockCount = INT32_MAX;
  m.State().currentBlock = 4;
  m.mem().NextBlock();
  EXPECT_EQ(m.State().blockCount, 5);
  EXPECT_EQ(m.State().currentBlock, 0);
  EXPECT_EQ(m.Block(0).first, 0);
  EXPECT_EQ(m.Block(0).last, 9);
  EXPECT_EQ(m.Block(0).triggerFrame, 1);
  EXPECT_EQ(m.Frame(5).iValid, 0);
  EXPECT_EQ(m.Frame(5).bins, 801);
}

TEST(MemControl, LatencyTable) {
  struct Case {
    double span;
    bool ext, engine;
    int32_t delay, latency;
  };
  // The last two cases bracket the tolerance of the span lookup: 0.005 Hz off 36 MHz still finds
  // that entry, 0.02 Hz off falls back to the values for other spans.
  for (const Case& c : {Case{20e6, true, true, 2, 80}, Case{20e6, true, false, 2, 79}, Case{20e6, false, true, 84, 80},
                        Case{40e6, false, false, 74, 68}, Case{1e3, false, false, 32, 33}, Case{100, true, true, 0, 33},
                        Case{100, false, false, 32, 32}, Case{36e6 + 0.005, true, false, 5, 65}, Case{36e6 + 0.02, true, false, 0, 31}}) {
    const TriggerLatency l = TriggerLatencyOf(FamilyATriggerDelays(), c.span, c.ext, c.engine);
    EXPECT_EQ(l.delay, c.delay) << c.span;
    EXPECT_EQ(l.latency, c.latency) << c.span;
  }
}

TEST(MemControl, TriggerOfABoardWithoutVp30) {
  struct Case {
    uint8_t delayComp;
    uint32_t count;
    uint16_t distance, sample, frame;
    int32_t delay;
  };
  // The engine is present and the trigger external, so at 20 MHz the latency is 80 samples.
  // Compensated, 10320 - 80 = 10240 is 10 frames of 1024 and sample 0; uncompensated, the 80
  // samples remain. A count of 50 is less than the latency, so no trigger position can be formed
  // and the distance becomes 64000.
  for (const Case& c : {Case{1, 10320, 10, 0, 10, 2}, Case{0, 10320, 10, 80, 10, 0}, Case{1, 50, 64000, 0, 0, 2}}) {
    Memory m(16, 5, true);
    ASSERT_TRUE(m.lux->Present());
    m.cal->Record().calTrigDelayComp = c.delayComp;
    m.records.current.triggerMode = 1;
    m.records.current.span = 20e6;
    m.records.current.triggerSource = 1;
    m.Reg(kAcqStatus, kStatusTriggered);
    m.Reg(kLastWritten, 15);
    m.TriggerCount(c.count);
    m.mem().FinishBlock();
    const BlockAttr& b = m.Block();
    EXPECT_EQ(b.triggerDistance, c.distance) << c.count;
    EXPECT_EQ(b.triggerSample, c.sample);
    EXPECT_EQ(b.triggerFrame, c.frame);
    EXPECT_EQ(m.State().triggerOutputDelay, c.delay);
    // Positions count samples from the start of the block. Sixteen frames end at sample 16383, and
    // going back 10 frames gives 6143, or 6141 after the delay of 2. The distance 64000 puts the
    // position at 16384, one past the last sample, and no delay is taken off.
    const int32_t position = c.distance == 64000 ? 1024 * 16 : 1024 * 16 - 1 - c.distance * 1024 - c.sample;
    EXPECT_EQ(b.triggerPosition, position);
    EXPECT_EQ(b.correctedTriggerPosition, c.distance == 64000 ? position : position - c.delay);
    if (c.distance == 10) {
      // Oldest first: the six frames up to the trigger frame keep the distance.
      EXPECT_EQ(m.Frame(5).triggerDistance, 10);
      // The last written frame is 15, so the trigger lies in frame 15 - 10 = 5 and frame 6 is the
      // first one after it. Later frames are told apart by the 65536 taken off, which makes their
      // distance negative.
      EXPECT_EQ(m.Frame(6).triggerDistance, 10 - 65536);
      EXPECT_EQ(m.Frame(0).attribute, c.sample * 32 + 16);
    }
  }
}

TEST(MemControl, TriggerOfAVp30Board) {
  Memory m(10);
  m.cal->Record().fpgaVp30 = 1;
  m.Reg(kAcqStatus, kStatusTriggered | kStatusOverRange);
  m.Reg(kTriggerFrame, 3);
  // The count holds whole frames above bit 10 and samples below: 2 frames and 5 samples. Added to
  // trigger frame 3, the 2 frames give the last written frame 5, although kLastWritten is not set
  // here.
  m.TriggerCount((2u << 10) | 5);
  m.mem().FinishBlock();
  const BlockAttr& b = m.Block();
  EXPECT_EQ(b.wrapped, -1);
  EXPECT_EQ(b.overRange, 0xFFFF);
  EXPECT_EQ(b.lastWritten, 5);
  EXPECT_EQ(b.triggerDistance, 6);
  EXPECT_EQ(b.triggerSample, 5);
  // This is 4090, which falls in frame 3 counted from the oldest, the same number as in
  // kTriggerFrame.
  EXPECT_EQ(b.triggerPosition, 10240 - 1 - 6 * 1024 - 5);
  EXPECT_EQ(m.Frame(5).endOfBlock, -1);

  Memory quiet(10);
  quiet.cal->Record().fpgaVp30 = 1;
  quiet.Reg(kAcqStatus, 0);
  // A frame number far outside the block must not reach the tables: the last written frame stays
  // at 9, the end of the block, and the position is one past its last sample.
  quiet.Reg(kTriggerFrame, 60000);
  quiet.mem().FinishBlock();
  EXPECT_EQ(quiet.Block().wrapped, 0);
  EXPECT_EQ(quiet.Block().lastWritten, 9);
  EXPECT_EQ(quiet.Block().triggerDistance, 64000);
  EXPECT_EQ(quiet.Block().triggerPosition, 10240);
}

TEST(MemControl, LastWrittenRegisterIsLimitedToTheBlock) {
  Memory m(10);
  m.mem().NextBlock();  // block 1: frames 10 .. 19
  // The register holds a frame number of the whole ring, so 5 lies before block 1 and is raised to
  // 10, while 60000 is lowered to 19.
  for (const auto& [reg, expected] : {std::pair<uint16_t, uint16_t>{5, 10}, {15, 15}, {60000, 19}}) {
    m.Reg(kLastWritten, reg);
    m.mem().ReadBlockStatus();
    EXPECT_EQ(m.Block(1).lastWritten, expected) << reg;
  }
}

TEST(MemControl, TickHighWordReadAgainWhenLowBit15IsClear) {
  for (const uint16_t low : {0x1234, 0x9234}) {
    Memory m(10);
    int reads = 0;
    // Each read returns a new value, so the high word in the result tells how often it was read. A
    // low word with bit 15 clear may have just rolled over, which would make the first high word
    // stale: 0x1234 gives 0x21234, while 0x9234 keeps 0x19234.
    m.card->SetSlaveRegister(static_cast<uint32_t>(kTickHigh),
                             {[&reads](uint16_t) { return static_cast<uint16_t>(++reads); }, nullptr});
    m.Reg(kTickLow, low);
    m.mem().ReadBlockStatus();
    const uint32_t high = low & 0x8000 ? 1 : 2;
    EXPECT_EQ(m.Block().tickCount, (high << 16) | low);
    EXPECT_EQ(m.State().blockTimeStamp, 0u) << "set by FinishBlock only";
  }
}

TEST(MemControl, WrappedBlockIsVisitedOldestFirst) {
  Memory m(10);
  m.Reg(kAcqStatus, kStatusWrapped);
  m.Reg(kLastWritten, 3);
  m.Reg(kTickHigh, 1);
  m.Reg(kTickLow, 0x8000);
  m.mem().FinishBlock();
  const uint32_t tick = 0x18000;
  EXPECT_EQ(m.State().blockTimeStamp, tick);
  EXPECT_EQ(m.Frame(3).tick, tick);
  // The order is 4 to 9, then 0 to 3. Frame 3 is the newest and carries the block's tick, and each
  // older frame has one less, down to tick - 9 for frame 4.
  EXPECT_EQ(m.Frame(0).tick, tick - 3);
  EXPECT_EQ(m.Frame(9).tick, tick - 4);
  EXPECT_EQ(m.Frame(4).tick, tick - 9);
  EXPECT_EQ(m.Frame(3).endOfBlock, -1);
  EXPECT_EQ(m.State().validFramesOfBlock, 10);

  // The copies follow the same order through the four-frame window.
  m.card->ClearRecords();
  EXPECT_EQ(m.mem().TransferFrames(), 100);
  // The window is moved to frame 4 for frames 4 to 7, to 8 for frames 8 and 9, and to 0 for the
  // rest. ClearRecords above keeps earlier writes out of this list.
  EXPECT_EQ(m.WritesTo(0xF80000), (std::vector<uint16_t>{4, 8, 0}));
  for (int f = 0; f < 10; ++f) EXPECT_EQ(m.Frame(f).iValid, -1) << f;
}

TEST(MemControl, ShortBlockTransfersItsFramesAtOnce) {
  Memory m(10);
  m.Reg(kLastWritten, 2);
  m.mem().FinishBlock();
  EXPECT_EQ(m.mem().TransferFrames(), 100);
  EXPECT_EQ(m.mem().FramesTransferred(), 3);
  EXPECT_EQ(m.Frame(2).qValid, -1);
  EXPECT_EQ(m.Frame(3).qValid, 0);
}

TEST(MemControl, LongBlockReportsProgress) {
  Memory m(2000, 32);
  m.Reg(kLastWritten, 1999);
  m.mem().FinishBlock();
  std::vector<int32_t> progress;
  // The limit of five calls turns a transfer that never reaches 100 into a failed comparison
  // instead of an endless loop.
  for (int i = 0; i < 5 && (progress.empty() || progress.back() < 100); ++i) progress.push_back(m.mem().TransferFrames());
  EXPECT_EQ(progress, (std::vector<int32_t>{32, 64, 96, 100}));
}

uint32_t Swapped(uint32_t word) { return (word << 16) | (word >> 16); }

// A reversed spectrum is mirrored by swapping the halves of every sample; the
// extremes are those of the copied frame (the same powers, swapped halves).
TEST(MemControl, SwappedCopiesWhenTheReversesDiffer) {
  // Filled by the pass without reversal, which therefore has to run first.
  FrameMinMax plain;
  for (const bool reversed : {false, true}) {
    Memory m(10);
    m.card->SetSdramSeed(77);
    m.records.current.fftPoints = driver::kFftPoints;
    m.records.current.frequencyReverse = reversed ? 1 : 0;
    m.records.current.hwFrequencyReverse = 0;
    m.Reg(kLastWritten, 0);
    m.mem().FinishBlock();
    // FinishBlock leaves the extremes unset, shown by index -1; they are worked out by the
    // transfer.
    EXPECT_EQ(m.run->Tables().extremes[0].minIndex, -1);
    ASSERT_EQ(m.mem().TransferFrames(), 100);
    const auto& buffer = m.run->Tables().frameBuffers[0];
    for (uint32_t n : {0u, 1u, 513u, 1023u}) {
      const uint32_t word = pci::SimulatedCard::SdramSample(77, 0, n);
      EXPECT_EQ(buffer[n], reversed ? Swapped(word) : word) << n;
    }
    const FrameMinMax& e = m.run->Tables().extremes[0];
    if (!reversed) {
      plain = e;
      continue;
    }
    EXPECT_EQ(e.minIndex, plain.minIndex);
    EXPECT_EQ(e.maxIndex, plain.maxIndex);
    EXPECT_EQ(e.maxI, plain.maxQ);
    EXPECT_EQ(e.maxQ, plain.maxI);
  }
}

// The extremes of a frame are those of the samples it holds, the first
// FFTPoints of its card slot; the frames are read a whole slot apart.
TEST(MemControl, ExtremesCoverTheFirstFftPointsOfEachSlot) {
  for (const int32_t points : {256, 512, 1024}) {
    SCOPED_TRACE(points);
    Memory m(10);
    m.card->SetSdramSeed(77);
    m.records.current.fftPoints = points;
    m.Reg(kLastWritten, 9);
    m.mem().FinishBlock();
    ASSERT_EQ(m.mem().TransferFrames(), 100);
    for (uint32_t f : {0u, 3u, 5u, 9u}) {
      std::vector<uint32_t> frame;
      for (uint32_t n = 0; n < uint32_t(points); ++n) frame.push_back(pci::SimulatedCard::SdramSample(77, f, n));
      const FrameMinMax want = ExtremesOf(frame), got = m.run->Tables().extremes[f];
      // Without a real extreme in the expected frame, two unset results with index -1 would
      // compare as equal.
      ASSERT_GE(want.maxIndex, 0);
      EXPECT_EQ(got.minIndex, want.minIndex) << f;
      EXPECT_EQ(got.maxIndex, want.maxIndex) << f;
      EXPECT_EQ(got.minI, want.minI) << f;
      EXPECT_EQ(got.maxQ, want.maxQ) << f;
    }
  }
}

TEST(MemControl, WithoutHardwareOnlyCountersAdvance) {
  Memory m(10);
  m.access->CloseWindow();
  m.mem().FinishBlock();
  // The transfer reports 100 although nothing was copied, so a caller that waits for completion is
  // not held up; the valid marks stay clear.
  EXPECT_EQ(m.mem().TransferFrames(), 100);
  EXPECT_EQ(m.Frame(0).iValid, 0);
  EXPECT_EQ(m.State().validFramesInMemory, 10);
}

}  // namespace
}  // namespace driver
