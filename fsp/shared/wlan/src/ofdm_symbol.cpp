// The operations every OFDM segment goes through: the FFT window with the
// FFT-position rule and block averaging, the common phase of the known
// tones, the measured and ideal time signals, the power scaling of the ideal
// arrays and the mean error.

#include <algorithm>
#include <cmath>
#include <complex>

#include "conditioning/fft_radix2.h"
#include "fsp/shared/wlan/ofdm_receiver.h"

namespace fsp::wlan {

namespace {

// Turns one segment of received samples into measured tones and a measured time signal, and brings
// the ideal arrays to the same level. SymbolPhase runs a first spectrum to find the phase left on
// the known tones and adds it to the segment, so SymbolSpectrum has to run again, and
// SymbolTimeSignal after it, for the correction to take effect. Scaling of the ideal arrays comes
// next, then MeanError compares the two. The tone masks are in natural FFT order, so the halves
// are swapped last. SymbolSpectrum works in the receiver's shared work buffers, which each call
// overwrites.
constexpr double kPi = 3.14159265358979323846;

// Sample k times exp(-j (a + f k)).
void RotateConstant(double* I, double* Q, int32_t n, double a) {
  const double c = std::cos(a), s = std::sin(a);
  for (int32_t k = 0; k < n; ++k) {
    const double i = I[k], q = Q[k];
    I[k] = i * c + q * s;
    Q[k] = q * c - i * s;
  }
}

}  // namespace

void OfdmReceiver::SetCounts(int32_t receive, int32_t transmit) {
  rxCount_ = std::clamp(receive, 1, kMaxAntennas);
  txCount_ = std::clamp(transmit, 1, 4);
  // The pilot tables hold the rows for 1, 2, 3 and 4 streams one after the other, so n streams
  // start after 1 + ... + (n - 1) rows: 0, 1, 3 and 6. With 4 streams the rows are 6 to 9, the
  // last of the ten.
  pilotRowBase_ = txCount_ * (txCount_ - 1) / 2;
}

void OfdmReceiver::Interpolate(const WlanSegment& s, double t, int32_t T, double* I, double* Q, int32_t grid) const {
  // A segment that belongs to no single antenna carries rxAntenna -1 and is read from antenna 0. T
  // counts output samples, so a grid of 2 spans twice the time.
  resampler_.Resample(std::max(s.rxAntenna, 0), t, grid * s40_, I, Q, T);
}

int32_t OfdmReceiver::SymbolGrid(const WlanSegment& s) {
  const int32_t t = s.signalType;
  const bool field = t == kOfdmLongTraining || t == kOfdmSignal || (t >= kOfdmData6M && t <= kOfdmData54M);
  // Only fields of a mode 0, format 0 packet get every second working sample. Short training is
  // left out and stays on the full grid here.
  return field && s.packetMode == 0 && s.packetFormat == 0 ? 2 : 1;
}

// Sample k times exp(-j f k), the rotation advanced by a recurrence.
void OfdmReceiver::TurnSamples(double* I, double* Q, int32_t n, double f) const {
  const double c = std::cos(f), s = std::sin(f);
  double rc = 1.0, rs = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    const double i = I[k], q = Q[k];
    I[k] = i * rc + q * rs;
    Q[k] = q * rc - i * rs;
    // The new cosine waits in nc because the sine update still needs the old one. Sample 0 is not
    // turned, so a starting phase has to come from RotateConstant.
    const double nc = rc * c - rs * s;
    rs = rs * c + rc * s;
    rc = nc;
  }
}

