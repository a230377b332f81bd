// Unlike the engine's LevelAndFrequencyPaths.cpp: searches the symbol rate and estimates 2 to 16 FSK levels (the engine: two levels at the set rate).
// The FSK estimates of the estimation pass: the symbol-rate search and the
// frequency and deviation estimate (two levels by neighbour classes, more
// levels by a histogram of Gaussian bumps and a grid through its peaks).
// Instantaneous frequencies are phase steps over one sample (radians per
// sample) read from the phase spline.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "demod_estimation.h"
#include "demod_frame.h"

namespace fsp {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int32_t kHistogramBins = 8192;
constexpr int32_t kMostCandidateSymbols = 81919;
constexpr double kBumpSharpness = 0.8325546111576978 * 1.414213562373095;
constexpr int32_t kBumpAnchor = 64;  // histogram bins between exact exponentials
constexpr double kFar = 1e30;

bool HasMaximumFrequencyError() { return fspDemodLibrary().maximumFrequencyError > 0.0; }

// The phase step over one sample at t + k samples per symbol (k < m), from
// `start` on: how many were sampled.
int32_t SampleFrequencies(const FspDemodState& state, double t, double* out, double* scratch, int32_t m) {
  const double sps = state.samplesPerSymbol;
  const int32_t count =
      std::min(fspSamplePhases(state, t + 1.0, sps, out, m), fspSamplePhases(state, t, sps, scratch, m));
  for (int32_t k = 0; k < count; ++k) out[k] -= scratch[k];
  return count;
}

void Extremes(const double* values, int32_t n, double& lo, double& hi) {
  for (int32_t k = 0; k < n; ++k) {
    lo = std::min(lo, values[k]);
    hi = std::max(hi, values[k]);
  }
}

// The score of one candidate rate and position: how sharply the frequency
// turns at the candidate instants, or how well it gathers into levels.
double RateScore(FspDemodState& state, double p, double period, double delta, int32_t count, double* a, double* b,
                 double* c) {
  if ((state.flags & kFspNyquistReference) != 0) {
    const int32_t m = std::min(fspSamplePhases(state, p + delta, period, a, count),
                               fspSamplePhases(state, p, period, b, count));
    for (int32_t k = 0; k < m; ++k) a[k] -= b[k];
    return 1.0 / (fspLevelHistogramMetric(a, m, state.modulation->states, m) + 0.1);
  }
  const int32_t m = std::min({fspSamplePhases(state, p, period, a, count),
                              fspSamplePhases(state, p + delta, period, b, count),
                              fspSamplePhases(state, p + 2.0 * delta, period, c, count)});
  if (m < 1) return 0.0;
  double sum = 0.0;
  for (int32_t k = 0; k < m; ++k) sum += std::abs((c[k] - b[k]) - (b[k] - a[k]));
  return sum / m;
}

// The histogram peaks (bin positions, in bin order), at most `levels`.
int32_t FindPeaks(const double* histogram, double total, int32_t levels, int32_t* peaks) {
  const double threshold = total / 16384.0;
  int32_t held = 0;
  int32_t bin = 0;
  while (bin < kHistogramBins) {
    if (!(histogram[bin] > threshold)) {
      ++bin;
      continue;
    }
    int32_t top = bin;
    for (; bin < kHistogramBins && histogram[bin] > threshold; ++bin)
      if (histogram[bin] > histogram[top]) top = bin;
    if (held < levels) {
      peaks[held++] = top;
      continue;
    }
    int32_t smallest = 0;
    for (int32_t k = 1; k < held; ++k)
      if (histogram[peaks[k]] < histogram[peaks[smallest]]) smallest = k;
    if (histogram[peaks[smallest]] < histogram[top]) {
      std::copy(peaks + smallest + 1, peaks + held, peaks + smallest);
      peaks[held - 1] = top;
    }
  }
  return held;
}

// The multi-level estimate: level statistics, symbol frequency, and the
// frequency error in radians per symbol.
double MultiLevelEstimate(FspDemodState& state, const double* F, int32_t m, double lo, double hi, double scale) {
  const int32_t M = state.modulation->states;
  if (!HasMaximumFrequencyError()) {
    lo = -std::max(std::abs(lo), hi);
    hi = -lo;
  }
  const int32_t W = kHistogramBins / M, h = W / 2, g = h / 2;
  const double b = (hi - lo) / (kHistogramBins - W);
  FspArenaDoubles bins(kHistogramBins);
  double* histogram = bins.data;
  double low = lo, high = hi;
  if (histogram != nullptr && b > 0.0 && g > 0) {
    std::fill(histogram, histogram + kHistogramBins, 0.0);
    double total = 0.0;
    // exp(-z^2) with z = (j - x) c, from bin to bin by the ratio of
    // neighbours exp(-c^2 (2 (j - x) + 1)), which itself changes by
    // exp(-2 c^2): two products a bin, both exponentials taken afresh every
    // kBumpAnchor bins.
    const double c = kBumpSharpness / g;
    const double ratioStep = std::exp(-2.0 * c * c);
    for (int32_t k = 0; k < m; ++k) {
      const double x = (F[k] - lo) / b + h;
      const int32_t first = std::max(static_cast<int32_t>(x - g + 0.5), 0);
      const int32_t last = std::min(static_cast<int32_t>(x + g + 0.5), kHistogramBins - 2);
      double bump = 0.0, ratio = 0.0;
      for (int32_t j = first; j <= last; ++j) {
        if ((j - first) % kBumpAnchor == 0) {
          const double z = (j - x) * c;
          bump = std::exp(-z * z);
          ratio = std::exp(-c * c * (2.0 * (j - x) + 1.0));
        }
        histogram[j] += bump;
        total += bump;
        bump *= ratio;
        ratio *= ratioStep;
      }
    }
    int32_t peaks[kFspMaxFskLevels];
    const int32_t held = FindPeaks(histogram, total, M, peaks);
    if (held >= 2) {
      const double p1 = peaks[0], pK = peaks[held - 1];
      double a = p1, e = pK;
      // Two peaks are taken as the outer levels.
      int32_t spacings = M - 1;
      double s = pK - p1;
      if (held > 2) {
        double best = 0.0;
        for (int32_t i = std::max(held - 1, M / 2 + 1); i <= M - 1; ++i) {
          double sum = 0.0;
          for (int32_t j = 0; j <= i; ++j) sum += histogram[static_cast<int32_t>(p1 + j * (pK - p1) / i + 0.5)];
          const double score = sum / i;
          if (score > best) {
            best = score;
            spacings = i;
          }
        }
        s = (pK - p1) / spacings;
      }
      for (int32_t extra = 0; extra < M - 1 - spacings; ++extra) {
        const int32_t l = static_cast<int32_t>(a - s + 0.5);
        const int32_t u = static_cast<int32_t>(e + s + 0.5);
        if (l >= 0 && (u >= kHistogramBins || histogram[l] > histogram[u])) {
          a -= s;
        } else if (l < 0 && u >= kHistogramBins) {
          if (-l < u - kHistogramBins)
            a -= s;
          else
            e += s;
        } else {
          e += s;
        }
      }
      low = (a - h) * b + lo;
      high = (e - h) * b + lo;
    }
  }

  const double interval = state.samplingInterval;
  const double setting = state.frequencyDeviation;
  const double d = setting > 0.0 ? interval * setting * scale * kTwoPi / (M - 1) : (high - low) / (2.0 * (M - 1));
  const double c = HasMaximumFrequencyError() ? (high + low) / 2.0 : 0.0;
  int32_t jl = -1, jh = -1;
  for (int32_t j = 0; j < M && j < kFspMaxFskLevels; ++j) {
    const double lower = j == 0 ? -kFar : c - (M - 2) * d + 2.0 * (j - 1) * d;
    const double upper = j == M - 1 ? kFar : c - (M - 2) * d + 2.0 * j * d;
    if (fspLevelStatistics(F, scale, lower, upper, m, &state.fskLevels[j]) > 0) {
      if (jl < 0) jl = j;
      jh = j;
    }
  }
  if (jh < 0) {
    state.symbolFrequency = setting > 0.0 ? setting : 0.0;
    return 0.0;
  }
  const double meanHigh = state.fskLevels[jh].mean, meanLow = state.fskLevels[jl].mean;
  if (setting > 0.0)
    state.symbolFrequency = setting;
  else if (jh == jl)
    state.symbolFrequency = meanHigh;
  else
    state.symbolFrequency = (meanHigh - meanLow) * (M - 1) / (2.0 * (jh - jl)) / (scale * interval * kTwoPi);
  if (!HasMaximumFrequencyError() || jh <= jl) return 0.0;
  const double centre = meanHigh - (meanHigh - meanLow) / (2.0 * (jh - jl)) * (2 * jh - (M - 1));
  return centre * state.samplesPerSymbol / scale;
}

}  // namespace

