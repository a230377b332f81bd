// The chip-level analysis (device mode 0): one offset-QPSK burst spread by
// the short PN, analysed chip by chip. Burst detection, carrier acquisition
// (a spectral band search and a fourth-power estimate), resampling at four
// samples per chip, chip timing, the short-PN match, decisions shaped by
// the "nyquist" filter as the reference, a least-squares fit of delay,
// phase, frequency and amplitude, and the PCG's chips with its origin
// offset.

#include "chip_level.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "fsp/band_search.h"
#include "fsp/shared/cdma/conditioning.h"
#include "conditioning/family_a.h"
#include "fsp/iq_routines.h"
#include "spreading_tables.h"

namespace qvfspc2k {

namespace {

constexpr double kMinSamplesPerChip = 4.0;
constexpr double kBurstLevel = 0.1326082449197719948;
constexpr double kBurstMinChips = 544.0;
constexpr int32_t kMargin = 256;
constexpr int32_t kMatchChips = 128;
constexpr double kMatchAccept = 121.6;
constexpr int32_t kTurnedHalfChips = 2048;
constexpr int32_t kTrainValues = 1024;
constexpr int32_t kPcgTrainValues = 3072;
constexpr int32_t kFitGuard = 200;  // half chips left out at each end of the fit
constexpr int32_t kFitStarts = 33;
constexpr int32_t kFitRounds = 3;
constexpr double kShapingRollOff = 0.175;
constexpr int32_t kOffsetSkip = 6;

using Series = std::vector<double>;

struct Span {
  int32_t begin, end;
};

// The burst: the longest stretch between gaps of low magnitude.
bool DetectBurst(const double* i, const double* q, int32_t n, double d, Span* burst) {
  if (n <= 0) return false;
  Series mag(n);
  double M = 0;
  for (int32_t k = 0; k < n; ++k) {
    mag[k] = std::hypot(i[k], q[k]);
    M = std::max(M, mag[k]);
  }
  if (!(M > 0)) return false;
  const int32_t H = int32_t(std::ceil(d / 2)), G = int32_t(std::ceil(d)), R0 = int32_t(std::ceil(kBurstMinChips * d));
  const double level = (2 * H + 1) * M * kBurstLevel;
  // Moving sum over 2H + 1 magnitudes, indices clamped.
  auto at = [&](int32_t k) { return mag[std::clamp(k, 0, n - 1)]; };
  double sum = 0;
  for (int32_t k = -H; k <= H; ++k) sum += at(k);
  int32_t low = 0, o = 0, u0 = 0, u1 = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (j > 0) sum += at(j + H) - at(j - H - 1);
    low = sum < level ? low + 1 : 0;
    if (low <= G) continue;
    if (low == G + 1) {
      const int32_t t = j - G;
      if (j - o > low && u1 - u0 < j - o) {
        u0 = o;
        u1 = t;
        if (t - o >= R0) {
          *burst = {o, t + 2 * G};
          return burst->end - burst->begin >= d;
        }
      }
    }
    o = j - G;
  }
  const int32_t last = low > G ? n + G : n;
  if (u1 - u0 < last - o) {
    u0 = o;
    u1 = last;
  }
  *burst = {u0, u1};
  return u1 - u0 >= d;
}

// --- Carrier acquisition ---

// The frequency (radians per chip) that moves the strongest band of one
// chip rate's width to bin N/16 + 1.
double CoarseFrequency(const double* xi, const double* xq, int32_t N, double d) {
  Series re(xi, xi + N), im(xq, xq + N);
  const int32_t D = (N - 1) / 4, e = D / 2;
  int32_t c = 0;
  for (int32_t k = 0; k < N; ++k) {
    if (k <= e || k >= N - 1 - e) {
      const double w = D > 0 ? 0.5 - 0.5 * std::cos(2 * M_PI * c / D) : 0.0;
      re[k] *= w;
      im[k] *= w;
      ++c;
    }
  }
  fsp::fspFftBlocked(N, re.data(), im.data());
  Series P(N);
  for (int32_t k = 0; k < N; ++k) P[k] = re[k] * re[k] + im[k] * im[k];
  const int32_t B = int32_t(std::ceil(N / d)), w = B / 2;
  // Windows of 2w + 1 bins from the one centred on bin 0, through N steps;
  // step j (window p = j + 1) counts as bin j.
  const int32_t p = fsp::fspSlideBand(P.data(), N, -w, 2 * w + 1, N + 1, fsp::BandExtreme::Largest).position;
  const int32_t f = p > 0 ? p - 1 : 0;
  const double shift = f <= N / 2 - 1 ? N / 16.0 - f : N / 16.0 - f + N;
  return d * (2 * M_PI / N) * shift;
}

}  // namespace

