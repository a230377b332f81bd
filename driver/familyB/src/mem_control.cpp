/*
 * Keeps the ring of acquisition blocks and the frames inside each block. NextBlock opens an entry;
 * FinishBlock completes it from the card's status words, fills the frame attributes and recounts
 * the valid frames. Repeated TransferFrames calls then scan the frames for their weakest and
 * strongest samples, a limited number per call, until 100 percent is returned. CheckTimeTrigger
 * refines the trigger position that the status reading left in the entry. The methods share the
 * run record, the current setup and the block and frame tables, and without a card window the
 * steps that read the card are skipped.
 */
#include "familyb/mem_control.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "familyb/block_geometry.h"

namespace driver::familyb {
namespace {

constexpr uint16_t kAllOnes = 0xFFFF;

// The block status words, by their index from 0xC00E00.
enum StatusWord : uint32_t {
  kSlaveWord = 0,
  kBlockFlags = 1,
  kWrapped = 2,
  kLastFrameNext = 3,
  kPostFrames = 4,
  kTicksHigh = 6,
  kTicksLow = 7,
  kTriggerFrame = 8,
  kTrigSample = 9,
};

bool Triggered(uint8_t trigger) {
  return trigger == kTriggerNormal || trigger == kTriggerQuick || trigger == kTriggerDelayed ||
         trigger == kTriggerQuickDelayed || trigger == kTriggerTimeout;
}

// The bookkeeping fields of the run and their saved copies.
using RunField = int32_t RunRecord::*;
// One list serves both saving and restoring, so the two directions cover the same fields.
constexpr std::pair<RunField, RunField> kSavedFields[] = {
    {&RunRecord::BlockCount, &RunRecord::SavedBlockCount},   {&RunRecord::CurrentBlock, &RunRecord::SavedCurrentBlock},
    {&RunRecord::BlockFrames, &RunRecord::SavedBlockFrames}, {&RunRecord::ValidFrames, &RunRecord::SavedValidFrames},
    {&RunRecord::BlockTicks, &RunRecord::SavedBlockTicks},   {&RunRecord::SlopeParity, &RunRecord::SavedSlopeParity},
};

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

int32_t TMemControl::RegionSlots() const { return Fbs() + Layout().spareSlotsPerBlock; }

// Gives null for an index outside the table, including the -1 that ResetBlocks stores as the
// current block; callers must test for it.
BlockEntry* TMemControl::Entry(int32_t block) {
  if (block < 0 || static_cast<size_t>(block) >= host_.blocks.size()) return nullptr;
  return &host_.blocks[static_cast<size_t>(block)];
}

FrameAttr* TMemControl::Frame(int32_t slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= host_.frames.size()) return nullptr;
  return &host_.frames[static_cast<size_t>(slot)];
}

FrameMinMax* TMemControl::MinMax(int32_t slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= host_.minMax.size()) return nullptr;
  return &host_.minMax[static_cast<size_t>(slot)];
}

void TMemControl::DropCurrentFrame() {
  if (host_.dropCurrentFrame) host_.dropCurrentFrame();
}

void TMemControl::SaveBlockState() {
  RunRecord& r = *host_.run;
  for (const auto& [live, saved] : kSavedFields) r.*saved = r.*live;
}

void TMemControl::RestoreBlockState() {
  RunRecord& r = *host_.run;
  for (const auto& [live, saved] : kSavedFields) r.*live = r.*saved;
}

// The state is saved before it is overwritten, so RestoreBlockState can bring it back. With both
// counters at -1 the next NextBlock arrives at block 0.
void TMemControl::ResetBlocks() {
  SaveBlockState();
  RunRecord& r = *host_.run;
  r.BlockCount = -1;
  r.CurrentBlock = -1;
  r.ValidFrames = 0;
  r.ZoomValidFrames = 0;
  DropCurrentFrame();
}

