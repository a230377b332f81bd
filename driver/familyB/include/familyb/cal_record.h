#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "driver/cal_table_files.h"
#include "driver/driver_interface.h"

namespace driver::familyb {

// Band rows of the band-indexed calibration tables: 0 none, 1 Baseband,
// 2 RF1, 3 RF2, 4 RF3, 5 IQ, 6 Cal (a copy of RF1).
inline constexpr int kCalBands = 7;
inline constexpr int kSynthePoints = 3501;  // one entry per MHz above the table's base
inline constexpr int kRfPoints = 3501;      // RF flatness points
inline constexpr int kRfAttRows = 6;        // RF attenuator 0 .. 50 dB in 10-dB steps
inline constexpr int kRfFineRows = 5;       // fine attenuator 0 .. 8 dB in 2-dB steps
inline constexpr int kIfAttEntries = 63;    // IF attenuator 0.0 .. 31.0 dB in 0.5-dB steps
inline constexpr int kBbFlatnessEntries = 801;
inline constexpr int kDcOffsetFirst = -30, kDcOffsetEntries = 51;
inline constexpr int kIqOffsetFirst = -10, kIqOffsetEntries = 31;
// The IF flatness and phase tables cover the widest index range of the
// models; a model reads the part of its own range.
inline constexpr int kIfTableFirst = -480, kIfTableEntries = 881;

// Capacities of the record's texts, terminator included. The option list
// is a value text of up to 1024 characters.
inline constexpr size_t kPathText = 256, kShortText = 32, kLongText = 256, kOptionsText = kValueTextBufferSize;
inline constexpr size_t kLettersText = 16;  // the letters of a group's files
inline constexpr size_t kValueText = 64;    // a value text read from a file

// Whether a table is in use, and whether it changed since the board code
// applied it.
struct CalSwitch {
  uint8_t On;
  uint8_t Changed;
};

// The letters of the files a reader looked for, loaded and missed.
struct CalFileStatus {
  char Expected[kLettersText];
  char Loaded[kLettersText];
  char Missing[kLettersText];
};

// The same per band.
struct CalBandFileStatus {
  char Expected[kCalBands][kLettersText];
  char Loaded[kCalBands][kLettersText];
  char Missing[kCalBands][kLettersText];
};

// Everything the driver learns about its instrument from files. The record
// lives in shared memory, so every text is held inside it. The flags and
// values after StartupState, YtfOffset and CalAutoCal that only some models
// use (Lux .. FpgaVp30, OcxoDac, CalTrigDelayComp) stay 0 on the others.
struct CalRecord {
  char CalPath[kPathText];
  char Hardware[kShortText];
  char Product[kLongText];
  char Copyright[kLongText];
  char Serial[kShortText];
  char Options[kOptionsText];
  uint8_t BasebandInput;
  uint8_t IQInput;
  uint8_t LongDataMemory;
  int32_t MaxFrameSlots;
  int32_t MaxBlockSize;
  uint8_t ExtendedTrigger;
  int32_t StartupState;
  uint8_t Lux;
  uint8_t LuxFrontPanel;
  uint8_t FpgaVp30;
  CalSwitch SyntheTableSwitch;
  uint8_t YtoChanged;
  uint8_t CalDacChanged;
  uint8_t YtfChanged;
  CalSwitch DcOffsetSwitch;
  CalSwitch IqOffsetSwitch;
  CalSwitch GainOffsetSwitch;
  CalSwitch BbFlatnessSwitch;
  CalSwitch IfFlatnessSwitch;
  CalSwitch IfPhaseLinearitySwitch;
  CalSwitch RfFlatnessSwitch;
  uint8_t CenterOffsetChanged;
  CalFileStatus SyntheTableFiles;
  CalFileStatus DcOffsetFiles;
  CalFileStatus IqOffsetFiles;
  CalFileStatus GainOffsetFiles;
  CalFileStatus GainOffsetAFiles;
  CalFileStatus BbFlatnessFiles;
  CalFileStatus IfFlatnessFiles;
  CalFileStatus IfPhaseLinearityFiles;
  CalFileStatus RfFlatnessFiles;
  CalBandFileStatus RfAttFiles;
  CalBandFileStatus RfFineFiles;
  SyntheEntry SyntheTable1[kSynthePoints];  // entry n for n + 4231 MHz
  SyntheEntry SyntheTable2[kSynthePoints];  // entry n for n + 3921 MHz
  SyntheEntry SyntheTable3[kSynthePoints];  // entry n for n + 4079 MHz
  double YtoGain, YtoOffset;
  double YtfGain, YtfOffset;
  uint16_t OcxoDac;
  double CenterOffsetTable[8];               // in the order of the centre offset file's keys
  int16_t DcOffsetTable[kDcOffsetEntries];   // index -30 .. 20
  int16_t IqOffsetTableI[kIqOffsetEntries];  // index -10 .. 20
  int16_t IqOffsetTableQ[kIqOffsetEntries];
  char CalDacText[kValueText];
  int32_t CalDacValue;
  char CalRefLevelText[kValueText];
  double CalRefLevel;
  double GainCorrection;
  double GainR0[kCalBands];
  double GainIqAtt[kCalBands][4];      // 0, 10, 20, 30 dB
  double GainBbStepAmp[kCalBands][3];  // 0, 10, 20 dB
  double GainRfAtt[kCalBands][kRfAttRows][kRfFineRows];
  double GainIfStepAmp[kCalBands][6];  // 0 .. 50 dB
  double GainIfAtt[kCalBands][kIfAttEntries];
  double BbFlatnessTable[kBbFlatnessEntries];
  double IfFlatnessTable[kCalBands][kIfTableEntries];  // index -480 .. 400
  double IfPhaseLinearityTable[kIfTableEntries];
  double RfFlatnessTable[kCalBands][kRfAttRows][kRfPoints];
  double RfFineFlatnessTable[kCalBands][kRfFineRows][kRfPoints];
  uint32_t TemperatureTime;
  double Temperature;
  double CalTemperature;
  uint8_t CalAutoCal;
  uint8_t CalTrigDelayComp;
};

// A zero-terminated text field as a string.
template <size_t N>
std::string TextOf(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Stores text, cut to the field's capacity.
template <size_t N>
void SetText(char (&field)[N], std::string_view text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, N - n);
}

// Appends text as far as the field holds it.
template <size_t N>
void AppendText(char (&field)[N], std::string_view text) {
  SetText(field, TextOf(field) + std::string(text));
}

}  // namespace driver::familyb
