#pragma once

// The 802.11b receiver (DSSS 1 and 2 Mbit/s, CCK, PBCC) on receive channel
// 0: the long and short preamble searches over the spans of a block, the
// preamble and header segments and the header fields, the symbol timing and
// carrier phase every segment goes through (with the phase carried on from
// the segment before), and the payload demodulators that cut a payload into
// segments and process them: measured and ideal symbols and chips,
// decisions (code bytes) and origin offset.
//
// Times are input samples; spc is the input samples per chip. A segment's
// phase is its carrier phase at its start and its phaseIncrement the phase
// step per time-base unit (a chip, or 2/3 chip for PBCC at 33 Mbit/s).

#include <complex>
#include <cstdint>
#include <vector>

#include "fsp/shared/wlan/block_search.h"
#include "fsp/shared/wlan/channel_resampler.h"
#include "fsp/shared/wlan/dsss_tables.h"
#include "fsp/shared/wlan/segment.h"
#include "fsp/shared/wlan/segment_list.h"

namespace fsp::wlan {

class DsssReceiver {
 public:
  DsssReceiver(const DsssTables& tables, WlanSegmentList& list, const WlanChannelResampler& resampler)
      : tables_(tables), list_(list), resampler_(resampler) {}

  // At each analysis start: the chip time; no current header, the
  // reference I/Q at 45 degrees, no symbol count, the PBCC table of an
  // uncovered symbol.
  void SetChipTime(double spc);
  double SamplesPerChip() const { return spc_; }

  // --- Preamble search and header ---
  // The preambles found in the spans of the search range (each gives its
  // preamble and header segments), or -1 when a segment cannot be made.
  int32_t LongPreambleSearch(WlanBlockSearch& search);
  int32_t ShortPreambleSearch(WlanBlockSearch& search);
  // S pattern bits, H header bits, preamble type 1 or 2.
  int32_t PreambleSearch(WlanBlockSearch& search, const uint8_t* pattern, int32_t type, int32_t S, int32_t H);
  // The header segment directly after a preamble segment (type 5 with 48
  // symbols after a long one, 6 with 24 after a short one), or null.
  WlanSegment* HeaderAfter(const WlanSegment& preamble);
  // SIGNAL, SERVICE, LENGTH and CRC of a header segment into the state.
  void DecodeHeader(const WlanSegment& header, WlanPacketState& state) const;
  // The header the payload follows; its last measured symbol becomes the reference I/Q.
  void SetCurrentHeader(const WlanSegment* header);
  const WlanSegment* CurrentHeader() const { return header_; }
  std::complex<double> Reference() const { return reference_; }
  int32_t SymbolCounter() const { return counter_; }

  // --- Segment makers: a processed segment, or null ---
  WlanSegment* MakeDsssSegment(double start, int32_t type, int32_t k);
  WlanSegment* MakeCckSegment(double start, int32_t type, int32_t k);
  WlanSegment* MakePbccSegment(double start, int32_t type, int32_t k);

  // --- Timing and phase ---
  // Start (within +-7/16 of a time base), phase and phase step of the
  // segment over count points at its time base.
  void EstimateTiming(WlanSegment& s, int32_t order, int32_t count);
  // Turns the resampled points whose cover bit (from the symbol counter on)
  // is 1 by a quarter turn: 5.5 Mbit/s PBCC symbols onto one diagonal.
  void UncoverPbccBpsk(int32_t count);
  // Turns the segment's phase by the multiple of the modulation's phase
  // step that brings it nearest to the phase line of the segment before it,
  // when that one ends at most one chip before it.
  void KeepPhaseContinuity(WlanSegment& s, int32_t order) const;
  // The mean distance of the normalised point-to-point steps from 1 (after
  // removing the modulation's phase steps).
  double TimingMetric(const double* i, const double* q, int32_t n, int32_t order) const;
  // The unwrapped carrier phase of each point (modulation steps removed).
  static void PhaseSequence(const double* i, const double* q, int32_t n, int32_t order, double* phi);

  // --- Payloads: the position where they stopped, the span end, or -1 ---
  int32_t DsssPayload(int32_t start, int32_t end, WlanPacketState& state, bool last);
  int32_t CckPayload(int32_t start, int32_t end, WlanPacketState& state, bool last);
  int32_t PbccPayload(int32_t start, int32_t end, WlanPacketState& state, bool last);
  using Maker = WlanSegment* (DsssReceiver::*)(double start, int32_t type, int32_t k);
  int32_t PayloadSegments(int32_t start, int32_t end, WlanPacketState& state, bool last, double symbolTime,
                          int32_t S, Maker maker);

  // The start of the strongest Barker correlation within one symbol from start.
  double BarkerPeakStart(double start, double end);
  // The PBCC burst's start and end by the power of its points.
  void TrimPbccByPower(double symbolTime, double& start, double& end);

 private:
  void Reserve(int32_t n);
  // Resamples n points of channel 0 at t with the given step into the work
  // buffers and derotates them by phase + k x slope.
  void Derotated(double t, double step, int32_t n, double phase, double slope);
  void ProcessDsss(WlanSegment& s, int32_t k, int32_t order);
  void ProcessCck(WlanSegment& s, int32_t k);
  void ProcessPbcc(WlanSegment& s, int32_t k, int32_t order);

  const DsssTables& tables_;
  WlanSegmentList& list_;
  const WlanChannelResampler& resampler_;
  double spc_ = 0;
  double pbcc33_ = 0;  // 2/3 of a chip
  const WlanSegment* header_ = nullptr;
  std::complex<double> reference_{0.7071067811865476, 0.7071067811865476};
  int32_t counter_ = -1;
  bool lastCover_ = false;
  std::vector<double> wi_, wq_, phi_;
  std::vector<double> searchI_, searchQ_;  // correlations of the preamble search
  std::vector<uint64_t> packed_;  // the preamble search's differential bits, 22 streams
};

// The block search's 802.11b hand-over points on one receiver.
class DsssHandOver : public WlanReceivers {
 public:
  explicit DsssHandOver(DsssReceiver& dsss) : dsss_(dsss) {}
  int32_t SearchDsssPreamble(WlanBlockSearch& search, int32_t patternBits, int32_t) override {
    return patternBits == DsssTables::kLongPatternBits ? dsss_.LongPreambleSearch(search)
                                                       : dsss_.ShortPreambleSearch(search);
  }
  int32_t DemodulateDsss(int32_t start, int32_t end, bool last, WlanPacketState& state) override {
    return dsss_.DsssPayload(start, end, state, last);
  }
  int32_t DemodulateCck(int32_t start, int32_t end, bool last, WlanPacketState& state) override {
    return dsss_.CckPayload(start, end, state, last);
  }
  int32_t DemodulatePbcc(int32_t start, int32_t end, bool last, WlanPacketState& state) override {
    return dsss_.PbccPayload(start, end, state, last);
  }
  void DecodeDsssHeader(const WlanSegment& header, WlanPacketState& state) override {
    dsss_.DecodeHeader(header, state);
  }
  void SetDsssHeader(const WlanSegment& header) override { dsss_.SetCurrentHeader(&header); }

 private:
  DsssReceiver& dsss_;
};

}  // namespace fsp::wlan
