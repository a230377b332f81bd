// The pulse search and the time-domain results of each pulse.

#include <cmath>
#include <cstdlib>

#include "conditioning/family_a.h"
#include "pulse_engine.h"
#include "pulse_settings.h"

namespace pulse_meas {

using namespace fsp;


namespace {

PulseMeasParams params;
PulseSnapshot snapshot;
PulseRecord records[kPulseMaxRecords];
int32_t count = 0;

// The power trace against the threshold over [.., end): a sample is high for
// a rise when w >= threshold and low for a fall when w <= threshold.
struct Trace {
  const double* w;
  int32_t end;
  double threshold;

  bool High(int32_t k) const { return w[k] >= threshold; }
  bool Low(int32_t k) const { return w[k] <= threshold; }
};

// The first index from k on where a run of 18 samples that all pass the test
// starts, a failing sample restarting the search there; the end when the
// trace ends first. Finds a confirmed fall (Low) or rise (High).
template <typename Test>
int32_t NextConfirmed(const Trace& t, int32_t k, Test passes) {
  for (;;) {
    while (k < t.end && !passes(k)) ++k;
    if (k >= t.end) return t.end;
    int32_t j = 1;
    while (j < kPulseConfirmSamples && k + j < t.end && passes(k + j)) ++j;
    if (j == kPulseConfirmSamples) return k;
    if (k + j >= t.end) return t.end;
    k += j;
  }
}

int32_t NextFall(const Trace& t, int32_t k) {
  return NextConfirmed(t, k, [&](int32_t x) { return t.Low(x); });
}
int32_t NextRise(const Trace& t, int32_t k) {
  return NextConfirmed(t, k, [&](int32_t x) { return t.High(x); });
}

double Mean(const double* w, int32_t first, int32_t last) {
  double sum = 0.0;
  for (int32_t k = first; k <= last; ++k) sum += w[k];
  return sum / (last - first + 1);
}

// The intersection of two lines; false when they are parallel.
bool Intersect(double aLeft, double bLeft, double aRight, double bRight, double* x) {
  const double denominator = aLeft - aRight;
  if (denominator == 0.0) return false;
  *x = (bRight - bLeft) / denominator;
  return true;
}

// Edge lines at index k, in x = index - rise1: the slope from the sample
// before and the line through w[k].
void EdgeLine(const double* w, int32_t k, int32_t rise1, double* a, double* b) {
  *a = w[k] - w[k - 1];
  *b = w[k] - *a * (k - rise1);
}

// The 50 % crossings (pulse-width start and end). 0 or -8.
int32_t PulseWidth(PulseRecord* r, const double* w, int32_t limit) {
  const double h = r->pwThreshold;
  int32_t k = r->rise1;
  if (w[k] < h) {
    do {
      if (++k > limit) return kPulseBadGeometry;
    } while (w[k] < h);
  } else {
    while (w[k - 1] >= h) {
      if (--k <= kPulseGuardSamples - 2) return kPulseBadGeometry;
    }
  }
  r->pwStart = k;
  k = r->fall;
  if (w[k] > h) {
    do {
      if (++k > limit) return kPulseBadGeometry;
    } while (w[k] > h);
  } else {
    while (w[k - 1] <= h) {
      if (--k <= kPulseGuardSamples - 1) return kPulseBadGeometry;
    }
  }
  r->pwEnd = k;
  return 0;
}

// The spectrum and the phase results of the on period; their failures only
// mark the fields.
void FrequencyResults(PulseRecord* r, const double* i, const double* q, double phaseStep, int32_t mode,
                      int32_t sampleOffset, int32_t firstPulseOffset) {
  static double spectrum[kPulseMaxSpectrumLength];
  double enbw = 0.0;
  const int32_t N = pulseSpectrum(r->onStart, r->onEnd, i, q, spectrum, &enbw);
  if (N < 0) {
    r->chanPower = -1.0;
    r->obwLeft = r->ebwLeft = 1.0;
    r->obwRight = r->ebwRight = -1.0;
  } else {
    pulseChannelPower(r, spectrum, N, enbw);
    pulseOccupiedBandwidth(r, spectrum, N);
  }
  // Sample numbers are the caller's: summed in 64 bits, so no value overflows.
  const int32_t timeOffset =
      firstPulseOffset < 0 ? 0 : int32_t(int64_t(sampleOffset) + r->onStart - firstPulseOffset);
  double result[2] = {kPulseNoPhase, kPulseNoPhase};
  if (pulsePhaseAndDeviation(i, q, result, r->onStart, r->onEnd, params.ppPhaseOffset, phaseStep, mode,
                             timeOffset) != 0) {
    result[0] = result[1] = kPulseNoPhase;
  }
  r->phaseForPPPhase = result[0];
  r->carrierFreq = result[1];
}

}  // namespace

PulseMeasParams& pulseMeasParams() { return params; }
PulseSnapshot& pulseSnapshot() { return snapshot; }
const PulseRecord* pulseRecords() { return records; }
int32_t pulseCount() { return count; }

void pulseTakeSnapshot() {
  snapshot.samplingInterval = pulseSettings().samplingInterval;
  snapshot.bins = pulseSettings().bins;
}

void pulsePowerTrace(const double* i, const double* q, double* w, int32_t n) {
  for (int32_t k = 0; k < n; ++k) w[k] = (i[k] * i[k] + q[k] * q[k]) / 100.0;
}

double pulseMaxPower(const double* i, const double* q, int32_t n) {
  double largest = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    const double p = i[k] * i[k] + q[k] * q[k];
    if (p > largest) largest = p;
  }
  return largest;
}

