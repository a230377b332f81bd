// Data requests over the frames of one source: whole frames, display points
// and searches over the record that starts at a frame and continues into
// newer frames.
#include "driver/frame_records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "cmn/point_search.h"
#include "driver/value_helpers.h"
#include "tavik/peak_search.h"

namespace driver {

namespace {

constexpr int32_t kMaskedPoint = -1;
constexpr uint32_t kInvalid = FrameRecords::kStatusInvalid;

// b div a by whole nanoseconds; 0 when a is zero or the count overflows.
int64_t QuotientOrZero(double a, double b) {
  try {
    return DivideNano(a, b);
  } catch (const std::exception&) {
    return 0;
  }
}

// Where sample a of the record starting at frame n lies: frame and sample,
// frame -1 when nowhere.
struct RecordPoint {
  int32_t frame = -1;
  int32_t sample = 0;
};

RecordPoint Locate(const FrameRecords& r, int32_t n, int32_t a) {
  const int64_t points = std::clamp(r.Points(), 0, kFftPoints);
  if (a < 0 || points <= 0) return {};
  if (a < points) return {n, a};
  const int64_t step = QuotientOrZero(r.FramePeriod(), r.FrameLength());
  if (step == 0) return {};
  const int64_t overlap = std::clamp<int64_t>(
      QuotientOrZero(r.FrameLength(), (r.FrameLength() - r.FramePeriod()) * double(points)), 0, points - 1);
  const int64_t rest = int64_t(a) - points;
  int64_t m = n - step * (rest / points + 1);
  int64_t sample = rest % points;
  if (m < 0) {
    m = n - rest / (points - overlap) - 1;
    sample = rest % (points - overlap) + overlap;
  }
  // A record runs on into newer frames only.
  if (m < 0 || m >= n) return {};
  return {int32_t(m), int32_t(sample)};
}

// The count of frames: InRange holds for 0 .. count - 1.
int32_t FrameCount(const FrameRecords& r) {
  int64_t low = 0, high = int64_t(INT32_MAX) + 1;  // InRange(low - 1), !InRange(high)
  while (low < high) {
    const int64_t middle = low + (high - low) / 2;
    if (r.InRange(int32_t(middle))) low = middle + 1;
    else high = middle;
  }
  return int32_t(low);
}

// The samples 0 .. extent - 1 hold every valid sample of the record that
// starts at frame n: it reaches from frame n into the newer frames, each
// sample of them at most once. 0 when frame n does not exist.
int64_t RecordExtent(const FrameRecords& r, int32_t n) {
  if (n < 0 || n >= FrameCount(r)) return 0;
  return (int64_t(n) + 1) * std::clamp(r.Points(), 0, kFftPoints);
}

// The frames of the record as the searches read them: one point a call and,
// for live power, whole frames from the extremes table.
class RecordReader {
 public:
  RecordReader(FrameRecords& r, char letter, int32_t n, double fill)
      : r_(r), letter_(letter), n_(n), fill_(fill), scaling_(r.Scaling()), extent_(RecordExtent(r, n)) {}

  // Samples at and past this one, and all before 0, read as the fill value,
  // masked.
  int64_t Extent() const { return extent_; }
  double Fill() const { return fill_; }

  tavik::TPeakSeekData Points() {
    tavik::TPeakSeekData data;
    data.PointCallback = [this](int32_t a, double& value, int32_t& flag) { ReadPoint(a, value, flag); };
    return data;
  }
  // With a range reader for live power.
  tavik::TPeakSeekData PointsAndRanges() {
    tavik::TPeakSeekData data = Points();
    if (letter_ == 'A' && r_.Live())
      data.RangeCallback = [this](int32_t& index, int32_t& last, int32_t& minIndex, int32_t& maxIndex,
                                  double& minValue, double& maxValue, int32_t& flag) {
        ReadPowerRange(index, last, minIndex, maxIndex, minValue, maxValue, flag);
      };
    return data;
  }

 private:
  void ReadPoint(int32_t a, double& value, int32_t& flag) {
    value = fill_;
    flag = kMaskedPoint;
    if (a >= extent_) return;
    const RecordPoint p = Locate(r_, n_, a);
    if (!r_.InRange(p.frame)) return;
    r_.Load(p.frame);
    if (!FormatValid(letter_, r_.Attr())) return;
    value = SampleQuantity(letter_, r_.Sample(p.sample), r_.Attr(), scaling_);
    flag = 0;
  }

