// Short-training synchronisation: the periodicity measure of the preamble
// search, the bandwidth decision, the repetition, integer-subcarrier and
// fine frequency estimates, the timing refinement from the phase slope of
// the short-training tones, and the short-training segments.

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "conditioning/fft_radix2.h"
#include "fsp/shared/wlan/ofdm_receiver.h"

namespace fsp::wlan {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// Working samples of timing per radian of slope across short-training entries.
constexpr double kSlopeToSamples = 5.092958178940651;  // 16 / pi

bool MinimisesNulls(int32_t type) { return type >= kOfdmData6M && type <= kOfdmData54M; }

// The best shift s in -S..S of the energy of the listed bins: the first
// strictly better value wins, starting from 0 (maximising) or 1e30.
struct ShiftSearch {
  bool minimise;
  double best;
  int32_t bestShift = 0;
  explicit ShiftSearch(bool m) : minimise(m), best(m ? 1e30 : 0.0) {}
  void Offer(int32_t s, double e) {
    if (minimise ? e < best : e > best) best = e, bestShift = s;
  }
};

double ShiftedEnergy(const double* I, const double* Q, int32_t N, const int32_t* bins, int32_t n, int32_t s) {
  double e = 0;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t k = ((bins[j] + s) % N + N) % N;
    e += I[k] * I[k] + Q[k] * Q[k];
  }
  return e;
}

// The first step of the timing refinement takes offsets up to three
// quarters of what the phase slope measures without ambiguity: tones g
// entries apart (4g subcarriers) turn against each other by pi g d / 16 for
// an offset of d working samples, which must stay below pi across the widest
// gap of the mode's short training (6 samples for one 20 MHz channel, whose
// gap is the empty centre; 3 for the duplicate, whose halves are 4 entries
// apart). The periodicity knee that gives the first start is often more
// than 2 samples early when the tones sit off centre.
double TimingCapture(const OfdmTables::Mode& t) {
  constexpr int32_t kShortFft = OfdmTables::kShortFft;
  int32_t gap = 1, last = -1;
  for (int32_t i = 0; i < kShortFft; ++i) {
    if (t.shortSequence[size_t((kShortFft / 2 + i) % kShortFft)] == 0) continue;
    if (last >= 0) gap = std::max(gap, i - last);
    last = i;
  }
  return 0.75 * (kShortFft / 2) / gap;
}

}  // namespace

double OfdmLagProduct(const double* I, const double* Q, int32_t D, double& productI, double& productQ) {
  const double p = I[0] * I[0] + Q[0] * Q[0];
  const double q = I[D] * I[D] + Q[D] * Q[D];
  if (p == 0 || q == 0) {
    productI = productQ = 0;
    return 0;
  }
  const double m = std::min(p, q), M = std::max(p, q);
  const double g = std::sqrt(m) / M;
  // y conj(x)
  productI = (I[D] * I[0] + Q[D] * Q[0]) * g;
  productQ = (Q[D] * I[0] - I[D] * Q[0]) * g;
  return std::sqrt(m);
}

int32_t OfdmPeriodicitySearch(const double* I, const double* Q, double threshold, int32_t W, int32_t D, int32_t n,
                              double* values, int32_t M, int32_t& first) {
  first = -1;
  if (W < 1 || n < 1) return 0;
  const size_t w = size_t(W);
  std::vector<double> ri(w), rq(w), rw(w);
  double spI = 0, spQ = 0, sw = 0;
  for (int32_t k = 0; k < W; ++k) {
    rw[size_t(k)] = OfdmLagProduct(I + k, Q + k, D, ri[size_t(k)], rq[size_t(k)]);
    spI += ri[size_t(k)], spQ += rq[size_t(k)], sw += rw[size_t(k)];
  }
  int32_t run = 0;
  for (int32_t k = 0; k < n; ++k) {
    const double ratio = sw > 0 ? std::sqrt(spI * spI + spQ * spQ) / sw : 0.0;
    if (ratio >= threshold) {
      if (run == 0) first = k;
      if (values != nullptr) values[run] = ratio;
      if (++run >= M) break;
    } else if (run > 0) {
      break;
    }
    if (k + 1 >= n) break;
    const size_t slot = size_t(k % W);
    spI -= ri[slot], spQ -= rq[slot], sw -= rw[slot];
    rw[slot] = OfdmLagProduct(I + k + W, Q + k + W, D, ri[slot], rq[slot]);
    spI += ri[slot], spQ += rq[slot], sw += rw[slot];
  }
  return run;
}

