#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "driver/calibrator_level.h"
#include "driver/clock.h"
#include "familyb/access.h"
#include "familyb/cal.h"
#include "familyb/hard.h"
#include "familyb/run.h"
#include "familyb/setup_table.h"

namespace driver::familyb {

// What the family-B self gain calibration works with. The steps that touch
// the setups and the run are the host's, so that a board model driven from
// another family's setups (the newer board set) can serve them too.
struct SelfGainCalHost {
  BoardAccess& access;  // the card window and the board temperature
  THard& hard;          // the RF board by name, the synthesizer entry and the calibration model
  TCal& cal;
  Clock& clock;
  // Fills the calibration setup record with the defaults of a calibration
  // acquisition and applies it, not forced.
  std::function<void()> applyCalibrationSetup;
  // Applies a copy of the live setup record, not forced.
  std::function<void()> applyLiveSetup;
  // Runs measure with the run's loaded file set aside, so that the frames
  // come from the card, and puts the file back afterwards (also when
  // measure throws).
  std::function<void(const std::function<void()>& measure)> fromCard;
  // Arming (true on a time-out of its 10 s) and the calibration frames.
  CalibratorReadings readings;
};

// The host of a family-B driver: its own run record and setup records;
// initSetup fills a record with the defaults of a calibration acquisition.
SelfGainCalHost RecordSelfGainCalHost(TAccess& access, THard& hard, TCal& cal, Clock& clock, RunRecord& run,
                                      TSetupRecord& current, TSetupRecord& calibration,
                                      std::function<void(TSetupRecord& record)> initSetup,
                                      CalibratorReadings readings);

// Measures the built-in calibrator through band RF1 with the RF board set
// by hand and stores the difference to its expected level as the gain
// correction. The tables it resets and reads again and when it keeps the RF
// board's texts follow the board model's calibration model. Blocks the
// caller's thread for the settling wait and up to eleven acquisitions.
class TSelfGainCal {
 public:
  static constexpr uint32_t kArmLimitSeconds = 10;
  static constexpr uint32_t kSettleMs = 1000;
  static constexpr double kMaxDeviation = 10.0;  // dB
  static constexpr double kFailedTemperature = -500.0;

  explicit TSelfGainCal(SelfGainCalHost host) : host_(std::move(host)) {}

  // 0, or -1 when the measurement failed or found more than 10 dB; delta
  // holds the difference found; the other two outputs are always 0.
  int32_t SelfGainCal(double& delta, double& second, double& third);

 private:
  using KeptValues = std::vector<std::pair<std::string, std::string>>;
  void DefaultTables();
  void ReadTables();
  KeptValues KeepRfValues();
  void SetCalibratorPath();
  int32_t Measure(double& delta);
  std::string Get(const std::string& name);
  void Set(const std::string& name, const std::string& value) { host_.hard.SetHWValue(name, value); }

  SelfGainCalHost host_;
};

}  // namespace driver::familyb