void RealSequenceSpectrum(const double* z, int32_t N, double* zRe, double* zIm) {
  const int32_t h = N / 2;
  Series ur(h), ui(h);
  for (int32_t m = 0; m < h; ++m) {
    ur[m] = z[2 * m];
    ui[m] = z[2 * m + 1];
  }
  fsp::fspFftBlocked(h, ur.data(), ui.data());  // scaled by 2 / N
  zRe[0] = zIm[0] = 0.0;
  for (int32_t k = 1; k < h; ++k) {
    const double ar = ur[k], ai = ui[k], br = ur[h - k], bi = -ui[h - k];  // U_k and conj U_(N/2-k)
    const double er = (ar + br) / 2, ei = (ai + bi) / 2;                    // even part
    const double dr = (ar - br) / 2, di = (ai - bi) / 2;                    // (U_k - conj U) / 2
    const double orr = di, oi = -dr;                                        // divided by j
    const double a = -2 * M_PI * k / N, c = std::cos(a), s = std::sin(a);
    zRe[k] = er + c * orr - s * oi;
    zIm[k] = ei + c * oi + s * orr;
  }
}

namespace {

struct FourthPower {
  double ratio;
  int32_t peak;
  double zRe, zIm;
};

// The spectrum of Im(y^4) / 8 of W rotated by w per sample, y over the
// N - 1 samples from b0, the transform referred to sample 0 of the view.
FourthPower FourthPowerPeak(const double* wi, const double* wq, int32_t b0, int32_t N, double w) {
  Series z(N, 0.0), zr(N / 2), zi(N / 2);
  for (int32_t j = 0; j + 1 < N; ++j) {
    const double a = w * (b0 + j), c = std::cos(a), s = std::sin(a);
    const double yr = wi[b0 + j] * c - wq[b0 + j] * s, yi = wi[b0 + j] * s + wq[b0 + j] * c;
    z[j] = yr * yi * (yr * yr - yi * yi) / 2;
  }
  RealSequenceSpectrum(z.data(), N, zr.data(), zi.data());
  FourthPower out{0, 1, 0, 0};
  double best = -1, mean = 0;
  for (int32_t k = 1; k < N / 2; ++k) {
    const double p = zr[k] * zr[k] + zi[k] * zi[k];
    mean += p;
    if (p > best) {
      best = p;
      out.peak = k;
    }
  }
  mean /= (N / 2 - 1);
  // Refer the peak bin's phase to sample 0 of the view.
  const double a = -2 * M_PI * double(out.peak) * b0 / N, c = std::cos(a), s = std::sin(a);
  out.zRe = zr[out.peak] * c - zi[out.peak] * s;
  out.zIm = zr[out.peak] * s + zi[out.peak] * c;
  out.ratio = mean > 0 ? best / mean : 0.0;
  return out;
}

struct Carrier {
  double F, phi;
};

// Carrier acquisition on [b0, b1): F (radians per chip) and phase phi;
// C = x rotated by F i / d - phi inside the span, zero outside.
Carrier AcquireCarrier(const double* xi, const double* xq, int32_t n, Span span, double d, Series& ci, Series& cq) {
  const int32_t S = span.end - span.begin + 1;
  int32_t N1, N2, start, end;
  fsp::clampWindow(S, span.begin, std::min(span.end, n - 1), 1024, 5, &N1, &start, &end);
  fsp::clampWindow(S, span.begin, std::min(span.end, n - 1), 16384, 3, &N2, &start, &end);
  const double F1 = CoarseFrequency(xi + span.begin, xq + span.begin, N1, d);
  Series wi(n, 0.0), wq(n, 0.0);
  fsp::rotateIQ(xi + span.begin, xq + span.begin, F1 * span.begin / d, F1 / d, span.end - span.begin,
                wi.data() + span.begin, wq.data() + span.begin);
  const double c = 2 * M_PI / N2;
  double bestRatio = DBL_MIN, wBest = 0;
  FourthPower last{};
  auto trial = [&](double w) {
    last = FourthPowerPeak(wi.data(), wq.data(), span.begin, N2, w);
    if (last.ratio > bestRatio) {
      bestRatio = last.ratio;
      wBest = w;
    }
  };
  for (int32_t m = 0; m < 16; ++m) trial(-c / 8 + m * c / 64);
  const double centre = wBest;
  for (int32_t m = 0; m < 8; ++m) trial(centre - c / 32 + m * c / 128);
  last = FourthPowerPeak(wi.data(), wq.data(), span.begin, N2, wBest);
  const double phi = (std::atan2(last.zIm, last.zRe) + M_PI / 2) / 4 - M_PI / 4;
  const double F2 = d * (wBest - last.peak * c / 4);
  ci.assign(n, 0.0);
  cq.assign(n, 0.0);
  fsp::rotateIQ(wi.data() + span.begin, wq.data() + span.begin, F2 * span.begin / d - phi, F2 / d,
                span.end - span.begin, ci.data() + span.begin, cq.data() + span.begin);
  return {F1 + F2, phi};
}

// --- Resampling and chip timing ---

struct Resampled {
  Series i, q;
};

// The caller's measurement filter in the slots again, built for the symbol
// rate now set; no filter when the caller set none.
void SelectCallersFilter() {
  if (fsp::cdma::RestoreMeasurementFilter() != 0) fsp::cdma::SwitchMeasurementFilter(nullptr, 0.0);
}

// X (m samples) at four samples per chip from the phase of start offset s,
// then through the caller's measurement filter built for a symbol period of
// four samples.
bool Resample(const double* xi, const double* xq, int32_t m, double s, double d, double dt, double T, Resampled* out) {
  static Series mi, mq, scratch;
  mi.resize(m);
  mq.resize(m);
  scratch.resize(m);
  if (fsp::splineSetupUniform(xi, m, mi.data(), scratch.data(), m) != 0) return false;
  if (fsp::splineSetupUniform(xq, m, mq.data(), scratch.data(), m) != 0) return false;
  const double step = d / 4;
  const double t0 = s - std::floor(s / step) * step;
  out->i.clear();
  out->q.clear();
  for (double t = t0; t < m - 1; t += step) {
    out->i.push_back(fsp::splineEvalUniform(xi, mi.data(), t));
    out->q.push_back(fsp::splineEvalUniform(xq, mq.data(), t));
  }
  const int32_t count = int32_t(out->i.size());
  // The caller's filter, not whatever the chip shaping left in the slots (the
  // reference's "nyquist" would shape the measured chips a second time).
  fsp::cdma::SetSymbolRate(1.0 / (4 * dt));
  SelectCallersFilter();
  fsp::cdma::SetSymbolRate(1.0 / T);
  Series fi(count), fq(count);
  if (fsp::cdma::fspFilterBlocks(out->i.data(), out->q.data(), fsp::cdma::kApplyFilters, 1, count, fi.data(),
                                 fq.data()) != 0) {
    return false;
  }
  out->i.swap(fi);
  out->q.swap(fq);
  return true;
}

struct Timing {
  double p;  // samples
  Series hi, hq;
};

bool ChipTiming(const Resampled& r, Span span, double d, int32_t L, Timing* out) {
  const int32_t count = int32_t(r.i.size());
  if (count < 3) return false;
  Series mi(count), mq(count), scratch(count);
  fsp::splineSetupUniform(r.i.data(), count, mi.data(), scratch.data(), count);
  fsp::splineSetupUniform(r.q.data(), count, mq.data(), scratch.data(), count);
  auto I = [&](double t) { return fsp::splineEvalUniform(r.i.data(), mi.data(), t); };
  auto Q = [&](double t) { return fsp::splineEvalUniform(r.q.data(), mq.data(), t); };
  double S = std::ceil(span.begin / (d / 4)), E = std::ceil(span.end / (d / 4));
  const int32_t cmax = int32_t(std::floor(L / d));
  double u = 0;
  int32_t a = 0, b = 0;
  std::vector<double> v;
  for (int32_t pass = 0; pass < 2; ++pass) {
    double bestMetric = DBL_MAX, uStar = 0, meanPower = 0;
    int32_t bestA = 0, bestB = 0;
    for (const double sigma : {1.0 / 8, 1.0 / 64, 1.0 / 512}) {
      const double centre = uStar;
      for (int32_t k = -16; k <= 15; ++k) {
        double uk = centre + k * sigma;
        if (uk < 0) uk += 4;
        const int32_t ca = std::max(0, int32_t(std::ceil((S - uk) / 4)));
        const int32_t cb = std::min(cmax, int32_t(std::ceil((E - uk) / 4)));
        v.clear();
        for (int32_t c = ca; c < cb && 4.0 * c + uk < count - 1; ++c) v.push_back(I(4.0 * c + uk));
        if (v.empty()) continue;
        double meanAbs = 0, power = 0;
        for (double x : v) {
          meanAbs += std::fabs(x);
          power += x * x;
        }
        meanAbs /= v.size();
        double metric = 0;
        for (double x : v) metric += (std::fabs(x) - meanAbs) * (std::fabs(x) - meanAbs);
        if (metric < bestMetric) {
          bestMetric = metric;
          uStar = uk;
          bestA = ca;
          bestB = cb;
          meanPower = power / v.size();
        }
      }
    }
    u = uStar;
    a = bestA;
    b = bestB;
    if (pass == 0) {
      int32_t c = a;
      while (c < b && !(4.0 * c + u < count - 1 && std::pow(I(4.0 * c + u), 2) > 0.5 * meanPower)) ++c;
      const int32_t newA = c;
      for (++c; c < b && 4.0 * c + u < count - 1; ++c) {
        if (std::pow(I(4.0 * c + u), 2) < 0.1 * meanPower) {
          b = c;
          break;
        }
      }
      a = newA;
      S = 4.0 * a;
      E = 4.0 * b;
    }
  }
  const int32_t h = std::max(0, 2 * (b - a));
  out->hi.resize(h);
  out->hq.resize(h);
  for (int32_t m = 0; m < h; ++m) {
    const double t = 4.0 * a + u + 2.0 * m;
    out->hi[m] = t < count - 1 ? I(t) : 0.0;
    out->hq[m] = t < count - 1 ? Q(t) : 0.0;
  }
  out->p = (4.0 * a + u) * d / 4;
  return true;
}

// --- PN match ---

struct Match {
  int32_t phase;
  int32_t count;
};

Match MatchPn(const double* hi, const double* hq, int32_t first) {
  uint8_t kappa[kMatchChips];
  for (int32_t k = 0; k < kMatchChips; ++k) {
    kappa[k] = uint8_t(2 * (hi[first + 2 * k] < 0) + (hq[first + 2 * k + 1] < 0));
  }
  const uint8_t* pn = ShortPnTable();
  Match best{0, -1};
  for (int32_t i = 0; i < kPnPeriod; ++i) {
    int32_t count = 0;
    for (int32_t k = 0; k < kMatchChips; ++k) {
      const uint8_t v = pn[i + k];
      count += (kappa[k] == v) | (kappa[k] == (v ^ 3));
    }
    if (count > best.count) {
      best = {i, count};
      if (count == kMatchChips) break;
    }
  }
  return best;
}

}  // namespace