void TMemControl::NextBlock() {
  RunRecord& r = *host_.run;
  const int32_t blockNum = host_.current->BlockNum;
  // BlockCount goes on counting after the ring is full. At the integer limit it falls back to
  // BlockNum, which is still high enough for UpdateValidFrames to treat the ring as full.
  r.BlockCount = r.BlockCount == INT32_MAX ? blockNum : r.BlockCount + 1;
  // With BlockNum 4 the index runs 0, 1, 2, 3 and then 0 again; a value below -1 also starts at 0.
  r.CurrentBlock = r.CurrentBlock == blockNum - 1 || r.CurrentBlock < -1 ? 0 : r.CurrentBlock + 1;
  if (BlockEntry* b = Current()) InitBlockEntry(*b, r.CurrentBlock);
}

void TMemControl::InitBlockEntry(BlockEntry& b, int32_t block) {
  const int32_t s = RegionSlots();
  b = {};
  // Each block owns a fixed run of slots: with 10 slots per region, block 2 gets 20 to 29. The
  // numbers are kept in 16 bits, so the whole ring must fit below slot 65536.
  b.FirstSlot = static_cast<uint16_t>(block * s);
  b.LastSlot = static_cast<uint16_t>(block * s + s - 1);
  b.LastFrame = b.FirstSlot;
  b.PostFrames = 1;
  // The counter is wider than LastSlot, so the loop still ends when LastSlot is 65535.
  for (int32_t slot = b.FirstSlot; slot <= b.LastSlot; ++slot)
    if (FrameAttr* f = Frame(slot)) *f = FrameAttr{0, {0, 0, 0, 0}, static_cast<uint16_t>(host_.current->Bins), 0, 0, 0, 0, 0};
}

// The order matters: the attributes are computed from the status words, and the end mark comes
// after them because FillFrameAttributes replaces whole entries and would overwrite it.
void TMemControl::FinishBlock() {
  ReadBlockStatus();
  FillFrameAttributes();
  BlockEntry* b = Current();
  if (b) host_.run->BlockTicks = static_cast<int32_t>(b->Ticks);
  UpdateValidFrames();
  if (b)
    if (FrameAttr* f = Frame(b->LastFrame)) f->EndMark = kAllOnes;
  DropCurrentFrame();
}

void TMemControl::ReadBlockStatus() {
  BlockEntry* entry = Current();
  if (!HasCardWindow() || !entry) return;
  BlockEntry& b = *entry;
  TAccess& a = *host_.access;
  b.BlockFlags = a.BlockStatusWord(kBlockFlags);
  b.Wrapped = a.BlockStatusWord(kWrapped);
  // A slot outside the region (a word 0 counted from 1 gives 0xFFFF) is kept
  // inside it.
  const auto last = static_cast<uint16_t>(a.BlockStatusWord(kLastFrameNext) - Layout().newestFrameWordBias);
  // The ring arithmetic below relies on LastFrame lying between FirstSlot and LastSlot.
  b.LastFrame = std::clamp(last, b.FirstSlot, b.LastSlot);
  b.SlaveWord = a.BlockStatusWord(kSlaveWord);
  b.PostFrames = a.BlockStatusWord(kPostFrames);
  b.Ticks = (uint32_t{a.BlockStatusWord(kTicksHigh)} << 16) + a.BlockStatusWord(kTicksLow);
  b.TriggerFrame = kNoTrigger;
  b.TrigSample = 0;
  if (Triggered(host_.current->Trigger)) TakeTrigger(b);

  const TSetupRecord& s = *host_.current;
  const int64_t samples = int64_t{s.FFTPoints} * s.BlockSize;
  // The position counts back from the last sample of the block. With 1024 points and a BlockSize
  // of 4, trigger frame 1 and sample 100 give 4095 - 1124 = 2971. No trigger gives 4096, one more
  // than the largest real position.
  b.TriggerPos = b.TriggerFrame < kNoTrigger
                     ? Clamp32(samples - 1 - (int64_t{s.FFTPoints} * b.TriggerFrame + b.TrigSample))
                     : Clamp32(samples);
  b.TriggerPosRefined = b.TriggerPos;
}

