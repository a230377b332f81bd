#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "driver/access.h"
#include "driver/cal.h"
#include "driver/clock.h"
#include "driver/hard.h"
#include "driver/run.h"
#include "driver/run_state.h"
#include "driver/setup_record.h"
#include "driver/start.h"

namespace driver {

// What the self gain calibration works with.
struct SelfGainCalHost {
  TAccess& access;
  THard& hard;
  TCal& cal;
  SetupRecords& records;
  TStart& start;
  RunState& run;  // its simulation file is set aside while the calibrator is measured
  Clock& clock;
  // Fills a record with the defaults of a calibration acquisition.
  std::function<void(uint8_t ifBandWidth, uint8_t band, TSetupRecord& record, double span)> initSetup;
  // The 1024 I and Q samples of calibration frame n (0 to 9).
  std::function<void(int32_t n, double* i, double* q)> readCalFrame;
};

// Measures the built-in calibrator through each gain path of the current
// band and stores the difference to its expected level as the path's gain
// deviation. Blocks the caller's thread for up to eleven block starts per
// measurement.
class TSelfGainCal final : public SelfGainCalibration {
 public:
  static constexpr uint32_t kBlockLimitSeconds = 10;
  static constexpr uint32_t kWideSettleMs = 1000;
  static constexpr double kMaxDeviation = 10.0;  // dB
  static constexpr double kFailedTemperature = -500.0;

  explicit TSelfGainCal(SelfGainCalHost host) : host_(std::move(host)) {}

  // 0, or -1 when a measurement failed; delta holds the last difference
  // found; attMin and attMax are always 0.
  int32_t SelfGainCal(double& delta, double& attMin, double& attMax) override;

 private:
  using KeptValues = std::vector<std::pair<std::string, std::string>>;
  KeptValues GainCalStepA(int bandIndex);
  void GainCalStepB(const KeptValues& kept);
  // One gain path: p the bandwidth class, q the slot (band index).
  bool GainCalMeasure(int p, int q, double& delta);
  bool MeasureLevel(double& level);
  std::string Get(const std::string& name);
  void Set(const std::string& name, const std::string& value);

  SelfGainCalHost host_;
};

}  // namespace driver
