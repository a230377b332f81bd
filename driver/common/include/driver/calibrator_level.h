#pragma once

#include <cstdint>
#include <functional>

namespace driver {

// How the self gain calibration measures the built-in calibrator.
struct CalibratorReadings {
  // Arms one acquisition; true when it did not end within its time-out.
  std::function<bool()> armTimedOut;
  // The 1024 I and Q samples of calibration frame n (0 to 9).
  std::function<void(int32_t n, double* i, double* q)> readCalFrame;
};

// The calibrator's level (dBm) from the mean power of ten blocks of the ten
// calibration frames, 10·log10(10 · mean(I² + Q²)); false when a block did
// not end in time or the power is 0 (level untouched).
bool MeasureCalibratorLevel(const CalibratorReadings& readings, double& level);

}  // namespace driver