PnMatchResult MatchPnWithRetry(double* hi, double* hq, int32_t h) {
  PnMatchResult out{false, 0, 0};
  if (h <= 256) return out;
  const Match first = MatchPn(hi, hq, 0);
  out.found = true;
  if (first.count > kMatchAccept) {
    out.pnIndex = first.phase;
    return out;
  }
  const int32_t turned = std::min(h, kTurnedHalfChips);
  for (int32_t k = 0; k < turned; ++k) {
    const double i = hi[k];
    hi[k] = -hq[k];
    hq[k] = i;
  }
  const Match second = MatchPn(hi, hq, 1);
  if (second.count > kMatchAccept || second.count > first.count) {
    out.pnIndex = second.phase;
    out.offset = 1;
    return out;
  }
  for (int32_t k = 0; k < turned; ++k) {
    const double q = hq[k];
    hq[k] = -hi[k];
    hi[k] = q;
  }
  out.pnIndex = first.phase;
  return out;
}

namespace {

// --- Decision trains, shaping, fit ---

struct Trains {
  Series dI, dQ, mI, mQ;
};

void DecisionTrains(const Series& hi, const Series& hq, int32_t base, int32_t K, Trains* t) {
  t->dI.assign(K, 0.0);
  t->dQ.assign(K, 0.0);
  t->mI.assign(K, 0.0);
  t->mQ.assign(K, 0.0);
  for (int32_t k = 0; k < K; ++k) {
    const int32_t j = base + k;
    const double vi = j < int32_t(hi.size()) ? hi[j] : 0.0, vq = j < int32_t(hq.size()) ? hq[j] : 0.0;
    if (k % 2 == 0) {
      t->dI[k] = vi > 0 ? 1.0 : -1.0;
    } else {
      t->dQ[k] = vq > 0 ? 1.0 : -1.0;
    }
    t->mI[k] = vi;
    t->mQ[k] = vq;
  }
}

// The trains through "nyquist" 0.175 built for a symbol period of two
// samples (half chips).
bool ShapeChips(Trains* t, double dt, double T) {
  fsp::cdma::SetSymbolRate(1.0 / (2 * dt));
  fsp::cdma::SwitchMeasurementFilter("nyquist", kShapingRollOff);
  fsp::cdma::SetSymbolRate(1.0 / T);
  const int32_t K = int32_t(t->dI.size());
  return fsp::cdma::fspFilterBlocks(t->dI.data(), t->dQ.data(), fsp::cdma::kApplyFilters | fsp::cdma::kWriteBack, 0,
                                    K, nullptr, nullptr) == 0;
}

// Scales the trains to the rms of the measured half-chip samples; returns
// that rms.
double ScaleReference(Trains* t) {
  const int32_t K = int32_t(t->dI.size());
  double m = 0, r = 0;
  for (int32_t k = 0; k < K; ++k) {
    m += t->mI[k] * t->mI[k] + t->mQ[k] * t->mQ[k];
    r += t->dI[k] * t->dI[k] + t->dQ[k] * t->dQ[k];
  }
  const double A = std::sqrt(m / K), scale = r > 0 ? A / std::sqrt(r / K) : 0.0;
  for (int32_t k = 0; k < K; ++k) {
    t->dI[k] *= scale;
    t->dQ[k] *= scale;
  }
  return A;
}

struct LineFit {
  double theta, slope, error;
};

LineFit PhaseLineFit(const double* xi, const double* xq, const double* ri, const double* rq, int32_t M) {
  if (xi[0] == 0.0 && xq[0] == 0.0) return {0, 0, DBL_MAX};
  Series e(M);
  double measured = std::atan2(xq[0], xi[0]), reference = std::atan2(rq[0], ri[0]);
  e[0] = measured - reference;
  for (int32_t k = 1; k < M; ++k) {
    // r_k conj(r_(k-1)) and x_k conj(x_(k-1))
    const double rr = ri[k] * ri[k - 1] + rq[k] * rq[k - 1], rim = rq[k] * ri[k - 1] - ri[k] * rq[k - 1];
    const double xr = xi[k] * xi[k - 1] + xq[k] * xq[k - 1], xim = xq[k] * xi[k - 1] - xi[k] * xq[k - 1];
    if ((rr == 0 && rim == 0) || (xr == 0 && xim == 0)) return {0, 0, DBL_MAX};
    reference += std::atan2(rim, rr);
    measured += std::atan2(xim, xr);
    const double diff = measured - reference;
    if (diff - e[k - 1] <= -M_PI) {
      measured += 2 * M_PI;
    } else if (diff - e[k - 1] > M_PI) {
      measured -= 2 * M_PI;
    }
    e[k] = measured - reference;
  }
  const double centre = (M - 1) / 2.0;
  double mean = 0;
  for (double v : e) mean += v;
  mean /= M;
  double num = 0, den = 0;
  for (int32_t k = 0; k < M; ++k) {
    num += (e[k] - mean) * (k - centre);
    den += (k - centre) * (k - centre);
  }
  const double slope = den > 0 ? num / den : 0.0;
  const double theta = mean - slope * centre;
  double err = 0;
  for (int32_t k = 0; k < M; ++k) err += std::pow(e[k] - theta - slope * k, 2);
  return {theta, slope, err / M};
}

struct FitResult {
  double p, phi, F, oI, oQ;
  bool ok;
};

// The least-squares fit of delay, phase, frequency and amplitude of the
// unrotated samples X against the reference trains R (scaled in place).
FitResult Fit(const double* xi, const double* xq, int32_t m, Trains* R, double& A0, double p, double phi, double F,
              double d) {
  const int32_t K = int32_t(R->dI.size()), M = K - 2 * kFitGuard;
  FitResult out{p, phi, F, 0, 0, false};
  if (M < 2) return out;
  Series mi(m), mq(m), scratch(m);
  fsp::splineSetupUniform(xi, m, mi.data(), scratch.data(), m);
  fsp::splineSetupUniform(xq, m, mq.data(), scratch.data(), m);
  auto sample = [&](double t, double* i, double* q) {
    if (t >= 0 && t < m - 1) {
      *i = fsp::splineEvalUniform(xi, mi.data(), t);
      *q = fsp::splineEvalUniform(xq, mq.data(), t);
    } else {
      *i = *q = 0.0;
    }
  };
  const double theta0 = (p / d + kFitGuard / 2) * F + phi, f = F / 2;
  double bestError = DBL_MAX, bestT = 0, bestPhi = theta0, bestF = f, bestA = A0;
  Series si(M), sq(M), ri(M), rq(M), ti(M), tq(M);
  for (int32_t j = 0; j < kFitStarts; ++j) {
    const double t = p - 0.5 + kFitGuard / 2 * d + j / 32.0;
    for (int32_t k = 0; k < M; ++k) sample(t + k * d / 2, &si[k], &sq[k]);
    fsp::rotateIQ(si.data(), sq.data(), theta0, f, M, si.data(), sq.data());
    for (int32_t round = 0; round < kFitRounds; ++round) {
      const double A = fsp::scaleReferenceToRms(si.data(), sq.data(), R->dI.data() + kFitGuard,
                                                R->dQ.data() + kFitGuard, A0, M, ri.data(), rq.data());
      const LineFit line = PhaseLineFit(si.data(), sq.data(), ri.data(), rq.data(), M);
      if (line.error < bestError) {
        bestError = line.error;
        bestT = t;
        bestPhi = theta0 - line.theta;
        bestF = f - line.slope;
        bestA = A;
      }
      if (line.error == DBL_MAX) break;
      fsp::derotateIQ(si.data(), sq.data(), line.theta, line.slope, M, ti.data(), tq.data());
      double oi, oq;
      fsp::meanOffsetIQ(ti.data(), tq.data(), ri.data(), rq.data(), M, &oi, &oq);
      fsp::subtractOffsetIQ(si.data(), sq.data(), oi, oq, M);
    }
  }
  if (bestError == DBL_MAX) return out;
  out.p = bestT - kFitGuard / 2 * d;
  out.F = 2 * bestF;
  out.phi = bestPhi - kFitGuard / 2 * out.F;
  const double scale = A0 > 0 ? bestA / A0 : 0.0;
  for (int32_t k = 0; k < K; ++k) {
    R->dI[k] *= scale;
    R->dQ[k] *= scale;
  }
  A0 = bestA;
  Series ki(K), kq(K);
  for (int32_t k = 0; k < K; ++k) sample(out.p + k * d / 2, &ki[k], &kq[k]);
  fsp::rotateIQ(ki.data(), kq.data(), out.phi, bestF, K, ki.data(), kq.data());
  fsp::meanOffsetIQ(ki.data() + kOffsetSkip, kq.data() + kOffsetSkip, R->dI.data() + kOffsetSkip,
                    R->dQ.data() + kOffsetSkip, M, &out.oI, &out.oQ);
  out.phi -= out.p * out.F / d;
  out.ok = true;
  return out;
}

// n' samples of the view from l (zero beyond its end), rotated by
// start + k step when asked.
void CopyStretch(const double* xi, const double* xq, int32_t nv, int32_t l, int32_t count, bool rotate, double start,
                 double step, Series& ci, Series& cq) {
  ci.assign(count, 0.0);
  cq.assign(count, 0.0);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t s = l + k;
    if (s < 0 || s >= nv) continue;
    ci[k] = xi[s];
    cq[k] = xq[s];
  }
  if (rotate) fsp::rotateIQ(ci.data(), cq.data(), start, step, count, ci.data(), cq.data());
}

