// Unlike qvfsp's oqpsk_carrier.cpp and oqpsk_timing.cpp: stages on the 8-samples-per-symbol block (qvfsp: on splines of the record at its own rate, with the half-sine side lines).
// The estimation stages of the offset-QPSK analyzer: the burst from the
// envelope, the carrier from a fourth-power spectral line, the symbol timing
// from the I channel's envelope and the straight-line phase fit.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "DemodConstants.h"
#include "GPDemodEngine.h"
#include "fsp/band_search.h"
#include "conditioning/fft_radix2.h"

using fsp::fspFftRadix2;

namespace Sorrel {

namespace {

// The detection level of the smoothed power, relative to its peak.
constexpr double kBurstLevel = 0.1326082449197719948;
constexpr int kShortestCarrierBurst = 1024;

// The largest power of two not above x, at least `least`, at most `most`
// (itself a power of two).
int PowerOfTwoBlock(int x, int least, int most) {
  int block = 1;
  while (block * 2 <= x) block *= 2;
  block = std::max(block, least);
  while (block > most) block /= 2;
  return block;
}

}  // namespace

void GPDemodEngine::MixFrequency(const double* i, const double* q, double* outI, double* outQ, int from,
                                 int to, double sps, double frequency, double phase) {
  for (int k = from; k < to; ++k) {
    const double angle = frequency / sps * k + phase;
    const double c = std::cos(angle), s = std::sin(angle);
    const double re = i[k] * c - q[k] * s, im = i[k] * s + q[k] * c;
    outI[k] = re;
    outQ[k] = im;
  }
}

int GPDemodEngine::DetectOqpskBurst(const double* i, const double* q, int n, double sps, int* start,
                                    int* end, double* power) {
  if (n <= 0) return 4;
  double peak = 0.0;
  for (int k = 0; k < n; ++k) {
    power[k] = i[k] * i[k] + q[k] * q[k];
    peak = std::max(peak, power[k]);
  }
  if (!(peak > 0.0)) return 4;
  const int h = static_cast<int>(std::ceil(sps / 2.0));
  const double level = peak * (2 * h + 1) * kBurstLevel;
  const int longestGap = static_cast<int>(std::ceil(sps));
  const int shortestBurst = static_cast<int>(std::ceil(16.0 * sps));
  // The running sum over 2h + 1 samples centred on k.
  double sum = 0.0;
  for (int k = 0; k <= std::min(h, n - 1); ++k) sum += power[k];
  int bestStart = -1, bestEnd = -1, segmentStart = -1, lastAbove = -1;
  auto close = [&]() {
    if (segmentStart >= 0 && lastAbove - segmentStart + 1 >= shortestBurst &&
        lastAbove - segmentStart > bestEnd - bestStart) {
      bestStart = segmentStart;
      bestEnd = lastAbove;
    }
    segmentStart = -1;
  };
  for (int k = 0; k < n; ++k) {
    if (sum >= level) {
      if (segmentStart < 0) segmentStart = k;
      lastAbove = k;
    } else if (segmentStart >= 0 && k - lastAbove > longestGap) {
      close();
    }
    if (k + h + 1 < n) sum += power[k + h + 1];
    if (k - h >= 0) sum -= power[k - h];
  }
  close();
  if (bestStart < 0) return 4;
  *start = bestStart;
  *end = bestEnd;
  return 0;
}

GPDemodEngine::FourthPowerLine GPDemodEngine::FindFourthPowerLine(const double* i, const double* q, int n,
                                                                  double w) {
  FourthPowerLine line;
  double* values = m_arena.AllocateDoubles(static_cast<long long>(n) + 2LL * (n / 2 + 1));
  if (values == nullptr) return line;
  double* re = values + n;
  double* im = re + (n / 2 + 1);
  for (int k = 0; k < n; ++k) {
    const double c = std::cos(w * k), s = std::sin(w * k);
    const double x = i[k] * c - q[k] * s, y = i[k] * s + q[k] * c;
    // Im((x + jy)^4) = 4x³y - 4xy³.
    values[k] = (4.0 * x * x * x * y - 4.0 * x * y * y * y) / 8.0;
  }
  if (RealFft(n, values, re, im) == 0) {
    double total = 0.0, strongest = -1.0;
    for (int b = 1; b <= n / 2 - 1; ++b) {
      const double p = re[b] * re[b] + im[b] * im[b];
      total += p;
      if (p > strongest) {
        strongest = p;
        line.bin = b;
      }
    }
    const double mean = total / std::max(n / 2 - 1, 1);
    line.ratio = mean > 0.0 ? strongest / mean : 0.0;
    line.re = re[line.bin];
    line.im = im[line.bin];
  }
  m_arena.Release(1);
  return line;
}

int GPDemodEngine::EstimateOqpskFrequency(const double* i, const double* q, int start, int end, double sps,
                                          double maximumError, double* outI, double* outQ,
                                          OqpskCarrier* carrier) {
  const int length = end - start + 1;
  if (length < kShortestCarrierBurst) return 4;
  const int first = PowerOfTwoBlock(length / 32, 1024, PowerOfTwoBlock(length, 1, 65536));
  const int second = PowerOfTwoBlock(length / 8, 16384, PowerOfTwoBlock(length, 1, 65536));

  // Coarse: the band centre by the strongest symbol-rate-wide stretch of
  // the tapered block's spectrum, moved to π/8 radians per sample.
  double coarse = 0.0;
  if (maximumError != 0.0) {
    double* re = m_arena.AllocateDoubles(3LL * first);
    if (re == nullptr) return 4;
    double* im = re + first;
    double* energy = im + first;
    const int taper = first / 8;
    for (int k = 0; k < first; ++k) {
      double weight = 1.0;
      if (k < taper) weight = 0.5 - 0.5 * std::cos(kPi * (k + 0.5) / taper);
      if (k >= first - taper) weight = 0.5 - 0.5 * std::cos(kPi * (first - k - 0.5) / taper);
      re[k] = i[start + k] * weight;
      im[k] = q[start + k] * weight;
    }
    if (fspFftRadix2(first, re, im) < 0) {
      m_arena.Release(1);
      return 4;
    }
    for (int k = 0; k < first; ++k) energy[k] = re[k] * re[k] + im[k] * im[k];
    const int width = static_cast<int>(std::ceil(first / sps));
    const int bestCentre =
        (fsp::fspSlideBand(energy, first, 0, width, first, fsp::BandExtreme::Largest).position + width / 2) % first;
    m_arena.Release(1);
    const int signedBin = bestCentre > first / 2 - 1 ? bestCentre - first : bestCentre;
    const double centre = kTwoPi * signedBin / first;  // radians per sample
    coarse = sps * (kPi / 8.0 - centre);
  } else {
    coarse = sps * kPi / 8.0;
  }
  MixFrequency(i, q, outI, outQ, start, end + 1, sps, coarse, 0.0);

  // Fine: the candidate turn that concentrates the fourth-power line best.
  const double e = kTwoPi / second / 8.0;
  double best = -e, bestRatio = -1.0;
  for (int c = 0; c < 16; ++c) {
    const double w = -e + c * e / 8.0;
    const FourthPowerLine line = FindFourthPowerLine(outI + start, outQ + start, second, w);
    if (line.ratio > bestRatio) {
      bestRatio = line.ratio;
      best = w;
    }
  }
  double u = best;
  FourthPowerLine last;
  const double from = best - e / 4.0;
  for (int c = 0; c < 8; ++c) {
    const double w = from + c * e / 16.0;
    const FourthPowerLine line = FindFourthPowerLine(outI + start, outQ + start, second, w);
    if (line.ratio > bestRatio) {
      bestRatio = line.ratio;
      u = w;
    }
    last = line;
  }
  const FourthPowerLine atU = FindFourthPowerLine(outI + start, outQ + start, second, u);
  const double d = kTwoPi / (4.0 * second);
  const int g = last.bin;
  const int signedBin = g <= second / 2 - 1 ? -g : second - g;
  const double a = signedBin < 1 ? u / d + signedBin : signedBin - u / d;
  double fine = d * a * sps;
  // The phase of the line at the block start, on the quarter-turn grid.
  const double theta = (std::atan2(atU.im, atU.re) + kPi / 2.0) / 4.0 - kPi / 4.0;
  if (maximumError == 0.0) fine = -coarse;
  // Mixed from the block start with -θ there; θ is carried to sample 0.
  MixFrequency(outI, outQ, outI, outQ, start, end + 1, sps, fine, -theta - fine / sps * start);
  carrier->frequency = maximumError == 0.0 ? 0.0 : coarse + fine;
  carrier->phase = theta + fine / sps * start;
  return 0;
}

int GPDemodEngine::SearchOqpskTiming(const double* i, const double* q, int from, int to, OqpskTiming* timing) {
  constexpr int kFewest = 32;
  const int points = to - from;
  if (points < 2 * kFewest) return 1;
  double* cI = m_arena.AllocateDoubles(3LL * points);
  if (cI == nullptr) return 1;
  double* cQ = cI + points;
  double* work = cQ + points;
  NaturalSplineCoefficients(i + from, points, cI, work);
  NaturalSplineCoefficients(q + from, points, cQ, work);
  auto valueI = [&](double x) { return NaturalSplineValue(i + from, cI, x, points); };
  auto valueQ = [&](double x) { return NaturalSplineValue(q + from, cQ, x, points); };
  // The spread of |I| around its mean at the instants t + 2k inside the range.
  auto spread = [&](double t) {
    double sum = 0.0, squares = 0.0;
    int count = 0;
    for (double x = t; x <= points - 1; x += 2.0, ++count) {
      const double v = std::fabs(valueI(x));
      sum += v;
      squares += v * v;
    }
    return count > 0 ? squares - sum * sum / count : std::numeric_limits<double>::max();
  };
  auto search = [&](double centre, double step) {
    double best = centre, smallest = std::numeric_limits<double>::max();
    for (int c = -16; c < 16; ++c) {
      double t = std::fmod(centre + c * step, 2.0);
      if (t < 0.0) t += 2.0;
      const double value = spread(t);
      if (value < smallest) {
        smallest = value;
        best = t;
      }
    }
    return best;
  };
  double t = search(0.0, 1.0 / 16.0);
  t = search(t, 1.0 / 128.0);
  t = search(t, 1.0 / 1024.0);
  // The I instants inside the range and their mean power; the burst in
  // symbols runs from the first to the last instant above a tenth of it.
  const int instants = static_cast<int>((points - 1 - t) / 2.0) + 1;
  double power = 0.0;
  for (int k = 0; k < instants; ++k) power += valueI(t + 2.0 * k) * valueI(t + 2.0 * k);
  power /= std::max(instants, 1);
  auto strong = [&](int k) { return valueI(t + 2.0 * k) * valueI(t + 2.0 * k) > 0.1 * power; };
  int firstInstant = 0, lastInstant = instants - 1;
  while (firstInstant < instants && !strong(firstInstant)) ++firstInstant;
  while (lastInstant > firstInstant && !strong(lastInstant)) --lastInstant;
  t += 2.0 * firstInstant;
  const int count = lastInstant - firstInstant + 1;
  // A Q half-symbol with more than half the mean power just before the
  // first or after the last I instant belongs to the burst.
  auto strongQ = [&](double x) { return x >= 0.0 && x <= points - 1 && valueQ(x) * valueQ(x) > 0.5 * power; };
  m_oqpsk.startsWithQ = strongQ(t - 1.0);
  m_oqpsk.endsWithQ = strongQ(t + 2.0 * count - 1.0);
  if (count < kFewest) {
    m_arena.Release(1);
    return 1;
  }
  // The half-symbol values: an optional leading Q, then I and Q in turn.
  const double first = m_oqpsk.startsWithQ ? t - 1.0 : t;
  int half = 2 * count - (m_oqpsk.endsWithQ ? 0 : 1) + (m_oqpsk.startsWithQ ? 1 : 0);
  half += half % 2;  // pairs
  half = std::min(half, kOqpskHalfSymbolCapacity);
  int stored = 0;
  for (; stored < half && first + stored <= points - 1; ++stored) {
    m_oqpsk.halfSymbolI[stored] = valueI(first + stored);
    m_oqpsk.halfSymbolQ[stored] = valueQ(first + stored);
  }
  for (int k = stored; k < half; ++k) m_oqpsk.halfSymbolI[k] = m_oqpsk.halfSymbolQ[k] = 0.0;
  m_arena.Release(1);
  timing->timing = from + first;
  timing->halfSymbols = half;
  return 0;
}

int GPDemodEngine::ChooseIqOrder(int halfSymbols) {
  // Even half-symbols carry the leading channel's decision, odd ones the
  // other's; a leading Q channel is taken on as I by turning everything by j.
  const bool qLeads = m_oqpsk.startsWithQ;
  for (int k = 0; k < halfSymbols; ++k) {
    double& mI = m_oqpsk.halfSymbolI[k];
    double& mQ = m_oqpsk.halfSymbolQ[k];
    if (qLeads) {
      const double turned = -mQ;
      mQ = mI;
      mI = turned;
    }
    const bool even = k % 2 == 0;
    m_oqpsk.decisionI[k] = even ? (mI >= 0.0 ? 1.0 : -1.0) : 0.0;
    m_oqpsk.decisionQ[k] = even ? 0.0 : (mQ >= 0.0 ? 1.0 : -1.0);
  }
  return 0;
}

double GPDemodEngine::FitLinearPhase(const double* mI, const double* mQ, const double* rI, const double* rQ,
                                     int n, double* intercept, double* slope) {
  *intercept = *slope = 0.0;
  if (n <= 0) return std::numeric_limits<double>::max();
  std::vector<double> theta(n);
  double previous = 0.0;
  for (int k = 0; k < n; ++k) {
    // M × conj(R)
    const double re = mI[k] * rI[k] + mQ[k] * rQ[k];
    const double im = mQ[k] * rI[k] - mI[k] * rQ[k];
    if (re == 0.0 && im == 0.0) return std::numeric_limits<double>::max();
    double angle = std::atan2(im, re);
    // Unwrapped along the block.
    if (k > 0) angle -= kTwoPi * std::round((angle - previous) / kTwoPi);
    theta[k] = previous = angle;
  }
  const double centre = (n - 1) / 2.0;
  double mean = 0.0, sxy = 0.0, sxx = 0.0;
  for (int k = 0; k < n; ++k) mean += theta[k];
  mean /= n;
  for (int k = 0; k < n; ++k) {
    sxy += (k - centre) * (theta[k] - mean);
    sxx += (k - centre) * (k - centre);
  }
  *slope = sxx > 0.0 ? sxy / sxx : 0.0;
  *intercept = mean - *slope * centre;  // at k = 0
  double residual = 0.0;
  for (int k = 0; k < n; ++k) {
    const double r = theta[k] - *intercept - *slope * k;
    residual += r * r;
  }
  return residual / n;
}

}  // namespace Sorrel
