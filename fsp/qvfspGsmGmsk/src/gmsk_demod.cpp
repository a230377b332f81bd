// The demodulation steps both GMSK analyses share.

#include "gmsk_demod.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "conditioning/family_a.h"
#include "conditioning/fft_radix2.h"
#include "fsp/iq_routines.h"
namespace fsp::gmsk {

namespace {

constexpr double kHalfPi = kPi / 2.0;
constexpr double kQuarterPi = kPi / 4.0;
constexpr int32_t kPulseSymbols = 4;

double Wrap(double x) {
  while (x > kPi) x -= 2.0 * kPi;
  while (x <= -kPi) x += 2.0 * kPi;
  return x;
}

// Reduces x modulo pi/2 into (-pi/4, pi/4].
double ReduceQuarter(double x) {
  double r = x - std::trunc(x / kHalfPi) * kHalfPi;
  if (r > kQuarterPi) r -= kHalfPi;
  if (r <= -kQuarterPi) r += kHalfPi;
  return r;
}

}  // namespace

void BuildPulseTable(PulseTable& table, int32_t density, double bt) {
  const int32_t entries = kPulseSymbols * density;
  table.density = density;
  table.bt = bt;
  table.h.assign(entries, 0.0);
  if (!(bt > 0.0)) {
    // MSK: a rectangular frequency pulse of one symbol, pi/2 in all.
    for (int32_t k = 0; k < density / 2; ++k) table.h[k] = kPi / (2.0 * density);
    return;
  }
  // The Gaussian (in x = pi a t, t in symbols) summed over a moving window of
  // one symbol: the rectangular pulse through the Gaussian filter.
  const double a = bt * std::sqrt(2.0 / std::log(2.0));
  const double spacing = kPi * a / density;
  const double amplitude = a * std::sqrt(kPi) * kPi / (2.0 * density);
  auto gauss = [&](double position) {
    const double x = position * spacing;
    return amplitude * std::exp(-x * x);
  };
  double sum = 0.0;
  for (int32_t i = 0; i < density / 2; ++i) sum += 2.0 * gauss(i + 0.5);
  double total = 0.0;
  for (int32_t k = 0; k < entries; ++k) {
    table.h[k] = sum / density;
    total += table.h[k];
    // Slide by one entry: the next sample ahead in, the last one behind out.
    sum += gauss(density / 2 + k + 0.5) - gauss(-density / 2 + k + 0.5);
  }
  const double scale = kPi / (4.0 * (total + sum));
  for (double& v : table.h) v *= scale;
}

int32_t PrepareCopy(const double* i, const double* q, const Preparation& prep, WorkingCopy& copy) {
  const int32_t length = prep.length + 2 * kEdgeSamples;
  // The framework filters whole blocks of its grid: a short copy is padded
  // with zeros to the largest grid, far enough behind the burst's end.
  const int32_t padded = std::max(length, kFspAGridHuge);
  static std::vector<double> ci, cq;
  ci.assign(padded, 0.0);
  cq.assign(padded, 0.0);
  const int32_t first = prep.start - kEdgeSamples;
  std::copy(i + first, i + first + length, ci.begin());
  std::copy(q + first, q + first + length, cq.begin());
  if (prep.frequencyPerSample != 0.0) {
    derotateIQ(ci.data(), cq.data(), -prep.frequencyPerSample * kEdgeSamples, prep.frequencyPerSample, length,
               ci.data(), cq.data());
  }
  copy.rawI.assign(ci.begin(), ci.begin() + length);
  copy.rawQ.assign(cq.begin(), cq.begin() + length);
  copy.phases = std::max(1, prep.phases);
  if (copy.phases > 1) {
    copy.i.assign(size_t(padded) * copy.phases, 0.0);
    copy.q.assign(size_t(padded) * copy.phases, 0.0);
    const int32_t flags = prep.filter ? kFspAFilter : 0;
    return fspFilterBlocks(ci.data(), cq.data(), flags, copy.phases, padded, copy.i.data(), copy.q.data()) < 0 ? -1
                                                                                                              : 0;
  }
  if (prep.filter &&
      fspFilterBlocks(ci.data(), cq.data(), kFspAFilter | kFspAWriteBack, 0, padded, nullptr, nullptr) < 0) {
    return -1;
  }
  copy.i.assign(ci.begin(), ci.begin() + length);
  copy.q.assign(cq.begin(), cq.begin() + length);
  return 0;
}

double Trajectory::Lookup(const std::vector<double>& table, double x) const {
  if (count <= 0) return 0.0;
  const double v = x * density;
  const double fl = std::floor(v);
  const double w = v - fl;
  const int32_t lo = int32_t(std::clamp(fl, 0.0, double(count - 1)));
  const int32_t hi = int32_t(std::clamp(fl + 1.0, 0.0, double(count - 1)));
  return (1.0 - w) * table[lo] + w * table[hi];
}

void BuildTrajectory(const WorkingCopy& copy, double samplesPerSymbol, int32_t count, bool withPower,
                     Trajectory& trajectory) {
  const int32_t P = copy.phases;
  const int32_t limit = int32_t(copy.i.size()) - 2;
  trajectory.count = count;
  trajectory.phase.assign(count, 0.0);
  trajectory.amplitude.assign(count, 0.0);
  trajectory.power.assign(withPower ? count : 0, 0.0);
  const double step = P * samplesPerSymbol / trajectory.density;
  const double origin = double(kEdgeSamples) * P;
  double unwrapped = 0.0;
  double previous = 0.0;
  for (int32_t k = 0; k < count; ++k) {
    const double x = origin + k * step;
    const int32_t i = std::min(int32_t(x), limit);
    const double u = x - i;
    const double m0 = std::hypot(copy.i[i], copy.q[i]);
    const double m1 = std::hypot(copy.i[i + 1], copy.q[i + 1]);
    const double amplitude = (1.0 - u) * m0 + u * m1;
    if (amplitude > 0.0) {
      double a0 = std::atan2(copy.q[i], copy.i[i]);
      double a1 = std::atan2(copy.q[i + 1], copy.i[i + 1]);
      if (m0 == 0.0) a0 = a1;
      if (m1 == 0.0) a1 = a0;
      if (a0 - a1 > kPi) a1 += 2.0 * kPi;
      if (a1 - a0 > kPi) a0 += 2.0 * kPi;
      const double angle = (1.0 - u) * a0 + u * a1;
      unwrapped += Wrap(angle - previous);
      previous = angle;
      if (withPower) trajectory.power[k] = amplitude * amplitude;
    }
    trajectory.phase[k] = unwrapped;
    trajectory.amplitude[k] = amplitude;
  }
}

void SearchTimingFrequency(const Trajectory& trajectory, int32_t symbols, const SearchStep& step, bool estimate,
                           double& t, double& f) {
  const int32_t phases = symbols - 2 * step.excluded - 1;
  if (phases < 2) return;
  std::vector<double> delta(phases - 1);
  double best = 1e30;
  double bestT = t, bestF = f;
  const int32_t frequencies = estimate ? 2 * step.frequencyCount + 1 : 1;
  for (int32_t i = 0; i <= 2 * step.timingCount; ++i) {
    const double ti = t - step.timingRange + i * step.timingRange / step.timingCount;
    double previous = trajectory.Phase(ti + step.excluded + 0.5);
    for (int32_t m = 1; m < phases; ++m) {
      const double value = trajectory.Phase(ti + step.excluded + 0.5 + m);
      delta[m - 1] = value - previous;
      previous = value;
    }
    for (int32_t j = 0; j < frequencies; ++j) {
      const double fj = estimate ? f - step.frequencyRange + j * step.frequencyRange / step.frequencyCount : 0.0;
      double sum = 0.0, sumSq = 0.0;
      for (double dm : delta) {
        double d = dm - fj;
        if (d > kQuarterPi) {
          d = kHalfPi - d;
        } else if (d < -kQuarterPi) {
          d = -d - kHalfPi;
        }
        sum += d;
        sumSq += d * d;
      }
      const double mean = sum / double(delta.size());
      const double metric = sumSq / double(delta.size()) - mean * mean;
      if (metric < best) {
        best = metric;
        bestT = ti;
        bestF = fj;
      }
    }
  }
  t = bestT;
  f = bestF;
}

double EstimatePhase(const Trajectory& trajectory, double t, double f, int32_t count) {
  std::vector<double> theta(count);
  for (int32_t m = 0; m < count; ++m) theta[m] = trajectory.Phase(t + m) - m * f;
  // Where the phase moves on by pi over two symbols, the middle one lies on
  // the grid of the carrier phase: symbol m - 1 on the carrier phase plus a
  // multiple of pi for odd m, half-way between for even m. A jump that is no
  // symbol transition (the carrier coming on, or an unmodulated carrier
  // before the first bit) passes this test too, so neither the grid nor its
  // parity is taken from one transition: the grid is the mean of all of
  // them folded onto a quarter turn (a circular mean, so no reference value
  // can split them at the fold), and the parity the one most of them give.
  std::vector<int32_t> transitions;
  std::complex<double> folded;
  for (int32_t m = 2; m < count; ++m) {
    if (std::fabs(theta[m] - theta[m - 2]) <= kHalfPi) continue;
    transitions.push_back(m);
    folded += std::polar(1.0, 4.0 * theta[m - 1]);
  }
  if (!transitions.empty()) {
    const double first = theta[transitions.front() - 1];
    const double e = first + ReduceQuarter(std::arg(folded) / 4.0 - first);
    // Each transition's vote: whether e lies on the carrier phase's grid
    // (an even number of quarter turns from the symbol's own multiple).
    int32_t halfway = 0;
    for (int32_t m : transitions) {
      const int64_t quarters = std::llround((theta[m - 1] - e) / kHalfPi);
      halfway += ((quarters + m + 1) % 2 + 2) % 2 == 1 ? 1 : 0;
    }
    const int32_t votes = int32_t(transitions.size());
    const bool shift = 2 * halfway != votes ? 2 * halfway > votes : transitions.front() % 2 == 0;
    double phase = e - std::trunc(e / kPi) * kPi;
    if (shift) phase += phase >= 0.0 ? -kHalfPi : kHalfPi;
    return phase;
  }
  double mean = 0.0;
  for (double v : theta) mean += v;
  mean /= count;
  return ReduceQuarter(mean) + (theta[1] >= theta[0] ? -kQuarterPi : kQuarterPi);
}

void DifferentialBits(const Trajectory& trajectory, double t, double f, double phase, int32_t symbols, uint8_t* d) {
  int32_t previousA = 0, previousC = 0;
  for (int32_t m = 0; m <= symbols; ++m) {
    const double x = (trajectory.Phase(t + m) - phase - m * f) * (2.0 / kPi);
    const int64_t state = int64_t(std::floor(x));
    const int32_t quadrant = int32_t(((state % 4) + 4) % 4);
    const int32_t a = quadrant == 1 || quadrant == 2 ? 1 : 0;
    const int32_t c = quadrant == 2 || quadrant == 3 ? 1 : 0;
    if (m > 0) d[m - 1] = uint8_t(m % 2 == 1 ? (previousA ^ c) : 1 - (previousC ^ a));
    previousA = a;
    previousC = c;
  }
}

void IdealTrajectory(const PulseTable& pulse, const uint8_t* d, int32_t count, int32_t firstCentre, int32_t entries,
                     int32_t skip, double startValue, std::vector<double>& trajectory) {
  static std::vector<double> accumulator;
  accumulator.assign(entries, 0.0);
  const int32_t length = int32_t(pulse.h.size());
  for (int32_t k = 0; k < count; ++k) {
    const double sign = d[k] != 0 ? -1.0 : 1.0;
    const int32_t centre = firstCentre + k * pulse.density;
    for (int32_t j = 0; j < length && centre + j < entries; ++j) {
      if (centre + j >= 0) accumulator[centre + j] += sign * pulse.h[j];
    }
    for (int32_t j = 0; j < length - 1 && centre - 1 - j >= 0; ++j) {
      if (centre - 1 - j < entries) accumulator[centre - 1 - j] += sign * pulse.h[j];
    }
  }
  double value = startValue;
  for (int32_t j = 0; j < skip && j < entries; ++j) value += accumulator[j];
  trajectory.assign(std::max(0, entries - skip), 0.0);
  for (int32_t j = 0; j + skip < entries; ++j) {
    trajectory[j] = value;
    value += accumulator[skip + j];
  }
}

double LineFit(const double* i, const double* q, const double* ri, const double* rq, int32_t l, bool estimate,
               double& a, double& b) {
  static std::vector<double> e;
  e.resize(l);
  int32_t outside = 0;
  for (int32_t k = 0; k < l; ++k) {
    const double y = q[k] * ri[k] - i[k] * rq[k];
    const double x = i[k] * ri[k] + q[k] * rq[k];
    if (x == 0.0 && y == 0.0) return 1e30;
    e[k] = std::atan2(y, x);
    if (e[k] <= -kHalfPi || e[k] > kHalfPi) ++outside;
  }
  if (2 * outside > l) {
    for (double& v : e) {
      if (v < 0.0) v += 2.0 * kPi;
    }
  }
  double mean = 0.0;
  for (double v : e) mean += v;
  mean /= l;
  const double c = (l - 1) / 2.0;
  b = 0.0;
  if (estimate) {
    double num = 0.0, den = 0.0;
    for (int32_t k = 0; k < l; ++k) {
      num += (e[k] - mean) * (k - c);
      den += (k - c) * (k - c);
    }
    b = den > 0.0 ? num / den : 0.0;
  }
  a = mean - b * c;
  double residual = 0.0;
  for (int32_t k = 0; k < l; ++k) {
    const double r = e[k] - a - b * k;
    residual += r * r;
  }
  return residual / l;
}

void MeasuredPoints(const Trajectory& trajectory, double t, double f, double phase, int32_t points, double* mi,
                    double* mq) {
  for (int32_t k = 0; k < points; ++k) {
    const double x = t + 0.5 * k;
    const double angle = trajectory.Phase(x) - (phase + k * f / 2.0);
    const double amplitude = trajectory.Amplitude(x);
    mi[k] = amplitude * std::cos(angle);
    mq[k] = amplitude * std::sin(angle);
  }
}

void FineSearch(const Trajectory& trajectory, int32_t points, double timingRange, int32_t timingCount,
                bool fitFrequency, Estimate& e, double* mi, double* mq, double* ri, double* rq) {
  constexpr int32_t kLeading = 4, kTrailing = 5;
  const int32_t l = points - kLeading - kTrailing;
  if (l < 2) return;
  const double level = e.rms;
  const double h = e.f / 2.0;
  const double phase0 = e.phase + kLeading * h;
  const double threshold = e.rms * e.rms * 1e-10;
  std::vector<double> pi(l), pq(l), si(l), sq(l), turnI(l), turnQ(l);
  double best = 1e30;
  double bestT = e.t, bestPhase = e.phase, bestH = h, bestRms = e.rms;
  const double start = e.t - timingRange + 2.0;
  for (int32_t i = 0; i <= 2 * timingCount; ++i) {
    const double ti = start + i * timingRange / timingCount;
    MeasuredPoints(trajectory, ti, 2.0 * h, phase0, l, pi.data(), pq.data());
    double a = 0.0, b = 0.0, residual = 1e30, rms = 0.0;
    for (int32_t pass = 0; pass < 4; ++pass) {
      if (pass > 0) {
        // The origin offset: the mean difference of the points, turned by the
        // fitted phase line, to the scaled reference.
        // The line's phasor e^(j(a + k b)), advanced by angle addition.
        const std::complex<double> step = std::polar(1.0, b);
        std::complex<double> turn = std::polar(1.0, a);
        for (int32_t k = 0; k < l; ++k, turn *= step) {
          turnI[k] = turn.real();
          turnQ[k] = turn.imag();
        }
        double oi = 0.0, oq = 0.0;
        for (int32_t k = 0; k < l; ++k) {
          oi += pi[k] * turnI[k] + pq[k] * turnQ[k] - si[k];
          oq += pq[k] * turnI[k] - pi[k] * turnQ[k] - sq[k];
        }
        oi /= l;
        oq /= l;
        if (oi * oi + oq * oq < threshold) break;
        for (int32_t k = 0; k < l; ++k) {
          pi[k] -= oi * turnI[k] - oq * turnQ[k];
          pq[k] -= oi * turnQ[k] + oq * turnI[k];
        }
      }
      rms = scaleReferenceToRms(pi.data(), pq.data(), ri + kLeading, rq + kLeading, level, l, si.data(), sq.data());
      residual = LineFit(pi.data(), pq.data(), si.data(), sq.data(), l, fitFrequency, a, b);
    }
    if (residual < best) {
      best = residual;
      bestT = ti;
      bestPhase = a + phase0;
      bestH = b + h;
      bestRms = rms;
    }
  }
  e.t = bestT - 2.0;
  e.f = 2.0 * bestH;
  e.phase = bestPhase - 2.0 * e.f;
  e.rms = bestRms;
  e.ratio = level > 0.0 ? bestRms / level : 1.0;
  for (int32_t k = 0; k < points; ++k) {
    ri[k] *= e.ratio;
    rq[k] *= e.ratio;
  }
  MeasuredPoints(trajectory, e.t, e.f, e.phase, points, mi, mq);
  meanOffsetIQ(mi + kLeading, mq + kLeading, ri + kLeading, rq + kLeading, l, &e.originI, &e.originQ);
  subtractOffsetIQ(mi, mq, e.originI, e.originQ, points);
}

void ReferencePoints(const std::vector<double>& ideal, int32_t density, double rms, double& phase,
                     const PointArrays& p) {
  const int32_t stride = density / 2;
  for (int32_t k = 0; k < p.count; ++k) {
    p.ri[k] = rms * std::cos(ideal[size_t(stride) * k]);
    p.rq[k] = rms * std::sin(ideal[size_t(stride) * k]);
  }
  if (p.mi[0] * p.ri[0] - p.mq[0] * p.rq[0] < 0.0) {
    phase += kPi;
    if (phase > 2.0 * kPi) phase -= 2.0 * kPi;
    for (int32_t k = 0; k < p.count; ++k) {
      p.mi[k] = -p.mi[k];
      p.mq[k] = -p.mq[k];
    }
  }
}

int32_t RefineFiltered(const Refinement& r, WorkingCopy& copy, Trajectory& tr, Estimate& e,
                       double& frequencyPerSample, int32_t& start, const PointArrays& p) {
  const double s = r.samplesPerSymbol;
  for (int32_t pass = 0; pass < 2; ++pass) {
    const int32_t shift = int32_t(s * e.t);
    e.t -= shift / s;
    frequencyPerSample += e.f / s;
    start += shift;
    const Preparation again{start, r.samples, frequencyPerSample, true, 1};
    if (start + r.samples + kEdgeSamples > r.n) return -1;
    if (PrepareCopy(r.i, r.q, again, copy) < 0) return -1;
    BuildTrajectory(copy, s, int32_t(tr.density * double(r.samples) / s), !tr.power.empty(), tr);
    e.f = 0.0;
    const double ratio = e.ratio;
    FineSearch(tr, p.count, 1.0 / 1024.0, 128, pass == 0, e, p.mi, p.mq, p.ri, p.rq);
    e.ratio *= ratio;
  }
  return 0;
}

void StoreMeasurement(BurstRecord& record, const Estimate& m, int32_t start, double s, double frequencyPerSample,
                      int32_t symbols) {
  record.symbolCount = symbols;
  record.frequency = m.f + s * frequencyPerSample;
  // The estimates refer to the first half-symbol point, half a symbol
  // before the first symbol instant that the timing and phase report.
  record.phase = m.phase + s * frequencyPerSample * m.t + 0.5 * record.frequency;
  record.timing = start / s + m.t + 0.5;
  record.originI = m.originI;
  record.originQ = m.originQ;
  record.rms = m.rms;
  record.referenceRatio = m.ratio;
}

void ReferenceOutputs(double* referenceI, double* referenceQ, int32_t start, double** outI, double** outQ) {
  const bool both = referenceI != nullptr && referenceQ != nullptr;
  *outI = both ? referenceI + start : nullptr;
  *outQ = both ? referenceQ + start : nullptr;
}

double CoarseFrequency(const double* i, const double* q, int32_t b, int32_t L, double samplesPerSymbol) {
  int32_t K = 4096;
  const int32_t usable = L - int32_t(10.0 * samplesPerSymbol);
  if (usable <= 4095) K = floorPowerOfTwo(std::max(usable, 2));
  K = std::min(K, L);
  K = floorPowerOfTwo(K);
  if (K < 2) return 0.0;
  static std::vector<double> re, im, power;
  const int32_t first = b + (L - K) / 2;
  re.assign(i + first, i + first + K);
  im.assign(q + first, q + first + K);
  if (fspFftRadix2(K, re.data(), im.data()) < 0) return 0.0;
  power.resize(K);
  for (int32_t j = 0; j < K; ++j) {
    const int32_t bin = (j + K / 2) % K;  // DC in the middle
    power[j] = re[bin] * re[bin] + im[bin] * im[bin];
  }
  int32_t w = std::clamp(int32_t(K / samplesPerSymbol), 1, K);
  if (w % 2 == 0) w = w + 1 <= K ? w + 1 : w - 1;
  double sum = 0.0;
  for (int32_t j = 0; j < w; ++j) sum += power[j];
  double best = sum;
  int32_t bestStart = 0;
  for (int32_t start = 1; start + w <= K; ++start) {
    sum += power[start + w - 1] - power[start - 1];
    if (sum > best) {
      best = sum;
      bestStart = start;
    }
  }
  return (bestStart + w / 2 - K / 2) * 2.0 * kPi / K;
}

double PowerThreshold(const double* i, const double* q, int32_t first, int32_t last, double samplesPerSymbol) {
  const int32_t W = std::min(int32_t(10.0 * samplesPerSymbol), 512);
  auto power = [&](int32_t k) { return i[k] * i[k] + q[k] * q[k]; };
  double sum = 0.0;
  for (int32_t k = first; k < first + W; ++k) sum += power(k);
  double lowest = sum, highest = sum;
  for (int32_t end = first + W; end <= last; ++end) {
    sum += power(end) - power(end - W);
    lowest = std::min(lowest, sum);
    highest = std::max(highest, sum);
  }
  lowest = std::max(lowest / W, 1e-30);
  highest /= W;
  return std::min(std::sqrt(lowest * highest), 0.1 * highest);
}

int32_t FirstWrittenSample(double samplesPerSymbol, double t) { return int32_t(std::ceil(samplesPerSymbol * t)); }

void WriteCorrected(const WriteBack& w, double* outI, double* outQ, double* outRefI, double* outRefQ) {
  const double s = w.samplesPerSymbol;
  const double d = s * w.t;
  const int32_t e = FirstWrittenSample(s, w.t);
  const double step = w.f / s;
  const double start = w.phase + step * (e - d);
  Trajectory ideal;
  if (w.ideal != nullptr) {
    ideal.density = w.idealDensity;
    ideal.count = int32_t(w.ideal->size());
  }
  const std::vector<double>& sourceI = w.fromRaw ? w.copy->rawI : w.copy->i;
  const std::vector<double>& sourceQ = w.fromRaw ? w.copy->rawQ : w.copy->q;
  const int32_t stride = w.fromRaw ? 1 : w.copy->phases;
  for (int32_t k = 0; k < w.count; ++k) {
    const int64_t entry = int64_t(kEdgeSamples + e + k) * stride;
    if (entry < 0) continue;
    if (entry >= int64_t(sourceI.size())) break;
    const double angle = start + k * step;
    const double c = std::cos(angle), sn = std::sin(angle);
    const double xi = sourceI[entry], xq = sourceQ[entry];
    outI[k] = xi * c + xq * sn - w.originI;
    outQ[k] = xq * c - xi * sn - w.originQ;
    if (w.ideal != nullptr && outRefI != nullptr && outRefQ != nullptr) {
      // Between neighbouring entries the ideal phase moves by less than pi.
      const double v = (e - d + k) * w.idealDensity / s;
      const double fl = std::floor(v);
      const double u = v - fl;
      const int32_t lo = int32_t(std::clamp(fl, 0.0, double(ideal.count - 1)));
      const int32_t hi = int32_t(std::clamp(fl + 1.0, 0.0, double(ideal.count - 1)));
      const double phase = (*w.ideal)[lo] + u * Wrap((*w.ideal)[hi] - (*w.ideal)[lo]);
      outRefI[k] = w.level * std::cos(phase);
      outRefQ[k] = w.level * std::sin(phase);
    }
  }
}

}  // namespace fsp::gmsk
