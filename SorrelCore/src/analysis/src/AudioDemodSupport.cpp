#include "sorrel/AudioDemodSupport.h"

#include "sorrel/DSPUtils.h"
#include "sorrel/MathUtils.h"
#include "sorrel/SorrelException.h"

#include <cmath>

namespace Sorrel {

namespace {

struct Board {
  float bandwidth, samplingFrequency;
};
constexpr Board kNarrowband = {4e7f, 5e7f};
constexpr Board kWideband = {1.1e8f, 1.5e8f};

const Board& BoardOf(AcqBoardTypeTag type) { return type == ACQ_BOARD_NARROWBAND ? kNarrowband : kWideband; }

// The audio processing rates of the two boards (Hz).
constexpr double kNarrowbandAudioRate = 97656.25;
constexpr double kWidebandAudioRate = 292968.75;
constexpr float kHighRateCutoff = 43945.3125f;  // first audio filter at or above the audio rate
constexpr int kAudioTaps = 1024;
constexpr int kIFTaps = 40;
constexpr int kAudioCoefBits = 18;
constexpr float kMinAudioBandwidth = 300.0f;
constexpr float kMaxAudioBandwidth = 5000.0f;
constexpr float kPi = 3.1415927f;

}  // namespace

void AudioDemodSupport::SetParameters(AudioModulationTypeTag modulationType, AcqBoardTypeTag boardType,
                                      double samplingFrequency, double tuningOffsetFrequency, float ifBandwidth,
                                      int modulationGain, bool manualAudioBandwidth, float audioBandwidth,
                                      bool reservedFlag, float reservedValue, bool timeSlopeFlag, float timeSlope) {
  SetParameters(modulationType, boardType, samplingFrequency, tuningOffsetFrequency, ifBandwidth, modulationGain, 128,
                18, 18, manualAudioBandwidth, audioBandwidth, reservedFlag, reservedValue, timeSlopeFlag, timeSlope);
}

void AudioDemodSupport::SetParameters(AudioModulationTypeTag modulationType, AcqBoardTypeTag boardType,
                                      double samplingFrequency, double tuningOffsetFrequency, float ifBandwidth,
                                      int modulationGain, int coefWidthThreshold, int narrowCoefBits,
                                      int wideCoefBits, bool manualAudioBandwidth, float audioBandwidth,
                                      bool reservedFlag, float reservedValue, bool timeSlopeFlag, float timeSlope) {
  if (!(samplingFrequency > 0)) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  m_modulationType = modulationType;
  m_boardType = boardType;
  m_samplingFrequency = samplingFrequency;
  m_tuningOffsetFrequency = tuningOffsetFrequency;
  m_ifBandwidth = ifBandwidth;
  m_modulationGain = modulationGain;
  m_coefWidthThreshold = coefWidthThreshold;
  m_narrowCoefBits = narrowCoefBits;
  m_wideCoefBits = wideCoefBits;
  m_manualAudioBandwidth = manualAudioBandwidth;
  m_audioBandwidth = audioBandwidth;
  m_reservedFlag = reservedFlag;
  m_reservedValue = reservedValue;
  m_timeSlopeFlag = timeSlopeFlag;
  m_timeSlope = timeSlope;

  const Board& board = BoardOf(boardType);
  m_rbwFilter.emplace(board.bandwidth, board.samplingFrequency);
  RBWFilter& rbw = *m_rbwFilter;
  rbw.GetDecimationFactor(m_ifDecimation, m_decimatedRateFloat, static_cast<float>(samplingFrequency), m_ifBandwidth);
  const float maxIF = rbw.GetMaxRBW(m_decimatedRateFloat);
  if (maxIF < m_ifBandwidth) m_ifBandwidth = maxIF;
  const int bits = m_ifDecimation <= m_coefWidthThreshold ? m_narrowCoefBits : m_wideCoefBits;
  rbw.Apply(m_ifCoefficients, m_decimatedRateFloat, m_ifBandwidth, kIFTaps, bits);
  m_decimatedRate = samplingFrequency / static_cast<double>(m_ifDecimation);

  if (!m_manualAudioBandwidth)
    m_audioBandwidth = EstimateAudiioBW(modulationType, m_decimatedRate, m_ifBandwidth, modulationGain);
  if (m_audioBandwidth < kMinAudioBandwidth) m_audioBandwidth = kMinAudioBandwidth;
  if (m_audioBandwidth > kMaxAudioBandwidth) m_audioBandwidth = kMaxAudioBandwidth;

  // The first audio filter runs at the decimated rate; below the board's
  // audio rate its output is upsampled to that rate.
  const double audioRate = boardType == ACQ_BOARD_NARROWBAND ? kNarrowbandAudioRate
                           : boardType == ACQ_BOARD_WIDEBAND ? kWidebandAudioRate
                                                             : 0.0;
  if (m_decimatedRate < audioRate) {
    SetFilter0Parameters(m_decimatedRate, static_cast<float>(m_decimatedRate / 4));
    m_upsamplingRatio = static_cast<int>(audioRate / m_decimatedRate + 0.5);
    m_samplingFrequency0 = audioRate;
  } else {
    SetFilter0Parameters(m_decimatedRate, kHighRateCutoff);
    m_upsamplingRatio = 1;
    m_samplingFrequency0 = m_decimatedRate;
  }
  SetFilter1Parameters(kNarrowbandAudioRate, m_audioBandwidth);
}

float AudioDemodSupport::EstimateAudiioBW(AudioModulationTypeTag type, double decimatedRate, float ifBandwidth,
                                          int modulationGain) {
  switch (type) {
    case AUDIO_MODULATION_HALF_IF:
      return ifBandwidth / 2;
    case AUDIO_MODULATION_FM:
      return static_cast<float>((ifBandwidth / 2.0 - decimatedRate / std::ldexp(1.0, modulationGain + 1)) / 2);
    default:
      return 0.0f;
  }
}

void AudioDemodSupport::SetFilter0Parameters(double samplingFrequency, float cutoff) {
  m_audioLowPass.SetParameters(static_cast<float>(samplingFrequency), cutoff, 0.0f, kAudioTaps);
}

void AudioDemodSupport::SetFilter1Parameters(double samplingFrequency, float audioBandwidth) {
  m_audioBandPass.SetParameters(static_cast<float>(samplingFrequency), kDCCutFrequency, audioBandwidth, kAudioTaps);
}

RBWFilter& AudioDemodSupport::IFFilter() {
  if (!m_rbwFilter) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  return *m_rbwFilter;
}

void AudioDemodSupport::GetIFDecimationFactor(long long& factor, float& decimatedRate) const {
  factor = m_ifDecimation;
  decimatedRate = m_decimatedRateFloat;
}

void AudioDemodSupport::GetIFFilterVector(VecUInt32& coefficients, float& gain) {
  float delay = 0;
  IFFilter().GetProperties(gain, delay);
  coefficients = m_ifCoefficients;
}

void AudioDemodSupport::GetFilter0Vector(VecInt32& taps, float& gain) {
  VecReal32 design, scaled;
  m_audioLowPass.GetTaps(design);
  DSPUtils::GetFPGAGain(scaled, gain, design);
  gain /= kAudioTaps;
  MathUtils::ToFixedPoint(taps, scaled, kAudioCoefBits);
}

void AudioDemodSupport::GetFilter1Vector(VecInt32& taps, float& gain) {
  VecReal32 design, scaled;
  m_audioBandPass.GetTaps(design);
  // Normalised at the centre of the pass band, relative to the audio rate.
  DSPUtils::GetFPGAGain(scaled, gain, design, (m_audioBandwidth + kDCCutFrequency) * 5.12e-6);
  gain /= kAudioTaps;
  MathUtils::ToFixedPoint(taps, scaled, kAudioCoefBits);
}

void AudioDemodSupport::GetPhaseIncForNCO(int& increment) const {
  const float x = static_cast<float>(-2.0 * m_tuningOffsetFrequency / m_samplingFrequency * kPi);
  increment = MathUtils::ToFixedPoint(x, kPi, 32);
}

void AudioDemodSupport::GetIFRangeSpec(float& minimum, float& maximum) const {
  minimum = 1000.0f;
  maximum = 500000.0f;
}

float AudioDemodSupport::GetMaxIFBW() { return IFFilter().GetMaxRBW(); }

float AudioDemodSupport::GetMaxIFBW(AcqBoardTypeTag board, double samplingFrequency) {
  const Board& b = BoardOf(board);
  return RBWFilter(b.bandwidth, b.samplingFrequency).GetMaxRBW(static_cast<float>(samplingFrequency));
}

void AudioDemodSupport::GetDefaultCoef(VecUInt32& coefficients, int length, int bits) {
  IFFilter();
  RBWFilter::GetDefaultCoef(coefficients, length, bits);
}

void AudioDemodSupport::GetDefaultProperties(float& gain, float& delay) {
  IFFilter();
  RBWFilter::GetDefaultProperties(gain, delay);
}

double AudioDemodSupport::EstimateMaxTuningOffset(double samplingFrequency, float ifBandwidth) {
  const double offset = 0.4 * samplingFrequency - ifBandwidth;
  return offset < 0 ? 0.0 : offset;
}

}  // namespace Sorrel
