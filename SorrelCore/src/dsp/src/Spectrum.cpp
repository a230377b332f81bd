#include "sorrel/Spectrum.h"

#include "Decibels.h"
#include "InPlace.h"
#include "OwnedWindow.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/MathUtils.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>

namespace Sorrel {

Spectrum::Spectrum(int size, WindowType type, float parameter)
    : m_size(size),
      m_parameter(parameter),
      m_ft(std::make_unique<FT>()),
      m_unit(POWER_UNIT_DB),
      m_windowed(size),
      m_transform(size),
      m_magnitude(size) {
  m_window = NewWindow(m_factory, type, size, parameter);
}

Spectrum::Spectrum(const Spectrum& other) = default;
Spectrum& Spectrum::operator=(const Spectrum& other) = default;
Spectrum::~Spectrum() = default;

void Spectrum::Apply(VecReal32& out, const VecCplx32& in) {
  m_window->Apply(m_windowed, in);
  m_ft->Forward(m_transform, m_windowed);
  MathUtils::Abs(m_magnitude, m_transform);
  Rotate(out);
}

void Spectrum::Apply(VecReal32& out, const VecReal32& in) {
  m_window->Apply(m_windowedReal, in);
  m_ft->Forward(m_transform, m_windowedReal);
  DSPUtils::Mag(m_magnitude, m_transform);
  Rotate(out);
}

void Spectrum::Rotate(VecReal32& out) {
  DSPUtils::FFTShift(m_rotated, m_magnitude);
  if (m_unit != POWER_UNIT_DB) {
    CopyView(out, m_rotated);
    return;
  }
  ToDecibels(out, m_rotated, 20.0f);
}

bool Spectrum::UnitTest(UnitTestRecorder& recorder) {
  // Blackman-Harris spectrum of the ramp 0 .. 6, in decibels.
  Spectrum spectrum(7, WINDOW_BLACKMAN_HARRIS, 0.0f);
  VecCplx32 ramp(7);
  for (int i = 0; i < 7; ++i) ramp[i] = Cplx32{static_cast<float>(i), 0.0f};
  VecReal32 out;
  spectrum.Apply(out, ramp);
  const bool passed = out.GetSize() == 7 && std::fabs(out[0] - -12.994478f) < 9e-6f &&
                      std::fabs(out[1] - 0.20782308f) < 9e-6f;
  recorder.AddTestRecord("Spectrum", "Size=7", passed);
  return passed;
}

}  // namespace Sorrel
