// The second half of an EDGE analysis: symbol rotation and carrier phase
// removed, 8PSK decisions (and the burst's training sequence), the ideal
// signal rebuilt from them with the linearised GMSK pulse, timing, phase and
// frequency refined against it, the caller's arrays corrected and the
// results filled.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>

#include "edge_chain.h"
#include "edge_symbols.h"
#include "conditioning/family_a.h"
#include "fsp/iq_routines.h"

namespace fsp::edge {

namespace {

using Complex = std::complex<double>;

constexpr int32_t kTrainingPhaseStart = 64;  // symbols of the training sequence the phase is taken from
constexpr int32_t kTrainingPhaseCount = 20;
constexpr double kCircleFactors[5] = {0.0617918059459276, 0.2753507240408605, 0.7841325204478897,
                                      1.173537248795726, 1.3842815691560644};

Complex Sample(const SymbolSample& x) { return {x.i, x.q}; }
void Store(SymbolSample& x, Complex z) {
  x.i = z.real();
  x.q = z.imag();
  x.power = std::norm(z);
  x.magnitude = std::sqrt(x.power);
}

Complex Star(int32_t k) { return StarPoint(k); }

// The decision of a symbol, -1 where there is none (or no place for one).
int32_t DecisionOf(const Chain& c, int32_t symbol) {
  return symbol >= -kSymbolGuard && symbol < c.nsym + kSymbolGuard ? EdgeWork().Decision(symbol) : -1;
}

// Result symbol l of the 16PSK arrays: its measured and its ideal point.
void StorePsk16(int32_t l, Complex measured, Complex ideal) {
  Results& res = EdgeResults();
  res.psk16I[l] = measured.real();
  res.psk16Q[l] = measured.imag();
  res.psk16IdealI[l] = ideal.real();
  res.psk16IdealQ[l] = ideal.imag();
}

bool InQuadrants24(Complex z) {
  return (z.real() < 0 && z.imag() >= 0) || (z.real() > 0 && z.imag() <= 0);
}
bool InQuadrants13(Complex z) {
  return (z.real() >= 0 && z.imag() > 0) || (z.real() <= 0 && z.imag() < 0);
}

// Burst build: the carrier phase from the middle of the training
// sequence, whose points lie on one line through the origin.
bool BurstCarrierPhase(const Chain& c, double* phase) {
  const Work& w = EdgeWork();
  Complex z[kTrainingPhaseCount];
  for (int32_t l = 0; l < kTrainingPhaseCount; ++l) z[l] = Sample(w.symbols[c.first + kTrainingPhaseStart + l]);
  for (int32_t turns = 0; turns <= 4; ++turns) {
    bool any24 = false, any13 = false;
    double sumI = 0.0, sumQ = 0.0;
    for (const Complex& x : z) {
      any24 = any24 || InQuadrants24(x);
      any13 = any13 || InQuadrants13(x);
      sumI += std::fabs(x.real());
      sumQ += std::fabs(x.imag());
    }
    if (!any24) {
      *phase = -(std::atan2(sumQ, sumI) - turns * M_PI / 8.0);
      return true;
    }
    if (!any13) {
      *phase = -(std::atan2(sumQ, -sumI) - turns * M_PI / 8.0);
      return true;
    }
    for (Complex& x : z) x *= std::polar(1.0, M_PI / 8.0);
  }
  return false;
}

// Derotation, carrier phase, decisions, training sequence.
bool Decisions(Chain& c) {
  Work& w = EdgeWork();
  // The guard symbols around the span are turned and decided with it: the
  // reference signal's edges are built from their decisions.
  for (int32_t i = c.guardBegin; i < c.guardEnd; ++i) Store(w.symbols[i], Sample(w.symbols[i]) * Star(-3 * i));
  if (kContinuous) {
    if (c.first + 10 >= c.last) return false;
    c.P = -std::arg(Sample(w.symbols[c.first + 10]));
  } else if (c.first < 8 || c.first + kTrainingPhaseStart + kTrainingPhaseCount > c.guardEnd ||
             !BurstCarrierPhase(c, &c.P)) {
    return false;
  }
  const Complex turn = std::polar(1.0, c.P);
  for (int32_t i = c.guardBegin; i < c.guardEnd; ++i) {
    Store(w.symbols[i], Sample(w.symbols[i]) * turn);
    w.Decision(i) = Decide(w.symbols[i].i, w.symbols[i].q);
  }
  if (kContinuous) return true;

  TrainingMatch match{};
  if (!FindTrainingSequence(w.decisions + kSymbolGuard, c.nsym + kSymbolGuard, c.first, &match)) return false;
  if (match.turn != 0 && match.turn != 4) return false;
  if (match.turn == 4) {
    for (int32_t i = c.guardBegin; i < c.guardEnd; ++i) {
      w.Decision(i) = (w.Decision(i) + 4) % 8;
      Store(w.symbols[i], -Sample(w.symbols[i]));
    }
    c.P -= M_PI;
  }
  c.tsc = match.sequence;
  c.first = std::max(c.first + match.offset, 0);
  c.last = std::min(c.first + kBurstSymbols, c.nsym);
  c.start = std::max(static_cast<int32_t>(c.first * c.s), 0);
  c.end = std::min(static_cast<int32_t>(c.last * c.s), c.n);
  for (int32_t g = 7; g <= 11; ++g) {
    if (c.first - g >= -kSymbolGuard) w.Decision(c.first - g) = -1;
    if (c.last + g < c.nsym + kSymbolGuard) w.Decision(c.last + g) = -1;
  }
  c.tF += match.offset * c.s;
  return c.tF >= 0.0;
}

// The level of the 16PSK display; the burst build also turns its
// symbol points onto the 16-point star and keeps them with their ideals.
bool IdealPoints(Chain& c) {
  Work& w = EdgeWork();
  double sum = 0.0;
  for (int32_t i = c.first; i < c.last; ++i) sum += w.symbols[i].magnitude;
  if (kContinuous) {
    c.psk16Level = sum / (c.last - c.first);
    return true;
  }
  if (c.last - c.first != kBurstSymbols) return false;
  c.psk16Level = sum / kBurstSymbols;
  for (int32_t l = 0; l < kBurstSymbols; ++l) {
    const int32_t i = c.first + l;
    const int32_t d = w.Decision(i);
    StorePsk16(l, Sample(w.symbols[i]) * Star(3 * i + 2 * d), c.psk16Level * Star(3 * i + 4 * d));
  }
  return true;
}

// The ideal signal from the decisions, into the caller's reference
// arrays.
void ReferenceSignal(const Chain& c) {
  Work& w = EdgeWork();
  const Record& r = *c.record;
  std::fill(r.referenceI, r.referenceI + c.n, 0.0);
  std::fill(r.referenceQ, r.referenceQ + c.n, 0.0);
  double mu = 0.0;
  int32_t count = 0;
  for (int32_t i = c.first + 3; i < c.last - 3; ++i, ++count) mu += w.symbols[i].magnitude;
  mu = count > 0 ? mu / count : 0.0;
  for (int32_t k = 0; k < c.n; ++k) {
    const double m = (k - 1.5 * c.s - c.t0) / c.s;
    const int32_t j = static_cast<int32_t>(std::floor(m));
    const double x = m - j;
    if (j < c.first - 10) continue;
    if (j - 4 >= c.last + 6) break;
    double taps[5];
    PulseC0Taps(x, taps);
    Complex sum;
    for (int32_t p = 0; p < 5; ++p) {
      const int32_t symbol = j + p;
      if (symbol < 0 || symbol >= c.nsym + kSymbolGuard) continue;
      const int32_t d = w.Decision(symbol);
      if (d < 0) continue;
      const bool inSpan = symbol >= c.first && symbol < c.last;
      const double gain = inSpan ? 1.0 : (mu > 0.0 ? w.symbols[symbol].magnitude / mu : 0.0);
      sum += gain * Star(3 * symbol + 2 * d) * taps[p];
    }
    r.referenceI[k] = sum.real();
    r.referenceQ[k] = sum.imag();
  }
}

// Half-symbol points of an interpolator from `from` at spacing s/2; false
// when a position lies outside its record.
bool HalfSymbolPoints(const SampleInterpolator& in, double from, double s, int32_t count, double* outI,
                      double* outQ) {
  for (int32_t m = 0; m < count; ++m) {
    SymbolSample x{};
    if (!in.At(from + m * s / 2.0, &x)) return false;
    outI[m] = x.i;
    outQ[m] = x.q;
  }
  return true;
}

double Rms(const double* i, const double* q, int32_t n) {
  double sum = 0.0;
  for (int32_t k = 0; k < n; ++k) sum += i[k] * i[k] + q[k] * q[k];
  return n > 0 ? std::sqrt(sum / n) : 0.0;
}

int32_t SpanSymbols(const Chain& c) { return kContinuous ? c.last - c.first + 1 : kBurstSymbols; }

// The reference brought to the level of the measured signal.
bool ReferenceLevel(Chain& c) {
  Work& w = EdgeWork();
  const Record& r = *c.record;
  const int32_t points = 2 * SpanSymbols(c) - 1;
  const int32_t measured = points - 12;
  if (measured < 1) return false;
  std::copy(r.i, r.i + c.n, w.copyI);
  std::copy(r.q, r.q + c.n, w.copyQ);
  TurnRange(r.i, r.q, c.P, c.F / c.s, std::max(c.start, 0), std::min(c.end, c.n), w.copyI, w.copyQ);
  w.samples.Build(r.referenceI, r.referenceQ, c.n, w.sigmaI, w.sigmaQ, w.splineWork);
  if (!HalfSymbolPoints(w.samples, c.tF, c.s, points, w.pointRefI, w.pointRefQ)) return false;
  w.samples.Build(w.copyI, w.copyQ, c.n, w.sigmaI, w.sigmaQ, w.splineWork);
  if (!HalfSymbolPoints(w.samples, c.tF, c.s, points, w.pointI, w.pointQ)) return false;
  c.measuredRms = Rms(w.pointI + 6, w.pointQ + 6, measured);
  c.referenceRms = Rms(w.pointRefI + 6, w.pointRefQ + 6, measured);
  if (!(c.referenceRms > 0.0)) return false;
  c.rms = c.measuredRms;
  const double factor = c.measuredRms / c.referenceRms;
  for (int32_t k = std::max(c.start, 0); k < std::min(c.end, c.n); ++k) {
    r.referenceI[k] *= factor;
    r.referenceQ[k] *= factor;
  }
  for (int32_t m = 0; m < points; ++m) {
    w.pointRefI[m] *= factor;
    w.pointRefQ[m] *= factor;
  }
  return true;
}

struct LineFit {
  double a = 0.0;  // phase error at m = 0
  double b = 0.0;  // phase error per point
  double meanSquare = DBL_MAX;
};

// The phase errors of the samples against the reference fitted with a line
// (no slope with a fixed frequency).
LineFit FitPhaseError(const double* i, const double* q, const double* ri, const double* rq, int32_t n,
                      bool fixedFrequency, double* errors) {
  LineFit fit;
  double mean = 0.0;
  for (int32_t m = 0; m < n; ++m) {
    const double y = q[m] * ri[m] - i[m] * rq[m];
    const double x = i[m] * ri[m] + q[m] * rq[m];
    if (x == 0.0 && y == 0.0) return fit;
    errors[m] = std::atan2(y, x);
    mean += errors[m];
  }
  mean /= n;
  const double centre = (n - 1) / 2.0;
  double covariance = 0.0, variance = 0.0;
  for (int32_t m = 0; m < n; ++m) {
    covariance += (errors[m] - mean) * (m - centre);
    variance += (m - centre) * (m - centre);
  }
  fit.b = fixedFrequency || variance == 0.0 ? 0.0 : covariance / variance;
  fit.a = mean - fit.b * centre;
  double residual = 0.0;
  for (int32_t m = 0; m < n; ++m) {
    const double e = errors[m] - mean - fit.b * (m - centre);
    residual += e * e;
  }
  fit.meanSquare = residual / n;
  return fit;
}

// Timing, phase and frequency refined on a fine grid of timings
// against the reference points; the origin offset.
bool FineSearch(Chain& c) {
  Work& w = EdgeWork();
  const Record& r = *c.record;
  const int32_t points = 2 * SpanSymbols(c) - 1;
  const int32_t n2 = points - 12;
  const double level = c.measuredRms;
  w.samples.Build(r.i, r.q, c.n, w.sigmaI, w.sigmaQ, w.splineWork);
  const double phase0 = (c.tF / c.s + 3.0) * c.F + c.P;
  const double halfStep = c.F / 2.0;
  double* sampleI = w.copyI;  // the copy of the record is not needed any more
  double* sampleQ = w.copyQ;
  double* errors = w.magnitude;
  const double* refI = w.pointRefI + 6;
  const double* refQ = w.pointRefQ + 6;
  double best = DBL_MAX;
  double timing = 0.0, bestPhase = 0.0, bestHalfStep = halfStep, bestRms = c.rms;
  double tau = c.tF + 3.0 * c.s - 1.0 / 1024.0;
  for (int32_t candidate = 0; candidate < 33; ++candidate, tau += 1.0 / 16384.0) {
    if (!HalfSymbolPoints(w.samples, tau, c.s, n2, sampleI, sampleQ)) return false;
    derotateIQ(sampleI, sampleQ, -phase0, -halfStep, n2, sampleI, sampleQ);
    for (int32_t round = 0; round < 3; ++round) {
      const double rms = scaleReferenceToRms(sampleI, sampleQ, refI, refQ, level, n2, w.scaledRefI, w.scaledRefQ);
      const LineFit fit = FitPhaseError(sampleI, sampleQ, w.scaledRefI, w.scaledRefQ, n2, c.fixedFrequency, errors);
      if (fit.meanSquare < best) {
        best = fit.meanSquare;
        timing = tau;
        bestPhase = phase0 - fit.a;
        bestHalfStep = halfStep - fit.b;
        bestRms = rms;
      }
      // The offset left between the samples, turned onto the reference, and
      // the reference is removed from the samples before the next round.
      double offsetI = 0.0, offsetQ = 0.0;
      Complex turn = std::polar(1.0, -fit.a);
      const Complex turnStep = std::polar(1.0, -fit.b);
      for (int32_t m = 0; m < n2; ++m, turn *= turnStep) {
        const Complex z = Complex(sampleI[m], sampleQ[m]) * turn;
        offsetI += z.real() - w.scaledRefI[m];
        offsetQ += z.imag() - w.scaledRefQ[m];
      }
      subtractOffsetIQ(sampleI, sampleQ, offsetI / n2, offsetQ / n2, n2);
    }
  }
  if (!(best < DBL_MAX)) return false;
  c.tF = timing - 3.0 * c.s;
  c.F = 2.0 * bestHalfStep;
  c.P = bestPhase - 3.0 * c.F;
  c.rms = bestRms;
  for (int32_t m = 0; m < points; ++m) {
    w.pointRefI[m] *= bestRms / level;
    w.pointRefQ[m] *= bestRms / level;
  }
  if (!HalfSymbolPoints(w.samples, c.tF, c.s, points, sampleI, sampleQ)) return false;
  rotateIQ(sampleI, sampleQ, c.P, bestHalfStep, points, sampleI, sampleQ);
  meanOffsetIQ(sampleI + 6, sampleQ + 6, refI, refQ, n2, &c.originI, &c.originQ);
  c.P -= c.F * c.tF / c.s;
  return true;
}

// Frequency, phase and origin offset removed from the caller's
// record inside the region.
void CorrectRecord(const Chain& c) {
  const Record& r = *c.record;
  const int32_t from = std::max(c.start, 0), to = std::min(c.end, c.n);
  TurnRange(r.i, r.q, c.P, c.F / c.s, from, to, r.i, r.q);
  if (to > from) subtractOffsetIQ(r.i + from, r.q + from, c.originI, c.originQ, to - from);
}

struct ResultSpan {
  int32_t firstSymbol = 0;
  int32_t count = 0;
  double time = 0.0;  // instant of the first result symbol, samples
};

// Which symbols the results cover.
bool FindResultSpan(const Chain& c, ResultSpan* out) {
  if (!kContinuous) {
    out->firstSymbol = c.first;
    out->count = std::min(c.last - c.first, kBurstSymbols);
    out->time = c.tF;
    return true;
  }
  const Settings& st = EdgeSettings();
  const int64_t w = st.windowStart;
  const int64_t length = st.windowLength;
  int64_t used;
  double firstSymbol;
  if (c.start < w) {
    if (c.end < w) return false;
    used = std::min<int64_t>(c.end - w, length);
    firstSymbol = std::ceil(w / c.s);
  } else if (w + length < c.end) {
    if (w + length <= c.start) return false;
    used = std::min<int64_t>(w + length - c.start, length);
    firstSymbol = std::ceil(c.start / c.s);
  } else {
    used = std::min<int64_t>(c.end - c.start, length);
    firstSymbol = std::ceil(c.start / c.s);
  }
  out->firstSymbol = static_cast<int32_t>(firstSymbol);
  out->time = firstSymbol * c.s + c.t0;
  out->count = std::min(static_cast<int32_t>(used / c.s), kMaxSymbols);
  return out->count >= 0;
}

// Continuous build: the result symbols' samples from the corrected
// record through the quarter-symbol filter.
bool ResultSymbolSamples(const Chain& c, const ResultSpan& span) {
  Work& w = EdgeWork();
  const Record& r = *c.record;
  const int32_t count = 4 * c.nsym;
  w.samples.Build(r.i, r.q, c.n, w.sigmaI, w.sigmaQ, w.splineWork);
  for (int32_t m = 0; m < count; ++m) {
    SymbolSample x{};
    if (!w.samples.At(m * c.q, &x)) return false;
    w.quarterI[m] = x.i;
    w.quarterQ[m] = x.q;
  }
  QuarterSymbolFilter(w.quarterI, count, w.filteredI);
  QuarterSymbolFilter(w.quarterQ, count, w.filteredQ);
  w.quarter.Build(w.filteredI, w.filteredQ, count, w.quarterSigmaI, w.quarterSigmaQ, w.splineWork);
  for (int32_t l = 0; l < span.count; ++l) {
    const int32_t i = span.firstSymbol + l;
    SymbolSample x{};
    if (!w.quarter.At(c.tF / c.q + 4.0 * (i - c.first), &x)) return false;
    const int32_t d = DecisionOf(c, i);
    StorePsk16(l, Sample(x), d >= 0 ? c.psk16Level * Star(3 * i + 2 * d) : Complex());
  }
  return true;
}

// The filtered outputs; the reference fills the guard symbols
// around the span so that the filter's edges see the ideal signal there.
void FilteredOutputs(const Chain& c) {
  Work& w = EdgeWork();
  const Record& r = *c.record;
  if (!EdgeSettings().measurementFilter) {
    std::copy(r.i, r.i + c.n, r.filteredI);
    std::copy(r.q, r.q + c.n, r.filteredQ);
    std::copy(r.referenceI, r.referenceI + c.n, r.filteredReferenceI);
    std::copy(r.referenceQ, r.referenceQ + c.n, r.filteredReferenceQ);
    return;
  }
  std::copy(r.i, r.i + c.n, w.copyI);
  std::copy(r.q, r.q + c.n, w.copyQ);
  auto paste = [&](double from, double to) {
    for (int32_t k = std::max(static_cast<int32_t>(from), 0); k < std::min(static_cast<int32_t>(to), c.n); ++k) {
      w.copyI[k] = r.referenceI[k];
      w.copyQ[k] = r.referenceQ[k];
    }
  };
  paste(c.s * (c.first - kSymbolGuard), c.s * c.first);
  paste(c.s * c.last, c.s * (c.last + kSymbolGuard));
  fspFilterBlocks(w.copyI, w.copyQ, kFspAFilter, 1, c.n, r.filteredI, r.filteredQ);
  fspFilterBlocks(r.referenceI, r.referenceQ, kFspAFilter, 1, c.n, r.filteredReferenceI, r.filteredReferenceQ);
}

// The result arrays and values.
bool FillResults(const Chain& c, const ResultSpan& span) {
  Work& w = EdgeWork();
  const Record& r = *c.record;
  const Settings& st = EdgeSettings();
  Results& res = EdgeResults();
  for (int32_t l = 0; l < span.count; ++l) {
    const int32_t i = span.firstSymbol + l;
    const int32_t d = DecisionOf(c, i);
    res.symbolData[l] = d >= 0 ? SymbolValue(d) : 0;
  }
  const int32_t points = std::max(2 * span.count - 1, 0);
  // The continuous build's interpolator is already on the corrected record.
  if (!kContinuous) w.samples.Build(r.i, r.q, c.n, w.sigmaI, w.sigmaQ, w.splineWork);
  w.samples2.Build(r.referenceI, r.referenceQ, c.n, w.sigma2I, w.sigma2Q, w.splineWork);
  if (!HalfSymbolPoints(w.samples, span.time, c.s, points, res.symbolI, res.symbolQ) ||
      !HalfSymbolPoints(w.samples2, span.time, c.s, points, res.symbolRefI, res.symbolRefQ)) {
    return false;
  }
  FilteredOutputs(c);
  if (EdgeSettings().measurementFilter) {
    w.samples.Build(r.filteredI, r.filteredQ, c.n, w.sigmaI, w.sigmaQ, w.splineWork);
    w.samples2.Build(r.filteredReferenceI, r.filteredReferenceQ, c.n, w.sigma2I, w.sigma2Q, w.splineWork);
    if (!HalfSymbolPoints(w.samples, span.time, c.s, points, res.rcwrcI, res.rcwrcQ) ||
        !HalfSymbolPoints(w.samples2, span.time, c.s, points, res.rcwrcRefI, res.rcwrcRefQ)) {
      return false;
    }
  } else {
    // Unfiltered outputs are the corrected record and the reference.
    std::copy(res.symbolI, res.symbolI + points, res.rcwrcI);
    std::copy(res.symbolQ, res.symbolQ + points, res.rcwrcQ);
    std::copy(res.symbolRefI, res.symbolRefI + points, res.rcwrcRefI);
    std::copy(res.symbolRefQ, res.symbolRefQ + points, res.rcwrcRefQ);
  }
  const int32_t target = st.targetTsc;
  if (kContinuous) {
    res.tscNumber = -1;
  } else {
    res.tscNumber = target < 0 || c.tsc == target ? c.tsc : -1;
  }
  res.symbolOffset = span.time / c.s;
  res.frequencyError = c.fixedFrequency ? st.frequencyError : -c.F / (2.0 * M_PI * st.symbolPeriod);
  res.phaseOffset = c.P;
  res.dataLength = span.count;
  for (int32_t k = 0; k < 5; ++k) res.circles[k] = kContinuous ? 0.0 : c.rms * kCircleFactors[k] / c.referenceRms;
  return true;
}

}  // namespace

bool Demodulate(Chain& c) {
  Results& res = EdgeResults();
  if (!Decisions(c) || !IdealPoints(c)) return false;
  res.rms16psk = c.psk16Level;
  ReferenceSignal(c);
  if (!ReferenceLevel(c)) return false;
  res.rms = c.rms;
  if (!FineSearch(c)) return false;
  res.rms = c.rms;
  res.originI = c.originI;
  res.originQ = c.originQ;
  CorrectRecord(c);
  ResultSpan span;
  if (!FindResultSpan(c, &span)) return false;
  if (kContinuous && !ResultSymbolSamples(c, span)) return false;
  return FillResults(c, span);
}

}  // namespace fsp::edge
