#pragma once

// The analysis behind s11Analyze of the 802.11a/b/g library: one receive
// channel, conditioned in place (the I/Q offset taken outside the bursts,
// the correction table and, for the DSSS/CCK/PBCC receiver, the 24 MHz
// "nyquist" input filter; the OFDM receiver reads a copy without it), the
// rate quantities of the record, the burst mask and the
// block loop that interpolates each block into the static work buffers and
// hands it to the block search: the DSSS/CCK/PBCC receiver and the 20 MHz
// OFDM receiver (fsp/shared/wlan). A record runs in one call, or in several
// ("partial"), one block per call.

#include <cstdint>
#include <vector>

#include "fsp/shared/wlan/block_search.h"
#include "fsp/shared/wlan/burst_mask.h"
#include "fsp/shared/wlan/channel_resampler.h"
#include "fsp/shared/wlan/dsss_receiver.h"
#include "fsp/shared/wlan/dsss_tables.h"
#include "fsp/shared/wlan/measurement_list.h"
#include "fsp/shared/wlan/ofdm20_receiver.h"
#include "fsp/shared/wlan/segment_list.h"
#include "g_state.h"

namespace fsp::s11g {

// The rate quantities of one analysis; f = 1 / (Ts x rate ratio).
struct GRates {
  double samplesPerChip;     // f / 11 MHz
  double samplesPer16_5MHz;  // f / 16.5 MHz
  double samplesPer20MHz;    // f / 20 MHz
  double chipPeriod;         // seconds
  int32_t wholeSamplesPerChip;
  int32_t tailReserve;       // samples
  int32_t minimumBurstRun;   // samples
  int32_t interpolation;     // L, at most 16
};

// The rate quantities for a sampling interval, rate ratio and standard type
// (whether the receivers can work at that rate is SamplingRateSuffices).
GRates DeriveRates(double samplingInterval, double rateRatio, int32_t standardType);

// The receivers the block search hands over to: the 802.11b preamble
// searches, header and payloads, and the 20 MHz OFDM receiver.
class GReceiverSet : public fsp::wlan::DsssHandOver {
 public:
  GReceiverSet(fsp::wlan::Ofdm20Receiver& ofdm, fsp::wlan::DsssReceiver& dsss) : DsssHandOver(dsss), ofdm_(ofdm) {}
  int32_t SearchOfdmPreamble(fsp::wlan::WlanBlockSearch& search) override;
  int32_t RunOfdmChain(int32_t start, int32_t end, bool last, fsp::wlan::WlanPacketState& state) override;
  void ClearOfdmPacket() override { ofdm_.SetPacket(nullptr); }

 private:
  fsp::wlan::Ofdm20Receiver& ofdm_;
};

class GAnalysis {
 public:
  static constexpr int32_t kGuard = 256;
  static constexpr int32_t kMaxInterpolation = 16;
  static constexpr int32_t kSplitBlock = 16384;
  static constexpr int32_t kLongestBlock = 32768;
  static constexpr int32_t kFewestPoints = 1024;

  explicit GAnalysis(GState& state);

  // Once: the conditioner, the OFDM and DSSS tables and the signal-type
  // mask; -1 with "Initialize error" when no conditioner can be taken.
  int32_t Initialize();
  int32_t Conditioner() const { return conditioner_; }

  // s11Analyze: 1 finished (or ended with partial < 0), 0 more to do
  // (partial only), -1 failure.
  int32_t Run(double* i, double* q, int32_t n, int32_t partial);

  // After a result file was loaded into the effective settings: the rate
  // quantities and the raw data count; no analysis in progress.
  void RestoreLoadedResult();
  // No result: the effective settings are the requested ones, the raw data
  // count 0, no segments listed, no analysis in progress.
  void ClearResult();

  const GRates& Rates() const { return rates_; }
  int32_t RawDataCount() const { return rawDataCount_; }
  fsp::wlan::WlanSegmentList& Segments() { return list_; }
  fsp::wlan::WlanMeasurementList& Measurements() { return measurements_; }
  const fsp::wlan::WlanMeasurementList& Measurements() const { return measurements_; }
  fsp::wlan::Ofdm20Receiver& Ofdm() { return ofdm_; }
  // The measurement list as the selection gives it: rebuilt when forced or
  // when the signal types changed, else the area refreshed.
  void UpdateMeasurementList(bool force);
  fsp::wlan::WlanMeasurementView View() const;

 private:
  int32_t Fail(const char* message);
  int32_t Start(double* i, double* q, int32_t n);
  // The block [position, position + length) with its guards, interpolated
  // for both receivers (one interpolation when they read the same record).
  bool InterpolateBlock(int32_t position, int32_t length);
  bool InterpolateInto(double* i, double* q, int32_t position, int32_t length, double* outI, double* outQ,
                       fsp::wlan::WlanChannelResampler& resampler);
  int32_t SearchBlock(int32_t position, int32_t length, bool tooLong);

  GState& state_;
  bool initialised_ = false;
  bool continuing_ = false;
  int32_t conditioner_ = -1;
  GRates rates_{};
  int32_t n_ = 0, rawDataCount_ = 0;
  int32_t position_ = 0, analysisEnd_ = 0, blockEnd_ = 0;
  bool tooLong_ = false;
  double* callerI_ = nullptr;
  double* callerQ_ = nullptr;
  // What the OFDM receiver reads: the caller's arrays, or the record
  // without the input filter when the DSSS receiver reads it filtered.
  double* ofdmI_ = nullptr;
  double* ofdmQ_ = nullptr;
  std::vector<double> unfilteredI_, unfilteredQ_;

  fsp::wlan::WlanReceivers noReceivers_;
  fsp::wlan::WlanSegmentList list_;
  fsp::wlan::WlanBlockSearch search_;
  fsp::wlan::WlanBurstMask mask_{};
  fsp::wlan::WlanChannelResampler resampler_;
  fsp::wlan::WlanChannelResampler ofdmResampler_;
  fsp::wlan::WlanMeasurementList measurements_;
  fsp::wlan::Ofdm20Receiver ofdm_{list_, ofdmResampler_};
  fsp::wlan::DsssTables dsssTables_;
  fsp::wlan::DsssReceiver dsss_{dsssTables_, list_, resampler_};
  GReceiverSet receivers_{ofdm_, dsss_};
};

}  // namespace fsp::s11g
