#pragma once

#include "sorrel/ShapedWindows.h"
#include "sorrel/VecUInt32.h"

namespace Sorrel {

class UnitTestRecorder;

// Designs the 40-tap resolution-bandwidth filter of the digital IF hardware
// (run after a power-of-two decimation) and its coefficient words. Copies
// own their own windows.
class SORREL_API RBWFilter {
 public:
  // bandwidth is kept only; samplingFrequency is the full (undecimated) rate.
  RBWFilter(float bandwidth, float samplingFrequency);

  float GetMaxRBW() const;            // 0.4 samplingFrequency
  float GetMaxRBW(float fs) const;    // 0.4 samplingFrequency when fs equals it, else 0.1 fs
  static double GetMaxRBW(double fs, double fullRate);
  static double GetMaxRBW(double fullRate);

  // The smallest power-of-two factor D for rbw, and fs / D. With g = 0.05 fs:
  // below the full rate g / D <= rbw; at the full rate D = 1 when rbw >
  // 0.05 fullRate, else g / D < rbw. A non-positive rbw throws 8005.
  void GetDecimationFactor(long long& factor, float& decimatedRate, float fs, float rbw) const;
  static void GetDecimationFactor(long long& factor, double& decimatedRate, double fs, double rbw, double fullRate);
  static void GetDecimationFactor(long long& factor, double& decimatedRate, double fs, double rbw);

  // length taps (at least 40): the 40 Gauss or Kaiser window values from
  // index (length - 40) / 2, zeros elsewhere. Below 0.2 of the Nyquist
  // frequency, or below the full rate, the Kaiser window shapes them.
  void Apply(VecReal32& taps, float fs, float rbw, int length);
  // The taps scaled to a power-of-two gain and quantised to bits-bit two's
  // complement words (2 <= bits <= 32).
  void Apply(VecUInt32& coefficients, float fs, float rbw, int length, int bits);
  void GetProperties(float& gain, float& delay) const;  // delay (length - 1) / 2
  static void GetDefaultProperties(float& gain, float& delay);  // 1 and 0
  // A unit impulse at index 0, as taps or quantised.
  static void GetDefaultCoef(VecReal32& taps, int length);
  static void GetDefaultCoef(VecUInt32& coefficients, int length, int bits);

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  static float GetKaiserPara(float e);
  static float GetGaussPara(float e);
  static void GetFPGAGain(VecReal32& scaled, float& gain, const VecReal32& taps);
  static void QuantCoef(VecUInt32& out, const VecReal32& taps, int bits);

  float m_bandwidth;
  float m_samplingFrequency;
  int m_length = 0;
  VecReal32 m_scaledTaps, m_designTaps, m_windowTaps;
  GaussWindow m_gauss;
  KaiserWindow m_kaiser;
  float m_gain = 1.0f;
};

}  // namespace Sorrel
