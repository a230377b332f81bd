// The continuous build's analysis: up to 16 signal segments of any length
// inside the analysis window, found by a two-pass power search and measured
// through their phase trajectory at 32 entries per symbol, without a
// training sequence. The corrected samples of a segment are written into the
// record once the next segment's copy has been taken.

#include <algorithm>
#include <cmath>

#include "conditioning/family_a.h"
#include "fsp/iq_routines.h"
#include "gmsk_analysis.h"
#include "gmsk_demod.h"
#include "gmsk_state.h"

namespace fsp::gmsk {

namespace {

constexpr int32_t kDensity = 32;
constexpr int32_t kMaxSymbols = 10000;
constexpr int32_t kMinSpanSymbols = 64;
constexpr int32_t kMinUsableSymbols = 65;  // a segment needs more
constexpr int32_t kEdgeBits = 3;           // estimated beyond each end of a segment
constexpr int32_t kTrimLimit = 8;          // weak leading symbols removed at most

PulseTable pulse;
bool firstAnalysisDone = false;

struct RecordContext {
  const AnalysisCall* call;
  double s;
  int32_t spanEnd;
  int32_t phases;
  bool estimate;
  double fixedStep;  // radians per sample in fixed mode
  double threshold;  // power per sample
};

struct Segment {
  int32_t start, length;
};

// The corrected samples of the last measured segment, written into the
// record when the next segment's copy has been taken (or at the end).
struct PendingWriteBack {
  std::vector<double> i, q;
  int32_t position = 0;
  int32_t count = 0;

