/*
 * Manages a ring of equally sized frame blocks and moves finished frames from the card to the
 * host. ResetBlocks empties the ring, NextBlock opens a block, and FinishBlock, once its data is
 * in, reads the card's status into the block, spreads it over the frames and counts what is valid.
 * TransferFrames is then called repeatedly until it returns 100. The methods share the run state
 * and tables of host_, while transferred_ carries the progress from one transfer call to the next.
 */
#include "driver/mem_control.h"

#include <algorithm>
#include <span>

#include "driver/acq_registers.h"
#include "driver/frame_format.h"

namespace driver {
namespace {

using namespace acq_reg;
constexpr uint8_t kTriggerNormal = 1;
constexpr uint8_t kSourceExt = 1;
constexpr int32_t kDistanceWrap = 65536;


}  // namespace

TMemControl::TMemControl(MemControlHost host) : host_(std::move(host)) {}

int32_t TMemControl::BlockSize() const {
  const auto slots = static_cast<int32_t>(host_.tables.frames.size());
  // At least 1, since BlockNum divides by it and the status code takes remainders by it.
  return std::clamp(host_.current.blockSize, 1, std::max(slots, 1));
}

// The blocks of the ring, never more than the tables hold.
int32_t TMemControl::BlockNum() const {
  const auto slots = static_cast<int32_t>(host_.tables.frames.size());
  // Keeps blocks times size within the frame table: 1000 slots and blocks of 300 frames allow at
  // most 3 blocks.
  return std::clamp(host_.current.blockNum, 1, std::max(slots / BlockSize(), 1));
}

BlockAttr& TMemControl::Current() {
  // After ResetBlocks the index is -1, which the clamp turns into block 0.
  return host_.tables.blocks[static_cast<size_t>(std::clamp(host_.run.currentBlock, 0, BlockNum() - 1))];
}

void TMemControl::InvalidateFrameCache() {
  if (host_.invalidateFrameCache) host_.invalidateFrameCache();
}

void TMemControl::ResetBlocks() {
  RunState& r = host_.run;
  // Both start at -1 because NextBlock increments first, so the first block opened gets count 0
  // and index 0.
  r.blockCount = -1;
  r.currentBlock = -1;
  r.validFramesOfBlock = 0;
  r.validFramesInMemory = 0;
  InvalidateFrameCache();
}

void TMemControl::NextBlock() {
  RunState& r = host_.run;
  const int32_t blockNum = BlockNum(), size = BlockSize();
  // At the top of the range the count drops to blockNum instead of overflowing; that is still high
  // enough for UpdateValidFrames to see a full ring.
  r.blockCount = r.blockCount == INT32_MAX ? blockNum : r.blockCount + 1;
  r.currentBlock = r.currentBlock < 0 || r.currentBlock >= blockNum - 1 ? 0 : r.currentBlock + 1;
  // Must follow the index update, as Current looks up currentBlock. With blocks of 4 frames, block
  // 2 covers frames 8 to 11.
  BlockAttr& b = Current();
  b = BlockAttr{};
  b.first = static_cast<uint16_t>(r.currentBlock * size);
  b.last = static_cast<uint16_t>(b.first + size - 1);
  b.lastWritten = b.first;
  b.triggerFrame = 1;
  for (int32_t f = b.first; f <= b.last; ++f) {
    host_.tables.frames[static_cast<size_t>(f)] = FrameAttr{};
    host_.tables.frames[static_cast<size_t>(f)].bins = static_cast<uint16_t>(host_.current.bins);
  }
}

// The tick count's halves; the high word is read again when the low word's
// bit 15 is clear, since it may have carried between the two reads.
uint32_t TMemControl::ReadTickCount() {
  TAccess& a = host_.access;
  uint32_t high = a.SlaveRead16(kTickHigh);
  const uint32_t low = a.SlaveRead16(kTickLow);
  // If the low word runs over between the reads, as from 5:FFFF to 6:0001, the first high word
  // would give 0x00050001; the second read gives 0x00060001.
  if ((low & 0x8000) == 0) high = a.SlaveRead16(kTickHigh);
  return (high << 16) | low;
}

void TMemControl::ReadVp30Status(BlockAttr& b) {
  TAccess& a = host_.access;
  const uint16_t status = a.SlaveRead16(kAcqStatus);
  const int32_t size = BlockSize();
  b.overRange = (status & kStatusOverRange) ? 0xFFFF : 0;
  b.triggered = (status & kStatusTriggered) ? -1 : 0;
  b.triggerFrame = a.SlaveRead16(kTriggerFrame);
  b.tickCount = ReadTickCount();
  if (!b.triggered) {
    // Without a trigger the block counts as filled once from first to last.
    b.wrapped = 0;
    b.lastWritten = b.last;
    b.triggerDistance = kNoTriggerDistance;
    b.triggerSample = 0;
  } else {
    b.wrapped = -1;
    const uint32_t g = (uint32_t{a.SlaveRead16(kTriggerCountHigh)} << 16) | a.SlaveRead16(kTriggerCountLow);
    const int64_t t = (g >> 10) & 0xFFFF;
    // Bits 10 to 25 of the counter are the frames after the trigger frame, wrapped within the
    // block: with size 100, first 200, trigger frame 70 and 50 frames after it, the last written
    // is 120 % 100 + 200 = 220.
    b.lastWritten = static_cast<uint16_t>((b.triggerFrame + t) % size + b.first);
    const int64_t u = (b.triggerFrame + t + 1) % size + b.first;
    b.triggerDistance = static_cast<uint16_t>(t >= u ? t - u : size + t - u);
    b.triggerSample = static_cast<uint16_t>(g % kFftPoints);
  }
  b.triggerPosition = TriggerPosition(size, b.triggerDistance, b.triggerSample);
  b.correctedTriggerPosition = b.triggerPosition;
}

void TMemControl::ReadStatus(BlockAttr& b) {
  TAccess& a = host_.access;
  TLux& lux = host_.lux;
  const TSetupRecord& s = host_.current;
  const uint16_t status = a.SlaveRead16(kAcqStatus);
  const int32_t size = BlockSize();
  const bool overRange = lux.StartRequested() ? (lux.OverflowA() || lux.OverflowB()) : (status & kStatusOverRange) != 0;
  b.overRange = overRange ? 0xFFFF : 0;
  b.wrapped = (status & kStatusWrapped) ? -1 : 0;
  // The clamp keeps the card's answer inside the block, since later loops and table lookups use it
  // as a frame index.
  b.lastWritten = static_cast<uint16_t>(std::clamp<int32_t>(a.SlaveRead16(kLastWritten), b.first, b.last));
  b.triggered = (status & kStatusTriggered) ? -1 : 0;
  b.triggerFrame = 0;
  b.tickCount = ReadTickCount();
  b.triggerDistance = kNoTriggerDistance;
  b.triggerSample = 0;
  int32_t delay = 0;
  if (s.triggerMode == kTriggerNormal && b.triggered) {
    const auto c = static_cast<int32_t>((uint32_t{a.SlaveRead16(kTriggerCountHigh)} << 16) |
                                        a.SlaveRead16(kTriggerCountLow));
    TriggerLatency l =
        TriggerLatencyOf(host_.model.triggerDelays, s.span, s.triggerSource == kSourceExt, lux.Present());
    if (!host_.cal.TrigDelayComp()) l = {};
    delay = l.delay;
    host_.run.triggerOutputDelay = l.delay;
    // A count below the latency leaves the block without a trigger distance. Otherwise the
    // remainder splits into frames of 1024 samples: 5000 less 880 is 4120, so distance 4 and
    // sample 24.
    if (l.latency <= c) {
      const int64_t after = int64_t{c} - l.latency;
      b.triggerDistance = static_cast<uint16_t>(after >> 10);
      b.triggerSample = static_cast<uint16_t>(after & 0x3FF);
      b.triggerFrame = b.triggerDistance;
    }
  }
  b.triggerPosition = TriggerPosition(size, b.triggerDistance, b.triggerSample);
  b.correctedTriggerPosition =
      b.triggerDistance < kNoTriggerDistance ? b.triggerPosition - delay : b.triggerPosition;
}

void TMemControl::ReadBlockStatus() {
  if (!HasAccess()) return;
  BlockAttr& b = Current();
  if (host_.model.vp30Status && host_.cal.FpgaVp30())
    ReadVp30Status(b);
  else
    ReadStatus(b);
}

// Needs the block status read before it. Frames are visited from oldest to newest, so i falls from
// n to 1 while the tick rises to the block's tick count. For a wrapped block of frames 0 to 7 with
// 2 written last and tick count 100, the order is 3 to 7, then 0 to 2, with ticks 93 to 100.
void TMemControl::ReadFrameAttributes() {
  if (!HasAccess()) return;
  const BlockAttr& b = Current();
  const int32_t n = b.wrapped ? BlockSize() : b.lastWritten - b.first + 1;
  auto visit = [&](int32_t frame, int32_t i, uint32_t tick) {
    FrameAttr& f = host_.tables.frames[static_cast<size_t>(frame)];
    f.attribute = static_cast<uint16_t>(b.triggerSample * 32 + 16);
    f.flags1 = f.flags2 = 0;
    f.iValid = f.qValid = 0;
    f.bins = static_cast<uint16_t>(host_.current.bins);
    // Seen from the newest frame, which has i = 1, those up to the trigger frame count get the
    // distance less 65536. With both at 4, frame i = 5 gets 4 and i = 4 gets -65532.
    f.triggerDistance = b.triggerFrame < i ? b.triggerDistance : b.triggerDistance - kDistanceWrap;
    f.overRange = b.overRange;
    f.tick = tick;
    host_.tables.extremes[static_cast<size_t>(frame)] = FrameMinMax{};
  };
  int32_t i = n;
  uint32_t tick = b.tickCount - static_cast<uint32_t>(n) + 1;
  if (b.wrapped)
    for (int32_t f = b.lastWritten + 1; f <= b.last; ++f) visit(f, i--, tick++);
  for (int32_t f = b.first; f <= b.lastWritten; ++f) visit(f, i--, tick++);
}

void TMemControl::UpdateValidFrames() {
  RunState& r = host_.run;
  const int32_t size = BlockSize(), blockNum = BlockNum();
  if (HasAccess()) {
    const bool ringNotFull = blockNum - 1 >= r.blockCount;
    // Picks the oldest block: block 0 until the ring has filled, then the one after the current,
    // which will be overwritten next.
    const int32_t next = ringNotFull || r.currentBlock >= blockNum - 1 ? 0 : r.currentBlock + 1;
    const BlockAttr& b = host_.tables.blocks[static_cast<size_t>(next)];
    r.validFramesOfBlock = b.wrapped ? size : std::min(b.lastWritten - b.first + 1, size);
  } else {
    r.validFramesOfBlock = size;
  }
  // The oldest block adds its own valid count and the others count as full: 4 blocks of 100 with
  // 40 valid in the oldest give 340.
  r.validFramesInMemory = size * (std::min(blockNum, r.blockCount + 1) - 1) + r.validFramesOfBlock;
}

void TMemControl::FinishBlock() {
  ReadBlockStatus();
  ReadFrameAttributes();
  const BlockAttr& b = Current();
  host_.run.blockTimeStamp = b.tickCount;
  UpdateValidFrames();
  // Has to come after the status read, which settles lastWritten.
  host_.tables.frames[b.lastWritten].endOfBlock = -1;
  transferred_ = 0;
  InvalidateFrameCache();
}

// The frame must lie in the window last copied from SDRAM, which starts at windowFirst. Each call
// overwrites the first host buffer; what stays per frame are its flags and extremes.
void TMemControl::LoadFrame(int32_t frame, int32_t windowFirst, bool swapped) {
  FrameAttr& attr = host_.tables.frames[static_cast<size_t>(frame)];
  attr.flags1 = attr.flags2 = 0;
  attr.iValid = attr.qValid = -1;
  std::span<uint32_t> buffer(host_.tables.frameBuffers[0]);
  const int32_t source = (frame - windowFirst) * kCardFrameBytes;
  if (swapped)
    host_.access.CopyWordsSwapped(source, kCardFrameBytes, 0, buffer);
  else
    host_.access.CopyWords(source, kCardFrameBytes, 0, buffer);
  // The extremes of the samples the frame holds, the first FFTPoints of its slot.
  const auto points = static_cast<size_t>(FramePoints(host_.current.fftPoints));
  host_.tables.extremes[static_cast<size_t>(frame)] = ExtremesOf(buffer.first(points));
}

int32_t TMemControl::TransferFrames() {
  const BlockAttr& b = Current();
  const int32_t after = b.wrapped ? b.last - b.lastWritten : 0;
  const int32_t n = b.lastWritten - b.first + 1 + after;
  if (n < 1) return 100;
  const bool copy = HasAccess();
  const bool swapped = host_.current.hwFrequencyReverse != host_.current.frequencyReverse;
  // Starts past the block so that the first frame copied in each call fetches a window.
  int32_t window = b.last + 1;
  for (int32_t k = transferred_; k < transferred_ + kFramesPerBeat; ++k) {
    if (k > n - 1) {
      transferred_ = n;
      return 100;
    }
    if (!copy) continue;
    // Oldest first: a wrapped block begins behind the last written frame and then continues at
    // first. That step back falls below the window and fetches a new one.
    const int32_t f = b.wrapped && k < after ? b.lastWritten + 1 + k : b.first + k - after;
    if (f < window || f > window + kWindowFrames - 1) {
      host_.access.SlaveCopyFromSdram(kWindowFrames, static_cast<int16_t>(f));
      window = f;
    }
    LoadFrame(f, window, swapped);
  }
  transferred_ += kFramesPerBeat;
  return static_cast<int32_t>(int64_t{transferred_} * 100 / n);
}

}  // namespace driver
