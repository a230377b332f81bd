// PulseTrain: phase unwrapping, carrier frequency and phase estimates (CW
// over the train, CW per pulse, linear FM), carrier removal and the
// pulse-to-pulse carrier phase.

#include "PulseNumerics.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/MatReal64.h"
#include "sorrel/MathUtils.h"
#include "sorrel/PulseTrain.h"
#include "sorrel/VecReal64.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Sorrel {

// Unwraps each pulse in a section of its own, starting from the pulse centre, so that the noisy
// phase in the gaps does not decide the result. The records must be at the same rate as phase.
void PulseTrain::UnwrapPulseTrain(VecReal32& phase) {
  const int length = phase.GetSize();
  float reference = 0;
  int s = 0;
  VecReal32 segment;
  for (int j = 0; j < m_nofPulses; ++j) {
    const PulseRecord* rec = FragmentRecord(j);
    if (rec == nullptr) continue;
    // Sections meet in the middle of the gap: a fall at 200 and a next rise at 400 end this one at
    // 300, and the next begins at 301.
    const int end = std::min((rec->m_fallIndex + rec->m_nextRiseIndex) / 2, length - 1);
    const int c = (rec->m_riseIndex + rec->m_fallIndex) / 2;
    // A centre outside its section means the positions are out of order or past the end of the
    // vector; the remaining samples then keep their wrapped phase.
    if (s > end || c < s || c > end) break;
    segment.Resize(end - s + 1);
    for (int i = s; i <= end; ++i) segment[i - s] = phase[i];
    DSPUtils::Unwrap(segment, c - s, reference, 2 * 3.1415927f);
    for (int i = s; i <= end; ++i) phase[i] = segment[i - s];
    // Carries the unwrapped centre phase to the next pulse, which links the sections into one
    // train.
    reference = phase[c];
    s = end + 1;
  }
}

// Gives the sample range used for a phase fit. The range is not limited to the vector, so callers
// clamp it; an unknown mode returns false and leaves first and last unset.
bool PulseTrain::EstimationWindow(const PulseRecord& rec, int mode, float centreOffset, float start, float end,
                                  bool use50, int& first, int& last) const {
  const double r = rec.m_riseIndex;
  const double f = rec.m_fallIndex;
  // The 50 % points are offsets from m_riseIndex. Without them the rise and fall indices take
  // their place, as offsets 0 and f - r.
  const double e50 = use50 ? rec.m_rise50 : 0.0;
  const double f50 = use50 ? rec.m_fall50 : f - r;
  double centre;
  switch (mode) {
    case PULSE_TIME_REFERENCE_MIDDLE_HALF:
      // Ignores start, end and centreOffset. A rise at 100 and a fall at 180 give 120 to 159.
      first = static_cast<int>(r + std::floor((f - r) * 0.25));
      last = first + static_cast<int>(std::floor((f - r) * 0.5)) - 1;
      return true;
    case PULSE_TIME_REFERENCE_RISE: centre = r + e50 + centreOffset; break;
    case PULSE_TIME_REFERENCE_FALL: centre = r + f50 + centreOffset; break;
    case PULSE_TIME_REFERENCE_CENTRE: centre = r + (e50 + f50) / 2 + centreOffset; break;
    default: return false;
  }
  // start and end are in seconds. Rounding outwards keeps partly covered samples: limits of 150.4
  // and 160.4 give 150 to 161.
  first = static_cast<int>(std::floor(centre + start * m_samplingRate));
  last = static_cast<int>(std::ceil(centre + end * m_samplingRate));
  return true;
}