// The trigger frame and sample of the block with the baseband latency and,
// for the IQ trigger of a card that delays it, its delay in frames taken off.
void TMemControl::TakeTrigger(BlockEntry& b) {
  TAccess& a = *host_.access;
  const TSetupRecord& s = *host_.current;
  b.TriggerFrame = a.BlockStatusWord(kTriggerFrame);
  b.TrigSample = a.BlockStatusWord(kTrigSample);
  const int32_t latency = TriggerLatencySamples(s.BBSpan, Layout());
  // Subtracting the latency may borrow from the frame before: with a latency of 30, sample 10 of
  // frame 3 becomes sample kFftPoints - 20 of frame 2. In frame 0 there is nothing to borrow from,
  // so the block counts as untriggered.
  if (b.TrigSample >= latency) {
    b.TrigSample = static_cast<uint16_t>(b.TrigSample - latency);
  } else if (b.TriggerFrame >= 1) {
    b.TriggerFrame = static_cast<uint16_t>(b.TriggerFrame - 1);
    b.TrigSample = static_cast<uint16_t>(b.TrigSample + kFftPoints - latency);
  } else {
    b.TriggerFrame = kNoTrigger;
    b.TrigSample = 0;
  }
  if (s.TriggerSource != kSourceIq || !Layout().iqTriggerDelay) return;
  const int32_t k = IqTriggerDelayFrames(s.TriggerDomain, s.BBSpan);
  // An unwrapped block with no more than k frames would have none left after the shift, so its end
  // stays where it is.
  if (b.Wrapped == 0 && b.LastFrame - b.FirstSlot + 1 <= k) return;
  // A block without a trigger keeps the mark of none.
  if (b.TriggerFrame < kNoTrigger) {
    if (b.TriggerFrame < k) {
      b.TriggerFrame = kNoTrigger;
      b.TrigSample = 0;
    } else {
      b.TriggerFrame = static_cast<uint16_t>(b.TriggerFrame - k);
    }
  }
  int32_t last = b.LastFrame - k;
  // Only a wrapped block can fall below FirstSlot here. In slots 20 to 29, a newest frame at 21
  // moved back by 3 gives 18, which becomes 28.
  if (last < b.FirstSlot) last += b.LastSlot - b.FirstSlot + 1;
  b.LastFrame = static_cast<uint16_t>(last);
  b.Ticks -= static_cast<uint32_t>(k);
}

void TMemControl::FillFrameAttributes() {
  BlockEntry* entry = Current();
  if (!HasCardWindow() || !entry) return;
  const BlockEntry& b = *entry;
  const int32_t count = RingFrameCount(b);
  int32_t n = b.Wrapped != 0 ? RegionSlots() : count;
  // Ticks belongs to the newest frame, so the oldest lies n - 1 steps of Nth earlier: Ticks 1000,
  // 5 frames and Nth 2 start at 992.
  uint32_t t = b.Ticks - static_cast<uint32_t>(n - 1) * static_cast<uint32_t>(host_.current->Nth);
  // The loop goes from oldest to newest while n counts down to 1, so the test against PostFrames
  // marks the newest PostFrames frames.
  for (int32_t i = 0; i < count; ++i, --n, t += static_cast<uint32_t>(host_.current->Nth)) {
    const int32_t slot = RingFrameIndex(b, i);
    if (FrameAttr* f = Frame(slot))
      *f = FrameAttr{static_cast<uint16_t>(b.TrigSample * 32 + 16),
                     {0, 0, 0, 0},
                     static_cast<uint16_t>(host_.current->Bins),
                     b.TriggerFrame,
                     static_cast<uint16_t>(n <= b.PostFrames ? kAllOnes : 0),
                     b.BlockFlags,
                     0,
                     t};
    // Discards the result of the block that used this slot before.
    if (FrameMinMax* m = MinMax(slot)) *m = kNotScanned;
  }
}

