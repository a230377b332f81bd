/*
 * Describes a pulse by straight lines through its rise, top, fall, base and next rise, and takes
 * the corner points from where those lines meet. Line positions and intercepts are counted from
 * m_riseIndex, so that index must be added to get a position in the record. SetIndices comes
 * first, then FitTridentEdges, whose slopes and intercepts IntersectTridentLines needs;
 * PlaceFirstRiseStart in turn uses the next-rise level found there. The next-rise part can instead
 * be filled from another record, or from the pulse itself. A separate search finds the sample
 * where a vector reaches a level.
 */
#include "sorrel/PulseRecord.h"

#include <algorithm>
#include <cmath>

namespace Sorrel {

PulseRecord::PulseRecord(bool running) : PulseRecordFields{} {
  m_valid = 1;
  m_complete = true;
  m_running = running;
}

PulseRecord::PulseRecord(bool running, const PulseRunFlag* trainFlag) : PulseRecord(running) {
  m_trainFlag = PulseRunFlagLink(trainFlag);
}

void PulseRecord::SetIndices(int rise, int fall, int nextRise) {
  m_riseIndex = rise;
  m_fallIndex = fall;
  m_nextRiseIndex = nextRise;
}

// Least-squares line through the central portion of v[a .. b], which keeps the corners out of the
// fit. With a = 10, b = 29 and portion 0.5, d is 20, count 10 and offset 5, so samples 15 to 24
// are used. Fewer than two samples, or a range outside v, gives false with a zero line.
bool PulseRecord::FitTopLine(float& slope, float& intercept, VecReal32 const& v, int a, int b, float portion) {
  slope = intercept = 0;
  const int d = b - a + 1;
  const int count = static_cast<int>(d * portion);
  if (count < 2) return false;
  const int offset = static_cast<int>(d * (1.0f - portion) / 2);
  if (a + offset < 0 || a + offset + count > v.GetSize()) return false;
  // Closed forms for the sums of i and i^2 over 0 .. count - 1: for count = 10 they are 45 and
  // 285, so det = 2850 - 2025 = 825. From count = 2 on det is positive.
  const double sx = count * (count - 1.0) / 2.0;
  const double sxx = (2.0 * count - 1.0) * sx / 3.0;
  const double det = count * sxx - sx * sx;
  double sy = 0, sxy = 0;
  for (int i = 0; i < count; ++i) {
    sy += v[a + offset + i];
    sxy += static_cast<double>(i) * v[a + offset + i];
  }
  const double s = (count * sxy - sx * sy) / det;
  const double c = (sxx * sy - sx * sxy) / det;
  slope = static_cast<float>(s);
  // The fit counted from a + offset; this moves the intercept back to a.
  intercept = static_cast<float>(c - s * offset);
  return true;
}

// Mean of the middle half between a and b, away from both edges: for n = 20 it covers a + 5 to a +
// 14. level is left alone on failure.
bool PulseRecord::MeanBaseLevel(float& level, VecReal32 const& v, int a, int b) {
  const int n = b - a;
  if (n < 3) return false;
  const int count = (n + 1) / 2;
  const int first = a + (n + 1) / 4;
  if (first < 0 || first + count > v.GetSize()) return false;
  double sum = 0;
  for (int i = 0; i < count; ++i) sum += v[first + i];
  level = static_cast<float>(sum / count);
  return true;
}

// Each edge slope is the difference of two neighbouring samples, hence r >= 1. A false return can
// leave m_model partly overwritten.
bool PulseRecord::FitTridentEdges(VecReal32 const& v, float portion) {
  const int r = m_riseIndex, f = m_fallIndex, nr = m_nextRiseIndex;
  if (r < 1 || nr >= v.GetSize() || !(r < f && f < nr)) return false;
  PulseEdgeModel& m = m_model;
  m.riseValue = v[r];
  m.riseSlope = v[r] - v[r - 1];
  if (!(m.riseSlope > 0)) return false;
  if (!FitTopLine(m.topSlope, m.topIntercept, v, r, f, portion)) return false;
  m.fallSlope = v[f] - v[f - 1];
  // Extends the fall line back to the rise index: v[f] = 0.5, slope -0.1 and f - r = 20 give 2.5.
  m.fallIntercept = v[f] - m.fallSlope * static_cast<float>(f - r);
  if (!(m.fallSlope < 0 && m.fallIntercept > 0)) return false;
  if (!MeanBaseLevel(m.baseLevel, v, f, nr)) return false;
  m.baseSlope = 0;
  m.nextRiseSlope = v[nr] - v[nr - 1];
  m.nextRiseIntercept = v[nr] - m.nextRiseSlope * static_cast<float>(nr - r);
  return m.nextRiseSlope > 0;
}

bool PulseRecord::IntersectTridentLines() {
  PulseEdgeModel& m = m_model;
  const float riseTop = m.riseSlope - m.topSlope;
  if (!(riseTop > 0)) return false;
  m.riseEnd = (m.topIntercept - m.riseValue) / riseTop;
  m.riseEndLevel = (m.riseSlope * m.topIntercept - m.topSlope * m.riseValue) / riseTop;
  if (!(m.riseEndLevel > 0)) return false;

  const float topFall = m.topSlope - m.fallSlope;
  if (!(topFall > 0)) return false;
  m.fallStart = (m.fallIntercept - m.topIntercept) / topFall;
  m.fallStartLevel = (m.topSlope * m.fallIntercept - m.topIntercept * m.fallSlope) / topFall;
  if (!(m.fallStartLevel > 0 && m.fallStart > m.riseEnd)) return false;

  const float fallBase = m.fallSlope - m.baseSlope;
  if (!(fallBase < 0)) return false;
  m.fallEnd = (m.baseLevel - m.fallIntercept) / fallBase;
  m.fallEndLevel = (m.fallSlope * m.baseLevel - m.fallIntercept * m.baseSlope) / fallBase;

  const float baseNext = m.baseSlope - m.nextRiseSlope;
  if (!(baseNext < 0)) return false;
  m.nextRiseStart = (m.nextRiseIntercept - m.baseLevel) / baseNext;
  m.nextRiseStartLevel = (m.baseSlope * m.nextRiseIntercept - m.baseLevel * m.nextRiseSlope) / baseNext;
  return m.riseEnd < m.fallEnd && m.nextRiseStart > m.fallEnd;
}

// The level before this rise is not measured, so the one at the next rise start stands in and the
// rise line is followed to it. A start before sample 0 marks the record invalid.
bool PulseRecord::PlaceFirstRiseStart() {
  PulseEdgeModel& m = m_model;
  m.riseStartLevel = m.nextRiseStartLevel;
  if (m.riseSlope >= 0) {
    m.riseStart = (m.riseStartLevel - m.riseValue) / m.riseSlope;
    if (m_riseIndex + m.riseStart >= 0) return true;
  }
  m_valid = 0;
  return false;
}

// Smallest factor that gives the shorter edge at least 4 samples, that is 4 / s rounded up: s = 3
// gives 2, s = 4 or more gives 1. An edge shorter than one sample gets 4.
int PulseRecord::EdgeInterpolationNeed() const {
  const int s = std::min(static_cast<int>(m_model.fallEnd - m_model.fallStart),
                         static_cast<int>(m_model.riseEnd - m_model.riseStart));
  if (s <= 0) return 4;
  return std::max(1, (4 + s - 1) / s);
}

void PulseRecord::CommitLSModel() { m_model = m_lsModel; }

// d is the distance from this rise index to that of next. Positions grow by d, while the intercept
// moves back along the slope: value 0.5, slope 0.1 and d = 100 give -9.5.
void PulseRecord::CopyRiseFrom(const PulseRecord& next, int d) {
  const PulseEdgeModel& n = next.m_model;
  m_model.nextRiseStart = static_cast<float>(d) + n.riseStart;
  m_model.nextRiseStartLevel = n.riseStartLevel;
  m_model.nextRiseSlope = n.riseSlope;
  m_model.nextRiseIntercept = n.riseValue - static_cast<float>(d) * n.riseSlope;
  m_nextRiseEnd = static_cast<float>(d) + n.riseEnd;
  m_nextRiseEndLevel = n.riseEndLevel;
}

// Repeats this pulse's own rise at the next rise index. If that copy would end at or past length,
// the pulse counts as incomplete.
void PulseRecord::SynthesizeNextRise(int length) {
  const int d = m_nextRiseIndex - m_riseIndex;
  const PulseRecord self = *this;
  CopyRiseFrom(self, d);
  // The synthesised rise ends at m_riseIndex + m_nextRiseEnd (absolute).
  if (static_cast<float>(length) <= static_cast<float>(m_riseIndex) + m_nextRiseEnd) m_complete = false;
}

// Stops the work by exception when m_running is off or the linked flag reads false. Without a
// linked flag only m_running decides.
void PulseRecord::CheckRecordInterrupt() const {
  if (!m_running || (m_trainFlag.flag != nullptr && !*m_trainFlag.flag)) throw PulseInterrupt{};
}

// Returns the index of a sample at or past the level, without interpolation, or -1. The range a ..
// n is clipped to v first. If its ends straddle the level, the data decide the direction; falling
// matters only when they do not, and the search then leaves the bracket along the expected edge.
int PulseRecord::FindLevelCrossing(VecReal32 const& v, float level, int a, int n, bool falling) {
  const int len = v.GetSize();
  a = std::max(a, 0);
  n = std::min(n, len - 1);
  if (len == 0 || a > n) return -1;
  if (v[a] < level && level <= v[n]) {
    for (int i = a + 1; i <= n; ++i)
      if (v[i] >= level) return i;
  } else if (v[a] > level && level > v[n]) {
    for (int i = a + 1; i <= n; ++i)
      if (v[i] <= level) return i;
  } else if (!falling) {
    if (v[a] >= level) {  // already above: back down the edge
      for (int i = a; i >= 0; --i)
        if (v[i] <= level) return i;
    } else if (v[n] < level) {  // still below: on up the edge
      for (int i = n; i < len; ++i)
        if (v[i] >= level) return i;
    }
  } else {
    if (v[a] > level) {  // still above: on down the edge
      for (int i = a; i < len; ++i)
        if (v[i] <= level) return i;
    } else if (v[n] < level) {  // already below: back up the edge
      for (int i = n; i >= 0; --i)
        if (v[i] >= level) return i;
    }
  }
  return -1;
}

}  // namespace Sorrel
