// The joint refinement of symbol timing, carrier phase, residual frequency
// and origin offset against the reference symbols, and the scale factor of
// the reference signal.

#include <algorithm>
#include <cmath>

#include "conditioning/cubic_spline.h"
#include "demod_driver.h"
#include "demod_estimation.h"
#include "demod_handover.h"
#include "fsp/atan2_batch.h"
#include "fsp/demod_measures.h"
#include "fsp/iq_routines.h"

namespace fsp {

namespace {

constexpr double kTimingSpan = 0.05;  // samples: the first level's step x 8
constexpr int32_t kOffsetsPerLevel = 15;
constexpr int32_t kOriginIterations = 3;
constexpr int32_t kFewestFitSymbols = 8;
constexpr double kOriginThreshold = 1e-10;  // relative to the level squared

// The squared distance of the turned symbols from the reference: with them
// turned by derotateIQ, each term is fspRotatedSquaredError's to the bit (the
// same rotation, the same products and sums in the same order).
double SquaredDistance(const double* tI, const double* tQ, const double* rI, const double* rQ, int32_t n) {
  double error = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    const double ei = tI[k] - rI[k];
    const double eq = tQ[k] - rQ[k];
    error += ei * ei + eq * eq;
  }
  return error;
}

// The symbols from offset: from the knots kept, else from the splines.
void ExtractSymbols(FspDemodState& state, const FspDemodWork& work, const FspSymbolKnots& knots, double offset,
                    double* outI, double* outQ, int32_t count) {
  if (!knots.Extract(offset, outI, outQ)) fspExtractSymbols(state, work, offset, outI, outQ, count);
}

}  // namespace

FspSymbolKnots::FspSymbolKnots(const FspDemodState& state, const FspDemodWork& work, double low, int32_t count)
    : P_(state.interpolation),
      sps_(state.samplesPerSymbol),
      low_(low),
      n_(work.splineIQCount),
      count_(count),
      kept_(n_ >= kKnots && count > 0),
      knots_(kept_ ? static_cast<int64_t>(count) * kValues : 0) {
  kept_ = kept_ && knots_.data != nullptr;
  if (!kept_) return;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t base = Base(k);
    double* at = knots_.data + static_cast<int64_t>(k) * kValues;
    for (int32_t j = 0; j < kKnots; ++j) {
      at[j] = work.currentI[base + j];
      at[kKnots + j] = work.splineI[base + j];
      at[2 * kKnots + j] = work.currentQ[base + j];
      at[3 * kKnots + j] = work.splineQ[base + j];
    }
  }
}

bool FspSymbolKnots::Extract(double offset, double* outI, double* outQ) const {
  if (!kept_) return false;
  for (int32_t k = 0; k < count_; ++k) {
    // The instant, its interval and piece as fspExtractSymbols takes them;
    // the first instant outside its knots ends the extraction (the caller
    // then takes all the symbols from the splines).
    const double t = fspSymbolInstant(P_, offset, sps_, k);
    if (!(t >= 0.0 && t < n_ - 1)) return false;
    const int32_t i = static_cast<int32_t>(t);
    const int32_t a = i - Base(k);
    if (a < 0 || a > kKnots - 2) return false;
    const double* at = knots_.data + static_cast<int64_t>(k) * kValues;
    const double u = t - static_cast<double>(i);
    outI[k] = fspSplinePieceAt(at[a], at[a + 1], at[kKnots + a], at[kKnots + a + 1], 1.0, u);
    outQ[k] = fspSplinePieceAt(at[2 * kKnots + a], at[2 * kKnots + a + 1], at[3 * kKnots + a], at[3 * kKnots + a + 1],
                               1.0, u);
  }
  return true;
}

int32_t FspSymbolKnots::Base(int32_t k) const {
  const double t = fspSymbolInstant(P_, low_, sps_, k);
  const int32_t last = n_ - kKnots;
  if (!(t >= 0.0)) return 0;
  return t < last ? static_cast<int32_t>(t) : last;
}

