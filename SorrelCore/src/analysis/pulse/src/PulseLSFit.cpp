// The least-squares edge model of one pulse: chords between the 20 % and
// 80 % crossings give four starting breakpoints (rise start, rise end, fall
// start, fall end); straight lines fitted over the segments between them
// move the breakpoints to where the lines meet, in a bounded recursion over
// candidate breakpoint sets.

#include "sorrel/PulseRecord.h"

#include <algorithm>
#include <cmath>

namespace Sorrel {

namespace {

// Refines the edges of one pulse from the model already in m_model and leaves the result in
// m_lsModel, with m_model untouched. FitLSLines builds the first candidate and calls
// RefineBreakpoints, which fits lines through FitSegments, asks StepBreakpoint for an admissible
// move, stores it with MakeCandidate and calls itself. Breakpoints are absolute sample indices,
// whereas line equations and model positions count from m_riseIndex. The candidate list,
// m_fitDepth and m_segmentLines are shared by all levels of the recursion.
constexpr int kMaxFitDepth = 30;
// Bounds how often StepBreakpoint may adjust one proposal.
constexpr int kMaxStepRounds = 10;

// Least-squares line over v[first .. first + count - 1] with x = i - origin.
bool FitLine(PulseLine& line, VecReal32 const& v, int first, int count, int origin) {
  if (count < 2 || first < 0 || first + count > v.GetSize()) return false;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int i = first; i < first + count; ++i) {
    const double x = i - origin;
    sx += x;
    sy += v[i];
    sxx += x * x;
    sxy += x * v[i];
  }
  // Zero only if all x coincide. For values 1, 3, 5 at x = 0, 1, 2 the determinant is 15 - 9 = 6,
  // the slope (39 - 27) / 6 = 2 and the intercept 1.
  const double det = count * sxx - sx * sx;
  if (det == 0) return false;
  const double slope = (count * sxy - sx * sy) / det;
  line = {static_cast<float>(slope), static_cast<float>((sy - slope * sx) / count)};
  return true;
}

// Where two lines meet (x from the record's rise index); false when they
// are parallel.
bool Meet(double& x, const PulseLine& a, const PulseLine& b) {
  const double d = static_cast<double>(a.slope) - b.slope;
  if (d == 0) return false;
  // For 2x - 4 against the constant 10 this is 14 / 2 = 7.
  x = (static_cast<double>(b.intercept) - a.intercept) / d;
  // Nearly parallel lines can overflow the quotient, and non-finite fits carry through to here.
  return std::isfinite(x);
}

// The chord through (xa, ya) and (xb, yb) meets the line.
bool ChordCrossing(double& x, double xa, double ya, double xb, double yb, const PulseLine& line) {
  if (xa == xb) return false;
  const double c = (yb - ya) / (xb - xa);
  return Meet(x, {static_cast<float>(c), static_cast<float>(ya - c * xa)}, line);
}

// Guards the conversions to int, which are undefined for values out of range.
bool Representable(double x) { return std::isfinite(x) && std::fabs(x) < 1e9; }

bool SameBreakpoints(const PulseLSCandidate& a, const PulseLSCandidate& b) {
  return std::equal(a.breakpoint, a.breakpoint + 4, b.breakpoint);
}

// The order breakpoint i must keep with the others once moved to p.
bool KeepsOrder(const PulseLSCandidate& c, int i, int p) {
  int b[4] = {c.breakpoint[0], c.breakpoint[1], c.breakpoint[2], c.breakpoint[3]};
  b[i] = p;
  // Only gaps next to the moved breakpoint are tested. With 10, 14, 40, 45 breakpoint 1 may move
  // to 38 but not to 39, as the top needs a distance of at least 2.
  switch (i) {
    case 0: return b[0] < b[1];
    case 1: return b[1] - b[0] > 0 && b[2] - b[1] > 1;
    case 2: return b[2] - b[1] >= 2 && b[3] - b[2] > 1;
    default: return b[3] - b[2] > 1;
  }
}

}  // namespace

