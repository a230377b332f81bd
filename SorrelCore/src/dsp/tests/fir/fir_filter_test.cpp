// The FIR engine, the designed filters and their factory.

#include "sorrel/FIRFilter.h"
#include "sorrel/FIRFilterFactory.h"
#include "sorrel/PassBandFilters.h"
#include "sorrel/PulseShapingFilters.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/WaveformGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Sorrel {
namespace {

VecReal32 Real(const std::vector<float>& v) {
  VecReal32 out(static_cast<int>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) out[static_cast<int>(i)] = v[i];
  return out;
}

// Each output is x[n] + 2 * x[n-1], with zero before the start: 1, then 2 + 2 = 4, 3 + 4 = 7 and 4
// + 6 = 10. The fifth value of the full convolution, 8, is cut off because the output keeps the
// input's length.
TEST(FIRFilter, RealTapsOnComplexDataWithoutAlignment) {
  FIRFilter engine;
  VecCplx32 in(4), out;
  for (int i = 0; i < 4; ++i) in[i] = {float(i + 1), float(i + 1)};
  engine.Apply(out, Real({1, 2}), in, false);
  const float want[] = {1, 4, 7, 10};
  ASSERT_EQ(out.GetSize(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i].re, want[i]);
    EXPECT_EQ(out[i].im, want[i]);
  }
}

TEST(FIRFilter, ComplexTapsOnComplexData) {
  FIRFilter engine;
  VecCplx32 taps(2), in(4), out;
  taps[0] = {1, 2};
  taps[1] = {2, 3};
  for (int i = 0; i < 4; ++i) in[i] = {float(i + 3), float(i + 4)};
  engine.Apply(out, taps, in, false);
  // The second value is (1+2i)(4+5i) + (2+3i)(3+4i) = (-6+13i) + (-6+17i) = -12+30i.
  const Cplx32 want[] = {{-5, 10}, {-12, 30}, {-14, 38}, {-16, 46}};
  ASSERT_EQ(out.GetSize(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i].re, want[i].re) << i;
    EXPECT_EQ(out[i].im, want[i].im) << i;
  }
}

TEST(FIRFilter, OutputHasTheInputsLengthInEveryForm) {
  FIRFilter engine;
  // The lengths include no taps, no data and more taps than samples; in each of these the output
  // must still be as long as the input.
  for (int taps : {0, 1, 4, 7, 30}) {
    for (int len : {0, 1, 5, 40}) {
      for (bool align : {false, true}) {
        VecReal32 h(taps), x(len), y;
        for (int i = 0; i < taps; ++i) h[i] = 1.0f / (i + 1);
        for (int i = 0; i < len; ++i) x[i] = float(i);
        engine.Apply(y, h, x, align);
        EXPECT_EQ(y.GetSize(), len) << taps << " " << len << " " << align;
        // The complex block is built from the real one, so both forms run on the same lengths;
        // only the sizes are compared here.
        VecCplx32 z(x), zy;
        engine.Apply(zy, h, z, align);
        EXPECT_EQ(zy.GetSize(), len);
        VecCplx64 w(len), wy;
        VecReal64 h64(taps);
        for (int i = 0; i < taps; ++i) h64[i] = h[i];
        engine.Apply(wy, h64, w, align);
        EXPECT_EQ(wy.GetSize(), len);
      }
    }
  }
}

