#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "driver/named_settings.h"
#include "driver/receiver_rules.h"
#include "familyb/setup_table.h"
#include "familyb/shared_block.h"

namespace driver::familyb {

// What sets the models of family B apart in their settings: the product
// information and the receiver's limits. The rules are the same for all;
// each model is one profile.
struct SetupProfile {
  std::string hardware;  // the model name; "KTV410" and "MZR410" call RF1 "RF"
  int32_t maxBlockSize = 1000;
  int32_t maxFrameSlots = 1000;
  receiver::Profile receiver;
  bool iqTrigger = true;
  // Frame slots each block keeps beside its frames.
  int32_t slotsPerBlockReserve = 6;
};

// MZR410/MZR460, and KTV410/KTV460 with their narrower RF section.
SetupProfile Mzr460SetupProfile(std::string hardware, int32_t maxBlockSize, int32_t maxFrameSlots);
SetupProfile Ktv460SetupProfile(std::string hardware, int32_t maxBlockSize, int32_t maxFrameSlots);

struct SetupHost {
  TSetupRecord* setup = nullptr;  // the shared "SetupTable" record
  TSetupRecord* save = nullptr;   // the shared "SaveSetupTable" record
  SetupProfile profile;
  std::function<void()> abortRun;
};

// The measurement settings of family B: the setting table that callers read
// and write by name, the setup record it fills, the save slot and the
// frequency-mask trigger. The table is shared by every process that loads
// the driver: it is kept as comma text in the DrvSU block and re-read
// whenever SetupChangeCount (in SetupState) differs from this process's copy.
class TSetup {
 public:
  static constexpr size_t kLinesSize = 8192;
  static constexpr int32_t kLinesLimit = 8191;

  // Throws BlockRefused when a block cannot be used.
  explicit TSetup(SetupHost host);
  TSetup(const TSetup&) = delete;
  TSetup& operator=(const TSetup&) = delete;

  bool CreatedState() const { return state_.Created(); }

  // 0, -100 (no such setting) or -220 (value refused, or the table would no
  // longer fit its shared block).
  int32_t SetValue(const std::string& name, const std::string& value);
  // 0 with the text, or -100 with an empty text.
  int32_t GetValue(const std::string& name, std::string& value);

  // Only a mask of exactly 1024 points is taken or handed out.
  void SetTriggerMask(const double* mask, int32_t n);
  void GetTriggerMask(double* mask, int32_t n) const;

  void SaveSetup();
  void RestoreSetup();

  // Fills a record with the defaults of calibration acquisitions; the
  // setting table stays untouched.
  void InitSetupRecord(TSetupRecord& record) const;
  // Frame length, frame and unit period of a record from its span and frame
  // update.
  static void UpdateDerived(TSetupRecord& record);

  int32_t SetupChangeCount() const { return *state_; }
  const tavik::TMyStringList& Table() const { return settings_.Table(); }
  std::string BandName(uint8_t band) const;

 private:
  std::vector<SettingRow<TSetup>> BuildRows() const;
  TSetupRecord& R() const { return *host_.setup; }
  bool MixerMode() const { return R().Manual == 1; }
  receiver::Band Band() const { return static_cast<receiver::Band>(R().Band <= kBandCal ? R().Band : 0); }
  receiver::Levels Levels() const { return {MixerMode(), R().ReferenceLevel, R().MixerLevel, R().RFAtt}; }

  void InitSettings();
  void BumpSetupChangeCount();
  void SyncChangeCount();
  void PublishChange();

  // Rules.
  std::string GrantCenterFrequency(const std::string& requested);
  std::string GrantSpan(const std::string& requested);
  std::string GrantReferenceLevel(const std::string& requested) const;
  std::string GrantRfAtt(const std::string& requested) const;
  std::string GrantMixerLevel(const std::string& requested) const;
  std::string GrantBlockSize(const std::string& requested) const;
  std::string GrantTriggerTimes(const std::string& requested) const;
  std::string GrantQuantisedTime(const char* name, double period, const std::string& requested);

  // Follow-up steps.
  void BandChanged();
  void SpanChanged();
  void WriteTimingLines();

  // Meta lines that follow the band, mode and trigger.
  void UpdateRanges();
  void UpdateSpanItems();
  void UpdateTriggerTimesRange();
  void UpdateTriggerItems();
  void UpdateCenterFrequencyStep();

  SetupHost host_;
  SharedRecord<int32_t> state_;
  SharedBlock lines_;
  SharedBlock savedLines_;
  int32_t localCount_ = 0;
  std::string oldBBSpan_;
  NamedSettings<TSetup> settings_;
};

}  // namespace driver::familyb
