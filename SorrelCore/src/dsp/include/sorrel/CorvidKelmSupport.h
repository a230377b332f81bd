#pragma once

#include "sorrel/OwnedCopy.h"
#include "sorrel/ShapedWindows.h"
#include "sorrel/VecInt32.h"

namespace Sorrel {

class UnitTestRecorder;

enum KelmSupportErrorTag {
  KELM_SPAN_TOO_WIDE = 0,               // span > 1.00001 * sampling frequency
  KELM_WINDOW_LENGTH_OUT_OF_RANGE = 1,  // 3 or less, or above L - M + 1
  KELM_WINDOW_NOT_SUPPORTED = 2,        // only the Kaiser window (type 5)
  KELM_SUCCESS = 3,
};

// Coefficient tables of the persistence hardware's zoom transform (chirp-z
// kind, with an NCO shifting the band) for a sampling frequency, span and
// resolution bandwidth: Wn (window times chirp, applied to the samples), Vr
// (the chirp filter's transform), Wk (chirp applied to the output bins), the
// NCO words and the gains, handed out in the hardware's fixed-point format.
//
// Geometry: M output bins, transform length L (1024 for the hardware),
// coefficient width B bits. The window is a Kaiser window of mode 0, or of
// mode 1 when mode 0 would need more than L - M + 1 samples. After a failed
// call the tables of the last successful one remain. A copy holds its own
// window. One thread at a time per object; the static functions are pure.
class SORREL_API CorvidKelmSupport {
 public:
  CorvidKelmSupport(int outputBins, int reserved, int coefficientBits, int transformLength);
  CorvidKelmSupport(const CorvidKelmSupport& other);
  CorvidKelmSupport& operator=(const CorvidKelmSupport& other);
  virtual ~CorvidKelmSupport();

  KelmSupportErrorTag SetMeasurementParameters(float samplingFrequency, float span, float rbw, int ncoDivisor,
                                               WindowType window);
  static KelmSupportErrorTag FindRBWRange(float& rbwLow, float& rbwHigh, float samplingFrequency, int outputBins,
                                          int reserved, int transformLength, WindowType window);

  void GetNCOParameters(int& startPhase, int& phaseIncrement) const;
  void GetWnVector(VecInt32& re, VecInt32& im) const;
  void GetVrVector(VecInt32& re, VecInt32& im) const;
  void GetWkVector(VecInt32& re, VecInt32& im) const;
  int GetWindowGain() const { return 8388608; }  // 2^23
  double GetGain1() const;
  double GetGain2() const;
  float GetActualRBW() const { return m_actualRbw; }

  static bool UnitTest(UnitTestRecorder& recorder);

 protected:
  KelmSupportErrorTag GenerateWindowParameter();
  void GenerateWindowVector();
  void generateWn();
  void generateVr();
  void generateWk();
  void GenerateNCOParameters();

  // The 1-2-3-5 sequence of x's decade; the comparisons with 3d (and with
  // 5d going up) are made against their single-precision values.
  static float RoundUpRBW(float x);
  static float RoundDownRBW(float x);
  // x clamped to [-full, full], scaled to 2^(bits-1) - 1, rounded half away
  // from zero, placed in the top bits of a 32-bit word (1 <= bits <= 32;
  // other widths and an undefined x give 0).
  static int ToFixedPoint(float x, float full, int bits);
  static int ToFixedPoint(float x, int bits);
  static void ToFixedPoint(VecInt32& out, const VecReal32& in, int bits);

  int m_outputBins;
  int m_reserved;
  int m_transformLength;
  int m_coefficientBits;
  int m_maxWindowLength;
  float m_samplingFrequency;
  float m_span;
  float m_rbw;
  float m_actualRbw;
  int m_ncoDivisor;
  int m_windowType;
  float m_bandStart;
  float m_bandStop;
  OwnedCopy<KaiserWindow> m_window;
  int m_windowLength;
  VecReal32 m_windowVector;
  float m_windowGain1;
  VecCplx32 m_wn;
  VecCplx32 m_vr;
  VecCplx32 m_wk;
  float m_ncoPhaseIncrement;
  float m_ncoStartPhase;
  float m_vrScale;

 private:
  void GetFixedPoint(const VecCplx32& table, VecInt32& re, VecInt32& im) const;
  float ChirpRate() const;  // pi S / (M fs)
};

// The same generator for the other hardware generation.
class SORREL_API HornfelsKelmSupport : public CorvidKelmSupport {
 public:
  HornfelsKelmSupport(int outputBins, int reserved, int coefficientBits, int transformLength);
  HornfelsKelmSupport(const HornfelsKelmSupport& other);
  HornfelsKelmSupport& operator=(const HornfelsKelmSupport& other);
  ~HornfelsKelmSupport() override;

  static bool UnitTest(UnitTestRecorder& recorder);
};

}  // namespace Sorrel
