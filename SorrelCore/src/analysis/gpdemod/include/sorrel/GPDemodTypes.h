#pragma once

#include "sorrel/FIRBaseFilter.h"
#include "sorrel/GPModulationType.h"
#include "sorrel/AnalysisApi.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecInt16.h"
#include "sorrel/VecReal32.h"

namespace Sorrel {

// Public types of the general-purpose digital demodulator.

enum GPBurstDetectionModeTag {
  BURST_DETECTION_OFF = 0,
  BURST_DETECTION_ON = 1,
};

enum PDemodBurstDetectionResultTag {
  BURST_NOT_FOUND = 0,       // no burst, or it crosses both window edges
  BURST_AT_WINDOW_EDGE = 1,  // the burst crosses one window edge
  BURST_INSIDE_WINDOW = 2,
};

enum GPEVMReferenceTypeTag {
  EVM_REF_AMPLITUDE = 0,  // relative to the symbol amplitude
  EVM_REF_RMS = 1,        // relative to the amplitude times the constellation's RMS factor
};

enum GPBaseModulationTypeTag {
  GP_BASE_PSK = 0,
  GP_BASE_QAM = 1,
  GP_BASE_FSK = 2,  // MSK and the FSK types
};

enum WirelessStandardTypeTag {
  WS_QPSK_1M2288 = 0,
  WS_OQPSK_1M2288 = 1,
  WS_QPSK_3M84 = 2,
  WS_MSK_270K833 = 3,
  WS_QPSK_192K = 4,
  WS_GFSK_1M = 5,
  WS_4FSK_4K8 = 6,
  WS_PI4DQPSK_9K6 = 7,
  WS_8PSK_10K5 = 8,
  WS_16QAM_6K9 = 9,
  WS_32QAM_6K9 = 10,
  WS_64QAM_6K9 = 11,
  WS_END = 12,
};

// One wireless-standard preset: the settings a standard needs.
struct GPPresetTag {
  int standard;        // WirelessStandardTypeTag, key of the row
  int modulation;      // GPModulationTypeTag
  int dataCoding;      // 2: switch data-differential decoding on; 0: leave it
  int reserved1;
  double symbolRate;   // symbols per second
  int nofSymbols;      // a symbol count of the standard (informative)
  int measFilterType;  // FIRFilterTypeTag
  float measFilterParam;
  int refFilterType;   // FIRFilterTypeTag
  float refFilterParam;
  const short* stdMap;    // the standard's symbol map, or null
  const short* syncWord;  // the standard's sync word, or null
  int syncWordLength;
  int reserved2;
  int reserved3;
};

// The preset rows, ended by a row whose standard is WS_END.
extern ANALYSIS_API const GPPresetTag WirelessPresetTable[];

// The result record of one analysis. Floats not yet computed read 999, ints 99.
struct ANALYSIS_API GPDemodResults {
  GPDemodResults();
  ~GPDemodResults();

  float symbolOffset;
  int firstSymbolSample;
  float frequencyError;
  float phaseOffset;
  float symbolAmplitude;
  float symbolFrequency;
  int dataLength;
  float originOffsetI;
  float originOffsetQ;
  float originOffsetInDB;
  float iqGainImbalance;
  float iqQuadratureError;
  float rmsEVM;
  float peakEVM;
  int peakEVMIndex;
  float peakEVMSymbol;
  float rmsMagError;
  float peakMagError;
  int peakMagIndex;
  float peakMagSymbol;
  float rmsPhaseError;
  float peakPhaseError;
  int peakPhaseIndex;
  float peakPhaseSymbol;
  float rho;
  VecCplx32 refIQ;
  VecCplx32 measIQ;
  VecCplx64 measWaveform;
  VecCplx64 refWaveform;
  VecCplx32 measSymbols;
  VecCplx32 refSymbols;
  VecReal32 sampleEVM;
  VecReal32 sampleMag;
  VecReal32 samplePhase;
  VecInt16 symbols;
  int syncIndex;
  VecInt16 symbols2;
  int syncIndex2;
  float syncPhase;
  float subSampleTiming;
  VecCplx32 measTrace;
  VecCplx32 refTrace;
  VecReal32 evmTrace;
  VecReal32 phaseErrorTrace;
  VecReal32 magErrorTrace;
  float symbolOffsetTime;
};

}  // namespace Sorrel
