#pragma once

#include <cstdint>
#include <string>

#include "driver/setup_record.h"

namespace driver {

// The calibration part of the board model: its values and commands by name,
// and its two appliers (centre offsets and correction tables before the
// boards, the level calibration after them). Without one the calibration
// names are unknown and both appliers do nothing.
class HardCalibration {
 public:
  virtual ~HardCalibration() = default;
  virtual bool GetValue(const std::string& name, std::string& value) = 0;
  virtual bool SetValue(const std::string& name, const std::string& value, int32_t& status) = 0;
  virtual void ApplyCalSetup(bool forced, TSetupRecord& setup) = 0;
  virtual void ApplyLevelCalibration(bool forced, TSetupRecord& setup) = 0;
};

}  // namespace driver
