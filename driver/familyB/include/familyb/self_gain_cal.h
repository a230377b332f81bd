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

// What the family-B self gain calibration works with.
struct SelfGainCalHost {
  BoardAccess& access;
  THard& hard;
  TCal& cal;
  RunRecord& run;  // its loaded file is set aside while the calibrator is measured
  Clock& clock;
  TSetupRecord& current;
  TSetupRecord& calibration;
  // Fills a record with the defaults of a calibration acquisition.
  std::function<void(TSetupRecord& record)> initSetup;
  // Arming (true on a time-out of its 10 s) and the calibration frames.
  CalibratorReadings readings;
};

// Measures the built-in calibrator through band RF1 with the RF board set
// by hand and stores the difference to its expected level as the gain
// correction. Blocks the caller's thread for the settling wait and up to
// eleven acquisitions.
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
  KeptValues KeepRfValues();
  void SetCalibratorPath();
  int32_t Measure(double& delta);
  std::string Get(const std::string& name);
  void Set(const std::string& name, const std::string& value) { host_.hard.SetHWValue(name, value); }

  SelfGainCalHost host_;
};

}  // namespace driver::familyb
