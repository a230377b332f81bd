// The first half of an EDGE analysis: the instrument response removed, the
// signal region found, the carrier frequency estimated coarsely (spectrum)
// and finely (constellation spread), and the symbol timing found on
// quarter-symbol samples.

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

Work work;

using Complex = std::complex<double>;

constexpr double kQuarterSymbolTaps[65] = {
    -0.0006075117038397, 0.0016329357838395,  -0.0007939067366005, -0.0006727962900086, -0.0006436157683471,
    0.0003492555428732,  0.001901617193827,   0.0007191605020238,  -0.0022770856690759, -0.0025024808960968,
    9.49381554432e-05,   0.0030914051115511,  0.0038942416329736,  0.0005372226728399,  -0.0046651915584425,
    -0.0058243222188315, -0.0004640472578574, 0.0067147386781991,  0.0080553335048518,  0.0003063824628653,
    -0.0110769252285493, -0.0148028754232412, -0.0035682523251847, 0.0170136986853317,  0.0300482219075817,
    0.0201775988696829,  -0.0122926256646238, -0.0477002950046117, -0.0583445411616723, -0.0282461013894427,
    0.032940244871724,   0.0933252933214069,  0.1183794440139233,  0.0933372164976341,  0.0329317186140457,
    -0.0282578892383699, -0.0583297062472576, -0.0476902544197315, -0.0123109493725277, 0.0201736472477331,
    0.0300675634798161,  0.0170057184308675,  -0.0035863804873364, -0.014779357501377,  -0.0110634211119991,
    0.000268965892516,   0.0080536985799373,  0.0067590859779098,  -0.0004846415152562, -0.0058633486588793,
    -0.0046146560908074, 0.0005532625903119,  0.0038181748091869,  0.0031182391539458,  0.0001687778230594,
    -0.0025745732238083, -0.0023123568243903, 0.0008143494505232,  0.0018782615151762,  0.000262368613829,
    -0.0005602644049725, -0.0006317808184182, -0.0009241744835818, 0.00173003968939,    -0.0006340957820871,
};

// Sampling interval at which records are low-pass filtered first (25.6 MHz).
constexpr double kPrefilterInterval = 3.90625e-08;
// Quiet threshold of the moving magnitude sum, relative to its largest value.
constexpr double kQuietLevel = 0.132608244919772;
// Power thresholds (of the mean) where a burst's span begins and ends.
constexpr double kSpanStartPower = 0.005623413251903491;
constexpr double kSpanEndPower = 0.1;

int32_t SmallestFftSize(int32_t n) {
  int32_t m = 8192;
  while (m < n) m *= 2;
  return m;
}

// The longest stretch of signal between quiet stretches.
bool FindSignalRegion(Chain& c, const Settings& st) {
  const Record& r = *c.record;
  const int32_t n = c.n;
  double* a = work.magnitude;
  double largest = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    a[k] = std::hypot(r.i[k], r.q[k]);
    largest = std::max(largest, a[k]);
  }
  if (!(largest > 0.0)) return false;
  const int32_t h = static_cast<int32_t>(std::ceil(c.s / 2.0));
  const int32_t quietRun = static_cast<int32_t>(std::ceil(c.s));
  const double shortest = std::ceil((kContinuous ? 52.5 : 150.5) * c.s);
  const double threshold = (2 * h + 1) * largest * kQuietLevel;

  // The moving sum over a[k - h] .. a[k + h], indices clamped to the record;
  // it starts as the sum for k = -1 and every step (k = 0 too) moves it on.
  double sum = (h + 1) * a[0];
  for (int32_t k = 0; k < h; ++k) sum += a[std::min(k, n - 1)];
  int32_t quiet = 0;
  int32_t current = 0;
  int32_t bestStart = 0, bestEnd = 0;
  int32_t k = 0;
  for (; k < n; ++k) {
    sum += a[std::min(k + h, n - 1)] - a[std::max(k - h - 1, 0)];
    if (sum < threshold) {
      ++quiet;
    } else {
      quiet = 0;
    }
    if (quiet > quietRun) {
      const int32_t length = k - current;
      if (quiet < length && bestEnd - bestStart < length) {
        bestStart = current;
        bestEnd = k - quietRun;
        if (bestEnd - bestStart >= shortest) {
          current = k - quietRun;
          break;
        }
      }
      current = k - quietRun;
    }
  }
  if (quiet > quietRun) k += quietRun;
  if (k - current > bestEnd - bestStart) {
    bestStart = current;
    bestEnd = k;
  }
  if (st.analyzeLength >= 1 && bestEnd - bestStart > st.analyzeLength) bestEnd = bestStart + st.analyzeLength;
  const int32_t length = bestEnd - bestStart;
  if (length < shortest || length < c.s) return false;
  if (!kContinuous && bestEnd == n) return false;
  c.start = bestStart;
  c.end = bestEnd;
  return true;
}

