#include "sorrel/WidebandPingPongNormalization.h"

#include "sorrel/SorrelException.h"
#include "sorrel/WindowFactory.h"

namespace Sorrel {

namespace {
constexpr double kFirstFreq = 164.5;
constexpr double kFreqStep = 0.5;
constexpr int kFreqPoints = 243;
constexpr int kBlockLength = 524288;

constexpr const char* kFreqFile = "freqVec.txt";
constexpr const char* kMagDiffFile = "magDiffVec.txt";
constexpr const char* kPhaDiffFile = "phaDiffVec.txt";

// The designed filters' length: the longest window of taps they give.
constexpr int kFilterLength = 256;

Window* MakeAnalysisWindow(int length) {
  WindowFactory factory;
  Window* window = factory.MakeWindow(WINDOW_BLACKMAN_HARRIS);
  factory.SetParameters(window, length);
  return window;
}

}  // namespace

WidebandPingPongNormalization::WidebandPingPongNormalization()
    : m_firstFreq(kFirstFreq),
      m_freqStep(kFreqStep),
      m_fftLength(kBlockLength),
      m_freqPoints(kFreqPoints),
      m_transform(2, SorrelAlgHintAccurate),
      m_window(MakeAnalysisWindow(kBlockLength)),
      m_freq(kFreqPoints),
      m_magDiff(kFreqPoints),
      m_phaDiff(kFreqPoints) {
  m_freq.SetZero();
  m_magDiff.SetZero();
  m_phaDiff.SetZero();
}

WidebandPingPongNormalization::~WidebandPingPongNormalization() = default;

void WidebandPingPongNormalization::GetSetup(double& firstFreq, int& points, double& step, int& blockLength) {
  firstFreq = kFirstFreq;
  points = kFreqPoints;
  step = kFreqStep;
  blockLength = kBlockLength;
}

void WidebandPingPongNormalization::GetChannelResp(VecReal64& freq, VecReal64& magDiff, VecReal64& phaDiff,
                                                   VecReal64& mag1dB, VecReal64& pha1, VecReal64& mag2dB,
                                                   VecReal64& pha2) const {
  freq = m_freq;
  magDiff = m_magDiff;
  phaDiff = m_phaDiff;
  mag1dB = m_mag1dB;
  pha1 = m_pha1;
  mag2dB = m_mag2dB;
  pha2 = m_pha2;
}

void WidebandPingPongNormalization::SaveChannelResp() const {
  m_freq.Dump(kFreqFile, true);
  m_magDiff.Dump(kMagDiffFile, true);
  m_phaDiff.Dump(kPhaDiffFile, true);
}

void WidebandPingPongNormalization::LoadChannelResp() {
  m_freq.Import(kFreqFile, true);
  m_magDiff.Import(kMagDiffFile, true);
  m_phaDiff.Import(kPhaDiffFile, true);
}

void WidebandPingPongNormalization::Apply(VecReal64& f11, VecReal64& f12, VecReal64& f21, VecReal64& f22) {
  CalculateImpulseResponse(m_impulseA, m_impulseB, 0.0, 0.0);
  CalculateFilterCoefficients(f11, f12, f21, f22);
}

void WidebandPingPongNormalization::Apply(VecUInt32& words, int bits, int taps) {
  Apply(words, bits, taps, 0.0, 0.0);  // no limits: never a limit error
}

SorrelErrorCodeTag WidebandPingPongNormalization::Apply(VecUInt32& words, int bits, int taps, double magLimit,
                                                        double phaseLimit) {
  CheckWordRequest(bits, taps, kFilterLength);
  const SorrelErrorCodeTag result = CalculateImpulseResponse(m_impulseA, m_impulseB, magLimit, phaseLimit);
  if (result != SORREL_NO_ERROR) return result;
  CalculateFilterCoefficients(m_filter11, m_filter12, m_filter21, m_filter22);
  GenerateWBFPGAFormat(words, m_filter11, m_filter12, m_filter21, m_filter22, bits, taps);
  return SORREL_NO_ERROR;
}

void WidebandPingPongNormalization::Apply(VecUInt32& words, int bits, int taps, const VecReal64& f11,
                                          const VecReal64& f12, const VecReal64& f21, const VecReal64& f22) {
  GenerateWBFPGAFormat(words, f11, f12, f21, f22, bits, taps);
}

void WidebandPingPongNormalization::GetFilterProperties(double& gain, double& delay) const {
  gain = m_filterGain;
  delay = m_groupDelay;
}

}  // namespace Sorrel
