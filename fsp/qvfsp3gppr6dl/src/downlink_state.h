#pragma once

// The one analysis state of a downlink library: the downlink settings with
// their load values, the fsp settings of the conditioning, the records of
// the last analysis (a pool of slot records, 16 or 4 by build) and the slot pointers into
// it. Static storage, zero-initialised at load apart from the settings'
// load values; nothing is allocated. Calls into one library must not
// overlap (the library takes no locks).

#include <cstdint>

#include "downlink_build.h"
#include "downlink_codes.h"
#include "fsp/shared/wcdma/wcdma_fsp.h"

namespace fsp::wcdma {

constexpr int32_t kRecordPool = kBuildRecordPool;  // slots found x codes per slot
constexpr int32_t kMaxCodesPerSlot = 16;
constexpr int32_t kLargestCodeOffset = 16384;
constexpr int32_t kSmallestClass = 2;        // spreading factor 4
constexpr int32_t kLargestClass = 9;         // spreading factor 512
constexpr int32_t kClassRows = kLargestClass - kSmallestClass + 1;
constexpr int32_t kCodeNodes = 1024;         // node (1 << class) + code
constexpr int32_t kErgchCodes = 128;         // the class-7 codes

// Bits of the flags setting.
enum : int32_t {
  kFlagSchPartIncluded = 1,
  kFlagOriginOffsetCorrection = 2,
  kFlag16QamDetection = 4,
  kFlagIgnore25us = 8,
};

// Channel states by node.
enum : uint8_t {
  kChannelInactive = 0,
  kChannelActive = 1,
  kChannel16Qam = 2,
  kChannelErgch = 3,
};

// One slot analysed with one scrambling code.
struct DownlinkSlotRecord {
  int32_t slotNumber;         // 0..14 in the frame
  int32_t sschNumber;         // 1..16
  int32_t scramblingCode;     // the code used: primary code plus codeOffset
  int32_t codeOffset;
  double start;               // first chip in the input, samples
  double phaseOffset;         // de-rotation angle at the start, radians
  double phaseStep;           // carrier advance per sample, radians
  double chipAmplitude;
  double codeDomainThreshold; // amplitude T of the code-domain analysis
  double evmPeak, evmRms;     // evmRms < 0: metrics not computed yet
  double magnitudeErrorPeak, magnitudeErrorRms;
  double phaseErrorPeak, phaseErrorMean;  // degrees
  double rho;
  double referencePower;
  double pcdeOfClass, pcdeOfActive;
  int32_t pcdeClass, worstActiveClass, worstClassCode, worstActiveCode;
  double chipsI[kSlotChips], chipsQ[kSlotChips];
  uint8_t codeI[kSlotChips], codeQ[kSlotChips];
  double pschAmplitude, sschAmplitude;
  // Per class c: row c - 2, code by code (2^c codes of 2560 >> c symbols).
  double symbolPower[kClassRows][kSlotChips];
  double symbolAmplitude[kClassRows][kSlotChips];
  double symbolI[kClassRows][kSlotChips], symbolQ[kClassRows][kSlotChips];
  double referenceI[kClassRows][kSlotChips], referenceQ[kClassRows][kSlotChips];
  double originOffsetI[kCodeNodes], originOffsetQ[kCodeNodes];  // node 0: the slot's own
  double nodeAmplitude[kCodeNodes];
  uint8_t channelState[kCodeNodes];
};

struct DownlinkSettings {
  int32_t scramblingCode;           // negative: search
  int32_t scramblingCodeOffset;     // 0..16384
  int32_t codeCount;                // 1..16 (0 at load, treated as 1)
  int32_t codeOffsets[kMaxCodesPerSlot];  // entry 0 always 0
  int32_t flags;
  int32_t pcdeClass;
  double codeDomainThreshold;       // amplitude factor; 0 = automatic (not in Release 99)
  uint8_t ergchMarks[kErgchCodes];
  uint8_t activeChannelMarks[kCodeNodes];
  int32_t activeChannelCount;
};

// Results of the last successful analysis.
struct DownlinkResults {
  double samplingInterval;          // of the last analysis that passed its first check
  double chipPeriod;
  int32_t slotCount;
  int32_t codeCount;
  int32_t codeOffsets[kMaxCodesPerSlot];
  DownlinkSlotRecord* slots[kRecordPool];  // first record of slot t; its other codes follow
};

struct DownlinkAnalysisState {
  DownlinkSettings settings;
  FspSettings fsp;
  DownlinkResults results;
  DownlinkSlotRecord records[kRecordPool];
};

// The library's state, with the settings' load values on first use.
DownlinkAnalysisState& downlinkState();

// Returns the state to its load values (tests only use it on fresh copies).
void resetDownlinkState();

// The code count of the settings (0 counts as 1).
int32_t effectiveCodeCount(const DownlinkSettings& settings);

// The record a slot getter reads for slot index t of the last analysis: the
// record of the slot's code whose offset equals the scrambling code offset
// setting, else the slot's first record. Null for an index outside
// 0 .. slot count - 1 (no slot exists before the first successful analysis).
DownlinkSlotRecord* selectRecord(int32_t slot);

// Marks the quality metrics of every record of the last analysis as not
// computed, so the next metric getter recomputes them.
void markMetricsStale();
inline bool metricsComputed(const DownlinkSlotRecord& record) { return record.evmRms >= 0.0; }

// A class inside 2..9.
inline bool isCodeClass(int32_t codeClass) { return codeClass >= kSmallestClass && codeClass <= kLargestClass; }

}  // namespace fsp::wcdma
