#pragma once

// The one analysis state of the uplink library: the analysis record
// (rates, slot count, mode flags, 12 slot records), the uplink settings with
// their load values, the working values of one analysis and the fsp
// settings (wcdma_fsp.h). Static storage, zero at load apart from the
// settings' load values; nothing is allocated. Calls must not overlap.

#include <cstdint>

#include "fsp/shared/wcdma/wcdma_fsp.h"

namespace fsp::uplink {

constexpr int32_t kSlotRecords = 12;
constexpr int32_t kSlotChips = 2560;
constexpr int32_t kLongestSlotChips = 4096;   // a preamble
constexpr int32_t kCodeClasses = 8;           // class c: spreading factor 2^c
constexpr int32_t kCodeNodes = 512;           // node (1 << c) + code
constexpr int32_t kChannels = 13;             // DPCCH, DPDCH1..6, HS-DPCCH, E-DPCCH, E-DPDCH1..4
constexpr int32_t kConfigurations = 3;

// Slot kinds.
enum : int32_t {
  kKindDpch = 1,
  kKindPrach = 2,
  kKindPcpch = 4,
  kKindPreamble = 8,
};

// Mode flags.
enum : int32_t {
  kModeOriginOffsetCorrection = 1,
  kModeIgnore25us = 2,
};

struct Fsp3gppUlChannel {
  int32_t codeClass;  // 0: no channel
  int32_t code;
  int32_t branch;     // 1 I, 2 Q, 3 both
};

struct Fsp3gppUlConfig {
  Fsp3gppUlChannel channels[kChannels];
  int32_t contradicting;  // channels that contradict the configuration
  int32_t unassigned;     // channels left unassigned
};

struct QualityBlock {
  double evmRms;          // < 0: not computed yet
  double evmPeak;
  double magnitudeErrorRms, magnitudeErrorPeak;
  double phaseErrorMean, phaseErrorPeak;  // degrees
  double rho;
  double referencePower;
  double residualPhase;      // radians
  double residualFrequency;  // radians per chip
};

struct PcdeBlock {
  int32_t pcdeClass, activeClass;
  int32_t pcdeCode, activeCode;
  int32_t pcdeBranch, activeBranch;  // 1 I, 2 Q
  double pcde, activePeak;
};

struct Fsp3gppUlSlot {
  int32_t kind;
  int32_t configurations;  // bit c - 1: configuration c fits
  int32_t slotNumber;      // 0..14; -1 with the short code and for a preamble
  int32_t codeOffset;      // chips into the scrambling code
  int32_t signature;       // -1 for a DPCH slot
  int32_t length;          // chips
  const uint8_t* codeI;    // the slot's scrambling-code chip bits
  const uint8_t* codeQ;
  double start;            // first chip in the input, samples
  double phaseOffset;      // radians, (-pi, pi]
  double frequencyError;   // radians per sample
  double chipAmplitude;
  int32_t hsDpcchCode;     // channel form: 64, 32 or 1 as chosen
  QualityBlock quality;
  PcdeBlock pcde;
  double chipsI[kLongestSlotChips], chipsQ[kLongestSlotChips];
  double symbolI[kCodeClasses][kSlotChips], symbolQ[kCodeClasses][kSlotChips];
  double idealI[kCodeClasses][kSlotChips], idealQ[kCodeClasses][kSlotChips];
  double originOffsetI[kCodeNodes], originOffsetQ[kCodeNodes];
  double codeRmsI[kCodeNodes], codeRmsQ[kCodeNodes];
  uint8_t active[kCodeNodes];
  Fsp3gppUlConfig configs[kConfigurations];
};

struct Fsp3gppUlState {
  double samplingInterval;  // Ts of the last analysis
  double chipPeriod;        // Tc
  int32_t slotCount;
  int32_t modeFlags;
  Fsp3gppUlSlot slots[kSlotRecords];
};

struct UplinkSettings {
  int32_t shortCodeInUse;        // 0: long code
  double codeDomainThreshold;    // amplitude ratio to the DPCCH
  double dtxFactor;
  int32_t pcdeClass;
  int32_t activeClass;
};

// Working values of one analysis.
struct UplinkWork {
  double samplesPerChip;       // R = Tc / Ts
  int32_t phases;              // P
  const double* sourceI;       // the interpolation source
  const double* sourceQ;
  double meanPower;            // P0
  bool frequencySearch;
  double presetPhaseStep;      // radians per sample
  double codeThreshold;        // per-analysis thresholds from the DPCCH
  double dtxPower;
};

struct UplinkAnalysisState {
  Fsp3gppUlState record;
  UplinkSettings settings;
  UplinkWork work;
  fsp::wcdma::FspSettings fsp;
};

UplinkAnalysisState& uplinkState();

// The slot record of index t, or null outside 0 .. 11.
Fsp3gppUlSlot* slotRecord(int32_t t);

// Marks the quality block of every analysed slot as not computed.
void resetQualityBlocks();

}  // namespace fsp::uplink
