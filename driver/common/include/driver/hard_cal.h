#pragma once

#include <cstdint>
#include <string>

#include "driver/cal.h"
#include "driver/hard.h"
#include "driver/hard_calibration.h"
#include "driver/register_values.h"
#include "driver/setup_record.h"

namespace driver {

// A lookup in a table at position x (in entries): below the first entry the
// first, when the entry after floor(x) lies beyond the last the last, else
// the linear interpolation between the two entries around x.
double ClampedLookup(const double* table, int32_t size, double x);

// The frequency offset of correction point i (0 <= i < points) in units of
// 1 / FrameLength: i below points / 2, else i - 2 (points / 2).
int32_t CorrectionOffset(int32_t i, int32_t points);

// The calibration part of the family-A board model: the calibration values
// and commands by name, the centre offsets and the amplitude and phase
// correction tables of a setup, the level calibration (IF attenuator,
// GainOffset, IQScale, residual gain) and the IF boost.
class THardCal final : public HardCalibration {
 public:
  THardCal(THard& hard, TCal& cal, SetupRecords& records);
  THardCal(const THardCal&) = delete;
  THardCal& operator=(const THardCal&) = delete;

  bool GetValue(const std::string& name, std::string& value) override;
  bool SetValue(const std::string& name, const std::string& value, int32_t& status) override;
  void ApplyCalSetup(bool forced, TSetupRecord& setup) override;
  void ApplyLevelCalibration(bool forced, TSetupRecord& setup) override;

  // The level calibration of the current setup with the IF boost x (dB);
  // its GainOffset, IQScale and residual gain go to the current setup.
  void SetIfBoost(double dB);

 private:
  CalRecord& Record() { return cal_.Record(); }
  CalStatus& Status(CalGroup group) { return cal_.Record().Status(group); }
  RegisterValues BuildValues();
  void ApplyCenterOffset(bool forced, TSetupRecord& setup);
  void ApplyFlatness(bool forced, TSetupRecord& setup);
  void ApplyPhaseLinearity(bool forced, TSetupRecord& setup);
  bool CorrectionUnchanged(const TSetupRecord& setup) const;
  void RestoreDefaults();

  THard& hard_;
  TCal& cal_;
  SetupRecords& records_;
  RegisterValues values_;
};

}  // namespace driver
