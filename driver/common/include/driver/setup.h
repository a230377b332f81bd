#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/named_settings.h"
#include "driver/receiver_rules.h"
#include "driver/setup_record.h"

namespace driver {

// What the settings take from the calibration record: the model and the
// acquisition memory's sizes.
struct SetupModel {
  std::string hardware = "KTV5210";
  int32_t maxBlockSize = 64000;
  int32_t acqFrameSlots = 64000;
  // The receiver of the newer board set: its bands (Baseband, RF1 .. RF3, IQ
  // and Cal on code 6, no IF bandwidth) and its rules; none for family A's.
  std::optional<receiver::Profile> receiver{};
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
  // its derived fields; the setting table stays untouched. The newer board
  // set has no IF bandwidth and leaves it 0.
  void InitSetupRecord(uint8_t ifBandWidth, uint8_t band, TSetupRecord& record, double span);

  const TSetupRecord& Record() const { return records_.setup; }
  const tavik::TMyStringList& Table() const { return settings_.Table(); }
  // The band's name as the settings show it.
  std::string BandName(uint8_t band) const;

 private:
  std::vector<SettingRow<TSetup>> BuildRows() const;
  // The rows of the newer board set's receiver: other bands, spans and
  // level lists, no IF bandwidth.
  void AdaptRowsToReceiver(std::vector<SettingRow<TSetup>>& rows) const;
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
  static void SplitCenterFrequency(TSetupRecord& r);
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

  // The newer board set's receiver: its band of a record's band code and the
  // levels its rules start from.
  receiver::Band ReceiverBand(uint8_t band) const;
  receiver::Levels ReceiverLevels() const;
  std::string ReceiverCenterFrequency(const std::string& requested) const;
  std::string ReceiverReferenceLevel(const std::string& requested) const;
  std::string ReceiverRfAtt(const std::string& requested) const;
  std::string ReceiverMixerLevel(const std::string& requested) const;
  void ReceiverSplit(TSetupRecord& r) const;
  void ReceiverSpanRaised();
  void WriteReceiverReferenceLevelRange();
  void WriteReceiverRfAttRange();
  void WriteReceiverMixerLevelRange();

  bool NormalTrigger() const { return records_.setup.triggerMode == 1; }
  bool MixerMode() const { return records_.setup.manualMode == 1; }

  SetupRecords& records_;
  SetupModel model_;
  std::function<void()> abortRun_;
  NamedSettings<TSetup> settings_;
  tavik::TMyStringList saveList_;
  // The span before the rule that is changing it ran.
  double spanBefore_ = 0;
};

// RF1, RF2, RF3 and Cal100M go through the RF board.
bool IsRfBand(uint8_t band);

}  // namespace driver