// The PCG analysis of record r (position, phase and frequency in view
// samples): false on a failed shaping.
bool AnalyzePcg(const double* xi, const double* xq, int32_t nv, double d, double dt, double T, double F,
                PcgRecord& r) {
  const int32_t count = int32_t(std::floor(7170 * d / 4));
  const double p = r.position;
  const int32_t l = int32_t(std::floor(p - kMargin));
  Series ci, cq;
  CopyStretch(xi, xq, nv, l, count, true, r.phase + F * l / d, F / d, ci, cq);
  Resampled rs;
  if (!Resample(ci.data(), cq.data(), count, p - l, d, dt, T, &rs)) return false;
  const int32_t i0 = int32_t(std::floor((p - l) / (d / 4)));
  Series hi(kPcgTrainValues + 1), hq(kPcgTrainValues + 1);
  for (int32_t k = 0; k <= kPcgTrainValues; ++k) {
    const int32_t j = i0 + 2 * k;
    hi[k] = j < int32_t(rs.i.size()) ? rs.i[j] : 0.0;
    hq[k] = j < int32_t(rs.q.size()) ? rs.q[j] : 0.0;
  }
  Trains trains;
  DecisionTrains(hi, hq, 0, kPcgTrainValues, &trains);
  if (!ShapeChips(&trains, dt, T)) return false;
  double A0 = ScaleReference(&trains);
  CopyStretch(xi, xq, nv, l, count, false, 0, 0, ci, cq);
  const FitResult fit = Fit(ci.data(), cq.data(), count, &trains, A0, p - l, r.phase + F * l / d, F, d);
  if (!fit.ok) return false;
  r.phase = fit.phi;
  r.residualFrequency = fit.F;
  r.position = fit.p + l;
  const double ref = trains.dI[0] * trains.dI[0] + trains.dQ[1] * trains.dQ[1];
  const double offset = fit.oI * fit.oI + fit.oQ * fit.oQ;
  r.originOffsetDb = offset > 0 && ref > 0 ? 10 * std::log10(offset / ref) : -999.0;

  CopyStretch(xi, xq, nv, l, count, true, r.phase, r.residualFrequency / d, ci, cq);
  const double start = r.position - l;
  if (!Resample(ci.data(), cq.data(), count, start, d, dt, T, &rs)) return false;
  const int32_t j0 = int32_t(std::floor(start / (d / 4)));
  const int32_t available = int32_t(rs.i.size());
  double power = 0, peak = 0;
  for (int32_t c = 0; c < kChipsPerPcg; ++c) {
    const int32_t a = j0 + 4 * c, b = a + 2;
    r.measured.i[c] = a < available ? rs.i[a] : 0.0;
    r.measured.q[c] = b < available ? rs.q[b] : 0.0;
    r.reference.i[c] = r.measured.i[c] > 0 ? 1.0 : -1.0;
    r.reference.q[c] = r.measured.q[c] > 0 ? 1.0 : -1.0;
    power += r.measured.i[c] * r.measured.i[c] + r.measured.q[c] * r.measured.q[c];
    peak = std::max({peak, std::fabs(r.measured.i[c]), std::fabs(r.measured.q[c])});
  }
  r.meanChipPower = power / (2 * kChipsPerPcg);
  r.peakChipAmplitude = peak;
  const double scale = std::sqrt(power / kChipsPerPcg) / std::sqrt(2.0);
  for (int32_t c = 0; c < kChipsPerPcg; ++c) {
    r.reference.i[c] *= scale;
    r.reference.q[c] *= scale;
  }
  return true;
}

