// Windowed spectrum: the ramp example, the rotation, the floor of the
// logarithm and copies. NumPy comparisons in oracle/.

#include "sorrel/Spectrum.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace Sorrel {
namespace {

TEST(SpectrumTest, RampOfSevenSamples) {
  UnitTestRecorder recorder;
  EXPECT_TRUE(Spectrum::UnitTest(recorder));
  EXPECT_EQ(recorder.GetFailureCount(), 0);
}

// A tone on bin b of n shows up at output position (b + n - ceil(n/2)) mod n.
TEST(SpectrumTest, RotationPutsTheMostNegativeFrequencyFirst) {
  for (int n : {7, 8}) {
    Spectrum spectrum(n, WINDOW_RECTANGULAR, 0);
    spectrum.SetUnit(POWER_UNIT_LINEAR);
    const int first = (n + 1) / 2;  // ceil(n / 2)
    for (int bin = 0; bin < n; ++bin) {
      VecCplx32 tone(n);
      for (int i = 0; i < n; ++i) {
        const double p = 2 * M_PI * bin * i / n;
        tone[i] = Cplx32{static_cast<float>(std::cos(p)), static_cast<float>(std::sin(p))};
      }
      VecReal32 out;
      spectrum.Apply(out, tone);
      ASSERT_EQ(out.GetSize(), n);
      const int at = (bin - first + n) % n;
      EXPECT_NEAR(out[at], 1.0f, 1e-5f) << "n " << n << " bin " << bin;
      float others = 0;
      for (int i = 0; i < n; ++i)
        if (i != at) others += out[i];
      EXPECT_LT(others, 1e-5f);
    }
  }
}

TEST(SpectrumTest, ZerosReadMinus800AndUnitChangesOnlyTheLastStep) {
  Spectrum spectrum(16, WINDOW_HANN, 0);
  VecCplx32 zeros(16);
  zeros.SetZero();
  VecReal32 out;
  spectrum.Apply(out, zeros);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(out[i], -800.0f, 1e-3f);

  VecReal32 real(16);
  for (int i = 0; i < 16; ++i) real[i] = static_cast<float>(std::sin(0.7 * i) + 0.1 * i);
  VecReal32 db, linear;
  spectrum.Apply(db, real);
  spectrum.SetUnit(POWER_UNIT_LINEAR);
  spectrum.Apply(linear, real);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(db[i], 20 * std::log10(linear[i] + 1e-40f), 1e-4f);

  spectrum.Apply(real, real);  // in place
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(real[i], linear[i]);
}

// An impulse of height h at sample 0 under the rectangular window (1/n per
// sample) has the flat spectrum h/n, which a transform forms exactly. Its
// decibels over the whole float range, subnormal magnitudes and the floor
// included, against the library's logarithm of the same magnitude plus the
// floor: within the logarithm's stated error, 2.5e-7 relative for results
// beyond 1 in size, 2.5e-7 absolute below, in 20 log10.
TEST(SpectrumTest, DecibelsOverTheWholeFloatRange) {
  const int n = 64;
  Spectrum spectrum(n, WINDOW_RECTANGULAR, 0);
  VecCplx32 impulse(n);
  VecReal32 out;
  int checked = 0;
  for (double magnitude = std::ldexp(1.0, -149); magnitude < 3e38; magnitude *= 1.37) {
    impulse.SetZero();
    impulse[0] = Cplx32{static_cast<float>(magnitude * n), 0.0f};
    if (!std::isfinite(impulse[0].re)) break;
    spectrum.Apply(out, impulse);
    ASSERT_EQ(out.GetSize(), n);
    const float formed = impulse[0].re * (1.0f / n);  // the window's product, in single precision
    const double log = std::log10(static_cast<double>(formed + 1e-40f));
    const double tolerance = 20 * 2.5e-7 * std::max(1.0, std::fabs(log));
    for (int i = 0; i < n; ++i) ASSERT_NEAR(out[i], 20 * log, tolerance) << "magnitude " << magnitude << " bin " << i;
    ++checked;
  }
  EXPECT_GT(checked, 250);

  // A bin whose square overflows, and one with a component beyond it:
  // the magnitude is still taken right, and an infinite one reads +inf.
  impulse.SetZero();
  impulse[0] = Cplx32{3e38f, -3e38f};
  spectrum.Apply(out, impulse);
  const double big = std::hypot(3e38 * (1.0f / n), 3e38 * (1.0f / n));
  EXPECT_NEAR(out[5], 20 * std::log10(big), 20 * 2.5e-7 * std::log10(big));
  impulse[0] = Cplx32{std::numeric_limits<float>::infinity(), 0.0f};
  spectrum.Apply(out, impulse);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(std::isnan(out[i]) || out[i] == std::numeric_limits<float>::infinity()) << i;
}

TEST(SpectrumTest, UnknownWindowTypeAndEmptySizeAreRefused) {
  const struct {
    int size;
    int type;
  } rows[] = {{8, 9}, {8, -1}, {0, 1}, {-4, 1}};
  for (const auto& row : rows) {
    try {
      Spectrum spectrum(row.size, static_cast<WindowType>(row.type), 0);
      ADD_FAILURE() << "no exception for size " << row.size << " type " << row.type;
    } catch (const SorrelException& e) {
      EXPECT_EQ(e.code, SORREL_INVALID_INPUT_PARAMETER);
    }
  }
}

TEST(SpectrumTest, CopiesOutliveTheirOriginals) {
  auto original = std::make_unique<Spectrum>(64, WINDOW_KAISER, 0);
  VecCplx32 block(64);
  for (int i = 0; i < 64; ++i) block[i] = Cplx32{static_cast<float>(i % 5), static_cast<float>(i % 3)};
  VecReal32 expected;
  original->Apply(expected, block);
  Spectrum copy(*original);
  Spectrum assigned(8, WINDOW_HANN, 0);
  assigned = *original;
  original.reset();
  for (Spectrum* s : {&copy, &assigned}) {
    VecReal32 out;
    s->Apply(out, block);
    ASSERT_EQ(out.GetSize(), 64);
    for (int i = 0; i < 64; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]);
  }
}

}  // namespace
}  // namespace Sorrel
