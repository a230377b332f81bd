#include "sorrel/EVMCalculation.h"

#include "sorrel/DSPUtils.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>

namespace Sorrel {

namespace {

constexpr float kPi = 3.1415927f;
constexpr double kDegrees = 180.0 / static_cast<double>(kPi);

// sqrt(sum v^2 / n) in extended precision.
double Rms(const VecReal32& v) {
  long double sum = 0;
  for (int i = 0; i < v.GetSize(); ++i) sum += static_cast<long double>(v[i]) * v[i];
  return static_cast<double>(std::sqrt(sum) / std::sqrt(static_cast<long double>(v.GetSize())));
}

// Every element times the factor, into out.
void Scaled(VecReal32& out, const VecReal32& in, double factor) {
  out.Resize(in.GetSize());
  for (int i = 0; i < in.GetSize(); ++i) out[i] = static_cast<float>(in[i] * factor);
}

}  // namespace

void EVMCalculation::ComputeErrors(const VecCplx32& measured, const VecCplx32& reference) {
  const int n = measured.GetSize();
  if (n < 1 || reference.GetSize() != n) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  m_error.Resize(n);
  m_errorPower.Resize(n);
  m_measuredMag.Resize(n);
  m_referenceMag.Resize(n);
  m_magError.Resize(n);
  m_conjReference.Resize(n);
  m_product.Resize(n);
  for (int i = 0; i < n; ++i) {
    const Cplx32 x = measured[i], y = reference[i];
    m_error[i] = {x.re - y.re, x.im - y.im};
    m_errorPower[i] = m_error[i].re * m_error[i].re + m_error[i].im * m_error[i].im;
    m_measuredMag[i] = std::hypot(x.re, x.im);
    m_referenceMag[i] = std::hypot(y.re, y.im);
    m_magError[i] = std::fabs(m_measuredMag[i] - m_referenceMag[i]);
    m_conjReference[i] = {y.re, -y.im};
    m_product[i] = {x.re * y.re + x.im * y.im, x.im * y.re - x.re * y.im};
  }
  DSPUtils::Phase(m_phaseError, m_product);
  for (int i = 0; i < n; ++i) m_phaseError[i] = std::fabs(m_phaseError[i]);
}

void EVMCalculation::ErrorVectors(VecReal32& evm, VecReal32& magnitudeError, VecReal32& phaseError,
                                  float referenceLevel) const {
  const double s = 100.0 / referenceLevel;
  evm.Resize(m_errorPower.GetSize());
  for (int i = 0; i < evm.GetSize(); ++i) evm[i] = static_cast<float>(std::sqrt(m_errorPower[i]) * s);
  Scaled(magnitudeError, m_magError, s);
  Scaled(phaseError, m_phaseError, kDegrees);
}

void EVMCalculation::Apply(VecReal32& evm, VecReal32& magnitudeError, VecReal32& phaseError,
                           const VecCplx32& measured, const VecCplx32& reference, float referenceLevel) {
  ComputeErrors(measured, reference);
  ErrorVectors(evm, magnitudeError, phaseError, referenceLevel);
}

void EVMCalculation::Apply(float& evmRms, float& evmPeak, int& evmPeakPosition, float& magnitudeErrorRms,
                           float& magnitudeErrorPeak, int& magnitudeErrorPeakPosition, float& phaseErrorRms,
                           float& phaseErrorPeak, int& phaseErrorPeakPosition, float& rho, const VecCplx32& measured,
                           const VecCplx32& reference, float referenceLevel) {
  ComputeErrors(measured, reference);
  const int n = measured.GetSize();
  const double s = 100.0 / referenceLevel;

  float peak = 0;
  m_errorPower.Max(peak, evmPeakPosition);
  evmPeak = static_cast<float>(std::sqrt(peak) * s);
  long double power = 0;
  for (int i = 0; i < n; ++i) power += m_errorPower[i];
  evmRms = static_cast<float>(std::sqrt(static_cast<double>(power / n)) * s);

  m_magError.Max(peak, magnitudeErrorPeakPosition);
  magnitudeErrorPeak = static_cast<float>(peak * s);
  magnitudeErrorRms = static_cast<float>(Rms(m_magError) * s);

  m_phaseError.Max(peak, phaseErrorPeakPosition);
  phaseErrorPeak = static_cast<float>(peak * kDegrees);
  phaseErrorRms = static_cast<float>(Rms(m_phaseError) * kDegrees);

  // rho = |sum X conj(Y)|^2 / (sum |X|^2 sum |Y|^2)
  long double re = 0, im = 0, px = 0, py = 0;
  for (int i = 0; i < n; ++i) {
    re += m_product[i].re;
    im += m_product[i].im;
    px += static_cast<long double>(m_measuredMag[i]) * m_measuredMag[i];
    py += static_cast<long double>(m_referenceMag[i]) * m_referenceMag[i];
  }
  rho = static_cast<float>((re * re + im * im) / (px * py));
}

void EVMCalculation::Apply(float& evmRms, float& evmPeak, int& evmPeakPosition, float& magnitudeErrorRms,
                           float& magnitudeErrorPeak, int& magnitudeErrorPeakPosition, float& phaseErrorRms,
                           float& phaseErrorPeak, int& phaseErrorPeakPosition, float& rho, VecReal32& evm,
                           VecReal32& magnitudeError, VecReal32& phaseError, const VecCplx32& measured,
                           const VecCplx32& reference, float referenceLevel) {
  Apply(evmRms, evmPeak, evmPeakPosition, magnitudeErrorRms, magnitudeErrorPeak, magnitudeErrorPeakPosition,
        phaseErrorRms, phaseErrorPeak, phaseErrorPeakPosition, rho, measured, reference, referenceLevel);
  ErrorVectors(evm, magnitudeError, phaseError, referenceLevel);
}

bool EVMCalculation::UnitTest(UnitTestRecorder& recorder) {
  EVMCalculation evm;
  (void)evm;
  return recorder.AddTestRecord("EVMCalculation", "EVMCalculation", true);
}

}  // namespace Sorrel
