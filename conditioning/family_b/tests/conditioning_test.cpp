// Rates, correction table, filter shapes and filters of the framework, and
// the plan cache of its FFT.

#include "conditioning/conditioning.h"
#include "conditioning/fft_ipp.h"

#include "ipp/testing.h"
#include "conditioning_state.h"
#include "conditioning/testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace fsp;

namespace {

using Complex = std::complex<double>;
constexpr double kSingle = 2e-6;  // single-precision transforms

Complex CorrectionAt(int k) {
  const FspConditioningState& s = fspConditioningState();
  return {s.correctionRe[k], s.correctionIm[k]};
}

// ASSERT in a helper ends only the helper, so a wrong table reports its first bad bin instead of
// 2048 of them, and the calling test carries on.
void ExpectCorrectionEverywhere(Complex want) {
  for (int k = 0; k < kFspGridSize; ++k) {
    ASSERT_NEAR(CorrectionAt(k).real(), want.real(), kSingle) << "bin " << k;
    ASSERT_NEAR(CorrectionAt(k).imag(), want.imag(), kSingle) << "bin " << k;
  }
}

TEST(FspRates, StoredOnlyWhenPositive) {
  FspConditioningState& s = fspConditioningState();
  ASSERT_EQ(fspStoreSamplingInterval(1e-6), 0);
  // The rate is kept as its period: 1 / 250e3 = 4e-6, checked at the end.
  ASSERT_EQ(fspStoreSymbolRate(250e3), 0);
  // NaN fails any comparison, so it stands for the case that a plain "<= 0" test would let
  // through.
  for (double bad : {0.0, -1.0, std::nan("")}) {
    EXPECT_EQ(fspStoreSamplingInterval(bad), -1);
    EXPECT_EQ(fspStoreSymbolRate(bad), -1);
  }
  EXPECT_EQ(s.samplingInterval, 1e-6);
  EXPECT_EQ(s.symbolPeriod, 4e-6);
}

// One constant response and the factor that undoes it, 10^(-dB/20) e^(-j phase). An array whose
// flag is false is passed as null.
struct FlatnessCase {
  int n;
  double amplitudeDb;  // at every point
  double phaseDeg;
  bool withAmplitude, withPhase;
  Complex want;
};

TEST(FspFlatnessTable, ConstantResponsesGiveTheirInverseAtEveryBin) {
  // 6.0206 dB is a gain of 2, so the correction is 0.5; -6.0206 dB gives 2; a phase of 90 degrees
  // is undone by -j. The lengths run from 64 to 1024 points, all spread over the same 2048 bins.
  const FlatnessCase cases[] = {
      {1024, 0.0, 0.0, true, true, {1, 0}},
      {1024, 6.020599913279624, 0.0, true, false, {0.5, 0}},
      {1024, 0.0, 90.0, false, true, {0, -1}},
      {64, 0.0, 0.0, true, true, {1, 0}},
      {512, -6.020599913279624, 0.0, true, true, {2, 0}},
  };
  for (const FlatnessCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " dB " << c.amplitudeDb << " deg " << c.phaseDeg);
    const std::vector<double> amp(c.n, c.amplitudeDb), phase(c.n, c.phaseDeg);
    ASSERT_EQ(fspBuildFlatnessTable(c.withAmplitude ? amp.data() : nullptr, c.withPhase ? phase.data() : nullptr, c.n),
              0);
    EXPECT_EQ(fspConditioningState().correctionValid, 1);
    ExpectCorrectionEverywhere(c.want);
  }
}

// A table of 2048 points uses its even points, one of 3072 every third: a
// point that only the decimation skips changes nothing.
TEST(FspFlatnessTable, LongTablesAreDecimatedTo1024Points) {
  for (int step : {2, 3}) {
    SCOPED_TRACE(step);
    // The kept points ask for 0.5. The 40 dB at the others would ask for 0.01, so averaging them
    // in, or picking the wrong ones, would show at once.
    std::vector<double> amp(1024 * step, 6.020599913279624);
    for (int i = 0; i < 1024 * step; ++i)
      if (i % step != 0) amp[i] = 40.0;
    ASSERT_EQ(fspBuildFlatnessTable(amp.data(), nullptr, 1024 * step), 0);
    ExpectCorrectionEverywhere({0.5, 0});
  }
}

