#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "familyb/shared_block.h"

namespace driver::familyb {

// Band codes of the setup record.
enum BandCode : uint8_t {
  kBandNone = 0,
  kBandBaseband = 1,
  kBandRf1 = 2,
  kBandRf2 = 3,
  kBandRf3 = 4,
  kBandIq = 5,
  kBandCal = 6,
};

// Trigger modes, sources, slopes and domains of the setup record.
enum TriggerCode : uint8_t {
  kTriggerAuto = 0,
  kTriggerNormal = 1,
  kTriggerQuick = 2,
  kTriggerDelayed = 3,
  kTriggerQuickDelayed = 4,
  kTriggerTimeout = 5,
  kTriggerInterval = 6,
  kTriggerQuickInterval = 7,
  kTriggerNever = 8,
};
enum TriggerSourceCode : uint8_t { kSourceIf = 0, kSourceExt = 1, kSourceIq = 2 };
enum TriggerSlopeCode : uint8_t { kSlopeRise = 0, kSlopeFall = 1, kSlopeRiseFall = 2, kSlopeFallRise = 3 };
enum TriggerDomainCode : uint8_t { kDomainFreq = 0, kDomainTime = 1 };

inline constexpr int kMaskPoints = 1024;
inline constexpr int kCorrectionValues = 4096;  // amplitude, phase, zoom amplitude, zoom phase

// One measurement setup in binary form, with natural alignment: the whole
// block of each shared setup table. Codes of the enumerated fields are those
// of the settings.
struct TSetupRecord {
  uint8_t Band;
  uint8_t InputCoupling;  // 0 AC, 1 DC
  double CenterFrequency;
  double FrequencyOffset;
  double Span;
  int32_t ReferenceLevel;
  double LevelOffset;
  uint8_t ReferenceOsc;  // 0 Int, 1 Ext
  int32_t FFTPoints;
  uint8_t FrameUpdate;  // 1 Max, 0 Min
  int32_t BlockSize;
  uint8_t TriggerSource;  // 0 IF, 1 Ext, 2 IQ
  uint8_t Trigger;  // 0 Auto, 1 Normal, 2 Quick, 3 Delayed, 4 QuickDelayed, 5 Timeout, 6 Interval, 7 QuickInterval, 8 Never
  uint8_t TriggerCount;
  int32_t TriggerTimes;
  int32_t TriggerInterval;
  uint8_t TriggerDomain;  // 0 Freq, 1 Time
  uint8_t TriggerSlope;   // 0 Rise, 1 Fall, 2 Rise/Fall, 3 Fall/Rise
  double TriggerPosition;
  double TriggerDelayed;
  double TriggerTimeout;
  uint8_t ADOEnable;
  uint8_t IQOEnable;
  uint8_t FrequencyReverse;
  uint8_t Manual;  // 1 Mixer, 0 RFAtt
  int32_t RFAtt;
  int32_t MixerLevel;
  uint8_t SyntheShift;
  int32_t IFTriggerLevel;
  int32_t InternalTriggerLevel;
  std::array<double, kMaskPoints> HwTriggerMask;
  std::array<double, kMaskPoints> TriggerMask;
  int32_t TriggerMaskCount;
  double DCCenterFrequency;
  double BBCenterFrequency;
  uint8_t HwFrequencyReverse;
  double BBSpan;
  double FrameLength;
  double FramePeriod;
  double UnitPeriod;
  int32_t Nth;
  int32_t FrameBlockSize;
  int32_t BlockNum;
  int32_t Bins;
  double GainOffset;
  double IQScale;
  double IOffset;
  double QOffset;
  std::array<double, kCorrectionValues> CorrectionTable;
  uint8_t ZoomHold;
  double ZoomCenterFrequency;
  int32_t ZoomFactor;
  int32_t ZoomTimeScale;
  int32_t ZoomBins;
};
static_assert(sizeof(TSetupRecord) == 49424, "the setup record fills its 49424-byte block");
static_assert(offsetof(TSetupRecord, ZoomCenterFrequency) == 49400);

// One of the five shared setup tables: the block "Tavik_" + name holding one
// setup record. The creator starts the record with Band None and ZoomHold 0.
class TSharedSetupTable {
 public:
  explicit TSharedSetupTable(const std::string& name);

  TSetupRecord& Record() const { return *record_; }
  bool Created() const { return record_.Created(); }

 private:
  SharedRecord<TSetupRecord> record_;
};

// The five tables in the order a load creates them.
inline constexpr const char* kSetupTableNames[5] = {"SetupTable", "SaveSetupTable", "CurSetupTable",
                                                    "HwSetupTable", "CalSetupTable"};

}  // namespace driver::familyb
