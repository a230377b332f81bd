// The channel data of the ping-pong normalization: amplitude and phase of the
// first converter channel against the second per calibration tone, from
// captured blocks, from spectra or from amplitudes and phases.

#include "sorrel/WidebandPingPongNormalization.h"

#include "sorrel/DSPUtils.h"
#include "sorrel/MathUtils.h"
#include "sorrel/SorrelException.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Sorrel {

namespace {

// The single-precision pi of the degree conversions and the smallest value
// added before a logarithm.
constexpr double kPiSingle = 3.1415927410125732;
constexpr double kFloor = 9.99994610111476e-41;
constexpr double kDegPerRad = 57.29577951308232;

// Spike thresholds of the first pass (phase degrees, amplitude dB), the
// fixed positions it always removes (175.0 and 275.0 MHz) and the most
// positions it removes.
constexpr double kPhaseSpike = 0.06;
constexpr double kAmplitudeSpike = 0.015;
constexpr int kFixedSpikes[2] = {21, 221};
constexpr int kFirstPassLimit = 8;
// Second pass: deviations of the first differences from their 10-point
// moving average, and the most positions it removes.
constexpr int kDiffAverage = 10;
constexpr double kPhaseStepSpike = 0.03;
constexpr double kAmplitudeStepSpike = 0.005;
constexpr int kSecondPassLimit = 15;

// 20 log10(amplitude) and back, element by element.
void AmplitudeTodB(VecReal64& out, const VecReal64& in) {
  out.Resize(in.GetSize());
  for (int i = 0; i < in.GetSize(); ++i) out[i] = 20.0 * std::log10(in[i]);
}

void dBToAmplitude(VecReal64& out, const VecReal64& in) {
  out.Resize(in.GetSize());
  for (int i = 0; i < in.GetSize(); ++i) out[i] = std::pow(10.0, in[i] / 20.0);
}

void SetPositions(VecInt32& out, const std::vector<int>& positions) {
  const int count = static_cast<int>(positions.size());
  out.Resize(count);
  for (int k = 0; k < count; ++k) out[k] = positions[k];
}

double Mean(const VecReal64& v) {
  double s = 0.0;
  for (int i = 0; i < v.GetSize(); ++i) s += v[i];
  return v.GetSize() > 0 ? s / v.GetSize() : 0.0;
}

// |x - mean(x)| with x = a - b.
void Deviation(VecReal64& out, const VecReal64& a, const VecReal64& b) {
  const int n = a.GetSize();
  out.Resize(n);
  for (int i = 0; i < n; ++i) out[i] = a[i] - b[i];
  const double mean = Mean(out);
  for (int i = 0; i < n; ++i) out[i] = std::fabs(out[i] - mean);
}

// |MA(d) - d| in place of the moving average.
void DeviationFromAverage(VecReal64& average, const VecReal64& d) {
  DSPUtils::MovingAverage(average, d, kDiffAverage);
  for (int i = 0; i < d.GetSize(); ++i) average[i] = std::fabs(average[i] - d[i]);
}

// The interleaving term: the second channel samples half a combined period
// after the first, (2 fs - f) / (2 fs) of a turn.
double InterleavingPhase(double freq, double channelRate) {
  return (2.0 * channelRate - freq) / (2.0 * channelRate) * 360.0;
}

}  // namespace

void WidebandPingPongNormalization::CalculateAmplitudePhase(int& bin, double& level, double& phase,
                                                            const VecReal32& block, double f) {
  const double alias = f >= m_centerFreq ? m_combinedSampleRate - f : f - m_channelSampleRate;
  bin = static_cast<int>(alias / m_channelSampleRate * m_fftLength + 0.5);
  if (std::fabs(f - m_centerFreq) < kFloor) {
    level = 0.0;
    phase = 0.0;
    return;
  }
  m_window->Apply(m_windowed, block);
  m_transform.Forward(m_spectrum, m_windowed);
  const Cplx32 c = m_spectrum[bin];
  level = 20.0 * std::log10(std::hypot(static_cast<double>(c.re), static_cast<double>(c.im)) + kFloor);
  phase = std::atan2(static_cast<double>(c.im), static_cast<double>(c.re)) * 180.0 / kPiSingle;
  if (f >= m_centerFreq) phase = -phase;
}

