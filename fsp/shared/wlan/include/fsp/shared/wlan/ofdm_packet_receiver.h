#pragma once

// The field processors of the 802.11n OFDM receiver that continue a packet
// after its short training: the long training with the packet-mode
// decision and the packet's phase reference, the HT short and long
// trainings with the MIMO channel estimate, the LTS flatness equaliser, the
// SIGNAL and HT-SIG symbols with their Viterbi decoding and header fields.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "fsp/shared/wlan/conv_decoder.h"
#include "fsp/shared/wlan/ofdm_channel.h"
#include "fsp/shared/wlan/ofdm_receiver.h"

namespace fsp::wlan {

class OfdmPacketReceiver : public OfdmReceiver {
 public:
  static constexpr int32_t kMaxLongTrainings = 5;

  // The phase reference of the packet: where its long training starts
  // (input samples, double guard included), the phase there, the frequency
  // offset (radians per working sample), the long trainings stored so far
  // and the packet format at the long training.
  struct PacketReference {
    double t0 = 0, phi0 = 0, f = 0;
    int32_t format = 0;
  };

  using DecoderFactory = std::function<std::unique_ptr<ConvDecoder>()>;

  OfdmPacketReceiver(OfdmTables& tables, WlanSegmentList& list, const WlanChannelResampler& resampler);

  // --- Long trainings ---
  // Packet mode 0..8 of the long training at time t; the frequency offset of
  // reference (the last short-training period) is removed first.
  int32_t DetectPacketMode(const WlanSegment& reference, double t);
  // The long training after the header's current segment: the receive
  // antenna count, -1 when a segment cannot be created.
  int32_t LongTrainingAt(WlanPacketState& h);
  int32_t HtShortTraining(WlanPacketState& h);
  int32_t HtLongTraining(WlanPacketState& h);
  // The start phase of a field at time s (step 160, or 128 for the HT short
  // training).
  double FieldPhase(double s, int32_t step) const;
  // Antenna a's equaliser from a long-training segment (measured spectrum in
  // shifted order).
  void BuildFlatnessEqualiser(const WlanSegment& lt);

  // --- Data symbols: 1 after a single-stream symbol, the transmit count
  // after a MIMO symbol, 2 after an STBC pair, 0 when the packet cannot go
  // on, -1 when a segment cannot be created ---
  int32_t SingleStreamSymbol(WlanPacketState& h, int32_t streams);
  int32_t MimoDataSymbol(WlanPacketState& h, int32_t streams);
  int32_t StbcDataSymbols(WlanPacketState& h);

  // --- SIGNAL and HT-SIG ---
  int32_t SignalSymbol(WlanPacketState& h);
  // 24 bits from the decision bytes at the block offset: 0, or -1 when the
  // decoder cannot be created.
  int32_t DecodeSignalBits(const int8_t* bytes, uint8_t* bits);
  int32_t DecodeLegacySignal(const int8_t* bytes, WlanPacketState& h);
  int32_t HtSignalBits(WlanPacketState& h, const int8_t* bytes, uint8_t* bits);
  int32_t DecodeHtSig1(const int8_t* bytes, WlanPacketState& h);
  int32_t DecodeHtSig2(const int8_t* bytes, WlanPacketState& h);
  // Writes the header's fields into g and the segments of the same field
  // after it, up to the first data symbol.
  void SpreadSignalFields(WlanSegment* g, const WlanPacketState& h) const;
  // Data bits per symbol (N_DBPS) of a legacy data signal type, 0 for a
  // type outside 16..23.
  static int32_t DataBitsPerSymbol(int32_t dataType);
  // The decoder's creation (a test replaces it); the decoder is made again
  // on its next use.
  void SetDecoderFactory(DecoderFactory factory) {
    decoderFactory_ = std::move(factory);
    decoder_.reset();
  }

  const PacketReference& Reference() const { return reference_; }
  int32_t LongTrainingCount() const { return packetLongTrainings_; }
  WlanSegment* StoredLongTraining(int32_t a, int32_t i) const { return longTrainings_[size_t(a)][size_t(i)]; }
  const OfdmChannelEstimate& Channel(int32_t a) const { return channel_[size_t(a)]; }

 protected:
  int32_t LongTraining(WlanPacketState& h) override { return LongTrainingAt(h); }
  int32_t NextSymbol(double chainStart, int32_t end, WlanPacketState& h) override;

 private:
  // A training segment of antenna a (type, counts, place and phase).
  WlanSegment* CreateTraining(int32_t type, double start, int32_t M, double phase, const WlanPacketState& h,
                              int32_t mode, int32_t a);
  void EstimateChannel(WlanPacketState& h);
  // A training field's operations (T samples, G of guard); the common phase
  // only when asked.
  void ProcessTraining(WlanSegment& g, int32_t T, int32_t G, bool commonPhase);
  // The HT-SIG bits; the header as it was when the decoder cannot be made.
  int32_t HtSignalBitsOrKeep(WlanPacketState& h, const int8_t* bytes, uint8_t* bits);
  // A data symbol in shifted order: the common phase of its pilots removed
  // (returned), impulsive tones clipped, decisions made.
  double TrackAndDecide(WlanSegment& g);
  WlanSegment* CreateDataSegment(const WlanPacketState& h, double start, int32_t T);
  // The inverse transform of a spectrum (shifted order) after G samples,
  // with its cyclic prefix.
  static void WriteSymbolTime(const OfdmSpectrum& shifted, int32_t G, double* I, double* Q);

  PacketReference reference_{};
  std::array<std::array<WlanSegment*, kMaxLongTrainings>, kMaxAntennas> longTrainings_{};
  std::array<OfdmChannelEstimate, kMaxAntennas> channel_{};
  WlanSegment context_{};
  std::array<double, 128> contextI_{}, contextQ_{}, contextIdealI_{}, contextIdealQ_{};
  std::array<double, 320> contextTimeI_{}, contextTimeQ_{}, contextIdealTimeI_{}, contextIdealTimeQ_{};
  std::array<double, 256> modeI_{}, modeQ_{};
  DecoderFactory decoderFactory_;
  std::unique_ptr<ConvDecoder> decoder_;
};

}  // namespace fsp::wlan
