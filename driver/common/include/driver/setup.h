#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "driver/named_settings.h"
#include "driver/setup_record.h"

namespace driver {

// What the settings take from the calibration record: the model and the
// acquisition memory's sizes.
struct SetupModel {
  std::string hardware = "KTV5210";
  int32_t maxBlockSize = 64000;
  int32_t acqFrameSlots = 64000;
};

// The measurement settings of the family-A drivers: the setting table that
// callers read and write by name and the setup record it fills, the save
// slot and the frequency-mask trigger. A change never touches the hardware;
// it asks the run in progress to abort.
class TSetup {
 public:
  TSetup(SetupRecords& records, SetupModel model, std::function<void()> abortRun);
  TSetup(const TSetup&) = delete;
  TSetup& operator=(const TSetup&) = delete;

  // 0, -100 (no such setting) or -220 (value refused).
  int32_t SetValue(const std::string& name, const std::string& value);
  // 0 with the text, or -100 with an empty text.
  int32_t GetValue(const std::string& name, std::string& value) const;

  // Only a mask of exactly 1024 points is taken or handed out.
  void SetTriggerMask(const double* mask, int32_t n);
  void GetTriggerMask(double* mask, int32_t n) const;

  void SaveSetup();
  void RestoreSetup();

  // Fills a record with the fixed defaults of calibration acquisitions and
  // its derived fields; the setting table stays untouched.
  void InitSetupRecord(uint8_t ifBandWidth, uint8_t band, TSetupRecord& record, double span);

  const TSetupRecord& Record() const { return records_.setup; }
  const tavik::TMyStringList& Table() const { return settings_.Table(); }
  // The band's name as the settings show it.
  std::string BandName(uint8_t band) const;

 private:
  std::vector<SettingRow<TSetup>> BuildRows() const;
  void Initialize();
  bool SingleRfModel() const;

  // Rules whose limits depend on other settings.
  std::string GrantCenterFrequency(const std::string& requested) const;
  std::string GrantSpan(const std::string& requested) const;
  std::string GrantReferenceLevel(const std::string& requested) const;
  std::string GrantRfAtt(const std::string& requested) const;
  std::string GrantMixerLevel(const std::string& requested) const;
  std::string GrantBlockSize(const std::string& requested) const;
  std::string GrantTriggerTimes(const std::string& requested) const;

  // Follow-up steps.
  void BandChanged();
  void SpanChanged();
  void ManualChanged();
  void RfAttChanged();
  void MixerLevelChanged();

  // Derived fields of any record; with lines, also their table lines.
  void DeriveHwFrequencyReverse(TSetupRecord& r, bool lines);
  void DeriveCenterFrequencies(TSetupRecord& r, bool lines);
  void DeriveFrameLength(TSetupRecord& r, bool lines);
  void DeriveBins(TSetupRecord& r, bool lines);
  void DeriveFramePeriod(TSetupRecord& r, bool lines);
  void DeriveUnitPeriod(TSetupRecord& r, bool lines);
  void DeriveBlockNum(TSetupRecord& r, bool lines);
  void DeriveAll(TSetupRecord& r, bool lines);

  // Meta lines that depend on the state.
  void WriteInputCouplingItems();
  void WriteCenterFrequencyRange();
  void WriteSpanRange();
  void WriteReferenceLevelRange();
  void WriteTriggerSourceItems();
  void WriteTriggerTimesRange();
  void WriteTriggerDomainItems();
  void WriteTriggerSlopeItems();
  void WriteTriggerPositionRange();
  void WriteManualItems();
  void WriteRfAttRange();
  void WriteMixerLevelRange();
  void WriteIfTriggerLevelRange();
  void WriteInternalTriggerLevelRange();
  void WriteExternalTriggerLevelRange();

  bool NormalTrigger() const { return records_.setup.triggerMode == 1; }
  bool MixerMode() const { return records_.setup.manualMode == 1; }

  SetupRecords& records_;
  SetupModel model_;
  std::function<void()> abortRun_;
  NamedSettings<TSetup> settings_;
  tavik::TMyStringList saveList_;
};

// RF1, RF2, RF3 and Cal100M go through the RF board.
bool IsRfBand(uint8_t band);

}  // namespace driver
