#pragma once

#include "sorrel/AnalysisApi.h"
#include "sorrel/TDSCDMA_Frame.h"

namespace Sorrel {

// The result record of one TD-SCDMA analysis, read member by member by the
// message interface. Per-slot tables have 10 entries (TS0..TS6, DwPTS, guard
// period, UpPTS); -1000 marks a value not measured.
struct ANALYSIS_API TDSCDMA_Results {
  static constexpr int kSlots = 10;
  static constexpr int kCodes = tds::kCodes;
  static constexpr int kChips = tds::kBurstChips;
  static constexpr int kSymbols = tds::kDataChips;
  static constexpr int kProfile = 6432;  // 6400 chips, 16 after, 16 before
  static constexpr int kTextSize = 65;

  TDSCDMA_Results() { Reset(); }
  // The values before a run; the two power tables start at a random whole
  // number from -60 to -51 (the C library's rand()).
  void Reset();

  float channelPowerDb[kSlots][kCodes];
  float codePowerDb[kSlots][kCodes];
  int channelSpreadingFactor[kSlots][kCodes];
  int channelActive[kSlots][kCodes];
  int activeChannelCount[kSlots];
  int channelCode[kSlots][kCodes];
  int channelCount[kSlots];
  float evmRms[kSlots];
  float evmPeak[kSlots];
  float phaseErrorRms[kSlots];
  float phaseErrorPeak[kSlots];
  float magErrorRms[kSlots];
  float magErrorPeak[kSlots];
  float midambleEvmRms[kSlots];
  float midambleEvmPeak[kSlots];
  float rho[kSlots];
  float iqOffsetDb[kSlots];
  float iqGainImbalanceDb[kSlots];
  float timingErrorChips[kSlots];
  float dataPower1Db[kSlots];
  float dataPower2Db[kSlots];
  float midamblePowerDb[kSlots];
  float unwrittenList1[kSlots];
  float unwrittenList2[kSlots];
  float chipI[kSlots][kChips];
  float chipQ[kSlots][kChips];
  float symbolI[kSlots][kSymbols];
  float symbolQ[kSlots][kSymbols];
  float symbolINorm[kSlots][kSymbols];
  float symbolQNorm[kSlots][kSymbols];
  float symbolEvm[kSlots][kSymbols];
  float symbolMagError[kSlots][kSymbols];
  float symbolPhaseError[kSlots][kSymbols];
  int symbolBits[kSlots][kSymbols];
  int symbolStart[kSlots][kCodes];
  int symbolCount[kSlots][kCodes];
  float freqErrorHz[kSlots];
  float slotPowerDb[kSlots];
  float cdePeakAllDb[kSlots];
  int cdePeakCodeAll[kSlots];
  float pcdeDb[kSlots];
  int pcdeCode[kSlots];
  float subframePowerDb[kProfile];
  int subframeStartPos;
  float codeDomainErrorDb[kSlots][kCodes];
  int unwrittenSymbolTable[kSlots][kSymbols];
  float totalPowerDb;
  int subframeSummary[8];
  float channelAmplitude[kSlots][kCodes];
  char statusText[kSlots][kTextSize];
  char kText[kSlots][kTextSize];
  int phaseQuadrupleSequence;
  int phaseQuadruplePosition;
};

}  // namespace Sorrel
