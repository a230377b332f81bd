#include "sorrel/WidebandPingPongNormalization.h"

namespace Sorrel {

namespace {
constexpr double kFirstFreq = 164.5;
constexpr double kFreqStep = 0.5;
constexpr int kFreqPoints = 243;
constexpr int kBlockLength = 524288;

constexpr const char* kFreqFile = "freqVec.txt";
constexpr const char* kMagDiffFile = "magDiffVec.txt";
constexpr const char* kPhaDiffFile = "phaDiffVec.txt";
}  // namespace

WidebandPingPongNormalization::WidebandPingPongNormalization()
    : m_firstFreq(kFirstFreq),
      m_freqStep(kFreqStep),
      m_fftLength(kBlockLength),
      m_freqPoints(kFreqPoints),
      m_freq(kFreqPoints),
      m_magDiff(kFreqPoints),
      m_phaDiff(kFreqPoints) {}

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

}  // namespace Sorrel
