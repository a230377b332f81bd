// PulseTrain: statistics over a range of pulses, the pulse-to-pulse phases
// over all fragments and the spare average-power operations.

#include "PulseNumerics.h"
#include "sorrel/PulseTrain.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace Sorrel {

namespace {

// Parameters are numbered by their place in the array in AddToStatistics; the slot tables below
// index the same order, so a change there must be carried through here.
constexpr int kParameters = 13;
// The period appears in neither slot table; its results go to m_periodStat and m_periodSpectrum.
constexpr int kPeriodParameter = 6;
// The parameter each slot of the minimum, maximum, variance and spectrum
// results holds.
constexpr int kSlotParameter[PulseTrain::kStatParameters] = {0, 0, 1, 2, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12};
// The same for the mean slots; -1: written elsewhere (3 average power) or
// never (4).
constexpr int kMeanSlotParameter[PulseTrain::kMeanStatSlots] = {0, 0, 1, -1, -1, 2, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12};
// The -1 in the mean table keeps ComputeStat from overwriting this slot, which the average-power
// methods fill.
constexpr int kAveragePowerSlot = 3;

// A model phase reduced by whole turns, then into [-pi, pi).
double ReduceModelPhase(double value) {
  // Whole turns are removed in one step, as WrapPhase moves by single turns and would take long on
  // a large phase. 20 rad loses 3 turns and becomes 1.1504; 4 rad passes unchanged and is wrapped
  // to -2.2832.
  constexpr double twoPi = 2 * std::numbers::pi;
  if (value > 0)
    value -= twoPi * std::floor(value / twoPi);
  else
    value += twoPi * std::floor(-value / twoPi);
  return PulseNumerics::WrapPhase(value);
}

}  // namespace

void PulseTrain::AddToStatistics(VecReal32& v, const PulseRecord& r) {
  const float values[kParameters] = {r.m_onAmplitude, r.m_peakAmplitude, r.m_averageAmplitude, r.m_dutyCycle,
                                     r.m_width,       r.m_prf,           r.m_period,           r.m_riseTime,
                                     r.m_fallTime,    r.m_ripple,        r.m_ripplePower,      r.m_droop,
                                     r.m_ppPhase};
  v.Resize(kParameters);
  v.Import(values, kParameters);
}

// When no range is found, the earlier statistics stay as they are.
void PulseTrain::ComputeStatByIndex(int firstSample, int length) {
  if (FindPulseRange(firstSample, length)) ComputeStat();
}

void PulseTrain::ComputeStatByPulseNo(int firstPulse, int count) {
  AdjusPulseRange(firstPulse, count);
  ComputeStat();
}

// Stores the range unchecked; ComputeStat tests it before reading records.
bool PulseTrain::AdjusPulseRange(int firstPulse, int count) {
  m_statFirst = firstPulse;
  m_statCount = count;
  return true;
}

// The range opens at the first pulse whose rise starts after start and closes with the first one
// whose next rise starts beyond the last sample, that pulse included: first = 2 and j = 5 give 4
// pulses. If no pulse reaches past the end, the result is false and the stored range is kept.
bool PulseTrain::FindPulseRange(int start, int length) {
  const int n = std::min(m_nofPulses, kMaxRecords);
  int first = 0;
  for (; first < n; ++first) {
    const PulseRecord* r = m_records[first];
    if (r != nullptr && r->m_riseIndex + r->m_model.riseStart > start) break;
  }
  if (first >= n) return false;
  int j = first;
  for (; j < n; ++j) {
    const PulseRecord* r = m_records[j];
    if (r != nullptr && r->m_riseIndex + r->m_model.nextRiseStart > start + length - 1) break;
  }
  if (j >= n) return false;
  m_statFirst = first;
  m_statCount = j - first + 1;
  return m_statCount != 0;
}

