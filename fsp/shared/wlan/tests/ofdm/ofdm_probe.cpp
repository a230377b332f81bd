// The OFDM reference tables and receiver steps under C names, for the NumPy
// comparisons in this folder.

#include <algorithm>
#include <complex>
#include <cstdint>

#include "fsp/shared/wlan/block_search.h"
#include "fsp/shared/wlan/channel_resampler.h"
#include "fsp/shared/wlan/linear_memory.h"
#include "fsp/shared/wlan/ofdm_packet_receiver.h"
#include "fsp/shared/wlan/ofdm_tables.h"
#include "fsp/shared/wlan/segment_list.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace fsp::wlan;

OfdmTables& Tables() {
  static OfdmTables t;
  return t;
}

// One receiver over the caller's channels (kept alive by the caller), with
// its own segment list.
struct World {
  WlanLinearMemory memory{64 << 20};
  WlanSegmentList list{memory, [](const char*) {}};
  WlanChannelResampler resampler;
  OfdmPacketReceiver receiver{Tables(), list, resampler};
  WlanPacketState state{};
  WlanReceivers none;
  WlanBlockSearch search{list, none};
};

World& TheWorld() {
  static World w;
  return w;
}

WlanSegment* Nth(int32_t k) {
  WlanSegment* s = TheWorld().list.Head();
  while (s != nullptr && k-- > 0) s = s->next;
  return s;
}

template <typename T, size_t N, typename U>
void Copy(const std::array<T, N>& from, U* to) {
  std::copy(from.begin(), from.end(), to);
}

}  // namespace

// Builds the tables with FFT position p: 0 or -1.
PROBE_EXPORT int32_t WlanOfdmProbeBuild(int32_t p) { return Tables().Build(p) ? 0 : -1; }
PROBE_EXPORT int32_t WlanOfdmProbeSetFftPosition(int32_t p) { return Tables().SetFftPosition(p) ? 0 : -1; }

// Spectra (128 and 32, natural order), time signals (320 and 160), maps
// (shifted order, 3 x 128: short, used, kind), pilot bins (8).
PROBE_EXPORT int32_t WlanOfdmProbeMode(int32_t m, double* longIQ, double* shortIQ, double* longTimeIQ,
                                       double* shortTimeIQ, int32_t* maps, int32_t* pilots) {
  const OfdmTables::Mode& t = Tables().ModeTables(m);
  Copy(t.longI, longIQ), Copy(t.longQ, longIQ + 128);
  Copy(t.shortI, shortIQ), Copy(t.shortQ, shortIQ + 32);
  Copy(t.longTimeI, longTimeIQ), Copy(t.longTimeQ, longTimeIQ + 320);
  Copy(t.shortTimeI, shortTimeIQ), Copy(t.shortTimeQ, shortTimeIQ + 160);
  Copy(t.shortMap, maps), Copy(t.usedMap, maps + 128), Copy(t.kindMap, maps + 256);
  Copy(t.pilotBins, pilots);
  return t.pilotCount;
}

// which: -1 the FFT-position ramp, 0..5 a cyclic-shift ramp.
PROBE_EXPORT void WlanOfdmProbeRamp(int32_t which, double* re, double* im) {
  const auto& r = which < 0 ? Tables().FftPositionRamp() : Tables().CyclicShiftRamp(which);
  for (size_t k = 0; k < r.size(); ++k) re[k] = r[k].real(), im[k] = r[k].imag();
}

// Polarity (127), 20 MHz pilots (10 x 4), 40 MHz pilots (10 x 6).
PROBE_EXPORT void WlanOfdmProbePilotTables(int32_t* polarity, int32_t* pilots20, int32_t* pilots40) {
  for (int32_t k = 0; k < 127; ++k) polarity[k] = Tables().Polarity(k);
  for (int32_t r = 0; r < 10; ++r) {
    for (int32_t e = 0; e < 4; ++e) pilots20[4 * r + e] = OfdmTables::PilotValue20(r, e);
    for (int32_t e = 0; e < 6; ++e) pilots40[6 * r + e] = OfdmTables::PilotValue40(r, e);
  }
}