// Fits one line through the windows of the whole fragment over the absolute sample index, so the
// phase must have been unwrapped across pulses. The slope is in radians per sample and the
// intercept belongs to sample 0. On false the outputs are untouched.
bool PulseTrain::FindFineCWFrequencyOffset(float& frequency, float& phase, VecReal32 const& phaseVec,
                                           PulseTimeReferenceModeTag mode, float start, float end) {
  std::vector<double> xs, ys;
  for (int j = 0; j < m_nofPulses; ++j) {
    const PulseRecord* rec = FragmentRecord(j);
    int first, last;
    if (rec == nullptr) continue;
    if (!EstimationWindow(*rec, mode, 0.0f, start, end, true, first, last)) return false;
    for (int l = std::max(first, 0); l <= std::min(last, phaseVec.GetSize() - 1); ++l) {
      xs.push_back(l);
      ys.push_back(phaseVec[l]);
    }
  }
  // A line needs two points, and clamping may have emptied the windows.
  if (xs.size() < 2) return false;
  VecReal64 x(static_cast<int>(xs.size())), y(static_cast<int>(ys.size()));
  x.Import(xs.data(), x.GetSize());
  y.Import(ys.data(), y.GetSize());
  double slope, intercept;
  DSPUtils::LinearLeastSquareFit(slope, intercept, x, y);
  frequency = static_cast<float>(slope);
  phase = static_cast<float>(intercept);
  return true;
}

// Fits a line to each pulse alone, so no phase continuity between pulses is needed, and stores the
// slope in the record. The common frequency is the mean of the slopes weighted by sample count.
bool PulseTrain::FindFineCWFrequencyOffset(float& frequency, VecReal32& intercepts, VecReal32 const& phaseVec) {
  intercepts.Resize(m_nofPulses);
  intercepts.SetZero();
  double weighted = 0, points = 0;
  for (int j = 0; j < m_nofPulses; ++j) {
    PulseRecord* rec = FragmentRecord(j);
    if (rec == nullptr) continue;
    float slope, intercept;
    if (!PulseRecord::FitTopLine(slope, intercept, phaseVec, rec->m_riseIndex, rec->m_fallIndex, 0.5f)) continue;
    rec->m_frequencyOffset = slope;
    intercepts[j] = intercept;
    // The factor 0.5 matches the fraction handed to FitTopLine, so the weight follows the samples
    // used. Weights 40 and 20 with slopes 0.10 and 0.16 give 7.2 / 60 = 0.12.
    const int count = static_cast<int>((rec->m_fallIndex - rec->m_riseIndex + 1) * 0.5f);
    weighted += static_cast<double>(count) * slope;
    points += count;
  }
  if (points <= 0) return false;
  frequency = static_cast<float>(weighted / points);
  return true;
}

// Stores frequencies relative to the first record of the train, not of the fragment. Nothing is
// changed when that record is missing or cannot be fitted.
void PulseTrain::ComputeRelativeCWFrequencyOffset(VecReal32 const& phaseVec) {
  PulseRecord* reference = m_records[0];
  if (reference == nullptr) return;
  float slope, intercept;
  if (!PulseRecord::FitTopLine(slope, intercept, phaseVec, reference->m_riseIndex, reference->m_fallIndex, 0.5f))
    return;
  const float referenceSlope = slope;
  reference->m_frequencyOffset = 0;
  // Starting at 1 or later keeps the reference's own offset at 0. Pulses whose fit fails keep
  // their earlier value.
  for (int index = std::max(1, m_cumuNofPulses); index < m_cumuNofPulses + m_nofPulses && index < kMaxRecords;
       ++index) {
    PulseRecord* rec = m_records[index];
    if (rec != nullptr && PulseRecord::FitTopLine(slope, intercept, phaseVec, rec->m_riseIndex, rec->m_fallIndex, 0.5f))
      rec->m_frequencyOffset = slope - referenceSlope;
  }
}