bool PulseTrain::ComputeStat() {
  if (m_cumuNofPulses == 0) return false;
  // Only a range of existing records is read.
  if (m_statCount <= 0 || m_statFirst < 0 || m_statFirst + m_statCount > kMaxRecords) return false;
  for (int i = m_statFirst; i < m_statFirst + m_statCount; ++i)
    if (m_records[i] == nullptr) return false;

  // Capacity equal to the pulse count lets every pulse fit and makes the spectra span exactly the
  // range.
  m_stat.InitStat(kParameters, m_statCount);
  // Must precede the loop, which copies each record's m_ppPhase into the statistics.
  if (m_ppPhaseValid) AdjustPPPhase();
  VecReal32 v;
  for (int i = m_statFirst; i < m_statFirst + m_statCount; ++i) {
    AddToStatistics(v, *m_records[i]);
    if (!m_stat.PutData(v)) return false;
  }
  VecReal32 mean, minimum, maximum, variance;
  if (!m_stat.GetMean(mean)) return false;
  m_stat.GetMin(minimum);
  m_stat.GetMax(maximum);
  if (!m_stat.GetStdDev(variance)) return false;
  for (int s = 0; s < kMeanStatSlots; ++s)
    if (kMeanSlotParameter[s] >= 0) m_meanStat[s] = mean[kMeanSlotParameter[s]];
  for (int s = 0; s < kStatParameters; ++s) {
    m_minStat[s] = minimum[kSlotParameter[s]];
    m_maxStat[s] = maximum[kSlotParameter[s]];
    m_varianceStat[s] = variance[kSlotParameter[s]];
  }
  m_periodStat[0] = mean[kPeriodParameter];
  m_periodStat[1] = minimum[kPeriodParameter];
  m_periodStat[2] = maximum[kPeriodParameter];
  m_periodStat[3] = variance[kPeriodParameter];
  for (int s = 0; s < kStatParameters; ++s) m_stat.GetFourierTransform(m_spectra[s], kSlotParameter[s]);
  m_stat.GetFourierTransform(m_periodSpectrum, kPeriodParameter);
  return true;
}

// Fragments are each measured against their own frequency and phase. This refers all pulses to one
// common carrier and then to the first pulse, so that phases can be compared across fragments.
void PulseTrain::AdjustPPPhase() {
  const int n = std::min(m_cumuNofPulses, kMaxRecords);
  if (n < 2) return;
  double weighted = 0;
  for (int k = 0; k < m_fragmentCount; ++k)
    weighted += m_fragments[k].pulseCount * static_cast<double>(FloatWord(m_fragments[k].frequency));
  // Mean frequency weighted by pulse count, in radians per sample: 3 pulses at 0.01 and 1 at 0.02
  // give 0.0125. The next line turns it into hertz, unless the frequency error was set.
  const double common = weighted / n;
  if (!m_frequencyErrorSet) m_carrierFrequency = static_cast<float>(common * m_samplingRate / 6.2831855);

  std::vector<double> offsets(n, 0.0);
  // psi carries the common carrier's phase from one fragment to the next. Each fragment's base,
  // the phase at its time zero, is psi less the phase run through in the overlap, so fragments
  // must be visited in order.
  double psi = 0;
  int index = 0;
  for (int k = 0; k < m_fragmentCount && index < n; ++k) {
    const PulseFragmentRecord& f = m_fragments[k];
    const double base = psi - static_cast<double>(f.interpolationFactor) * f.overlap * common;
    const double frequency = FloatWord(f.frequency);
    const double phase = FloatWord(f.phase);
    for (int i = 0; i < f.pulseCount && index < n; ++i, ++index) {
      const PulseRecord* r = m_records[index];
      // A missing record still advances index, which keeps offsets aligned with m_records.
      if (r == nullptr) continue;
      const double model = ReduceModelPhase(r->m_ppPhaseTime * common + base);
      // The fragment's own line plus the pulse's carrier phase gives the measured phase;
      // subtracting the common model leaves the pulse's offset.
      const double measured = phase + frequency * r->m_ppPhaseTime + r->m_carrierPhase;
      offsets[index] = measured - model;
    }
    psi = base + common * f.lastGapMiddle * f.interpolationFactor;
  }
  if (m_records[0] != nullptr) m_records[0]->m_ppPhase = 0;
  // Differences are wrapped before conversion to degrees: offsets 3.0 and -3.0 differ by -6.0,
  // which wraps to 0.2832 rad, about 16.2 degrees.
  for (int i = 1; i < n; ++i)
    if (m_records[i] != nullptr)
      m_records[i]->m_ppPhase = static_cast<float>(PulseNumerics::WrapPhase(offsets[i] - offsets[0]) * 180 / 3.1415927f);
}

