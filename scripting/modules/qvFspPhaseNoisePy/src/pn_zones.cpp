// The zone spectra on the raw offset axis and the zones' display curves.

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "pn_engine.h"

namespace phase_noise {

using namespace fsp;


namespace {

// 10^(i/100), i = 0 .. 100: the decade of the smoothed curve.
const double* DecadeSteps() {
  static const std::vector<double> steps = [] {
    std::vector<double> t(kPnCurvePoints);
    for (int32_t i = 0; i < kPnCurvePoints; ++i) t[size_t(i)] = std::pow(10.0, i / 100.0);
    return t;
  }();
  return steps.data();
}

// The descending buffer of the median.
std::vector<double> largest;

double Level(double value) { return value > 0 ? 10 * std::log10(value) : kPnNoLevel; }

// Writes one curve point; a zone's first point only where the slot still
// holds 0, so the previous zone's last point stays.
void Point(double* x, double* y, int32_t at, double frequency, double value, bool keepIfSet) {
  if (keepIfSet && y[at] != 0) return;
  x[at] = frequency;
  y[at] = Level(value);
}

// The (r + 1)-th largest of s values, the first always counted and later
// ones only when above 0; 0 when fewer values were counted.
double Median(const double* values, int32_t s) {
  const size_t keep = size_t(s / 2) + 1;
  largest.clear();
  for (int32_t k = 0; k < s; ++k) {
    const double v = values[k];
    if (k > 0 && !(v > 0)) continue;
    if (largest.size() == keep && !(v > largest.back())) continue;
    auto at = std::upper_bound(largest.begin(), largest.end(), v, std::greater<double>());
    largest.insert(at, v);
    if (largest.size() > keep) largest.pop_back();
  }
  return largest.size() == keep ? largest.back() : 0.0;
}

// A bin position as an index; -1 for one below 0 or not a number, and at
// most INT32_MAX, so that an absurd zone is refused rather than wrapped.
int64_t BinIndex(double position) {
  if (!(position >= 0)) return -1;
  return int64_t(std::min(position, double(INT32_MAX)));
}

// A zone's first and last bin in the reordered spectrum of nW bins (the zone
// was acquired centred at span/2 offset).
int64_t FirstBin(const PnZone* zones, int32_t z, int32_t nW, double ts) {
  return BinIndex(std::ceil(nW / 2.0 * (1 + (2 * zones[z].startFreq - zones[z].span) * ts)));
}
int64_t LastBin(const PnZone* zones, int32_t z, int32_t nW, double ts) {
  return BinIndex(std::floor(nW / 2.0 * (1 + (2 * zones[z + 1].startFreq - zones[z].span) * ts)));
}
bool BinsValid(int64_t o, int64_t e, int32_t nW) { return o >= 0 && o < e && e < nW; }

bool Within(int64_t first, int64_t count, int32_t length) { return first >= 0 && first + count <= length; }

// Whether a zone's curves fit the caller's arrays and the raw points they
// read lie inside the raw array.
bool CurvesFit(const PnZone* zones, int32_t z, const PnCurveArrays& a, int32_t smoothing) {
  const PnZone& zone = zones[z];
  const PnZone& next = zones[z + 1];
  const int64_t pairs = (int64_t(next.data2Offset) - zone.data2Offset) / 2 + 1;
  return Within(zone.data1Offset, kPnCurvePoints, a.n1) && pairs >= 2 &&
         Within(zone.data2Offset, 2 * pairs, a.n2) && zone.dataRawOffset >= 0 &&
         next.dataRawOffset > zone.dataRawOffset && next.dataRawOffset < a.nRaw && smoothing >= 1 &&
         next.dataRawOffset - smoothing + 1 >= 0;
}

// The stepped zone: nine 1024-point spectra of 801 points each, 800 apart.
void PlaceStepped(const double* w, double* raw, double h, int32_t sideBand) {
  const int32_t half = kPnSteppedPoints / 2;
  for (int32_t b = 0; b < kPnSteppedSpectra; ++b) {
    const double* block = w + b * kPnSteppedBlock;
    double* out = raw + b * kPnSteppedPoints;
    const auto bin = [block](int32_t k) { return block[(k + kPnSteppedBlock) % kPnSteppedBlock]; };
    if (sideBand != 0) {
      for (int32_t m = 0; m <= kPnSteppedPoints; ++m) out[m] = h * bin(m - half);
    } else {
      for (int32_t j = 0; j < half; ++j) out[half - 1 - j] = h * bin(j);
      for (int32_t k = 0; k <= half; ++k) out[half + k] = h * bin(-(k + 1));
    }
  }
}

// Upper sideband: halves swapped (DC at nW/2, frequencies ascending); lower
// sideband: each half reversed (frequencies descending, DC at nW/2 - 1).
void Reorder(double* w, int32_t nW, int32_t sideBand) {
  const int32_t half = nW / 2;
  if (sideBand != 0) {
    std::rotate(w, w + half, w + nW);
  } else {
    std::reverse(w, w + half);
    std::reverse(w + half, w + nW);
  }
}

// The linear-in-power value of the averaged curve at f: the first point's
// below the first frequency, the last one's beyond the last.
double Interpolate(const double* freq, const double* cn, int32_t n, double f) {
  if (n <= 0) return kPnNoLevel;
  if (f <= freq[0]) return cn[0];
  if (f >= freq[n - 1]) return cn[n - 1];
  const int32_t k = int32_t(std::upper_bound(freq, freq + n, f) - freq);  // freq[k-1] < f < freq[k]
  const double p1 = std::pow(10.0, cn[k - 1] / 10), p2 = std::pow(10.0, cn[k] / 10);
  const double p = p1 + (p2 - p1) * (f - freq[k - 1]) / (freq[k] - freq[k - 1]);
  return Level(p);
}

// The noise bandwidth of the zone holding f: the first zone whose end is not
// below floor(f); its nbw when done, else the next zone's; 1e-30 when none.
double ZoneBandwidth(double f) {
  const PnZone* zones = pnZones();
  double nbw = 0.0;
  for (int32_t z = 0; z <= kPnLastZone; ++z) {
    if (zones[z + 1].startFreq >= std::floor(f)) {
      nbw = zones[z].done ? zones[z].nbw : zones[z + 1].nbw;
      break;
    }
  }
  return nbw > 0 ? nbw : 1e-30;
}

// The spur walk of both forms: runs of marked points, each adding its peak
// in its bandwidth; a run ends at the gap-th unmarked point after it.
template <typename Bandwidth>
double SpurSum(const double* avgFreq, const double* avgCN, int32_t nAvg, const double* freq, const double* cn,
               int32_t n, double threshold, bool skipNonPositive, int32_t gap, Bandwidth bandwidth) {
  double sum = 0.0;
  bool inRun = false;
  double peak = 0.0, peakFreq = 0.0;
  int32_t unmarked = 0;
  const auto close = [&] {
    sum += std::pow(10.0, (peak + 10 * std::log10(bandwidth(peakFreq))) / 20);
    inRun = false;
  };
  for (int32_t k = 0; k < n; ++k) {
    const bool marked = !(skipNonPositive && !(freq[k] > 0)) &&
                        cn[k] >= Interpolate(avgFreq, avgCN, nAvg, freq[k]) + threshold;
    if (marked) {
      if (!inRun || cn[k] > peak) {
        peak = cn[k];
        peakFreq = freq[k];
      }
      inRun = true;
      unmarked = 0;
    } else if (inRun && ++unmarked >= gap) {
      close();
    }
  }
  if (inRun) close();
  return sum;
}

}  // namespace

bool pnZonesFit(const PnCurveArrays& a, int32_t nW, int32_t zoneStart, int32_t zoneStop, int32_t smoothing) {
  const PnZone* zones = pnZones();
  if (zoneStart < 0 || zoneStart > kPnLastZone || zoneStop > kPnLastZone + 1) return true;
  if (zoneStart == kPnSteppedZone) {
    const int64_t points = int64_t(kPnSteppedSpectra - 1) * kPnSteppedPoints + kPnSteppedPoints + 1;
    return Within(zones[kPnSteppedZone].dataRawOffset, points, a.nRaw) &&
           CurvesFit(zones, kPnSteppedZone, a, smoothing);
  }
  const double ts = fspSamplingInterval();
  for (int32_t z = zoneStart; z < zoneStop; ++z) {
    const int64_t o = FirstBin(zones, z, nW, ts), e = LastBin(zones, z, nW, ts);
    if (BinsValid(o, e, nW) && !Within(zones[z].dataRawOffset, e - o + 1, a.nRaw)) return false;
    if (!CurvesFit(zones, z, a, smoothing)) return false;
  }
  return true;
}

int32_t pnPlaceZoneSpectra(double* w, int32_t nW, const PnCurveArrays& a, int32_t zoneStart, int32_t zoneStop,
                           int32_t sideBand, double carrierPower, double nbw, int32_t smoothing) {
  PnZone* zones = pnZones();
  const double ts = fspSamplingInterval();
  const double h = 1.0 / (carrierPower * nbw);
  if (zoneStart < 0 || zoneStart > kPnLastZone || zoneStop > kPnLastZone + 1) return kPnFailed;
  if (zoneStart == kPnSteppedZone) {
    const double points = std::floor(zones[kPnSteppedZone].span * ts * kPnSteppedBlock);
    if (nW != kPnSteppedSpectra * kPnSteppedBlock || points != kPnSteppedPoints) return kPnFailed;
    PlaceStepped(w, a.raw + zones[kPnSteppedZone].dataRawOffset, h, sideBand);
    pnZoneCurves(kPnSteppedZone, a, nbw, smoothing);
    return 0;
  }
  Reorder(w, nW, sideBand);
  for (int32_t z = zoneStart; z < zoneStop; ++z) {
    const int64_t o = FirstBin(zones, z, nW, ts), e = LastBin(zones, z, nW, ts);
    if (!BinsValid(o, e, nW)) return kPnFailed;
    double* out = a.raw + zones[z].dataRawOffset;
    for (int64_t k = 0; k <= e - o; ++k) out[k] = h * w[o + k];
  }
  for (int32_t z = zoneStart; z < zoneStop; ++z) pnZoneCurves(z, a, nbw, smoothing);
  return 0;
}

void pnZoneCurves(int32_t z, const PnCurveArrays& a, double nbw, int32_t s) {
  PnZone& zone = pnZones()[z];
  const PnZone& next = pnZones()[z + 1];
  const double m = zone.startFreq, M = next.startFreq;
  const int32_t l = zone.dataRawOffset, L = next.dataRawOffset, D = L - l, r = s / 2;
  const double* raw = a.raw;
  const double* decade = DecadeSteps();

  // The median-smoothed curve on 101 logarithmic points.
  for (int32_t i = 0; i < kPnCurvePoints; ++i) {
    int64_t t = int64_t(std::floor((decade[i] - 1) * D / 9 + 0.5)) + l - r;
    t = std::min<int64_t>(std::max<int64_t>(t, 0), a.nRaw - s);
    // A window on a gap of the raw axis moves to the zone's start or end.
    if (raw[t] == 0) t = l;
    if (raw[t + s - 1] == 0) t = L - s + 1;
    t = std::min<int64_t>(std::max<int64_t>(t, 0), a.nRaw - s);
    Point(a.x1, a.y1, zone.data1Offset + i, m * decade[i], Median(raw + t, s), i == 0);
  }

  // The min/max envelope on a linear grid.
  const int32_t P = next.data2Offset - zone.data2Offset, H = P / 2;
  const double c = (M - m) / P, indexStep = double(D) / H;
  double position = l, f = m;
  int64_t index = l;
  for (int32_t j = 0; j <= H; ++j) {
    position += indexStep;
    const int64_t end = int64_t(std::floor(position + 0.5));
    int64_t first = index, last = end;  // last not included
    if (last > a.nRaw) {
      first -= last - a.nRaw;
      last = a.nRaw;
    }
    first = std::min<int64_t>(std::max<int64_t>(first, 0), a.nRaw - 1);
    double high = raw[first], low = raw[first];
    for (int64_t k = first + 1; k < last; ++k) {
      high = std::max(high, raw[k]);
      if (raw[k] > 0 && raw[k] < low) low = raw[k];
    }
    Point(a.x2, a.y2, zone.data2Offset + 2 * j, f, high, j == 0);
    Point(a.x2, a.y2, zone.data2Offset + 2 * j + 1, f + c, low, false);
    f += 2 * c;
    index = end;
  }
  zone.nbw = nbw;
  zone.done = 1;
}

int32_t pnPeakPhi(const double* avgFreq, const double* avgCN, int32_t nAvg, const double* nonavgFreq,
                  const double* nonavgCN, int32_t nNonavg, double threshold, double nbw, double* peakPhi) {
  if (!(nbw > 0)) return pnPeakPhiByZone(avgFreq, avgCN, nAvg, nonavgFreq, nonavgCN, nNonavg, threshold, peakPhi);
  const double sum = SpurSum(avgFreq, avgCN, nAvg, nonavgFreq, nonavgCN, nNonavg, threshold, false, 1,
                             [nbw](double) { return nbw; });
  *peakPhi = 2 * sum;
  return 0;
}

int32_t pnPeakPhiByZone(const double* avgFreq, const double* avgCN, int32_t nAvg, const double* nonavgFreq,
                        const double* nonavgCN, int32_t nNonavg, double threshold, double* peakPhi) {
  const double sum =
      SpurSum(avgFreq, avgCN, nAvg, nonavgFreq, nonavgCN, nNonavg, threshold, true, 2, ZoneBandwidth);
  *peakPhi = 2 * sum;
  return 0;
}

void pnThinOutPNoiseData(const double* src, int32_t nSrc, double startFreq, double endFreq, int32_t dstLen,
                         int32_t validLen, double* x, double* y) {
  const double ratio = double(validLen - 1) / (dstLen - 1);
  const double step = (endFreq - startFreq) / (dstLen - 1);
  double sum = 0.0, f = startFreq;
  int64_t c = 0;
  for (int32_t i = 0; i < dstLen; ++i) {
    sum += ratio;
    int64_t e = int64_t(std::floor(sum + 0.5));
    if (e > nSrc) {
      c -= e - nSrc;
      e = nSrc;
    }
    const int64_t first = std::min<int64_t>(std::max<int64_t>(c, 0), nSrc - 1);
    double peak = src[first];
    for (int64_t k = first + 1; k < e; ++k) peak = std::max(peak, src[k]);
    y[i] = peak;
    x[i] = f;
    f += step;
    c = e;
  }
}

void fspReverseOrder(double* values, int32_t n) { std::reverse(values, values + n); }

}  // namespace phase_noise