int32_t Analyze(const LinkInput& input, PcgRecord& r) {
  const double d = input.values.samplesPerChip;
  const double dt = input.values.samplingInterval, T = input.values.chipPeriod;
  if (d < kMinSamplesPerChip) return -1;
  const int32_t n = input.samples;
  Span burst;
  if (!DetectBurst(input.i, input.q, n, d, &burst)) return 0;
  if (!((burst.end - burst.begin) / d > kChipsPerPcg)) return 0;
  burst.end = std::min(burst.end + kMargin, n - kMargin);
  int32_t s0 = 0;
  if (burst.begin > kMargin) {
    s0 = burst.begin - kMargin;
    burst.begin = kMargin;
    burst.end -= s0;
  }
  const double* xi = input.i + s0;
  const double* xq = input.q + s0;
  const int32_t nv = n - s0;
  if (burst.end <= burst.begin) return 0;
  const int32_t L = int32_t(std::floor(kChipsPerPcg * d + 0.5));

  Series ci, cq;
  const Carrier carrier = AcquireCarrier(xi, xq, nv, burst, d, ci, cq);
  double F = carrier.F, phi = carrier.phi;
  Resampled rs;
  if (!Resample(ci.data(), cq.data(), std::min(L, nv), 0.0, d, dt, T, &rs)) return 0;
  Timing timing;
  if (!ChipTiming(rs, burst, d, L, &timing)) return 0;
  double p = timing.p;
  phi += p * F / d;
  const PnMatchResult match = MatchPnWithRetry(timing.hi.data(), timing.hq.data(), int32_t(timing.hi.size()));
  if (!match.found) return 0;
  int32_t q = match.pnIndex;
  if (match.offset == 1) {
    p += d / 2;
    phi += F / 2 + M_PI / 2;
  }
  const int32_t delta = ((-q) % 512 + 512) % 512;
  q = (q + delta) % kPnPeriod;
  p += delta * d;
  phi += delta * F;

  Trains trains;
  DecisionTrains(timing.hi, timing.hq, 2 * delta + match.offset, kTrainValues, &trains);
  if (!ShapeChips(&trains, dt, T)) return 0;
  double A0 = ScaleReference(&trains);
  const FitResult fit = Fit(xi, xq, std::min(L, nv), &trains, A0, p, phi, F, d);
  if (fit.ok) {
    p = fit.p;
    phi = fit.phi;
    F = fit.F;
  }
  r.position = p;
  r.phase = phi;
  r.residualFrequency = F;
  r.pnIndex = q;
  if (p < kMargin) {
    r.pnIndex = (q + 512) % kPnPeriod;
    r.position = p + 512 * d;
  }
  if (!(r.position < burst.end - std::floor(kChipsPerPcg * d))) return 0;
  if (!AnalyzePcg(xi, xq, nv, d, dt, T, F, r)) {
    r.valid = false;
    return 0;
  }
  r.residualFrequency = -F;
  r.valid = true;
  r.position += s0;
  return 1;
}

}  // namespace

int32_t AnalyzeChipLevel(const LinkInput& input, PcgRecord* records) {
  PcgRecord& r = records[0];
  r.originOffsetDb = 0;
  r.pilotAmplitude = 0;
  const int32_t result = Analyze(input, r);
  // The analysis switched the measurement filter for its own steps; the
  // caller's, rebuilt for the chip rate, is in force again afterwards (no
  // filter when the caller set none).
  fsp::cdma::SetSymbolRate(1.0 / input.values.chipPeriod);
  SelectCallersFilter();
  return result;
}

}  // namespace qvfspc2k