// At 25.6 MHz the record is low-pass filtered in place (a raised-
// cosine edge from M/4.2 bins), the second half after a second pass.
void Prefilter(Chain& c) {
  const Record& r = *c.record;
  const int32_t m = c.fftSize;
  const int32_t offset = (m - c.n) / 2;
  std::fill(work.fftRe, work.fftRe + m, 0.0);
  std::fill(work.fftIm, work.fftIm + m, 0.0);
  std::copy(r.i, r.i + c.n, work.fftRe + offset);
  std::copy(r.q, r.q + c.n, work.fftIm + offset);
  const int32_t b = static_cast<int32_t>(std::ceil(m / 4.2));
  const int32_t half = c.n / 2;
  for (int32_t pass = 0; pass < 2; ++pass) {
    fspFftBlocked(m, work.fftRe, work.fftIm);
    for (int32_t k = 2 * b; k <= m / 2; ++k) {
      work.fftRe[k] = work.fftIm[k] = 0.0;
      work.fftRe[m - k] = work.fftIm[m - k] = 0.0;
    }
    for (int32_t k = b; k < 2 * b && k <= m / 2; ++k) {
      const double w = 0.5 - 0.5 * std::cos(M_PI * k / b);
      work.fftRe[k] *= w;
      work.fftIm[k] *= w;
      if (k != m - k) {
        work.fftRe[m - k] *= w;
        work.fftIm[m - k] *= w;
      }
    }
    fspFftBlocked(-m, work.fftRe, work.fftIm);
    const int32_t from = pass == 0 ? 0 : half;
    const int32_t to = pass == 0 ? half : c.n;
    std::copy(work.fftRe + offset + from, work.fftRe + offset + to, r.i + from);
    std::copy(work.fftIm + offset + from, work.fftIm + offset + to, r.q + from);
  }
}