int32_t fspLevelStatistics(const double* values, double scale, double lower, double upper, int32_t n,
                           FspFskLevel* entry) {
  int32_t count = 0;
  double minimum = 0.0, maximum = 0.0, sum = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    const double v = values[k];
    if (!(v >= lower && v < upper)) continue;
    minimum = count == 0 ? v : std::min(minimum, v);
    maximum = count == 0 ? v : std::max(maximum, v);
    sum += v;
    ++count;
  }
  entry->minimum = count > 0 ? minimum / scale : 0.0;
  entry->maximum = count > 0 ? maximum / scale : 0.0;
  entry->mean = count > 0 ? sum / (count * scale) : 0.0;
  return count;
}

double fspFskSymbolRate(FspDemodState& state, double range, int32_t symbols) {
  const double interval = state.samplingInterval;
  const int32_t c = symbols - 1;
  if (!(range > 0.0) || c < 1) return state.samplesPerSymbol * interval;
  const double t = state.symbolOffset;
  double B = state.samplesPerSymbol;
  double bestPosition = t;
  double H = 16.0;
  double s = 0.5;
  const double delta = state.samplesPerSymbol > 10.0 ? 0.1 * state.samplesPerSymbol : 1.0;
  double r = range;
  FspArenaDoubles a(kMostCandidateSymbols), b(kMostCandidateSymbols), cc(kMostCandidateSymbols);
  if (a.data == nullptr || b.data == nullptr || cc.data == nullptr) return state.samplesPerSymbol * interval;

  bool first = true;
  while (first || r > 0.001 / c) {
    first = false;
    const int32_t K = static_cast<int32_t>(std::min<double>(std::trunc(H / r), c));
    const double span = std::trunc(K * B);
    const double z = std::trunc(span / 2.0 / B) * B + bestPosition;
    double best = 0.0;
    const double q = B * r / H;
    const double centre = B;
    const int32_t candidates = 2 * static_cast<int32_t>(H) + 1;
    for (int32_t i = 0; i < candidates; ++i) {
      const double S = centre - H * q + i * q;
      for (int32_t o = -8; o <= 7; ++o) {
        const double x = z + o * S * s / 8.0;
        const double p = x - std::trunc((x - t) / S) * S;
        const double counted = std::trunc((span - p + t) / S);
        const int32_t count = static_cast<int32_t>(std::clamp(counted, 0.0, double(kMostCandidateSymbols)));
        const double score = RateScore(state, p, S, delta, count, a.data, b.data, cc.data);
        if (score > best) {
          best = score;
          B = S;
          bestPosition = p;
        }
      }
      fspCheckInterrupt();
    }
    if (s > 0.02) s /= 2.0;
    if (K < c) {
      r /= 2.0;
    } else {
      r /= 4.0;
      H = 8.0;
    }
  }
  return B * interval;
}