void OfdmReceiver::SymbolSpectrum(WlanSegment& s, int32_t T, int32_t G, int32_t N) {
  T = std::clamp(T, 1, kWorkLength);
  // Whole blocks only: T = 160 with N = 128 gives one block, T = 256 gives two. A T shorter than N
  // still gives one.
  const int32_t B = std::max(T / N, 1);
  // On the 20 MHz sub-grid the window starts on it: an odd FFT position
  // moves one working sample further into the guard.
  const int32_t grid = N == 128 ? SymbolGrid(s) : 1;
  // 64 samples at double spacing cover the same time as 128 working samples, so the tone spacing
  // does not change.
  const int32_t M = N / grid;
  int32_t p = tables_.FftPosition();
  if (grid == 2) p += p % 2;
  // A segment of 128 samples or fewer is read from G without the FFT position, so it needs no ramp
  // afterwards.
  const bool ramp = T > 128 && p > 0;
  const int32_t d = ramp ? G - p : G;
  double* I = workI_.data();
  double* Q = workQ_.data();
  // Only the samples of the B transform blocks are read.
  const int32_t used = std::min(B * M, kWorkLength);
  Interpolate(s, s.start + d * s40_, used, I, Q, grid);
  const double f = s.phaseIncrement;
  // The segment's phase holds at its start, but the window opens d working samples later, when the
  // increment has already added d * f.
  const double a = d * f + s.phase;
  if (a != 0) RotateConstant(I, Q, used, a);
  if (f != 0) TurnSamples(I, Q, used, grid * f);
  // The 64-point result goes behind the samples read, so the first transform does not overwrite
  // blocks that still wait for theirs.
  double* YI = grid == 1 ? s.measuredI : I + used;
  double* YQ = grid == 1 ? s.measuredQ : Q + used;
  fspFftSlotCopy(M, I, Q, YI, YQ);
  if (B > 1) {
    // Blocks are added as complex values, so tones that repeat keep their amplitude while noise
    // averages down. This relies on the frequency turn above, without which the blocks would
    // differ in phase and partly cancel.
    for (int32_t b = 1; b < B; ++b) {
      fspFftSlotInPlace(M, I + b * M, Q + b * M);
      for (int32_t k = 0; k < M; ++k) {
        YI[k] += I[b * M + k];
        YQ[k] += Q[b * M + k];
      }
    }
    for (int32_t k = 0; k < M; ++k) {
      YI[k] /= B;
      YQ[k] /= B;
    }
  }
  if (grid == 2) OfdmSpreadSubGrid(YI, YQ, s.measuredI, s.measuredQ);
  if (ramp && N >= 2) {
    // The window's shift of p working samples undone per subcarrier.
    const auto& table = tables_.FftPositionRamp();
    // The stored ramp belongs to the configured position. When that was rounded up, say from 7 to
    // 8, the factors are computed here for 8 instead.
    const bool own = p != tables_.FftPosition();
    for (int32_t k = 1; k < N; ++k) {
      const int32_t sub = k < 64 ? k : k - 128;
      const std::complex<double> r = own ? std::polar(1.0, 2 * kPi * p * sub / 128) : table[size_t(k % 128)];
      const std::complex<double> y = std::complex<double>(s.measuredI[k], s.measuredQ[k]) * r;
      s.measuredI[k] = y.real();
      s.measuredQ[k] = y.imag();
    }
  }
  if (flatnessActive_) {
    // The channel correction comes after the ramp and acts on tones only. The measured time signal
    // keeps the channel, which is why IdealTimeSignal applies it to the ideal side.
    const auto& h = inverseChannel_[size_t(std::max(s.rxAntenna, 0))];
    for (int32_t k = 0; k < N; ++k) {
      const std::complex<double> y = std::complex<double>(s.measuredI[k], s.measuredQ[k]) * h[size_t(k % 128)];
      s.measuredI[k] = y.real();
      s.measuredQ[k] = y.imag();
    }
  }
}

