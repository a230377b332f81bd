#pragma once

// The 1xEV-DO analysis state: the settings, the values of the last
// analysis and its half-slot records, the analysis call's common steps and
// the getters' checks and scalar results. One object per loaded library
// (static storage); calls must not overlap.

#include <cstdint>
#include <memory>

#include "analysis_limits.h"
#include "channel_types.h"
#include "forward_pilot_to_code.h"
#include "forward_pn_table.h"
#include "fsp/shared/cdma/trace_log.h"
#include "half_slot.h"

namespace qvfsp1xevdo {

struct EvDoSettings {
  int32_t deviceMode = int32_t(Link::Forward);
  int32_t iqSwap = 0;     // 0: the input's Q array is the I component and I the Q component
  int32_t pnOffset = -1;  // -1 not given, else 0 .. 511 (units of 64 chips)
  double activeChannelThreshold = 0.0019952623149688794;  // 10^(-27/10), linear
  uint64_t longCodeMaskI = 0;
  uint64_t longCodeMaskQ = 0;
  bool scramblingStale = true;  // the reverse-link scrambling table needs rebuilding
};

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
  int32_t halfSlots = 0;      // 0 .. 6
};

// The filtered, P-fold interpolated record in the analysis's I and Q roles.
struct InterpolatedRecord {
  const double* i;
  const double* q;
  int32_t samples;  // analysed samples times P
};

class EvDoAnalysis {
 public:
  // --- Settings (0, or -1 with nothing changed) ---
  int32_t SetLongCodeMask(uint32_t ui1, uint32_t ui2, uint32_t uq1, uint32_t uq2);
  int32_t SetDeviceMode(int32_t mode);
  int32_t SetIQSwap(int32_t n);
  int32_t SetPNOffset(int32_t n);
  int32_t SetActiveChannelThreshold(double thresholdDb);

  // The analysis call: the number of analysed half slots (0 .. 6) or -1.
  // Filters the caller's arrays in place (the conditioning layer's block
  // filter with correction, filters and write-back) and leaves the P-fold
  // interpolated record in the library's buffers for the link analysis.
  // Writes the analysis's own trace line.
  int32_t Analyze(double* iData, double* qData, int32_t nData, int32_t firstPos, int32_t triggerPos,
                  double timeStamp, const fsp::cdma::TraceLog& trace);

  // --- Scalar getters (0, or -1 with nothing written) ---
  int32_t ChipOffset(int32_t halfSlot, double* chipOffset) const;
  int32_t FrequencyError(int32_t halfSlot, double* freqError) const;
  int32_t PhaseOffset(int32_t halfSlot, double* phaseOffset) const;
  int32_t ChipAmplitude(int32_t halfSlot, double* amp) const;
  // Writes 0 whenever it gives -1.
  int32_t Tau(int32_t halfSlot, double delayCorrectionNs, double* tau) const;

  // Pilot-to-code timing (seconds) and phase (radians) of a type and code:
  // 0, or -1 with nothing written. Measures the half slot's pilot first
  // when the last query was for another half slot.
  int32_t PilotToCode(int32_t halfSlot, int32_t type, int32_t ch, double* timeRef, double* phaseRef);

  // The record a channel getter reads, or null when the half slot, the
  // type on the current link or the code number is refused.
  const HalfSlotRecord* ChannelRecord(ChannelGetter getter, int32_t halfSlot, int32_t type, int32_t ch) const;
  // The record of a valid half-slot number, or null.
  const HalfSlotRecord* Record(int32_t halfSlot) const;

  const EvDoSettings& settings() const { return settings_; }
  // The reverse link's scrambling table (null before the first reverse-link analysis).
  const ChipSignTable* scrambling() const { return scrambling_.get(); }
  const AnalysisValues& last() const { return last_; }
  Link link() const { return Link(settings_.deviceMode); }

  // The state at load.
  void Reset();

 private:
  friend class EvDoAnalysisTestAccess;  // the tests' way to results without a link analysis

  EvDoSettings settings_;
  AnalysisValues last_;
  HalfSlotRecord records_[kMaxHalfSlots];
  int32_t rememberedPn_ = -1;  // carried from one analysis to the next
  InterpolatedRecord interpolated_{};  // of the last analysis
  std::unique_ptr<ChipSignTable> scrambling_;  // the reverse link's, built from the masks
  int32_t scramblingBuilds_ = 0;
  PilotReference pilotReference_;      // of the last pilot-to-code query
};

}  // namespace qvfsp1xevdo