double fspFskFrequencyEstimate(FspDemodState& state, double t, double scale, int32_t symbols) {
  for (FspFskLevel& level : state.fskLevels) level = FspFskLevel{0.0, 0.0, 0.0};
  const int32_t wanted = std::max(symbols, 1);
  FspArenaDoubles values(wanted), scratch(wanted);
  if (values.data == nullptr || scratch.data == nullptr) return 0.0;
  double* F = values.data;
  const int32_t m = SampleFrequencies(state, t, F, scratch.data, wanted);
  if (m < 1) return 0.0;
  double lo = F[0], hi = F[0];
  Extremes(F, m, lo, hi);
  if (state.modulation->states > 2) return MultiLevelEstimate(state, F, m, lo, hi, scale);

  const bool maximumError = HasMaximumFrequencyError();
  double c = 0.0;
  if (maximumError) {
    c = (hi + lo) / 2.0;
  } else {
    hi = std::max(-lo, hi);
    lo = -hi;
  }
  // Values by sign (0 negative, 1 positive) and by how many neighbours lie
  // on the other side.
  int32_t count[2][3] = {};
  double sum[2][3] = {};
  for (int32_t k = 1; k + 1 < m; ++k) {
    const double x = F[k] - c;
    const bool positive = x >= 0.0;
    const int32_t across = ((F[k - 1] - c >= 0.0) != positive) + ((F[k + 1] - c >= 0.0) != positive);
    ++count[positive][across];
    sum[positive][across] += x;
  }
  double e = 0.0;
  bool found = false;
  for (int32_t cls = 0; cls < 3 && !found; ++cls) {
    if (count[0][cls] > 1 && count[1][cls] > 1) {
      e = (sum[1][cls] / count[1][cls] + sum[0][cls] / count[0][cls]) / 2.0;
      found = true;
    }
  }
  int32_t used = m;
  if (!found) {
    // The half-symbol instants; the middle half of the range.
    used = SampleFrequencies(state, t + state.samplesPerSymbol / 2.0, F, scratch.data, wanted);
    Extremes(F, used, lo, hi);
    const double span = hi - lo;
    lo += span / 4.0;
    hi -= span / 4.0;
    double inside = 0.0;
    int32_t n = 0;
    for (int32_t k = 0; k < used; ++k) {
      if (F[k] > lo && F[k] < hi) {
        inside += F[k];
        ++n;
      }
    }
    if (n > 0) {
      e = inside / n - c;
    } else if (maximumError) {
      c = (hi + lo) / 2.0;
    }
  }
  const int32_t steady = count[0][0] + count[1][0];
  if (steady < 2) {
    state.symbolFrequency = 0.0;
  } else {
    const double spread = (sum[1][0] - count[1][0] * e) - (sum[0][0] - count[0][0] * e);
    state.symbolFrequency = spread / steady / (scale * state.samplingInterval * kTwoPi);
  }
  if (maximumError) c += e;
  fspLevelStatistics(F, scale, -kFar, c, used, &state.fskLevels[0]);
  fspLevelStatistics(F, scale, c, kFar, used, &state.fskLevels[1]);
  return c * state.samplesPerSymbol / scale;
}

}  // namespace fsp
