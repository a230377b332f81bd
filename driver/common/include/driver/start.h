#pragma once

#include <cstdint>

#include "driver/access.h"
#include "driver/cal_values.h"
#include "driver/clock.h"
#include "driver/setup_record.h"

namespace driver {

// What the block start sequence keeps for the run state machine.
struct StartState {
  uint32_t startMark = 0;   // millisecond clock when the last acquisition started
  uint8_t triggerMode = 0;  // of the last programmed block: 0 Auto, 1 Normal, 2 Never
};

// Programs the slave's acquisition registers for one block and starts it,
// ends an acquisition after its settle time, and runs the calibration
// acquisition into the ten frame slots above the ring. Without hardware
// access it only records the trigger mode.
class TStart {
 public:
  static constexpr uint32_t kSettleMs = 100;
  static constexpr uint32_t kUpdateModeLimitMs = 20000;
  // How long the calibration acquisition may take to end once it was told to.
  static constexpr uint32_t kEndGraceMs = 1000;

  // hardware: the setup record last applied to the boards.
  TStart(TAccess& access, Clock& clock, const CalValues& cal, const TSetupRecord& hardware);
  TStart(const TStart&) = delete;
  TStart& operator=(const TStart&) = delete;

  // Programs and starts block currentBlock of the ring; slopePhase (1 or 2)
  // picks the edge of the alternating slopes.
  void ProgramBlock(bool flush, int32_t currentBlock, int32_t slopePhase);
  // Ends the acquisition once the settle time since its start has passed.
  void WaitSettle();
  // A calibration acquisition; true when it did not end within the seconds.
  bool ArmAcquisition(uint32_t seconds);

  const StartState& State() const { return state_; }

 private:
  bool HasAccess() const { return access_.HasActiveWindow(); }
  uint16_t ControlWord(uint16_t current, int32_t slopePhase) const;

  TAccess& access_;
  Clock& clock_;
  const CalValues& cal_;
  const TSetupRecord& hardware_;
  StartState state_;
};

}  // namespace driver
