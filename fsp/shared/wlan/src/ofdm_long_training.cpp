// The long trainings of an OFDM packet: the packet-mode decision from the
// tones the long training occupies, the frequency refinement and phase
// reference of the packet, the long-training segments, the HT short and
// long trainings, the MIMO channel estimate after the last of them and the
// LTS flatness equaliser.

#include <algorithm>
#include <cmath>
#include <numeric>

#include "conditioning/fft_radix2.h"
#include "fsp/shared/wlan/ofdm_packet_receiver.h"
#include "fsp/shared/wlan/segment_list.h"

namespace fsp::wlan {

namespace {

// Handles the training fields of a packet and prepares what its later symbols depend on.
// LongTrainingAt picks the packet mode, refines the frequency and stores the start, phase and
// frequency in reference_, from which the HT trainings derive their own phase, so it has to run
// first. Every training adds one segment per receive antenna, and the long ones are kept in
// longTrainings_ and counted in packetLongTrainings_. When that count reaches the expected number,
// EstimateChannel fills channel_ and the packet state moves on to data.
constexpr int32_t kStrongest = 32;

void CopyTimeSignal(const double* I, const double* Q, int32_t n, WlanSegment& s) {
  std::copy_n(I, n, s.chipIdealI);
  std::copy_n(Q, n, s.chipIdealQ);
}

}  // namespace

OfdmPacketReceiver::OfdmPacketReceiver(OfdmTables& tables, WlanSegmentList& list,
                                       const WlanChannelResampler& resampler)
    : OfdmReceiver(tables, list, resampler) {
  for (int32_t a = 0; a < kMaxAntennas; ++a) {
    // Unity in every bin is the neutral value, also used by BuildFlatnessEqualiser for bins it
    // cannot measure.
    InverseChannel(a).fill({1.0, 0.0});
    NormalisedChannel(a).fill({1.0, 0.0});
  }
}

// Transforms two 128-sample periods at once. A signal that repeats every 128 samples falls into
// the even bins only, so the odd bins show the noise. The mode whose occupied tones differ least
// from the tones found wins.
int32_t OfdmPacketReceiver::DetectPacketMode(const WlanSegment& reference, double t) {
  double* I = modeI_.data();
  double* Q = modeQ_.data();
  const double s40 = SamplesPer40MHz();
  Resampler().ResampleCombined(t, s40, I, Q, 256);
  // The frequency offset known so far comes off first, since a remaining offset would leak tone
  // power into the odd bins and raise the noise estimate.
  if (reference.phaseIncrement != 0) TurnSamples(I, Q, 256, reference.phaseIncrement);
  fspFftSlotInPlace(256, I, Q);
  // The 256 bins are 156.25 kHz apart, so bin 64 lies at +10 MHz and bin 192 at -10 MHz.
  if (s40 < 1.0) {
    // Input at 20 MHz: nothing beyond +-10 MHz.
    std::fill(I + 64, I + 192, 0.0);
    std::fill(Q + 64, Q + 192, 0.0);
  }
  std::array<double, 128> power{};
  double noise = 0;
  for (size_t j = 0; j < 128; ++j) {
    power[j] = I[2 * j] * I[2 * j] + Q[2 * j] * Q[2 * j];
    noise += I[2 * j + 1] * I[2 * j + 1] + Q[2 * j + 1] * Q[2 * j + 1];
  }
  noise /= 128;
  std::array<int32_t, 128> order{};
  std::iota(order.begin(), order.end(), 0);
  // A stable sort keeps equal powers in bin order, which makes the result repeatable, for instance
  // among the bins zeroed above.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return power[size_t(a)] > power[size_t(b)]; });
  double top = 0;
  for (int32_t i = 0; i < kStrongest; ++i) top += power[size_t(order[size_t(i)])];
  // With a top of 100 and a noise of 1 the threshold below becomes 10^0.6 = 3.98; if either is
  // zero it is 0.
  top /= kStrongest;
  // The strong-tone threshold 30 % of the way from the noise to the top in dB.
  const double T = (noise > 0 && top > 0) ? std::pow(10.0, std::log10(noise) + 0.3 * (std::log10(top) - std::log10(noise)))
                                          : 0.0;
  int32_t best = 0, fewest = 128 + 1;
  for (int32_t m = 0; m < OfdmTables::kModes; ++m) {
    const auto& seq = Tables().ModeTables(m).longSequence;
    int32_t mismatches = 0;
    // The 32 strongest bins are taken as tones without a test, and each one the mode leaves empty
    // is a mismatch.
    for (int32_t i = 0; i < kStrongest; ++i) mismatches += seq[size_t(order[size_t(i)])] == 0;
    for (int32_t i = kStrongest; i < 128; ++i) {
      // Going down in power, a bin still counts as a tone while it holds at least a tenth of the
      // one before it and reaches T. After a bin of 50 the next needs 5, or T if that is larger.
      const double level = std::max(0.1 * power[size_t(order[size_t(i - 1)])], T);
      if (power[size_t(order[size_t(i)])] >= level) {
        mismatches += seq[size_t(order[size_t(i)])] == 0;
        continue;
      }
      // The first bin that fails marks the edge: it and all weaker ones should be empty, so each
      // one the mode occupies is a mismatch.
      for (int32_t r = i; r < 128; ++r) mismatches += seq[size_t(order[size_t(r)])] != 0;
      break;
    }
    // The strict comparison gives a tie to the lowest mode number.
    if (mismatches < fewest) fewest = mismatches, best = m;
  }
  return best;
}

double OfdmPacketReceiver::FieldPhase(double s, int32_t step) const {
  // Rounding to whole fields of 160 samples keeps small timing shifts out of the phase. A field
  // 480 samples after t0 gives k = 3, and with step 160 the phase is phi0 + 480 f.
  const double k = std::trunc((s - reference_.t0) / (160 * SamplesPer40MHz()) + 0.5);
  return reference_.phi0 + k * step * reference_.f;
}

// Needs reference_.f of the current packet. The callers write the ideal spectrum and time signal
// before they pass the segment to ProcessTraining, and give up with -1 on a null result.
WlanSegment* OfdmPacketReceiver::CreateTraining(int32_t type, double start, int32_t M, double phase,
                                                const WlanPacketState& h, int32_t mode, int32_t a) {
  WlanSegment* s = Segments().Create(start, type, 128, M, 0);
  if (s == nullptr) return nullptr;
  s->length = M * SamplesPer40MHz();
  s->timeBase = SamplesPer40MHz();
  s->phase = phase;
  s->phaseIncrement = reference_.f;
  s->packetFormat = h.packetFormat;
  s->packetMode = mode;
  s->rxAntenna = a;
  s->txStream = -1;
  return s;
}

void OfdmPacketReceiver::ProcessTraining(WlanSegment& g, int32_t T, int32_t G, bool commonPhase) {
  // The common phase over the whole field (the two periods of a 320-sample
  // long training), then its spectrum, time signal, scaling and mean error.
  if (commonPhase) SymbolPhase(g, T - G, G);
  SymbolSpectrum(g, T, G, 128);
  SymbolTimeSignal(g, T);
  ScaleIdeal(g);
  MeanError(g);
  // The swap comes last, after the steps that work in natural order. From here on natural bin k
  // sits at (k + 64) % 128, the order BuildFlatnessEqualiser reads.
  OfdmSwapHalves(g.measuredI, g.measuredQ, 128);
  OfdmSwapHalves(g.idealI, g.idealQ, 128);
}

int32_t OfdmPacketReceiver::LongTrainingAt(WlanPacketState& h) {
  SetFlatnessActive(false);
  const WlanSegment* c = h.currentSegment;
  if (c == nullptr) return -1;
  const double s40 = SamplesPer40MHz();
  // The long training begins where the current field (the last short-training
  // period) ends.
  const double t = c->start + c->length;
  const int32_t mode = DetectPacketMode(*c, t);
  const bool legacy = mode <= 3;
  const int32_t type = legacy ? kOfdmLongTraining : kHtFirstLongTraining;
  // Format 0 can still change: HtShortTraining turns it into 1 when an HT short training follows a
  // legacy start. Format 2 marks a packet that begins with an HT long training.
  const int32_t format = legacy ? 0 : 2;
  const OfdmTables::Mode& tables = Tables().ModeTables(mode);

  // A working segment on member buffers, outside the segment list. The frequency is refined on it
  // first because CreateTraining copies the final reference_.f into each real segment.
  WlanSegment& x = context_;
  x = WlanSegment{};
  x.start = t;
  x.signalType = type;
  x.packetMode = mode;
  x.rxAntenna = x.txStream = -1;
  x.firstCount = 128;
  x.secondCount = 320;
  x.timeBase = s40;
  x.phase = c->phase;
  x.phaseIncrement = c->phaseIncrement;
  x.measuredI = contextI_.data(), x.measuredQ = contextQ_.data();
  x.idealI = contextIdealI_.data(), x.idealQ = contextIdealQ_.data();
  x.chipMeasuredI = contextTimeI_.data(), x.chipMeasuredQ = contextTimeQ_.data();
  x.chipIdealI = contextIdealTimeI_.data(), x.chipIdealQ = contextIdealTimeQ_.data();
  x.packetFormat = format;
  RepetitionFrequency(x, 320, 128, 128, SymbolGrid(x));
  FineFrequencySearch(x, 256, tables.usedMapNatural.data(), SymbolGrid(x));

  // Length of the current field in 40 MHz samples, rounded: 16 input samples at s40 = 0.5 give 32.
  // The phase is carried over that length with the refined frequency to the start of the long
  // training.
  const double n = std::trunc(c->length / s40 + 0.5);
  const double phi = n * x.phaseIncrement + c->phase;
  reference_.t0 = t;
  reference_.phi0 = phi;
  reference_.f = x.phaseIncrement;
  reference_.format = format;
  // Restarting the count is enough to drop the previous packet, since entries of longTrainings_
  // beyond it are not read.
  packetLongTrainings_ = 1;
  h.packetFormat = format;
  h.packetMode = mode;

  WlanSegment* first = nullptr;
  for (int32_t a = 0; a < ReceiveCount(); ++a) {
    WlanSegment* s = CreateTraining(type, t, 320, phi, h, mode, a);
    if (s == nullptr) return -1;
    std::copy(tables.longI.begin(), tables.longI.end(), s->idealI);
    std::copy(tables.longQ.begin(), tables.longQ.end(), s->idealQ);
    CopyTimeSignal(tables.longTimeI.data(), tables.longTimeQ.data(), 320, *s);
    ProcessTraining(*s, 320, 64, TransmitCount() <= 1);
    longTrainings_[size_t(a)][0] = s;
    if (FlatnessSetting()) BuildFlatnessEqualiser(*s);
    // All antennas share start and length, so the segment of the first one can stand for the field
    // when the next field is located.
    if (first == nullptr) first = s;
  }
  h.currentSegment = first;
  h.expectedType = legacy ? kOfdmSignal : kHtSig1;
  SetPilotRowBase(0);
  return ReceiveCount();
}

int32_t OfdmPacketReceiver::HtShortTraining(WlanPacketState& h) {
  const WlanSegment* c = h.currentSegment;
  if (c == nullptr) return -1;
  if (h.packetFormat == 0) h.packetFormat = 1;
  SetFlatnessActive(false);
  SetSymbolIndex(0);
  const double s = c->start + c->length;
  const double phase = FieldPhase(s, 128);
  const OfdmTables::Mode& tables = Tables().ModeTables(h.packetMode);
  WlanSegment* first = nullptr;
  for (int32_t a = 0; a < ReceiveCount(); ++a) {
    WlanSegment* g = CreateTraining(kHtShortTraining, s, 160, phase, h, h.packetMode, a);
    if (g == nullptr) return -1;
    std::fill_n(g->idealI, 128, 0.0);
    std::fill_n(g->idealQ, 128, 0.0);
    // Only every fourth bin carries a tone, which makes the signal repeat every 128 / 4 = 32
    // samples.
    for (size_t m = 0; m < 32; ++m) g->idealI[4 * m] = tables.shortI[m], g->idealQ[4 * m] = tables.shortQ[m];
    CopyTimeSignal(tables.shortTimeI.data(), tables.shortTimeQ.data(), 160, *g);
    ProcessTraining(*g, 160, 32, true);
    if (first == nullptr) first = g;
  }
  h.currentSegment = first;
  h.expectedType = kHtLongTraining;
  return 1;
}

int32_t OfdmPacketReceiver::HtLongTraining(WlanPacketState& h) {
  const WlanSegment* c = h.currentSegment;
  if (c == nullptr) return -1;
  SetFlatnessActive(false);
  SetSymbolIndex(0);
  const double s = c->start + c->length;
  const double phase = FieldPhase(s, 160);
  const OfdmTables::Mode& tables = Tables().ModeTables(h.packetMode);
  // The count so far is the slot of this training. Once the slots are used up, further trainings
  // overwrite the last one and the count stops growing.
  const int32_t index = std::clamp(packetLongTrainings_, 0, kMaxLongTrainings - 1);
  WlanSegment* first = nullptr;
  for (int32_t a = 0; a < ReceiveCount(); ++a) {
    WlanSegment* g = CreateTraining(kHtLongTraining, s, 160, phase, h, h.packetMode, a);
    if (g == nullptr) return -1;
    std::copy(tables.longI.begin(), tables.longI.end(), g->idealI);
    std::copy(tables.longQ.begin(), tables.longQ.end(), g->idealQ);
    // The symbol: the last 32 samples of a period as its guard, then the period.
    CopyTimeSignal(tables.longTimeI.data() + 32, tables.longTimeQ.data() + 32, 160, *g);
    ProcessTraining(*g, 160, 32, TransmitCount() <= 1);
    longTrainings_[size_t(a)][size_t(index)] = g;
    if (first == nullptr) first = g;
  }
  h.currentSegment = first;
  packetLongTrainings_ = index + 1;
  // In format 1 slot 0 holds the legacy training and slot 1 the first HT long training, from which
  // the equaliser is built anew.
  if (h.packetFormat == 1 && packetLongTrainings_ == 2 && FlatnessSetting())
    for (int32_t a = 0; a < ReceiveCount(); ++a) BuildFlatnessEqualiser(*longTrainings_[size_t(a)][1]);
  // The expected number has to include the training LongTrainingAt counted: in format 1 with two
  // HT long trainings it is 3. Until it is reached the expected type stays, and the next field
  // comes back here.
  if (packetLongTrainings_ != h.expectedLongTrainings) return 1;
  EstimateChannel(h);
  h.expectedType = h.ofdmDataType;
  SetSymbolIndex(0);
  return 1;
}

void OfdmPacketReceiver::EstimateChannel(WlanPacketState& h) {
  // The legacy training in slot 0 of a format 1 packet is no part of the mapped HT trainings and
  // would spoil the separation of the streams.
  const int32_t skip = h.packetFormat == 1 ? 1 : 0;
  const int32_t n = std::min(packetLongTrainings_ - skip, TransmitCount());
  // Without a usable training the former channel_ values stay as they are.
  if (n < 1) return;
  const OfdmTables::Mode& tables = Tables().ModeTables(h.packetMode);
  for (int32_t a = 0; a < ReceiveCount(); ++a) {
    const WlanSegment* const* L = longTrainings_[size_t(a)].data() + skip;
    OfdmMimoChannel(L, n, Tables().ModeTables(L[0]->packetMode).kindMap.data(), channel_[size_t(a)]);
  }
  // One slope, from antenna 0 and stream 0, serves all antennas, so the phase relations between
  // them are kept.
  const double delta = OfdmChannelPhaseStep(channel_[0].H[0], tables.usedMap.data());
  for (int32_t a = 0; a < ReceiveCount(); ++a)
    for (int32_t i = 0; i < n; ++i) {
      WlanSegment* g = longTrainings_[size_t(a)][size_t(skip + i)];
      // Only the spectra stored in the segments lose the ramp; channel_ was computed before and
      // still contains it.
      OfdmRemovePhaseRamp(g->measuredI, g->measuredQ, delta, 128);
    }
}

void OfdmPacketReceiver::BuildFlatnessEqualiser(const WlanSegment& lt) {
  // An antenna of -1 uses slot 0.
  const int32_t a = std::clamp(lt.rxAntenna, 0, kMaxAntennas - 1);
  const int32_t m = lt.packetMode;
  const auto& seq = Tables().ModeTables(m).longSequence;
  auto& N = NormalisedChannel(a);
  auto& C = InverseChannel(a);
  double sum = 0;
  int32_t count = 0;
  for (size_t k = 0; k < 128; ++k) {
    if (seq[k] == 0) continue;
    // The sequence is in natural order, the segment's spectrum in swapped order.
    const size_t i = (k + 64) % 128;
    sum += lt.measuredI[i] * lt.measuredI[i] + lt.measuredQ[i] * lt.measuredQ[i];
    ++count;
  }
  const double R = count > 0 ? std::sqrt(sum / count) : 0.0;
  const bool turned = m == 1 || m == 5 || m == 6;
  for (size_t k = 0; k < 128; ++k) {
    const size_t i = (k + 64) % 128;
    std::complex<double> v(lt.measuredI[i], lt.measuredQ[i]);
    const double P = std::norm(v);
    if (seq[k] == 0 || !(P > 0) || !(R > 0)) {
      N[k] = C[k] = {1.0, 0.0};
      continue;
    }
    // Natural bins 0..63 are the upper channel; multiplying by -j takes off its +90 degree turn.
    if (turned && k < 64) v = {v.imag(), -v.real()};
    // Removing the sign of the sent tone leaves the channel alone.
    if (seq[k] < 0) v = -v;
    N[k] = v / R;
    // C is R / v, so N times C is 1: v = 2j with R = 4 gives N = 0.5j and C = -2j.
    C[k] = (R / P) * std::conj(v);
  }
}

}  // namespace fsp::wlan