// Least-squares fit of c0 * d^2 + c1 * d + c2 + c3 * l, where d counts from each pulse's own
// reference point and l runs through the block. The restart of d at each pulse is what separates
// the chirp, common to the pulses, from the carrier over the train.
bool PulseTrain::FindLFMTimeFreqOffset(float& c0, float& c1, float& c3, float& c2, VecReal32 const& phaseVec,
                                       float offset, PulseTimeReferenceModeTag mode, float start, float end,
                                       bool use50) {
  std::vector<double> rows, values;
  for (int j = 0; j < m_nofPulses; ++j) {
    const PulseRecord* rec = FragmentRecord(j);
    if (rec == nullptr) continue;
    const double r = rec->m_riseIndex;
    const double e50 = use50 ? rec->m_rise50 : 0.0;
    const double f50 = use50 ? rec->m_fall50 : rec->m_fallIndex - r;
    double centre;
    // d is measured from the rise in the middle-half mode too, although the samples then come from
    // the middle of the pulse.
    switch (mode) {
      case PULSE_TIME_REFERENCE_MIDDLE_HALF:
      case PULSE_TIME_REFERENCE_RISE: centre = r + e50 + offset * m_samplingRate; break;
      case PULSE_TIME_REFERENCE_FALL: centre = r + f50; break;
      case PULSE_TIME_REFERENCE_CENTRE: centre = r + (e50 + f50) / 2; break;
      default: return false;
    }
    int first, last;
    // The result needs no check, because the switch above has already refused unknown modes.
    EstimationWindow(*rec, mode, 0.0f, start, end, use50, first, last);
    for (int l = std::max(first, 0); l <= std::min(last, phaseVec.GetSize() - 1); ++l) {
      const double d = l - centre;
      rows.insert(rows.end(), {d * d, d, 1.0, static_cast<double>(l)});
      values.push_back(phaseVec[l]);
    }
  }
  const int n = static_cast<int>(values.size());
  if (n == 0) return false;
  MatReal64 a(n, 4), at, ata, inverse;
  a.Import(rows.data(), n, 4);
  // Solves the normal equations: the inverse of the transposed matrix times the matrix, applied to
  // the transposed matrix times the values.
  MathUtils::Trns(at, a);
  MathUtils::Mul(ata, at, a);
  MathUtils::Inv(inverse, ata);  // a singular system throws 8004
  VecReal64 y(n), aty, q;
  y.Import(values.data(), n);
  MathUtils::Mul(aty, at, y);
  MathUtils::Mul(q, inverse, aty);
  c0 = static_cast<float>(q[0]);
  c1 = static_cast<float>(q[1]);
  c2 = static_cast<float>(q[2]);
  c3 = static_cast<float>(q[3]);
  return true;
}

// Evaluates the fitted phase at factor times the rate of the fit. An unknown mode or a factor
// below 1 leaves out unchanged.
void PulseTrain::GenerateCorrectionPhase(VecReal32& out, int length, float c0, float c1, float c3, float c2,
                                         PulseTimeReferenceModeTag mode, int factor) {
  if (mode < PULSE_TIME_REFERENCE_MIDDLE_HALF || mode > PULSE_TIME_REFERENCE_CENTRE || factor < 1) return;
  const int total = length * factor;
  out.Resize(total);
  // A sample step is now factor times shorter, so linear terms are divided once and the square
  // term twice. With factor 4, c0 = 0.16 becomes 0.01, and 40 new samples give 16, just as 10 old
  // ones did.
  const double a = c2, b = static_cast<double>(c1) / factor, c = static_cast<double>(c0) / factor / factor,
               d = static_cast<double>(c3) / factor;
  int from = 0;
  for (int j = 0; j < m_nofPulses; ++j) {
    const PulseRecord* rec = FragmentRecord(j);
    if (rec == nullptr) continue;
    double centre;
    if (mode == PULSE_TIME_REFERENCE_FALL)
      centre = static_cast<double>(factor) * rec->m_fallIndex;
    else if (mode == PULSE_TIME_REFERENCE_CENTRE)
      centre = static_cast<double>(factor) * ((rec->m_riseIndex + rec->m_fallIndex) / 2);
    else
      centre = static_cast<double>(factor) * rec->m_riseIndex;
    const bool last = j == m_nofPulses - 1;
    // Each pulse's parabola holds up to the middle of the following gap, and the last one to the
    // end, so the sections join without holes.
    const int to = last ? total : std::min(total, factor * ((rec->m_fallIndex + rec->m_nextRiseIndex) / 2));
    for (int J = from; J < to; ++J) {
      const double delta = J - centre;
      out[J] = static_cast<float>(a + delta * (b + c * delta) + d * J);
    }
    from = std::max(from, to);
  }
}