int32_t OfdmPlateauPeak(const double* v, int32_t n) {
  if (n < 11) return n / 2;
  int32_t best = 5;
  double bestScore = 0;
  for (int32_t i = 5; i <= n - 7; ++i) {
    double score = 0;
    for (int32_t k = 1; k <= 5; ++k) score += (2 * v[i] - v[i - k] - v[i + k]) / k;
    if (score > bestScore) bestScore = score, best = i;
  }
  return best;
}

void OfdmReceiver::PhaseSlope(int32_t mode, int32_t signalType, const double* I, const double* Q,
                              double& meanPhase, double& slope) const {
  const OfdmTables::Mode& t = tables_.ModeTables(mode);
  const bool shortType = signalType == kOfdmShortTraining || signalType == kHtShortTraining;
  const int32_t N = shortType ? 32 : 128;
  const int32_t stride = shortType ? 4 : 1;
  double c = N / 2.0;
  if (mode == 3 || mode == 8) c = N / 4.0;
  if (mode == 2 || mode == 7) c = 3.0 * N / 4.0;
  const int32_t b = (mode == 1 || mode == 4 || mode == 5 || mode == 6) ? N / 2 : 0;
  std::array<double, 128> w{}, u{};
  double prev = 0, sw = 0, swu = 0;
  for (int32_t i = 0; i < N; ++i) {
    const int32_t e = (N / 2 + i) % N;
    const int32_t s = shortType ? t.shortSequence[size_t(e)] : t.longSequence[size_t(e)];
    const double yi = I[e * stride], yq = Q[e * stride];
    const double p = yi * yi + yq * yq;
    if (s == 0 || !(p > 0)) continue;
    // The reference's sign and, below the turn boundary, its +90 degree
    // turn come off the angle (the turn by -90 degrees for either sign).
    double angle = std::atan2(yq, yi);
    if (s < 0) angle += kPi;
    if (e < b) angle -= kPi / 2;
    double d = angle - prev;
    d -= kTwoPi * std::trunc(d / kTwoPi);
    if (d <= -kPi) d += kTwoPi;
    if (d > kPi) d -= kTwoPi;
    prev += d;
    w[size_t(i)] = std::sqrt(p);
    u[size_t(i)] = prev;
    sw += w[size_t(i)];
    swu += w[size_t(i)] * prev;
  }
  meanPhase = slope = 0;
  if (!(sw > 0)) return;
  meanPhase = swu / sw;
  double num = 0, den = 0;
  for (int32_t i = 0; i < N; ++i) {
    num += w[size_t(i)] * (u[size_t(i)] - meanPhase) * (i - c);
    den += w[size_t(i)] * (i - c) * (i - c);
  }
  slope = den > 0 ? num / den : 0.0;
}

void OfdmReceiver::RepetitionFrequency(WlanSegment& s, int32_t T, int32_t D, int32_t N, int32_t grid) {
  // Counted in the samples read: every grid-th working sample.
  grid = grid == 2 ? 2 : 1;
  const double lag = N;
  T /= grid, D /= grid, N /= grid;
  int32_t k0 = (T - D - N) / 2;
  if (k0 < 1) k0 = 1, D -= 2;
  T = std::clamp(T, 1, kWorkLength);
  double* I = workI_.data();
  double* Q = workQ_.data();
  resampler_.ResampleCombined(s.start, grid * s40_, I, Q, T);
  if (s.phaseIncrement != 0) TurnSamples(I, Q, T, grid * s.phaseIncrement);
  double si = 0, sq = 0;
  for (int32_t n = k0; n < k0 + D && n + N < T; ++n) {
    const double p = I[n] * I[n] + Q[n] * Q[n];
    const double q = I[n + N] * I[n + N] + Q[n + N] * Q[n + N];
    const double m = std::max(p, q);
    if (!(m > 0)) continue;
    si += (I[n + N] * I[n] + Q[n + N] * Q[n]) / m;
    sq += (Q[n + N] * I[n] - I[n + N] * Q[n]) / m;
  }
  if (si != 0 || sq != 0) s.phaseIncrement += std::atan2(sq, si) / lag;
}

