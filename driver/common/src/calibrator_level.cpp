/*
 * Averages I² + Q² over ten blocks of ten calibration frames and turns the mean into a logarithmic
 * level.
 */
#include "driver/calibrator_level.h"

#include <array>
#include <cmath>

namespace driver {
namespace {

constexpr int kBlocks = 10;
constexpr int32_t kFrames = 10;
constexpr int32_t kSamples = 1024;

}  // namespace

bool MeasureCalibratorLevel(const CalibratorReadings& readings, double& level) {
  std::array<double, kSamples> i{}, q{};
  double sum = 0;
  for (int block = 0; block < kBlocks; ++block) {
    if (readings.armTimedOut()) return false;
    for (int32_t n = 0; n < kFrames; ++n) {
      readings.readCalFrame(n, i.data(), q.data());
      for (size_t k = 0; k < i.size(); ++k) sum += i[k] * i[k] + q[k] * q[k];
    }
  }
  const double power = sum / (double(kBlocks) * kFrames * kSamples);
  // The negated comparison also rejects NaN. On failure level keeps its old value.
  if (!(10 * power > 0) || !std::isfinite(power)) return false;
  // A mean of 0.1 gives 0, a mean of 1 gives 10.
  level = 10 * std::log10(10 * power);
  return true;
}

}  // namespace driver
