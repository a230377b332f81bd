#pragma once

#include "sorrel/AnalysisApi.h"
#include "sorrel/VecReal64.h"

namespace Sorrel {

// Gain and phase mismatch of the two interleaved converter channels of the
// wideband path (each at 150 MHz, together 300 MHz, band centred on
// 225 MHz): the channel data at 243 calibration tones from 164.5 MHz to
// 285.5 MHz in 0.5 MHz steps, saved to and loaded from the channel-data files.
class ANALYSIS_API WidebandPingPongNormalization {
 public:
  WidebandPingPongNormalization();
  WidebandPingPongNormalization(const WidebandPingPongNormalization& other) = default;
  WidebandPingPongNormalization& operator=(const WidebandPingPongNormalization& other) = default;
  virtual ~WidebandPingPongNormalization();

  // How the caller steps the calibration tone: first tone (MHz), number of
  // tones, step (MHz) and the length of each captured block.
  static void GetSetup(double& firstFreq, int& points, double& step, int& blockLength);

  // Copies of the channel data: tone frequencies (MHz), amplitude (dB) and
  // phase (degrees) of the first channel against the second, and the two
  // measurements' amplitudes (dB) and phases (degrees).
  void GetChannelResp(VecReal64& freq, VecReal64& magDiff, VecReal64& phaDiff, VecReal64& mag1dB, VecReal64& pha1,
                      VecReal64& mag2dB, VecReal64& pha2) const;

  // "freqVec.txt", "magDiffVec.txt", "phaDiffVec.txt" in the current folder
  // (index and value a line); SORREL_FILE_OPEN_ERROR when one cannot be opened.
  void SaveChannelResp() const;
  void LoadChannelResp();

 protected:
  double m_centerFreq = 225.0;
  double m_channelSampleRate = 150.0;
  double m_combinedSampleRate = 300.0;
  double m_firstFreq = 164.5;
  double m_lastFreq = 285.5;
  double m_freqStep = 0.5;
  double m_bandwidth = 110.0;
  int m_fftLength = 524288;
  int m_freqPoints = 243;

  VecReal64 m_freq, m_magDiff, m_phaDiff;
  VecReal64 m_mag1dB, m_pha1, m_mag2dB, m_pha2;
};

}  // namespace Sorrel
