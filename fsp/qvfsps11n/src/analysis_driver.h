#pragma once

// The analysis driver behind s11Analyze, s11MimoAnalyze and s11AnalyzeMimo:
// conditions the caller's records of one to four receive channels in place
// (correction table, optional I/Q offset removal, optional frequency shift
// of the debug setup file), derives the rate quantities from the sampling
// interval, and walks the record block by block, interpolating each block
// into the work buffers for the searches (search_stages.h). A record runs
// in one call, or in several ("partial") that each return after a block
// that added a segment or after 101 blocks.

#include <array>
#include <cstdint>

#include "fsp/shared/wlan/channel_conditioner.h"
#include "search_stages.h"
#include "wlan_state.h"

namespace fsp::s11n {

// The rate quantities of one analysis; f = 1 / (RateRatio x Ts).
struct WlanDerivedRates {
  double samplesPerChip;          // f / 11 MHz
  double samplesPer16_5MHz;       // f / 16.5 MHz
  double samplesPer40MHz;         // f / 40 MHz
  double chipPeriod;              // seconds
  int32_t wholeSamplesPerChip;
  int32_t tailReserve;            // samples
  double antennaTimeStep;         // samples
  double timeTolerance;           // seconds
  int32_t minimumBurstRun;        // samples
  int32_t interpolation;          // L, at most 16
};

class AnalysisDriver {
 public:
  static constexpr int32_t kMaxChannels = fsp::wlan::kConditionerCount;
  static constexpr const char* kSetupFile = "C:\\temp\\s11n_setup.txt";

  AnalysisDriver(WlanState& state, WlanSearchStages& stages) : state_(state), stages_(stages) {}

  // s11Initialize: once per library (later calls 0 at once): the selection
  // masks and delay-profile resolution, the four conditioners, the reference
  // tables. -1 with "Initialize error" when a conditioner cannot be taken.
  int32_t Initialize();
  // s11ReadSetupFile: the debug setup values from kSetupFile; -1 when the
  // file cannot be opened (nothing changes).
  int32_t ReadSetupFile();
  // s11DeriveRates: the rate quantities from the effective settings; -1 with
  // "Sampling rate is too low" below 1 sample per chip, or below 0.5 samples
  // per 40 MHz period for a standard type other than 'b'.
  int32_t DeriveRates();
  // s11RunAnalysis: 1 finished (or ended with partial < 0), 0 more to do
  // (partial only), -1 failure with a message; -1 without one for rxn
  // outside 1 .. 4 or missing arrays, before any array is touched.
  int32_t Run(double* const* ipp, double* const* qpp, int32_t n, int32_t txn, int32_t rxn, int32_t partial);

  // After a result file was loaded into the effective settings: the rate
  // quantities (failure ignored), the guard (plus the trigger difference
  // with more than one receive channel), the raw data count and the work
  // buffers of the loaded channel count and length; no analysis in progress.
  void RestoreLoadedResult();
  // No result: the effective settings are the requested ones, the raw data
  // count 0, no analysis in progress.
  void ClearResult();

  // The conditioner of receive channel c (creation order).
  int32_t Conditioner(int32_t channel) const { return conditioners_[size_t(channel)]; }

  // For the searches.
  const WlanState& State() const { return state_; }
  const WlanDerivedRates& Rates() const { return rates_; }
  int32_t Guard() const { return guard_; }
  int32_t RawDataCount() const { return rawDataCount_; }
  int32_t ReceiveChannels() const { return rxn_; }
  int32_t TransmitStreams() const { return txn_; }
  int32_t SampleCount() const { return n_; }
  const double* CallerI(int32_t channel) const { return callerI_[size_t(channel)]; }
  const double* CallerQ(int32_t channel) const { return callerQ_[size_t(channel)]; }
  // The working arrays of a channel: interpolated by L (L guard samples into
  // the work buffers), or the caller's arrays when L is 1 or less.
  const double* WorkingI(int32_t channel) const { return workingI_[size_t(channel)]; }
  const double* WorkingQ(int32_t channel) const { return workingQ_[size_t(channel)]; }
  // The indices of the working arrays that may be read: first (below 0
  // within the guard before the block) up to end, exclusive.
  int64_t WorkingFirst() const { return workingFirst_; }
  int64_t WorkingEnd() const { return workingEnd_; }
  double* Buffer40I() const { return buffer40I_; }
  double* Buffer40Q() const { return buffer40Q_; }
  bool Continuing() const { return continuing_; }
  // The block being searched: its first input sample and its length.
  int32_t BlockPosition() const { return blockPosition_; }
  int32_t BlockLength() const { return blockLength_; }

  // The debug setup values.
  double FrequencyOffset() const { return frequencyOffset_; }
  double SetupRateRatio() const { return rateRatio_; }

 private:
  int32_t Fail(const char* message);
  int32_t Start(double* const* ipp, double* const* qpp, int32_t n, int32_t txn, int32_t rxn);
  void ConditionChannel(int32_t channel);
  int32_t AllocateWorkBuffers();
  // Work buffers of workLength_ doubles for rxn_ channels and the 40 MHz buffers.
  int32_t TakeWorkBuffers();
  bool InterpolateBlock(int32_t position, int32_t length);

  WlanState& state_;
  WlanSearchStages& stages_;
  bool initialised_ = false;
  bool continuing_ = false;
  std::array<int32_t, kMaxChannels> conditioners_{};

  double frequencyOffset_ = 0.0;  // Hz
  double rateRatio_ = 1.0;
  WlanDerivedRates rates_{};

  int32_t n_ = 0, rxn_ = 0, txn_ = 0;
  int32_t guard_ = 0, rawDataCount_ = 0;
  int32_t position_ = 0, analysisEnd_ = 0, blockEnd_ = 0;
  int32_t blockPosition_ = 0, blockLength_ = 0;
  bool tooLong_ = false;
  bool alignBlock_ = false;  // the block waits for the channel alignment
  int64_t workLength_ = 0;  // doubles per work buffer
  std::array<double*, kMaxChannels> callerI_{}, callerQ_{};
  std::array<double*, kMaxChannels> workI_{}, workQ_{};
  std::array<const double*, kMaxChannels> workingI_{}, workingQ_{};
  int64_t workingFirst_ = 0, workingEnd_ = 0;
  double* buffer40I_ = nullptr;
  double* buffer40Q_ = nullptr;
};

}  // namespace fsp::s11n