// The map of a field: 0, or -1 for no map.
PROBE_EXPORT int32_t WlanOfdmProbeCarrierMap(int32_t mode, int32_t type, int32_t* out) {
  const int8_t* m = Tables().CarrierMap(mode, type);
  if (m == nullptr) return -1;
  std::copy(m, m + 128, out);
  return 0;
}

// The receiver over channels I[c], Q[c] of n samples each (index 0 = input
// sample 0), a fresh segment list; settings of an analysis start.
PROBE_EXPORT void WlanOfdmProbeSetup(int32_t channels, const double* const* I, const double* const* Q, int32_t n,
                                     double s40, int32_t receive, int32_t transmit, int32_t fftPosition) {
  World& w = TheWorld();
  w.memory.Reset();
  w.list.Clear();
  w.resampler.SetBlock(0, 1, channels, I, Q, 0, n);
  w.resampler.ResetAlignment();
  w.receiver.SetCounts(receive, transmit);
  w.receiver.SetRate(s40);
  w.receiver.SetFftPosition(fftPosition);
  w.receiver.SetSymbolIndex(0);
}

// The preamble search over [start, end): its result.
PROBE_EXPORT int32_t WlanOfdmProbePreambleSearch(int32_t start, int32_t end) {
  World& w = TheWorld();
  w.search.SetSearchRange(start, end);
  return w.receiver.PreambleSearch(w.search);
}

// Per segment in start order: start, length, phase, frequency offset, then
// type, mode, receive antenna. Returns the count (up to max written).
PROBE_EXPORT int32_t WlanOfdmProbeSegments(double* values, int32_t* kinds, int32_t max) {
  int32_t n = 0;
  for (WlanSegment* s = TheWorld().list.Head(); s != nullptr; s = s->next, ++n) {
    if (n >= max) continue;
    values[4 * n] = s->start, values[4 * n + 1] = s->length;
    values[4 * n + 2] = s->phase, values[4 * n + 3] = s->phaseIncrement;
    kinds[3 * n] = s->signalType, kinds[3 * n + 1] = s->packetMode, kinds[3 * n + 2] = s->rxAntenna;
  }
  return n;
}

// Segment k's arrays: measured and ideal spectra (4 x firstCount), time
// signals (4 x secondCount), and referenceAmplitude, chipRms, originI, originQ.
PROBE_EXPORT int32_t WlanOfdmProbeSegmentArrays(int32_t k, double* spectra, double* times, double* scalars) {
  const WlanSegment* s = Nth(k);
  if (s == nullptr) return -1;
  const int32_t N = s->firstCount, M = s->secondCount;
  std::copy_n(s->measuredI, N, spectra), std::copy_n(s->measuredQ, N, spectra + N);
  std::copy_n(s->idealI, N, spectra + 2 * N), std::copy_n(s->idealQ, N, spectra + 3 * N);
  std::copy_n(s->chipMeasuredI, M, times), std::copy_n(s->chipMeasuredQ, M, times + M);
  std::copy_n(s->chipIdealI, M, times + 2 * M), std::copy_n(s->chipIdealQ, M, times + 3 * M);
  scalars[0] = s->referenceAmplitude, scalars[1] = s->chipRms, scalars[2] = s->originI, scalars[3] = s->originQ;
  return N;
}

// The synchronisation of one candidate: its result; t, the context's
// frequency offset, phase and mode out.
PROBE_EXPORT int32_t WlanOfdmProbeShortTraining(double* t, int32_t periods, double* frequency, double* phase,
                                                int32_t* mode) {
  OfdmReceiver& r = TheWorld().receiver;
  const int32_t n = r.ShortTraining(*t, periods);
  *frequency = r.ShortTrainingContext().phaseIncrement;
  *phase = r.ShortTrainingContext().phase;
  *mode = r.ShortTrainingContext().packetMode;
  return n;
}

