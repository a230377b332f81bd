/*
 * Checks the element-wise arithmetic, conversion and statistics functions, mostly on short vectors
 * whose results can be worked out by hand. The in-place functions take the other operand first and
 * the array they change second, so successive calls in a test build on the values the previous one
 * left. Null pointers are reported ahead of bad lengths.
 */
#include "ipp/ipps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(IppChecks, NullPointersComeBeforeLengthAndNothingIsWritten) {
  Ipp32f a[2] = {1, 2};
  Ipp32f b[2] = {5, 6};
  // Null pointer and zero length are both wrong here, and the pointer is the one reported.
  EXPECT_EQ(ippsAdd_32f_I(nullptr, b, 0), ippStsNullPtrErr);
  EXPECT_EQ(ippsAdd_32f_I(a, b, 0), ippStsSizeErr);
  EXPECT_EQ(ippsCopy_32f(a, b, -1), ippStsSizeErr);
  EXPECT_EQ(b[0], 5);
  Ipp32f v;
  EXPECT_EQ(ippsMaxIndx_32f(a, 2, &v, nullptr), ippStsNullPtrErr);
  EXPECT_EQ(ippsMean_64f(nullptr, 2, nullptr), ippStsNullPtrErr);
}

TEST(IppArithmetic, InPlaceOperandOrder) {
  Ipp32f x[3] = {8, 6, 3};
  const Ipp32f v[3] = {2, 3, 4};
  ASSERT_EQ(ippsSub_32f_I(v, x, 3), ippStsNoErr);  // x - v
  EXPECT_EQ(x[0], 6);
  EXPECT_EQ(x[2], -1);
  // x is now 6, 3, -1, so dividing by 2, 3, 4 gives 3, 1, -0.25.
  ASSERT_EQ(ippsDiv_32f_I(v, x, 3), ippStsNoErr);  // x / v
  EXPECT_EQ(x[0], 3);
  EXPECT_EQ(x[1], 1);
  ASSERT_EQ(ippsSubC_32f_I(1.0f, x, 3), ippStsNoErr);  // x - c
  EXPECT_EQ(x[0], 2);
}

TEST(IppArithmetic, ComplexProductAndQuotient) {
  Ipp64fc x[1] = {{3, 4}};
  const Ipp64fc b[1] = {{1, 2}};
  // (3 + 4i)(1 + 2i) = (3 - 8) + (6 + 4)i = -5 + 10i; dividing by the same b then restores x.
  ippsMul_64fc_I(b, x, 1);
  EXPECT_DOUBLE_EQ(x[0].re, -5);
  EXPECT_DOUBLE_EQ(x[0].im, 10);
  ippsDiv_64fc_I(b, x, 1);
  EXPECT_DOUBLE_EQ(x[0].re, 3);
  EXPECT_DOUBLE_EQ(x[0].im, 4);
  Ipp32fc y[1] = {{3, 4}};
  // (3 + 4i) / (1 + 2i) = (3 + 4i)(1 - 2i) / 5 = (11 - 2i) / 5.
  ippsDivC_32fc_I(Ipp32fc{1, 2}, y, 1);
  EXPECT_NEAR(y[0].re, 2.2, 1e-6);
  EXPECT_NEAR(y[0].im, -0.4, 1e-6);
}

TEST(IppArithmetic, ZeroDivisorInVectorIsAWarningAfterAllQuotients) {
  Ipp32f x[3] = {6, 1, 9};
  const Ipp32f v[3] = {2, 0, 3};
  EXPECT_EQ(ippsDiv_32f_I(v, x, 3), ippStsDivByZero);
  EXPECT_EQ(x[0], 3);
  EXPECT_TRUE(std::isinf(x[1]));
  EXPECT_EQ(x[2], 3);
  Ipp64fc c[2] = {{1, 1}, {4, 0}};
  const Ipp64fc d[2] = {{0, 0}, {2, 0}};
  EXPECT_EQ(ippsDiv_64fc_I(d, c, 2), ippStsDivByZero);
  EXPECT_DOUBLE_EQ(c[1].re, 2);
}

