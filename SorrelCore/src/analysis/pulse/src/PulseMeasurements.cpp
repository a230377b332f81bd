// PulseTrain: power and amplitude, reference levels, edge timing by spline
// crossings, peak, ripple and droop of the fragment's pulses.

#include "PulseNumerics.h"
#include "sorrel/PulseTrain.h"

#include <algorithm>
#include <cmath>

namespace Sorrel {

namespace {

// Amplitude of a power in the intensity unit.
float AmplitudeOfPower(float power, int unit) {
  // Inverse of the scaling in GenerateIntensity: a power of 1 is a magnitude of 10 or an RMS
  // magnitude of 7.07.
  switch (unit) {
    case PULSE_INTENSITY_RMS_MAGNITUDE: return std::sqrt(50.0f * power);
    case PULSE_INTENSITY_POWER: return power;
    default: return std::sqrt(100.0f * power);
  }
}

// The window v[first .. last] and its spline's second derivatives.
void SplineWindow(Spline& spline, VecReal32& y, VecReal32& table, VecReal32 const& v, int first, int last, int step) {
  const int n = std::max(0, (last - first) / step + 1);
  y.Resize(n);
  VecReal32 grid(n);
  for (int j = 0; j < n; ++j) {
    y[j] = v[first + j * step];
    // The grid counts steps, not samples of v, so crossings found on it must be scaled by step.
    grid[j] = static_cast<float>(j);
  }
  if (n < 2 || !spline.MakeSplineTable(table, y, grid)) {
    table.Resize(n);
    // Zero second derivatives turn the spline into straight lines between samples, so crossings
    // can still be searched.
    table.SetZero();
  }
}

}  // namespace

void PulseTrain::ComputePowerRelatedMeasure(VecReal32 const& power, float noisePower) {
  // Record positions are on the interpolated grid while power is indexed on the original one,
  // hence the division by k below.
  const double k = std::max(m_interpolationFactor, 1);
  for (int j = 0; j < m_nofPulses; ++j) {
    PulseRecord* rec = FragmentRecord(j);
    if (rec == nullptr) continue;
    const PulseEdgeModel& m = rec->m_model;
    const double r = rec->m_riseIndex;
    // Mean of the power from position a to b of the record.
    auto mean = [&](float& field, double a, double b, float less) {
      double integral;
      // When the range leaves the vector the field keeps its former value.
      if (!PulseNumerics::Integrate(integral, *m_spline, power, (r + a) / k, (r + b) / k)) return false;
      // Multiplying by k converts the length back: a constant power of 2 over 40 positions at k =
      // 4 integrates to 20, and 4 * 20 / 40 is 2 again.
      field = static_cast<float>(k * integral / (b - a)) - less;
      return true;
    };
    mean(rec->m_onPower, m.riseEnd, m.fallStart, 0.0f);
    rec->m_onAmplitude = rec->m_amplitude = AmplitudeOfPower(rec->m_onPower, m_intensityUnit);
    // Subtracting the noise can take a quiet gap below zero, so the result is floored at 0. The on
    // power above is kept without noise correction.
    if (mean(rec->m_offPower, m.fallEnd, m.nextRiseStart, noisePower)) rec->m_offPower = std::max(rec->m_offPower, 0.0f);
    if (mean(rec->m_averagePower, m.riseStart, m.nextRiseStart, noisePower))
      rec->m_averagePower = std::max(rec->m_averagePower, 0.0f);
    rec->m_averageAmplitude = AmplitudeOfPower(rec->m_averagePower, m_intensityUnit);
  }
}

// Must run before ComputeTimingMeasure, which scales its levels by these references. Outside the
// edge-model mode it also needs m_amplitude from ComputePowerRelatedMeasure.
void PulseTrain::ComputeReference(PulseReferenceModeTag mode) {
  for (int j = 0; j < m_nofPulses; ++j) {
    PulseRecord* rec = FragmentRecord(j);
    if (rec == nullptr) continue;
    if (mode == PULSE_REFERENCE_EDGE_MODEL) {
      rec->m_riseReference = rec->m_topReference = rec->m_model.riseEndLevel;
      // On a sloping top the two edges get different references, each from its own corner.
      rec->m_fallReference = rec->m_model.fallStartLevel;
    } else {
      rec->m_riseReference = rec->m_fallReference = rec->m_topReference = rec->m_amplitude;
    }
  }
}

// Finds six level crossings on one spline window and stores them relative to the rise index. The
// chain stops at the first failure, leaving the remaining fields as they were.
bool PulseTrain::MeasureEdgeTimes(PulseRecord& rec, VecReal32 const& v, float frac, float low, float high) {
  const int r = rec.m_riseIndex;
  // The 80 extra samples on each side give the spline and the crossing search room beyond the
  // edges.
  const int w0 = std::max(0, static_cast<int>(r + rec.m_model.riseStart) - 80);
  const int w1 = std::min(static_cast<int>(r + rec.m_model.fallEnd) + 80, v.GetSize() - 1);
  if (w1 - w0 < 1) return false;
  VecReal32 y, table;
  SplineWindow(*m_spline, y, table, v, w0, w1, 1);
  // The rise index in window coordinates: it is both the start of the rising searches and the
  // offset taken off each result.
  const double fromRise = r - w0;
  const double fromFall = rec.m_fallIndex - w0;
  auto cross = [&](float& field, float level, double start, bool falling) {
    double x;
    if (!PulseNumerics::SplineCrossing(x, level, start, y, table, falling, 0.0001f * std::fabs(level))) return false;
    field = static_cast<float>(x - fromRise);
    return true;
  };
  return cross(rec.m_rise50, frac * rec.m_riseReference, fromRise, false) &&
         cross(rec.m_fall50, frac * rec.m_fallReference, fromFall, true) &&
         cross(rec.m_riseLow, low * rec.m_riseReference, fromRise, false) &&
         cross(rec.m_riseHigh, high * rec.m_riseReference, fromRise, false) &&
         cross(rec.m_fallLow, low * rec.m_fallReference, fromFall, true) &&
         cross(rec.m_fallHigh, high * rec.m_fallReference, fromFall, true);
}

bool PulseTrain::MeasureNextRise50(PulseRecord& rec, VecReal32 const& v, float frac) {
  const int k = std::max(m_interpolationFactor, 1);
  const int r = rec.m_riseIndex;
  const int c0 = std::max(0, static_cast<int>(r + rec.m_model.nextRiseStart) - 80);
  const int e = std::min(static_cast<int>(r + rec.m_nextRiseEnd) + 80, v.GetSize() - 1);
  // The second term keeps the last index inside v. For k = 4, c0 = 10, e = 50 and 100 samples the
  // terms are 11 and 23, so the window ends at 10 + 10 * 4 = 50.
  const int count = std::min(e / k - c0 / k + 1, (v.GetSize() - 1 - c0) / k + 1);
  if (count < 2) return false;
  VecReal32 y, table;
  SplineWindow(*m_spline, y, table, v, c0, c0 + (count - 1) * k, k);
  const float level = frac * rec.m_riseReference;
  double x;
  // The window holds every k-th sample, so the start position is divided by k.
  if (!PulseNumerics::SplineCrossing(x, level, static_cast<double>(rec.m_nextRiseIndex - c0) / k, y, table, false,
                                     0.0001f * std::fabs(level)))
    return false;
  // Back from window steps to positions relative to the rise index.
  rec.m_nextRise50 = static_cast<float>(k * x - (r - c0));
  return true;
}

// Works in three passes: edge crossings, next-rise crossings, then the quantities derived from
// both. samplingInterval must be the spacing of v, as all positions are on its grid.
void PulseTrain::ComputeTimingMeasure(VecReal32 const& v, float samplingInterval, float low, float high,
                                      PulseIntensityModeTag mode) {
  // 0.7071 of an amplitude corresponds to half its power.
  const float frac = mode == PULSE_INTENSITY_MODE_HALF ? 0.5f : 0.7071f;
  for (int j = 0; j < m_nofPulses; ++j) {
    PulseRecord* rec = FragmentRecord(j);
    if (rec == nullptr) continue;
    const PulseEdgeModel& m = rec->m_model;
    rec->m_topTime = (m.fallStart - m.riseEnd) * samplingInterval;
    rec->m_offTime = (m.nextRiseStart - m.fallEnd) * samplingInterval;
    if (MeasureEdgeTimes(*rec, v, frac, low, high)) {
      rec->m_riseTime = (rec->m_riseHigh - rec->m_riseLow) * samplingInterval;
      rec->m_fallTime = (rec->m_fallLow - rec->m_fallHigh) * samplingInterval;
    } else {
      // Status 2 marks failed timing and makes ComputeAmplitudeRelatedMeasure skip the record.
      rec->m_status = 2;
    }
  }
  // A separate pass, because it reads the following record's status and crossing from the first
  // one.
  for (int j = 0; j < m_nofPulses; ++j) {
    PulseRecord* rec = FragmentRecord(j);
    if (rec == nullptr) continue;
    const PulseRecord* next = j + 1 < m_nofPulses ? FragmentRecord(j + 1) : nullptr;
    if (next == nullptr)
      MeasureNextRise50(*rec, v, frac);  // the last pulse keeps its status
    else if (next->m_status == 2)
      rec->m_nextRise50 = static_cast<float>(rec->m_nextRiseIndex - rec->m_riseIndex) + next->m_rise50;
    else if (!MeasureNextRise50(*rec, v, frac))
      rec->m_status = 2;
  }
  for (int j = 0; j < m_nofPulses; ++j) {
    PulseRecord* rec = FragmentRecord(j);
    if (rec == nullptr) continue;
    // With crossings at 2, 42 and 202 the width is 40 samples, the period 200 and the duty cycle
    // 0.2; an interval of 1e-6 then gives a repetition rate of 5000.
    const float on = rec->m_fall50 - rec->m_rise50;
    const float period = rec->m_nextRise50 - rec->m_rise50;
    rec->m_width = on * samplingInterval;
    rec->m_dutyCycle = on / period;
    rec->m_period = period * samplingInterval;
    rec->m_prf = 1.0f / rec->m_period;
  }
}

void PulseTrain::ComputeAmplitudeRelatedMeasure(VecReal32 const& v) {
  const int length = v.GetSize();
  // Centres the ripple window on the pulse: a portion of 0.5 gives 0.25 and 0.75, and a span of 41
  // samples then covers offsets 10 to 30.
  const float lo = (1 - m_ripplePortion) / 2;
  const float hi = m_ripplePortion + lo;
  for (int j = 0; j < m_nofPulses; ++j) {
    PulseRecord* rec = FragmentRecord(j);
    if (rec == nullptr || rec->m_status == 2) continue;
    const int r = rec->m_riseIndex;
    const PulseEdgeModel& m = rec->m_model;

    const int n = static_cast<int>(std::ceil(rec->m_fallIndex - r + 1.0));
    // Starting from 0, a pulse without positive samples reports a peak of 0 at position 0. Of
    // equal peaks the first is kept.
    float peak = 0;
    int at = 0;
    for (int i = 0; i < n && r + i < length; ++i)
      if (r + i >= 0 && v[r + i] > peak) {
        peak = v[r + i];
        at = i;
      }
    rec->m_peakAmplitude = peak;
    rec->m_peakPosition = static_cast<float>(at);

    const int span = rec->m_fallIndex - r + 1;
    const int first = r + static_cast<int>(span * lo);
    const int count = static_cast<int>(std::ceil(span * (hi - lo)));
    float g = -999, f = 999;
    for (int i = 0; i < count; ++i) {
      const int index = first + i;
      if (index < 0 || index >= length) continue;
      const float line = m.topSlope * static_cast<float>(index - r) + m.topIntercept;
      // Relative to the fitted top, so a steady slope does not count as ripple.
      const float deviation = (v[index] - line) / line;
      if (deviation > g) {
        g = deviation;
        rec->m_rippleMaxValue = v[index];
        // Counted from the start of the ripple window, unlike m_peakPosition, which counts from
        // the rise index.
        rec->m_rippleMaxPosition = i;
      }
      if (deviation < f) {
        f = deviation;
        rec->m_rippleMinValue = v[index];
        rec->m_rippleMinPosition = i;
      }
    }
    if (m_intensityUnit == PULSE_INTENSITY_MAGNITUDE || m_intensityUnit == PULSE_INTENSITY_RMS_MAGNITUDE) {
      // g is the largest deviation and f the smallest. Amplitude deviations of 0.1 and -0.1 give a
      // ripple of 0.2 and a power ripple of 1.21 + 1.21 - 2 = 0.42.
      rec->m_ripple = g - f;
      rec->m_ripplePower = (f - 1) * (f - 1) + (g + 1) * (g + 1) - 2;
    } else if (m_intensityUnit == PULSE_INTENSITY_POWER) {
      // The power unit takes the reverse path: deviations of 0.21 and -0.21 give 1.1 + 1.1 - 2 =
      // 0.2 and 0.42.
      rec->m_ripple = std::sqrt(g + 1) + std::sqrt(1 - f) - 2;
      rec->m_ripplePower = g - f;
    }
    // Percentage change of the squared level along the top, negative when it falls: from 10 to 9
    // at amplitude 10 gives -19.
    rec->m_droop = (m.fallStartLevel * m.fallStartLevel - m.riseEndLevel * m.riseEndLevel) * 100 /
                   (rec->m_amplitude * rec->m_amplitude);
  }
}

}  // namespace Sorrel
