#pragma once

#include <cstdint>

#include "driver/clock.h"
#include "driver/debug_log.h"
#include "familyb/access.h"
#include "familyb/block_geometry.h"
#include "familyb/setup_table.h"
#include "familyb/shared_block.h"

namespace driver::familyb {

// The block start's two millisecond marks in StartState.
struct StartRecord {
  uint32_t StartTime;
  uint32_t PretriggerEnd;
};
static_assert(sizeof(StartRecord) == 8);

// What the block start works with. Without access (or a card window) only the
// marks are kept.
struct StartHost {
  TAccess* access = nullptr;
  Clock* clock = nullptr;
  const TSetupRecord* hardware = nullptr;  // HwSetupTable, the setup on the boards
  uint16_t* controlWord = nullptr;         // the board state's word that carries the trigger bits
  int32_t maxFrameSlots = 0;
  DebugLog* log = nullptr;
  const AcquisitionLayout* layout = &kMzr460Layout;
};

// The block start of family B: programs the slave's block words in the
// mailbox and starts a block (command 5), ends a block (command 9) once it
// has run its settle time, and runs the ten-frame acquisition behind the
// memory that the self gain calibration reads. The marks live in the shared
// block StartState; its creator sets both to the time of creation.
class TStart {
 public:
  static constexpr uint16_t kStartBlock = 5;
  static constexpr uint16_t kEndBlock = 9;
  static constexpr uint32_t kSettleMs = 100;
  // Bound of the wait for an ended block to report itself complete.
  static constexpr uint32_t kEndLimitSeconds = 10;
  static constexpr int32_t kArmFrames = 10;
  static constexpr const char* kEndTimeout = "Acquisition block did not end";

  explicit TStart(const StartHost& host);
  TStart(const TStart&) = delete;
  TStart& operator=(const TStart&) = delete;

  const StartRecord& Record() const { return *state_; }

  // Programs and starts the block in slot (counted from 0) of the ring;
  // slopeParity picks the edge of the alternating slopes.
  void ProgramBlock(bool flush, int32_t slot, int32_t slopeParity);
  // Ends the current block once more than the settle time has passed since it started.
  void WaitSettle();
  // A ten-frame Auto block in the slots behind the memory: false when it
  // completed by itself, true when it had to be ended after timeoutSeconds
  // (or did not report its end within kEndLimitSeconds, which is logged).
  bool ArmAcquisition(uint32_t timeoutSeconds);

 private:
  bool HasCardWindow() const { return host_.access && host_.access->HasCardWindow(); }
  void SetWord(uint32_t i, uint16_t value) { host_.access->SetMailboxWord(i, value); }
  void SetFrameCount(int64_t frames);
  uint16_t TriggerBits(int32_t slopeParity) const;
  // Writes the control word into word 5 and starts the block.
  void StartBlock(uint32_t pretriggerMs);

  StartHost host_;
  SharedRecord<StartRecord> state_;
};

}  // namespace driver::familyb
