/*
 * Turns I/Q records into amplitude, frequency, phase and de-rotated traces, and folds successive
 * traces into running averages. Phases come from atan2, and WrapPhase reduces their differences to
 * within half a turn, so a jump across pi reads as a small step. The loops that follow phase mark
 * a zero sample before testing it and its predecessor, so samples must be handled in order. Steps
 * that pass IsSteady feed the returned means. AmplitudeTrace writes a fresh mask that the other
 * traces can take as input.
 */
#include "time_traces.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kLog10Of2 = 0.30102999566398119523;
constexpr double kNoLevel = -1000.0;
// A phase step within this bound between samples of similar power counts
// toward the carrier and phase averages.
constexpr double kSteadyStep = 0.1 * kPi;

double Power(double i, double q) { return (i * i + q * q) * 0.01; }

// Only sets marks and never clears them, so a sample masked by an earlier amplitude threshold
// stays masked.
void MarkZeroSample(const double* i, const double* q, int32_t* mask, size_t k) {
  if (i[k] == 0 && q[k] == 0) mask[k] = -1;
}

// A step of a steady signal: small, and neither power more than twice the other.
bool IsSteady(double step, double power, double previousPower) {
  // Testing the ratio both ways makes the order of the powers irrelevant. If one power is 0, one
  // ratio is 0 and the test fails; if both are, the NaN fails it.
  return step >= -kSteadyStep && step <= kSteadyStep && power / previousPower >= 0.5 &&
         previousPower / power >= 0.5;
}

}  // namespace

double WrapPhase(double x, double s) {
  if (!(s > 0)) return x;
  const double period = 2 * kPi * s;
  // Rounding up makes the upper end inclusive. With s = 1, x = pi gives 0 turns and stays, while x
  // = -pi gives -1 and becomes pi.
  const double turns = std::ceil((x - s * kPi) / period);
  return turns == 0 ? x : x - turns * period;
}

// With previous = 1, step = 2 and s = 0, d becomes 2 - 2 pi and the result is about -3.283 instead
// of 3. With s = 1 the final wrap brings it back to 3, so the steering shows only for other
// scales.
double StepPhaseAcrossGap(double previous, double step, double s) {
  double d = WrapPhase(step, 1);
  if (d > kPi / 2 && previous > 0) {
    d -= 2 * kPi;
  } else if (d < -kPi / 2 && previous < 0) {
    d += 2 * kPi;
  }
  return WrapPhase(previous + d, s);
}

// The match is exact and case-sensitive, so "dbm" silently gives watts, just as "W" does.
AmplitudeUnit AmplitudeUnitOf(const char* text) {
  if (std::strcmp(text, "V") == 0) return AmplitudeUnit::Volt;
  if (std::strcmp(text, "dBm") == 0) return AmplitudeUnit::Dbm;
  if (std::strcmp(text, "dBuV") == 0 || std::strcmp(text, "dB\xB5V") == 0) return AmplitudeUnit::DbMicroVolt;
  return AmplitudeUnit::Watt;
}

double ClampAmplitudeRatio(double ratio) {
  if (!(ratio > 0)) return 0;
  // Below 1, the threshold stays under a positive average, so a record of constant power is not
  // masked as a whole.
  return ratio > 0.977 ? 0.977 : ratio;
}

double AmplitudeTrace(double ratio, AmplitudeUnit unit, const double* i, const double* q, size_t n,
                      double* amplitude, int32_t* mask) {
  double sum = 0;
  // The threshold depends on the mean of the whole record, so the powers are summed in a pass of
  // their own.
  for (size_t k = 0; k < n; ++k) sum += Power(i[k], q[k]);
  const double average = n > 0 ? sum / double(n) : 0;
  const double threshold = average * ratio;
  for (size_t k = 0; k < n; ++k) {
    const double p = Power(i[k], q[k]);
    // Overwrites whatever the mask held. The second test is needed for ratio 0, where the
    // threshold is 0 and no power lies below it.
    mask[k] = (p < threshold || p <= 0) ? -1 : 0;
    switch (unit) {
      case AmplitudeUnit::Volt:
        // RMS volts across 50 ohms: 0.01 W gives sqrt(0.5), about 0.707.
        amplitude[k] = std::sqrt(50 * p);
        break;
      case AmplitudeUnit::Dbm:
        amplitude[k] = p > 0 ? 10 * std::log10(p) + 30 : kNoLevel;
        break;
      case AmplitudeUnit::DbMicroVolt:
        // From V^2 = 50 p: 10 log10(50) is 20 - 10 log10(2), and microvolts add 120. A power of
        // 0.01 W gives about 116.99.
        amplitude[k] = p > 0 ? 10 * std::log10(p) + 140 - 10 * kLog10Of2 : kNoLevel;
        break;
      case AmplitudeUnit::Watt:
        amplitude[k] = p;
        break;
    }
  }
  return average;
}

