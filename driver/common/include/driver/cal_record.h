#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace driver {

// Table sizes of the calibration record.
inline constexpr int kSyntheEntries = 3501;       // one per MHz above the table's base
inline constexpr int kDcOffsetFirst = -30, kDcOffsetLast = 20;
inline constexpr int kIqOffsetFirst = -10, kIqOffsetLast = 20;
inline constexpr int kGainSlots = 7;              // 0 baseband, 1 RF1, 2 RF2, 3 RF3, 4 I/Q; 5, 6 unused
inline constexpr int kBandwidthClasses = 2;       // 0 Narrow, 1 Wide
inline constexpr int kFlatnessKinds = 2;          // 0 phase linearity, 1 flatness
inline constexpr int kIfFilters = 6;
inline constexpr int kBbFlatnessEntries = 1024;
inline constexpr int kFineFirst = -2048;          // tables over -2048 .. 2047
inline constexpr int kFineEntries = 4096;
inline constexpr int kCoarseFirst = -512;         // old tables over -512 .. 511
inline constexpr int kCoarseEntries = 1024;
inline constexpr int kRfBands = 7;
inline constexpr int kAttenuatorCombinations = 16;  // bit 0 5 dB, 1 10 dB, 2 20 dB, 3 40 dB
inline constexpr int kRfFlatnessEntries = 3501;
inline constexpr int kIfAttEntries = 63;

using FineTable = std::array<double, kFineEntries>;

// Whether a group of tables is in use, whether its values changed since the
// hardware took them, and the marker letters of the files that were looked
// for, found and missing.
struct CalStatus {
  uint8_t on = 0;
  uint8_t changed = 0;
  std::string expected;
  std::string found;
  std::string missing;
};

enum class CalGroup {
  Synthe,
  Yto,
  Ytf,
  Ocxo,
  CenterOffset,
  DcOffset,
  IqOffset,
  GainNarrow,
  GainWide,
  BbFlatness,
  IqFlatness,
  IfFlatness,
  IfUserFlatness,
  RfFlatness,
  Count
};

// Gain calibration of one path in one bandwidth class.
struct GainTable {
  int32_t calDac = 0x8000;
  std::string calDacText;
  double calRi = -20.0;
  std::string calRiText;
  double gainDeviation = 0;  // result of self gain calibration
  double r0 = 0;
  std::array<double, 8> iqAtt{};
  std::array<double, 3> bbStepAmp{};
  std::array<double, 16> rfAtt{};
  std::array<double, 6> ifStepAmp{};
  std::array<double, kIfAttEntries> ifAtt{};
};

// What the driver knows of its instrument: identification, memory sizes,
// every calibration table and the state of self calibration.
struct CalRecord {
  // Identification.
  std::string calibrationFolder;
  std::string hardware;
  std::string product;
  std::string copyright;
  std::string serial;
  std::string options;  // "key,value" lines separated by line feeds
  uint8_t startupState = 255;
  uint8_t basebandInput = 1, iqInput = 1, longDataMemory = 1, extendedTrigger = 1, digitalIqOutput = 1,
          removableHardDiskDrive = 1;
  uint8_t luxEnabled = 0, luxFrontPanelEnabled = 0;
  uint8_t ifAttPositive = 0, fpgaVp30 = 0;
  uint32_t memoryFrameSlots = 0, acqFrameSlots = 0, maxBlockSize = 0;

  std::array<CalStatus, size_t(CalGroup::Count)> status{};

  // Synthesizer values L, M, N and LStep per MHz.
  std::array<std::array<std::array<uint8_t, 4>, kSyntheEntries>, 3> synthe{};
  double ytoGain = 0, ytoOffset = 0, ytfGain = 0, ytfOffset = 0;
  uint16_t ocxoDac = 0;

  // Centre offsets.
  double iOffset1M = 0, qOffset1M = 0, iOffset500k = 0, qOffset500k = 0;
  double iqIOffset1M = 0, iqQOffset1M = 0, iqIOffset500k = 0, iqQOffset500k = 0;

  std::array<int16_t, kDcOffsetLast - kDcOffsetFirst + 1> dcOffset{};
  std::array<int16_t, kIqOffsetLast - kIqOffsetFirst + 1> iqOffsetI{};
  std::array<int16_t, kIqOffsetLast - kIqOffsetFirst + 1> iqOffsetQ{};

  std::array<std::array<GainTable, kGainSlots>, kBandwidthClasses> gains{};

  std::array<double, kBbFlatnessEntries> bbFlatness{};
  FineTable iqPhaseLinearity{};
  FineTable iqFlatness{};
  // [class][kind][filter]
  std::array<std::array<std::array<FineTable, kIfFilters>, kFlatnessKinds>, kBandwidthClasses> ifFlatness{};
  // [class][kind]
  std::array<std::array<FineTable, kFlatnessKinds>, kBandwidthClasses> ifUserFlatness{};
  // [band][attenuator combination]
  std::array<std::array<std::array<double, kRfFlatnessEntries>, kAttenuatorCombinations>, kRfBands> rfFlatness{};

  // Self calibration.
  uint32_t calStartTicks = 0;
  double boardTemperature = 0;
  std::array<double, kGainSlots> gainCalTemperature{};
  uint8_t calAutoCal = 0;
  uint8_t calTrigDelayComp = 0;

  CalStatus& Status(CalGroup group) { return status[size_t(group)]; }
  const CalStatus& Status(CalGroup group) const { return status[size_t(group)]; }
};

}  // namespace driver