  void ReadPowerRange(int32_t& index, int32_t& last, int32_t& minIndex, int32_t& maxIndex, double& minValue,
                      double& maxValue, int32_t& flag) {
    const int32_t points = std::clamp(r_.Points(), 1, kFftPoints);
    const RecordPoint first = index < extent_ ? Locate(r_, n_, index) : RecordPoint{};
    flag = kMaskedPoint;
    if (first.frame < 0) {
      ++index;  // nothing here: move on
      return;
    }
    // The range ends at the end of the first point's frame.
    const int32_t inFrame = int32_t(std::min<int64_t>(int64_t(last) - index, points - 1 - first.sample));
    const int32_t start = index;
    index = int32_t(int64_t(index) + inFrame + 1);
    if (!r_.InRange(first.frame)) return;
    r_.Load(first.frame);
    if (!FormatValid('A', r_.Attr())) return;
    const FrameMinMax* e = first.sample == 0 && inFrame == points - 1 ? r_.Extremes(first.frame) : nullptr;
    if (e && e->minIndex >= 0 && e->maxIndex >= 0) {
      minIndex = start + e->minIndex;
      maxIndex = start + e->maxIndex;
      minValue = IqToPowerDb(e->minI, e->minQ, scaling_);
      maxValue = IqToPowerDb(e->maxI, e->maxQ, scaling_);
      flag = 0;
      return;
    }
    int32_t low = first.sample, high = first.sample;
    int64_t lowPower = INT64_MAX, highPower = -1;
    for (int32_t k = first.sample; k <= first.sample + inFrame; ++k) {
      const uint32_t word = r_.Sample(k);
      const int64_t i = SampleI(word), q = SampleQ(word);
      const int64_t power = i * i + q * q;
      if (power < lowPower) lowPower = power, low = k;
      if (power > highPower) highPower = power, high = k;
    }
    minIndex = start + (low - first.sample);
    maxIndex = start + (high - first.sample);
    minValue = SampleQuantity('A', r_.Sample(low), r_.Attr(), scaling_);
    maxValue = SampleQuantity('A', r_.Sample(high), r_.Attr(), scaling_);
    flag = 0;
  }