void WidebandPingPongNormalization::CalculateAmplitudePhase(double& level, double& phase, const VecReal32& block,
                                                            double f) {
  m_window->Apply(m_windowed, block);
  const double w = 2.0 * kPiSingle * f / m_channelSampleRate;
  double re = 0.0, im = 0.0;
  for (int i = 0; i < m_fftLength; ++i) {
    const double angle = w * i;
    re += m_windowed[i] * std::cos(angle);
    im -= m_windowed[i] * std::sin(angle);
  }
  phase = std::atan2(im, re) * 180.0 / kPiSingle;
  level = 10.0 * std::log10(re * re + im * im + kFloor);
}

void WidebandPingPongNormalization::ProcessChannelData(int index, const VecReal32& firstChannel,
                                                       const VecReal32& secondChannel) {
  if (index < 0 || index >= m_freqPoints || firstChannel.GetSize() != m_fftLength ||
      secondChannel.GetSize() != m_fftLength)
    SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  if (index == 0) m_freq.SetZero();
  const double f = index * m_freqStep + m_firstFreq;
  int bin1 = 0, bin2 = 0;
  double level1 = 0, phase1 = 0, level2 = 0, phase2 = 0;
  // Both channels at the same transform bin: the window's phase at the
  // tone's distance from the bin is common to both and cancels.
  CalculateAmplitudePhase(bin1, level1, phase1, firstChannel, f);
  CalculateAmplitudePhase(bin2, level2, phase2, secondChannel, f);
  if (f >= m_centerFreq) bin1 = m_fftLength - bin1;
  m_freq[index] = bin1 * m_channelSampleRate / m_fftLength + m_channelSampleRate;
  m_magDiff[index] = level1 - level2;
  double d = phase1 - phase2;
  if (d < 0) d += 360.0;
  if (d > 360.0) d -= 360.0;
  m_phaDiff[index] = d - InterleavingPhase(m_freq[index], m_channelSampleRate);

  if (f == m_centerFreq + m_freqStep) {
    const double a = (std::pow(10.0, 0.05 * m_magDiff[index - 2]) + std::pow(10.0, 0.05 * m_magDiff[index])) / 2;
    m_magDiff[index - 1] = 10.0 * std::log10(a * a + kFloor);
    m_phaDiff[index - 1] = (m_phaDiff[index - 2] + m_phaDiff[index]) / 2;
  }
}

void WidebandPingPongNormalization::ProcessChannelData(const VecCplx64& a1, const VecCplx64& b1, const VecCplx64& a2,
                                                       const VecCplx64& b2) {
  for (const VecCplx64* v : {&a1, &b1, &a2, &b2})
    if (v->GetSize() != m_freqPoints) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  DSPUtils::Ramp(m_freq, m_freqPoints, m_firstFreq, m_freqStep);
  CalculateMismatch(m_amp1, m_pha1, a1, b1);
  CalculateMismatch(m_amp2, m_pha2, a2, b2);
  RemoveResponseSpikes(m_magDiff, m_phaDiff, m_amp1, m_pha1, m_amp2, m_pha2);
}

void WidebandPingPongNormalization::ProcessChannelData(const VecReal64& mag1, const VecReal64& pha1,
                                                       const VecReal64& mag2, const VecReal64& pha2) {
  for (const VecReal64* v : {&mag1, &pha1, &mag2, &pha2})
    if (v->GetSize() != m_freqPoints) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  m_pha1 = pha1;
  m_pha2 = pha2;
  dBToAmplitude(m_amp1, mag1);
  dBToAmplitude(m_amp2, mag2);
  DSPUtils::Ramp(m_freq, m_freqPoints, m_firstFreq, m_freqStep);
  RemoveResponseSpikes(m_magDiff, m_phaDiff, m_amp1, m_pha1, m_amp2, m_pha2);
}

