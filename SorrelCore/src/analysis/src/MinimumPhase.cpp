#include "sorrel/MinimumPhase.h"

#include "sorrel/MathUtils.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>

namespace Sorrel {

namespace {

// The log magnitude as a complex vector with zero imaginary parts.
template <typename R, typename C>
void LogSpectrum(C& out, R& logMag, const R& magnitude) {
  MathUtils::Ln(logMag, magnitude);
  out.Resize(logMag.GetSize());
  for (int i = 0; i < logMag.GetSize(); ++i) out[i] = {logMag[i], 0};
}

// The fold below pairs bins k and N - k around N / 2: an odd N has no such
// middle bin and would give a wrong phase without any sign of it.
void RefuseUnfoldableLength(int n) {
  if (n < 4 || n % 2 != 0) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
}

}  // namespace

template <typename R, typename C>
void MinimumPhase::FromLogMagnitude(R& phase, const C& logMagnitude, R& cepstrum, R& folded, C& spectrum) {
  const int n = logMagnitude.GetSize();
  RefuseUnfoldableLength(n);
  m_ft.Inverse(cepstrum, logMagnitude);  // the real cepstrum
  // Fold the cepstrum onto its causal half: the minimum-phase cepstrum.
  folded.Resize(n);
  folded.SetZero();
  folded[0] = cepstrum[0];
  for (int i = 1; i < n / 2; ++i) folded[i] = 2 * cepstrum[i];
  folded[n / 2] = cepstrum[n / 2];
  m_ft.Forward(spectrum, folded);
  phase.Resize(n);
  for (int i = 0; i < n; ++i) phase[i] = spectrum[i].im;
}

void MinimumPhase::Apply(VecReal32& phase, const VecReal32& magnitude) {
  RefuseUnfoldableLength(magnitude.GetSize());
  LogSpectrum(m_logSpec32, m_logMag32, magnitude);
  FromLogMagnitude(phase, m_logSpec32, m_cepstrum32, m_folded32, m_spectrum32);
}

void MinimumPhase::Apply(VecReal64& phase, const VecReal64& magnitude) {
  RefuseUnfoldableLength(magnitude.GetSize());
  LogSpectrum(m_logSpec64, m_logMag64, magnitude);
  FromLogMagnitude(phase, m_logSpec64, m_cepstrum64, m_folded64, m_spectrum64);
}

void MinimumPhase::Apply(VecReal32& phase, const VecCplx32& logMagnitude) {
  FromLogMagnitude(phase, logMagnitude, m_cepstrum32, m_folded32, m_spectrum32);
}

void MinimumPhase::Apply(VecReal64& phase, const VecCplx64& logMagnitude) {
  FromLogMagnitude(phase, logMagnitude, m_cepstrum64, m_folded64, m_spectrum64);
}

bool MinimumPhase::UnitTest(UnitTestRecorder& recorder) {
  const double magnitude[] = {3, 1, 1, 1};
  const double expected = -0.549306;  // -atanh(0.5)
  MinimumPhase mp;
  VecReal64 m64(4), p64;
  VecReal32 m32(4), p32;
  for (int i = 0; i < 4; ++i) m64[i] = magnitude[i], m32[i] = static_cast<float>(magnitude[i]);
  mp.Apply(p64, m64);
  mp.Apply(p32, m32);
  const bool ok64 = std::fabs(p64[1] - expected) < 9e-6 && std::fabs(p64[0]) < 9e-6 && std::fabs(p64[2]) < 9e-6;
  const bool ok32 = std::fabs(p32[1] - expected) < 9e-6 && std::fabs(p32[0]) < 9e-6 && std::fabs(p32[2]) < 9e-6;
  recorder.AddTestRecord("MinimumPhase", "Apply(double)", ok64);
  recorder.AddTestRecord("MinimumPhase", "Apply(float)", ok32);
  return ok64 && ok32;
}

}  // namespace Sorrel