TEST(IppArithmetic, ZeroConstantDivisorIsAnErrorAndChangesNothing) {
  Ipp64f x[2] = {1, 2};
  EXPECT_EQ(ippsDivC_64f_I(0.0, x, 2), ippStsDivByZeroErr);
  EXPECT_EQ(x[1], 2);
  Ipp32fc c[1] = {{1, 2}};
  EXPECT_EQ(ippsDivC_32fc_I(Ipp32fc{0, 0}, c, 1), ippStsDivByZeroErr);
  EXPECT_EQ(c[0].im, 2);
  // One zero part does not make a zero divisor: 2i divides normally.
  EXPECT_EQ(ippsDivC_32fc_I(Ipp32fc{0, 2}, c, 1), ippStsNoErr);
}

TEST(IppConvert, PartsAndPairs) {
  const Ipp32f re[2] = {1, 2};
  const Ipp32f im[2] = {3, 4};
  Ipp32fc c[2];
  ippsRealToCplx_32f(re, im, c, 2);
  EXPECT_EQ(c[1].re, 2);
  EXPECT_EQ(c[1].im, 4);
  ippsRealToCplx_32f(re, nullptr, c, 2);
  EXPECT_EQ(c[1].im, 0);
  Ipp32f out[2];
  ippsImag_32fc(c, out, 2);
  EXPECT_EQ(out[0], 0);
  ippsReal_32fc(c, out, 2);
  EXPECT_EQ(out[1], 2);
  const Ipp64f wide[1] = {0.1};
  Ipp32f narrow[1];
  ippsConvert_64f32f(wide, narrow, 1);
  EXPECT_EQ(narrow[0], 0.1f);
}

TEST(IppStatistics, ExtremaReportTheFirstOccurrence) {
  const Ipp32f x[6] = {1, 7, 3, 7, -2, -2};
  Ipp32f v;
  int i = -1;
  ippsMaxIndx_32f(x, 6, &v, &i);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(i, 1);
  ippsMinIndx_32f(x, 6, &v, &i);
  EXPECT_EQ(v, -2);
  EXPECT_EQ(i, 4);
}

TEST(IppStatistics, StdDevDividesByLengthMinusOne) {
  // The textbook set with population deviation 2: sample deviation sqrt(32/7).
  const Ipp64f x[8] = {2, 4, 4, 4, 5, 5, 7, 9};
  Ipp64f s = 0;
  // The mean is 5 and the squared deviations add up to 32, divided by 7. One sample would mean
  // dividing by 0, so length 1 is refused below.
  ASSERT_EQ(ippsStdDev_64f(x, 8, &s), ippStsNoErr);
  EXPECT_DOUBLE_EQ(s, std::sqrt(32.0 / 7.0));
  EXPECT_EQ(ippsStdDev_64f(x, 1, &s), ippStsSizeErr);
}

TEST(IppStatistics, AccurateHintKeepsLongSumsExact) {
  // A float accumulator stalls at 2^24 when adding ones, a double one does not.
  std::vector<Ipp32f> ones((1 << 24) + 4, 1.0f);
  Ipp32f fast = 0, accurate = 0, mean = 0;
  ippsSum_32f(ones.data(), static_cast<int>(ones.size()), &fast, ippAlgHintFast);
  ippsSum_32f(ones.data(), static_cast<int>(ones.size()), &accurate, ippAlgHintAccurate);
  ippsMean_32f(ones.data(), static_cast<int>(ones.size()), &mean, ippAlgHintAccurate);
  // 2^24 + 1 has no float of its own and rounds back to 2^24, so the last four ones are lost.
  EXPECT_EQ(fast, 16777216.0f);
  EXPECT_EQ(accurate, 16777220.0f);
  EXPECT_EQ(mean, 1.0f);
}

}  // namespace