double FrequencyTrace(double center, double deltaT, const double* i, const double* q, int32_t* mask, size_t n,
                      double* freq) {
  if (n == 0) return center;
  double sum = 0;
  size_t count = 0;
  MarkZeroSample(i, q, mask, 0);
  double previousPhase = std::atan2(q[0], i[0]);
  double previousPower = Power(i[0], q[0]);
  for (size_t k = 1; k < n; ++k) {
    const double phase = std::atan2(q[k], i[k]);
    const double power = Power(i[k], q[k]);
    MarkZeroSample(i, q, mask, k);
    // A step needs two valid ends, so one masked sample blanks the steps on both its sides.
    if (mask[k] != 0 || mask[k - 1] != 0) {
      freq[k - 1] = center;
    } else {
      const double d = WrapPhase(phase - previousPhase, 1);
      // The wrapped step limits the offset from center to 1 / (2 deltaT). A step of 0.1 pi at
      // deltaT = 1e-6 is 50 kHz.
      freq[k - 1] = center + d / (2 * kPi * deltaT);
      if (IsSteady(d, power, previousPower)) {
        sum += freq[k - 1];
        ++count;
      }
    }
    previousPhase = phase;
    previousPower = power;
  }
  if (n >= 2) {
    // n samples have only n - 1 steps, so the last point repeats the value and mask of the one
    // before.
    freq[n - 1] = freq[n - 2];
    mask[n - 1] = mask[n - 2];
  }
  return count > 0 ? sum / double(count) : center;
}

double DerotatedTrace(double deltaF, double deltaT, double deltaP, const double* i, const double* q, int32_t* mask,
                      size_t n, double* roti, double* rotq) {
  for (size_t k = 0; k < n; ++k) {
    // Computed from k each time rather than accumulated, so rounding errors do not build up along
    // the record.
    const double angle = deltaP - 2 * kPi * deltaT * deltaF * double(k);
    const double c = std::cos(angle), s = std::sin(angle);
    // The outputs must not share memory with i and q: the next line, and the zero test further
    // down, still read the inputs.
    roti[k] = i[k] * c - q[k] * s;
    rotq[k] = i[k] * s + q[k] * c;
  }
  if (n == 0) return 0;
  double sum = 0;
  size_t count = 0;
  double a = WrapPhase(std::atan2(rotq[0], roti[0]), 1);
  MarkZeroSample(i, q, mask, 0);
  // The first sample has no step to judge, so it counts toward the mean whenever it is valid.
  if (mask[0] == 0) {
    sum = a;
    count = 1;
  }
  double previousPower = Power(roti[0], rotq[0]);
  for (size_t k = 1; k < n; ++k) {
    const double phase = std::atan2(rotq[k], roti[k]);
    const double power = Power(roti[k], rotq[k]);
    MarkZeroSample(i, q, mask, k);
    // Measured from the running phase, which may pass pi: a = 3.0 and phase = -3.1 give d of about
    // 0.183 and a new a of 3.183.
    const double d = WrapPhase(phase - a, 1);
    if (mask[k] != 0 || mask[k - 1] != 0) {
      // Scale 0 keeps the running phase unwrapped over the gap, as in the branch below.
      a = StepPhaseAcrossGap(a, d, 0);
    } else {
      a += d;
      if (IsSteady(d, power, previousPower)) {
        sum += a;
        ++count;
      }
    }
    previousPower = power;
  }
  return count > 0 ? sum / double(count) : 0.0;
}

void PhaseTrace(int32_t scale, double deltaP, const double* i, const double* q, int32_t* mask, size_t n,
                double* phase) {
  if (n == 0) return;
  phase[0] = WrapPhase(std::atan2(q[0], i[0]) + deltaP, scale);
  for (size_t k = 1; k < n; ++k) {
    const double g = std::atan2(q[k], i[k]) + deltaP;
    MarkZeroSample(i, q, mask, k);
    // The previous output may already be wrapped with scale, but that removed whole turns only, so
    // d is unaffected. From 3.0 to g = -3.0, d is 0.283; scale 2 stores 3.283, scale 1 stores
    // -3.0.
    const double d = WrapPhase(g - phase[k - 1], 1);
    phase[k] = (mask[k] != 0 || mask[k - 1] != 0) ? StepPhaseAcrossGap(phase[k - 1], d, scale)
                                                  : WrapPhase(phase[k - 1] + d, scale);
  }
}

namespace {

// The first trace of an average: copied as it is.
void CopyTrace(const double* data, const int32_t* mask, double* result, int32_t* resultMask, size_t n) {
  std::memcpy(result, data, sizeof(double) * n);
  std::memcpy(resultMask, mask, sizeof(int32_t) * n);
}

}  // namespace

void AverageTrace(int32_t count, const double* data, const int32_t* mask, double* result, int32_t* resultMask,
                  size_t n) {
  if (count <= 1) return CopyTrace(data, mask, result, resultMask, n);
  for (size_t k = 0; k < n; ++k) {
    // The old mean is weighted with the traces it holds: count 3, mean 4 and a new value of 7 give
    // (2 * 4 + 7) / 3 = 5.
    result[k] = (double(count - 1) * result[k] + data[k]) / count;
    // A point masked in one trace stays masked until a count of 1 restarts the average, though its
    // value is still averaged.
    resultMask[k] = (mask[k] != 0 || resultMask[k] != 0) ? -1 : 0;
  }
}

void AverageDbmTrace(int32_t count, const double* data, const int32_t* mask, double* result, int32_t* resultMask,
                     size_t n) {
  if (count <= 1) return CopyTrace(data, mask, result, resultMask, n);
  for (size_t k = 0; k < n; ++k) {
    double t = 0;
    if (mask[k] == 0 && resultMask[k] == 0) {
      // Levels become watts first: 10 and 20 dBm with count 2 average to 0.055 W, or 17.4 dBm, not
      // 15.
      t = (double(count - 1) * std::pow(10.0, result[k] / 10 - 3) + std::pow(10.0, data[k] / 10 - 3)) / count;
    }
    // A masked point arrives here with t = 0 and loses its level, as does a power that underflows
    // to 0.
    if (t > 0) {
      result[k] = 10 * std::log10(t) + 30;
      resultMask[k] = 0;
    } else {
      result[k] = kNoLevel;
      resultMask[k] = -1;
    }
  }
}
