#include "impairment_estimation.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "calibration_waveforms.h"
#include "conditioning/conditioning.h"
#include "library_transform.h"

namespace fsp::ifcorr {

namespace {

using Complex = std::complex<double>;

constexpr double kFullRateSamplesPerSymbol = 16.0;  // below this the capture is interpolated
constexpr int32_t kMaxRepetitions = 16;
constexpr int32_t kMinGroupSymbols = 10;
constexpr int32_t kFinePasses = 4;
constexpr int32_t kFineHalfWidth = 7;

// The capture as the search reads it: samples and samples per symbol.
struct Capture {
  std::vector<double> i;
  std::vector<double> q;
  double samplesPerSymbol;
};

// The capture at `interval`, interpolated D = 16 / s (truncated) fold by the
// framework when s is below 16. False when the framework refuses.
bool prepareCapture(const double* i, const double* q, double interval, int32_t n, double s, Capture& capture) {
  if (s >= kFullRateSamplesPerSymbol) {
    capture.i.assign(i, i + n);
    capture.q.assign(q, q + n);
    capture.samplesPerSymbol = s;
    return true;
  }
  const int32_t factor = static_cast<int32_t>(kFullRateSamplesPerSymbol / s);
  capture.i.assign(static_cast<size_t>(n) * factor, 0.0);
  capture.q.assign(static_cast<size_t>(n) * factor, 0.0);
  useLibraryTransform();
  if (fspStoreSamplingInterval(interval) != 0 || fspStoreSymbolRate(kQpskSymbolRate) != 0) return false;
  if (fspOverlapProcessCore(i, q, 0, factor, n, capture.i.data(), capture.q.data()) != 0) return false;
  capture.samplesPerSymbol = s * factor;
  return true;
}

// The capture interpolated linearly at t + k s for k < count.
void resampleAtSymbols(const Capture& capture, double t, int32_t count, std::vector<Complex>& out) {
  const int32_t last = static_cast<int32_t>(capture.i.size()) - 1;
  out.resize(count);
  for (int32_t k = 0; k < count; ++k) {
    const double position = t + k * capture.samplesPerSymbol;
    const int32_t at = std::min(static_cast<int32_t>(position), last);
    const int32_t next = std::min(at + 1, last);
    const double fraction = position - at;
    out[k] = Complex(capture.i[at] + fraction * (capture.i[next] - capture.i[at]),
                     capture.q[at] + fraction * (capture.q[next] - capture.q[at]));
  }
}

// Group 0: reference I x Q > 0; group 1: the rest.
int32_t referenceGroup(const Complex& reference) { return reference.real() * reference.imag() > 0.0 ? 0 : 1; }

struct TimingFit {
  double metric;
  Complex gain;
};

// The spread of measured x conj(reference) about its mean in each group,
// summed over both groups, and the average of the two group means.
TimingFit timingMetric(const std::vector<Complex>& measured, const std::vector<Complex>& reference) {
  Complex sum[2] = {};
  int32_t count[2] = {};
  for (size_t k = 0; k < measured.size(); ++k) {
    const int32_t g = referenceGroup(reference[k]);
    sum[g] += measured[k] * std::conj(reference[k]);
    ++count[g];
  }
  Complex mean[2];
  for (int32_t g = 0; g < 2; ++g) mean[g] = count[g] > 0 ? sum[g] / double(count[g]) : Complex();
  double spread = 0.0;
  for (size_t k = 0; k < measured.size(); ++k) {
    const int32_t g = referenceGroup(reference[k]);
    spread += std::norm(measured[k] * std::conj(reference[k]) - mean[g]);
  }
  return {spread, (mean[0] + mean[1]) * 0.5};
}

// The start (samples) with the smallest metric: a coarse pass in steps of
// s/4 over M s, then four passes of 15 positions around the best, each with
// a step eight times finer. The first smallest wins.
double searchSymbolTiming(const Capture& capture, const std::vector<Complex>& reference) {
  const int32_t count = static_cast<int32_t>(reference.size());
  const double s = capture.samplesPerSymbol;
  std::vector<Complex> measured;
  double best = 1e30;
  double bestStart = 0.0;
  auto tryStart = [&](double t) {
    resampleAtSymbols(capture, t, count, measured);
    const double metric = timingMetric(measured, reference).metric;
    if (metric < best) {
      best = metric;
      bestStart = t;
    }
  };
  double step = s / 4.0;
  for (int32_t p = 0; p <= count * 4; ++p) tryStart(p * step);
  for (int32_t pass = 0; pass < kFinePasses; ++pass) {
    step /= 8.0;
    const double centre = bestStart;
    for (int32_t j = -kFineHalfWidth; j <= kFineHalfWidth; ++j) {
      const double t = centre + j * step;
      if (t >= 0.0) tryStart(t);
    }
  }
  return bestStart;
}

struct GroupMeans {
  double meanI[2];
  double meanQ[2];
};

double signOf(double v) { return v > 0.0 ? 1.0 : -1.0; }

// The means of sign(reference I) x I and sign(reference Q) x Q in each group
// (groups and signs from `reference`); false when a group has fewer than 10
// symbols.
bool groupMeans(const std::vector<Complex>& measured, const std::vector<Complex>& reference, GroupMeans& out) {
  double sumI[2] = {};
  double sumQ[2] = {};
  int32_t count[2] = {};
  for (size_t k = 0; k < measured.size(); ++k) {
    const int32_t g = referenceGroup(reference[k]);
    sumI[g] += signOf(reference[k].real()) * measured[k].real();
    sumQ[g] += signOf(reference[k].imag()) * measured[k].imag();
    ++count[g];
  }
  if (count[0] < kMinGroupSymbols || count[1] < kMinGroupSymbols) return false;
  for (int32_t g = 0; g < 2; ++g) {
    out.meanI[g] = sumI[g] / count[g];
    out.meanQ[g] = sumQ[g] / count[g];
  }
  return true;
}

// Removes the residual rotation and measures the quadrature skew, correcting
// Q for it. False when a group is too small.
bool estimateQuadrature(std::vector<Complex>& symbols, const std::vector<Complex>& reference, double& skew) {
  GroupMeans means{};
  if (!groupMeans(symbols, reference, means)) return false;
  if (means.meanI[0] != means.meanI[1]) {
    const Complex turn(means.meanQ[1] + means.meanQ[0], means.meanI[0] - means.meanI[1]);
    const Complex unit = turn / std::abs(turn);
    for (Complex& z : symbols) z *= unit;
  }
  // Now the decisions: each symbol is its own reference.
  if (!groupMeans(symbols, symbols, means)) return false;
  skew = 0.0;
  if (means.meanQ[0] != means.meanQ[1]) {
    const double y = means.meanQ[1] - means.meanQ[0];
    const double x = means.meanI[1] + means.meanI[0];
    skew = std::atan2(y, x);
    const double length = std::hypot(x, y);
    for (Complex& z : symbols) z = Complex(z.real(), (x * z.imag() + y * z.real()) / length);
  }
  return true;
}

double rootMeanSquare(const std::vector<double>& values) {
  double sum = 0.0;
  for (double v : values) sum += v * v;
  return std::sqrt(sum / values.size());
}

// The mean of each value less (or plus, below 0) the RMS: the origin offset
// of a two-level signal.
double originOffset(const std::vector<double>& values) {
  const double rms = rootMeanSquare(values);
  double sum = 0.0;
  for (double v : values) sum += v >= 0.0 ? v - rms : v + rms;
  return sum / values.size();
}

// Offsets relative to the RMS of I and the gain ratio RMS(I) / RMS(Q). False
// for a channel without signal.
bool estimateOffsetsAndGain(const std::vector<Complex>& symbols, CalibrationParameters& out) {
  std::vector<double> i(symbols.size());
  std::vector<double> q(symbols.size());
  for (size_t k = 0; k < symbols.size(); ++k) {
    i[k] = symbols[k].real();
    q[k] = symbols[k].imag();
  }
  const double offsetI = originOffset(i);
  const double offsetQ = originOffset(q);
  for (double& v : i) v -= offsetI;
  for (double& v : q) v -= offsetQ;
  const double e = rootMeanSquare(i);
  const double f = rootMeanSquare(q);
  if (!(e > 0.0) || !(f > 0.0)) return false;
  out.gainRatio = e / f;
  out.offsetI = offsetI / e;
  out.offsetQ = offsetQ / e;
  return true;
}

}  // namespace

int32_t calculateParameters(const double* i, const double* q, double interval, int32_t n,
                            CalibrationParameters& out) {
  if (i == nullptr || q == nullptr || n < 1) return -1;
  n = std::min(n, kCaptureLimit);
  const double s = 1.0 / (interval * kQpskSymbolRate);
  if (!(s >= 2.0) || !std::isfinite(s)) return -1;
  const int32_t repetitions = std::min(static_cast<int32_t>(n / (128.0 * s)), kMaxRepetitions);
  if (repetitions < 2) return -1;

  Capture capture;
  if (!prepareCapture(i, q, interval, n, s, capture)) return -1;

  const auto symbols = makeQpskSymbols();
  const int32_t count = kQpskSymbols * repetitions - 1;
  std::vector<Complex> reference(count);
  for (int32_t k = 0; k < count; ++k) {
    reference[k] = Complex(symbols[k % kQpskSymbols].i, symbols[k % kQpskSymbols].q);
  }

  const double start = searchSymbolTiming(capture, reference);
  std::vector<Complex> measured;
  resampleAtSymbols(capture, start, count, measured);
  const Complex gain = timingMetric(measured, reference).gain;
  if (!(std::abs(gain) > 0.0)) return -1;
  const Complex derotate = std::conj(gain) / std::abs(gain);
  for (Complex& z : measured) z *= derotate;

  CalibrationParameters estimate;
  if (!estimateQuadrature(measured, reference, estimate.skew)) return -1;
  if (!estimateOffsetsAndGain(measured, estimate)) return -1;
  out = estimate;
  return 0;
}

}  // namespace fsp::ifcorr
