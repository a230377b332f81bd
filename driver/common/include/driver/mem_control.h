#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "driver/access.h"
#include "driver/cal_record.h"
#include "driver/lux.h"
#include "driver/run_state.h"
#include "driver/setup_record.h"

namespace driver {

// The trigger output delay D and the latency L (samples) of one span and
// trigger source: the trigger lies L samples before the address the card
// reports, and D more samples before the position it is shown at.
struct TriggerLatency {
  int32_t delay = 0;
  int32_t latency = 0;
};

// The delays of one span: of the IF and I/Q triggers, of the external
// trigger and of the external trigger while the persistence engine runs.
struct TriggerDelayRow {
  double span;
  TriggerLatency internal, external, externalThroughEngine;
};
// A board set's delays; a span of no row takes the other row's.
struct TriggerDelayTable {
  std::vector<TriggerDelayRow> rows;
  TriggerDelayRow other;
};
const TriggerDelayTable& FamilyATriggerDelays();
const TriggerDelayTable& NewBoardTriggerDelays();

TriggerLatency TriggerLatencyOf(const TriggerDelayTable& table, double span, bool externalSource, bool engine);

// What the block status depends on besides the card: the board set's trigger
// delays, and whether a board with the newer programmable logic reports the
// block's end its own way.
struct BlockStatusModel {
  const TriggerDelayTable& triggerDelays = FamilyATriggerDelays();
  bool vp30Status = true;
};

// What the memory control works with. invalidateFrameCache drops the frame
// data's loaded-frame cache; it may be empty.
struct MemControlHost {
  TAccess& access;
  TLux& lux;
  const CalRecord& cal;
  const TSetupRecord& current;  // the setup of the run in progress
  RunState& run;
  RunTables& tables;
  std::function<void()> invalidateFrameCache;
  BlockStatusModel model{};
};

// The host-side bookkeeping of the acquisition memory's block ring: opens the
// next block, reads the block's status when it ended, fills the frames'
// attributes, counts the valid frames and moves the block's frames through
// the card window's four-frame SDRAM window. Register values that index the
// tables are limited to the block they belong to.
class TMemControl {
 public:
  static constexpr int32_t kFramesPerBeat = 640;
  static constexpr int32_t kWindowFrames = 4;

  explicit TMemControl(MemControlHost host);
  TMemControl(const TMemControl&) = delete;
  TMemControl& operator=(const TMemControl&) = delete;

  void ResetBlocks();
  void NextBlock();
  void FinishBlock();
  // Progress of the current block's transfer in percent, 100 when done.
  int32_t TransferFrames();

  void ReadBlockStatus();
  void ReadFrameAttributes();
  void UpdateValidFrames();

  int32_t FramesTransferred() const { return transferred_; }

 private:
  bool HasAccess() const { return host_.access.HasActiveWindow(); }
  int32_t BlockSize() const;
  int32_t BlockNum() const;
  BlockAttr& Current();
  uint32_t ReadTickCount();
  void ReadVp30Status(BlockAttr& b);
  void ReadStatus(BlockAttr& b);
  void LoadFrame(int32_t frame, int32_t windowFirst, bool swapped);
  void InvalidateFrameCache();

  MemControlHost host_;
  int32_t transferred_ = 0;
};

}  // namespace driver
