/*
 * Checks the built-in tap tables of three IS-95 filters against known numbers. Each test gets a
 * new filter from the factory through Make, chooses a table by its oversampling ratio, then looks
 * at the taps or runs an impulse through them. The expected values sit in kFilters, and TapsAt,
 * ArgMax and Asymmetry do the shared measuring. A filter has no taps until a ratio with a table is
 * set, and its delay, tap count and taps then belong to the ratio set last, so the order of calls
 * matters.
 */
#include "sorrel/FIRFilterFactory.h"
#include "sorrel/IS95Filters.h"
#include "sorrel/UnitTestRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Sorrel {
namespace {

constexpr int kRatios[] = {2, 4, 8, 16};

// The delay is half the way from the first tap to the last: (103 - 1) / 2 = 51 and (643 - 1) / 2 =
// 321. The peak nearly halves whenever the ratio doubles.
struct Row {
  int ratio, taps;
  float delay, largest;
};

struct FilterCase {
  const char* name;
  FIRFilterTypeTag tag;
  Row rows[4];
  // One sum serves the four ratios, because twice as many taps of half the height add up to the
  // same total.
  float sum;
};

const FilterCase kFilters[] = {
    {"reference", IS95_REF,
     {{2, 103, 51.0f, 2.001684f}, {4, 207, 103.0f, 1.000390f}, {8, 415, 207.0f, 0.500138f},
      {16, 829, 414.0f, 0.250084f}},
     4.0f},
    {"TX measurement", IS95TX_MEA,
     {{2, 81, 40.0f, 0.524884f}, {4, 161, 80.0f, 0.262442f}, {8, 321, 160.0f, 0.131221f},
      {16, 643, 321.0f, 0.065611f}},
     0.9185f},
    {"TXEQ measurement", IS95TXEQ_MEA,
     {{2, 81, 40.0f, 0.519875f}, {4, 161, 80.0f, 0.259937f}, {8, 321, 160.0f, 0.129969f},
      {16, 643, 321.0f, 0.065056f}},
     0.9183f},
};

// The factory hands over ownership through a base pointer. The cast gives null when the tag yields
// another kind of filter, which TablesOfEachRatio checks for each tag before it uses the result.
std::unique_ptr<IS95TableFilter> Make(FIRFilterTypeTag tag) {
  FIRFilterFactory factory;
  return std::unique_ptr<IS95TableFilter>(dynamic_cast<IS95TableFilter*>(factory.MakeFilter(tag)));
}

// Leaves the filter set to this ratio, so a later GetDelay or Apply on it refers to the same
// table.
VecReal32 TapsAt(IS95TableFilter& f, int ratio) {
  f.SetParameters(ratio);
  VecReal32 taps;
  f.GetTaps(taps);
  return taps;
}

// Compares signed values, not magnitudes, and keeps the first of equal maxima. An empty vector
// gives 0, so check the size before using the result as an index.
int ArgMax(const VecReal32& v) {
  int best = 0;
  for (int i = 1; i < v.GetSize(); ++i)
    if (v[i] > v[best]) best = i;
  return best;
}

// Largest |v[c - k] - v[c + k]| over the taps c - half .. c + half.
float Asymmetry(const VecReal32& v, int c, int half) {
  // The caller must keep c - half and c + half inside the vector. With 103 taps, c = 51 and half =
  // 51 reach exactly taps 0 and 102.
  float worst = 0;
  for (int k = 1; k <= half; ++k) worst = std::max(worst, std::fabs(v[c - k] - v[c + k]));
  return worst;
}

TEST(IS95Filters, TablesOfEachRatio) {
  for (const FilterCase& c : kFilters) {
    auto f = Make(c.tag);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(f->GetType(), c.tag);
    for (const Row& row : c.rows) {
      const float chipRate = 1.2288e6f;
      EXPECT_EQ(f->GetRecommendedTapSize(row.ratio * chipRate, chipRate, 0), row.taps) << c.name;
      // The extra 0.4 gives 2.4 for ratio 2, which still rounds to 2. The requested 7 taps have no
      // effect: the length comes from the table.
      f->SetParameters(row.ratio * chipRate + 0.4f * chipRate, chipRate, 0.35f, 7);  // rounds to the ratio
      EXPECT_EQ(f->GetOversamplingRatio(), row.ratio) << c.name;
      EXPECT_EQ(f->GetNofTaps(), row.taps) << c.name;
      EXPECT_EQ(f->GetDelay(), row.delay) << c.name;
      VecReal32 taps;
      f->GetTaps(taps);
      ASSERT_EQ(taps.GetSize(), row.taps);
      float largest = taps[ArgMax(taps)];
      EXPECT_NEAR(largest, row.largest, 5e-7) << c.name << " ratio " << row.ratio;
      double sum = 0;
      for (int i = 0; i < taps.GetSize(); ++i) sum += taps[i];
      // The reference sums are only close to 4, hence the wide tolerance; the measurement tables
      // agree to 5e-5 across ratios.
      EXPECT_NEAR(sum, c.sum, c.tag == IS95_REF ? 0.1 : 5e-5) << c.name << " ratio " << row.ratio;
    }
  }
}

TEST(IS95Filters, ShapesOfTheTables) {
  for (int r : kRatios) {
    auto ref = Make(IS95_REF), tx = Make(IS95TX_MEA), txeq = Make(IS95TXEQ_MEA);
    VecReal32 refTaps = TapsAt(*ref, r), txTaps = TapsAt(*tx, r), eqTaps = TapsAt(*txeq, r);
    const int rc = refTaps.GetSize() / 2;
    EXPECT_EQ(ArgMax(refTaps), rc) << r;
    EXPECT_LT(Asymmetry(refTaps, rc, rc), 1e-6f) << r;
    // Every measurement table, the 643 taps of ratio 16 too, centres on its middle tap.
    const int mc = txTaps.GetSize() / 2;
    EXPECT_EQ(ArgMax(txTaps), mc) << r;
    EXPECT_LT(Asymmetry(txTaps, mc, mc), 1e-4f) << r;
    // The TXEQ tables have the same lengths as the TX ones, so mc is their middle too. Their pulse
    // is lopsided: the peak may lie one tap off, and the next check demands a clear asymmetry,
    // which tells them from the TX tables.
    EXPECT_LE(std::abs(ArgMax(eqTaps) - mc), 1) << r;
    EXPECT_GT(Asymmetry(eqTaps, mc, mc), 1e-3f) << r;
    // Chip-rate Nyquist pulse: every r-th tap from the centre nearly zero.
    for (int k = rc % r; k < refTaps.GetSize(); k += r) {
      // Starting at rc % r makes the walk land on the centre, which is skipped here. For r = 4 and
      // rc = 103 it visits 3, 7, ... 99, 103, 107 and so on.
      if (k != rc) {
        EXPECT_LT(std::fabs(refTaps[k]), 0.007f * refTaps[rc]) << r << " tap " << k;
      }
    }
    // Near the centre the pulse follows (4 / r) sinc(k / r) under a slow taper.
    for (int k = 1; k <= 3 * r / 4; ++k) {
      // k starts at 1 and stops short of r, where the sinc is zero, so neither division is by
      // zero. For r = 2 and k = 1 the sinc gives 1.2732 and the table 1.2695, a quotient of 0.997.
      const double x = M_PI * k / r;
      const double sinc = 4.0 / r * std::sin(x) / x;
      EXPECT_NEAR(refTaps[rc + k] / sinc, 1.0, 0.02) << r << " offset " << k;
    }
  }
}

// Each ratio's table is every (16 / r)-th tap of the ratio-16 table, times
// 16 / r, taken around the same centre tap.
TEST(IS95Filters, MeasurementTablesSubsampleTheRatio16Table) {
  // The reference filter does not obey this rule: 8 times its ratio-16 peak of 0.250084 is
  // 2.000672, not 2.001684.
  for (FIRFilterTypeTag tag : {IS95TX_MEA, IS95TXEQ_MEA}) {
    auto f = Make(tag);
    const VecReal32 base = TapsAt(*f, 16);
    // Must be read before the loop below sets another ratio, since GetDelay would then describe a
    // shorter table.
    const int baseCentre = static_cast<int>(f->GetDelay());
    for (int r : {2, 4, 8}) {
      const VecReal32 taps = TapsAt(*f, r);
      const int step = 16 / r;
      // For ratio 2 this is 321 - 40 * 8 = 1, and the last index read is 1 + 80 * 8 = 641, inside
      // the 643 taps.
      const int first = baseCentre - static_cast<int>(f->GetDelay()) * step;
      // Exact equality is fair because the step is a power of two, so the float product is not
      // rounded.
      for (int i = 0; i < taps.GetSize(); ++i)
        ASSERT_EQ(taps[i], static_cast<float>(step) * base[first + i * step]) << tag << " ratio " << r << " tap " << i;
    }
  }
}

// A caller that aligns by the delay finds the pulse there: the largest tap of
// every symmetric table sits at GetDelay(), and filtering an impulse with
// alignment puts the pulse's peak on the impulse.
TEST(IS95Filters, DelayIsWhereThePulseIs) {
  // TXEQ is left out since its largest tap need not be the middle one.
  for (FIRFilterTypeTag tag : {IS95_REF, IS95TX_MEA}) {
    auto f = Make(tag);
    for (int r : kRatios) {
      const VecReal32 taps = TapsAt(*f, r);
      EXPECT_EQ(static_cast<float>(ArgMax(taps)), f->GetDelay()) << tag << " ratio " << r;
      // With the impulse in the middle there is a full filter length of samples on either side, so
      // the whole pulse fits into the output.
      VecReal32 in(2 * taps.GetSize() + 1), out;
      in.SetZero();
      const int at = taps.GetSize();
      in[at] = 1;
      f->Apply(out, in, true);
      EXPECT_EQ(ArgMax(out), at) << tag << " ratio " << r;
    }
  }
}

TEST(IS95Filters, TellingEntries) {
  struct Entry {
    FIRFilterTypeTag tag;
    int ratio, tap;
    float want;
  };
  // The ratio-2 entries lie one tap before the centre. At ratio 4, taps 102 and 104 match around
  // the centre 103, and tap 107, one chip away, is almost zero.
  const Entry entries[] = {
      {IS95_REF, 2, 50, 1.2694892f},     {IS95TX_MEA, 2, 39, 0.3233827f}, {IS95TXEQ_MEA, 2, 39, 0.3069071f},
      {IS95_REF, 4, 103, 1.00039f},      {IS95_REF, 4, 104, 0.899838f},   {IS95_REF, 4, 105, 0.634498f},
      {IS95_REF, 4, 106, 0.297616f},     {IS95_REF, 4, 107, -0.000297f},  {IS95_REF, 4, 102, 0.899838f},
  };
  for (const Entry& e : entries) {
    auto f = Make(e.tag);
    EXPECT_NEAR(TapsAt(*f, e.ratio)[e.tap], e.want, 1e-6) << e.tag << " ratio " << e.ratio << " tap " << e.tap;
  }
}

TEST(IS95Filters, AlignedImpulseAtRatio2ShowsTheTellingEntries) {
  const std::pair<FIRFilterTypeTag, float> cases[] = {
      {IS95_REF, 1.2694892f}, {IS95TX_MEA, 0.3233827f}, {IS95TXEQ_MEA, 0.3069071f}};
  for (const auto& [tag, want] : cases) {
    auto f = Make(tag);
    f->SetParameters(2);
    // The input may be far shorter than the filter. Alignment puts the centre tap at out[3], so
    // out[2] shows the tap before it: 50 of the reference, 39 of the others.
    VecReal32 in(7), out;
    in.SetZero();
    in[3] = 1;
    f->Apply(out, in, true);
    ASSERT_EQ(out.GetSize(), 7);
    EXPECT_NEAR(out[2], want, 1e-6) << tag;
  }
}

TEST(IS95Filters, RatioWithoutATableLeavesTheFilterUnchanged) {
  for (const FilterCase& c : kFilters) {
    auto f = Make(c.tag);
    f->SetParameters(3);  // before any design
    EXPECT_EQ(f->GetNofTaps(), 0) << c.name;
    const VecReal32 before = TapsAt(*f, 4);
    // 1 and 32 are powers of two like the valid ratios, but have no table either.
    for (int bad : {3, 0, -2, 32, 1}) {
      f->SetParameters(bad);
      EXPECT_EQ(f->GetRecommendedTapSize(static_cast<float>(bad), 1, 0), 0) << c.name << " " << bad;
    }
    f->SetParameters(1.2288e6f * 5.6f, 1.2288e6f, 0, 11);  // rounds to 6
    EXPECT_EQ(f->GetOversamplingRatio(), 4) << c.name;
    EXPECT_EQ(f->GetNofTaps(), before.GetSize()) << c.name;
    VecReal32 after;
    f->GetTaps(after);
    ASSERT_EQ(after.GetSize(), before.GetSize());
    for (int i = 0; i < after.GetSize(); ++i) ASSERT_EQ(after[i], before[i]) << c.name;
  }
}

TEST(IS95Filters, SelfTests) {
  UnitTestRecorder recorder;
  EXPECT_TRUE(IS95TXMeasurementFilter::UnitTest(recorder));
  EXPECT_TRUE(IS95TXEQMeasurementFilter::UnitTest(recorder));
  EXPECT_TRUE(IS95ReferenceFilter::UnitTest(recorder));
}

}  // namespace
}  // namespace Sorrel