int32_t OfdmReceiver::DetectLegacyBandwidth(const WlanSegment& context, double t) {
  if (s40_ < 1.0) return 0;
  double* I = workI_.data();
  double* Q = workQ_.data();
  resampler_.ResampleCombined(t, s40_, I, Q, 128);
  if (context.phaseIncrement != 0) TurnSamples(I, Q, 128, context.phaseIncrement);
  fspFftSlotInPlace(128, I, Q);
  double E[4] = {0, 0, 0, 0};
  for (int32_t k = 0; k < 128; ++k) E[k / 32] += I[k] * I[k] + Q[k] * Q[k];
  const double A = 0.9 * (E[0] + E[1] + E[2] + E[3]);
  if (E[3] + E[0] > A) return 0;
  if (E[1] + E[0] > A) return 2;
  if (E[3] + E[2] > A) return 3;
  return 1;
}

void OfdmReceiver::CoarseFrequencySearch(WlanSegment& s, int32_t N, const int8_t* map) {
  N = std::clamp(N, 8, 256);
  double* I = workI_.data();
  double* Q = workQ_.data();
  resampler_.ResampleCombined(s.start + ((s.secondCount - N) / 2) * s40_, s40_, I, Q, N);
  if (s.phaseIncrement != 0) TurnSamples(I, Q, N, s.phaseIncrement);
  fspFftSlotInPlace(N, I, Q);
  const bool minimise = MinimisesNulls(s.signalType);
  std::array<int32_t, 128> bins{};
  const int32_t n = OfdmListCarriers(map, !minimise, 1, bins.data());
  ShiftSearch best(minimise);
  for (int32_t sh = -(N / 8 - 1); sh <= N / 8 - 1; ++sh) best.Offer(sh, ShiftedEnergy(I, Q, N, bins.data(), n, sh));
  s.phaseIncrement += best.bestShift * kTwoPi / N;
}

void OfdmReceiver::BuildStepTables() {
  double theta = kTwoPi / 8192;  // 0.0007669903939428206
  for (size_t g = 0; g < 6; ++g, theta /= 16)
    for (size_t k = 0; k < 256; ++k) {
      stepCos_[g][k] = std::cos(double(k) * theta);
      stepSin_[g][k] = std::sin(double(k) * theta);
    }
  stepTablesBuilt_ = true;
}

void OfdmReceiver::FineFrequencySearch(WlanSegment& s, int32_t N, const int8_t* map, int32_t grid) {
  if (!stepTablesBuilt_) BuildStepTables();
  N = N == 256 ? 256 : 128;
  grid = grid == 2 ? 2 : 1;
  // M samples, one every grid working samples; frequencies stay per working sample.
  const int32_t M = N / grid;
  const int32_t every = grid * 256 / N;
  double* I = workI_.data();
  double* Q = workQ_.data();
  double* FI = workI_.data() + 256;
  double* FQ = workQ_.data() + 256;
  resampler_.ResampleCombined(s.start + ((s.secondCount - N) / 2) * s40_, grid * s40_, I, Q, M);
  const bool minimise = MinimisesNulls(s.signalType);
  std::array<int32_t, 128> bins{};
  int32_t n = OfdmListCarriers(map, !minimise, N == 256 ? 2 : 1, bins.data());
  if (grid == 2) {
    // The frequencies within +-M/2 bins in the M-point order.
    int32_t kept = 0;
    for (int32_t j = 0; j < n; ++j) {
      const int32_t b = bins[size_t(j)];
      if (b < M / 2) bins[size_t(kept++)] = b;
      else if (b >= N - M / 2) bins[size_t(kept++)] = b - (N - M);
    }
    n = kept;
  }
  double step = kPi / (16.0 * N);
  double f0 = s.phaseIncrement;
  if (f0 - 15 * step != 0) TurnSamples(I, Q, M, grid * (f0 - 15 * step));
  for (size_t g = 0; g < 6; ++g) {
    ShiftSearch best(minimise);
    for (int32_t sh = -15; sh <= 15; ++sh) {
      fspFftSlotCopy(M, I, Q, FI, FQ);
      double e = 0;
      for (int32_t j = 0; j < n; ++j) e += FI[bins[size_t(j)]] * FI[bins[size_t(j)]] + FQ[bins[size_t(j)]] * FQ[bins[size_t(j)]];
      best.Offer(sh, e);
      if (sh == 15) break;
      // One more step: sample k times exp(-j k step) from the stage's table.
      for (int32_t k = 0; k < M; ++k) {
        const double c = stepCos_[g][size_t(k * every)], sn = stepSin_[g][size_t(k * every)];
        const double i = I[k], q = Q[k];
        I[k] = i * c + q * sn;
        Q[k] = q * c - i * sn;
      }
    }
    f0 += best.bestShift * step;
    // From f0 + 15 step (the last position) to the next stage's start f0' - 15 step / 16.
    TurnSamples(I, Q, M, grid * ((best.bestShift - 15) * step - 15 * step / 16));
    step /= 16;
  }
  s.phaseIncrement = f0;
}

