// The data symbols of an OFDM packet: the dispatcher of a packet's fields,
// symbol-by-symbol demodulation of one spatial stream with its timing
// iterations, zero-forcing separation of two spatially multiplexed streams
// and Alamouti pairs of STBC packets.

#include <algorithm>
#include <cmath>

#include "conditioning/fft_radix2.h"
#include "fsp/shared/wlan/ofdm_packet_receiver.h"
#include "fsp/shared/wlan/segment_list.h"

namespace fsp::wlan {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Working samples of timing per radian of slope across 128 subcarriers.
constexpr double kSlopeToSamples = 64 / kPi;

constexpr bool IsDataType(int32_t t) { return t >= kOfdmData6M && t <= kOfdmData54M; }
// Modes whose upper 20 MHz channel is sent turned by +90 degrees.
constexpr bool TurnedHalves(int32_t mode) { return mode == 1 || mode == 5 || mode == 6; }

void ToSpectrum(const double* I, const double* Q, OfdmSpectrum& y) {
  for (size_t k = 0; k < 128; ++k) y[k] = {I[k], Q[k]};
}

void FromSpectrum(const OfdmSpectrum& y, double* I, double* Q) {
  for (size_t k = 0; k < 128; ++k) I[k] = y[k].real(), Q[k] = y[k].imag();
}

// Bin i times exp(-j (a + b (i - 64))).
void Turn(double* I, double* Q, double a, double b) {
  for (int32_t i = 0; i < 128; ++i) {
    const std::complex<double> y = std::complex<double>(I[i], Q[i]) * std::polar(1.0, -(a + b * (i - 64)));
    I[i] = y.real();
    Q[i] = y.imag();
  }
}

// The upper channel (shifted bins 64..127) of both spectra turned by +90
// degrees (on) or back (off) in the two-half modes.
void TurnUpper(OfdmSpectrum& a, OfdmSpectrum& b, int32_t mode, bool on) {
  if (!TurnedHalves(mode)) return;
  const std::complex<double> t(0, on ? 1 : -1);
  for (size_t k = 64; k < 128; ++k) a[k] *= t, b[k] *= t;
}

void SwapAll(WlanSegment& g) {
  OfdmSwapHalves(g.measuredI, g.measuredQ, 128);
  OfdmSwapHalves(g.idealI, g.idealQ, 128);
  OfdmSwapHalvesBytes(g.codes, 128);
}

}  // namespace

int32_t OfdmPacketReceiver::NextSymbol(double /*chainStart*/, int32_t /*end*/, WlanPacketState& h) {
  switch (h.expectedType) {
    case kOfdmSignal:
    case kHtSig1:
    case kHtSig2: return SignalSymbol(h) < 0 ? -1 : 1;
    case kHtShortTraining: return HtShortTraining(h);
    case kHtLongTraining: return HtLongTraining(h);
    default: break;
  }
  if (!IsDataType(h.expectedType)) return -1;
  int32_t nss = h.mcs >= 0 ? h.mcs / 8 + 1 : 1;
  if (h.stbc > 0) return nss > 1 ? 0 : StbcDataSymbols(h);
  if (nss >= 2 && nss <= ReceiveCount()) return MimoDataSymbol(h, nss);
  return SingleStreamSymbol(h, std::min(nss, TransmitCount()));
}

WlanSegment* OfdmPacketReceiver::CreateDataSegment(const WlanPacketState& h, double start, int32_t T) {
  WlanSegment* g = Segments().Create(start, h.expectedType, 128, T, 128);
  if (g == nullptr) return nullptr;
  g->length = T * SamplesPer40MHz();
  g->timeBase = SamplesPer40MHz();
  g->packetFormat = h.packetFormat;
  g->packetMode = h.packetMode;
  g->mcs = h.mcs;
  g->giLength = h.giLength > 0 ? h.giLength : 32;
  g->spatialMapping = 0;
  std::fill_n(g->chipMeasuredI, T, 0.0), std::fill_n(g->chipMeasuredQ, T, 0.0);
  std::fill_n(g->chipIdealI, T, 0.0), std::fill_n(g->chipIdealQ, T, 0.0);
  return g;
}

