#pragma once

#include <cstdint>
#include <string>

#include "driver/register_values.h"
#include "familyb/cal.h"
#include "familyb/setup_table.h"

namespace driver::familyb {

class THard;
struct HardState;

// What the models' calibration steps differ in.
struct HardCalModel {
  // The IF flatness table's step in Hz and its index range.
  double ifFlatnessStep = 25e3;
  int ifFlatnessFirst = -340, ifFlatnessLast = 300;
  // The baseband gain adds the reference level's remainder in steps of this size.
  int basebandLevelStep = 2;
  // RF1 and Cal take the fine attenuator's gain and flatness.
  bool fineAttenuator = true;
  // The record rows of the bands in the gain, RF flatness and IF flatness
  // tables; cal is the Cal band's row in the gain and RF flatness tables.
  CalBandRows rows{1, 2, 3, 4, 5, 6};
  // The Cal band's row of the IF flatness table.
  int calIfFlatnessRow = 6;
  // A bin's flatness lies on the line between the two entries around it
  // (the ends held), else it is the entry below.
  bool interpolatedFlatness = false;
  // The record keeps the trigger-delay compensation switch (CalTrigDelayComp).
  bool trigDelayCompSwitch = false;
  // The IF boost recomputes the live setup's gain whether RF flatness is on
  // or not.
  bool ifBoostAlwaysApplies = false;
  // The span that chooses the 500 kHz or the 1 MHz pair of centre offsets.
  double TSetupRecord::*centerOffsetSpan = &TSetupRecord::BBSpan;
  // "SaveOcxoDac" stores the value last written to the OCXO DAC as the
  // calibrated one.
  bool saveOcxoDac = false;
  // The self gain calibration resets and reads again the baseband flatness
  // and IF phase linearity beside the gains, RF and IF flatness.
  bool selfGainCalAllTables = false;
  // The self gain calibration keeps the RF board's texts before it applies
  // its calibration setup (else after, those of the calibration setup).
  bool selfGainCalKeepsLiveTexts = false;
};
inline constexpr HardCalModel kMzr460HardCal{};
inline constexpr HardCalModel kKtv460HardCal{.ifFlatnessStep = 12.5e3,
                                             .ifFlatnessFirst = -480,
                                             .ifFlatnessLast = 400,
                                             .basebandLevelStep = 10,
                                             .fineAttenuator = false};
// MZR410/MZR460 with the newer board set: the family-A band rows, where Cal
// shares RF1's gain and RF flatness rows but has its own IF flatness row;
// the centre offsets follow the span, the OCXO DAC can be stored, and the
// self gain calibration resets every table it reads again and keeps the
// live RF texts.
inline constexpr HardCalModel kNewBoardHardCal{.rows = {0, 1, 2, 3, 4, 1},
                                               .calIfFlatnessRow = 6,
                                               .interpolatedFlatness = true,
                                               .trigDelayCompSwitch = true,
                                               .ifBoostAlwaysApplies = true,
                                               .centerOffsetSpan = &TSetupRecord::Span,
                                               .saveOcxoDac = true,
                                               .selfGainCalAllTables = true,
                                               .selfGainCalKeepsLiveTexts = true};

// The calibration part of the family-B board model: the calibration
// switches, file status and commands by name, and the steps that derive a
// setup's calibrated quantities (centre offsets, amplitude and phase
// correction, gain offset, I/Q scale and IF attenuator). A step recomputes
// when forced, when the hardware setup is not valid (band None), when a
// field it depends on differs from the hardware setup or when one of its
// table's Changed flags is set; it clears those flags first. The models'
// differences are a HardCalModel; the digital side adds its own flatness.
class THardCal {
 public:
  static constexpr int32_t kConversionFailed = -220;

  THardCal(THard& hard, TCal& cal, TSetupRecord& current, TSetupRecord& hardware,
           const HardCalModel& model = kMzr460HardCal);
  THardCal(const THardCal&) = delete;
  THardCal& operator=(const THardCal&) = delete;

  // False for a name this part does not know.
  bool GetValue(const std::string& name, std::string& value);
  bool SetValue(const std::string& name, const std::string& value, int32_t& status);

  // Centre offsets, amplitude correction and the cleared phase quarter:
  // before the boards.
  void ApplyCalSetup(bool force, TSetupRecord& setup);
  // The gain offset, I/Q scale and, for the RF bands, the IF attenuator
  // (RF register 2 is sent at once): after the boards. When it recomputes,
  // the gain residual (dB: for Baseband and IQ the whole table sum, for the
  // RF bands what the IF attenuator leaves) goes to residual (null: nowhere).
  void ApplyGainOffset(bool force, TSetupRecord& setup, double* residual = nullptr);
  // Stores the IF boost (dB); with RF flatness on (or always, as the model
  // says), the live setup's gain offset, I/Q scale and, where the board
  // model keeps it, gain residual follow (the hardware setup is not updated).
  void SetIfBoost(double dB);

  const HardCalModel& Model() const { return model_; }

 protected:
  void ApplyFlatnessCorrection(bool force, TSetupRecord& setup);
  CalRecord& Record() { return cal_.Record(); }
  HardState& State();
  // The record row of a setup band in the gain and RF flatness tables, and
  // in the IF flatness table.
  size_t GainRow(uint8_t band) const;
  size_t IfFlatnessRow(uint8_t band) const;
  bool HardwareValid() const { return hardware_.Band != kBandNone; }
  const TSetupRecord& Hardware() const { return hardware_; }
  // Whether the correction grid (points, band, frame length, centres)
  // differs from the hardware setup's.
  bool CorrectionGridChanged(const TSetupRecord& setup) const;

 private:
  RegisterValues BuildValues();
  void ApplyCenterOffset(bool force, TSetupRecord& setup);
  void ResetCorrectionTable(bool force, TSetupRecord& setup);
  // The IF attenuator position nearest to the wanted attenuation v: sets
  // the field of the RF control word, sends it and returns the residual.
  double SetIfAttenuator(uint8_t band, double v);
  void RestoreDefaults();

  THard& hard_;
  TCal& cal_;
  TSetupRecord& current_;
  TSetupRecord& hardware_;
  HardCalModel model_;
  RegisterValues values_;
};

}  // namespace driver::familyb