// The shift is passed as a non-negative frequency with a flag for the negative case, where the
// sign of the phase is turned as well.
void PulseTrain::CorrectFreqPhase(VecCplx32& x, float frequency, float phase) {
  constexpr double twoPi = 2 * std::numbers::pi;
  // Brings the phase into one turn: -1 becomes about 5.283. The negative branch takes the turn off
  // again and passes 1.
  double p = phase - twoPi * std::floor(phase / twoPi);  // [0, 2 pi)
  if (frequency > 0) {
    DSPUtils::ShiftFreq(x, frequency / 6.2831855, p, false);
  } else {
    if (p > 0) p -= twoPi;  // (-2 pi, 0]
    DSPUtils::ShiftFreq(x, -frequency / 6.2831855, -p, true);
  }
}

// Measures the phase at p samples after m_riseIndex and stores it relative to refDeg, which is in
// degrees. With fewer than two samples left in range the phase fields keep their old values.
void PulseTrain::MeasureCarrierPhase(PulseRecord& rec, VecCplx32 const& x, float refDeg, float p) {
  const int r = rec.m_riseIndex;
  rec.m_ppPhasePoint = p;
  rec.m_ppPhaseTime = static_cast<double>(r) + p;
  // Cuts out the pulse with both edges, limited to the vector, so the spline is not shaped by
  // neighbouring pulses.
  const int w0 = std::max(0, static_cast<int>(r + rec.m_model.riseStart));
  const int w1 = std::min(static_cast<int>(r + rec.m_model.fallEnd + 1), x.GetSize() - 1);
  const int n = w1 - w0 + 1;
  if (n < 2) return;
  VecReal32 re(n), im(n);
  for (int i = 0; i < n; ++i) {
    re[i] = x[w0 + i].re;
    im[i] = x[w0 + i].im;
  }
  // The cut begins at w0, so the position is shifted: rise 1000, w0 995 and p 20.5 give 25.5.
  const double at = (r - w0) + static_cast<double>(p);
  // Real and imaginary parts are interpolated separately because the phase itself jumps at a full
  // turn.
  const float i = PulseNumerics::SplineValue(*m_spline, re, 0, n - 1, at);
  const float q = PulseNumerics::SplineValue(*m_spline, im, 0, n - 1, at);
  rec.m_carrierPhase = PulseNumerics::WrapPhase(std::atan2(q, i));
  // 0.0055555557 is 1 / 180. The difference is wrapped again because subtracting two wrapped
  // phases can leave the range.
  const double relative = PulseNumerics::WrapPhase(rec.m_carrierPhase - refDeg * 3.1415927f * 0.0055555557f);
  rec.m_ppPhase = static_cast<float>(relative * 180 / 3.1415927f);
}

// Measures each pulse at the same delay after its rising 50 % point and relates it to the first
// pulse of the fragment. The result is the number of pulses measured; without a usable first pulse
// it is 0.
int PulseTrain::ComputePulseToPulseCarrierPhase(VecCplx32 const& x, float point) {
  PulseRecord* first = FragmentRecord(0);
  if (first == nullptr || first->m_status == 2) return 0;
  float p = first->m_rise50 + point;
  if (p > first->m_fall50) {
    first->m_status = 3;
    return 0;
  }
  MeasureCarrierPhase(*first, x, 0.0f, p);
  // Keeps the first pulse's own phase, measured against 0 degrees, before its field is set to 0 as
  // the reference.
  const float reference = first->m_ppPhase;
  first->m_ppPhase = 0;
  int count = 1;
  for (int j = 1; j < m_nofPulses; ++j) {
    PulseRecord* rec = FragmentRecord(j);
    // Pulses with status 2 are left out and not counted, so the caller sees a result below the
    // pulse count.
    if (rec == nullptr || rec->m_status == 2) continue;
    p = point + rec->m_rise50;
    if (p >= first->m_fall50) {
      rec->m_status = 3;
      continue;
    }
    MeasureCarrierPhase(*rec, x, reference, p);
    rec->m_status = 4;
    ++count;
  }
  return count;
}

}  // namespace Sorrel