void OfdmReceiver::SymbolPhase(WlanSegment& s, int32_t N, int32_t G) {
  SymbolSpectrum(s, N + G, G, std::min(N, 128));
  const OfdmTables::Mode& t = tables_.ModeTables(s.packetMode);
  std::array<double, 128> gi{}, gq{};
  int32_t n = 0;
  const int32_t type = s.signalType;
  if (type == kOfdmLongTraining || type == kHtFirstLongTraining || type == kHtLongTraining) {
    for (int32_t k = 0; k < 128; ++k) {
      const int8_t v = t.longSequence[size_t(k)];
      if (v == 0) continue;
      // Multiplying by the known sign of +1 or -1 makes all tones point the same way, so their sum
      // keeps only the common phase.
      gi[size_t(n)] = v * s.measuredI[k];
      gq[size_t(n++)] = v * s.measuredQ[k];
    }
  } else if (type == kOfdmShortTraining || type == kHtShortTraining) {
    // A legacy period is a 32-point spectrum, so entry e is bin e. The HT field is read from a
    // 128-point spectrum, where the same tone is bin 4e.
    const int32_t step = type == kOfdmShortTraining ? 1 : 4;
    for (int32_t e = 0; e < 32; ++e) {
      const int8_t v = t.shortSequence[size_t(e)];
      if (v == 0) continue;
      gi[size_t(n)] = v * s.measuredI[e * step];
      gq[size_t(n++)] = v * s.measuredQ[e * step];
    }
  } else {
    n = CollectPilots(s, s.measuredI, s.measuredQ, gi.data(), gq.data(), false);
  }
  const int32_t m = s.packetMode;
  if (m == 1 || m == 5 || m == 6)
    for (int32_t k = 0; k < n / 2; ++k) {
      // These modes send the tones of bins below N/2 turned by +90 degrees. They were collected
      // first, so the first n/2 entries are multiplied by -j to line up with the rest.
      const double i = gi[size_t(k)];
      gi[size_t(k)] = gq[size_t(k)];
      gq[size_t(k)] = -i;
    }
  double si = 0, sq = 0;
  for (int32_t k = 0; k < n; ++k) si += gi[size_t(k)], sq += gq[size_t(k)];
  s.phase += (si == 0 && sq == 0) ? 0.0 : std::atan2(sq, si);
  // Short-training tones lie along 1 + j, and only their sign was removed, so 45 degrees of the
  // measured angle belong to the reference.
  if (type == kOfdmShortTraining || type == kHtShortTraining) s.phase -= kPi / 4;
}

void OfdmReceiver::SymbolTimeSignal(WlanSegment& s, int32_t T) {
  Interpolate(s, s.start, T, s.chipMeasuredI, s.chipMeasuredQ);
  if (s.phase != 0) RotateConstant(s.chipMeasuredI, s.chipMeasuredQ, T, s.phase);
  if (s.phaseIncrement != 0) TurnSamples(s.chipMeasuredI, s.chipMeasuredQ, T, s.phaseIncrement);
}

void OfdmReceiver::IdealTimeSignal(WlanSegment& s) {
  // The guard is what exceeds the 128-sample body: secondCount = 160 gives G = 32.
  const int32_t G = std::clamp(s.secondCount - 128, 0, 128);
  double* ti = s.chipIdealI + G;
  double* tq = s.chipIdealQ + G;
  if (flatnessActive_) {
    const auto& h = normalisedChannel_[size_t(std::max(s.rxAntenna, 0))];
    for (int32_t k = 0; k < 128; ++k) {
      const std::complex<double> x = std::complex<double>(s.idealI[k], s.idealQ[k]) * h[size_t(k)];
      ti[k] = x.real();
      tq[k] = x.imag();
    }
    fspFftSlotInPlace(-128, ti, tq);
  } else {
    fspFftSlotCopy(-128, s.idealI, s.idealQ, ti, tq);
  }
  // Cyclic prefix: with G = 32 the body fills samples 32 to 159, and its last 32, from 128 on, are
  // copied to the front. Because G is at most 128, source and target do not overlap.
  std::copy(s.chipIdealI + 128, s.chipIdealI + 128 + G, s.chipIdealI);
  std::copy(s.chipIdealQ + 128, s.chipIdealQ + 128 + G, s.chipIdealQ);
}

void OfdmReceiver::ScaleIdeal(WlanSegment& s) {
  ScaleIdealTime(s);
  ScaleIdealSpectrum(s);
}

void OfdmReceiver::ScaleIdealTime(WlanSegment& s) {
  // Time domain: the ideal signal at the measured power.
  const int32_t M = s.secondCount;
  double pm = 0, pi = 0;
  for (int32_t k = 0; k < M; ++k) {
    pm += s.chipMeasuredI[k] * s.chipMeasuredI[k] + s.chipMeasuredQ[k] * s.chipMeasuredQ[k];
    pi += s.chipIdealI[k] * s.chipIdealI[k] + s.chipIdealQ[k] * s.chipIdealQ[k];
  }
  // If either side has no power the ideal signal stays as it is and chipRms is 0. This also covers
  // M = 0, where the division would fail.
  if (pm > 0 && pi > 0) {
    s.chipRms = std::sqrt(pm / M);
    const double g = std::sqrt(pm / pi);
    for (int32_t k = 0; k < M; ++k) s.chipIdealI[k] *= g, s.chipIdealQ[k] *= g;
  } else {
    s.chipRms = 0;
  }
}