// Mean power from the first pulse's rise start to the last pulse's next rise start, less the off
// power above the noise. The record indices are applied to power directly, so both must share one
// sample grid.
bool PulseTrain::ComputeAveragePower(VecReal32 const& power) {
  if (m_statCount <= 0 || m_statFirst < 0 || m_statFirst + m_statCount > kMaxRecords) return false;
  double gaps = 0, offEnergy = 0;
  for (int i = m_statFirst; i < m_statFirst + m_statCount; ++i) {
    const PulseRecord* r = m_records[i];
    if (r == nullptr) return false;
    // Long gaps weigh more: gaps of 100 and 300 with off powers 0.02 and 0.04 average to 14 / 400
    // = 0.035.
    const double gap = r->m_model.nextRiseStart - r->m_model.fallEnd;
    gaps += gap;
    offEnergy += gap * r->m_offPower;
  }
  const double off = offEnergy / gaps - m_noisePower;
  const PulseRecord& first = *m_records[m_statFirst];
  const PulseRecord& last = *m_records[m_statFirst + m_statCount - 1];
  const double a = first.m_riseIndex + first.m_model.riseStart;
  const double b = last.m_riseIndex + last.m_model.nextRiseStart;
  const int ia = static_cast<int>(std::ceil(a));
  const int ib = static_cast<int>(std::floor(b));
  // The lambda below reads power[i + 1], hence the demand for a sample after ib.
  if (!(b > a) || a < 0 || ib + 1 >= power.GetSize() || ib < ia) return false;
  // Linear values at the fractional ends.
  auto at = [&](double x) {
    const int i = static_cast<int>(std::floor(x));
    return power[i] + (x - i) * (power[i + 1] - power[i]);
  };
  double sum = 0;
  for (int i = ia; i < ib; ++i) sum += (static_cast<double>(power[i]) + power[i + 1]) / 2;
  // Partial trapezoids close the fractional ends: a = 10.25 has ia = 11 and adds a strip 0.75
  // wide.
  sum += (at(a) + power[ia]) / 2 * (ia - a);
  sum += (power[ib] + at(b)) / 2 * (b - ib);
  const double average = sum / (b - a);
  // An off power below the noise is not subtracted, as that would raise the average.
  m_meanStat[kAveragePowerSlot] = static_cast<float>(off >= 0 ? average - off : average);
  return true;
}

// Here the span ends at the last pulse's own rise start, so a single pulse has no span and gives
// false. Dividing by factor maps record positions to the grid of power: 400 with factor 4 is 100.
// No off power is removed.
bool PulseTrain::ComputeAveragePower2(VecReal32 const& power, int factor) {
  if (m_statCount <= 0 || factor < 1 || m_statFirst < 0 || m_statFirst + m_statCount > kMaxRecords) return false;
  const PulseRecord* first = m_records[m_statFirst];
  const PulseRecord* last = m_records[m_statFirst + m_statCount - 1];
  if (first == nullptr || last == nullptr) return false;
  const double a = (first->m_riseIndex + first->m_model.riseStart) / factor;
  const double b = (last->m_riseIndex + last->m_model.riseStart) / factor;
  double integral;
  if (b <= a || !PulseNumerics::Integrate(integral, *m_spline, power, a, b)) return false;
  m_meanStat[kAveragePowerSlot] = static_cast<float>(integral / (b - a));
  return true;
}

}  // namespace Sorrel