int32_t pulseFitLine(const double* w, int32_t start, int32_t end, double* a, double* b) {
  *a = *b = 0.0;
  const int64_t L = int64_t(end) - start + 1;
  if (L < 4) return -1;
  const int64_t m = L / 2;
  const int64_t skip = L / 4;
  const double* y = w + start + skip;
  double sumW = 0.0, sumKW = 0.0;
  for (int64_t k = 0; k < m; ++k) {
    sumW += y[k];
    sumKW += double(k) * y[k];
  }
  const double M = double(m);
  const double sumK = M * (M - 1) / 2;
  const double sumK2 = M * (M - 1) * (2 * M - 1) / 6;
  const double denominator = M * sumK2 - sumK * sumK;
  *a = (M * sumKW - sumK * sumW) / denominator;
  const double b0 = (sumK2 * sumW - sumK * sumKW) / denominator;
  *b = b0 - *a * double(skip);
  return 0;
}

int32_t pulseMeasureOne(PulseRecord* r, const double* i, const double* q, const double* w, int32_t limit,
                        double phaseStep, int32_t mode, int32_t sampleOffset, int32_t firstPulseOffset) {
  const int32_t rise1 = r->rise1, fall = r->fall, rise2 = r->rise2;
  const bool hasRise2 = rise2 >= 0;

  r->aRise1 = w[rise1] - w[rise1 - 1];
  r->bRise1 = w[rise1];
  if (pulseFitLine(w, rise1, fall, &r->aTop, &r->bTop) != 0) return kPulseTopTooShort;
  EdgeLine(w, fall, rise1, &r->aFall, &r->bFall);
  if (pulseFitLine(w, fall, hasRise2 ? rise2 : limit, &r->aBtm, &r->bBtm) != 0) return kPulseBottomTooShort;
  r->bBtm -= r->aBtm * (fall - rise1);
  if (hasRise2) {
    EdgeLine(w, rise2, rise1, &r->aRise2, &r->bRise2);
  } else {
    r->aRise2 = r->bRise2 = 0.0;
  }

  if (!Intersect(r->aRise1, r->bRise1, r->aTop, r->bTop, &r->xRise1Top) ||
      !Intersect(r->aTop, r->bTop, r->aFall, r->bFall, &r->xTopFall) ||
      !Intersect(r->aFall, r->bFall, r->aBtm, r->bBtm, &r->xFallBtm)) {
    return kPulseBadGeometry;
  }
  if (!hasRise2) {
    r->xBtmRise2 = -1.0;
  } else if (!Intersect(r->aBtm, r->bBtm, r->aRise2, r->bRise2, &r->xBtmRise2)) {
    return kPulseBadGeometry;
  }

  // The on period, checked in doubles before it becomes an index.
  const double onStart = rise1 + std::ceil(r->xRise1Top);
  const double onEnd = rise1 + std::floor(r->xTopFall);
  if (!(onStart >= rise1 && onStart < onEnd && onEnd <= fall)) return kPulseBadGeometry;
  r->onStart = int32_t(onStart);
  r->onEnd = int32_t(onEnd);

  r->onMaxPower = w[r->onStart];
  r->onMaxPos = r->onStart - rise1;
  r->onMinPower = 1e38;
  for (int32_t k = r->onStart; k <= r->onEnd; ++k) {
    if (w[k] > r->onMaxPower) {
      r->onMaxPower = w[k];
      r->onMaxPos = k - rise1;
    }
    if (w[k] < r->onMinPower) r->onMinPower = w[k];
  }
  r->onPower = Mean(w, r->onStart, r->onEnd);
  r->pwThreshold = r->onPower / 2;
  if (PulseWidth(r, w, limit) != 0) return kPulseBadGeometry;

  // The off period, checked in doubles as well.
  const double s = rise1 + std::ceil(r->xFallBtm);
  const double offStart = s <= fall ? fall + 1.0 : s;
  const double offEnd =
      hasRise2 ? std::fmin(rise1 + std::floor(r->xBtmRise2), rise2 - 1.0) : std::floor((s + limit) / 2);
  if (!(offStart < offEnd && offStart > fall && offEnd <= limit)) return kPulseBadGeometry;
  r->offStart = int32_t(offStart);
  r->offEnd = int32_t(offEnd);
  r->offPower = Mean(w, r->offStart, r->offEnd);

  FrequencyResults(r, i, q, phaseStep, mode, sampleOffset, firstPulseOffset);
  return 0;
}

