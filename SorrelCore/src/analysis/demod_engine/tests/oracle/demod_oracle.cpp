// C interface of the demodulation engine's real FFT, correction stage and spline for the
// NumPy reference tests. One engine per process, made on first use.

#include <memory>

#include "GPDemodEngine.h"
#include "NaturalSpline.h"

using namespace Sorrel;

#define ORACLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
GPDemodEngine& Engine() {
  static std::unique_ptr<GPDemodEngine> engine = std::make_unique<GPDemodEngine>();
  return *engine;
}
}  // namespace

ORACLE_EXPORT int sorrel_demod_real_fft(int n, const double* values, double* re, double* im) {
  return Engine().RealFft(n, values, re, im);
}

ORACLE_EXPORT int sorrel_demod_build_correction(const double* magnitudeDb, const double* phaseDegrees, int n) {
  return Engine().BuildCorrection(magnitudeDb, phaseDegrees, n);
}

ORACLE_EXPORT int sorrel_demod_correct(double* inI, double* inQ, int flags, int factor, int n, double* outI,
                                       double* outQ) {
  return Engine().CorrectAndResample(inI, inQ, flags, factor, n, outI, outQ);
}

// c receives the m spline coefficients; values the spline at the k positions x.
ORACLE_EXPORT void sorrel_demod_spline(const double* y, int m, double* c, const double* x, int k, double* values) {
  std::unique_ptr<double[]> work(new double[m]);
  NaturalSplineCoefficients(y, m, c, work.get());
  for (int j = 0; j < k; ++j) values[j] = NaturalSplineValue(y, c, x[j], m);
}

namespace {
// Opens the engine's static reference stages to the oracle.
struct ReferenceStages : GPDemodEngine {
  using GPDemodEngine::FindFourthPowerLine;
  using GPDemodEngine::FourthPowerLine;
  using GPDemodEngine::GaussianPhasePulse;
};
}  // namespace

// out[k] = the phase pulse q(times[k]) of symbol period T and Gaussian σ.
ORACLE_EXPORT void sorrel_demod_phase_pulse(const double* times, int n, double T, double sigma, float* out) {
  ReferenceStages::GaussianPhasePulse(out, times, n, T, sigma);
}

// The strongest fourth-power line of n samples turned by w per sample: its
// bin, power ratio and value.
ORACLE_EXPORT int sorrel_demod_fourth_power_line(const double* i, const double* q, int n, double w, double* ratio,
                                                 double* re, double* im) {
  static std::unique_ptr<ReferenceStages> stages = std::make_unique<ReferenceStages>();
  const ReferenceStages::FourthPowerLine line = stages->FindFourthPowerLine(i, q, n, w);
  *ratio = line.ratio;
  *re = line.re;
  *im = line.im;
  return line.bin;
}
