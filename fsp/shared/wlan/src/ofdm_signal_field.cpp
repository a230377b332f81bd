// The SIGNAL and HT-SIG symbols: the segments, the mixed-mode test (QBPSK
// HT-SIG or a BPSK data symbol after the legacy SIGNAL), the deinterleaving
// and Viterbi decoding of the 48 coded bits and the header fields read from
// the 24 decoded bits.

#include <algorithm>
#include <cmath>

#include "fsp/shared/wlan/ofdm_packet_receiver.h"
#include "fsp/shared/wlan/segment_list.h"

namespace fsp::wlan {

namespace {

// Coded bit j of a SIGNAL symbol sits at this position relative to
// subcarrier -32 (the 802.11a interleaver of 48 coded bits on BPSK).
constexpr int32_t kDeinterleave[48] = {6,  9,  13, 16, 19, 22, 26, 29, 33, 36, 40, 43, 46, 49, 52, 56,
                                       7,  10, 14, 17, 20, 23, 27, 30, 34, 37, 41, 44, 47, 50, 54, 57,
                                       8,  12, 15, 18, 21, 24, 28, 31, 35, 38, 42, 45, 48, 51, 55, 58};

// Rate K = 7, generators 171 and 133 octal with their taps in reversed order.
constexpr int32_t kGenerators[2] = {79, 109};
// Equals the 24 decoded bits of one symbol.
constexpr int32_t kPathLength = 24;

// The table is searched by rate when decoding the header and by type when asking for bits per
// symbol.
struct RateRow {
  int32_t type, rate, dataBits;
};
// RATE value (R1 least significant) -> data signal type, N_DBPS.
constexpr RateRow kRates[8] = {{16, 11, 24}, {17, 15, 36}, {18, 10, 48},  {19, 14, 72},
                               {20, 9, 96},  {21, 13, 144}, {22, 8, 192}, {23, 12, 216}};

// The first bit is the least significant: 1, 1, 0, 1 gives 11.
int32_t BitsToInt(const uint8_t* bits, int32_t n) {
  int32_t v = 0;
  for (int32_t i = 0; i < n; ++i) v |= int32_t(bits[i] & 1) << i;
  return v;
}

// First bin of the 64-bin block that holds the 20 MHz channel, in shifted order. Mode 0 gives 32,
// so the first coded bit, at 6, is read from bin 38, which is 26 below the centre.
int32_t BlockOffset(int32_t mode) {
  if (mode == 0 || mode == 4) return 32;
  if (mode == 2 || mode == 7) return 64;
  return 0;
}

// Relies on the data types being numbered without gaps.
constexpr bool IsDataType(int32_t t) { return t >= kOfdmData6M && t <= kOfdmData54M; }

}  // namespace

int32_t OfdmPacketReceiver::DataBitsPerSymbol(int32_t dataType) {
  for (const RateRow& r : kRates)
    if (r.type == dataType) return r.dataBits;
  return 0;
}

// The decoder is created on first use and kept; if creation fails, the next call tries again. The
// input must be in shifted order and start at the channel's block.
int32_t OfdmPacketReceiver::DecodeSignalBits(const int8_t* bytes, uint8_t* bits) {
  if (decoder_ == nullptr) {
    decoder_ = decoderFactory_ ? decoderFactory_() : ConvDecoder::Create(7, 1, 2, kGenerators, kPathLength);
    if (decoder_ == nullptr) return -1;
  }
  uint8_t words[24];
  // Each word packs two coded bits, the first one high. Only the lowest bit of a decision counts,
  // so a bin without a decision reads as 1.
  for (size_t j = 0; j < 24; ++j)
    words[j] = uint8_t(2 * (bytes[kDeinterleave[2 * j]] & 1) + (bytes[kDeinterleave[2 * j + 1]] & 1));
  decoder_->SetState(0);
  return decoder_->Decode(words, bits, 24) == 0 ? 0 : -1;
}

// Resets the header fields first, so a failed decode or an unknown rate leaves the length at -1
// and the previous data type in force.
int32_t OfdmPacketReceiver::DecodeLegacySignal(const int8_t* bytes, WlanPacketState& h) {
  h.mcs = -1;
  h.lengthField = h.remainingSymbols = -1;
  h.giLength = 32;
  h.expectedType = h.fallbackType;
  if (h.autoDetect == 0) {
    // The default modulation type carries the data.
    if (IsDataType(h.fallbackType)) h.ofdmDataType = h.fallbackType;
    return h.ofdmDataType;
  }
  uint8_t bits[24];
  if (DecodeSignalBits(bytes + BlockOffset(h.packetMode), bits) != 0) return h.ofdmDataType;
  const int32_t rate = BitsToInt(bits, 4);
  // Bit 4, between rate and length, is not used. A length of 100 at 24 bits per symbol needs 16 +
  // 800 + 6 = 822 bits, which rounds up to 35 symbols.
  const int32_t length = BitsToInt(bits + 5, 12);
  for (const RateRow& r : kRates) {
    if (r.rate != rate) continue;
    // SERVICE (16 bits), the PSDU and the tail (6 bits) in whole symbols.
    h.lengthField = h.remainingSymbols = (16 + 8 * length + 6 + r.dataBits - 1) / r.dataBits;
    h.ofdmDataType = r.type;
  }
  return h.ofdmDataType;
}

// Moves a legacy packet mode to its HT counterpart before choosing the block; modes that are
// already HT stay as they are.
int32_t OfdmPacketReceiver::HtSignalBits(WlanPacketState& h, const int8_t* bytes, uint8_t* bits) {
  static constexpr int32_t kHtMode[4] = {4, 6, 7, 8};
  if (h.packetMode >= 0 && h.packetMode <= 3) h.packetMode = kHtMode[h.packetMode];
  const int32_t offset = h.packetMode == 7 ? 64 : h.packetMode == 4 ? 32 : 0;
  return DecodeSignalBits(bytes + offset, bits);
}

// The mode changes before decoding can fail, so the whole state is copied and put back on failure.
int32_t OfdmPacketReceiver::HtSignalBitsOrKeep(WlanPacketState& h, const int8_t* bytes, uint8_t* bits) {
  const WlanPacketState before = h;
  if (HtSignalBits(h, bytes, bits) == 0) return 0;
  h = before;
  return -1;
}

// Reads the MCS and bandwidth and derives the stream count and pilot rows. MCS 13 gives index 1:
// two streams, row base 1 and two expected long trainings, or three in packet format 1.
int32_t OfdmPacketReceiver::DecodeHtSig1(const int8_t* bytes, WlanPacketState& h) {
  uint8_t bits[24];
  if (HtSignalBitsOrKeep(h, bytes, bits) != 0) return -1;
  h.mcs = BitsToInt(bits, 7);
  if (h.mcs == 32) h.packetMode = 6;
  // Stream counts 1 to 4 own 1, 2, 3 and 4 consecutive pilot rows, so their bases are running sums
  // and the last row is 9.
  static constexpr int32_t kRowBase[4] = {0, 1, 3, 6};
  // The modulo brings MCS 32 back to a single stream.
  const int32_t index = (h.mcs / 8) % 4;
  h.spatialStreams = h.expectedLongTrainings = index + 1;
  SetPilotRowBase(kRowBase[index]);
  if (h.packetFormat == 1) ++h.expectedLongTrainings;
  if (bits[7] & 1) h.packetMode = 5;
  h.lengthField = h.remainingSymbols = -1;
  return 0;
}

// Must follow DecodeHtSig1, as it adds to the long training count and reads the MCS set there.
int32_t OfdmPacketReceiver::DecodeHtSig2(const int8_t* bytes, WlanPacketState& h) {
  uint8_t bits[24];
  if (HtSignalBitsOrKeep(h, bytes, bits) != 0) return -1;
  h.stbc = BitsToInt(bits + 4, 2);
  // STBC and the two bits from bit 8 each add trainings: 2 + 1 + 0 expects 3. The sum is capped.
  h.expectedLongTrainings = std::min(h.expectedLongTrainings + h.stbc + BitsToInt(bits + 8, 2), kMaxLongTrainings);
  h.giLength = (bits[7] & 1) ? 16 : 32;
  if (h.autoDetect == 0) {
    h.expectedType = h.fallbackType;
    if (IsDataType(h.fallbackType)) h.ofdmDataType = h.fallbackType;
    return h.ofdmDataType;
  }
  static constexpr int32_t kHtType[8] = {16, 18, 18, 20, 20, 22, 22, 22};
  // The modulation repeats every eight MCS values: MCS 13 gives entry 5, type 22. The mask also
  // keeps an MCS of -1 inside the table.
  h.ofdmDataType = kHtType[h.mcs & 7];
  return h.ofdmDataType;
}

// Copies the decoded header to segments that were made before it was known. It follows the list
// while the neighbour starts with the current segment or ends where that one starts, within two 40
// MHz samples, and stops at a data segment.
void OfdmPacketReceiver::SpreadSignalFields(WlanSegment* g, const WlanPacketState& h) const {
  const double d = 2 * SamplesPer40MHz();
  while (g != nullptr && !IsDataType(g->signalType)) {
    g->mcs = h.mcs;
    g->spatialMapping = h.stbc > 0 ? 2 : 0;
    g->packetFormat = h.packetFormat;
    g->packetMode = h.packetMode;
    g->giLength = h.giLength;
    const WlanSegment* n = g->next;
    if (n == nullptr) break;
    const bool parallel = std::abs(n->start - g->start) <= d || std::abs(n->start + n->length - g->start) <= d;
    if (!parallel) break;
    g = g->next;
  }
}

// Receives one SIGNAL or HT-SIG symbol on each antenna, decodes it and sets the type expected
// next, which steers the following call. It starts where the current segment ends. Returns the
// antenna count, or -1 without a current segment or when a new one cannot be made.
int32_t OfdmPacketReceiver::SignalSymbol(WlanPacketState& h) {
  const WlanSegment* c = h.currentSegment;
  if (c == nullptr) return -1;
  const int32_t type = h.expectedType;
  const int32_t mode = OfdmTables::SignalMode(h.packetMode);
  SetSymbolIndex(0);
  SetFlatnessActive(true);
  const double s = c->start + c->length;
  const double phase = FieldPhase(s, 160);
  const bool mixedTest = type == kHtSig1 && h.packetFormat == 1;
  const int32_t half = mode == 1 ? 64 : 0;
  const int8_t* kinds = Tables().ModeTables(mode).kindMapNatural.data();
  bool legacyVote = false;
  WlanSegment* first = nullptr;
  WlanSegment* last = nullptr;
  for (int32_t a = 0; a < ReceiveCount(); ++a) {
    WlanSegment* g = Segments().Create(s, type, 128, 160, 128);
    if (g == nullptr) return -1;
    g->length = 160 * SamplesPer40MHz();
    g->timeBase = SamplesPer40MHz();
    g->packetMode = mode;
    g->packetFormat = h.packetFormat;
    g->giLength = 32;
    g->phase = phase;
    g->phaseIncrement = Reference().f;
    g->rxAntenna = a;
    g->txStream = -1;
    SymbolPhase(*g, 128, 32);
    SymbolSpectrum(*g, 160, 32, 128);
    if (mixedTest) {
      double A = 0, B = 0;
      for (int32_t k = 0; k < 128; ++k) {
        if (kinds[k] != OfdmTables::kData) continue;
        const double i = std::abs(g->measuredI[k]), q = std::abs(g->measuredQ[k]);
        if (k >= half) A += i, B += q;
        else A += q, B += i;
      }
      if (A > B) {
        // A BPSK data symbol, not a QBPSK HT-SIG: read again as one.
        g->packetFormat = 0;
        g->signalType = kOfdmData6M;
        legacyVote = true;
        g->phase = phase;
        SymbolPhase(*g, 128, 32);
        SymbolSpectrum(*g, 160, 32, 128);
      }
    }
    DecideSymbol(*g, false, g->idealI, g->idealQ, g->codes);
    IdealTimeSignal(*g);
    SymbolTimeSignal(*g, 160);
    ScaleIdeal(*g);
    MeanError(*g);
    // Decisions and time signals are worked out in natural order; the swap comes after them
    // because the bit decoding below expects shifted order.
    OfdmSwapHalves(g->measuredI, g->measuredQ, 128);
    OfdmSwapHalves(g->idealI, g->idealQ, 128);
    OfdmSwapHalvesBytes(g->codes, 128);
    if (first == nullptr) first = g;
    last = g;
  }
  h.currentSegment = first;
  // One antenna voting for BPSK is enough to treat the packet as legacy. This symbol was already
  // data symbol 0, so the index continues at 1.
  if (legacyVote) {
    h.packetFormat = 0;
    h.packetMode = mode;
    h.ofdmDataType = kOfdmData6M;
    h.expectedType = kOfdmData6M;
    SpreadSignalFields(first, h);
    SetSymbolIndex(1);
    return ReceiveCount();
  }
  // The header bits come from the last antenna, while the chain continues from the first one's
  // segment.
  const int8_t* bytes = last->codes;
  if (type == kOfdmSignal) {
    DecodeLegacySignal(bytes, h);
    // A mixed-mode packet also announces 6 Mbit/s here, so this SIGNAL alone cannot settle the
    // format. HT-SIG is assumed, and the axis test on the next symbol confirms or rejects it;
    // spreading the fields waits until then.
    if (h.autoDetect != 0 && h.ofdmDataType == kOfdmData6M) {
      h.expectedType = kHtSig1;
      h.packetFormat = 1;
      return ReceiveCount();
    }
    h.packetFormat = 0;
    SpreadSignalFields(first, h);
    h.expectedType = h.ofdmDataType;
    SetSymbolIndex(0);
  } else if (type == kHtSig1) {
    DecodeHtSig1(bytes, h);
    h.expectedType = kHtSig2;
  } else {
    // Replaces whatever expectedType the decoder left. Format 2 goes straight on to further long
    // trainings or data, while other formats first send an HT short training.
    DecodeHtSig2(bytes, h);
    if (h.packetFormat != 2) {
      h.expectedType = kHtShortTraining;
      h.packetFormat = 1;
    } else if (h.expectedLongTrainings > 1) {
      h.expectedType = kHtLongTraining;
    } else {
      h.expectedType = h.ofdmDataType;
      SetSymbolIndex(0);
    }
    SpreadSignalFields(first, h);
  }
  return ReceiveCount();
}

}  // namespace fsp::wlan
