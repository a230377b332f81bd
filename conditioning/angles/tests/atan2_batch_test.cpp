#include "fsp/atan2_batch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "atan2_lanes.h"

namespace fsp {
namespace {

// The distance of got from the exact angle (atan2l, 64-bit significand), in
// units in the last place of the double nearest the exact angle.
double UlpError(double got, long double exact) {
  const double nearest = static_cast<double>(exact);
  const double ulp = std::nextafter(std::fabs(nearest), std::numeric_limits<double>::infinity()) - std::fabs(nearest);
  return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) / ulp);
}

std::vector<double> Batch(const std::vector<double>& y, const std::vector<double>& x) {
  std::vector<double> out(y.size(), -7.0);
  fspAtan2Batch(y.data(), x.data(), out.data(), static_cast<int>(y.size()));
  return out;
}

TEST(Atan2BatchTest, WithinTwoUlpOverThePlane) {
  // Every direction on a fine grid (octant edges, exact diagonals included),
  // at radii from subnormal to 2^1000, and random pairs of any magnitude.
  std::vector<double> y, x;
  for (int k = -4000; k <= 4000; ++k) {
    const double angle = std::numbers::pi * k / 4000.0;
    for (double radius : {0x1p-1060, 1e-300, 1e-8, 1.0, 3.5, 1e8, 1e300}) {
      y.push_back(radius * std::sin(angle));
      x.push_back(radius * std::cos(angle));
    }
  }
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), exponent(-300.0, 300.0);
  for (int k = 0; k < 200000; ++k) {
    y.push_back(unit(random) * std::pow(10.0, exponent(random)));
    x.push_back(unit(random) * std::pow(10.0, exponent(random)));
  }
  for (int k = 0; k < 200000; ++k) {
    y.push_back(unit(random));
    x.push_back(unit(random));
  }
  const std::vector<double> out = Batch(y, x);
  double worst = 0.0;
  size_t worstAt = 0;
  for (size_t k = 0; k < y.size(); ++k) {
    const double error = UlpError(out[k], atan2l(static_cast<long double>(y[k]), static_cast<long double>(x[k])));
    if (error > worst) {
      worst = error;
      worstAt = k;
    }
  }
  EXPECT_LE(worst, 2.0) << "y " << y[worstAt] << " x " << x[worstAt];
}

TEST(Atan2BatchTest, ExactAnglesAndSpecialValuesAsStdAtan2) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0.0, -0.0, 1.0, -1.0, 0x1p-1074, -0x1p-1074, 1e-310, 0x1p1000, 0x1p1001,
                           std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), inf, -inf, nan};
  std::vector<double> y, x;
  for (double a : values)
    for (double b : values) {
      y.push_back(a);
      x.push_back(b);
    }
  const std::vector<double> out = Batch(y, x);
  for (size_t k = 0; k < y.size(); ++k) {
    const double expected = std::atan2(y[k], x[k]);
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(out[k])) << "y " << y[k] << " x " << x[k];
    } else if (std::fabs(y[k]) == std::fabs(x[k]) || y[k] == 0.0 || x[k] == 0.0 || std::isinf(y[k]) ||
               std::isinf(x[k])) {
      // On the axes and the diagonals the angle is a multiple of pi/4: the
      // nearest double exactly, with the sign of y.
      EXPECT_EQ(out[k], expected) << "y " << y[k] << " x " << x[k];
      EXPECT_EQ(std::signbit(out[k]), std::signbit(expected)) << "y " << y[k] << " x " << x[k];
    } else {
      EXPECT_LE(UlpError(out[k], atan2l(static_cast<long double>(y[k]), static_cast<long double>(x[k]))), 2.0)
          << "y " << y[k] << " x " << x[k];
    }
  }
  const double quarter = std::numbers::pi / 4;
  const std::vector<double> diagonal = Batch({1.0, 1.0, -1.0, -1.0, 3.0}, {1.0, -1.0, 1.0, -1.0, 3.0});
  EXPECT_EQ(diagonal, (std::vector<double>{quarter, 3 * quarter, -quarter, -3 * quarter, quarter}));
}

