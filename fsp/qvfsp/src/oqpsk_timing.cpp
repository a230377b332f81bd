// Unlike the engine's OqpskEstimation.cpp: the timing read through splines of the record at its own rate (the engine: on its 2-samples-per-symbol block).
// The offset-QPSK analyzer's symbol timing and component order.

#include "oqpsk_timing.h"

#include <algorithm>
#include <cmath>

#include "oqpsk_spline.h"
#include "oqpsk_symbols.h"

namespace fsp {

namespace {

constexpr int32_t kMostSamples = 81920;
constexpr double kLowPower = 0.8;

double Power(const double* cI, const double* cQ, int32_t k) { return cI[k] * cI[k] + cQ[k] * cQ[k]; }

struct Metric {
  const OqpskSpline& spline;
  double s;
  int32_t N;
  int32_t lineFlag;

  double I(double t) const { return spline.I(t); }
  double Q(double t) const { return spline.Q(t); }

  // The mean symbol power at timing t (I at t + k s, Q half a symbol later).
  double MeanPower(double t) const {
    double sum = 0.0;
    for (int32_t k = 0; k < N; ++k) {
      const double i = I(t + k * s), q = Q(t + s / 2.0 + k * s);
      sum += i * i + q * q;
    }
    return sum / N;
  }

  double operator()(double t) const {
    const double h = s / 2.0;
    if (lineFlag == 0) {
      const double r = std::sqrt(MeanPower(t));
      double sum = 0.0;
      for (int32_t k = 0; k < N; ++k) {
        const double i = std::abs(I(t + k * s)) - r, q = std::abs(Q(t + h + k * s)) - r;
        sum += i * i + q * q;
      }
      return sum;
    }
    double P = 0.0, Z = 0.0;
    for (int32_t k = 0; k < N; ++k) {
      const double i = I(t + k * s), q = Q(t + h + k * s);
      const double iz = I(t + h + k * s), qz = Q(t + k * s);
      P += i * i + q * q;
      Z += iz * iz + qz * qz;
    }
    return Z / (P + 1e-30);
  }
};

// Samples of the series at t0 + j h while below b1 (at most capacity).
int32_t Series(const Metric& metric, double t0, double h, int32_t b1, double* outI, double* outQ, int32_t capacity) {
  int32_t count = 0;
  for (; count < capacity && t0 + count * h < b1; ++count) {
    outI[count] = metric.I(t0 + count * h);
    outQ[count] = metric.Q(t0 + count * h);
  }
  return count;
}

}  // namespace

void oqpskTrimByPower(const double* cI, const double* cQ, double s, int32_t* a, int32_t* b) {
  const int32_t S0 = static_cast<int32_t>(s);
  const int32_t from = (*a + *b) / 2 - S0;
  double E = 0.0;
  for (int32_t k = from; k < from + 2 * S0; ++k) E += Power(cI, cQ, k);
  E /= 2 * S0;
  const int32_t most = 16 * S0;
  for (int32_t moved = 0; moved < most && *a < *b && Power(cI, cQ, *a) <= kLowPower * E; ++moved) ++*a;
  for (int32_t moved = 0; moved < most && *b > *a && Power(cI, cQ, *b) <= kLowPower * E; ++moved) --*b;
}

int32_t oqpskSymbolTiming(const double* cI, const double* cQ, int32_t n, double s, int32_t b0, int32_t b1,
                          int32_t windowFirst, int32_t windowEnd, int32_t lineFlag, double* seriesI,
                          double* seriesQ, int32_t capacity, OqpskTiming* timing) {
  if (n < 4 || n > kMostSamples || s < 2.0) return -1;
  OqpskSpline& spline = oqpskSpline();
  if (spline.Setup(cI, cQ, n) != 0) return -1;
  const double h = s / 2.0;

  int32_t a = std::max(b0, windowFirst);
  int32_t b = b1 == n - 1 ? std::min(n - 256, b1) : std::min(b1, windowEnd);
  if (b - a < 2 * static_cast<int32_t>(s) || (a + b) / 2 - static_cast<int32_t>(s) < 0) return -1;
  oqpskTrimByPower(cI, cQ, s, &a, &b);
  const int32_t N = static_cast<int32_t>((b - a) / s + 0.5);
  if (N < 1) return -1;
  const Metric metric{spline, s, N, lineFlag};

  // Three rounds: a whole symbol in h/16 steps, then twice 17 positions
  // around the best with an eighth of the step.
  double step = h / 16.0, best = a;
  int32_t positions = 33;
  double start = a;
  for (int32_t round = 0; round < 3; ++round) {
    if (round > 0) {
      start = best - step;
      step /= 8.0;
      positions = 17;
    }
    if (start < a) start += s;
    double smallest = 0.0;
    for (int32_t p = 0; p < positions; ++p) {
      const double t = start + p * step;
      const double value = metric(t);
      if (p == 0 || value < smallest) {
        smallest = value;
        best = t;
      }
    }
  }
  const double Pb = metric.MeanPower(best);

  double t0 = b0 + std::fmod(best - b0, s);
  int32_t count = Series(metric, t0, h, b1, seriesI, seriesQ, capacity);
  // Pairs of low power at the start are dropped, at most 8.
  int32_t dropped = 0;
  while (dropped < 8 && 2 * dropped + 1 < count) {
    const double i = seriesI[2 * dropped], q = seriesQ[2 * dropped + 1];
    if (i * i + q * q > kLowPower * Pb) break;
    ++dropped;
  }
  t0 += 2 * dropped * h;
  int32_t order = 1;
  if (t0 - h >= 0.0) {
    const double q = metric.Q(t0 - h);
    if (q * q > Pb / 4.0) {
      order = 0;
      t0 -= h;
    }
  }
  count = Series(metric, t0, h, b1, seriesI, seriesQ, capacity);
  // Trailing samples whose active component is weak, at most 15.
  int32_t examined = 0;
  while (examined < 15 && count > 0) {
    const int32_t j = count - 1;
    const double v = oqpskIActive(j, order) ? seriesI[j] : seriesQ[j];
    if (v * v > Pb / 4.0) break;
    --count;
    ++examined;
  }
  timing->t0 = t0;
  timing->count = count;
  timing->order = order;
  timing->power = Pb;
  timing->first = static_cast<int32_t>(t0);
  timing->last = static_cast<int32_t>(t0 + count * h);
  return 0;
}

}  // namespace fsp
