#include "sorrel/WidebandIFNormalization.h"

#include "sorrel/SorrelException.h"

#include <cmath>

namespace Sorrel {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kCentre0 = 80.5;
constexpr double kCentre1 = 80.0;
constexpr int kBlock = 6141;
constexpr int kSamplePoints = 40 * kBlock;
// The word is the code shifted left by 14 bits; wider codes would not fit.
constexpr int kMaxBits = 18;

// Calibration span, design span, response span, record rate, design step
// and high-band reference span (MHz).
constexpr IFCombPath kPath = {kCentre0, kCentre1, 110.0, 112.2, 114.0, 150.0, 2 * 150.0 / 256, 122.0,
                              kBlock};

}  // namespace

WidebandIFNormalization::WidebandIFNormalization(int setting) {
  SetCombPath(kPath, setting, m_widebandNormRef0, m_widebandNormRef1);
}

WidebandIFNormalization::~WidebandIFNormalization() = default;

void WidebandIFNormalization::GetSetup(double& centerFreq, int& samplePoints) {
  centerFreq = kCentre0;
  samplePoints = kSamplePoints;
}

void WidebandIFNormalization::GetSetup(VecReal64& centerFreqs, int& samplePoints) {
  TwoCentres(centerFreqs, kCentre0, kCentre1);
  samplePoints = kSamplePoints;
}

void WidebandIFNormalization::EstimateChannelResponse(const VecCplx32& samples) {
  const int n = samples.GetSize();
  if (n < kBlock) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  const double offset = OffsetToNextCombLine();
  const double w = -2.0 * kPi * offset / m_sampRate;
  m_iq.Resize(n);
  for (int i = 0; i < n; ++i) {
    const double angle = w * i;
    const double c = std::cos(angle), s = std::sin(angle);
    const double re = samples[i].re, im = samples[i].im;
    m_iq[i] = {re * c - im * s, re * s + im * c};
  }
  IFNormalization::EstimateChannelResponse(offset);
}

void WidebandIFNormalization::GenerateWords(VecUInt32& words, int bits, int taps) {
  if (bits < 2 || bits > kMaxBits) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  GenerateBasebandFilter(m_basebandFilter, m_realFilter);
  GenerateFPGAFormat(words, m_basebandFilter, bits, taps, true);
}

void WidebandIFNormalization::Apply(VecUInt32& words, const VecCplx32& samples, int bits, int taps, int) {
  EstimateChannelResponse(samples);
  InverseFilter(m_realFilter);
  GenerateWords(words, bits, taps);
}

void WidebandIFNormalization::Apply1(VecReal64& freq, VecReal64& mag, VecReal64& phase, const VecCplx32& samples,
                                     int unused) {
  Apply1(freq, mag, phase, samples, unused, 0.0, 0.0);  // no limits: never a limit error
}

SorrelErrorCodeTag WidebandIFNormalization::Apply1(VecReal64& freq, VecReal64& mag, VecReal64& phase,
                                                   const VecCplx32& samples, int, double magLimit,
                                                   double phaseLimit) {
  EstimateChannelResponse(samples);
  return GetCheckedFreqResp(freq, mag, phase, magLimit, phaseLimit, SORREL_WB_APPLY_LIMIT);
}

SorrelErrorCodeTag WidebandIFNormalization::Apply2(VecUInt32& words, int bits, int taps, int setting,
                                                   const VecReal64& freq, const VecReal64& mag,
                                                   const VecReal64& phase, double rfFreq, FreqBandNo band) {
  const SorrelErrorCodeTag result = DesignFromResponse(setting, freq, mag, phase, rfFreq, band);
  GenerateWords(words, bits, taps);
  return result;
}

SorrelErrorCodeTag WidebandIFNormalization::Apply2(VecUInt32& words, double& tableGain, int bits, int taps,
                                                   int setting, const VecReal64& freq, const VecReal64& mag,
                                                   const VecReal64& phase, double rfFreq, FreqBandNo band) {
  return WithTableGain(tableGain, Apply2(words, bits, taps, setting, freq, mag, phase, rfFreq, band));
}

namespace {
constexpr const char* kWidebandFiles[5] = {"WBIFFreq.txt", "WBIFPha.txt", "WBIFMag.txt", "WBIFCoef.txt",
                                           "WBIFCoefFPGA.txt"};
}

void WidebandIFNormalization::SaveResults() {
  SaveResultFiles(kWidebandFiles, m_freqAxis, m_ripplePha, m_deltaMag, &m_coefCplx, &m_fpgaWords);
}

void WidebandIFNormalization::LoadResults() {
  LoadResultFiles(kWidebandFiles, m_freqAxis, m_ripplePha, m_deltaMag);
}

}  // namespace Sorrel