int32_t OfdmPacketReceiver::SingleStreamSymbol(WlanPacketState& h, int32_t nss) {
  const WlanSegment* c = h.currentSegment;
  if (c == nullptr) return -1;
  SetFlatnessActive(true);
  const int32_t G = h.giLength > 0 ? h.giLength : 32, T = G + 128;
  const double s40 = SamplesPer40MHz();
  const int32_t iterations = SyncSetting() ? 0 : 2;
  const int8_t* kinds = Tables().ModeTables(h.packetMode).kindMapNatural.data();
  const double start = c->start + c->length;
  WlanSegment* last = nullptr;
  for (int32_t j = 0; j < nss; ++j)
    for (int32_t a = 0; a < ReceiveCount(); ++a) {
      WlanSegment* g = CreateDataSegment(h, start, T);
      if (g == nullptr) return -1;
      g->rxAntenna = ReceiveCount() == 1 ? -1 : a;
      g->txStream = nss == 1 ? -1 : j;
      for (int32_t it = 0; it <= iterations; ++it) {
        g->phaseIncrement = Reference().f;
        g->phase = 0;
        if (!SyncSetting()) {
          RepetitionFrequency(*g, T, G, 128, SymbolGrid(*g));
          FineFrequencySearch(*g, 128, kinds, SymbolGrid(*g));
        }
        SymbolPhase(*g, 128, G);
        SymbolSpectrum(*g, T, G, 128);
        DecideSymbol(*g, false, g->idealI, g->idealQ, g->codes);
        SymbolTimeSignal(*g, T);
        IdealTimeSignal(*g);
        ScaleIdeal(*g);
        MeanError(*g);
        SwapAll(*g);
        if (it < iterations) {
          double mean = 0, slope = 0;
          DataPhaseSlope(g->packetMode, g->measuredI, g->measuredQ, g->idealI, g->idealQ, mean, slope);
          g->start -= s40 * slope * kSlopeToSamples;
        }
      }
      last = g;
    }
  h.currentSegment = last;
  SetSymbolIndex(SymbolIndex() + 1);
  return 1;
}

int32_t OfdmPacketReceiver::MimoDataSymbol(WlanPacketState& h, int32_t nss) {
  const WlanSegment* c = h.currentSegment;
  if (c == nullptr) return -1;
  if (packetLongTrainings_ - (h.packetFormat == 1 ? 1 : 0) < nss) return 0;
  const int32_t G = h.giLength > 0 ? h.giLength : 32, T = G + 128;
  const double s40 = SamplesPer40MHz();
  const double fc = c->phaseIncrement;
  const double ph = fc * (c->length / s40) + c->phase;
  SetFlatnessActive(false);
  const double start = c->start + c->length;
  std::array<WlanSegment*, kMaxAntennas> seg{};
  for (int32_t a = 0; a < ReceiveCount(); ++a) {
    WlanSegment* g = CreateDataSegment(h, start, T);
    if (g == nullptr) return -1;
    g->phase = ph;
    g->phaseIncrement = fc;
    g->rxAntenna = a;
    g->txStream = -1;
    SymbolSpectrum(*g, T, G, 128);
    SymbolTimeSignal(*g, T);
    OfdmSwapHalves(g->measuredI, g->measuredQ, 128);
    seg[size_t(a)] = g;
  }
  if (nss == 2) {
    OfdmSpectrum y0, y1;
    ToSpectrum(seg[0]->measuredI, seg[0]->measuredQ, y0);
    ToSpectrum(seg[1]->measuredI, seg[1]->measuredQ, y1);
    OfdmZeroForcing2x2(y0, y1, Channel(0), Channel(1));
    FromSpectrum(y0, seg[0]->measuredI, seg[0]->measuredQ);
    FromSpectrum(y1, seg[1]->measuredI, seg[1]->measuredQ);
  }
  double meanSum = 0, slopeSum = 0;
  for (int32_t t = 0; t < nss; ++t) {
    WlanSegment& g = *seg[size_t(t)];
    g.rxAntenna = -1;
    g.txStream = t;
    g.phase = 0;
    g.phase = TrackAndDecide(g);
    // The ideal time signal, the scaling and the mean error in natural order.
    SwapAll(g);
    IdealTimeSignal(g);
    ScaleIdeal(g);
    MeanError(g);
    SwapAll(g);
    if (!SyncSetting()) {
      double m = 0, s = 0;
      DataPhaseSlope(g.packetMode, g.measuredI, g.measuredQ, g.idealI, g.idealQ, m, s);
      meanSum += m, slopeSum += s;
    }
  }
  if (!SyncSetting()) {
    const double m = meanSum / TransmitCount(), s = slopeSum / TransmitCount();
    for (int32_t a = 0; a < std::min(TransmitCount(), ReceiveCount()); ++a) {
      seg[size_t(a)]->start -= s40 * s * kSlopeToSamples;
      Turn(seg[size_t(a)]->measuredI, seg[size_t(a)]->measuredQ, m, s);
    }
  }
  SetSymbolIndex(SymbolIndex() + 1);
  h.currentSegment = seg[0];
  return TransmitCount();
}

