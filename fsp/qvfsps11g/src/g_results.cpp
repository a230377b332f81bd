// The results of the 802.11a/b/g library over the measurement list: times,
// segments, the per-kind values with their statistics, codes and the
// constellation.

#include <algorithm>
#include <initializer_list>

#include "fsp/shared/wlan/constellation.h"
#include "g_library.h"

namespace fsp::s11g {

using namespace fsp::wlan;

int32_t GLibrary::TimeToSegmentNumber(double t) {
  Update();
  const WlanMeasurementList& m = analysis_.Measurements();
  const WlanMeasurementView v = analysis_.View();
  if (m.SegmentCount() < 1) {
    state_.message.Set("Time is out of range");
    return -1;
  }
  const double margin = 0.1 * v.chipPeriod;
  const int32_t k = m.TimeToSegment(t + margin, v);
  const WlanSegment& s = *m.Segment(k);
  const double start = m.Time(s, v), end = start + m.Duration(s, v);
  if (start > t + margin || end <= t - margin) return -1;
  return k;
}

int32_t GLibrary::SegmentNumberToTime(int32_t number, double* time) {
  Update();
  const WlanMeasurementList& m = analysis_.Measurements();
  if (number < 0 || number >= m.SegmentCount()) {
    state_.message.Set("Segment No. is out of range");
    return -1;
  }
  *time = m.Time(*m.Segment(number), analysis_.View());
  return 0;
}

int32_t GLibrary::SignalType(int32_t number) {
  const WlanMeasurementList& m = analysis_.Measurements();
  if (number < 0 || number >= m.SegmentCount()) {
    state_.message.Set("Segment number is out of range");
    return -1;
  }
  return m.Segment(number)->signalType;
}

int32_t GLibrary::MeasurementSegmentCount() {
  Update();
  return analysis_.Measurements().SegmentCount();
}

int32_t GLibrary::Values(int32_t kind, double* times, double* values, int32_t* markers, int32_t flag) {
  const bool countOnly = flag & kFlagCountOnly;
  if (!countOnly && (times == nullptr || values == nullptr || markers == nullptr)) return -1;
  Update();
  WlanMeasurementList& m = analysis_.Measurements();
  const int32_t n = m.CollectValues(kind, flag, analysis_.View(), times, values, markers);
  if (n <= 0 || countOnly) return n;
  if (kind == kKindPower && (flag & kFlagDbm)) {
    WlanStatistics& st = m.Statistics();
    PowerToDbm(values, n);
    if (st.count > 0)
      for (double* x : {&st.minimum, &st.maximum, &st.sum}) PowerToDbm(x, 1);
  }
  return n;
}

int32_t GLibrary::Average(double* average) const {
  return StatisticsAverage(analysis_.Measurements().Statistics(), average);
}

int32_t GLibrary::Minimum(double* time, double* value) const {
  return StatisticsMinimum(analysis_.Measurements().Statistics(), time, value);
}

int32_t GLibrary::Maximum(double* time, double* value) const {
  return StatisticsMaximum(analysis_.Measurements().Statistics(), time, value);
}

int32_t GLibrary::Codes(double* times, int32_t* codes, int32_t flag) {
  const bool countOnly = flag & kFlagCountOnly;
  if (!countOnly && (times == nullptr || codes == nullptr)) return -1;
  Update();
  const WlanMeasurementList& m = analysis_.Measurements();
  const WlanMeasurementView v = analysis_.View();
  int32_t first = 0, last = 0;
  if (m.SelectRange(flag, v, first, last) != 0) return -1;
  auto trainingOrNone = [](const WlanSegment& s) { return IsOfdmTraining(s.signalType) || s.codeCount < 1; };
  if ((flag & kFlagAtMarker) && IsOfdmType(m.Segment(first)->signalType)) {
    // The decision at the marker carrier.
    const WlanSegment& s = *m.Segment(first);
    const int32_t i = v.markerCarrier;
    if (trainingOrNone(s) || i < 0 || i >= s.codeCount || s.codes[i] < 0) return 0;
    if (!countOnly) {
      times[0] = m.Time(s, v);
      codes[0] = s.codes[i];
    }
    return 1;
  }
  if (flag & kFlagAtMarker) return m.CollectCodes(flag, v, times, codes);
  int32_t total = 0;
  for (int32_t k = first; k <= last; ++k) {
    const WlanSegment& s = *m.Segment(k);
    if (trainingOrNone(s)) continue;
    const bool ofdm = IsOfdmType(s.signalType);
    const double time = m.Time(s, v), dt = m.Duration(s, v) / s.codeCount;
    for (int32_t j = 0; j < s.codeCount; ++j) {
      if (ofdm && s.codes[j] < 0) continue;
      if (!countOnly) {
        times[total] = time + j * dt;
        codes[total] = ofdm ? uint8_t(s.codes[j]) : s.codes[j];
      }
      ++total;
    }
  }
  return total;
}

int32_t GLibrary::MeasurementSegmentNumbers(int32_t* first, int32_t* last) const {
  const WlanMeasurementList& m = analysis_.Measurements();
  *first = *last = 0;
  if (m.SegmentCount() > 0) m.SelectRange(0, analysis_.View(), *first, *last);
  return 0;
}

int32_t GLibrary::Constellation(double* times, double* I, double* Q, int32_t flag) {
  Update();
  return CollectConstellation(analysis_.Measurements(), flag, analysis_.View(), times, I, Q, state_.constellation);
}

int32_t GLibrary::ConstellationScale(double* scale) const {
  const double m = state_.constellation.largest;
  if (!(m > 0)) return -1;
  *scale = fsp::wlan::ConstellationScale(m);
  return 0;
}

int32_t GLibrary::IdealConstellationPoints(double* I, double* Q) const {
  const WlanConstellationResult& r = state_.constellation;
  if (r.idealCount < 1) return -1;
  std::copy_n(r.idealI.begin(), r.idealCount, I);
  std::copy_n(r.idealQ.begin(), r.idealCount, Q);
  return r.idealCount;
}

}  // namespace fsp::s11g