double fspFitPhaseFrequency(const double* mI, const double* mQ, const double* rI, const double* rQ, int32_t n,
                            double* phase, double* frequency, double* turnedI, double* turnedQ) {
  int32_t s = 0;
  while (s < n && mI[s] == 0.0 && mQ[s] == 0.0) ++s;
  const int32_t N = n - s;
  if (N < kFewestFitSymbols) return kFspNoMetric;

  // The phase difference of measured and reference, unwrapped along the
  // symbols from their steps, weighted by the measured power. The step
  // components of a block of symbols first, then all their angles at once.
  const double c = (N - 1) / 2.0;
  double d = 0.0;
  double sumW = 0.0, sumWD = 0.0, sumWXD = 0.0, sumWXX = 0.0;
  constexpr int32_t kBlock = 256;
  double stepIm[2 * kBlock], stepRe[2 * kBlock], angle[2 * kBlock];
  for (int32_t first = s; first < n; first += kBlock) {
    const int32_t count = std::min(kBlock, n - first);
    fspSymbolStepComponents(mI, mQ, s, first, count, stepIm, stepRe);
    fspSymbolStepComponents(rI, rQ, s, first, count, stepIm + kBlock, stepRe + kBlock);
    fspAtan2GuardedBatch(stepIm, stepRe, angle, count);
    fspAtan2GuardedBatch(stepIm + kBlock, stepRe + kBlock, angle + kBlock, count);
    for (int32_t b = 0; b < count; ++b) {
      const int32_t k = first + b;
      const int32_t j = k - s;
      double w = mI[k] * mI[k] + mQ[k] * mQ[k];
      const double referenceStep = angle[kBlock + b];
      if (j == 0) {
        d = angle[b] - referenceStep;
      } else {
        double measuredStep = referenceStep;
        if (stepRe[b] == 0.0 && stepIm[b] == 0.0) {
          w = 0.0;
        } else {
          measuredStep = angle[b];
        }
        const double previous = d;
        d += measuredStep - referenceStep;
        if (d <= previous - M_PI) {
          d += 2.0 * M_PI;
        } else if (d > previous + M_PI) {
          d -= 2.0 * M_PI;
        }
      }
      const double x = j - c;
      sumW += w;
      sumWD += w * d;
      sumWXD += w * x * d;
      sumWXX += w * x * x;
    }
  }
  const double f = fspDemodLibrary().maximumFrequencyError > 0 && sumWXX > 0 ? sumWXD / sumWXX : 0.0;
  const double p = (sumW > 0 ? sumWD / sumW : 0.0) - (s + c) * f;

  // With turned symbols wanted, the error from them (derotateIQ copies the
  // symbols unturned for p = f = 0, where the rotation's own error stands).
  double error = 0.0;
  if (turnedI != nullptr && turnedQ != nullptr) {
    derotateIQ(mI, mQ, p, f, n, turnedI, turnedQ);
    error = p == 0.0 && f == 0.0 ? fspRotatedSquaredError(mI, mQ, rI, rQ, n, p, f)
                                 : SquaredDistance(turnedI, turnedQ, rI, rQ, n);
  } else {
    error = fspRotatedSquaredError(mI, mQ, rI, rQ, n, p, f);
  }
  *phase = p;
  *frequency = f;
  return error / n;
}

double fspReferenceScale(FspDemodState& state) {
  FspDemodWork& work = fspDemodWork();
  const int32_t count = state.symbolCount;
  double* mI = state.measuredI;
  double* mQ = state.measuredQ;
  double* rI = state.referenceI;
  double* rQ = state.referenceQ;
  double sum = 0.0;
  for (int32_t k = 0; k < count; ++k) sum += rI[k] * rI[k] + rQ[k] * rQ[k];
  const double R0 = count > 0 ? std::sqrt(sum / count) : 0.0;
  double level = R0, bestLevel = R0;
  if (count < 1) return 1.0;

  FspArenaDoubles scratchI(count), scratchQ(count);
  if (scratchI.data == nullptr || scratchQ.data == nullptr) return 1.0;
  // Every offset tried lies within kTimingSpan of the first centre.
  const FspSymbolKnots knots(state, work, state.symbolOffset - kTimingSpan, count);
  double best = kFspNoMetric;
  double delta = kTimingSpan / 8.0;
  for (int32_t levelIndex = 0; levelIndex < 3; ++levelIndex, delta /= 8.0) {
    const double centre = state.symbolOffset;
    for (int32_t i = 0; i < kOffsetsPerLevel; ++i) {
      const double offset = centre - 7.0 * delta + i * delta;
      ExtractSymbols(state, work, knots, offset, mI, mQ, count);
      level = scaleReferenceToRms(mI, mQ, rI, rQ, level, count, rI, rQ);
      const double threshold = level * level * kOriginThreshold;
      double originI = 0.0, originQ = 0.0, p = 0.0, f = 0.0;
      // The fit turns the symbols into the scratch for the first origin
      // iteration; later ones turn them by the refined phase and frequency.
      double error = fspFitPhaseFrequency(mI, mQ, rI, rQ, count, &p, &f, scratchI.data, scratchQ.data);
      if (error >= kFspNoMetric) continue;
      for (int32_t iteration = 0; iteration < kOriginIterations; ++iteration) {
        if (iteration > 0) derotateIQ(mI, mQ, p, f, count, scratchI.data, scratchQ.data);
        meanOffsetIQ(scratchI.data, scratchQ.data, rI, rQ, count, &originI, &originQ);
        subtractOffsetIQ(scratchI.data, scratchQ.data, originI, originQ, count);
        level = scaleReferenceToRms(scratchI.data, scratchQ.data, rI, rQ, level, count, rI, rQ);
        if (originI * originI + originQ * originQ < threshold) break;
        double dp = 0.0, df = 0.0;
        const double refined = fspFitPhaseFrequency(scratchI.data, scratchQ.data, rI, rQ, count, &dp, &df);
        if (refined >= error) break;
        error = refined;
        p += dp;
        f += df;
      }
      if (error < best) {
        best = error;
        state.symbolOffset = offset;
        state.phaseOffset = p;
        state.frequencyError = f;
        state.originOffsetI = originI;
        state.originOffsetQ = originQ;
        bestLevel = level;
      }
    }
  }

  ExtractSymbols(state, work, knots, state.symbolOffset, mI, mQ, count);
  derotateIQ(mI, mQ, state.phaseOffset, state.frequencyError, count, mI, mQ);
  subtractOffsetIQ(mI, mQ, state.originOffsetI, state.originOffsetQ, count);
  scaleReferenceToRms(mI, mQ, rI, rQ, bestLevel, count, rI, rQ);
  return R0 > 0 ? bestLevel / R0 : 1.0;
}

}  // namespace fsp