  FrameRecords& r_;
  const char letter_;
  const int32_t n_;
  const double fill_;
  const SampleScaling scaling_;
  const int64_t extent_;
};

// The result of a display-point request: 1 when no point is valid, else the
// flags and time stamp of the current frame.
uint32_t PointsResult(const FrameRecords& r, int32_t p0, int32_t p1, const int32_t* mask, double& timeStamp) {
  bool any = false;
  for (int32_t i = p0; i <= p1; ++i) any = any || mask[i] == 0;
  if (!any) return kInvalid;
  if (!r.Live()) return 0;
  timeStamp = r.TimeStamp();
  return LiveFlags(r.Attr());
}

}  // namespace

uint32_t LiveFlags(const FrameAttr& a) {
  uint32_t flags = 0;
  if (a.endOfBlock == -1) flags |= 0x02;
  if (int16_t(a.overRange) == -1) flags |= 0x08;
  if (int16_t(uint32_t(a.triggerDistance) >> 16) == -1) flags |= 0x10;
  return flags;
}

uint32_t FrameHeaderFlags(const FrameAttr& a, bool live) {
  uint32_t flags = 0;
  if (int16_t(a.flags1) == -1) flags |= 0x20;
  if (int16_t(a.flags2) == -1) flags |= 0x40;
  if (a.iValid == -1) flags |= 0x80;
  if (a.qValid == -1) flags |= 0x100;
  return live ? flags | LiveFlags(a) : flags;
}

uint32_t ReadFrameData(FrameRecords& r, std::string_view formatName, int32_t n, double* data, double& timeStamp) {
  timeStamp = 0;
  const char letter = FormatLetter(formatName);
  const SampleScaling scaling = r.Scaling();
  const int32_t points = std::clamp(r.Points(), 0, kFftPoints);
  const double fill = FormatFill(letter, scaling);
  if (!r.InRange(n)) {
    std::fill(data, data + points, fill);
    return kInvalid;
  }
  r.Load(n);
  const FrameAttr& attr = r.Attr();
  if (!FormatValid(letter, attr)) {
    std::fill(data, data + points, fill);
    return kInvalid;
  }
  for (int32_t i = 0; i < points; ++i) data[i] = SampleQuantity(letter, r.Sample(i), attr, scaling);
  if (!r.Live()) return 0;
  timeStamp = r.TimeStamp();
  return LiveFlags(attr);
}

uint32_t ReadPointsWithMask(FrameRecords& r, std::string_view formatName, int32_t n, int32_t p0, int32_t p1,
                            int32_t minMax, int32_t pointNum, const int32_t* points, double* dataMin,
                            double* dataMax, int32_t* mask, double& timeStamp) {
  timeStamp = 0;
  if (pointNum <= 0) return kInvalid;
  p0 = std::max(p0, 0);
  p1 = std::min(p1, pointNum - 1);
  if (formatName == "TimeBoth") {
    if (minMax != 0) return kInvalid;
    for (int32_t i = p0 + 1; i <= p1; ++i)
      if (int64_t(points[i]) != int64_t(points[i - 1]) + 1) return kInvalid;
    return ReadTimePointsWithMask(r, formatName, n, p0, p1, pointNum, points, dataMin, dataMax, mask, timeStamp);
  }
  if (p1 < p0) return kInvalid;
  const char letter = minMax == -2 ? 'R' : FormatLetter(formatName);
  const double fill = minMax == -2 ? 0 : FormatFill(letter, r.Scaling());
  RecordReader reader(r, letter, n, fill);
  cmn::SearchPointsWithMask(reader.PointsAndRanges(), p0, p1, minMax, pointNum, points, dataMin, dataMax, mask,
                            reader.Extent(), reader.Fill());
  if (minMax == -2) {
    const SampleScaling s = r.Scaling();
    for (int32_t i = p0; i <= p1; ++i) {
      // The mask holds minus the count of invalid samples, modulo 2^32: a
      // count beyond the int32 range (a point spanning most of it) is
      // recovered, since it never exceeds the point's span.
      const int64_t span = int64_t(points[i + 1]) - points[i];
      const int64_t c = span - int64_t(0u - uint32_t(mask[i]));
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
  return PointsResult(r, p0, p1, mask, timeStamp);
}

uint32_t ReadTimePointsWithMask(FrameRecords& r, std::string_view formatName, int32_t n, int32_t p0, int32_t p1,
                                int32_t pointNum, const int32_t* points, double* dataMin, double* dataMax,
                                int32_t* mask, double& timeStamp) {
  timeStamp = 0;
  if (pointNum <= 0) return kInvalid;
  p0 = std::max(p0, 0);
  if (points[p0] < 0) p0 = int32_t(std::min<int64_t>(int64_t(p0) - points[p0], INT32_MAX));
  p1 = std::min(p1, pointNum - 1);
  const bool both = formatName == "TimeBoth";
  const char letter = both ? 'I' : FormatLetter(formatName);
  const SampleScaling scaling = r.Scaling();
  const double fill = FormatFill(letter, scaling);
  const int64_t first = points[std::min(p0, pointNum - 1)];
  for (int32_t i = p0; i <= p1; ++i) {
    const int64_t a = first + (i - p0);
    const RecordPoint p = a > INT32_MAX ? RecordPoint{} : Locate(r, n, int32_t(a));
    bool valid = r.InRange(p.frame);
    if (valid) {
      r.Load(p.frame);
      valid = FormatValid(letter, r.Attr());
    }
    if (!valid) {
      dataMin[i] = dataMax[i] = fill;
      mask[i] = -1;
      continue;
    }
    const uint32_t word = r.Sample(p.sample);
    mask[i] = 0;
    dataMin[i] = SampleQuantity(letter, word, r.Attr(), scaling);
    dataMax[i] = both ? SampleQuantity('Q', word, r.Attr(), scaling) : dataMin[i];
  }
  if (p1 < p0) return kInvalid;
  return PointsResult(r, p0, p1, mask, timeStamp);
}

void FindMinMax(FrameRecords& r, std::string_view formatName, int32_t n, int32_t n0, int32_t n1, int32_t& nMin,
                int32_t& nMax, double& min, double& max) {
  const char letter = FormatLetter(formatName);
  RecordReader reader(r, letter, n, FormatFill(letter, r.Scaling()));
  // Samples outside the record are masked and never found.
  const int32_t first = std::max(n0, 0);
  const int32_t last = int32_t(std::min<int64_t>(n1, reader.Extent() - 1));
  nMin = nMax = -1;
  min = max = 0;
  if (first > last) return;
  tavik::SearchMinMax(reader.PointsAndRanges(), first, last, nMin, nMax, min, max);
}

void FindEdge(FrameRecords& r, std::string_view formatName, int32_t n, int32_t n0, int32_t n1, int32_t fall,
              double threshold, int32_t& nEdge, double& edge) {
  const char letter = FormatLetter(formatName);
  RecordReader reader(r, letter, n, FormatFill(letter, r.Scaling()));
  cmn::SearchEdge(reader.Points(), n0, n1, fall, threshold, nEdge, edge, reader.Extent());
}

void FindPeaks(FrameRecords& r, std::string_view formatName, int32_t n, int32_t n0, int32_t n1,
               int32_t separation, int32_t peakNum, int32_t* nPeaks, double* peaks) {
  const char letter = FormatLetter(formatName);
  RecordReader reader(r, letter, n, FormatFill(letter, r.Scaling()));
  tavik::SearchPeaksWithin(reader.Points(), reader.Extent(), n0, n1, separation, peakNum, nPeaks, peaks);
}

}  // namespace driver