void WidebandPingPongNormalization::CalculateMismatch(VecReal64& amplitude, VecReal64& phase, const VecCplx64& a,
                                                      const VecCplx64& b) {
  const int n = m_freqPoints, m = (n - 1) / 2;
  amplitude.Resize(n);
  phase.Resize(n);
  for (int i = 0; i < n; ++i) {
    amplitude[i] = std::hypot(a[i].re, a[i].im) / std::hypot(b[i].re, b[i].im);
    const double d = std::atan2(a[i].im, a[i].re) - std::atan2(b[i].im, b[i].re);
    phase[i] = i < m ? -d : d;
  }
  amplitude[m] = (amplitude[m - 1] + amplitude[m + 1]) / 2;
  DSPUtils::MapPhase(phase);
  for (int i = 0; i < n; ++i) phase[i] = phase[i] * kDegPerRad - InterleavingPhase(m_freq[i], m_channelSampleRate);
  phase[m] = (phase[m - 1] + phase[m + 1]) / 2;
}

void WidebandPingPongNormalization::RemoveResponseSpikes(VecReal64& magOut, VecReal64& phaOut, const VecReal64& amp1,
                                                         const VecReal64& pha1, const VecReal64& amp2,
                                                         const VecReal64& pha2) {
  const int n = m_freqPoints;
  AmplitudeTodB(m_mag1dB, amp1);
  AmplitudeTodB(m_mag2dB, amp2);
  m_ampLin.Resize(n);
  m_phaAvg.Resize(n);
  for (int i = 0; i < n; ++i) {
    m_ampLin[i] = (amp1[i] + amp2[i]) / 2;
    m_phaAvg[i] = (pha1[i] + pha2[i]) / 2;
  }
  AmplitudeTodB(m_ampdB, m_ampLin);
  Deviation(m_devA, m_mag1dB, m_mag2dB);
  Deviation(m_devP, pha1, pha2);

  // First pass: the fixed positions and the points where the two
  // measurements disagree, unless there are too many of them.
  std::vector<int> positions(std::begin(kFixedSpikes), std::end(kFixedSpikes));
  for (int i = 0; i < n; ++i)
    if (m_devP[i] > kPhaseSpike || m_devA[i] > kAmplitudeSpike) positions.push_back(i);
  if (static_cast<int>(positions.size()) < kFirstPassLimit) {
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    SetPositions(m_spikes, positions);
    InterpolateOverSpikes(m_ampLin, m_phaAvg);
    AmplitudeTodB(m_ampdB, m_ampLin);
  }

  // Second pass: steps that stand out from their neighbourhood.
  MathUtils::Diff(m_diffA, m_ampdB);
  MathUtils::Diff(m_diffP, m_phaAvg);
  DeviationFromAverage(m_avgDiffA, m_diffA);
  DeviationFromAverage(m_avgDiffP, m_diffP);
  positions.clear();
  for (int i = 0; i < n - 1; ++i)
    if (m_avgDiffP[i] > kPhaseStepSpike || m_avgDiffA[i] > kAmplitudeStepSpike) positions.push_back(i);
  if (!positions.empty() && static_cast<int>(positions.size()) <= kSecondPassLimit) {
    SetPositions(m_spikes, positions);
    InterpolateOverSpikes(m_ampLin, m_phaAvg);
  }
  AmplitudeTodB(magOut, m_ampLin);
  phaOut = m_phaAvg;
}

void WidebandPingPongNormalization::InterpolateOverSpikes(VecReal64& amp, VecReal64& pha) {
  m_keptFreq = m_freq;
  m_keptAmp = amp;
  m_keptPha = pha;
  MathUtils::DeleteElement(m_keptFreq, m_spikes);
  MathUtils::DeleteElement(m_keptAmp, m_spikes);
  MathUtils::DeleteElement(m_keptPha, m_spikes);
  for (SorrelErrorCodeTag result : {m_spline.Interpolate(m_interpAmp, m_keptFreq, m_keptAmp, m_freq),
                                     m_spline.Interpolate(m_interpPha, m_keptFreq, m_keptPha, m_freq)})
    if (result != SORREL_NO_ERROR) SORREL_THROW(result);
  amp = m_interpAmp;
  pha = m_interpPha;
}

}  // namespace Sorrel