void OfdmReceiver::ScaleIdealSpectrum(WlanSegment& s) {
  // Spectrum: the ideal tones at the rms of the measured ones that count.
  const int32_t type = s.signalType;
  // Signal fields of an HT packet occupy the legacy tones, so the mask of the matching legacy mode
  // decides what counts.
  const int32_t mode = (type == kOfdmSignal || type == kHtSig1 || type == kHtSig2)
                           ? OfdmTables::SignalMode(s.packetMode)
                           : s.packetMode;
  const OfdmTables::Mode& t = tables_.ModeTables(mode);
  const int8_t* mask = t.kindMapNatural.data();
  if (type == kOfdmShortTraining || type == kHtShortTraining) mask = t.shortMapNatural.data();
  if (type == kOfdmLongTraining || type == kHtFirstLongTraining || type == kHtLongTraining)
    mask = t.usedMapNatural.data();
  const bool pilotsOnly = type >= 20 && type <= 23;
  const int32_t N = s.firstCount;
  // The masks have 128 entries: with N = 32, bin k looks at entry 4k.
  const int32_t step = N > 0 ? std::max(128 / N, 1) : 1;
  double power = 0;
  int32_t counted = 0;
  for (int32_t k = 0; k < N && k * step < 128; ++k) {
    const int8_t v = mask[k * step];
    if (pilotsOnly ? v != OfdmTables::kPilot : (v != 1 && v != 2)) continue;
    power += s.measuredI[k] * s.measuredI[k] + s.measuredQ[k] * s.measuredQ[k];
    ++counted;
  }
  if (counted == 0 || !(power > 0)) {
    s.referenceAmplitude = 0;
    return;
  }
  s.referenceAmplitude = std::sqrt(power / counted);
  // The ideal tones are multiplied in place, so a second call without reloading them would scale
  // them twice. The amplitude equals the measured rms only if they start at unit magnitude.
  for (int32_t k = 0; k < N; ++k) s.idealI[k] *= s.referenceAmplitude, s.idealQ[k] *= s.referenceAmplitude;
}

void OfdmReceiver::MeanError(WlanSegment& s) {
  double ei = 0, eq = 0;
  int32_t n = 0;
  for (int32_t k = 0; k < s.firstCount; ++k) {
    // Bins without an ideal tone are skipped, so noise on empty subcarriers does not enter the
    // mean. If no tone is left, the result is 0.
    if (s.idealI[k] == 0 && s.idealQ[k] == 0) continue;
    ei += s.measuredI[k] - s.idealI[k];
    eq += s.measuredQ[k] - s.idealQ[k];
    ++n;
  }
  s.originI = n > 0 ? ei / n : 0.0;
  s.originQ = n > 0 ? eq / n : 0.0;
}

void OfdmReceiver::ProcessShortTrainingPeriod(WlanSegment& s) {
  SymbolPhase(s, 32, 0);
  // The first spectrum served only to find the phase. This one is taken again with the updated
  // phase and is the one that gets scaled and compared.
  SymbolSpectrum(s, 32, 0, 32);
  SymbolTimeSignal(s, 32);
  ScaleIdeal(s);
  MeanError(s);
  OfdmSwapHalves(s.measuredI, s.measuredQ, 32);
  OfdmSwapHalves(s.idealI, s.idealQ, 32);
}

void OfdmSpreadSubGrid(const double* YI, const double* YQ, double* I, double* Q) {
  std::fill_n(I, 128, 0.0);
  std::fill_n(Q, 128, 0.0);
  for (int32_t k = 0; k < 64; ++k) {
    // Bins 32 to 63 are negative frequencies and move to 96 to 127: bin 40 is subcarrier -24 in
    // both orders, at 104 here. The target is cleared first, so it must not overlap the source.
    const int32_t bin = k < 32 ? k : k + 64;
    I[bin] = YI[k];
    Q[bin] = YQ[k];
  }
}

void OfdmSwapHalves(double* I, double* Q, int32_t N) {
  // Puts subcarrier 0 at index N/2. N must be even, and a second call restores the natural order.
  std::swap_ranges(I, I + N / 2, I + N / 2);
  std::swap_ranges(Q, Q + N / 2, Q + N / 2);
}

void OfdmSwapHalvesBytes(int8_t* bytes, int32_t N) { std::swap_ranges(bytes, bytes + N / 2, bytes + N / 2); }

}  // namespace fsp::wlan