// The frequency searches on a context-like segment at start (second count
// M, signal type, packet mode), from frequency f: which 0 repetition
// (T 160, D 64, N 64), 1 coarse, 2 fine (N 128 on the short-training map),
// 3 legacy bandwidth (returned as the frequency).
PROBE_EXPORT double WlanOfdmProbeFrequency(int32_t which, double start, int32_t M, int32_t type, int32_t mode,
                                           double f) {
  OfdmReceiver& r = TheWorld().receiver;
  WlanSegment s{};
  s.start = start;
  s.secondCount = M;
  s.signalType = type;
  s.packetMode = mode;
  s.phaseIncrement = f;
  const int8_t* map = Tables().ModeTables(mode).shortMapNatural.data();
  if (which == 0) r.RepetitionFrequency(s, 160, 64, 64);
  if (which == 1) r.CoarseFrequencySearch(s, 128, map);
  if (which == 2) r.FineFrequencySearch(s, 128, map);
  if (which == 3) return r.DetectLegacyBandwidth(s, start);
  return s.phaseIncrement;
}

PROBE_EXPORT int32_t WlanOfdmProbePeriodicity(const double* I, const double* Q, double threshold, int32_t W,
                                              int32_t D, int32_t n, double* values, int32_t M, int32_t* first) {
  return OfdmPeriodicitySearch(I, Q, threshold, W, D, n, values, M, *first);
}

PROBE_EXPORT int32_t WlanOfdmProbePlateauPeak(const double* v, int32_t n) { return OfdmPlateauPeak(v, n); }

// One segment of signal type at start with first count N and second count
// T (G = T - N guard samples for symbols), its ideal spectrum given
// (natural order), processed in the field order: short-training period
// (type 3), training (T 320 or 160: phase, spectrum, time signal, scaling,
// mean error), symbol (phase, spectrum, time, ideal time, scaling, mean
// error). The segment stays in the list (read it with
// WlanOfdmProbeSegmentArrays); its phase out.
PROBE_EXPORT double WlanOfdmProbeProcess(int32_t type, int32_t mode, int32_t rx, double start, double f,
                                         double phase0, int32_t N, int32_t T, const double* idealI,
                                         const double* idealQ, int32_t swap) {
  World& w = TheWorld();
  WlanSegment* s = w.list.Create(start, type, N, T, 0);
  s->packetMode = mode;
  s->packetFormat = 0;
  s->rxAntenna = rx;
  s->phase = phase0;
  s->phaseIncrement = f;
  s->length = T * w.receiver.SamplesPer40MHz();
  std::copy_n(idealI, N, s->idealI);
  std::copy_n(idealQ, N, s->idealQ);
  OfdmReceiver& r = w.receiver;
  if (type == kOfdmShortTraining) {
    r.ProcessShortTrainingPeriod(*s);
    return s->phase;
  }
  const int32_t G = T == 320 ? 64 : T - 128;
  if (type == kOfdmLongTraining) {
    r.SymbolPhase(*s, 128, G);
    r.SymbolSpectrum(*s, T, G, 128);
  } else {
    r.SymbolPhase(*s, 128, G);
    r.SymbolSpectrum(*s, T, G, 128);
  }
  r.SymbolTimeSignal(*s, T);
  if (type != kOfdmLongTraining) r.IdealTimeSignal(*s);
  r.ScaleIdeal(*s);
  OfdmReceiver::MeanError(*s);
  if (swap != 0) {
    OfdmSwapHalves(s->measuredI, s->measuredQ, N);
    OfdmSwapHalves(s->idealI, s->idealQ, N);
  }
  return s->phase;
}

// The spectrum alone of a new segment (T, G, N) with phase and frequency 0:
// natural order into I/Q.
PROBE_EXPORT void WlanOfdmProbeSpectrum(int32_t mode, double start, int32_t T, int32_t G, int32_t N, double* I,
                                        double* Q) {
  World& w = TheWorld();
  WlanSegment* s = w.list.Create(start, kOfdmData6M, N, T, 0);
  s->packetMode = mode;
  s->rxAntenna = 0;
  w.receiver.SymbolSpectrum(*s, T, G, N);
  std::copy_n(s->measuredI, N, I);
  std::copy_n(s->measuredQ, N, Q);
}