// Estimate mode: the strongest band of the region's spectrum (about
// the symbol rate wide) is moved to 0 Hz.
void CoarseFrequency(Chain& c) {
  const Record& r = *c.record;
  const int32_t n = c.n;
  const int32_t m = c.fftSize;
  const int32_t regionEnd = std::min(c.end, n);
  for (int32_t k = 0; k < n; ++k) {
    const bool inside = k >= c.start && k <= c.end;
    work.copyI[k] = inside ? r.i[k] : 0.0;
    work.copyQ[k] = inside ? r.q[k] : 0.0;
  }
  std::fill(work.fftRe, work.fftRe + m, 0.0);
  std::fill(work.fftIm, work.fftIm + m, 0.0);
  const int32_t length = regionEnd - c.start;
  const int32_t offset = (m - length) / 2;
  const int32_t edge = length / 8;
  for (int32_t i = 0; i < length; ++i) {
    double w = 1.0;
    if (kContinuous && (i < edge || i > length - edge) && length >= 4) {
      w = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (length / 4));
    }
    work.fftRe[offset + i] = w * r.i[c.start + i];
    work.fftIm[offset + i] = w * r.q[c.start + i];
  }
  fspFftBlocked(m, work.fftRe, work.fftIm);
  double* power = work.magnitude;  // the magnitudes are not needed any more
  for (int32_t k = 0; k < m; ++k) power[k] = work.fftRe[k] * work.fftRe[k] + work.fftIm[k] * work.fftIm[k];
  const int32_t w = static_cast<int32_t>(std::ceil(m / c.s / 2.0));
  const int32_t reach = 2 * w + 2;
  auto bin = [&](int32_t k) { return power[((k % m) + m) % m]; };
  double sum = 0.0;
  for (int32_t k = -reach; k <= reach; ++k) sum += bin(k);
  double best = sum;
  int32_t centre = 0;
  for (int32_t k = 1; k < m; ++k) {
    sum += bin(k + reach) - bin(k - 1 - reach);
    if (sum > best) {
      best = sum;
      centre = k;
    }
  }
  if (centre == 0) return;
  const int32_t shift = centre > m / 2 ? m - centre : -centre;
  TurnRange(work.copyI, work.copyQ, 0.0, 2.0 * M_PI * shift / m, 0, n, work.copyI, work.copyQ);
  c.F = 2.0 * M_PI * shift * c.s / m;
}

struct Candidate {
  double tau = 0.0;
  int32_t k0 = 0;
  int32_t k1 = 0;
  double meanPower = 0.0;
  double metric = DBL_MAX;
};

// The symbol samples of the quarter-symbol interpolator at 4k + tau for the
// symbols of the region [s4, e4) (quarter symbols); the metric is their
// magnitude spread (largest double when there are none).
Candidate SampleSymbols(const Chain& c, double tau, double s4, double e4) {
  Candidate out;
  out.tau = tau;
  out.k0 = std::max(static_cast<int32_t>(std::ceil((s4 - tau) / 4.0)), 0);
  out.k1 = std::min(static_cast<int32_t>(std::ceil((e4 - tau) / 4.0)), c.nsym);
  const double limit = 4.0 * c.nsym;
  int32_t k = out.k0;
  for (; k < out.k1 && 4.0 * k + tau < limit; ++k) work.quarter.At(4.0 * k + tau, &work.symbols[k]);
  out.k1 = std::max(k, out.k0);
  const int32_t count = out.k1 - out.k0;
  if (count <= 0) return out;
  double sumMagnitude = 0.0, sumPower = 0.0;
  for (k = out.k0; k < out.k1; ++k) {
    sumMagnitude += work.symbols[k].magnitude;
    sumPower += work.symbols[k].power;
  }
  const double mean = sumMagnitude / count;
  double metric = 0.0;
  for (k = out.k0; k < out.k1; ++k) metric += (mean - work.symbols[k].magnitude) * (mean - work.symbols[k].magnitude);
  out.meanPower = sumPower / count;
  out.metric = metric;
  return out;
}

// The span [k0, k1) of symbol samples trimmed to the burst: from the first
// symbol whose power reaches the burst's level (kSpanEndPower of the mean)
// back over the rise as long as the power stays above kSpanStartPower of
// the mean and falls going back, to the first symbol after it below the
// burst's level. The rise is followed back from inside the burst, not
// searched forwards from the span's start: a carrier leak (or a slow ramp)
// lifts the symbols before the burst over the start level, and the first
// of them above it is then neither the burst's rise nor followed by it.
void TrimToBurst(double meanPower, int32_t& k0, int32_t& k1) {
  const double startLevel = meanPower * kSpanStartPower;
  const double burstLevel = meanPower * kSpanEndPower;
  int32_t on = k0;
  while (on < k1 && !(work.symbols[on].power >= burstLevel)) ++on;
  if (on == k1) {
    k0 = k1;
    return;
  }
  int32_t first = on;
  while (first > k0 && work.symbols[first - 1].power > startLevel &&
         work.symbols[first - 1].power < work.symbols[first].power) {
    --first;
  }
  int32_t k = on + 1;
  while (k < k1 && !(work.symbols[k].power < burstLevel)) ++k;
  k0 = first;
  k1 = k;
}

