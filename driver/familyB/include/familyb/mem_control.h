#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "familyb/access.h"
#include "familyb/block_geometry.h"
#include "familyb/run.h"
#include "familyb/setup_table.h"
#include "familyb/shared_block.h"

namespace driver::familyb {

// One region of the block ring in DrvBlockAttr.
struct BlockEntry {
  uint16_t FirstSlot;
  uint16_t LastSlot;
  uint16_t Wrapped;     // 0xFFFF when the slave wrote round the region
  uint16_t LastFrame;   // slot of the newest frame
  uint16_t SlaveWord;   // the slave's first block status word, unchanged
  uint16_t BlockFlags;
  uint16_t PostFrames;  // frames at the end of the block after the trigger
  uint16_t Reserved;
  uint32_t Ticks;       // of the newest frame
  uint16_t TriggerFrame;  // counted back from the end of the block; kNoTrigger for none
  uint16_t TrigSample;
  int32_t TriggerPos;     // samples from the start of the block
  int32_t TriggerPosRefined;
};
static_assert(sizeof(BlockEntry) == 32);

// One frame slot's attributes in DrvFrameAttr.
struct FrameAttr {
  uint16_t TrigSampleWord;  // trigger sample × 32 + 16
  uint16_t Scan[4];         // 0, 0, 0xFFFF, 0xFFFF once scanned
  uint16_t Bins;
  uint16_t TriggerFrame;
  uint16_t PostMark;  // 0xFFFF on the frames after the trigger
  uint16_t BlockFlags;
  uint16_t EndMark;   // 0xFFFF on the block's newest frame
  uint32_t Ticks;
};
static_assert(sizeof(FrameAttr) == 24);

// One frame slot's extremes of power in DrvFrameMinMax.
struct FrameMinMax {
  int32_t MinIndex;
  int16_t MinSecond, MinFirst;
  int32_t MaxIndex;
  int16_t MaxSecond, MaxFirst;
};
static_assert(sizeof(FrameMinMax) == 16);

inline constexpr uint16_t kNoTrigger = 64000;
inline constexpr FrameMinMax kNotScanned = {-1, 0, 0, -1, 0, 0};

// An edge search of the frame data on the active source in the "TimeS"
// format: the position of the first edge from sample from to sample to of
// the frame (the block's first frame is FrameBlockSize - 1), falling when
// fall is 0, past the level; negative when there is none.
using EdgeSearch = std::function<int32_t(int32_t frame, int32_t from, int32_t to, int32_t fall, int32_t level)>;

// Runs a card-window fetch (command 46 and the reads of what it brought)
// while holding the lock that keeps other processes' fetches out; false,
// without running it, when the lock was not taken.
using FetchGuard = std::function<bool(const std::function<void()>& fetch)>;

// What the memory control works with: the card, the run's bookkeeping, the
// setup of the run and the frame tables (one entry per frame slot).
struct MemHost {
  TAccess* access = nullptr;
  RunRecord* run = nullptr;
  const TSetupRecord* current = nullptr;  // CurSetupTable
  std::span<BlockEntry> blocks;
  std::span<FrameAttr> frames;
  std::span<FrameMinMax> minMax;
  std::span<uint32_t> scratch;            // DrvIQFrame1024T
  std::function<void()> dropCurrentFrame;  // the frame data's current frame; may be empty
  EdgeSearch findEdge = nullptr;           // may be empty: time triggers are then kept as read
  FetchGuard underFetchLock = nullptr;     // may be empty: fetches are then not locked
  const AcquisitionLayout* layout = &kMzr460Layout;
};

// The host-side bookkeeping of family B's block ring: opens the next block,
// reads a finished block's status from the card, fills the frames'
// attributes, counts the valid frames and scans the block's frames for their
// extremes of power. Slots from the card are kept inside the block's region
// and every table index inside its table.
class TMemControl {
 public:
  static constexpr int32_t kFramesPerCall = 640;

  // Opens MemControlState; bind the host before the first operation.
  TMemControl() : state_("MemControlState", 4) {}
  void Bind(MemHost host) { host_ = std::move(host); }

  void ResetBlocks();
  void NextBlock();
  void FinishBlock();
  // Percent of the current block scanned, 100 when complete.
  int32_t TransferFrames();
  void RestoreBlockState();
  // False rejects the block: its IQ time trigger was not confirmed by the
  // signal's edges.
  bool CheckTimeTrigger();

  // The current block's entry and a slot's attributes; null outside the tables.
  const BlockEntry* CurrentEntry() { return Current(); }
  const FrameAttr* FrameAt(int32_t slot) { return Frame(slot); }

  // The frames of a block and the slot of its i-th frame in the order of acquisition.
  static int32_t RingFrameCount(const BlockEntry& b);
  static int32_t RingFrameIndex(const BlockEntry& b, int32_t i);

  void ReadBlockStatus();
  void FillFrameAttributes();
  void UpdateValidFrames();

 private:
  bool HasCardWindow() const { return host_.access && host_.access->HasCardWindow(); }
  int32_t Fbs() const { return host_.current->FrameBlockSize; }
  int32_t RegionSlots() const;
  BlockEntry* Entry(int32_t block);
  BlockEntry* Current() { return Entry(host_.run->CurrentBlock); }
  FrameAttr* Frame(int32_t slot);
  FrameMinMax* MinMax(int32_t slot);
  void SaveBlockState();
  void InitBlockEntry(BlockEntry& b, int32_t block);
  void TakeTrigger(BlockEntry& b);
  // Scans up to kFramesPerCall of the block's n frames; the percent done.
  int32_t ScanFrames(const BlockEntry& b, int32_t n);
  // The extremes of the frame in slot; fetched is the slot of the frame the
  // last SDRAM copy put first into the window (unused when every frame is
  // in the window).
  void ComputeFrameMinMax(int32_t slot, int32_t fetched);
  const AcquisitionLayout& Layout() const { return *host_.layout; }
  void DropCurrentFrame();

  SharedBlock state_;
  MemHost host_;
};

}  // namespace driver::familyb