// A tilted response: each table point lands on the grid bin of its own
// frequency with 10^(-A/20) e^(-j phi).
TEST(FspFlatnessTable, PointsLandOnTheirFrequencies) {
  const int n = 256;
  std::vector<double> amp(n), phase(n);
  for (int i = 0; i < n; ++i) {
    // The table is in FFT order: the upper half holds the negative frequencies, so point 200 is f
    // = -56.
    const int f = i < n / 2 ? i : i - n;
    amp[i] = 0.02 * f;
    phase[i] = 0.1 * f;
  }
  ASSERT_EQ(fspBuildFlatnessTable(amp.data(), phase.data(), n), 0);
  // Points on both sides of zero, away from index 128, where the tilt jumps from its highest value
  // to its lowest.
  for (int i : {0, 1, 17, 100, 200, 255}) {
    // 256 points on 2048 bins lie 8 bins apart: point 17 is at bin 136, point 200 at 2048 - 56 * 8
    // = 1600. Bins between the points are not checked.
    const int bin = i < n / 2 ? i * 8 : kFspGridSize - (n - i) * 8;
    // For point 200 the response is -1.12 dB and -5.6 degrees, so the wanted factor has magnitude
    // 1.138 and phase +5.6 degrees.
    const Complex want = std::polar(std::pow(10.0, -amp[i] / 20), -phase[i] * M_PI / 180);
    EXPECT_NEAR(std::abs(CorrectionAt(bin) - want), 0.0, 1e-3) << "point " << i;
  }
}

TEST(FspFlatnessTable, RefusedLengthsKeepTheTable) {
  const std::vector<double> amp(1024, 6.020599913279624);
  ASSERT_EQ(fspBuildFlatnessTable(amp.data(), nullptr, 1024), 0);
  // 20 dB would give 0.1, so any write from a refused call shows against the 0.5 already stored.
  const std::vector<double> other(2048, 20.0);
  // None of these is a power of two from 64 up or a positive multiple of 1024.
  for (int n : {63, 96, 1000, 1536, 0, -64}) {
    EXPECT_EQ(fspBuildFlatnessTable(other.data(), other.data(), n), -1) << n;
    // Two null arrays normally switch the correction off; with a refused length they must not,
    // which the check of correctionValid below confirms.
    EXPECT_EQ(fspBuildFlatnessTable(nullptr, nullptr, n), -1) << n;
  }
  EXPECT_EQ(fspConditioningState().correctionValid, 1);
  ExpectCorrectionEverywhere({0.5, 0});
}

TEST(FspFlatnessTable, BothArraysAbsentSwitchOffOnlyWithAValidLength) {
  const std::vector<double> amp(64, 0.0);
  ASSERT_EQ(fspBuildFlatnessTable(amp.data(), nullptr, 64), 0);
  // The length is judged even though there is no array to read.
  EXPECT_EQ(fspBuildFlatnessTable(nullptr, nullptr, 10), -1);
  EXPECT_EQ(fspConditioningState().correctionValid, 1);
  EXPECT_EQ(fspBuildFlatnessTable(nullptr, nullptr, 64), 0);
  // Block processing applies the stored table only while this is non-zero.
  EXPECT_EQ(fspConditioningState().correctionValid, 0);
}

struct ShapeCase {
  FspShapeFunction shape;
  double f, parameter, want;
};

