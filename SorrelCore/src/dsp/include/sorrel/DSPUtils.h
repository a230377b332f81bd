#pragma once

#include "sorrel/SorrelApi.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecInt32.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"

namespace Sorrel {

class UnitTestRecorder;

// Detectors over groups of samples (DSPUtils::Detect).
enum DetectorType {
  DETECTOR_AVERAGE = 0,
  DETECTOR_MAXIMUM = 1,
  DETECTOR_MINIMUM = 2,
  DETECTOR_MAX_MIN = 3,  // maximum and minimum, maximum first
  DETECTOR_RMS = 4,
  DETECTOR_SAMPLE = 5,
};

// Stateless signal utilities. Every function resizes its output ("out",
// the first argument) to the result length; inputs are not checked against
// each other (mismatched lengths are the caller's error).
//
// In place: every function may be given the same vector as its output and
// as any of its inputs, and then gives what a separate output would receive.
// The element-wise ones (Downsample, Derivative, CumSum, Mag, MagSqr, MagdB,
// Phase, Unwrap, ShiftFreq, Detect, the fit's residual) work in the output's
// block without allocating; Upsample, Duplicate, FFTShift, CrossCorr,
// CrossCorr2, Conv and MovingAverage first copy the input that is also the
// output.
class SORREL_API DSPUtils {
 public:
  // in[phase + k * factor], ceil((len - phase) / factor) values.
  static void Downsample(VecReal32& out, const VecReal32& in, int factor, int phase = 0);
  static void Downsample(VecReal64& out, const VecReal64& in, int factor, int phase = 0);
  static void Downsample(VecCplx32& out, const VecCplx32& in, int factor, int phase = 0);
  static void Downsample(VecCplx64& out, const VecCplx64& in, int factor, int phase = 0);
  // factor * len values, zero except out[k * factor + phase] = in[k].
  static void Upsample(VecReal32& out, const VecReal32& in, int factor, int phase = 0);
  static void Upsample(VecReal64& out, const VecReal64& in, int factor, int phase = 0);
  static void Upsample(VecCplx32& out, const VecCplx32& in, int factor, int phase = 0);
  static void Upsample(VecCplx64& out, const VecCplx64& in, int factor, int phase = 0);
  // Every value repeated count times in a row.
  static void Duplicate(VecReal32& out, const VecReal32& in, int count);
  static void Duplicate(VecReal64& out, const VecReal64& in, int count);
  static void Duplicate(VecCplx32& out, const VecCplx32& in, int count);
  static void Duplicate(VecCplx64& out, const VecCplx64& in, int count);

  static void Ramp(VecReal32& out, int n, float offset, float slope);
  static void Ramp(VecReal64& out, int n, double offset, double slope);
  // Uniform in [low, high), seeded from the address of out: repeated calls on
  // one vector object repeat the sequence.
  static void Rand(VecReal32& out, int n, float low, float high);
  static void CumSum(VecReal32& out, const VecReal32& in);
  static void CumSum(VecReal64& out, const VecReal64& in);

  static void Mag(VecReal32& out, const VecCplx32& in);
  static void Mag(VecReal64& out, const VecCplx64& in);
  static void Mag(VecReal32& out, const VecReal32& re, const VecReal32& im);
  static void MagSqr(VecReal32& out, const VecCplx32& in);
  static void MagSqr(VecReal64& out, const VecCplx64& in);
  static void MagdB(VecReal32& out, const VecCplx32& in);  // 10 log10 |z|^2
  static void MagdB(VecReal64& out, const VecCplx64& in);
  static float PeakToAve(const VecReal32& in);  // maximum / mean
  static float Norm(const VecReal32& in);
  static double Norm(const VecCplx32& in);
  static double Norm(const VecCplx64& in);
  // in[c .. len-1] then in[0 .. c-1], c = ceil(len / 2).
  static void FFTShift(VecReal32& out, const VecReal32& in);
  static void FFTShift(VecReal64& out, const VecReal64& in);
  static void FFTShift(VecInt32& out, const VecInt32& in);