// Returns the sum of squared residuals from rise start to fall end, or -1 on failure. m_lsModel
// may be partly written by then, so it must not be committed after a -1.
float PulseRecord::FitLSLines(VecReal32 const& v, float base) {
  const int r = m_riseIndex;
  const int length = v.GetSize();
  const float T = m_model.riseEndLevel;
  const float F = m_model.fallStartLevel;
  const PulseLine baseLine{0.0f, base};
  const PulseLine topLine{m_model.topSlope, m_model.topIntercept};

  // Rising edge: chord between the 20 % and 80 % crossings.
  const int riseFrom = static_cast<int>(std::floor(r + m_model.riseStart));
  // Floor at the start and ceil at the end widen the search to whole samples around the edge.
  const int riseTo = static_cast<int>(std::ceil(r + m_model.riseEnd));
  int a20 = FindLevelCrossing(v, 0.2f * T, riseFrom, riseTo, false);
  int a80 = FindLevelCrossing(v, 0.8f * T, riseFrom, riseTo, false);
  if (a20 < 0 || a80 < 0) return -1;
  // A steep edge can cross both levels at one sample, and a chord needs two. A sample above half
  // level counts as the upper point, so the lower one moves back; otherwise the upper one moves
  // on.
  if (a20 == a80) {
    if (v[a20] > 0.5f * T)
      --a20;
    else
      ++a80;
  }
  if (a20 < 0 || a80 >= length) return -1;
  double x0, x1;
  if (!ChordCrossing(x0, a20 - r, v[a20], a80 - r, v[a80], baseLine) ||
      !ChordCrossing(x1, a20 - r, v[a20], a80 - r, v[a80], topLine))
    return -1;

  // Falling edge: chord between the 80 % and 20 % crossings.
  const int fallFrom = static_cast<int>(std::floor(r + m_model.fallStart));
  const int fallTo = static_cast<int>(std::ceil(r + m_model.fallEnd));
  int b80 = FindLevelCrossing(v, 0.8f * F, fallFrom, fallTo, true);
  int b20 = FindLevelCrossing(v, 0.2f * F, fallFrom, fallTo, true);
  if (b80 < 0 || b20 < 0) return -1;
  // Mirror of the rising edge: a sample still high stays the 80 % point and the 20 % point moves
  // on.
  if (b20 == b80) {
    if (v[b80] >= 0.5f * F)
      ++b20;
    else
      --b80;
  }
  if (b80 < 0 || b20 >= length) return -1;
  double x2, x3;
  if (!ChordCrossing(x2, b80 - r, v[b80], b20 - r, v[b20], topLine) ||
      !ChordCrossing(x3, b80 - r, v[b80], b20 - r, v[b20], baseLine))
    return -1;
  for (double x : {x0, x1, x2, x3})
    if (!Representable(r + x)) return -1;

  // Starting breakpoints.
  PulseLSCandidate c{};
  // Points into the candidate, so the adjustments below change c itself.
  int* B = c.breakpoint;
  B[0] = static_cast<int>(std::floor(r + x0));
  B[1] = static_cast<int>(std::floor(r + x1));
  if (B[0] < 0 || B[0] >= length || B[1] < 0 || B[1] >= length) return -1;
  if (B[0] == B[1]) {
    if (v[B[0]] > 0.5f * T)
      --B[0];
    else
      ++B[1];
  }
  B[2] = static_cast<int>(std::floor(r + x2));
  B[3] = static_cast<int>(std::ceil(r + x3));
  if (!(B[1] < B[2])) return -1;
  // Widens a fall of one sample to two, the least that KeepsOrder accepts, on the side the middle
  // sample's level suggests.
  if (B[2] + 1 == B[3] && B[3] < length) {
    if (v[B[2] + 1] >= 0.5f * F)
      ++B[3];
    else
      --B[2];
  }
  // The adjustments above can push a breakpoint off either end of the vector.
  for (int i = 0; i < 4; ++i)
    if (B[i] < 0 || B[i] >= length) return -1;
  // Each breakpoint may move by half its edge's length: a rise from -2 to 4 allows 3 samples
  // either way.
  const int hr = static_cast<int>((x1 - x0) / 2);
  const int hf = static_cast<int>((x3 - x2) / 2);
  for (int i = 0; i < 4; ++i) {
    const int h = i < 2 ? hr : hf;
    c.lower[i] = std::max(B[i] - h, 0);
    c.upper[i] = std::min(B[i] + h, length - 1);
  }
  c.direction = 0;

  PulseLSCandidateList candidates{c};
  // The counter runs through the whole recursion and must restart for each record.
  m_fitDepth = 0;
  const int outcome = RefineBreakpoints(candidates, v, base);

  PulseSegmentLines lines = m_segmentLines;
  // Outcome 2 means no usable refinement. All three lines are replaced by the starting chords and
  // the old top, so leftovers in m_segmentLines cannot reach the model.
  if (outcome == 2) {
    lines.rise.slope = (v[a80] - v[a20]) / static_cast<float>(a80 - a20);
    lines.rise.intercept = v[a20] - lines.rise.slope * static_cast<float>(a20 - r);
    lines.top = topLine;
    lines.fall.slope = (v[b20] - v[b80]) / static_cast<float>(b20 - b80);
    lines.fall.intercept = v[b80] - lines.fall.slope * static_cast<float>(b80 - r);
    m_fitStatus = 1;
  } else {
    m_fitStatus = 3;
  }

  PulseEdgeModel& m = m_lsModel;
  m.riseSlope = lines.rise.slope;
  m.riseValue = lines.rise.intercept;
  m.topSlope = lines.top.slope;
  m.topIntercept = lines.top.intercept;
  m.fallSlope = lines.fall.slope;
  m.fallIntercept = lines.fall.intercept;
  m.baseSlope = 0;
  m.baseLevel = m.riseStartLevel = m.fallEndLevel = base;
  m.riseStart = (base - m.riseValue) / m.riseSlope;
  const float riseTop = m.riseSlope - m.topSlope;
  const float topFall = m.topSlope - m.fallSlope;
  // The edges must be steeper than the top in the right sense, or the corners are undefined. The
  // negated comparisons also reject NaN.
  if (!(riseTop > 0) || !(topFall > 0)) return -1;
  // Corner of rise and top: slopes 2 and 0 with intercepts 0 and 10 meet at 5, at level 10.
  m.riseEnd = (m.topIntercept - m.riseValue) / riseTop;
  m.riseEndLevel = (m.riseSlope * m.topIntercept - m.topSlope * m.riseValue) / riseTop;
  m.fallStart = (m.fallIntercept - m.topIntercept) / topFall;
  m.fallStartLevel = (m.topSlope * m.fallIntercept - m.topIntercept * m.fallSlope) / topFall;
  m.fallEnd = (base - m.fallIntercept) / m.fallSlope;

  const int* N = candidates.front().breakpoint;
  double residual = 0;
  auto add = [&](int from, int to, const PulseLine& line) {
    for (int i = std::max(from, 0); i <= to && i < length; ++i) {
      const double d = v[i] - (static_cast<double>(line.slope) * (i - r) + line.intercept);
      residual += d * d;
    }
  };
  // The three ranges do not overlap, so no sample is counted twice; base samples are left out.
  add(N[0], N[1], lines.rise);
  add(N[1] + 1, N[2], lines.top);
  add(N[2] + 1, N[3], lines.fall);
  return static_cast<float>(residual);
}