// Quarter-symbol samples from grid offset o, filtered, and the
// quarter-symbol interpolator over them.
void BuildQuarterSymbols(const Chain& c, double o) {
  const int32_t count = 4 * c.nsym;
  for (int32_t m = 0; m < count; ++m) {
    SymbolSample sample{};
    work.samples.At(o + m * c.q, &sample);
    work.quarterI[m] = sample.i;
    work.quarterQ[m] = sample.q;
  }
  QuarterSymbolFilter(work.quarterI, count, work.filteredI);
  QuarterSymbolFilter(work.quarterQ, count, work.filteredQ);
  if (kContinuous && c.start == 0) {
    for (int32_t m = 0; m < std::min(32, count); ++m) work.filteredI[m] = work.filteredQ[m] = 0.0;
  }
  work.quarter.Build(work.filteredI, work.filteredQ, count, work.quarterSigmaI, work.quarterSigmaQ,
                     work.splineWork);
}

// The symbol timing on the sample interpolator, which is built.
bool SymbolTiming(Chain& c) {
  if (c.q < 1.0) return false;
  int32_t halfSteps = 0;  // grid offset in half quarter-symbols
  int32_t level = 0;
  for (;;) {
    const double o = halfSteps * c.q / 2.0;
    BuildQuarterSymbols(c, o);
    double s4 = std::ceil(4.0 * c.start / c.s);
    double e4 = std::ceil(4.0 * c.end / c.s);
    const int32_t spread = 16 << level;
    bool found = true;
    Candidate best;
    for (int32_t pass = 0; pass < 2 && found; ++pass) {
      double step = 4.0;
      double centre = 0.0;
      for (int32_t iteration = 0; iteration < 2; ++iteration) {
        step /= (iteration == 0 ? 32.0 : 16.0) * (1 << level);
        best = Candidate{};
        for (int32_t i = -spread; i < spread; ++i) {
          double tau = i * step + centre;
          if (tau < 0.0) tau += 4.0;
          const Candidate candidate = SampleSymbols(c, tau, s4, e4);
          if (candidate.metric < best.metric) best = candidate;
        }
        if (!(best.metric < DBL_MAX)) {
          found = false;
          break;
        }
        centre = best.tau;
      }
      if (!found) break;
      // The best candidate's samples again; the first pass trims the span to
      // where the burst's power rises and falls.
      const Candidate again = SampleSymbols(c, best.tau, s4, e4);
      int32_t k0 = again.k0, k1 = again.k1;
      if (pass == 0) TrimToBurst(best.meanPower, k0, k1);
      best.k0 = k0;
      best.k1 = std::max(k1, k0);
      s4 = 4.0 * best.k0;
      e4 = 4.0 * best.k1;
      c.start = static_cast<int32_t>(std::ceil(best.k0 * c.s));
      c.end = static_cast<int32_t>(std::ceil(best.k1 * c.s));
    }
    if (!found) {
      if (++halfSteps == 2) {
        halfSteps = 0;
        if (++level > 4) return false;
      }
      continue;
    }
    c.t0 = best.tau * c.q + o;
    c.tF = best.k0 * c.s + c.t0;
    c.first = best.k0;
    c.last = best.k1;
    if (c.last - c.first < (kContinuous ? 50 : 74)) return false;
    if (!kContinuous && c.tF < 8.5 * c.s) return false;
    // The guard symbols on either side of the span.
    const double limit = 4.0 * c.nsym;
    c.guardBegin = c.first;
    for (int32_t k = c.first - 1; k >= c.first - kSymbolGuard; --k) {
      if (kContinuous && k < 0) break;
      if (k < 0 || !work.quarter.At(4.0 * k + best.tau, &work.symbols[k])) return false;
      c.guardBegin = k;
    }
    c.guardEnd = c.last;
    for (int32_t k = c.last; k < c.last + kSymbolGuard; ++k) {
      const double position = 4.0 * k + best.tau;
      if (kContinuous && position >= limit) break;
      if (!work.quarter.At(position, &work.symbols[k])) return false;
      c.guardEnd = k + 1;
    }
    return true;
  }
}