// Decisions on a 128-bin measured spectrum (natural order, or shifted with
// the flag) of a symbol of type/mode/format/index: ideal spectrum and bytes
// out, the ideal power returned.
PROBE_EXPORT double WlanOfdmProbeDecide(int32_t type, int32_t mode, int32_t format, int32_t symbol, int32_t stream,
                                        int32_t shifted, const double* I, const double* Q, double* idealI,
                                        double* idealQ, int32_t* bytes) {
  World& w = TheWorld();
  WlanSegment s{};
  s.signalType = type;
  s.packetMode = mode;
  s.packetFormat = format;
  s.txStream = stream;
  s.firstCount = 128;
  s.measuredI = const_cast<double*>(I);
  s.measuredQ = const_cast<double*>(Q);
  w.receiver.SetSymbolIndex(symbol);
  int8_t b[128];
  const double power = w.receiver.DecideSymbol(s, shifted != 0, idealI, idealQ, b);
  for (int32_t k = 0; k < 128; ++k) bytes[k] = uint8_t(b[k]);
  return power;
}

// The pilot pattern of a symbol: count; positions and signs out.
PROBE_EXPORT int32_t WlanOfdmProbePilots(int32_t type, int32_t mode, int32_t format, int32_t symbol, int32_t stream,
                                         int32_t rowBase, int32_t* positions, int32_t* signs) {
  World& w = TheWorld();
  WlanSegment s{};
  s.signalType = type;
  s.packetMode = mode;
  s.packetFormat = format;
  w.receiver.SetPilotRowBase(rowBase);
  const int32_t n = w.receiver.PilotPattern(s, symbol, stream, false, positions, signs);
  w.receiver.SetPilotRowBase(0);
  return n;
}

// Gathered pilots of a spectrum (natural order).
PROBE_EXPORT int32_t WlanOfdmProbeCollectPilots(int32_t type, int32_t mode, const double* I, const double* Q,
                                                double* outI, double* outQ) {
  World& w = TheWorld();
  WlanSegment s{};
  s.signalType = type;
  s.packetMode = mode;
  s.packetFormat = 0;
  s.txStream = -1;
  w.receiver.SetSymbolIndex(0);
  return w.receiver.CollectPilots(s, I, Q, outI, outQ, false);
}

// Clipping of a 128-bin spectrum (in place) against n gathered pilots.
PROBE_EXPORT void WlanOfdmProbeClip(double* I, double* Q, const double* pilotI, const double* pilotQ, int32_t n) {
  WlanSegment s{};
  s.firstCount = 128;
  s.measuredI = I;
  s.measuredQ = Q;
  OfdmReceiver::ClipCarriers(s, pilotI, pilotQ, n);
}

// The timing and phase estimate of a data symbol (shifted order).
PROBE_EXPORT void WlanOfdmProbeDataPhaseSlope(int32_t mode, const double* mI, const double* mQ, const double* iI,
                                              const double* iQ, double* meanPhase, double* slope) {
  TheWorld().receiver.DataPhaseSlope(mode, mI, mQ, iI, iQ, *meanPhase, *slope);
}

// --- Packets: long training, channel estimate, SIGNAL and HT-SIG ---

// The header fields the probe reads and writes, in this order.
namespace {
constexpr int32_t kStateFields = 14;
void StateOut(const WlanPacketState& h, int32_t* out) {
  const int32_t v[kStateFields] = {h.expectedType, h.ofdmDataType,          h.packetMode,       h.packetFormat,
                                   h.mcs,          h.stbc,                  h.giLength,         h.expectedLongTrainings,
                                   h.lengthField,  h.spatialStreams,        h.fallbackType,     h.autoDetect,
                                   TheWorld().receiver.SymbolIndex(),       TheWorld().receiver.LongTrainingCount()};
  std::copy(v, v + kStateFields, out);
}
}  // namespace

