#pragma once

namespace Sorrel {

// The demodulation engine's own radix-2 FFT on pairs of double arrays (real
// parts, imaginary parts), in place. A positive size is the forward
// transform (kernel e^(-j2πkn/N)) divided by the size; a negative size is the
// inverse transform (kernel e^(+j2πkn/N)) unscaled, so forward then inverse
// gives the input back. All tables are fixed arrays of the object.
class DemodFft {
 public:
  static constexpr int kPlanLargest = 8192;
  static constexpr int kPlanSmallest = 64;
  static constexpr int kLargest = 65536;  // largest power of two within the engine's capacity

  DemodFft();

  // Sizes 64 to 8192 from the plan table; -1 for any other size.
  int Fft(int size, double* re, double* im);
  // The same with the input read from srcRe/srcIm (which may not be re/im).
  int FftFromArrays(int size, const double* srcRe, const double* srcIm, double* re, double* im);
  // Any power of two from 2 to 65536 with its own table, rebuilt when the
  // size changes; -1 otherwise.
  int FftRadix2(int size, double* re, double* im);
  // Powers of two above 1024 up to 65536 as 1024-point transforms combined
  // by radix-2 stages; -1 otherwise.
  int FftLarge(int size, double* re, double* im);
  // Spectrum bins 0 .. n/2 of the n real values through one complex FFT of
  // n/2 points, scaled like the forward transform (divided by n); n a power
  // of two from 4 to 131072, else -1. values may not be re or im.
  int RealFft(int n, const double* values, double* re, double* im);

 private:
  struct Plan {
    int size;
    int level;       // the sine table is read with step 2^level
    int* bitReverse;
  };

  const Plan* FindPlan(int size) const;
  void RebuildRadix2(int size);

  double m_cos[kPlanLargest / 2];
  double m_sin[kPlanLargest / 2];
  int m_reverseTables[2 * kPlanLargest];
  Plan m_plans[8];

  int m_radix2Size = 0;
  double m_radix2Cos[kLargest / 2];
  double m_radix2Sin[kLargest / 2];
  int m_radix2Reverse[kLargest];

  double m_largeRe[kLargest];
  double m_largeIm[kLargest];
};

}  // namespace Sorrel
