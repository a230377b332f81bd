#include "sorrel/Spectrum.h"

#include "Decibels.h"
#include "InPlace.h"
#include "OwnedWindow.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>

namespace Sorrel {

namespace {

int CheckedSize(int size) {
  if (size < 1) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  return size;
}

}  // namespace

Spectrum::Spectrum(int size, WindowType type, float parameter)
    : m_size(CheckedSize(size)),
      m_parameter(parameter),
      m_ft(std::make_unique<FT>()),
      m_unit(POWER_UNIT_DB),
      m_windowed(size),
      m_transform(size) {
  m_window = NewWindow(m_factory, type, size, parameter);
}

Spectrum::Spectrum(const Spectrum& other) = default;
Spectrum& Spectrum::operator=(const Spectrum& other) = default;
Spectrum::~Spectrum() = default;

void Spectrum::Apply(VecReal32& out, const VecCplx32& in) {
  m_window->Apply(m_windowed, in);
  m_ft->Forward(m_transform, m_windowed);
  Rotate(out);
}

void Spectrum::Apply(VecReal32& out, const VecReal32& in) {
  m_window->Apply(m_windowedReal, in);
  m_ft->Forward(m_transform, m_windowedReal);
  Rotate(out);
}

namespace {

// |z| in single precision: the loop vectorises. Right while |z|^2 stays far
// from the ends of the float range, which FixMagnitudes checks.
inline float FastMagnitude(Cplx32 z) { return std::sqrt(z.re * z.re + z.im * z.im); }

float ExactMagnitude(Cplx32 z) { return static_cast<float>(std::hypot(static_cast<double>(z.re), z.im)); }

// Magnitudes of n values z whose squares may have under- or overflowed,
// taken again without that risk (a float transform's noise floor makes
// such bins common, zeros included).
void FixMagnitudes(float* r, const Cplx32* z, int n) {
  constexpr float kLow = 1e-15f, kHigh = 1e15f;
  int outside = 0;
  for (int i = 0; i < n; ++i) outside |= static_cast<int>(!(r[i] >= kLow)) | static_cast<int>(!(r[i] <= kHigh));
  if (outside == 0) return;
  for (int i = 0; i < n; ++i)
    if (!(r[i] >= kLow && r[i] <= kHigh)) r[i] = ExactMagnitude(z[i]);
}

}  // namespace

// Magnitudes of the transform, rotated as they are formed (bin c = ceil(n/2)
// first), then the unit.
void Spectrum::Rotate(VecReal32& out) {
  const int n = m_transform.GetSize();
  const int c = (n + 1) / 2;
  m_rotated.Resize(n);
  if (n > 0) {
    const Cplx32* x = &m_transform[0];
    float* r = &m_rotated[0];
    for (int i = 0; i < n - c; ++i) r[i] = FastMagnitude(x[c + i]);
    for (int i = 0; i < c; ++i) r[n - c + i] = FastMagnitude(x[i]);
    FixMagnitudes(r, x + c, n - c);
    FixMagnitudes(r + n - c, x, c);
  }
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