TEST(FspFilterShapes, ValuesAtTheBandEdges) {
  const double r = std::sqrt(0.5);
  // With alpha 0.22 the pass band ends at 0.39 and the stop band starts at 0.61; halfway, at 0.5,
  // the power is one half, so the root shape gives 0.7071. With alpha 0 the edge is a step: 0.5
  // still passes and the next value does not, with no division by alpha.
  const ShapeCase cases[] = {
      {fspShapeRootNyquist, 0.39, 0.22, 1.0},  {fspShapeRootNyquist, -0.61, 0.22, 0.0},
      {fspShapeRootNyquist, 0.5, 0.22, r},     {fspShapeRootNyquist, 0.5, 0.0, 1.0},
      {fspShapeRootNyquist, 0.5000001, 0.0, 0.0},
      {fspShapeNyquist, 0.5, 0.35, 0.5},       {fspShapeNyquist, -0.3, 1.0, 0.5 * (1 + std::cos(M_PI * 0.3))},
      {fspShapeGauss, 0.5, 0.5, r},            {fspShapeGauss, -0.5, 0.5, r},
      {fspShapeGauss, 0.0, 0.3, 1.0},
  };
  for (const ShapeCase& c : cases) {
    // Neither output may keep this value, so a shape that forgets to write one of them fails.
    double re = -9, im = -9;
    c.shape(c.f, c.parameter, &re, &im);
    EXPECT_NEAR(re, c.want, 1e-12) << "f " << c.f << " parameter " << c.parameter;
    EXPECT_EQ(im, 0.0);
  }
}

// The filter under test lives in the shared state and outlasts a test. SetUp renews only the
// rates, so tests that read filter() select one first.
class FspFilter : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(fspStoreSamplingInterval(1.0), 0);
    ASSERT_EQ(fspStoreSymbolRate(0.25), 0);  // 4 samples per symbol
  }
  const FspFilterState& filter() const { return fspConditioningState().filter; }
};

// Before the cut the root nyquist filter is 1 for |f| <= 0.39 and 0 for
// |f| >= 0.61 (in symbol rates): bins 0 .. 199 and 312 .. 1024 at four
// samples per symbol. The cut to 1024 lags smooths the edges a little.
TEST_F(FspFilter, RootNyquistAtFourSamplesPerSymbol) {
  ASSERT_EQ(fspSelectFilter("root nyquist", 0.22), 0);
  ASSERT_NE(filter().shape, nullptr);
  EXPECT_EQ(filter().samplesPerSymbol, 4.0);
  // Bin k is f = k / 512 here: 150 is 0.29, inside the pass band, and 400 is 0.78, in the stop
  // band. 2048 - k is the same frequency with a minus sign.
  for (int k : {0, 50, 150, 2048 - 150}) EXPECT_NEAR(filter().responseRe[k], 1.0, 2e-3) << k;
  for (int k : {400, 1024, 2048 - 400}) EXPECT_NEAR(filter().responseRe[k], 0.0, 2e-3) << k;
  EXPECT_NEAR(filter().responseRe[256], std::sqrt(0.5), 5e-3);  // f = 0.5
  // A real, even shape gives an almost real response; the cut keeps lag -512 but not 512, which
  // can leave a small imaginary part.
  for (int k = 0; k < kFspGridSize; ++k) ASSERT_NEAR(filter().responseIm[k], 0.0, 1e-5) << k;
}

TEST_F(FspFilter, SameSelectionTwiceDoesNoWork) {
  // A state of its own, starting without a shape, so the result does not depend on what other
  // tests selected.
  FspFilterState state{};
  EXPECT_EQ(fspBuildFilterResponse("nyquist", 0.5, 4.0, &state), 1);
  EXPECT_EQ(fspBuildFilterResponse("nyquist", 0.5, 4.0, &state), 0);
  EXPECT_EQ(fspBuildFilterResponse("nyquist", 0.4, 4.0, &state), 1);
  // Null name and the same samples per symbol: nothing to do, and the 0.0 is not taken as a
  // parameter.
  EXPECT_EQ(fspBuildFilterResponse(nullptr, 0.0, 4.0, &state), 0);
  // A new ratio rebuilds with the stored shape and its stored parameter 0.4.
  EXPECT_EQ(fspBuildFilterResponse(nullptr, 0.0, 8.0, &state), 1);
  EXPECT_EQ(state.parameter, 0.4);
  EXPECT_EQ(state.samplesPerSymbol, 8.0);
  // With no shape to rebuild, a null name succeeds and does nothing.
  FspFilterState none{};
  EXPECT_EQ(fspBuildFilterResponse(nullptr, 0.3, 8.0, &none), 0);
  EXPECT_EQ(none.shape, nullptr);
}

