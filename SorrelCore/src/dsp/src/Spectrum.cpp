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

// Magnitudes whose squares stay this far from the ends of the float range
// are right when formed in single precision.
constexpr float kLowMagnitude = 1e-15f, kHighMagnitude = 1e15f;

// |z| in single precision: the loops vectorise. Right while |z|^2 stays far
// from the ends of the float range, which the callers check.
inline float FastMagnitude(Cplx32 z) { return std::sqrt(z.re * z.re + z.im * z.im); }

float ExactMagnitude(Cplx32 z) { return static_cast<float>(std::hypot(static_cast<double>(z.re), z.im)); }

// 1 when the fast magnitude of z may be wrong: outside the safe range (a
// zero, whose fast magnitude is exact, aside) or not a number. Formed
// without a branch, so that the loops stay vectorisable.
inline int NeedsExactMagnitude(Cplx32 z, float fast) {
  const int nonZero = static_cast<int>(z.re != 0.0f) | static_cast<int>(z.im != 0.0f);
  return (static_cast<int>(!(fast >= kLowMagnitude)) & nonZero) | static_cast<int>(!(fast <= kHighMagnitude));
}

// Magnitudes of n values z whose squares may have under- or overflowed,
// taken again without that risk (a float transform's noise floor makes
// such bins common).
void FixMagnitudes(float* r, const Cplx32* z, int n) {
  int outside = 0;
  for (int i = 0; i < n; ++i) outside |= NeedsExactMagnitude(z[i], r[i]);
  if (outside == 0) return;
  for (int i = 0; i < n; ++i)
    if (NeedsExactMagnitude(z[i], r[i]) != 0) r[i] = ExactMagnitude(z[i]);
}

// The decibel form of n bins in one pass: r[i] = |z[i]| + kLogFloor and
// db[i] = 20 log10 r[i]. Non-zero when some magnitude may have lost its
// square to under- or overflow (or is not finite): those places are to be
// taken again by FixDecibels. On processors with AVX2 and FMA the pass runs
// eight bins at a time, elsewhere four.
__attribute__((target_clones("arch=x86-64-v3", "default"))) int DecibelsOfBins(const Cplx32* __restrict z,
                                                                                float* __restrict r,
                                                                                float* __restrict db, int n) {
  int outside = 0;
  for (int i = 0; i < n; ++i) {
    const float magnitude = FastMagnitude(z[i]);
    outside |= NeedsExactMagnitude(z[i], magnitude);
    const float floored = magnitude + kLogFloor;
    r[i] = floored;
    db[i] = 20.0f * Log10OfPositive(floored);
  }
  return outside;
}

// The places of DecibelsOfBins' pass whose magnitudes needed the exact form.
void FixDecibels(const Cplx32* z, float* r, float* db, int n) {
  for (int i = 0; i < n; ++i) {
    if (NeedsExactMagnitude(z[i], FastMagnitude(z[i])) == 0) continue;
    r[i] = ExactMagnitude(z[i]) + kLogFloor;
    db[i] = 20.0f * Log10(r[i]);
  }
}

}  // namespace

// Magnitudes of the transform, rotated as they are formed (bin c = ceil(n/2)
// first), in the unit.
void Spectrum::Rotate(VecReal32& out) {
  const int n = m_transform.GetSize();
  const int c = (n + 1) / 2;
  m_rotated.Resize(n);
  if (m_unit == POWER_UNIT_DB) {
    out.Resize(n);
    if (n == 0) return;
    const Cplx32* x = &m_transform[0];
    float* r = &m_rotated[0];
    float* db = &out[0];
    if (DecibelsOfBins(x + c, r, db, n - c) != 0) FixDecibels(x + c, r, db, n - c);
    if (DecibelsOfBins(x, r + n - c, db + n - c, c) != 0) FixDecibels(x, r + n - c, db + n - c, c);
    return;
  }
  if (n > 0) {
    const Cplx32* x = &m_transform[0];
    float* r = &m_rotated[0];
    for (int i = 0; i < n - c; ++i) r[i] = FastMagnitude(x[c + i]);
    for (int i = 0; i < c; ++i) r[n - c + i] = FastMagnitude(x[i]);
    FixMagnitudes(r, x + c, n - c);
    FixMagnitudes(r + n - c, x, c);
  }
  CopyView(out, m_rotated);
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
