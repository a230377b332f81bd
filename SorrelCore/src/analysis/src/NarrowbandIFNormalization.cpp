#include "sorrel/NarrowbandIFNormalization.h"

#include "sorrel/SorrelException.h"

#include <cmath>
#include <cstdint>

namespace Sorrel {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kCentre0 = 65.5;
constexpr double kCentre1 = 65.0;
constexpr int kNarrowbandTaps = 81;
constexpr int kBlock = 2047;
// 100 blocks and the transient of the low-pass filter.
constexpr int kSamplePoints = 100 * kBlock + kNarrowbandTaps - 1;

// Calibration span, design span, response span, record rate, design step
// and high-band reference span (MHz).
constexpr IFCombPath kPath = {kCentre0, kCentre1, 40.0, 40.0, 42.0, 100.0, 100.0 / 256, 44.0, kBlock};

}  // namespace

NarrowbandIFNormalization::NarrowbandIFNormalization(int setting) {
  SetCombPath(kPath, setting, m_narrowbandNormRef0, m_narrowbandNormRef1);
  m_nbLowPass.Import(m_narrowbandNormLPF, kNarrowbandTaps);
}

NarrowbandIFNormalization::~NarrowbandIFNormalization() = default;

void NarrowbandIFNormalization::GetSetup(double& centerFreq, int& samplePoints) {
  centerFreq = kCentre0;
  samplePoints = kSamplePoints;
}

void NarrowbandIFNormalization::GetSetup(VecReal64& centerFreqs, int& samplePoints) {
  TwoCentres(centerFreqs, kCentre0, kCentre1);
  samplePoints = kSamplePoints;
}

void NarrowbandIFNormalization::EstimateChannelResponse(const VecReal32& samples) {
  const int n = samples.GetSize();
  if (n - (kNarrowbandTaps - 1) < kBlock) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  const float mean = samples.Mean();
  const float scale = samples.Max() - mean;
  // A flat record carries no calibration signal to scale by.
  if (!(scale > 0.0f)) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);

  const double offset = OffsetToNextCombLine();
  const double w = -2.0 * kPi * (offset + m_responseCenterFreq) / m_sampRate;
  m_mixed.Resize(n);
  for (int i = 0; i < n; ++i) {
    const double x = (samples[i] - mean) / scale;
    const double angle = w * i;
    m_mixed[i] = {x * std::cos(angle), x * std::sin(angle)};
  }
  m_firFilter.Apply(m_nbFiltered, m_nbLowPass, m_mixed, false);
  // The filter's transient (its first taps - 1 outputs) is dropped.
  const int kept = m_nbFiltered.GetSize() - (kNarrowbandTaps - 1);
  m_iq.Resize(kept);
  for (int i = 0; i < kept; ++i) m_iq[i] = m_nbFiltered[kNarrowbandTaps - 1 + i];
  IFNormalization::EstimateChannelResponse(offset);
}

void NarrowbandIFNormalization::GenerateFPGAFormat(VecInt32& words, const VecReal64& filter, int bits, int taps) {
  if (taps < 1 || taps > filter.GetSize() || bits < 2 || bits > 32) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  const int start = ExtractFilterCoef(filter, taps);
  m_nbCoef.Resize(taps);
  for (int i = 0; i < taps; ++i) m_nbCoef[i] = filter[start + i] / 4.0;
  m_gainAtCenter = CalculateGainAtCenter(m_nbCoef);
  m_groupDelay = CalculateGroupDelay(m_nbCoef);
  const std::int64_t q = (std::int64_t{1} << (bits - 1)) - 1;
  QuantCoef(words, m_nbCoef, static_cast<int>(q), bits);
  m_fpgaCoefficients = words;
}

void NarrowbandIFNormalization::Apply(VecInt32& words, const VecReal32& samples, int bits, int taps, int) {
  EstimateChannelResponse(samples);
  Apply(words, bits, taps);
}

void NarrowbandIFNormalization::Apply(VecInt32& words, int bits, int taps) {
  InverseFilter(m_realFilter);
  GenerateFPGAFormat(words, m_realFilter, bits, taps);
}

void NarrowbandIFNormalization::Apply1(VecReal64& freq, VecReal64& mag, VecReal64& phase,
                                       const VecReal32& samples, int unused) {
  Apply1(freq, mag, phase, samples, unused, 0.0, 0.0);  // no limits: never a limit error
}

SorrelErrorCodeTag NarrowbandIFNormalization::Apply1(VecReal64& freq, VecReal64& mag, VecReal64& phase,
                                                     const VecReal32& samples, int, double magLimit,
                                                     double phaseLimit) {
  EstimateChannelResponse(samples);
  return GetCheckedFreqResp(freq, mag, phase, magLimit, phaseLimit, SORREL_NB_APPLY_LIMIT);
}

SorrelErrorCodeTag NarrowbandIFNormalization::Apply2(VecInt32& words, int bits, int taps, int setting,
                                                     const VecReal64& freq, const VecReal64& mag,
                                                     const VecReal64& phase, double rfFreq, FreqBandNo band) {
  const SorrelErrorCodeTag result = DesignFromResponse(setting, freq, mag, phase, rfFreq, band);
  GenerateFPGAFormat(words, m_realFilter, bits, taps);
  return result;
}

SorrelErrorCodeTag NarrowbandIFNormalization::Apply2(VecInt32& words, double& tableGain, int bits, int taps,
                                                     int setting, const VecReal64& freq, const VecReal64& mag,
                                                     const VecReal64& phase, double rfFreq, FreqBandNo band) {
  return WithTableGain(tableGain, Apply2(words, bits, taps, setting, freq, mag, phase, rfFreq, band));
}

namespace {
constexpr const char* kNarrowbandFiles[3] = {"NBIFFreq.txt", "NBIFPha.txt", "NBIFMag.txt"};
}

void NarrowbandIFNormalization::SaveResults() {
  SaveResultFiles(kNarrowbandFiles, m_freqAxis, m_ripplePha, m_deltaMag, nullptr, nullptr);
  m_nbCoef.Dump("NBIFCoef.txt", true);
  m_fpgaCoefficients.Dump("NBIFCoefFPGA.txt", true);
}

void NarrowbandIFNormalization::LoadResults() {
  LoadResultFiles(kNarrowbandFiles, m_freqAxis, m_ripplePha, m_deltaMag);
}

}  // namespace Sorrel
