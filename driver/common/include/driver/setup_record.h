#pragma once

#include <array>
#include <cstdint>

namespace driver {

inline constexpr int kTriggerMaskPoints = 1024;
inline constexpr int kCorrectionPoints = 1024;

// Band codes of the family-A setup record. The newer board set has no code 5
// and calls code 6 its Cal band.
enum BandCode : uint8_t {
  kBandBaseband = 0,
  kBandRf1 = 1,
  kBandRf2 = 2,
  kBandRf3 = 3,
  kBandIq = 4,
  kBandCal25M = 5,
  kBandCal100M = 6,
  kBandCal = 6,
};

// One measurement setup in binary form, from which the boards are
// programmed. Codes of the enumerated fields are those of the settings.
struct TSetupRecord {
  uint8_t initialised = 0;
  uint8_t band = kBandBaseband;
  uint8_t inputCoupling = 0;       // 0 AC, 1 DC
  double centerFrequency = 0;      // Hz
  double frequencyOffset = 0;      // Hz
  double span = 0;                 // Hz
  int32_t referenceLevel = 0;      // dBm
  double levelOffset = 0;          // dB
  uint8_t referenceOsc = 0;        // 0 Int, 1 Ext
  int32_t fftPoints = 0;
  uint8_t frameUpdate = 0;         // 1 Max, 0 Min
  int32_t blockSize = 0;           // frames
  uint8_t triggerSource = 0;       // 0 IF, 1 Ext, 2 IQ
  uint8_t triggerMode = 0;         // 0 Auto, 1 Normal, 2 Never
  uint8_t triggerCount = 0;        // 1 On, 0 Off
  int32_t triggerTimes = 0;        // blocks
  uint8_t triggerDomain = 0;       // 0 Freq, 1 Time
  uint8_t triggerSlope = 0;        // 0 Rise, 1 Fall, 2 Rise/Fall, 3 Fall/Rise
  double triggerPosition = 0;      // percent
  uint8_t frequencyReverse = 0;    // 0 Off, 1 On
  uint8_t manualMode = 0;          // 1 Mixer, 0 RFAtt
  int32_t rfAtt = 0;               // dB
  int32_t mixerLevel = 0;          // dBm
  int32_t ifTriggerLevel = 0;      // percent
  int32_t internalTriggerLevel = 0;  // dBfs
  double externalTriggerLevel = 0;   // V
  uint8_t ifBandWidth = 0;         // 0 Auto, 1 Narrow, 2 Wide
  std::array<double, kTriggerMaskPoints> triggerMask{};  // dB, -60 .. 0
  // Derived fields.
  uint8_t hwFrequencyReverse = 0;
  double dcCenterFrequency = 0;
  double bbCenterFrequency = 0;
  int32_t bins = 0;
  double frameLength = 0;
  double framePeriod = 0;
  double unitPeriod = 0;
  int32_t blockNum = 0;
  // Bumped whenever the trigger mask is set or defaults are loaded.
  int32_t changeCounter = 0;
  // Filled when the record is applied to the hardware.
  double gainOffset = 0;
  double iqScale = 0;
  double residualGain = 0;
  double iOffset = 0;
  double qOffset = 0;
  std::array<double, kCorrectionPoints> amplitudeCorrection{};
  std::array<double, kCorrectionPoints> phaseCorrection{};
};

// The counter after one more change, wrapping from the largest value to 0.
inline int32_t NextChangeCount(int32_t counter) { return counter == INT32_MAX ? 0 : counter + 1; }

// The five setup records of a driver: the one the settings edit, the save
// slot, the run in progress, the one last applied to the hardware and the
// one of calibration acquisitions.
struct SetupRecords {
  TSetupRecord setup;
  TSetupRecord save;
  TSetupRecord current;
  TSetupRecord hardware;
  TSetupRecord calibration;
};

}  // namespace driver