bool PulseRecord::FitSegments(const PulseLSCandidate& c, VecReal32 const& v) {
  const int r = m_riseIndex;
  const int* B = c.breakpoint;
  PulseSegmentLines lines;
  const int e = B[2] - B[1];
  // The top is fitted over e / 2 samples and a line needs two, hence e of at least 4. The middle
  // half is used to keep the corners out: breakpoints 110 and 130 give samples 116 to 125.
  if (e <= 3) return false;
  if (!FitLine(lines.rise, v, B[0], B[1] - B[0] + 1, r) ||
      !FitLine(lines.top, v, B[1] + 1 + (e - e / 2) / 2, e / 2, r) ||
      !FitLine(lines.fall, v, B[2] + 1, B[3] - B[2], r))
    return false;
  // RefineBreakpoints divides by both slopes.
  if (lines.rise.slope == 0 || lines.fall.slope == 0) return false;
  // Stored only after all fits succeed, so a failed attempt leaves the previous lines in place.
  m_segmentLines = lines;
  return true;
}

// Returns 0 when a fit reproduces its own breakpoints, 1 when the last move tried was stopped by
// the order rule, and 2 otherwise. Candidates pushed by a failed branch stay in the list, so later
// branches start from the newest one and do not revisit old sets.
int PulseRecord::RefineBreakpoints(PulseLSCandidateList& candidates, VecReal32 const& v, float base) {
  CheckRecordInterrupt();
  // Counts calls, not nesting: it is not lowered on return, so one record gets at most
  // kMaxFitDepth fits over all branches.
  if (++m_fitDepth > kMaxFitDepth) return 2;

  // A copy, because the pushes below change which candidate is in front.
  const PulseLSCandidate current = candidates.front();
  if (!FitSegments(current, v)) return 2;
  const int r = m_riseIndex;
  const PulseSegmentLines& l = m_segmentLines;
  double riseTop, topFall;
  if (!Meet(riseTop, l.rise, l.top) || !Meet(topFall, l.top, l.fall)) return 2;
  // The rise and fall lines end where they meet the base level (the base
  // line, not zero: on a raised base the zero crossing would pull base
  // samples into the edge segments).
  const double proposals[4] = {std::ceil(r + (static_cast<double>(base) - l.rise.intercept) / l.rise.slope),
                               std::floor(r + riseTop), std::floor(r + topFall),
                               std::floor(r + (static_cast<double>(base) - l.fall.intercept) / l.fall.slope)};
  // All four targets are fixed before recursing, since deeper calls overwrite m_segmentLines.
  int next[4];
  for (int i = 0; i < 4; ++i) {
    if (!Representable(proposals[i])) return 2;
    next[i] = static_cast<int>(proposals[i]);
  }
  // A fixed point: the lines meet at the breakpoints they were fitted from.
  if (std::equal(next, next + 4, current.breakpoint)) return 0;

  int lastStep = 0;
  for (int i = 0; i < 4; ++i) {
    if (next[i] == current.breakpoint[i]) continue;
    int proposal = next[i];
    lastStep = StepBreakpoint(candidates, i, current.breakpoint[i], proposal);
    if (lastStep != 1) continue;
    candidates.push_front(MakeCandidate(candidates.front(), i, proposal));
    if (RefineBreakpoints(candidates, v, base) == 0) return 0;
  }
  return lastStep == 2 ? 1 : 2;
}

