// Constellation points, their normalisation, ideal constellations and the
// display scale.

#include "fsp/shared/wlan/constellation.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace fsp::wlan {

namespace {

// Per signal type the ideal points on the unit circle: bit b = a point at
// b x 45 degrees. The QAM types use square grids instead.
constexpr uint8_t kIdealPointMask[kSignalTypeCount] = {0,   34,  34,  34,  17,  34,  170, 17,  34,  170,
                                                       170, 170, 170, 170, 255, 255, 17,  17,  170, 170,
                                                       0,   0,   0,   0,   34,  17,  17,  17,  17};

// Segments of these types show their chips even without kFlagChipLevel, as long as they hold any.
constexpr bool IsChipLevelType(int32_t t) { return (t >= 1 && t <= 2) || (t >= 5 && t <= 6) || (t >= 8 && t <= 11); }

// The points of one segment (see CollectConstellation); with count-only
// just their number.
int32_t SegmentPoints(const WlanSegment& segment, int32_t flag, double target, const WlanMeasurementView& v,
                      double* times, double* I, double* Q, WlanConstellationResult& result) {
  const bool countOnly = flag & kFlagCountOnly;
  const bool ideal = flag & kFlagIdeal;
  const bool atMarker = flag & kFlagAtMarker;
  const bool ofdm = IsOfdmType(segment.signalType);
  // Without chips (secondCount 0) even a chip-level type falls back to its symbol points.
  const bool chip = (IsChipLevelType(segment.signalType) || (flag & kFlagChipLevel)) && segment.secondCount > 0;

  // Both locals stay in scope to the end of the function because s may refer to them.
  WlanSegment spread;
  std::array<double, 4 * 128> spreadArrays;
  const WlanSegment& s = !chip && segment.signalType == kOfdmShortTraining && segment.firstCount == 32
                             ? SpreadShortTraining(segment, spread, spreadArrays)
                             : segment;
  const int32_t n = chip ? s.secondCount : s.firstCount;
  // This must come before dt, which divides by n.
  if (n < 1) return 0;
  const double* xi = chip ? (ideal ? s.chipIdealI : s.chipMeasuredI) : (ideal ? s.idealI : s.measuredI);
  const double* xq = chip ? (ideal ? s.chipIdealQ : s.chipMeasuredQ) : (ideal ? s.idealQ : s.measuredQ);
  double reference = chip ? s.chipRms : s.referenceAmplitude;
  const double time = s.start * v.samplingInterval + v.timeOffset;
  const double dt = s.length * v.samplingInterval / n;

  // The indices of the points returned.
  std::vector<int32_t> used;
  // At tone level the index k is a carrier, so the marker and the selection below work on carriers
  // instead of on time.
  const bool toneLevel = ofdm && !chip;
  if (atMarker) {
    // A marker outside the segment gives its nearest end point. With time 10, dt 2 and markerTime
    // 15, the quotient 2.5 is cut to point 2.
    used.push_back(toneLevel ? std::clamp(v.markerCarrier, 0, n - 1)
                             : std::clamp(int32_t((v.markerTime - time) / dt), 0, n - 1));
  } else if (toneLevel) {
    const int8_t* kinds = v.ofdm != nullptr ? v.ofdm->CarrierMap(s.packetMode, s.signalType) : nullptr;
    const bool everyFourth = v.shortTrainingEveryFourth && s.signalType == kOfdmShortTraining;
    for (int32_t k = 0; k < n; ++k)
      if (ToneSelected(v, kinds, k) && (!everyFourth || k % 4 == 0)) used.push_back(k);
  } else {
    for (int32_t k = 0; k < n; ++k) used.push_back(k);
  }
  const int32_t count = int32_t(used.size());
  if (count == 0 || countOnly) return count;

  double gain = 1.0;
  // A positive target wins over the amplitude of the signal type's own constellation. With
  // reference 2 and target 1 the gain is 0.5. The reference then becomes the target, so that the
  // ideal points below get the same scale as the measured ones.
  if ((flag & kFlagNormalize) && reference > 0) {
    const double t = target > 0 ? target : std::sqrt(double(ConstellationPower(s.signalType)));
    gain = t / reference;
    reference = t;
  }
  for (int32_t j = 0; j < count; ++j) {
    const int32_t k = used[size_t(j)];
    // The time follows the point's index k and not its output position j, so skipped tones leave
    // gaps.
    times[j] = time + k * dt;
    I[j] = xi[k] * gain;
    Q[j] = xq[k] * gain;
  }
  if (flag & kFlagSelectedSegment)
    result.idealCount = IdealConstellation(s, reference, result.idealI.data(), result.idealQ.data());
  return count;
}

}  // namespace