// Settings of the packet runs: LTS flatness and sync, auto detect, the
// default modulation type; a failing decoder factory when failDecoder is set.
PROBE_EXPORT void WlanOfdmProbePacketSettings(int32_t flatness, int32_t sync, int32_t autoDetect, int32_t fallback,
                                              int32_t failDecoder) {
  World& w = TheWorld();
  w.receiver.SetFlatness(flatness != 0);
  w.receiver.SetSync(sync != 0);
  w.state = WlanPacketState{};
  w.state.autoDetect = autoDetect;
  w.state.fallbackType = fallback;
  w.state.spatialStreams = 1;
  w.state.expectedLongTrainings = 1;
  if (failDecoder != 0)
    w.receiver.SetDecoderFactory([] { return std::unique_ptr<ConvDecoder>(); });
  else
    w.receiver.SetDecoderFactory(nullptr);
}

// The preamble search over [start, end), then the segment chain from the
// last short-training period of antenna 0 to end: the chain's result; the
// header fields out (14).
PROBE_EXPORT int32_t WlanOfdmProbeRunPacket(int32_t start, int32_t end, int32_t* fields) {
  World& w = TheWorld();
  w.search.SetSearchRange(start, end);
  w.receiver.ClearPacket();
  if (w.receiver.PreambleSearch(w.search) <= 0) return -2;
  WlanSegment* last = nullptr;
  for (WlanSegment* s = w.list.Head(); s != nullptr; s = s->next)
    if (s->signalType == kOfdmShortTraining && s->rxAntenna == 0) last = s;
  w.state.currentSegment = last;
  w.state.expectedType = kOfdmLongTraining;
  w.state.packetMode = -1;
  const int32_t r = w.receiver.Chain(int32_t(last->start + last->length), end, w.state, true);
  StateOut(w.state, fields);
  return r;
}

// Segment k's decision bytes (128, shifted order), its MCS, spatial mapping,
// packet format, GI length, stream out: the byte count, -1 for no segment.
PROBE_EXPORT int32_t WlanOfdmProbeSegmentCodes(int32_t k, int32_t* bytes, int32_t* fields) {
  const WlanSegment* s = Nth(k);
  if (s == nullptr) return -1;
  for (int32_t i = 0; i < s->codeCount; ++i) bytes[i] = uint8_t(s->codes[i]);
  fields[0] = s->mcs, fields[1] = s->spatialMapping, fields[2] = s->packetFormat, fields[3] = s->giLength;
  fields[4] = s->txStream;
  return s->codeCount;
}

// The channel estimate of antenna a, stream t (shifted order): its rms.
PROBE_EXPORT double WlanOfdmProbeChannel(int32_t a, int32_t t, double* I, double* Q) {
  const OfdmChannelEstimate& e = TheWorld().receiver.Channel(a);
  for (size_t k = 0; k < 128; ++k) I[k] = e.H[size_t(t)][k].real(), Q[k] = e.H[size_t(t)][k].imag();
  return e.rms[size_t(t)];
}

// The packet reference: t0, phi0, f.
PROBE_EXPORT void WlanOfdmProbeReference(double* out) {
  const auto& r = TheWorld().receiver.Reference();
  out[0] = r.t0, out[1] = r.phi0, out[2] = r.f;
}

// The MIMO estimate of n trainings (measured and ideal spectra, shifted
// order, n x 128 each; ideal rms w[i]) for the kind map of mode: H (n x 128) and rms out.
PROBE_EXPORT void WlanOfdmProbeMimo(int32_t n, int32_t mode, const double* mI, const double* mQ, const double* iI,
                                    const double* iQ, const double* w, double* HI, double* HQ, double* rms) {
  WlanSegment seg[4]{};
  const WlanSegment* L[4] = {seg, seg + 1, seg + 2, seg + 3};
  for (int32_t i = 0; i < n && i < 4; ++i) {
    seg[i].measuredI = const_cast<double*>(mI + 128 * i), seg[i].measuredQ = const_cast<double*>(mQ + 128 * i);
    seg[i].idealI = const_cast<double*>(iI + 128 * i), seg[i].idealQ = const_cast<double*>(iQ + 128 * i);
    seg[i].referenceAmplitude = w[i];
  }
  OfdmChannelEstimate e;
  OfdmMimoChannel(L, n, Tables().ModeTables(mode).kindMap.data(), e);
  for (int32_t t = 0; t < n; ++t) {
    for (size_t k = 0; k < 128; ++k) HI[128 * t + k] = e.H[size_t(t)][k].real(), HQ[128 * t + k] = e.H[size_t(t)][k].imag();
    rms[t] = e.rms[size_t(t)];
  }
}

