// Display points and searches over the record that starts at a frame and
// continues into newer frames.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "cmn/point_search.h"
#include "driver/frame_data.h"
#include "driver/value_helpers.h"
#include "tavik/rounding.h"

namespace driver {

namespace {

constexpr int32_t kMaskedPoint = -1;

// b div a by whole nanoseconds; 0 when a is zero or the count overflows.
int64_t QuotientOrZero(double a, double b) {
  try {
    return DivideNano(a, b);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

TData66::RecordPoint TData66::Locate(int32_t n, int32_t a) const {
  const TSetupRecord& s = Setup();
  const int64_t points = std::clamp(s.fftPoints, 0, kFftPoints);
  if (a < 0 || points <= 0) return {};
  if (a < points) return {n, a};
  const int64_t step = QuotientOrZero(s.framePeriod, s.frameLength);
  if (step == 0) return {};
  const int64_t overlap =
      std::clamp<int64_t>(QuotientOrZero(s.frameLength, (s.frameLength - s.framePeriod) * double(points)), 0,
                          points - 1);
  const int64_t rest = int64_t(a) - points;
  int64_t m = n - step * (rest / points + 1);
  int64_t sample = rest % points;
  if (m < 0) {
    m = n - rest / (points - overlap) - 1;
    sample = rest % (points - overlap) + overlap;
  }
  if (m < 0 || m > INT32_MAX) return {};
  return {int32_t(m), int32_t(sample)};
}

void TData66::ReadRecordPoint(char letter, int32_t n, int32_t a, double fill, double& value, int32_t& flag) {
  const RecordPoint p = Locate(n, a);
  value = fill;
  flag = kMaskedPoint;
  if (!InRange(p.frame)) return;
  EnsureLoaded(p.frame);
  if (!FormatValid(letter, CurrentAttr())) return;
  value = SampleQuantity(letter, samples_[size_t(p.sample)], CurrentAttr(), Scaling());
  flag = 0;
}

void TData66::ReadPowerRange(int32_t n, int32_t& index, int32_t& last, int32_t& minIndex, int32_t& maxIndex,
                             double& minValue, double& maxValue, int32_t& flag) {
  const int32_t points = std::clamp(Setup().fftPoints, 1, kFftPoints);
  const RecordPoint first = Locate(n, index);
  flag = kMaskedPoint;
  if (first.frame < 0) {
    ++index;  // nothing here: move on
    return;
  }
  // The range ends at the end of the first point's frame.
  const int32_t inFrame = std::min<int64_t>(int64_t(last) - index, points - 1 - first.sample);
  const int32_t start = index;
  index = int32_t(int64_t(index) + inFrame + 1);
  if (!InRange(first.frame)) return;
  EnsureLoaded(first.frame);
  if (!FormatValid('A', CurrentAttr())) return;
  const SampleScaling scaling = Scaling();
  const int32_t slot = source_.isCal ? -1 : FrameToSlot(first.frame);
  if (first.sample == 0 && inFrame == points - 1 && slot >= 0 && size_t(slot) < host_.tables.extremes.size()) {
    const FrameMinMax& e = host_.tables.extremes[size_t(slot)];
    if (e.minIndex >= 0 && e.maxIndex >= 0) {
      minIndex = start + e.minIndex;
      maxIndex = start + e.maxIndex;
      minValue = IqToPowerDb(e.minI, e.minQ, scaling);
      maxValue = IqToPowerDb(e.maxI, e.maxQ, scaling);
      flag = 0;
      return;
    }
  }
  int32_t low = first.sample, high = first.sample;
  int64_t lowPower = INT64_MAX, highPower = -1;
  for (int32_t k = first.sample; k <= first.sample + inFrame; ++k) {
    const int64_t i = SampleI(samples_[size_t(k)]), q = SampleQ(samples_[size_t(k)]);
    const int64_t power = i * i + q * q;
    if (power < lowPower) lowPower = power, low = k;
    if (power > highPower) highPower = power, high = k;
  }
  minIndex = start + (low - first.sample);
  maxIndex = start + (high - first.sample);
  minValue = SampleQuantity('A', samples_[size_t(low)], CurrentAttr(), scaling);
  maxValue = SampleQuantity('A', samples_[size_t(high)], CurrentAttr(), scaling);
  flag = 0;
}

tavik::TPeakSeekData TData66::RecordReader(char letter, int32_t n, double fill) {
  tavik::TPeakSeekData data;
  data.PointCallback = [this, letter, n, fill](int32_t a, double& value, int32_t& flag) {
    ReadRecordPoint(letter, n, a, fill, value, flag);
  };
  return data;
}

void TData66::AddPowerRange(tavik::TPeakSeekData& reader, int32_t n) {
  if (source_.isCal) return;
  reader.RangeCallback = [this, n](int32_t& index, int32_t& last, int32_t& minIndex, int32_t& maxIndex,
                                   double& minValue, double& maxValue, int32_t& flag) {
    ReadPowerRange(n, index, last, minIndex, maxIndex, minValue, maxValue, flag);
  };
}

uint32_t TData66::PointsResult(int32_t p0, int32_t p1, const int32_t* mask, double& timeStamp) const {
  bool any = false;
  for (int32_t i = p0; i <= p1; ++i) any = any || mask[i] == 0;
  if (!any) return kStatusInvalid;
  if (source_.isCal) return 0;
  timeStamp = TickDelta(CurrentAttr().tick, host_.run.blockTimeStamp, Setup().unitPeriod);
  return LiveFlags();
}

uint32_t TData66::GetPointsWithMask(std::string_view sourceName, std::string_view formatName, int32_t n,
                                    int32_t p0, int32_t p1, int32_t minMax, int32_t pointNum,
                                    const int32_t* points, double* dataMin, double* dataMax, int32_t* mask,
                                    double& timeStamp) {
  timeStamp = 0;
  if (pointNum <= 0 || !HasAccess()) return kStatusInvalid;
  p0 = std::max(p0, 0);
  p1 = std::min(p1, pointNum - 1);
  if (formatName == "TimeBoth") {
    if (minMax != 0) return kStatusInvalid;
    for (int32_t i = p0 + 1; i <= p1; ++i)
      if (int64_t(points[i]) != int64_t(points[i - 1]) + 1) return kStatusInvalid;
    return GetTimePointsWithMask(sourceName, formatName, n, p0, p1, pointNum, points, dataMin, dataMax, mask,
                                 timeStamp);
  }
  SelectSource(sourceName);
  n = Requested(n);
  if (p1 < p0) return kStatusInvalid;
  const char letter = minMax == -2 ? 'R' : FormatLetter(formatName);
  const double fill = minMax == -2 ? 0 : FormatFill(letter, Scaling());
  tavik::TPeakSeekData reader = RecordReader(letter, n, fill);
  if (letter == 'A') AddPowerRange(reader, n);
  cmn::SearchPointsWithMask(reader, p0, p1, minMax, pointNum, points, dataMin, dataMax, mask);
  if (minMax == -2) {
    const TSetupRecord& s = Setup();
    for (int32_t i = p0; i <= p1; ++i) {
      const int64_t c = int64_t(points[i + 1]) - points[i] - std::abs(int64_t(mask[i]));
      mask[i] = 0;
      for (double* out : {dataMin, dataMax}) {
        if (out == dataMax && dataMax == dataMin) break;
        if (c > 0 && out[i] != 0) {
          out[i] = 10 * std::log10(out[i] / double(c)) + s.gainOffset + s.referenceLevel;
        } else {
          out[i] = -200;
          mask[i] = -1;
        }
      }
    }
  }
  return PointsResult(p0, p1, mask, timeStamp);
}

uint32_t TData66::GetTimePointsWithMask(std::string_view sourceName, std::string_view formatName, int32_t n,
                                        int32_t p0, int32_t p1, int32_t pointNum, const int32_t* points,
                                        double* dataMin, double* dataMax, int32_t* mask, double& timeStamp) {
  timeStamp = 0;
  if (pointNum <= 0 || !HasAccess()) return kStatusInvalid;
  SelectSource(sourceName);
  n = Requested(n);
  p0 = std::max(p0, 0);
  if (points[p0] < 0) p0 = int32_t(std::min<int64_t>(int64_t(p0) - points[p0], INT32_MAX));
  p1 = std::min(p1, pointNum - 1);
  const bool both = formatName == "TimeBoth";
  const char letter = both ? 'I' : FormatLetter(formatName);
  const SampleScaling scaling = Scaling();
  const double fill = FormatFill(letter, scaling);
  const int64_t first = points[std::min(p0, pointNum - 1)];
  for (int32_t i = p0; i <= p1; ++i) {
    const int64_t a = first + (i - p0);
    const RecordPoint p = a > INT32_MAX ? RecordPoint{} : Locate(n, int32_t(a));
    bool valid = InRange(p.frame);
    if (valid) {
      EnsureLoaded(p.frame);
      valid = FormatValid(letter, CurrentAttr());
    }
    if (!valid) {
      dataMin[i] = dataMax[i] = fill;
      mask[i] = -1;
      continue;
    }
    const uint32_t word = samples_[size_t(p.sample)];
    mask[i] = 0;
    dataMin[i] = SampleQuantity(letter, word, CurrentAttr(), scaling);
    dataMax[i] = both ? SampleQuantity('Q', word, CurrentAttr(), scaling) : dataMin[i];
  }
  if (p1 < p0) return kStatusInvalid;
  return PointsResult(p0, p1, mask, timeStamp);
}

void TData66::GetMinMax(std::string_view sourceName, std::string_view formatName, int32_t n, int32_t n0,
                        int32_t n1, int32_t& nMin, int32_t& nMax, double& min, double& max) {
  nMin = nMax = -1;
  min = max = 0;
  if (!HasAccess()) return;
  SelectSource(sourceName);
  n = Requested(n);
  const char letter = FormatLetter(formatName);
  tavik::TPeakSeekData reader = RecordReader(letter, n, FormatFill(letter, Scaling()));
  if (letter == 'A') AddPowerRange(reader, n);
  tavik::SearchMinMax(reader, n0, n1, nMin, nMax, min, max);
}

void TData66::GetEdge(std::string_view sourceName, std::string_view formatName, int32_t n, int32_t n0,
                      int32_t n1, int32_t fall, double threshold, int32_t& nEdge, double& edge) {
  nEdge = -1;
  edge = 0;
  if (!HasAccess()) return;
  SelectSource(sourceName);
  n = Requested(n);
  const char letter = FormatLetter(formatName);
  cmn::SearchEdge(RecordReader(letter, n, FormatFill(letter, Scaling())), n0, n1, fall, threshold, nEdge, edge);
}

void TData66::GetPeaks(std::string_view sourceName, std::string_view formatName, int32_t n, int32_t n0,
                       int32_t n1, int32_t separation, int32_t peakNum, int32_t* nPeaks, double* peaks) {
  if (!HasAccess()) return;
  SelectSource(sourceName);
  n = Requested(n);
  const char letter = FormatLetter(formatName);
  tavik::SearchPeaks(RecordReader(letter, n, FormatFill(letter, Scaling())), n0, n1, separation, peakNum,
                     nPeaks, peaks);
}

}  // namespace driver