TEST_F(FspFilter, GaussHasHalfPowerAtBt) {
  ASSERT_EQ(fspSelectFilter("gauss", 0.5), 0);
  // f = 0.5 symbol rates lies at bin 256 at four samples per symbol.
  EXPECT_NEAR(filter().responseRe[256], std::sqrt(0.5), 2e-3);
  // Bin 1792 is f = -0.5, so both halves of the response are checked.
  EXPECT_NEAR(filter().responseRe[2048 - 256], std::sqrt(0.5), 2e-3);
}

// Unknown names switch the filter off; refused parameters and missing rates
// leave it as it was.
TEST_F(FspFilter, RefusalsAndWhatTheyLeave) {
  ASSERT_EQ(fspSelectFilter("nyquist", 0.35), 0);
  // Rows are compared by address, since the state points into the shape table.
  const FspFilterShapeEntry* nyquist = filter().shape;
  ASSERT_NE(nyquist, nullptr);
  for (double bt : {0.0, -0.5, std::nan("")}) {
    EXPECT_EQ(fspSelectFilter("gauss", bt), -1) << bt;
    EXPECT_EQ(filter().shape, nyquist);
    EXPECT_EQ(filter().parameter, 0.35);
  }
  FspConditioningState& s = fspConditioningState();
  // Written directly because fspStoreSymbolRate refuses 0.
  s.symbolPeriod = 0;  // as at load
  EXPECT_EQ(fspSelectFilter("root nyquist", 0.22), -1);
  EXPECT_EQ(filter().shape, nyquist);
  // With the rates valid again, the next refusals can only come from the name.
  ASSERT_EQ(fspStoreSymbolRate(0.25), 0);

  // Names are compared exactly, so the capital letter makes this one unknown.
  EXPECT_EQ(fspSelectFilter("Gauss", 0.5), -1);
  EXPECT_EQ(filter().shape, nullptr);
  // Puts a filter back so that the null name has one to switch off.
  ASSERT_EQ(fspSelectFilter("gauss", 0.5), 0);
  EXPECT_EQ(fspSelectFilter(nullptr, 0.5), -1);
  EXPECT_EQ(filter().shape, nullptr);
}

// A rate change keeps the built response until the filter is rebuilt.
TEST_F(FspFilter, RateChangeTakesEffectOnRebuild) {
  ASSERT_EQ(fspSelectFilter("gauss", 0.3), 0);
  // The symbol period is still 4, so the ratio becomes 4 / 0.5 = 8.
  ASSERT_EQ(fspStoreSamplingInterval(0.5), 0);
  EXPECT_EQ(filter().samplesPerSymbol, 4.0);
  // Gauss would refuse a parameter of 0; the call succeeds because a null name uses the stored
  // 0.3.
  EXPECT_EQ(fspUpdateFilter(nullptr, 0.0), 0);
  EXPECT_EQ(filter().samplesPerSymbol, 8.0);
  EXPECT_EQ(filter().parameter, 0.3);
}

TEST(FspSpectrumTables, ShiftTableAndProducts) {
  std::vector<double> c(kFspGridSize), s(kFspGridSize);
  // The step block processing uses for four interpolation phases.
  const double step = 2 * M_PI / (4.0 * kFspGridSize);
  fspMakeShiftTable(c.data(), s.data(), step);
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(s[0], 0.0);
  EXPECT_NEAR(s[5], std::sin(5 * step), 1e-15);
  EXPECT_NEAR(s[2048 - 5], -std::sin(5 * step), 1e-15);
  // Bin 1024 counts as frequency -1024, hence the negative sine beside an unchanged cosine.
  EXPECT_NEAR(c[1024], std::cos(1024 * step), 1e-15);
  EXPECT_NEAR(s[1024], -std::sin(1024 * step), 1e-15);

  std::vector<double> re(kFspGridSize), im(kFspGridSize), outRe(kFspGridSize), outIm(kFspGridSize);
  for (int k = 0; k < kFspGridSize; ++k) re[k] = k, im[k] = -2.0 * k;
  const std::vector<double> zero(kFspGridSize, 0.0), one(kFspGridSize, 1.0);
  // (k - 2kj) j = 2k + kj, so bin 7 becomes 14 + 7j. The inputs stay as they were for the in-place
  // product below.
  fspMultiplyTableTo(re.data(), im.data(), 0, outRe.data(), outIm.data(), zero.data(), one.data());  // times j
  EXPECT_EQ(outRe[7], 14.0);
  EXPECT_EQ(outIm[7], 7.0);
  fspMultiplyTable2048(re.data(), im.data(), one.data(), one.data());  // times 1 + j
  EXPECT_EQ(re[3], 3.0 + 6.0);
  EXPECT_EQ(im[3], 3.0 - 6.0);
}