// The input is an impulse, so the outputs read the taps directly: with 4 taps the view begins at
// h[2], which gives 1, then 2, then zeros.
TEST(FIRFilter, AlignedOutputStartsAtHalfTheTapCountAndMayOverwriteItsInput) {
  FIRFilter engine;
  const VecReal32 h = Real({0.25f, 0.5f, 1.0f, 2.0f});
  VecReal32 x = Real({1, 0, 0, 0, 0, 0});
  VecReal32 separate;
  engine.Apply(separate, h, x, true);
  // Full convolution is h followed by zeros; the view starts at index 2.
  const float want[] = {1.0f, 2.0f, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(separate[i], want[i]);
  // The input is also the output here. An aligned output needs samples both before and after its
  // own position, so results must not overwrite samples still to be read.
  engine.Apply(x, h, x, true);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(x[i], want[i]);
}

// Each part of complex data is the convolution summed over the taps in
// ascending order, as a plain loop does: the same values to the bit inside
// the blocks of outputs and at both edges, with real and with complex taps
// (re = hr*xr - hi*xi, im = hr*xi + hi*xr), aligned or not, in place or not.
TEST(FIRFilter, ComplexFormsAndSingleOutputsEqualThePlainLoopToTheBit) {
  // Covers a single tap, more taps than samples, and lengths one past a multiple of 16 or 32,
  // where a block of outputs leaves a remainder.
  const std::pair<int, int> sizes[] = {{1, 1}, {3, 40}, {101, 1000}, {40, 3}, {17, 49}, {8, 33}};
  for (const auto& [taps, len] : sizes) {
    VecReal32 hr(taps), hi(taps);
    VecCplx32 hz(taps), x(len);
    for (int k = 0; k < taps; ++k) {
      hr[k] = std::sin(0.37f * static_cast<float>(k) + 0.1f);
      hi[k] = std::cos(0.21f * static_cast<float>(k * k % 53));
      hz[k] = {hr[k], hi[k]};
    }
    for (int j = 0; j < len; ++j)
      x[j] = {std::cos(0.013f * static_cast<float>(j * j % 977)), std::sin(0.7f * static_cast<float>(j) - 0.3f)};
    // The full convolution of h with the parts, one output at a time.
    const auto full = [&](const VecReal32& h, bool imag) {
      // The reference keeps all taps + len - 1 outputs, so that the aligned and the unaligned view
      // can be cut from the same sums.
      std::vector<float> y(static_cast<size_t>(taps + len - 1), 0.0f);
      for (int n = 0; n < taps + len - 1; ++n)
        for (int k = 0; k < taps; ++k)
          if (n - k >= 0 && n - k < len) y[static_cast<size_t>(n)] += h[k] * (imag ? x[n - k].im : x[n - k].re);
      return y;
    };
    // The first letter names the part of the taps and the second the part of the data: ri is the
    // real taps on the imaginary samples.
    const std::vector<float> rr = full(hr, false), ri = full(hr, true), ir = full(hi, false), ii = full(hi, true);
    // One output alone, anywhere in the full convolution; zero outside it.
    for (int n = -1; n <= taps + len - 1; ++n) {
      // The loop goes one index past each end on purpose: OutputAt must accept such an index and
      // return zero.
      const Cplx32 y = FIRFilter::OutputAt(hr, x, n);
      const bool inside = n >= 0 && n < taps + len - 1;
      EXPECT_EQ(y.re, inside ? rr[static_cast<size_t>(n)] : 0.0f) << taps << " " << len << " at " << n;
      EXPECT_EQ(y.im, inside ? ri[static_cast<size_t>(n)] : 0.0f) << taps << " " << len << " at " << n;
    }
    for (bool align : {false, true}) {
      // Since taps / 2 never exceeds taps - 1 for one tap or more, start + i stays inside the
      // reference vectors.
      const int start = align ? taps / 2 : 0;
      FIRFilter engine;
      VecCplx32 byReal, byComplex, inPlace = x;
      engine.Apply(byReal, hr, x, align);
      engine.Apply(byComplex, hz, x, align);
      // The vector is passed as both input and output, after being copied from x so that the
      // reference data stays intact.
      engine.Apply(inPlace, hr, inPlace, align);
      ASSERT_EQ(byReal.GetSize(), len);
      ASSERT_EQ(byComplex.GetSize(), len);
      ASSERT_EQ(inPlace.GetSize(), len);
      for (int i = 0; i < len; ++i) {
        const size_t n = static_cast<size_t>(start + i);
        EXPECT_EQ(byReal[i].re, rr[n]) << taps << " " << len << " " << align << " at " << i;
        EXPECT_EQ(byReal[i].im, ri[n]) << taps << " " << len << " " << align << " at " << i;
        EXPECT_EQ(inPlace[i].re, rr[n]) << taps << " " << len << " " << align << " at " << i;
        EXPECT_EQ(inPlace[i].im, ri[n]) << taps << " " << len << " " << align << " at " << i;
        // The two sums are completed separately and combined once at the end. Subtracting product
        // by product inside the loop would round differently and miss the exact match.
        EXPECT_EQ(byComplex[i].re, rr[n] - ii[n]) << taps << " " << len << " " << align << " at " << i;
        EXPECT_EQ(byComplex[i].im, ri[n] + ir[n]) << taps << " " << len << " " << align << " at " << i;
      }
    }
  }
}

TEST(FIRFilter, DoubleFormMatchesTheSingleForm) {
  FIRFilter engine;
  VecReal32 h = Real({0.1f, -0.4f, 0.9f, 0.3f, 0.05f});
  VecReal64 h64(5);
  // The double taps and samples are copied from the float ones, so both forms get equal inputs and
  // any difference comes from the arithmetic alone.
  for (int i = 0; i < 5; ++i) h64[i] = h[i];
  VecCplx32 x(50), y;
  VecCplx64 x64(50), y64;
  for (int i = 0; i < 50; ++i) {
    x[i] = {std::sin(0.3f * i), std::cos(0.7f * i)};
    x64[i] = {x[i].re, x[i].im};
  }
  engine.Apply(y, h, x, true);
  engine.Apply(y64, h64, x64, true);
  for (int i = 0; i < 50; ++i) {
    EXPECT_NEAR(y[i].re, y64[i].re, 1e-6);
    EXPECT_NEAR(y[i].im, y64[i].im, 1e-6);
  }
}

// Designs with the expected taps (symmetric halves completed).
struct TapCase {
  const char* name;
  // A plain function pointer, filled with an instance of Make, so that a table row can name its
  // filter class and each test can create a fresh object.
  std::unique_ptr<FIRBaseFilter> (*make)();
  // Passed in this order to SetParameters and GetRecommendedTapSize.
  float fs, rs, p;
  // Left empty by the unit gain test, which looks only at the sum of the designed taps.
  std::vector<float> taps;
};

template <typename F>
std::unique_ptr<FIRBaseFilter> Make() {
  return std::make_unique<F>();
}

TEST(FilterDesigns, TapsOfThePulseShapingFilters) {
  // The middle tap of the raised cosine is 5 / 10 = 0.5. One sample from it is half a symbol: 0.5
  // * 0.6366 * 0.9428 = 0.3001. Two samples away is a whole symbol, where the pulse crosses zero.
  const TapCase cases[] = {
      {"raised cosine", Make<RaisedCosineFilter>, 10, 5, 0.5f,
       {-0.0600211f, 0, 0.3001054f, 0.5f, 0.3001054f, 0, -0.0600211f}},
      {"root raised cosine", Make<RootRaisedCosineFilter>, 20, 5, 0.5f,
       {0.0392107f, 0.1446581f, 0.2436238f, 0.2841549f, 0.2436238f, 0.1446581f, 0.0392107f}},
      {"gaussian", Make<GaussianFilter>, 5, 1.6666666f, 0.3f,
       {0.0232052f, 0.0963762f, 0.2264646f, 0.3010767f, 0.2264646f, 0.0963762f, 0.0232052f}},
      {"rectangular", Make<RectangularFilter>, 10, 4, 0,
       {-0.0623659f, 0.0935489f, 0.3027307f, 0.4f, 0.3027307f, 0.0935489f, -0.0623659f}},
  };
  for (const TapCase& c : cases) {
    auto f = c.make();
    f->SetParameters(c.fs, c.rs, c.p, 7);
    VecReal32 taps;
    f->GetTaps(taps);
    ASSERT_EQ(taps.GetSize(), 7) << c.name;
    EXPECT_EQ(f->GetNofTaps(), 7);
    // The delay is that of a symmetric filter, (taps - 1) / 2, so 7 taps give 3 samples.
    EXPECT_EQ(f->GetDelay(), 3.0f);
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(taps[i], c.taps[static_cast<std::size_t>(i)], 1e-6) << c.name << " " << i;
  }
}

TEST(FilterDesigns, RecommendedTapSizes) {
  struct Case {
    const char* name;
    std::unique_ptr<FIRBaseFilter> (*make)();
    float fs, rs, p;
    int want;
  };
  // The three pass band filters recommend 0, so their callers have to choose a tap count
  // themselves. The pulse shaping filters derive an odd count from the parameters.
  const Case cases[] = {
      {"gaussian", Make<GaussianFilter>, 8, 2, 0.5f, 81},
      {"raised cosine", Make<RaisedCosineFilter>, 8, 2, 0.25f, 71},
      {"root raised cosine", Make<RootRaisedCosineFilter>, 20, 5, 0.5f, 71},
      {"gaussian just below 100", Make<GaussianFilter>, 5, 1.6666666f, 0.3f, 99},
      {"rectangular", Make<RectangularFilter>, 10, 4, 0, 25},
      {"low pass", Make<LowPassFilter>, 10, 4, 0, 0},
      {"high pass", Make<HighPassFilter>, 10, 4, 0, 0},
      {"band pass", Make<BandPassFilter>, 10, 1, 4, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.make()->GetRecommendedTapSize(c.fs, c.rs, c.p), c.want) << c.name;
}

// An aligned impulse at the centre gives back the taps.
void ExpectImpulseGivesTaps(FIRBaseFilter& f, int len) {
  // The input has to be at least as long as the taps, or the impulse response would run out of the
  // output.
  VecReal32 taps, in(len), out;
  f.GetTaps(taps);
  in.SetZero();
  in[len / 2] = 1;
  f.Apply(out, in, true);
  ASSERT_EQ(out.GetSize(), len);
  // Alignment skips half the taps, so the response begins that much before the impulse: for 51
  // taps in 201 samples it starts at 100 - 25 = 75.
  const int offset = len / 2 - taps.GetSize() / 2;
  for (int i = 0; i < taps.GetSize(); ++i) EXPECT_NEAR(out[offset + i], taps[i], 1e-6) << i;
}

TEST(FilterDesigns, PassBandFiltersReturnTheirTapsForAnAlignedImpulse) {
  BandPassFilter band;
  // The second and third numbers are the lower and upper band edges.
  band.SetParameters(195312.5f, 250.0f, 15000.0f, 1024);
  EXPECT_EQ(band.GetNofTaps(), 1024);
  // An even tap count has its centre between two taps, hence the half sample: 1023 / 2 = 511.5.
  EXPECT_EQ(band.GetDelay(), 511.5f);
  ExpectImpulseGivesTaps(band, 1024);
  LowPassFilter low;
  low.SetParameters(2.5e6f, 45000.0f, 768);
  EXPECT_EQ(low.GetSamplingRate(), 2.5e6f);
  EXPECT_EQ(low.GetCutoffFrequency(), 45000.0f);
  ExpectImpulseGivesTaps(low, 768);
  HighPassFilter high;
  high.SetParameters(48000.0f, 5000.0f, 99.0f, 51);  // third float ignored
  ExpectImpulseGivesTaps(high, 201);
  RaisedCosineFilter rc;
  rc.SetParameters(8, 2, 0.25f, 71);
  ExpectImpulseGivesTaps(rc, 101);
}

// The limits scale with the sampling rate: at 1000, a cutoff of 500 is half the rate and already
// too high, and so is a band edge of 600. A high pass at 0, a band whose lower edge is above its
// upper one, and 4 taps are refused as well.
TEST(FilterDesigns, PassBandDesignsTheWindowMethodCannotMakeAreRefused) {
  LowPassFilter low;
  // A valid design is made first so that the two refusals that follow have something to leave
  // intact.
  low.SetParameters(1000.0f, 100.0f, 11);
  HighPassFilter high;
  BandPassFilter band;
  EXPECT_THROW(low.SetParameters(1000.0f, 100.0f, 4), SorrelException);
  EXPECT_THROW(low.SetParameters(1000.0f, 500.0f, 11), SorrelException);
  EXPECT_THROW(high.SetParameters(1000.0f, 0.0f, 11), SorrelException);
  EXPECT_THROW(band.SetParameters(1000.0f, 200.0f, 100.0f, 11), SorrelException);
  EXPECT_THROW(band.SetParameters(1000.0f, 100.0f, 600.0f, 11), SorrelException);
  EXPECT_EQ(low.GetNofTaps(), 11);  // the earlier design stays
  // A filter whose first design is refused stays as it was constructed, with no taps.
  EXPECT_EQ(high.GetNofTaps(), 0);
}

TEST(FilterDesigns, PulseShapingFiltersHaveUnitDcGain) {
  const TapCase cases[] = {{"rc", Make<RaisedCosineFilter>, 8, 2, 0.35f, {}},
                           {"rrc", Make<RootRaisedCosineFilter>, 8, 2, 0.35f, {}},
                           {"gauss", Make<GaussianFilter>, 8, 2, 0.5f, {}},
                           {"rect", Make<RectangularFilter>, 8, 2, 0, {}}};
  for (const TapCase& c : cases) {
    auto f = c.make();
    // The sum only comes close to 1 if the pulse is covered far enough, so each filter is given
    // the tap count it recommends.
    f->SetParameters(c.fs, c.rs, c.p, f->GetRecommendedTapSize(c.fs, c.rs, c.p));
    VecReal32 taps;
    f->GetTaps(taps);
    // The sum of the taps is the gain at frequency zero. Cutting off the tails of the pulse shifts
    // it slightly, hence the wide tolerance.
    EXPECT_NEAR(taps.Sum(), 1.0f, 0.05f) << c.name;  // truncated pulses
  }
}

TEST(FilterDesigns, CopiesOwnTheirDesignAndEngine) {
  RaisedCosineFilter a;
  a.SetParameters(10, 5, 0.5f, 7);
  RaisedCosineFilter b(a);
  // The original is redesigned after the copy was made, so a shared tap vector would change the
  // copy's count from 7 to 15.
  a.SetParameters(20, 5, 0.5f, 15);
  EXPECT_EQ(b.GetNofTaps(), 7);
  VecReal32 in(9), out;
  in.SetZero();
  in[4] = 1;
  b.Apply(out, in, true);
  // The impulse sits at index 4 and alignment removes the delay of 3, so the middle tap, 0.5,
  // appears at index 4 again.
  EXPECT_NEAR(out[4], 0.5f, 1e-6);
}

TEST(FIRFilterFactory, NameTable) {
  // Two tags have a second name: the raised cosine spellings map to the same tags as the Nyquist
  // ones.
  const std::pair<std::string, FIRFilterTypeTag> names[] = {
      {"FILTER_NONE", FILTER_NONE}, {"ROOT_NYQUIST", ROOT_NYQUIST}, {"ROOT_RAISED_COSINE", ROOT_NYQUIST},
      {"NYQUIST", NYQUIST},         {"RAISED_COSINE", NYQUIST},     {"GAUSSIAN", GAUSSIAN},
      {"RECTANGULAR", RECTANGULAR}, {"EDGE", EDGE},                 {"IS95TX_MEA", IS95TX_MEA},
      {"IS95TXEQ_MEA", IS95TXEQ_MEA}, {"IS95_REF", IS95_REF}};
  for (const auto& [name, tag] : names) {
    // The names in the table are const; this copy supplies the writable character pointer passed
    // below.
    std::string text = name;
    EXPECT_EQ(FIRFilterFactory::toEnumFIRFilterType(text.data()), tag) << name;
  }
  // The match is exact: lower case, a trailing space and an empty name are all refused. LOW_PASS
  // is refused too, although the factory can make that filter from its tag.
  for (std::string bad : {"gaussian", "GAUSSIAN ", "", "LOW_PASS"}) {
    try {
      FIRFilterFactory::toEnumFIRFilterType(bad.data());
      ADD_FAILURE() << bad;
    } catch (const SorrelException& e) {
      EXPECT_EQ(e.code, 8005);
      EXPECT_STREQ(e.message, "invalid input parameter");
    }
  }
}

TEST(FIRFilterFactory, MakesTheClassOfEachTag) {
  FIRFilterFactory factory;
  // A tag without a filter class gives a null pointer rather than an exception, so callers have to
  // test the result.
  for (int tag : {0, 5, 12, -1}) EXPECT_EQ(factory.MakeFilter(static_cast<FIRFilterTypeTag>(tag)), nullptr) << tag;
  for (FIRFilterTypeTag tag : {ROOT_NYQUIST, NYQUIST, GAUSSIAN, RECTANGULAR, IS95TX_MEA, IS95TXEQ_MEA, IS95_REF, LOW_PASS,
                               HIGH_PASS, BAND_PASS}) {
    // The caller owns the filter it receives; the unique_ptr deletes it at the end of each round.
    std::unique_ptr<FIRBaseFilter> f(factory.MakeFilter(tag));
    ASSERT_NE(f, nullptr) << tag;
    EXPECT_EQ(f->GetType(), tag);
    // The factory only constructs the object. It has no taps until SetParameters is called on it.
    EXPECT_EQ(f->GetNofTaps(), 0);
  }
}

TEST(FilterSelfTests, AllPass) {
  UnitTestRecorder recorder;
  EXPECT_TRUE(FIRFilter::UnitTest(recorder));
  EXPECT_TRUE(FIRFilterFactory::UnitTest(recorder));
  EXPECT_TRUE(WaveformGenerator::UnitTest(recorder));
  EXPECT_TRUE(RootRaisedCosineFilter::UnitTest(recorder));
  EXPECT_TRUE(RaisedCosineFilter::UnitTest(recorder));
  EXPECT_TRUE(GaussianFilter::UnitTest(recorder));
  EXPECT_TRUE(RectangularFilter::UnitTest(recorder));
  EXPECT_TRUE(LowPassFilter::UnitTest(recorder));
  EXPECT_TRUE(HighPassFilter::UnitTest(recorder));
  EXPECT_TRUE(BandPassFilter::UnitTest(recorder));
}

}  // namespace
}  // namespace Sorrel
