// Splines solved together give each spline exactly as it is alone (the
// single solve is checked against SciPy by the spline probe's tests).

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "NaturalSpline.h"

namespace Sorrel::natural_spline_test {
namespace {

std::vector<double> RandomValues(int n, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> gauss(0.0, 3.0);
  std::vector<double> v(n);
  for (double& x : v) x = gauss(random);
  return v;
}

TEST(NaturalSplineTogetherTest, PairEqualsEachAlone) {
  for (const int m : {0, 1, 2, 3, 4, 17, 5000}) {
    const std::vector<double> y1 = RandomValues(m, 1), y2 = RandomValues(m, 2);
    // One guard value past the end, which neither may touch.
    std::vector<double> alone1(m + 1, -1.0), alone2(m + 1, -1.0), together1(m + 1, -1.0), together2(m + 1, -1.0);
    std::vector<double> work(m + 1);
    NaturalSplineCoefficients(y1.data(), m, alone1.data(), work.data());
    NaturalSplineCoefficients(y2.data(), m, alone2.data(), work.data());
    NaturalSplineCoefficients(y1.data(), y2.data(), m, together1.data(), together2.data(), work.data());
    EXPECT_EQ(together1, alone1) << m;
    EXPECT_EQ(together2, alone2) << m;
  }
}

// The general form on uneven abscissae, with both end conditions and both
// roundings of the elimination.
TEST(NaturalSplineTogetherTest, ThreeOnAnUnevenGridEqualEachAlone) {
  const int n = 300;
  std::vector<double> x(n);
  std::mt19937 random(3);
  std::uniform_real_distribution<double> width(0.2, 2.0);
  for (int k = 1; k < n; ++k) x[k] = x[k - 1] + width(random);
  const std::vector<double> y[3] = {RandomValues(n, 4), RandomValues(n, 5), RandomValues(n, 6)};
  for (const FspSplineEnds ends : {FspSplineEnds::kNatural, FspSplineEnds::kFmm})
    for (const FspSplineReduction reduction : {FspSplineReduction::kRatio, FspSplineReduction::kQuotient}) {
      std::vector<double> alone[3], together[3], work(n);
      for (int r = 0; r < 3; ++r) {
        alone[r].assign(n, 0.0);
        together[r].assign(n, 1.0);
        fspSplineSetUp(FspGeneralGrid{x.data()}, y[r].data(), n, alone[r].data(), work.data(), ends, reduction);
      }
      const double* const ys[3] = {y[0].data(), y[1].data(), y[2].data()};
      double* const sigmas[3] = {together[0].data(), together[1].data(), together[2].data()};
      fspSplineSetUpTogether<3>(FspGeneralGrid{x.data()}, ys, n, sigmas, work.data(), ends, reduction);
      for (int r = 0; r < 3; ++r) EXPECT_EQ(together[r], alone[r]) << r;
    }
}

}  // namespace
}  // namespace Sorrel::natural_spline_test