// A b without the checks for infinite parts of std::complex's product (the
// fine frequency search's inner loop, on finite values).
inline Complex Times(Complex a, Complex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Folds z into the sector [0, pi/8) of the 16 points e^(j l pi / 8); d
// receives the sector it came from.
Complex FoldToSector(Complex z, int32_t* d) {
  int32_t sector;
  if (z.real() >= 0 && z.imag() >= 0) {
    sector = 0;
  } else if (z.real() < 0 && z.imag() >= 0) {
    sector = 4;
  } else if (z.real() < 0) {
    sector = 8;
  } else {
    sector = 12;
  }
  z = Times(z, StarPoint(-sector));
  if (z.real() == 0.0 && z.imag() != 0.0) {
    z = Complex(z.imag(), -z.real());
    sector += 4;
  }
  const double r = z.imag() / z.real();
  int32_t more = 0;
  if (r >= 2.414213562373095) {
    more = 3;
  } else if (r >= 1.0) {
    more = 2;
  } else if (r >= 0.41421356237309503) {
    more = 1;
  }
  z = Times(z, StarPoint(-more));
  *d = sector + more;
  return z;
}

// The residual frequency (radians per symbol) that makes the span's
// symbol points fall on the fewest places of the 16-point star.
bool FineFrequency(const Chain& c, double* result) {
  int32_t last = c.last;
  if (kContinuous && last - c.first + 1 > 1024) last = c.first + 1023;
  const int32_t count = last - 1 - c.first;
  if (count <= 0) return false;
  double low = -0.39269908169872414;
  double step = 0.006135923151542565;
  double width = 2.0 * 0.39269908169872414;
  double phase = 0.0;
  double bestF = 0.0, bestSpread = DBL_MAX, bestPhase = 0.0;
  Complex bestMean;
  double total = 0.0;
  int32_t candidates = 0;
  int32_t repeats = 0;
  for (int32_t stage = 0; stage < 3;) {
    if (stage > 0) {
      low = bestF - 2.0 * step;
      width = 4.0 * step;
      step = width / 128.0;
      phase = std::arg(bestMean) + bestPhase;
    }
    const int32_t steps = static_cast<int32_t>(std::lround(width / step));
    for (int32_t j = 0; j < steps; ++j) {
      const double f = low + j * step;
      Complex sumA, sumB;
      double squaresA = 0.0, squaresB = 0.0;
      // e^(j ((i - 2) f - phase)), advanced symbol by symbol.
      Complex turn = std::polar(1.0, (last - 4) * f - phase);
      const Complex turnStep = std::polar(1.0, -f);
      for (int32_t i = last - 2; i >= c.first; --i, turn = Times(turn, turnStep)) {
        const SymbolSample& x = work.symbols[i];
        int32_t d = 0;
        const Complex z1 = FoldToSector(Times(Complex(x.i, x.q), turn), &d);
        const Complex z2 = Times(z1, StarPoint(1));
        const bool sameParity = ((d ^ i) & 1) == 0;
        const Complex a = sameParity ? z1 : z2;
        const Complex b = sameParity ? z2 : z1;
        sumA += a;
        sumB += b;
        squaresA += std::norm(a);
        squaresB += std::norm(b);
      }
      const double spreadA = squaresA - std::norm(sumA) / count;
      const double spreadB = squaresB - std::norm(sumB) / count;
      if (spreadA < bestSpread) {
        bestSpread = spreadA;
        bestF = f;
        bestPhase = phase;
        bestMean = sumA / double(count);
      }
      if (spreadB < bestSpread) {
        bestSpread = spreadB;
        bestF = f;
        bestPhase = phase;
        bestMean = sumB / double(count);
      }
      total += spreadB;
      ++candidates;
    }
    if (candidates > 0 && total / candidates < 1.1 * bestSpread) {
      if (++repeats >= 7) return false;
      total = 0.0;
      candidates = 0;
      if (stage == 0) {
        step /= 2.0;
        continue;
      }
    }
    ++stage;
  }
  if (!std::isfinite(bestSpread)) return false;
  *result = bestF;
  return true;
}

}  // namespace

