#pragma once

#include "sorrel/ChirpZ.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/OwnedCopy.h"
#include "sorrel/PowerUnit.h"
#include "sorrel/WindowFactory.h"

namespace Sorrel {

class UnitTestRecorder;

// A swept power-spectrum trace of a span that may be wider than one
// acquisition covers. Init plans the steps (acquisition centers, lengths and
// the trace points each step contributes); the caller acquires the steps in
// order and hands each block to Apply (or Apply1 then Apply2), which windows
// it, evaluates the step's slice of spectrum by a chirp-z transform, reduces
// the bins to trace points with a detector and converts the unit. The pieces
// of all steps, in step order, form the trace.
//
// Units: 0 gives 10 log10 of the power (1e-40 added first), 1 the same plus
// 10 dB, any other value the linear power.
//
// Apply and Apply1 need a plan made without the external-spectra flag (else
// SORREL_INVALID_INPUT_PARAMETER), a step inside the plan and a block of at
// least the window length; Apply2 needs a plan and a step inside it. Init
// refuses the same way a plan whose window length comes out below 2, fewer
// than 2 trace points, a step bandwidth that is not positive and unknown
// window or detector types; the object then has no plan until the next
// successful Init.
// Work vectors and the transform persist, so repeated sweeps of one plan
// allocate nothing. out is never an input of the same call: Apply2 may be
// given one vector as out and powers (the powers are read first). A copy
// holds its own window and transform. One thread at a time per object, with
// the steps of a sweep in order.
class SORREL_API SteppedSpectrum {
 public:
  SteppedSpectrum();
  SteppedSpectrum(const SteppedSpectrum& other);
  SteppedSpectrum& operator=(const SteppedSpectrum& other);
  virtual ~SteppedSpectrum();

  void SetUnit(PowerUnit unit) { m_unit = unit; }
  void Init(VecReal64& stepCenters, VecReal64& stepBandwidths, VecInt32& stepLengths, VecInt32& stepPoints,
            double& rbw, double span, double center, double requestedRbw, WindowType window, int points,
            double stepBandwidth, double samplingFrequency, int fixedLength, DetectorType detector,
            bool externalSpectra);
  void Apply(VecReal32& out, const VecCplx32& block, int step);
  void Apply1(VecReal32& out, const VecCplx32& block, int step);
  void Apply2(VecReal32& out, const VecReal32& powers, int step, DetectorType detector);
  double GetNoiseMarkerCorrection() const;
  // out[i] = e^(j frequency i 6.2831855), frequency in cycles per sample.
  static void GenCW(VecCplx32& out, double frequency, int count);

  static bool UnitTest(UnitTestRecorder& recorder);

  int GetZoomFactor() const { return m_zoom; }
  int GetOversampling() const { return m_oversampling; }
  int GetWindowLength() const { return m_windowLength; }
  int GetTransformLength() const { return m_transformLength; }
  bool IsBlockAveraging() const { return m_blockAveraging != 0; }

 private:
  bool SameRequest(double span, double requestedRbw, WindowType window, int points, double stepBandwidth,
                   double samplingFrequency, int fixedLength, DetectorType detector, bool externalSpectra) const;
  void PlanStepped(double& rbw);
  void PlanSingle(double& rbw);
  int WindowLengthFor(double& rbw, bool single);
  void MakeTransform(int window, double span);
  void CopyPlan(VecReal64& centers, VecReal64& bandwidths, VecInt32& lengths, VecInt32& points) const;
  void CheckStep(int step) const;
  // Bin powers of one step into m_powers: T values, or T * B interleaved
  // ones (bin j of block b at j * B + b) when averaging blocks.
  void BinPowers(const VecCplx32& block);
  bool IsStepped() const { return m_stepCenters.GetSize() > 1; }
  int LastStep() const { return m_stepCenters.GetSize() - 1; }
  void ConvertUnit(VecReal32& out, VecReal32& powers) const;

  OwnedCopy<Window> m_window;
  OwnedCopy<ChirpZ> m_transform;
  PowerUnit m_unit;
  bool m_planned;
  double m_span;
  double m_center;
  double m_requestedRbw;
  int m_windowType;
  int m_points;
  double m_stepBandwidth;
  double m_samplingFrequency;
  int m_fixedLength;
  DetectorType m_detector;
  bool m_externalSpectra;
  double m_rbw;
  VecReal64 m_stepCenters;
  VecReal64 m_stepBandwidths;
  VecInt32 m_stepLengths;
  VecInt32 m_stepPoints;
  double m_stepSpan;
  int m_pointsPerStep;
  int m_zoom;
  int m_oversampling;
  int m_blockAveraging;
  int m_windowLength;
  int m_transformLength;
  int m_blocksPerStep;
  int m_lastStep;
  WindowFactory m_factory;
  VecCplx32 m_windowed;
  VecCplx32 m_spectrum;
  VecReal32 m_powers;
  VecReal32 m_blockPowers;
  VecReal32 m_detected;
  VecReal32 m_grouped;
  VecReal32 m_partial;
  VecReal32 m_partialDetected;
  VecReal32 m_accumulation;
  VecReal32 m_work;
  VecReal32 m_carry;
  VecReal32 m_backupCarry;
};

}  // namespace Sorrel
