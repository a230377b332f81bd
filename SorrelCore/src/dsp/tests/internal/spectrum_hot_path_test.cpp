// The spectrum classes allocate nothing once a plan has run: with every
// platform allocation refused, a second sweep still succeeds and gives the
// same values.

#include "ipp/testing.h"
#include "sorrel/DigitalSource.h"
#include "sorrel/DigitalZoom.h"
#include "sorrel/Spectrum.h"
#include "sorrel/SteppedSpectrum.h"

#include <gtest/gtest.h>

#include <vector>

namespace Sorrel {
namespace {

// The sweeps in the tests below fill std::vector while refusal is on, so this works only as long
// as the hook leaves the ordinary C++ heap alone and refuses just the platform allocations.
class SpectrumNoAllocation : public testing::Test {
 protected:
  // Lifts the refusal even when the second sweep throws before the helper can do so; otherwise
  // every later test in the process would run with allocations refused.
  void TearDown() override { ipp_testing::FailAllocations(false); }

  // Runs sweep once freely and once with allocations refused; the values of
  // both runs must agree.
  template <typename Sweep>
  void ExpectRepeatWithoutAllocation(Sweep sweep) {
    const std::vector<float> first = sweep();
    // Two empty results would compare equal, so an empty first sweep must fail here.
    ASSERT_FALSE(first.empty());
    ipp_testing::FailAllocations(true);
    const std::vector<float> second = sweep();
    ipp_testing::FailAllocations(false);
    // The comparison is exact, with no tolerance, and a NaN in either run fails it because NaN
    // never equals itself.
    EXPECT_EQ(first, second);
  }
};

VecCplx32 Tone(double frequency, int count) {
  VecCplx32 x;
  SteppedSpectrum::GenCW(x, frequency, count);
  return x;
}

// Appends rather than replaces, so a sweep can save out before its next call overwrites it.
void Collect(std::vector<float>& all, const VecReal32& v) {
  for (int i = 0; i < v.GetSize(); ++i) all.push_back(v[i]);
}

TEST_F(SpectrumNoAllocation, Spectrum) {
  Spectrum spectrum(512, WINDOW_BLACKMAN_HARRIS, 0);
  const VecCplx32 block = Tone(0.1, 512);
  VecReal32 real(512), out;
  for (int i = 0; i < 512; ++i) real[i] = block[i].re;
  ExpectRepeatWithoutAllocation([&] {
    std::vector<float> all;
    spectrum.Apply(out, block);
    Collect(all, out);
    // The real input goes into the same out as the complex one, so a repeat also covers switching
    // between the two forms on one output.
    spectrum.Apply(out, real);
    Collect(all, out);
    return all;
  });
}

TEST_F(SpectrumNoAllocation, SteppedSweeps) {
  struct Case {
    double span, rbw;
    int points, fixedLength;
  };
  // Stepped with block averaging; stepped and oversampled.
  for (const Case c : {Case{1e8, 2e5, 101, 4000}, Case{8.6e8, 1e6, 81, 0}}) {
    SteppedSpectrum s;
    VecReal64 centers, bandwidths;
    VecInt32 lengths, points;
    double rbw = 0;
    s.Init(centers, bandwidths, lengths, points, rbw, c.span, 6e9, c.rbw, WINDOW_FLAT_TOP, c.points, 3.6e7, 5e7,
           c.fixedLength, DETECTOR_AVERAGE, false);
    std::vector<VecCplx32> blocks;
    // The tones cycle through 0.01 to 0.07: step 0 gets 0.01, step 6 gets 0.07 and step 7 gets
    // 0.01 again. Each block has the length Init gave for its step and is built before any refusal
    // starts.
    for (int i = 0; i < centers.GetSize(); ++i) blocks.push_back(Tone(0.01 * (i % 7 + 1), lengths[i]));
    VecReal32 out, powers;
    ExpectRepeatWithoutAllocation([&] {
      std::vector<float> all;
      for (int i = 0; i < centers.GetSize(); ++i) {
        s.Apply(out, blocks[i], i);
        Collect(all, out);
        s.Apply1(powers, blocks[i], i);
        // Only the averaged result below is collected; this call checks that the maximum detector
        // does not allocate, not what it returns.
        s.Apply2(out, powers, i, DETECTOR_MAXIMUM);
        s.Apply2(out, powers, i, DETECTOR_AVERAGE);
        Collect(all, out);
      }
      return all;
    });
  }
}

TEST_F(SpectrumNoAllocation, DigitalZoomAndSource) {
  DigitalZoom zoom(1e9, 1e7, 2.5e7);
  const int length = zoom.SetParameters(1.003e9, 1e6, 1000, WINDOW_BLACKMAN_HARRIS, 0);
  const VecCplx32 block = Tone(0.123, length);
  DigitalSource source;
  source.SetSource(1e9, 1e7, 2.5e7);
  source.SetParameters(1.001e9, 1e6);
  VecReal32 out;
  VecCplx32 decimated;
  double spacing = 0;
  ExpectRepeatWithoutAllocation([&] {
    std::vector<float> all;
    zoom.Apply(out, spacing, block);
    Collect(all, out);
    source.Apply(decimated, block);
    // Only the real parts enter the comparison of the two runs.
    for (int i = 0; i < decimated.GetSize(); ++i) all.push_back(decimated[i].re);
    return all;
  });
}

}  // namespace
}  // namespace Sorrel