  void WriteInto(double* outI, double* outQ) {
    if (count > 0) {
      std::copy(i.begin(), i.begin() + count, outI + position);
      std::copy(q.begin(), q.begin() + count, outQ + position);
    }
    count = 0;
  }
};

struct SegmentWork {
  WorkingCopy copy;
  Trajectory trajectory;
  std::vector<uint8_t> differential;
  std::vector<double> ideal;
  PendingWriteBack pending;
} work;

double WindowPower(const double* I, const double* Q, int32_t from, int32_t count) {
  double sum = 0.0;
  for (int32_t k = from; k < from + count; ++k) sum += I[k] * I[k] + Q[k] * Q[k];
  return sum;
}

// One scan: a run of windows of `window` samples above `threshold` per
// sample, at least 64 symbols long, from p to the end `end`.
bool ScanSegment(const RecordContext& rc, int32_t p, int32_t window, double threshold, int32_t end,
                 Segment& segment) {
  const double* I = rc.call->i;
  const double* Q = rc.call->q;
  const int32_t a = std::min(window, 256);
  const int32_t last = int32_t(end - 64.0 * rc.s) - 1;
  if (p >= last || a < 1) return false;
  const int32_t minimumRun = int32_t(64.0 * rc.s) - a;
  const double level = a * threshold;
  double sum = WindowPower(I, Q, p, a);
  int32_t run = 0;
  int32_t i = p;
  for (; i < end && i - run < last; ++i) {
    if (i > p) sum += I[i + a - 1] * I[i + a - 1] + Q[i + a - 1] * Q[i + a - 1] - (I[i - 1] * I[i - 1] + Q[i - 1] * Q[i - 1]);
    if (sum > level) {
      ++run;
    } else if (run >= minimumRun) {
      break;
    } else {
      run = 0;
    }
  }
  if (run < minimumRun) return false;
  segment.start = i - run;
  segment.length = i + a > end ? end - i + run : a + run;
  return true;
}

// The next segment from p: a coarse scan at the noise threshold, then a
// finer one inside it at half its mean power.
bool SearchSegment(const RecordContext& rc, int32_t p, Segment& segment) {
  Segment coarse{};
  if (!ScanSegment(rc, p, int32_t(1.5 * rc.s), rc.threshold, rc.spanEnd, coarse)) return false;
  const double mean = WindowPower(rc.call->i, rc.call->q, coarse.start, coarse.length) / coarse.length;
  return ScanSegment(rc, coarse.start, int32_t(rc.s), 0.5 * mean, coarse.start + coarse.length, segment);
}

// The three bits before the first and after the last decided one: the
// pattern whose model phase over three half-symbol points fits the measured
// points best.
int32_t EdgePattern(const double* mi, const double* mq, const uint8_t* known, bool leading) {
  double measured[3];
  double previous = mi[0] == 0.0 && mq[0] == 0.0 ? 0.0 : std::atan2(mq[0], mi[0]);
  measured[0] = previous;
  for (int32_t k = 1; k < 3; ++k) {
    const double angle = mi[k] == 0.0 && mq[k] == 0.0 ? 0.0 : std::atan2(mq[k], mi[k]);
    double step = angle - previous;
    while (step > kPi) step -= 2.0 * kPi;
    while (step <= -kPi) step += 2.0 * kPi;
    measured[k] = measured[k - 1] + step;
    previous = angle;
  }
  const int32_t firstModel = leading ? 5 : 6;
  double best = 1e30;
  int32_t bestPattern = 0;
  std::vector<double> model;
  for (int32_t pattern = 0; pattern < 8; ++pattern) {
    uint8_t values[8];
    const int32_t patternAt = leading ? 0 : 5;
    const int32_t knownAt = leading ? 3 : 0;
    for (int32_t k = 0; k < kEdgeBits; ++k) values[patternAt + k] = uint8_t((pattern >> k) & 1);
    std::copy(known, known + 5, values + knownAt);
    IdealTrajectory(pulse, values, 8, 0, 8 * kDensity, 0, 0.0, model);
    double differences[3], mean = 0.0;
    for (int32_t k = 0; k < 3; ++k) {
      differences[k] = model[16 * (firstModel + k)] - measured[k];
      mean += differences[k] / 3.0;
    }
    double metric = 0.0;
    for (double d : differences) metric += (d - mean) * (d - mean);
    if (metric < best) {
      best = metric;
      bestPattern = pattern;
    }
  }
  return bestPattern;
}

// The ideal trajectory of a segment of n symbols from its differential bits,
// with three estimated bits on each side.
void SegmentReference(const uint8_t* d, int32_t n, const double* mi, const double* mq, std::vector<double>& ideal) {
  const int32_t lead = EdgePattern(mi, mq, d, true);
  const int32_t trail = EdgePattern(mi + 2 * n - 3, mq + 2 * n - 3, d + n - 5, false);
  std::vector<uint8_t> values(size_t(n) + 2 * kEdgeBits);
  for (int32_t k = 0; k < kEdgeBits; ++k) {
    values[k] = uint8_t((lead >> k) & 1);
    values[kEdgeBits + n + k] = uint8_t((trail >> k) & 1);
  }
  std::copy(d, d + n, values.begin() + kEdgeBits);
  // The accumulator reaches every entry the write-back looks up (one symbol
  // beyond the last boundary), so the pulses of the trailing bits are whole
  // there; entries no pulse reaches stay 0.
  const int32_t entries = kDensity * n + 193 + 2 * kDensity;
  IdealTrajectory(pulse, values.data(), int32_t(values.size()), 3 * kDensity, entries, 176, -1.5 * kPi, ideal);
}

// Removes weak symbols at the ends: from the end all at or below the level
// threshold, at the start up to 8. The symbols left; t moves past the
// removed leading ones.
int32_t TrimEdges(const Trajectory& tr, double& t, int32_t d) {
  if (d < 80) return d;
  std::vector<double> amplitude(d);
  for (int32_t m = 0; m < d; ++m) amplitude[m] = tr.Amplitude(t + m);
  double mean = 0.0, square = 0.0;
  const int32_t inner = d - 16;
  for (int32_t m = 8; m < d - 8; ++m) {
    mean += amplitude[m];
    square += amplitude[m] * amplitude[m];
  }
  mean /= inner;
  const double sigma = std::sqrt(std::max(0.0, square / inner - mean * mean));
  const double threshold = std::clamp(mean - 3.0 * sigma, 0.5 * mean, 0.95 * mean);
  int32_t length = d;
  while (length > 0 && amplitude[length - 1] <= threshold) --length;
  int32_t leading = 0;
  while (leading < kTrimLimit && leading < length && amplitude[leading] <= threshold) ++leading;
  t += leading;
  return length - leading;
}

// Measures one segment into `record`. The sample where the next search
// starts, or -1 when the segment cannot be measured.
int32_t AnalyzeSegment(const RecordContext& rc, Segment segment, BurstRecord& record, Results& results) {
  const bool filterSet = GmskFilter().selected;
  const double s = rc.s;
  double fc = rc.fixedStep;
  if (rc.estimate) fc = CoarseFrequency(rc.call->i, rc.call->q, segment.start, segment.length, s);
  const bool filterCopy = rc.phases >= 2 ? filterSet : !rc.estimate && filterSet;
  const Preparation prep{segment.start, segment.length, fc, filterCopy, rc.phases};
  const int32_t prepared = PrepareCopy(rc.call->i, rc.call->q, prep, work.copy);
  work.pending.WriteInto(rc.call->i, rc.call->q);
  if (prepared < 0) return -1;
  Trajectory& tr = work.trajectory;
  tr.density = kDensity;
  const int32_t K = kDensity * std::min(int32_t(segment.length / s), kMaxSymbols);
  BuildTrajectory(work.copy, s, K, false, tr);
  const int32_t c = (K - 1) / kDensity;
  if (c < kMinUsableSymbols) return -1;

  const int32_t d = c - 1;
  const int32_t F = std::min(d, 512);
  double t = 1.0;
  double f = rc.estimate ? (tr.phase[kDensity * (d - 9)] - tr.phase[352]) / (d - 20) : 0.0;
  const int32_t e1 = d > 512 ? (c - 513) / 2 : d / 5;
  const SearchStep steps[3] = {{0.5, 16, kPi / 2.0, F, e1},
                               {1.0 / 32.0, 16, kPi / (2.0 * F), 16, d / 10},
                               {1.0 / 512.0, 16, kPi / (32.0 * F), 16, d / 10}};
  for (const SearchStep& step : steps) SearchTimingFrequency(tr, d, step, rc.estimate, t, f);
  if (t >= 1.0) t -= 1.0;

  const int32_t len = TrimEdges(tr, t, d);
  const int32_t n = len - 1;
  if (n < 5) return -1;
  double sum = 0.0;
  for (int32_t m = 0; m < len; ++m) sum += tr.Amplitude(t + m) * tr.Amplitude(t + m);
  const double rms = std::sqrt(sum / len);
  double phase = EstimatePhase(tr, t, f, len);
  work.differential.resize(n);
  DifferentialBits(tr, t, f, phase, n, work.differential.data());

  const int32_t points = 2 * n + 1;
  if (record.pointStart + points > int32_t(results.measuredI.size()) ||
      record.bitStart + n > int32_t(results.bits.size())) {
    return -1;
  }
  const PointArrays pts{results.measuredI.data() + record.pointStart, results.measuredQ.data() + record.pointStart,
                        results.referenceI.data() + record.pointStart, results.referenceQ.data() + record.pointStart,
                        points};
  MeasuredPoints(tr, t, f, phase, points, pts.mi, pts.mq);
  SegmentReference(work.differential.data(), n, pts.mi, pts.mq, work.ideal);
  ReferencePoints(work.ideal, kDensity, rms, phase, pts);
  Estimate e{t, f, phase, rms, 1.0, 0.0, 0.0};
  FineSearch(tr, points, 1.0 / 1024.0, 128, rc.estimate, e, pts.mi, pts.mq, pts.ri, pts.rq);

  int32_t b = segment.start;
  if (filterSet && rc.estimate) {
    const Refinement refinement{rc.call->i, rc.call->q, rc.call->n, s, int32_t(s * len)};
    if (RefineFiltered(refinement, work.copy, tr, e, fc, b, pts) < 0) return -1;
  }

  // The corrected samples wait until the next segment's copy is taken; the
  // ideal signal goes into the reference arrays at once.
  const int32_t first = FirstWrittenSample(s, e.t);
  const int32_t count = std::max(0, int32_t(s * (e.t + n + 1)) - first);
  PendingWriteBack& pending = work.pending;
  if (b + first < 0 || int64_t(b) + first + count > rc.call->n) return -1;
  pending.i.assign(count, 0.0);
  pending.q.assign(count, 0.0);
  const WriteBack w{&work.copy, s, e.t, e.f, e.phase, e.originI, e.originQ, count, &work.ideal, kDensity,
                    e.rms, rc.phases >= 2};
  double *refI = nullptr, *refQ = nullptr;
  ReferenceOutputs(rc.call->referenceI, rc.call->referenceQ, b + first, &refI, &refQ);
  WriteCorrected(w, pending.i.data(), pending.q.data(), refI, refQ);
  pending.position = b + first;
  pending.count = count;

  uint8_t* bits = results.bits.data() + record.bitStart;
  uint8_t x = 0;
  for (int32_t m = 0; m < n; ++m) bits[m] = x = uint8_t(x ^ work.differential[m]);

  StoreMeasurement(record, e, b, s, fc, n);
  return int32_t((record.timing + n) * s + 0.5);
}

}  // namespace

int32_t Analyze(const AnalysisCall& call) {
  const Settings& st = GmskSettings();
  Results& results = GmskResults();
  if (!firstAnalysisDone) {
    BuildPulseTable(pulse, kDensity, 0.3);
    firstAnalysisDone = true;
  }
  if (!(st.samplingInterval > 0.0) || !(st.symbolPeriod > 0.0)) return -1;
  results.count = 0;
  const double s = st.symbolPeriod / st.samplingInterval;
  if (!(s > 1.0)) return -1;
  const int32_t n = call.n;

  // The span [S, E) from the analysis window.
  const int32_t w = st.windowStart, l = st.windowLength;
  int32_t S = kEdgeSamples, E = n - kEdgeSamples;
  if (w <= kEdgeSamples) {
    if (l > 0 && l < n - kEdgeSamples) E = l;
  } else {
    S = w;
    if (l > 0 && int64_t(w) + l < n - kEdgeSamples) E = w + l;
  }
  if (E - S < kMinSpanSymbols * s) return -1;
  if ((E - S) / s > kMaxSymbols) E = S + int32_t(kMaxSymbols * s);

  const int32_t c0 = (S - kEdgeSamples) / 512 * 512;
  const int32_t c1 = std::min(int32_t((int64_t(E) + 767) / 512 * 512), n);
  if (c1 - c0 < 1024) return -1;
  fspFilterBlocks(call.i + c0, call.q + c0, kFspACorrection | kFspAWriteBack, 0, c1 - c0, nullptr, nullptr);

  const double bt = ReferenceBT();
  if (bt != pulse.bt) BuildPulseTable(pulse, kDensity, bt);
  ApplyDefaultFilter();

  RecordContext rc{&call, s, E, std::max(1, int32_t(32.0 / s)), st.maximumFrequencyError > 0.0,
                   st.frequencyError * st.samplingInterval * 2.0 * kPi, 0.0};
  if (rc.estimate) rc.fixedStep = 0.0;
  rc.threshold = PowerThreshold(call.i, call.q, S, E - 2, s);

  const size_t symbols = size_t(kMaxSymbols);
  results.measuredI.assign(2 * symbols + kMaxRecords, 0.0);
  results.measuredQ.assign(2 * symbols + kMaxRecords, 0.0);
  results.referenceI.assign(2 * symbols + kMaxRecords, 0.0);
  results.referenceQ.assign(2 * symbols + kMaxRecords, 0.0);
  results.bits.assign(symbols, 0);
  work.pending.count = 0;
  int32_t count = 0, points = 0, bitCount = 0;
  int32_t p = S;
  Segment segment{};
  while (count < st.maximumBurstCount && SearchSegment(rc, p, segment)) {
    BurstRecord record;
    record.pointStart = points;
    record.bitStart = bitCount;
    const int32_t next = AnalyzeSegment(rc, segment, record, results);
    if (next < 0) {
      p = segment.start + segment.length;
      continue;
    }
    results.records[count++] = record;
    points += 2 * record.symbolCount + 1;
    bitCount += record.symbolCount;
    p = std::max(next, segment.start + 1);
  }
  work.pending.WriteInto(call.i, call.q);
  results.count = count;
  results.selected = 0;
  return count;
}

}  // namespace fsp::gmsk
