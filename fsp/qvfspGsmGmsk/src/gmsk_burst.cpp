// The burst build's analysis: normal bursts of 148 symbols found by their
// power, demodulated through their phase trajectory at 64 entries per symbol
// and located by their training sequences.

#include <algorithm>
#include <cmath>

#include "conditioning/family_a.h"
#include "fsp/shared/gsm_training.h"
#include "fsp/iq_routines.h"
#include "gmsk_analysis.h"
#include "gmsk_demod.h"
#include "gmsk_state.h"

namespace fsp::gmsk {

namespace {

constexpr int32_t kDensity = 64;
constexpr int32_t kMaxTrajectorySymbols = 296;
constexpr int32_t kTrainingStart = 61;   // the training sequence's first bit in a normal burst
constexpr int32_t kTrainingValues = kGsmTrainingLength - 1;  // differential values of a sequence
constexpr int32_t kMaxRecordSymbols = 2048;

PulseTable pulse;
uint8_t differentialTraining[kGsmTrainingSequenceCount][kTrainingValues];
bool firstAnalysisDone = false;

void BuildDifferentialTraining() {
  for (int32_t tsc = 0; tsc < kGsmTrainingSequenceCount; ++tsc) {
    for (int32_t l = 0; l < kTrainingValues; ++l) {
      differentialTraining[tsc][l] = uint8_t(GsmTrainingBit(tsc, l) ^ GsmTrainingBit(tsc, l + 1));
    }
  }
}

// The record-wide values of one analysis.
struct RecordContext {
  const AnalysisCall* call;
  double s;              // samples per symbol
  int32_t n;             // samples analysed
  int32_t phases;        // interpolation phases of the working copy
  bool estimate;         // the frequency error is estimated
  double fixedStep;      // radians per sample in fixed mode
  double threshold;      // power per sample
};

struct Burst {
  int32_t start, length;
};

// The next burst from position p: a run of windows above the threshold at
// least as long as a burst, at most twice as long.
bool SearchBurst(const RecordContext& rc, int32_t p, Burst& burst) {
  const double* I = rc.call->i;
  const double* Q = rc.call->q;
  const int32_t E = rc.n - 2 * kEdgeSamples;
  const int32_t a = std::min(int32_t(1.5 * rc.s), 256);
  const int32_t burstSamples = int32_t(kBurstSymbols * rc.s);
  const int32_t rMin = burstSamples - a;
  const int32_t rMax = 2 * burstSamples - a;
  const int32_t sMax = int32_t(E - kBurstSymbols * rc.s);
  if (p > sMax || a < 1) return false;
  const double level = a * rc.threshold;
  double sum = 0.0;
  for (int32_t k = p; k < p + a; ++k) sum += I[k] * I[k] + Q[k] * Q[k];
  int32_t run = 0;
  int32_t i = p;
  for (; i < E && i - run < sMax; ++i) {
    if (i > p) {
      sum += I[i + a - 1] * I[i + a - 1] + Q[i + a - 1] * Q[i + a - 1] - (I[i - 1] * I[i - 1] + Q[i - 1] * Q[i - 1]);
    }
    if (sum > level) {
      if (++run >= rMax) break;
    } else if (run >= rMin) {
      break;
    } else {
      run = 0;
    }
  }
  if (run < rMin) return false;
  burst.start = i - run + 1;
  burst.length = run + a;
  return true;
}

// The tail bits of the burst whose training sequence `tsc` starts at bit q
// of the differential bits d[0 .. N-1] (d[m] the change into bit m) that
// lie in d and are decided as 0, as a normal burst sends them (0 .. 6).
int32_t TailBitsConfirmed(const uint8_t* d, int32_t N, int32_t q, int32_t tsc) {
  constexpr int32_t kTail = 3;
  int32_t confirmed = 0;
  uint8_t bit = uint8_t(GsmTrainingBit(tsc, 0));
  for (int32_t m = q - 1; m >= q - kTrainingStart && m >= 0; --m) {
    bit = uint8_t(bit ^ d[m + 1]);
    if (m < q - kTrainingStart + kTail) confirmed += 1 - bit;
  }
  bit = uint8_t(GsmTrainingBit(tsc, kGsmTrainingLength - 1));
  const int32_t lastTail = q - kTrainingStart + kBurstSymbols - 1;
  for (int32_t m = q + kGsmTrainingLength; m <= lastTail && m < N; ++m) {
    bit = uint8_t(bit ^ d[m]);
    if (m > lastTail - kTail) confirmed += 1 - bit;
  }
  return confirmed;
}

// The training sequence among the differential bits d[0 .. N-1]. Some
// sequences share up to 18 differential values with another one a few bits
// away, so a burst's data can complete a second full match near the true
// one: of two full matches the one whose burst shows more of its tail bits
// wins.
TrainingMatch SearchTraining(const uint8_t* d, int32_t N, int32_t setting) {
  TrainingMatch match;
  int32_t bestScore = -1, bestTails = 0;
  int32_t bestPosition = 0, bestNumber = -1;
  const int32_t last = N - 24 - 26;
  const int32_t first = setting >= 0 && setting < kGsmTrainingSequenceCount ? setting : 0;
  const int32_t end = setting >= 0 && setting < kGsmTrainingSequenceCount ? setting + 1 : kGsmTrainingSequenceCount;
  for (int32_t tsc = first; tsc < end; ++tsc) {
    int32_t score = -1, position = 0;
    for (int32_t i = 0; i <= last; ++i) {
      int32_t j = 0;
      for (int32_t l = 0; l < kTrainingValues; ++l) j += d[i + l] == differentialTraining[tsc][l] ? 1 : 0;
      const int32_t candidate = 256 * j + (i <= kTrainingStart ? i : 2 * kTrainingStart - i);
      if (candidate > score) {
        score = candidate;
        position = i - 1;
      }
      if (j == kTrainingValues && i >= kTrainingStart) break;
    }
    const bool full = score / 256 == kTrainingValues;
    const int32_t tails = full ? TailBitsConfirmed(d, N, position, tsc) : 0;
    const bool better = full && bestScore / 256 == kTrainingValues
                            ? tails > bestTails || (tails == bestTails && score > bestScore)
                            : score > bestScore;
    if (better) {
      bestScore = score;
      bestTails = tails;
      bestPosition = position;
      bestNumber = tsc;
    }
  }
  if (bestNumber < 0) return match;
  match.position = bestPosition;
  match.score = bestScore / 256;
  match.number = match.score < kTrainingValues ? -1 : bestNumber;
  return match;
}

// The 148 bits from the differential bits d (d[m] the change into bit m),
// anchored by the training sequence when one was found, else starting from 1.
void AbsoluteBits(const uint8_t* d, const TrainingMatch& training, uint8_t* bits) {
  if (training.number < 0) {
    uint8_t b = 1;
    for (int32_t m = 0; m < kBurstSymbols; ++m) bits[m] = b = uint8_t(b ^ d[m]);
    return;
  }
  const int32_t q = training.position;
  if (q < 0 || q + kGsmTrainingLength > kBurstSymbols) {
    // A sequence that does not lie inside the burst anchors nothing.
    TrainingMatch none;
    AbsoluteBits(d, none, bits);
    return;
  }
  uint8_t x = 0;
  int32_t equal = 0;
  for (int32_t l = 0; l < kGsmTrainingLength; ++l) {
    x = uint8_t(x ^ d[q + l]);
    bits[q + l] = x;
    equal += x == GsmTrainingBit(training.number, l) ? 1 : 0;
  }
  if (equal < 13) {
    for (int32_t l = 0; l < kGsmTrainingLength; ++l) bits[q + l] ^= 1;
  }
  for (int32_t m = q + kGsmTrainingLength; m < kBurstSymbols; ++m) bits[m] = uint8_t(bits[m - 1] ^ d[m]);
  for (int32_t m = q - 1; m >= 0; --m) bits[m] = uint8_t(bits[m + 1] ^ d[m + 1]);
}

// The ideal trajectory of 148 bits with four 1 bits on each side, from the
// boundary before the first bit, at 64 entries per symbol.
void BurstReference(const uint8_t* bits, std::vector<double>& ideal) {
  constexpr int32_t kPad = 4;
  constexpr int32_t kValues = kBurstSymbols + 2 * kPad;
  uint8_t sequence[kValues];
  std::fill(sequence, sequence + kValues, uint8_t{1});
  std::copy(bits, bits + kBurstSymbols, sequence + kPad);
  uint8_t d[kValues];
  d[0] = 0;
  for (int32_t k = 1; k < kValues; ++k) d[k] = uint8_t(sequence[k] ^ sequence[k - 1]);
  IdealTrajectory(pulse, d, kValues, 4 * kDensity, kBurstSymbols * kDensity + 513, 480, -2.0 * kPi, ideal);
}

struct BurstWork {
  WorkingCopy copy;
  Trajectory trajectory;
  uint8_t differential[kMaxTrajectorySymbols + 2];
  std::vector<double> ideal;
};
BurstWork work;

// Takes the working copy and its trajectory again for a burst whose first
// half-symbol point lies `placed` symbols after the burst's start: from a
// whole sample less than a symbol before it, long enough for the burst;
// `burst`, `prep` and `t` move with it. 1 when taken, 0 when the copy would
// leave the record (nothing changed), -1 when the framework refuses it.
int32_t TakeAgainAround(const RecordContext& rc, double placed, Preparation& prep, Burst& burst, double& t) {
  const double s = rc.s;
  const int32_t start = burst.start + int32_t(std::floor((placed - 1.0) * s));
  const double at = placed - (start - burst.start) / s;
  const int32_t length = int32_t(std::ceil((at + kBurstSymbols + 1.0) * s));
  if (start < kEdgeSamples || int64_t(start) + length + kEdgeSamples > rc.n) return 0;
  prep.start = start;
  prep.length = length;
  if (PrepareCopy(rc.call->i, rc.call->q, prep, work.copy) < 0) return -1;
  BuildTrajectory(work.copy, s, int32_t(kDensity * length / s), true, work.trajectory);
  burst.start = start;
  burst.length = length;
  t = at;
  return 1;
}

// Measures one burst into `record` (its points and bits at the record's
// place in the shared arrays). Returns the sample where the next search
// starts, or -1 when the burst cannot be measured.
int32_t AnalyzeBurst(const RecordContext& rc, Burst burst, BurstRecord& record, Results& results) {
  const Settings& st = GmskSettings();
  const bool filterSet = GmskFilter().selected;
  const double s = rc.s;
  double fc = rc.fixedStep;
  if (rc.estimate) fc = CoarseFrequency(rc.call->i, rc.call->q, burst.start, burst.length, s);
  Preparation prep{burst.start, burst.length, fc, !rc.estimate && filterSet && rc.phases == 1, rc.phases};
  if (PrepareCopy(rc.call->i, rc.call->q, prep, work.copy) < 0) return -1;
  Trajectory& tr = work.trajectory;
  tr.density = kDensity;
  BuildTrajectory(work.copy, s, int32_t(kDensity * burst.length / s), true, tr);
  const int32_t N = std::min((tr.count - 1) / kDensity, kMaxTrajectorySymbols);
  if (N < kBurstSymbols + 2) return -1;

  double t = 1.0;
  double f = rc.estimate ? (tr.Phase(t + 139) - tr.Phase(t + 11)) / 128.0 : 0.0;
  const SearchStep steps[3] = {{0.5, 16, kPi / 2.0, 148, 20},
                               {1.0 / 32.0, 16, kPi / 296.0, 16, 10},
                               {1.0 / 512.0, 16, kPi / 4736.0, 16, 10}};
  for (const SearchStep& step : steps) SearchTimingFrequency(tr, kBurstSymbols, step, rc.estimate, t, f);
  if (t >= 1.0) t -= 1.0;

  auto phaseAndRms = [&](double& phase, double& rms) {
    phase = EstimatePhase(tr, t, f, kBurstSymbols);
    double sum = 0.0;
    for (int32_t m = 1; m < kBurstSymbols; ++m) sum += tr.Power(t + m);
    rms = std::sqrt(sum / (kBurstSymbols - 1));
  };
  double phase = 0.0, rms = 0.0;
  phaseAndRms(phase, rms);
  int32_t symbols = N;
  DifferentialBits(tr, t, f, phase, symbols, work.differential);
  TrainingMatch training;
  if (st.trainingSetting >= 0) {
    training = SearchTraining(work.differential, symbols, st.trainingSetting);
    if (training.number >= 0 && training.position != kTrainingStart) {
      // The sequence places the burst. When that lies beyond the samples
      // taken (a carrier that comes on early or ramps slowly moves the power
      // edges away from the burst's bits), they are taken again around it;
      // only a burst that would leave the record counts as not found.
      const double placed = t + training.position - kTrainingStart;
      int32_t inside = placed >= 1.0 && N - placed >= kBurstSymbols ? 1 : 0;
      if (inside == 1) {
        t = placed;
      } else {
        inside = TakeAgainAround(rc, placed, prep, burst, t);
        if (inside < 0) return -1;
      }
      if (inside == 1) {
        SearchTimingFrequency(tr, kBurstSymbols, steps[2], rc.estimate, t, f);
        phaseAndRms(phase, rms);
        symbols = kBurstSymbols;
        DifferentialBits(tr, t, f, phase, symbols, work.differential);
        training = SearchTraining(work.differential, symbols, st.trainingSetting);
      } else {
        training.number = -1;
      }
    }
  }
  uint8_t* bits = results.bits.data() + record.bitStart;
  AbsoluteBits(work.differential, training, bits);

  const PointArrays points{results.measuredI.data() + record.pointStart, results.measuredQ.data() + record.pointStart,
                           results.referenceI.data() + record.pointStart, results.referenceQ.data() + record.pointStart,
                           kBurstPoints};
  MeasuredPoints(tr, t, f, phase, kBurstPoints, points.mi, points.mq);
  BurstReference(bits, work.ideal);
  ReferencePoints(work.ideal, kDensity, rms, phase, points);
  Estimate e{t, f, phase, rms, 1.0, 0.0, 0.0};
  FineSearch(tr, kBurstPoints, 1.0 / 1024.0, 128, rc.estimate, e, points.mi, points.mq, points.ri, points.rq);

  int32_t b = burst.start;
  if (filterSet && rc.estimate) {
    const Refinement refinement{rc.call->i, rc.call->q, rc.n, s, int32_t(149 * s)};
    if (RefineFiltered(refinement, work.copy, tr, e, fc, b, points) < 0) return -1;
  }

  const WriteBack w{&work.copy, s, e.t, e.f, e.phase, e.originI, e.originQ,
                    int32_t(s * (e.t + kBurstSymbols)) - FirstWrittenSample(s, e.t) + 1, &work.ideal, kDensity,
                    e.rms, false};
  const int32_t at = b + FirstWrittenSample(s, e.t);
  double *refI = nullptr, *refQ = nullptr;
  ReferenceOutputs(rc.call->referenceI, rc.call->referenceQ, at, &refI, &refQ);
  WriteCorrected(w, rc.call->i + at, rc.call->q + at, refI, refQ);

  StoreMeasurement(record, e, b, s, fc, kBurstSymbols);
  record.training = training;
  return int32_t((record.timing + kBurstSymbols) * s + 0.5);
}

}  // namespace

int32_t Analyze(const AnalysisCall& call) {
  const Settings& st = GmskSettings();
  Results& results = GmskResults();
  if (!firstAnalysisDone) {
    BuildDifferentialTraining();
    BuildPulseTable(pulse, kDensity, 0.3);
    firstAnalysisDone = true;
  }
  if (!(st.samplingInterval > 0.0) || !(st.symbolPeriod > 0.0)) return -1;
  results.count = 0;
  const double s = st.symbolPeriod / st.samplingInterval;
  if (!(s > 1.0) || s > 256.0) return -1;
  int32_t n = call.n;
  if (std::trunc(n / s) > kMaxRecordSymbols) n = int32_t(kMaxRecordSymbols * s);
  const double nsym = std::trunc(n / s);
  if (std::trunc(nsym - 256.0 / s) < kBurstSymbols) return -1;

  const double bt = ReferenceBT();
  if (bt != pulse.bt) BuildPulseTable(pulse, kDensity, bt);
  ApplyDefaultFilter();
  fspFilterBlocks(call.i, call.q, kFspACorrection | kFspAWriteBack, 0, n, nullptr, nullptr);

  RecordContext rc{&call, s, n, std::max(1, int32_t(16.0 / s)), st.maximumFrequencyError > 0.0,
                   st.frequencyError * st.samplingInterval * 2.0 * kPi, 0.0};
  if (rc.estimate) rc.fixedStep = 0.0;
  rc.threshold = PowerThreshold(call.i, call.q, kEdgeSamples, n - 514, s);

  results.measuredI.assign(size_t(kMaxRecords) * kBurstPoints, 0.0);
  results.measuredQ.assign(size_t(kMaxRecords) * kBurstPoints, 0.0);
  results.referenceI.assign(size_t(kMaxRecords) * kBurstPoints, 0.0);
  results.referenceQ.assign(size_t(kMaxRecords) * kBurstPoints, 0.0);
  results.bits.assign(size_t(kMaxRecords) * kBurstSymbols, 0);
  int32_t count = 0;
  int32_t p = kEdgeSamples;
  Burst burst{};
  while (count < st.maximumBurstCount && SearchBurst(rc, p, burst)) {
    BurstRecord record;
    record.pointStart = count * kBurstPoints;
    record.bitStart = count * kBurstSymbols;
    const int32_t next = AnalyzeBurst(rc, burst, record, results);
    if (next < 0) break;
    results.records[count++] = record;
    p = std::max(next, burst.start + 1);
  }
  results.count = count;
  results.selected = 0;
  return count;
}

}  // namespace fsp::gmsk