TEST(Atan2BatchTest, EachValueAloneInPlaceAndAtAnyPosition) {
  // A value's angle is the same whatever its neighbours, its position (odd
  // counts end on a lone value) and whether out is y or x.
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> unit(-2.0, 2.0);
  std::vector<double> y(9), x(9);
  for (size_t k = 0; k < y.size(); ++k) {
    y[k] = unit(random);
    x[k] = unit(random);
  }
  y[4] = std::numeric_limits<double>::infinity();  // a lane std::atan2 handles
  const std::vector<double> all = Batch(y, x);
  for (int n = 0; n <= 9; ++n)
    for (int first = 0; first + n <= 9; ++first) {
      std::vector<double> out(n + 1, -7.0);
      fspAtan2Batch(y.data() + first, x.data() + first, out.data(), n);
      for (int k = 0; k < n; ++k) EXPECT_EQ(out[k], all[first + k]) << first << " " << n;
      EXPECT_EQ(out[n], -7.0);
    }
  std::vector<double> inY = y, inX = x;
  fspAtan2Batch(inY.data(), x.data(), inY.data(), 9);
  fspAtan2Batch(y.data(), inX.data(), inX.data(), 9);
  EXPECT_EQ(inY, all);
  EXPECT_EQ(inX, all);
  for (size_t k = 0; k < y.size(); ++k) EXPECT_EQ(all[k], Batch({y[k]}, {x[k]})[0]);
}

TEST(Atan2BatchTest, GuardedFormSettlesTheAxes) {
  // Off the axes the guarded form is the plain one; on them: pi for y = +-0
  // and x < 0, else 0 for y = +-0 (the origin and a NaN x too), +-pi/2 by
  // y > 0 for x = +-0 (a NaN y too).
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double pi = std::numbers::pi;
  struct Case {
    double y, x, expected;
  };
  const Case cases[] = {{0.0, -1.0, pi},       {-0.0, -1.0, pi},       {0.0, -inf, pi},      {-0.0, -0x1p-1074, pi},
                        {0.0, 1.0, 0.0},       {-0.0, 2.0, 0.0},       {0.0, 0.0, 0.0},      {-0.0, -0.0, 0.0},
                        {0.0, nan, 0.0},       {3.0, 0.0, pi / 2},     {3.0, -0.0, pi / 2},  {-3.0, 0.0, -pi / 2},
                        {inf, -0.0, pi / 2},   {nan, 0.0, -pi / 2}};
  std::vector<double> y, x;
  for (const Case& c : cases) {
    y.push_back(c.y);
    x.push_back(c.x);
  }
  std::vector<double> out(y.size());
  fspAtan2GuardedBatch(y.data(), x.data(), out.data(), static_cast<int>(y.size()));
  for (size_t k = 0; k < y.size(); ++k) {
    EXPECT_EQ(out[k], cases[k].expected) << "y " << y[k] << " x " << x[k];
    EXPECT_FALSE(std::signbit(out[k]) && cases[k].expected == 0.0) << "y " << y[k] << " x " << x[k];
  }
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::vector<double> offY(101), offX(101), guarded(101);
  for (int k = 0; k < 101; ++k) {
    offY[k] = unit(random);
    offX[k] = unit(random);
  }
  offY[50] = nan;
  fspAtan2GuardedBatch(offY.data(), offX.data(), guarded.data(), 101);
  const std::vector<double> plain = Batch(offY, offX);
  for (int k = 0; k < 101; ++k) {
    if (k == 50) {
      EXPECT_TRUE(std::isnan(guarded[k]));
    } else {
      EXPECT_EQ(guarded[k], plain[k]);
    }
  }
}