int32_t OfdmPacketReceiver::StbcDataSymbols(WlanPacketState& h) {
  const WlanSegment* c = h.currentSegment;
  if (c == nullptr) return -1;
  if (packetLongTrainings_ - (h.packetFormat == 1 ? 1 : 0) < TransmitCount()) return 0;
  const int32_t G = h.giLength > 0 ? h.giLength : 32, T = G + 128;
  const double s40 = SamplesPer40MHz();
  const double f = SyncSetting() ? Reference().f : c->phaseIncrement;
  double ph0 = f * (c->length / s40) + c->phase;
  double s0 = c->start + c->length;
  SetFlatnessActive(false);
  std::array<WlanSegment*, 2> seg{};
  for (int32_t k = 0; k < 2; ++k) {
    WlanSegment* g = CreateDataSegment(h, s0 + k * T * s40, T);
    if (g == nullptr) return -1;
    g->spatialMapping = 2;
    g->rxAntenna = -1;
    g->txStream = -1;
    g->phaseIncrement = f;
    seg[size_t(k)] = g;
  }
  const int32_t iterations = SyncSetting() ? 0 : 2;
  const OfdmChannelEstimate& H = Channel(0);
  std::array<OfdmSpectrum, 2> kept{}, ideal{}, x{};
  for (int32_t it = 0; it <= iterations; ++it) {
    for (int32_t k = 0; k < 2; ++k) {
      WlanSegment& g = *seg[size_t(k)];
      g.start = s0 + k * T * s40;
      g.phase = ph0 + k * T * f;
      SymbolSpectrum(g, T, G, 128);
      OfdmSwapHalves(g.measuredI, g.measuredQ, 128);
      ToSpectrum(g.measuredI, g.measuredQ, kept[size_t(k)]);
    }
    // The common phase of the pair from its pilots against the pilots the
    // channel estimate predicts: each space-time stream sends its own pilot
    // row (the rows of two streams), through its own channel.
    const int32_t n = SymbolIndex();
    std::complex<double> sum{0, 0};
    for (int32_t k = 0; k < 2; ++k) {
      std::array<int32_t, 8> pos{}, A{}, B{};
      const int32_t np = PilotPattern(*seg[size_t(k)], n + k, 1, true, pos.data(), A.data());
      PilotPattern(*seg[size_t(k)], n + k, 2, true, nullptr, B.data());
      for (int32_t j = 0; j < np; ++j) {
        const size_t b = size_t(pos[size_t(j)]);
        std::complex<double> expected = double(A[size_t(j)]) * H.H[0][b] + double(B[size_t(j)]) * H.H[1][b];
        if (TurnedHalves(seg[0]->packetMode) && b >= 64) expected *= std::complex<double>(0, 1);
        sum += kept[size_t(k)][b] * std::conj(expected);
      }
    }
    const double phi = sum == std::complex<double>(0, 0) ? 0.0 : std::arg(sum);
    for (int32_t k = 0; k < 2; ++k) Turn(seg[size_t(k)]->measuredI, seg[size_t(k)]->measuredQ, phi, 0);
    if (TransmitCount() == 2) {
      ToSpectrum(seg[0]->measuredI, seg[0]->measuredQ, x[0]);
      ToSpectrum(seg[1]->measuredI, seg[1]->measuredQ, x[1]);
      // The upper channel's +90 degree turn is applied after the space-time
      // coding: it comes off before the combining and back on after it.
      TurnUpper(x[0], x[1], seg[0]->packetMode, false);
      OfdmStbcCombine(x[0], x[1], H);
      // The pilots are sent per space-time stream, not space-time coded:
      // combining leaves them meaningless. The pair's phase came off before
      // the combining (a phase left on either symbol would mix the pair),
      // so each combined symbol gets the pilots of one stream at the scale
      // of its combined data: the pilot tracking then keeps the data as
      // they are and the QAM decisions take their unit from that scale.
      const double r = std::sqrt(H.rms[0] * H.rms[0] + H.rms[1] * H.rms[1]);
      for (int32_t k = 0; k < 2; ++k) {
        std::array<int32_t, 8> pos{}, sign{};
        const int32_t np = PilotPattern(*seg[size_t(k)], n + k, seg[size_t(k)]->txStream, true, pos.data(), sign.data());
        for (int32_t j = 0; j < np; ++j) x[size_t(k)][size_t(pos[size_t(j)])] = r * double(sign[size_t(j)]);
      }
      TurnUpper(x[0], x[1], seg[0]->packetMode, true);
      FromSpectrum(x[0], seg[0]->measuredI, seg[0]->measuredQ);
      FromSpectrum(x[1], seg[1]->measuredI, seg[1]->measuredQ);
    }
    for (int32_t k = 0; k < 2; ++k) {
      WlanSegment& g = *seg[size_t(k)];
      const double keptPhase = g.phase;
      g.phase = 0;
      TrackAndDecide(g);
      SwapAll(g);
      ScaleIdealSpectrum(g);
      MeanError(g);
      SwapAll(g);
      g.phase = keptPhase;
      SetSymbolIndex(SymbolIndex() + 1);
      ToSpectrum(g.idealI, g.idealQ, x[size_t(k)]);
    }
    TurnUpper(x[0], x[1], seg[0]->packetMode, false);
    OfdmStbcRemodulate(x[0], x[1], H, ideal[0], ideal[1]);
    TurnUpper(ideal[0], ideal[1], seg[0]->packetMode, true);
    if (it < iterations) {
      double M = 0, S = 0;
      for (int32_t k = 0; k < 2; ++k) {
        std::array<double, 128> yi{}, yq{}, xi{}, xq{};
        FromSpectrum(kept[size_t(k)], yi.data(), yq.data());
        FromSpectrum(ideal[size_t(k)], xi.data(), xq.data());
        double m = 0, s = 0;
        DataPhaseSlope(seg[0]->packetMode, yi.data(), yq.data(), xi.data(), xq.data(), m, s);
        M += m, S += s;
      }
      SetSymbolIndex(SymbolIndex() - 2);
      s0 -= 0.5 * S * s40 * kSlopeToSamples;
      ph0 += 0.5 * M;
    }
  }
  for (int32_t k = 0; k < 2; ++k) {
    WlanSegment& g = *seg[size_t(k)];
    WriteSymbolTime(kept[size_t(k)], G, g.chipMeasuredI, g.chipMeasuredQ);
    WriteSymbolTime(ideal[size_t(k)], G, g.chipIdealI, g.chipIdealQ);
    ScaleIdealTime(g);
  }
  h.currentSegment = seg[1];
  return 2;
}