int32_t pulseSearchTrace(const double* i, const double* q, const double* w, int32_t n, int32_t mode,
                         int32_t sampleOffset, int32_t firstPulseOffset) {
  count = 0;
  records[0].rise1 = -1;
  double phaseStep = 2 * M_PI * params.freqOffset * snapshot.samplingInterval;
  const Trace t{w, n - kPulseGuardSamples, params.threshold};
  const auto finish = [&](int32_t code) { return count > 0 ? count : code; };

  int32_t k = kPulseGuardSamples;
  for (;;) {
    const int32_t off = NextFall(t, k);
    if (off >= t.end) return finish(kPulseNoOffPeriod);
    const int32_t rise1 = NextRise(t, off + kPulseConfirmSamples);
    if (rise1 >= t.end) return finish(kPulseNoRise);
    PulseRecord& r = records[count];
    r.rise1 = rise1;
    const int32_t fall = NextFall(t, rise1 + kPulseConfirmSamples);
    if (fall >= t.end) return finish(kPulseNoFall);
    r.fall = fall;
    const int32_t rise2 = NextRise(t, fall + kPulseConfirmSamples);
    if (rise2 >= t.end) {
      if (count > 0) return count;
      // A lone pulse: its off period runs to the search end.
      r.rise2 = -1;
      if (pulseMeasureOne(&r, i, q, w, t.end, phaseStep, mode, sampleOffset, firstPulseOffset) != 0) {
        return kPulseNoRise;
      }
      count = 1;
      return kPulseLonePulse;
    }
    r.rise2 = rise2;
    const int32_t result = pulseMeasureOne(&r, i, q, w, t.end, phaseStep, mode, sampleOffset, firstPulseOffset);
    if (result != 0) return finish(result);
    if (++count == kPulseMaxRecords) return count;
    if (firstPulseOffset < 0) {
      // The first pulse becomes the phase reference; in mode 2 its frequency
      // estimate is removed from the pulses after it.
      firstPulseOffset = int32_t(int64_t(r.onStart) + sampleOffset);
      if (mode == 2) {
        mode = 1;
        phaseStep = 2 * M_PI * params.freqOffset * snapshot.samplingInterval;
      }
    }
    k = fall - 1;  // the next off period starts at this fall, so rise1 is this rise2
  }
}

int32_t pulseFindPulses(double* i, double* q, double* w, int32_t nData, int32_t mode, int32_t sampleOffset,
                        int32_t firstPulseOffset) {
  pulseTakeSnapshot();
  const int64_t magnitude = std::llabs(int64_t(nData));
  const int32_t n = int32_t(magnitude < kPulseMaxSamples ? magnitude : kPulseMaxSamples);
  // One phase, written back in place; a record shorter than one block stays
  // as it is and is then too short for the search as well.
  fspFilterBlocks(i, q, kFspACorrection | kFspAFilter | kFspAWriteBack, 0, n, nullptr, nullptr);
  pulsePowerTrace(i, q, w, n);
  if (nData < 0) return 0;
  return pulseSearchTrace(i, q, w, n, mode, sampleOffset, firstPulseOffset);
}

}  // namespace pulse_meas