  static void CartToPolar(VecReal32& mag, VecReal32& phase, const VecCplx32& in);
  static void PolarToCart(VecCplx32& out, const VecReal32& mag, const VecReal32& phase);
  static void Phase(VecReal32& out, const VecCplx32& in);  // atan2(im, re)
  static void Phase(VecReal64& out, const VecCplx64& in);
  static void MapPhase(VecReal32& inout);  // folds into [-pi, pi]
  static void MapPhase(VecReal64& inout);
  // At most one period corrected per step, from differences of the input.
  static void Unwrap(VecReal32& out, const VecReal32& in, float period);
  static void Unwrap(VecReal64& out, const VecReal64& in, double period);
  // In place, anchored: forward from index and backward from index - 1, both
  // starting from reference (0 <= index <= length).
  static void Unwrap(VecReal32& inout, int index, float reference, float period);

  static void LinearLeastSquareFit(float& slope, float& intercept, const VecReal32& x, const VecReal32& y);
  static void LinearLeastSquareFit(double& slope, double& intercept, const VecReal64& x, const VecReal64& y);
  // residual[i] = y[i] - intercept - i * slope (against the index i).
  static void LinearLeastSquareFit(double& slope, double& intercept, VecReal64& residual, const VecReal64& x,
                                   const VecReal64& y);

  static void RotatePhase(VecCplx32& inout, float angle);
  // out[n] = in[n] e^(j (2 pi frequency n + phase)), 0 <= frequency < 1. The
  // tone is made in double precision by a phasor recurrence restarted from
  // its exact value every 512 samples (within 1e-13 of the exact tone).
  static void ShiftFreq(VecCplx32& out, const VecCplx32& in, double frequency, double phase);
  // The same tone multiplied in place, conjugated when up is false.
  static void ShiftFreq(VecCplx32& inout, double frequency, double phase, bool up);

  // Lags -(M - 1) .. M - 1, M = max(len a, len b):
  // out[M - 1 + L] = sum a[n + L] conj(b[n]). When both inputs hold at least
  // 48 samples, through their spectra in double precision; else the direct
  // sum.
  static void CrossCorr(VecReal32& out, const VecReal32& a, const VecReal32& b);
  static void CrossCorr(VecCplx32& out, const VecCplx32& a, const VecCplx32& b);
  // out[L] = sum a[n + L] conj(b[n]) for L < len(out); out keeps its length.
  static void CrossCorr2(VecCplx32& out, const VecCplx32& a, const VecCplx32& b);
  static void Conv(VecReal32& out, const VecReal32& a, const VecReal32& b);  // full, len a + len b - 1
  static void Conv(VecReal64& out, const VecReal64& a, const VecReal64& b);

  // FIR prototypes of taps coefficients by the window method with the
  // Hamming window, normalised to unit gain in the pass band; frequencies
  // relative to the sampling rate. Single precision is designed in double.
  // A design the window method cannot make (fewer than 5 taps, a frequency
  // outside (0, 0.5), a band with low >= high) throws SorrelException 8005
  // and leaves out unchanged.
  static void LowPass(VecReal32& out, double cutoff, int taps);
  static void LowPass(VecReal64& out, double cutoff, int taps);
  static void HighPass(VecReal32& out, double cutoff, int taps);
  static void HighPass(VecReal64& out, double cutoff, int taps);
  static void BandPass(VecReal32& out, double low, double high, int taps);
  static void BandPass(VecReal64& out, double low, double high, int taps);

  // len - 1 first differences; fewer than two values give an empty out.
  static void Derivative(VecReal32& out, const VecReal32& in);
  static void Derivative(VecReal64& out, const VecReal64& in);
  static void Derivative(VecCplx32& out, const VecCplx32& in);
  static void Derivative(VecCplx64& out, const VecCplx64& in);
  // Centred running mean; positions without a full window keep the input.
  static void MovingAverage(VecReal32& out, const VecReal32& in, int width);
  static void MovingAverage(VecReal64& out, const VecReal64& in, int width);
  // Detector over floor(len / groupSize) groups; an unknown type leaves out.
  static void Detect(VecReal32& out, const VecReal32& in, int groupSize, DetectorType type);

  // Normalises hardware filter taps to a power-of-two sum (the gain).
  static void GetFPGAGain(VecReal32& out, float& gain, const VecReal32& taps);
  static void GetFPGAGain(VecReal32& out, float& gain, const VecReal32& taps, double frequency);

  static bool UnitTest(UnitTestRecorder& recorder);
};

}  // namespace Sorrel