void TMemControl::UpdateValidFrames() {
  RunRecord& r = *host_.run;
  const int32_t fbs = Fbs();
  const int32_t blockNum = host_.current->BlockNum;
  if (!HasCardWindow()) {
    r.BlockFrames = fbs;
  } else {
    // Until the ring has filled, or when the current block is its last, block 0 is the oldest;
    // otherwise it is the one after the current block.
    const bool first = r.BlockCount <= blockNum - 1 || r.CurrentBlock == blockNum - 1;
    const BlockEntry* oldest = Entry(first ? 0 : r.CurrentBlock + 1);
    if (oldest)
      r.BlockFrames = oldest->Wrapped != 0 ? fbs : std::min(fbs, oldest->LastFrame - oldest->FirstSlot + 1);
  }
  // Only the oldest block is counted by its real length, the others as full. With 100 frames per
  // block, BlockCount 2 and 60 frames in the oldest, the result is 100 * 2 + 60 = 260.
  r.ValidFrames = Clamp32(int64_t{fbs} * (std::min<int64_t>(blockNum, int64_t{r.BlockCount} + 1) - 1) + r.BlockFrames);
}

int32_t TMemControl::RingFrameCount(const BlockEntry& b) {
  int32_t n = b.LastFrame - b.FirstSlot + 1;
  if (b.Wrapped != 0) n += b.LastSlot - b.LastFrame;
  return n;
}

// Index 0 is the oldest frame. In wrapped slots 20 to 29 with the newest at 23, indexes 0 to 5
// give 24 to 29 and 6 to 9 give 20 to 23.
int32_t TMemControl::RingFrameIndex(const BlockEntry& b, int32_t i) {
  if (b.Wrapped == 0) return b.FirstSlot + i;
  const int32_t older = b.LastSlot - b.LastFrame;
  return i < older ? b.LastFrame + 1 + i : b.FirstSlot + (i - older);
}

// The fetches of one call and their window reads hold the fetch lock; while
// another process holds it, this call scans nothing and the next one goes on.
// Frames that stay in the window need no fetch and no lock.
int32_t TMemControl::TransferFrames() {
  BlockEntry* entry = Current();
  if (!entry) return 100;
  const int32_t n = RingFrameCount(*entry);
  if (n < 1) return 100;
  if (!host_.underFetchLock || !HasCardWindow() || Layout().framesInWindow) return ScanFrames(*entry, n);
  // This is the progress reported if the lock is not obtained and the scan does not run; the clamp
  // keeps it within 0 to 100.
  int32_t percent = static_cast<int32_t>(int64_t{std::clamp(host_.run->FramesScanned, 0, n)} * 100 / n);
  host_.underFetchLock([&] { percent = ScanFrames(*entry, n); });
  return percent;
}

int32_t TMemControl::ScanFrames(const BlockEntry& b, int32_t n) {
  RunRecord& r = *host_.run;
  // A start value above every slot of the block forces a fetch for the first frame of each call.
  int32_t fetched = b.LastSlot + 1;
  for (int32_t i = r.FramesScanned; i < r.FramesScanned + kFramesPerCall; ++i) {
    if (i > n - 1) {
      r.FramesScanned = n;
      return 100;
    }
    const int32_t slot = RingFrameIndex(b, i);
    // A fetch starts at the wanted slot and serves kFetchFrames - 1 slots from there. The jump
    // from LastSlot back to FirstSlot falls below the range and causes a new fetch.
    if (!Layout().framesInWindow && (slot < fetched || slot > fetched + kFetchFrames - 2)) {
      if (host_.access) host_.access->SlaveCopyFromSdram(kFetchFrames, static_cast<uint16_t>(slot));
      fetched = slot;
    }
    ComputeFrameMinMax(slot, fetched);
  }
  r.FramesScanned += kFramesPerCall;
  return static_cast<int32_t>(int64_t{r.FramesScanned} * 100 / n);
}