int32_t OfdmReceiver::ShortTraining(double& t, int32_t periods) {
  flatnessActive_ = false;
  WlanSegment& c = context_;
  c = WlanSegment{};
  c.signalType = kOfdmShortTraining;
  c.start = t;
  c.rxAntenna = c.txStream = -1;
  c.firstCount = 128;
  c.secondCount = 160;
  c.measuredI = contextI_.data(), c.measuredQ = contextQ_.data();
  c.idealI = contextIdealI_.data(), c.idealQ = contextIdealQ_.data();
  c.chipMeasuredI = contextTimeI_.data(), c.chipMeasuredQ = contextTimeQ_.data();
  c.chipIdealI = contextIdealTimeI_.data(), c.chipIdealQ = contextIdealTimeQ_.data();
  c.timeBase = s40_;

  RepetitionFrequency(c, 160, 64, 64);
  const int32_t mode = DetectLegacyBandwidth(c, t);
  c.packetMode = mode;
  const OfdmTables::Mode& tables = tables_.ModeTables(mode);
  CoarseFrequencySearch(c, 128, tables.shortMapNatural.data());
  FineFrequencySearch(c, 128, tables.shortMapNatural.data());
  const double f = c.phaseIncrement;

  if (txCount_ == 1) {
    double limit = TimingCapture(tables), mean = 0, slope = 0;
    double* I = workI_.data();
    double* Q = workQ_.data();
    // A 20 MHz legacy training is timed on the 20 MHz sub-grid: the samples
    // in between carry the band-limited onset of the packet.
    const int32_t grid = mode == 0 ? 2 : 1;
    double* YI = workI_.data() + 128;
    double* YQ = workQ_.data() + 128;
    for (int32_t k = 0; k < 3; ++k) {
      resampler_.Resample(0, t, grid * s40_, grid == 1 ? I : YI, grid == 1 ? Q : YQ, 128 / grid);
      if (grid == 1) {
        if (f != 0) TurnSamples(I, Q, 128, f);
        fspFftSlotInPlace(128, I, Q);
      } else {
        if (f != 0) TurnSamples(YI, YQ, 64, grid * f);
        fspFftSlotInPlace(64, YI, YQ);
        OfdmSpreadSubGrid(YI, YQ, I, Q);
      }
      PhaseSlope(mode, kOfdmShortTraining, I, Q, mean, slope);
      const double offset = slope * kSlopeToSamples;
      if (offset < -limit || offset > limit) break;
      t -= s40_ * offset;
      limit *= 0.2;
    }
    c.start = t;
    c.phase = mean;
  }

  for (int32_t a = 0; a < rxCount_; ++a)
    for (int32_t m = 0; m < periods; ++m) {
      WlanSegment* s = list_.Create(t + m * 32 * s40_, kOfdmShortTraining, 32, 32, 0);
      if (s == nullptr) return -1;
      s->length = 32 * s40_;
      s->timeBase = s40_;
      s->phase = m * 32 * f + c.phase;
      s->phaseIncrement = f;
      s->packetMode = mode;
      s->packetFormat = 0;
      s->rxAntenna = a;
      s->txStream = -1;
      std::copy(tables.shortI.begin(), tables.shortI.end(), s->idealI);
      std::copy(tables.shortQ.begin(), tables.shortQ.end(), s->idealQ);
      std::copy_n(tables.shortTimeI.begin(), 32, s->chipIdealI);
      std::copy_n(tables.shortTimeQ.begin(), 32, s->chipIdealQ);
      ProcessShortTrainingPeriod(*s);
    }
  t += periods * 32 * s40_;
  return rxCount_;
}

}  // namespace fsp::wlan