int32_t IdealConstellation(const WlanSegment& s, double amplitude, double* I, double* Q) {
  const int32_t type = s.signalType;
  if (type < 0 || type >= kSignalTypeCount) return 0;
  const double p = std::sqrt(double(ConstellationPower(type)));
  int32_t n = 0;
  if (type >= 20 && type <= 23) {
    const int32_t levels = type <= 21 ? 4 : 8;
    for (int32_t a = 0; a < levels; ++a)
      for (int32_t b = 0; b < levels; ++b, ++n) {
        // Odd steps around zero: 4 levels give -3, -1, 1, 3 on each axis and so 16 points.
        I[n] = 2 * a - (levels - 1);
        Q[n] = 2 * b - (levels - 1);
      }
  } else {
    // Mask 34 has bits 1 and 5 set, which gives two points, at 45 and 225 degrees.
    for (int32_t b = 0; b < 8; ++b)
      if (kIdealPointMask[type] & (1 << b)) {
        I[n] = p * std::cos(b * M_PI / 4);
        Q[n] = p * std::sin(b * M_PI / 4);
        ++n;
      }
    const bool turned = s.packetMode == 1 || s.packetMode == 5 || s.packetMode == 6 || type == kHtSig1 ||
                        type == kHtSig2;
    // Adds each of the two points turned by 90 degrees, (I, Q) to (-Q, I), so 45 and 225 degrees
    // gain 135 and 315. Sets with more points are left as they are.
    if (n == 2 && turned) {
      for (int32_t j = 0; j < 2; ++j) {
        I[2 + j] = -Q[j];
        Q[2 + j] = I[j];
      }
      n = 4;
    }
  }
  if (p > 0 && amplitude != p)
    for (int32_t j = 0; j < n; ++j) {
      I[j] *= amplitude / p;
      Q[j] *= amplitude / p;
    }
  return n;
}

// Call it with kFlagCountOnly first to learn the size of the arrays, which may be null then. It
// returns the number of points, or -1 if no range can be selected.
int32_t CollectConstellation(const WlanMeasurementList& list, int32_t flag, const WlanMeasurementView& view,
                             double* times, double* I, double* Q, WlanConstellationResult& result) {
  result.largest = 0;
  int32_t first = 0, last = 0;
  if (list.SelectRange(flag, view, first, last) != 0) return -1;
  const bool countOnly = flag & kFlagCountOnly;
  if ((flag & kFlagAtMarker) && countOnly) return 1;
  if (flag & kFlagSelectedSegment) result.idealCount = 0;
  const bool ownAmplitude =
      (flag & kFlagSelectedSegment) && !(view.userNormalizationForSegment && view.normalizationFactor >= 1);
  // A target of 0 makes SegmentPoints use each signal type's own amplitude. A negative
  // normalisation is raised to 0 and ends the same way.
  const double target = ownAmplitude ? 0.0 : std::sqrt(double(std::max(list.Normalization(), 0)));
  int32_t total = 0;
  // The range includes last. The running total is also the offset at which the next segment's
  // points are stored, so they lie without gaps.
  for (int32_t k = first; k <= last; ++k)
    total += countOnly ? SegmentPoints(*list.Segment(k), flag, target, view, nullptr, nullptr, nullptr, result)
                       : SegmentPoints(*list.Segment(k), flag, target, view, times + total, I + total, Q + total,
                                       result);
  // The largest single coordinate, not the largest magnitude: the point (3, -4) gives 4.
  if (!countOnly)
    for (int32_t j = 0; j < total; ++j) result.largest = std::max({result.largest, std::abs(I[j]), std::abs(Q[j])});
  return total;
}

double ConstellationScale(double m) {
  if (!(m > 0)) return -1;
  // Adding 100 rounds away the tiny error of log10, which could otherwise put a power of ten one
  // decade too low.
  const double e = std::floor(std::log10(m) + 100) - 100;
  const double p = std::pow(10.0, e);
  const double r = m / p;
  const double step = r < 2 ? 0.2 : 1.0;
  return std::floor((r + 1.5 * step) / step) * step * p;
}

}  // namespace fsp::wlan
