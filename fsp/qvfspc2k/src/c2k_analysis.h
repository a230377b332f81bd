#pragma once

// The cdma2000 analysis state: the settings, the values of the last
// analysis and its PCG records, the analysis call's common steps and the
// getters' scalar results. One object per loaded library (static storage);
// calls must not overlap.

#include <cstdint>

#include "c2k_settings.h"
#include "fsp/shared/cdma/trace_log.h"
#include "pcg_record.h"

namespace qvfspc2k {

// What one analysis used and found.
struct AnalysisValues {
  double samplingInterval = 0;  // dt, seconds
  double chipPeriod = 0;        // T, seconds
  int32_t firstPos = 0;
  int32_t triggerPos = -1;
  double timeStamp = 0;
  double samplesPerChip = 0;  // d = T / dt
  int32_t analysedSamples = 0;
  int32_t interpolation = 0;  // P
  int32_t pcgs = 0;           // 0 .. 4
  bool swapped = true;        // the I/Q swap setting was 0: Q array in the I role
};

// The filtered, P-fold interpolated record in the analysis's I and Q roles.
struct InterpolatedRecord {
  const double* i;
  const double* q;
  int32_t samples;     // analysed samples times P
  int32_t phases;      // P
};

class C2kAnalysis {
 public:
  // --- Settings (0, or -1 with nothing changed) ---
  int32_t SetDeviceMode(int32_t mode);
  int32_t SetIQSwap(int32_t n);
  int32_t SetPNOffset(int32_t pnOffset);
  int32_t SetActiveChannelThreshold(double thresholdDb);

  // The analysis call: the number of analysed PCGs (0 .. 4) or -1. Filters
  // the caller's arrays in place and leaves the P-fold interpolated record
  // in the library's buffers for the link analysis. Writes the analysis's
  // own trace line.
  int32_t Analyze(double* iData, double* qData, int32_t nData, int32_t firstPos, int32_t triggerPos,
                  double timeStamp, const fsp::cdma::TraceLog& trace);

  // --- Scalar getters (0, or -1 with nothing written) ---
  int32_t ChipOffset(int32_t pcg, double* chipOffset) const;
  int32_t FrequencyError(int32_t pcg, double* freqError) const;
  int32_t PhaseOffset(int32_t pcg, double* phaseOffset) const;
  int32_t ChipAmplitude(int32_t pcg, double* amp) const;
  // Writes 0 whenever it gives -1.
  int32_t Tau(int32_t pcg, double delayCorrectionNs, double* tau) const;
  // Valid flag, PN index, PN offset (forward link; else 0).
  int32_t SlotInfo(int32_t pcg, int32_t* info) const;

  // The record of a valid PCG number, or null.
  const PcgRecord* Record(int32_t pcg) const;
  PcgRecord* MutableRecord(int32_t pcg);

  const C2kSettings& settings() const { return settings_; }
  const AnalysisValues& last() const { return last_; }
  // The last analysis's interpolated record, in the roles it was analysed in.
  InterpolatedRecord interpolated() const;

  // The state at load.
  void Reset();

 private:
  friend class C2kAnalysisTestAccess;  // the tests' way to results without a link analysis

  C2kSettings settings_;
  AnalysisValues last_;
  PcgRecord records_[kMaxPcgs];
};

}  // namespace qvfspc2k