// The phase step of H (shifted order) over the used map of mode.
PROBE_EXPORT double WlanOfdmProbePhaseStep(int32_t mode, const double* I, const double* Q) {
  OfdmSpectrum H;
  for (size_t k = 0; k < 128; ++k) H[k] = {I[k], Q[k]};
  return OfdmChannelPhaseStep(H, Tables().ModeTables(mode).usedMap.data());
}

// Decoding of decision bytes (128, shifted order) as the symbol of type
// (7, 27, 28) in a packet of mode/format: the decoding result; the header
// fields out. The 24 decoded bits out when bits is given (SIGNAL only).
PROBE_EXPORT int32_t WlanOfdmProbeDecode(int32_t type, int32_t mode, int32_t format, const int32_t* bytes,
                                         int32_t* bits, int32_t* fields) {
  World& w = TheWorld();
  int8_t b[128];
  for (int32_t k = 0; k < 128; ++k) b[k] = int8_t(bytes[k]);
  w.state.packetMode = mode;
  w.state.packetFormat = format;
  int32_t r = 0;
  if (type == kOfdmSignal) {
    r = w.receiver.DecodeLegacySignal(b, w.state);
    if (bits != nullptr) {
      uint8_t out[24];
      const int32_t offset = mode == 0 || mode == 4 ? 32 : (mode == 2 || mode == 7) ? 64 : 0;
      if (w.receiver.DecodeSignalBits(b + offset, out) == 0)
        for (int32_t i = 0; i < 24; ++i) bits[i] = out[i];
    }
  } else if (type == kHtSig1) {
    r = w.receiver.DecodeHtSig1(b, w.state);
  } else {
    r = w.receiver.DecodeHtSig2(b, w.state);
  }
  StateOut(w.state, fields);
  return r;
}

namespace {
void EstimateIn(const double* I, const double* Q, const double* rms, OfdmChannelEstimate& e) {
  for (size_t t = 0; t < 2; ++t) {
    for (size_t k = 0; k < 128; ++k) e.H[t][k] = {I[128 * t + k], Q[128 * t + k]};
    e.rms[t] = rms[t];
  }
}
}  // namespace

// The transfer efficiency (128 values) of the estimates of receive antennas
// 0 and 1 (streams 0 and 1: 2 x 128 I and Q each, 2 rms each).
PROBE_EXPORT void WlanOfdmProbeTransferEfficiency(int32_t mapping, int32_t receive, const double* I0, const double* Q0,
                                                  const double* r0, const double* I1, const double* Q1,
                                                  const double* r1, int32_t n, int32_t k, double* out) {
  OfdmChannelEstimate a{}, b{};
  EstimateIn(I0, Q0, r0, a);
  EstimateIn(I1, Q1, r1, b);
  OfdmTransferEfficiency(mapping, receive, a, &b, n, k, out);
}

// Phase alignment of stream t of an estimate (2 x 128, in place).
PROBE_EXPORT void WlanOfdmProbeAlignPhase(int32_t t, double* I, double* Q) {
  OfdmChannelEstimate e{};
  const double rms[2] = {0, 0};
  EstimateIn(I, Q, rms, e);
  OfdmAlignChannelPhase(t, e);
  for (size_t s = 0; s < 2; ++s)
    for (size_t k = 0; k < 128; ++k) I[128 * s + k] = e.H[s][k].real(), Q[128 * s + k] = e.H[s][k].imag();
}
