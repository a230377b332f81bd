#pragma once

#include "sorrel/ChirpZ.h"
#include "sorrel/OwnedCopy.h"
#include "sorrel/PowerUnit.h"
#include "sorrel/WindowFactory.h"

namespace Sorrel {

class UnitTestRecorder;

// High-resolution power spectrum of a narrow band inside a wider block of
// complex baseband samples (the source): the band is shifted to zero
// frequency, decimated by half-band stages, windowed and evaluated by a
// chirp-z transform on at least 1001 points from -span/2 to +span/2.
// SetParameters reports the source length one spectrum needs.
//
// Unit 0 gives 10 log10 of the power (1e-40 added first); any other unit
// the linear power. Apply needs a successful SetParameters since the last
// source change (else SORREL_INVALID_INPUT_PARAMETER) and a source of at
// least the required length (shorter ones are refused the same way). The
// source and out are of different types, so never one object. A copy holds
// its own window and transform. One thread at a time per object.
class SORREL_API DigitalZoom {
 public:
  DigitalZoom();
  DigitalZoom(double sourceCenter, double sourceSpan, double sourceFs);
  DigitalZoom(const DigitalZoom& other);
  DigitalZoom& operator=(const DigitalZoom& other);
  virtual ~DigitalZoom();

  void SetSource(double center, double span, double fs);
  // The required source length, or -1 when the band leaves the source band
  // (more than 1e-6 outside); then nothing else changes. An RBW that is not
  // positive, or so fine that no block could hold the window or the points,
  // and an unknown window type are refused (SORREL_INVALID_INPUT_PARAMETER),
  // the previous plan kept.
  int SetParameters(double center, double span, double rbw, WindowType window, double windowParameter);
  void SetUnit(PowerUnit unit) { m_unit = unit; }
  void Apply(VecReal32& out, double& binSpacing, const VecCplx32& source);

  int GetStageCount() const { return m_stages; }
  bool HasFinalStage() const { return m_finalStage; }
  double GetDecimatedSampFreq() const { return m_decimatedFs; }
  int GetWindowLength() const { return m_windowLength; }
  int GetOutputPoints() const { return m_points; }

  static bool UnitTest(UnitTestRecorder& recorder);

  static const int halfBandFilterTaps;
  static const float halfBandFilterCoefs[20];
  static const int halfBandLastFilterTaps;
  static const float halfBandLastFilterCoefs[29];

 private:
  void Rebuild(double span, double rbw, WindowType window, double windowParameter);

  double m_sourceCenter;
  double m_sourceSpan;
  double m_sourceFs;
  double m_center;
  double m_span;
  double m_rbw;
  int m_windowType;
  double m_windowParameter;
  PowerUnit m_unit;
  int m_requiredLength;
  OwnedCopy<ChirpZ> m_transform;
  OwnedCopy<Window> m_window;
  WindowFactory m_factory;
  bool m_inBand;
  int m_stages;
  double m_decimatedFs;
  int m_points;
  int m_windowLength;
  bool m_finalStage;
  VecCplx32 m_bufferA;
  VecCplx32 m_bufferB;
  VecReal32 m_power;
};

}  // namespace Sorrel