// Returns 1 with a usable proposal, 2 when the move would break the order, and 0 when the rounds
// run out.
int PulseRecord::StepBreakpoint(const PulseLSCandidateList& candidates, int i, int current, int& proposal) const {
  const PulseLSCandidate& newest = candidates.front();
  const int direction = proposal > current ? 1 : -1;
  for (int round = 0; round < kMaxStepRounds; ++round) {
    bool clamped = false;
    if (!(proposal > newest.lower[i] && proposal < newest.upper[i])) {
      proposal = (direction > 0 && proposal >= newest.upper[i]) ? newest.upper[i] : newest.lower[i];
      clamped = true;
    }
    if (!KeepsOrder(newest, i, proposal)) {
      proposal -= direction;
      return 2;
    }
    PulseLSCandidate probe = newest;
    probe.breakpoint[i] = proposal;
    // Comparing with every earlier set keeps the recursion from cycling; a repeat is pushed one
    // sample further the same way.
    const bool duplicate = std::any_of(candidates.begin(), candidates.end(),
                                       [&](const PulseLSCandidate& c) { return SameBreakpoints(c, probe); });
    if (duplicate) {
      proposal += direction;
      continue;
    }
    if (!clamped) return 1;
  }
  return 0;
}

PulseLSCandidate PulseRecord::MakeCandidate(const PulseLSCandidate& from, int i, int proposal) {
  PulseLSCandidate c = from;
  const int old = from.breakpoint[i];
  c.breakpoint[i] = proposal;
  // When the direction reverses, the old position becomes the bound on the side just left, which
  // narrows the bracket. After an upward move, going from 50 to 47 sets upper to 50. The test
  // reads from.direction because c.direction is overwritten here.
  if (proposal < old) {
    if (from.direction == 1) c.upper[i] = old;
    c.direction = -1;
  } else {
    if (from.direction == -1) c.lower[i] = old;
    c.direction = 1;
  }
  return c;
}

}  // namespace Sorrel