TEST(Atan2BatchTest, FourLanesGiveTheTwoLanesAnglesToTheBit) {
  // The AVX loops against the SSE2 ones, plain and guarded, and the step
  // components: random values of any size, the axes, zeros of both signs,
  // infinities and NaN, every count up to 11 from every start (the spare
  // lanes of the last group), compared bit for bit (NaN and the sign of
  // zero included).
  if (!__builtin_cpu_supports("avx")) GTEST_SKIP() << "no AVX";
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), exponent(-320.0, 320.0);
  const double special[] = {0.0, -0.0, 1.0, -1.0, inf, -inf, nan, 0x1p1000, 0x1p1001, 0x1p-1074};
  std::vector<double> y, x;
  for (double a : special)
    for (double b : special) {
      y.push_back(a);
      x.push_back(b);
    }
  for (int k = 0; k < 20000; ++k) {
    y.push_back(unit(random) * (k % 2 == 0 ? 1.0 : std::pow(10.0, exponent(random))));
    x.push_back(unit(random) * (k % 3 == 0 ? 1.0 : std::pow(10.0, exponent(random))));
  }
  using Loop = void (*)(const double*, const double*, double*, int);
  const struct {
    Loop two, four;
  } forms[] = {{atan2_lanes::Atan2LoopSse2, atan2_lanes::Atan2LoopAvx},
               {atan2_lanes::Atan2GuardedLoopSse2, atan2_lanes::Atan2GuardedLoopAvx}};
  auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
  };
  for (const auto& form : forms) {
    const int n = static_cast<int>(y.size());
    std::vector<double> two(n), four(n);
    form.two(y.data(), x.data(), two.data(), n);
    form.four(y.data(), x.data(), four.data(), n);
    EXPECT_TRUE(same(two, four));
    for (int count = 0; count <= 11; ++count)
      for (int first = 0; first < 8; ++first) {
        std::vector<double> a(count + 1, -7.0), b(count + 1, -7.0);
        form.two(y.data() + first, x.data() + first, a.data(), count);
        form.four(y.data() + first, x.data() + first, b.data(), count);
        EXPECT_TRUE(same(a, b)) << first << " " << count;
        EXPECT_EQ(b[count], -7.0);
      }
  }
  // The step components likewise, from the run's start and after it.
  for (int start = 0; start < 2; ++start)
    for (int first = start; first < 6; ++first)
      for (int count = 0; count <= 11; ++count) {
        std::vector<double> y2(count + 1, -7.0), x2(count + 1, -7.0), y4(count + 1, -7.0), x4(count + 1, -7.0);
        atan2_lanes::StepComponentsSse2(x.data() + 100, y.data() + 100, start, first, count, y2.data(), x2.data());
        atan2_lanes::StepComponentsAvx(x.data() + 100, y.data() + 100, start, first, count, y4.data(), x4.data());
        EXPECT_TRUE(same(y2, y4) && same(x2, x4)) << start << " " << first << " " << count;
      }
}

TEST(Atan2BatchTest, StepComponentsAreTheProductWithThePreviousConjugate) {
  // z[k] conj(z[k - 1]) by complex arithmetic; z[start] itself; every block
  // of a run (odd and even counts, starting at the run's start or after it).
  const std::vector<std::complex<double>> z = {{1.0, 2.0},  {-3.0, 0.5}, {0.25, -4.0}, {2.0, 2.0},
                                               {-1.0, -1.5}, {0.5, 0.0},  {3.0, -1.0},  {-2.5, 1.5}};
  std::vector<double> i, q;
  for (const auto& v : z) {
    i.push_back(v.real());
    q.push_back(v.imag());
  }
  const int size = static_cast<int>(z.size());
  for (int start = 0; start < 2; ++start)
    for (int first = start; first < size; ++first)
      for (int count = 0; first + count <= size; ++count) {
        std::vector<double> y(count + 1, -7.0), x(count + 1, -7.0);
        fspSymbolStepComponents(i.data(), q.data(), start, first, count, y.data(), x.data());
        for (int c = 0; c < count; ++c) {
          const int k = first + c;
          const std::complex<double> expected = k == start ? z[k] : z[k] * std::conj(z[k - 1]);
          EXPECT_DOUBLE_EQ(y[c], expected.imag()) << start << " " << first << " " << count << " " << c;
          EXPECT_DOUBLE_EQ(x[c], expected.real()) << start << " " << first << " " << count << " " << c;
        }
        EXPECT_EQ(y[count], -7.0);
        EXPECT_EQ(x[count], -7.0);
      }
}

}  // namespace
}  // namespace fsp