void TMemControl::ComputeFrameMinMax(int32_t slot, int32_t fetched) {
  if (!HasCardWindow()) return;
  FrameAttr* f = Frame(slot);
  FrameMinMax* m = MinMax(slot);
  if (!f || !m) return;
  f->Scan[0] = f->Scan[1] = 0;
  f->Scan[2] = f->Scan[3] = kAllOnes;
  const TSetupRecord& s = *host_.current;
  // The first FFTPoints samples of the slot; window frames lie a card slot apart.
  const size_t points = std::min<size_t>(static_cast<size_t>(std::max(FramePoints(s.FFTPoints), 1)), host_.scratch.size());
  if (points == 0) return;
  const std::span<uint32_t> frame = host_.scratch.first(points);
  // Two reversals cancel out, so the words are swapped only when exactly one of them is set.
  const bool swapped = (s.HwFrequencyReverse != 0) != (s.FrequencyReverse != 0);
  const int32_t windowFrame = Layout().framesInWindow ? slot : slot - fetched + kFirstWindowFrame;
  host_.access->ReadWindowWords(CardFrameOffset(static_cast<uint32_t>(windowFrame)), frame, swapped);

  const auto first = [](uint32_t w) { return static_cast<int16_t>(w & 0xFFFF); };
  const auto second = [](uint32_t w) { return static_cast<int16_t>(w >> 16); };
  const auto power = [&](uint32_t w) {
    // Two components of -32768 give a power of 2^31, which no longer fits in 32 signed bits.
    const int64_t a = first(w), b = second(w);
    return b * b + a * a;
  };
  size_t lo = 0, hi = 0;
  int64_t loPower = power(frame[0]), hiPower = loPower;
  for (size_t k = 1; k < points; ++k) {
    const int64_t p = power(frame[k]);
    // The strict comparisons keep the earliest sample when several have the same power.
    if (p < loPower) loPower = p, lo = k;
    if (p > hiPower) hiPower = p, hi = k;
  }
  *m = FrameMinMax{static_cast<int32_t>(lo), second(frame[lo]), first(frame[lo]),
                   static_cast<int32_t>(hi), second(frame[hi]), first(frame[hi])};
}

// Returns true when the check does not apply or cannot find a first edge, leaving the refined
// position alone. False means that a first edge was found but no second one followed.
bool TMemControl::CheckTimeTrigger() {
  const TSetupRecord& s = *host_.current;
  BlockEntry* b = Current();
  if (!HasCardWindow() || !b || s.Trigger != kTriggerNormal || s.TriggerSource != kSourceIq || s.TriggerDomain != kDomainTime ||
      (s.TriggerSlope != kSlopeRise && s.TriggerSlope != kSlopeFall) || !host_.findEdge)
    return true;
  constexpr double kTolerance = 2e-9;
  const int32_t lookBack = s.FramePeriod <= 40e-6 + kTolerance ? 8 : s.FramePeriod <= 80e-6 + kTolerance ? 4 : 2;
  // The search starts on a multiple of 1024 some frames back, not below 0: position 5000 with a
  // look-back of 2 starts at 2048.
  const int32_t start = std::max(0, b->TriggerPos / 1024 - lookBack) * 1024;
  const int32_t frame = s.FrameBlockSize - 1;
  const int32_t fall = s.TriggerSlope == kSlopeRise ? -1 : 0;
  const int32_t first = host_.findEdge(frame, start, b->TriggerPos, fall, s.InternalTriggerLevel);
  if (first < 0) return true;
  // The second search begins at the first edge with the opposite edge flag, so the crossing it
  // accepts must follow one in the other direction.
  const int32_t second = host_.findEdge(frame, first, b->TriggerPos, fall == 0 ? -1 : 0, s.InternalTriggerLevel);
  if (second >= 0) {
    b->TriggerPosRefined = second;
    return true;
  }
  // The block's total sample count is the same value ReadBlockStatus uses for a block without a
  // trigger.
  b->TriggerPosRefined = Clamp32(int64_t{s.FFTPoints} * s.BlockSize);
  return false;
}

}  // namespace driver::familyb
