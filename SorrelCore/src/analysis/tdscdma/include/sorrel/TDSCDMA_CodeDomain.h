#pragma once

// The code-domain records of one TD-SCDMA timeslot: the despread symbols and
// powers per code or channel, and the modulation-quality figures of the
// timeslot last measured. Both are plain records of fixed size.

#include "sorrel/TDSCDMA_Frame.h"

#include <type_traits>

namespace Sorrel {

// Despread symbols and powers of a timeslot. The despreading of one
// spreading factor fills the first five fields per code number; a channel
// table fills every field per channel.
struct StructCDP {
  float re[tds::kCodes][tds::kDataChips];
  float im[tds::kCodes][tds::kDataChips];
  float absPower[tds::kCodes];
  float relPower[tds::kCodes];
  int symbolCount[tds::kCodes];
  int modulation[tds::kCodes];  // 4 = QPSK
  int activeChannels[tds::kCodes];
  float totalPower;
  int spreadingFactor[tds::kCodes];
  int codeNumber[tds::kCodes];
  int channelCount;
  int activeChannelCount;
  // Per SF16 position: the position when the detection forced it to SF 16, else 0.
  int forcedSF16[tds::kCodes];

  // Every field zero.
  void Clear();
};

// Modulation quality of the timeslot last measured; -1000 marks a value not
// measured.
struct SymbolQualityRecord {
  float evmRms;
  float midambleEvmRms;
  float errorRmsPerCode[tds::kCodes];
  float cdeSpareLevel;
  int cdePeakCodeAll;
  float cdePeakAllDb;
  float channelAmplitude[tds::kCodes];
  float cdeRelPerCode[tds::kCodes];
  float pcdeDb;
  int pcdeCode;
  int pcdeSpreadingFactor;
  int pcdeCodeNumber;
  float rho;
  float phaseCorrection;
  float frequencyCorrection;
  float idealAngle[tds::kCodes][tds::kDataChips];
  float symbolEvm[tds::kCodes][tds::kDataChips];
  int symbolBits[tds::kCodes][tds::kDataChips];
  float symbolMagError[tds::kCodes][tds::kDataChips];
  float symbolPhaseError[tds::kCodes][tds::kDataChips];
  float magErrorRms;
  float magErrorPeak;
  int magErrorPeakIndex;
  float evmPeak;
  int evmPeakIndex;
  float phaseErrorRms;
  float phaseErrorPeak;
  int phaseErrorPeakIndex;

  // Scalars -1000, tables 0.
  void Reset();
};

static_assert(std::is_trivially_copyable_v<StructCDP> && std::is_standard_layout_v<StructCDP>);
static_assert(std::is_trivially_copyable_v<SymbolQualityRecord> && std::is_standard_layout_v<SymbolQualityRecord>);

// The four code-domain records of the analysis object and its quality record:
// the channel table of the current timeslot, a scratch despreading, the SF16
// despreading kept by the spreading-factor detection and the despread error
// vector.
struct TdsCodeDomainState {
  StructCDP channels;
  StructCDP scratch;
  StructCDP sf16;
  StructCDP codeDomainError;
  SymbolQualityRecord quality;

  TdsCodeDomainState() { Clear(); }
  void Clear() {
    channels.Clear();
    scratch.Clear();
    sf16.Clear();
    codeDomainError.Clear();
    quality.Reset();
  }
};

}  // namespace Sorrel