Work& EdgeWork() { return work; }

void TurnRange(const double* inI, const double* inQ, double phase, double step, int32_t from, int32_t to,
               double* outI, double* outQ) {
  if (to <= from) return;
  derotateIQ(inI + from, inQ + from, -(phase + step * from), -step, to - from, outI + from, outQ + from);
}

void QuarterSymbolFilter(const double* x, int32_t n, double* out) {
  for (int32_t i = 0; i < n; ++i) {
    if (i >= n - 32) {
      out[i] = 0.0;
      continue;
    }
    double sum = 0.0;
    for (int32_t k = std::max(0, i + 32 - (n - 1)); k < 65; ++k) {
      const int32_t at = i + 32 - k;
      if (at < 0) break;
      sum += kQuarterSymbolTaps[k] * x[at];
    }
    out[i] = sum;
  }
}

bool Synchronise(Chain& c) {
  const Settings& st = EdgeSettings();
  const Record& r = *c.record;
  c.n = r.n;
  c.s = st.symbolPeriod / st.samplingInterval;
  c.q = c.s / 4.0;
  c.fftSize = SmallestFftSize(c.n);
  c.nsym = static_cast<int32_t>(std::floor(c.n / c.s));
  if (c.n < 2 || !(st.samplingInterval > 0.0) || !(st.samplingInterval <= st.symbolPeriod)) return false;
  if (!(c.s >= 1.0) || c.nsym < 1) return false;
  if (st.analyzeLength >= 1 && !(c.s <= st.analyzeLength)) return false;
  if (4 * c.nsym <= 1023) return false;

  c.fixedFrequency = st.maximumFrequencyError == 0.0;
  c.F = 0.0;
  c.f = c.fixedFrequency ? -6.283185307179586 * st.frequencyError * st.symbolPeriod : 0.0;
  std::fill(work.decisions, work.decisions + c.nsym + 2 * kSymbolGuard, -1);

  if (fspFilterBlocks(r.i, r.q, kFspACorrection | kFspAWriteBack, 0, c.n, nullptr, nullptr) != 0) return false;
  if (!FindSignalRegion(c, st)) return false;
  if (st.samplingInterval == kPrefilterInterval) Prefilter(c);

  if (c.fixedFrequency) {
    TurnRange(r.i, r.q, 0.0, c.f / c.s, 0, c.n, work.copyI, work.copyQ);
    c.F += c.f;
    c.f = 0.0;
  } else {
    CoarseFrequency(c);
  }
  work.samples.Build(work.copyI, work.copyQ, c.n, work.sigmaI, work.sigmaQ, work.splineWork);
  if (!SymbolTiming(c)) return false;

  if (!c.fixedFrequency && !FineFrequency(c, &c.f)) return false;
  c.F += c.f;
  const int32_t r4 = 4 * static_cast<int32_t>(std::floor(c.s + 0.5));
  std::copy(r.i, r.i + c.n, work.copyI);
  std::copy(r.q, r.q + c.n, work.copyQ);
  TurnRange(r.i, r.q, 0.0, c.F / c.s, std::max(c.start - r4, 0), std::min(c.end + r4, c.n), work.copyI, work.copyQ);
  work.samples.Build(work.copyI, work.copyQ, c.n, work.sigmaI, work.sigmaQ, work.splineWork);
  return SymbolTiming(c);
}

}  // namespace fsp::edge
