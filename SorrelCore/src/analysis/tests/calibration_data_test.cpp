#include "sorrel/ExternalCorrectionTable.h"
#include "sorrel/HighBandCalData.h"
#include "sorrel/RFCalData.h"
#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

#include <vector>

namespace Sorrel {
namespace {

VecReal64 Vec(const std::vector<double>& v) {
  VecReal64 out(static_cast<int>(v.size()));
  for (int i = 0; i < out.GetSize(); ++i) out[i] = v[static_cast<std::size_t>(i)];
  return out;
}

std::vector<double> Std(const VecReal64& v) {
  std::vector<double> out;
  for (int i = 0; i < v.GetSize(); ++i) out.push_back(v[i]);
  return out;
}

// Frequencies 100, 110, ..., 190 with magnitude = index and phase = -index.
RFCalData TenPointBand(FreqBandNo band) {
  std::vector<double> f, m, p;
  for (int i = 0; i < 10; ++i) f.push_back(100 + 10 * i), m.push_back(i), p.push_back(-i);
  RFCalData data;
  data.Set(band, Vec(f), Vec(m), Vec(p));
  return data;
}

struct WindowCase {
  double centre, span;
  int first, last;
};

class RFCalWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(RFCalWindow, CarriesThreePointsEachSide) {
  const WindowCase& c = GetParam();
  for (int band = 0; band <= 4; ++band) {
    RFCalData data = TenPointBand(static_cast<FreqBandNo>(band));
    VecReal64 f, m, p;
    data.Get(f, m, p, static_cast<FreqBandNo>(band), c.centre, c.span);
    std::vector<double> expected;
    for (int i = c.first; i <= c.last; ++i) expected.push_back(i);
    EXPECT_EQ(Std(m), expected) << "band " << band;
    ASSERT_EQ(f.GetSize(), m.GetSize());
    if (f.GetSize() > 0) {
      EXPECT_EQ(f[0], 100 + 10 * c.first);
      EXPECT_EQ(p[0], -c.first);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RFCalWindow,
                         ::testing::Values(WindowCase{145, 10, 1, 8},     // indices 4 and 5 inside
                                           WindowCase{120, 4, 0, 5},      // at the start: from 0
                                           WindowCase{185, 10, 5, 9},     // at the end: to 9
                                           WindowCase{144, 2, 2, 7},      // between two points
                                           WindowCase{0, 2000, 0, 9},     // everything
                                           WindowCase{500, 10, 7, 9}));   // beyond the row: its last three

TEST(RFCalData, BandOutsideTheTablesChangesNothing) {
  RFCalData data = TenPointBand(FREQ_BAND_LOW);
  data.Set(static_cast<FreqBandNo>(5), Vec({1}), Vec({2}), Vec({3}));
  data.Set(static_cast<FreqBandNo>(-1), Vec({1}), Vec({2}), Vec({3}));
  VecReal64 f = Vec({7, 7}), m, p;
  data.Get(f, m, p, static_cast<FreqBandNo>(5), 150, 100);
  EXPECT_EQ(Std(f), (std::vector<double>{7, 7}));
  data.Get(f, m, p, FREQ_BAND_HIGH1, 150, 100);  // a band never set: empty
  EXPECT_EQ(f.GetSize(), 0);
}

TEST(RFCalData, CopiesAreDeep) {
  RFCalData a = TenPointBand(FREQ_BAND_HIGH2);
  RFCalData b = a;
  a.Set(FREQ_BAND_HIGH2, Vec({1, 2}), Vec({0, 0}), Vec({0, 0}));
  VecReal64 f, m, p;
  b.Get(f, m, p, FREQ_BAND_HIGH2, 145, 10);
  EXPECT_EQ(f.GetSize(), 8);
}

TEST(HighBandCalData, RowsAreNormalisedToTheirMiddle) {
  HighBandCalData data;
  // Odd column count: 2 rows x 3 columns. Even: 2 rows x 4 columns.
  data.Set(FREQ_BAND_HIGH1, Vec({1000, 2000}), Vec({-1, 0, 1}), Vec({1, 5, 2, 10, 20, 40}));
  data.Set(FREQ_BAND_HIGH4, Vec({1000, 2000}), Vec({-1.5, -0.5, 0.5, 1.5}), Vec({1, 3, 5, 0, 2, 4, 8, 20}));
  VecReal64 out;
  data.Get(out, Vec({-1, 0, 1}), FREQ_BAND_HIGH1, 1000);
  EXPECT_EQ(Std(out), (std::vector<double>{-4, 0, -3}));
  data.Get(out, Vec({-1, 0, 1}), FREQ_BAND_HIGH1, 2000);
  EXPECT_EQ(Std(out), (std::vector<double>{-10, 0, 20}));
  data.Get(out, Vec({-1.5, -0.5, 0.5, 1.5}), FREQ_BAND_HIGH4, 2000);
  EXPECT_EQ(Std(out), (std::vector<double>{-4, -2, 2, 14}));  // mean of 4 and 8 is 6
}

TEST(HighBandCalData, BandsOutsideTheirRangeChangeNothing) {
  HighBandCalData data;
  EXPECT_EQ(data.GetIdx(FREQ_BAND_HIGH3), 2);
  EXPECT_EQ(data.GetIdx(FREQ_BAND_LOW), 0);
  EXPECT_EQ(data.GetIdx(static_cast<FreqBandNo>(7)), 7);
  data.Set(FREQ_BAND_HIGH1, Vec({1, 2}), Vec({0, 1, 2}), Vec({0, 1, 2, 0, 1, 2}));
  data.Set(static_cast<FreqBandNo>(5), Vec({1, 2}), Vec({0, 1, 2}), Vec({9, 9, 9, 9, 9, 9}));
  VecReal64 out = Vec({42});
  data.Get(out, Vec({0, 1}), FREQ_BAND_LOW, 1.5);
  data.Get(out, Vec({0, 1}), static_cast<FreqBandNo>(5), 1.5);
  EXPECT_EQ(Std(out), (std::vector<double>{42}));
  // Band 0 shares the first entry with band 1.
  data.Set(FREQ_BAND_LOW, Vec({1, 2}), Vec({0, 1, 2}), Vec({0, 2, 4, 0, 2, 4}));
  data.Get(out, Vec({0}), FREQ_BAND_HIGH1, 1.5);
  EXPECT_NEAR(out[0], -2, 1e-12);
}

TEST(ExternalCorrectionTable, PadsTheEdgesAndInterpolatesTheSum) {
  ExternalCorrectionTable table;
  VecReal64 f, v;
  table.Set(f, v, Vec({999, 1001}), Vec({0, 12}));
  EXPECT_EQ(Std(f), (std::vector<double>{-1, 999, 1001, 100000}));
  EXPECT_EQ(Std(v), (std::vector<double>{0, 0, 12, 12}));

  const VecReal64 none;
  table.Set(Vec({999, 1001}), Vec({0, 12}), true, none, none, false, none, none, false);
  VecReal64 out;
  double centre = 0, flatness = 0;
  table.Get(out, centre, flatness, Vec({500, 999, 1000, 1001, 5000}), 999, 1001);
  EXPECT_NEAR(centre, 6, 1e-12);
  EXPECT_NEAR(out[0], 0, 1e-12);
  EXPECT_NEAR(out[4], 12, 1e-12);
  EXPECT_NEAR(flatness, 12, 1e-12);
}

TEST(ExternalCorrectionTable, ClearFlagsContributeNothingEvenWithDataStored) {
  ExternalCorrectionTable table;
  table.Set(Vec({10, 20}), Vec({1, 1}), true, Vec({10, 20}), Vec({2, 2}), true, Vec({10, 20}), Vec({4, 4}), true);
  VecReal64 out;
  double centre = 0, flatness = -1;
  table.Get(out, centre, flatness, Vec({15}), 0, 100);
  EXPECT_NEAR(centre, 7, 1e-12);
  EXPECT_EQ(flatness, 0);
  const VecReal64 none;
  table.Set(none, none, false, Vec({10, 20}), Vec({3, 3}), true, none, none, false);
  table.Get(out, centre, flatness, Vec({15}), 0, 100);
  EXPECT_NEAR(centre, 3, 1e-12);
  // No requested point inside [low, high]: an empty window, no range.
  table.Get(out, centre, flatness, Vec({15}), 50, 60);
  EXPECT_EQ(flatness, 0);
}

TEST(CalibrationHolders, TablesWhoseLengthsDisagreeAreRefused) {
  RFCalData rf = TenPointBand(FREQ_BAND_LOW);
  EXPECT_THROW(rf.Set(FREQ_BAND_LOW, Vec({1, 2}), Vec({1, 2, 3}), Vec({1, 2})), SorrelException);
  VecReal64 f, m, p;
  rf.Get(f, m, p, FREQ_BAND_LOW, 145, 10);
  EXPECT_EQ(f.GetSize(), 8);  // the earlier table stays

  HighBandCalData high;
  EXPECT_THROW(high.Set(FREQ_BAND_HIGH1, Vec({1, 2}), Vec({0, 1}), Vec({1, 2, 3})), SorrelException);

  ExternalCorrectionTable table;
  const VecReal64 none;
  table.Set(Vec({10, 20}), Vec({1, 1}), true, none, none, false, none, none, false);
  EXPECT_EQ(table.Set(Vec({10, 20}), Vec({5, 5}), true, Vec({10, 20}), Vec({2}), true, none, none, false),
            SORREL_INVALID_INPUT_PARAMETER);
  VecReal64 out;
  double centre = 0, flatness = 0;
  table.Get(out, centre, flatness, Vec({15}), 0, 100);
  EXPECT_NEAR(centre, 1, 1e-12);  // nothing changed, the flags neither
  EXPECT_THROW(table.Set(f, m, none, none), SorrelException);
}

}  // namespace
}  // namespace Sorrel