double OfdmPacketReceiver::TrackAndDecide(WlanSegment& g) {
  std::array<double, 8> pi{}, pq{};
  const int32_t n = CollectPilots(g, g.measuredI, g.measuredQ, pi.data(), pq.data(), true);
  double si = 0, sq = 0;
  // In the two-half modes the first half of the pilots (the upper channel)
  // carries the +90 degree turn: it comes off before they are summed.
  const int32_t turned = TurnedHalves(g.packetMode) ? n / 2 : 0;
  for (int32_t j = 0; j < n; ++j) {
    if (j < turned) si += pq[size_t(j)], sq -= pi[size_t(j)];
    else si += pi[size_t(j)], sq += pq[size_t(j)];
  }
  const double phase = (si == 0 && sq == 0) ? 0.0 : std::atan2(sq, si);
  Turn(g.measuredI, g.measuredQ, phase, 0);
  ClipCarriers(g, pi.data(), pq.data(), n);
  DecideSymbol(g, true, g.idealI, g.idealQ, g.codes);
  return phase;
}

void OfdmPacketReceiver::WriteSymbolTime(const OfdmSpectrum& shifted, int32_t G, double* I, double* Q) {
  std::array<double, 128> xi{}, xq{};
  for (size_t k = 0; k < 128; ++k) {
    xi[k] = shifted[(k + 64) % 128].real();
    xq[k] = shifted[(k + 64) % 128].imag();
  }
  fspFftSlotCopy(-128, xi.data(), xq.data(), I + G, Q + G);
  std::copy(I + 128, I + 128 + G, I);
  std::copy(Q + 128, Q + 128 + G, Q);
}

}  // namespace fsp::wlan