TEST(FspSpectrumTables, AccumulateStrided) {
  const double src[6] = {1, 2, 3, 4, 5, 6};
  std::vector<double> dst(12, 10.0);
  // Past position 0 the first two values are added to what is there (10 + 1, 10 + 2) and the next
  // three overwrite it. Stride 2 leaves the odd cells to another phase.
  fspAccumulateStrided(src, dst.data(), 2, 2, 3, 1);
  EXPECT_EQ(dst, (std::vector<double>{11, 10, 12, 10, 3, 10, 4, 10, 5, 10, 10, 10}));
  std::vector<double> first(6, 10.0);
  // At position 0 there is nothing to add to: the first two values are skipped and the three
  // copied ones start at the first cell.
  fspAccumulateStrided(src, first.data(), 1, 2, 3, 0);
  EXPECT_EQ(first, (std::vector<double>{3, 4, 5, 10, 10, 10}));
  std::vector<double> untouched(6, 10.0);
  // A negative copy count writes nothing.
  fspAccumulateStrided(src, untouched.data(), 1, 0, -1, 1);
  EXPECT_EQ(untouched, std::vector<double>(6, 10.0));
}

// A plan that cannot be made leaves none behind; the next call makes it.
TEST(FspFftIpp, FailedPlanLeavesNoneAndTheNextCallWorks) {
  std::vector<double> re(64, 1.0), im(64, 0.0);
  ipp_testing::FailAllocations(true);
  EXPECT_EQ(fspFftIppInPlace(64, re.data(), im.data()), -1);
  ipp_testing::FailAllocations(false);
  // The failed call must leave the data untouched, so the same input can be used again.
  EXPECT_EQ(re, std::vector<double>(64, 1.0));
  ASSERT_EQ(fspFftIppInPlace(64, re.data(), im.data()), 0);
  // 64 ones sum to 64, so a 1 in bin 0 shows that this direction divides by the length.
  EXPECT_NEAR(re[0], 1.0, 1e-7);
  EXPECT_NEAR(re[1], 0.0, 1e-7);
  EXPECT_EQ(fspFftIppInPlace(64, re.data(), nullptr), -1);
}

// A reset returns the copy to its state at load: no rates (so a filter
// cannot be built), no correction, no filter, no carrier bin.
TEST(FspReset, ReturnsTheStateToThatAtLoad) {
  ASSERT_EQ(fspStoreSamplingInterval(1e-6), 0);
  ASSERT_EQ(fspStoreSymbolRate(250e3), 0);
  const std::vector<double> amp(1024, 6.0);
  ASSERT_EQ(fspBuildFlatnessTable(amp.data(), nullptr, 1024), 0);
  ASSERT_EQ(fspSelectFilter("root nyquist", 0.22), 0);
  // This bin otherwise comes from a block run with the carrier search; setting it by hand gives
  // the reset something to clear.
  fspConditioningState().carrierBin = 17;

  ASSERT_EQ(fspResetConditioning(), 0);
  EXPECT_EQ(fspSamplingInterval(), 0.0);
  EXPECT_EQ(fspSymbolPeriod(), 0.0);
  EXPECT_EQ(fspCarrierBin(), 0);
  const FspConditioningState& s = fspConditioningState();
  EXPECT_EQ(s.correctionValid, 0);
  EXPECT_EQ(s.filter.shape, nullptr);
  // With valid rates and no filter this call would return 0, so -1 shows that the rates are gone.
  EXPECT_EQ(fspUpdateFilter(nullptr, 0), -1);  // no rates any more
  EXPECT_EQ(fspSelectFilter("root nyquist", 0.22), -1);
}

}  // namespace
