#include "ipp/ipps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// y[n] = sum h[k] x[n - k] with x before the block taken from history
// (history[0] = x[-1], history[1] = x[-2], ...).
std::vector<float> Direct(const std::vector<float>& h, const std::vector<float>& x, const std::vector<float>& history) {
  std::vector<float> y(x.size());
  for (std::size_t n = 0; n < x.size(); ++n) {
    double acc = 0;
    for (std::size_t k = 0; k < h.size(); ++k) {
      const long i = static_cast<long>(n) - static_cast<long>(k);
      acc += h[k] * (i >= 0 ? x[static_cast<std::size_t>(i)] : history[static_cast<std::size_t>(-i - 1)]);
    }
    y[n] = static_cast<float>(acc);
  }
  return y;
}

TEST(IppFIR, FiltersAcrossCallsAndChunksFromTheGivenDelayLine) {
  std::vector<float> h(37), x(10000), history(37);
  for (std::size_t k = 0; k < h.size(); ++k) h[k] = 0.01f * static_cast<float>(k) - 0.1f;
  for (std::size_t n = 0; n < x.size(); ++n) x[n] = static_cast<float>((n * 7919) % 101) - 50.0f;
  for (std::size_t k = 0; k < history.size(); ++k) history[k] = static_cast<float>(k) + 1;
  history.back() = 0;  // not used by the filter
  IppsFIRState_32f* state = nullptr;
  ASSERT_EQ(ippsFIRInitAlloc_32f(&state, h.data(), 37, history.data()), ippStsNoErr);
  std::vector<float> y(x.size());
  ASSERT_EQ(ippsFIR_32f(x.data(), y.data(), 3, state), ippStsNoErr);
  ASSERT_EQ(ippsFIR_32f(x.data() + 3, y.data() + 3, 5000, state), ippStsNoErr);
  std::copy(x.begin() + 5003, x.end(), y.begin() + 5003);
  ASSERT_EQ(ippsFIR_32f_I(y.data() + 5003, 4997, state), ippStsNoErr);  // in place
  const std::vector<float> want = Direct(h, x, history);
  for (std::size_t n = 0; n < x.size(); ++n) ASSERT_NEAR(y[n], want[n], 1e-3) << n;

  std::vector<float> line(37, -1.0f);
  ASSERT_EQ(ippsFIRGetDlyLine_32f(state, line.data()), ippStsNoErr);
  for (int k = 0; k < 36; ++k) EXPECT_EQ(line[static_cast<std::size_t>(k)], x[x.size() - 1 - static_cast<std::size_t>(k)]);
  EXPECT_EQ(line[36], 0.0f);
  EXPECT_EQ(ippsFIRFree_32f(state), ippStsNoErr);
}

// Each output sums its taps in single precision from zero, the oldest input
// first, as a plain loop does: the same values to the bit in the blocks of
// outputs summed side by side and in the outputs after them.
TEST(IppFIR, OutputsEqualThePlainLoopToTheBit) {
  const int len = 29, count = 1000 + 7;
  std::vector<float> h(len), x(count);
  for (int k = 0; k < len; ++k) h[static_cast<std::size_t>(k)] = std::sin(0.37f * static_cast<float>(k) + 0.1f);
  for (int n = 0; n < count; ++n) x[static_cast<std::size_t>(n)] = std::cos(0.013f * static_cast<float>(n * n % 977));
  IppsFIRState_32f* state = nullptr;
  ASSERT_EQ(ippsFIRInitAlloc_32f(&state, h.data(), len, nullptr), ippStsNoErr);
  std::vector<float> y(x.size());
  ASSERT_EQ(ippsFIR_32f(x.data(), y.data(), count, state), ippStsNoErr);
  EXPECT_EQ(ippsFIRFree_32f(state), ippStsNoErr);
  for (int n = 0; n < count; ++n) {
    float want = 0.0f;
    for (int k = len - 1; k >= 0; --k)  // the zero delay line before the first input
      want += h[static_cast<std::size_t>(k)] * (n - k >= 0 ? x[static_cast<std::size_t>(n - k)] : 0.0f);
    ASSERT_EQ(y[static_cast<std::size_t>(n)], want) << n;
  }
}

TEST(IppFIR, RefusesBadArguments) {
  IppsFIRState_32f* state = nullptr;
  const float h[2] = {1, 2};
  float x[2] = {1, 2};
  EXPECT_EQ(ippsFIRInitAlloc_32f(nullptr, h, 2, nullptr), ippStsNullPtrErr);
  EXPECT_EQ(ippsFIRInitAlloc_32f(&state, h, 0, nullptr), ippStsSizeErr);
  ASSERT_EQ(ippsFIRInitAlloc_32f(&state, h, 2, nullptr), ippStsNoErr);  // zero delay line
  EXPECT_EQ(ippsFIR_32f(x, x, 0, state), ippStsSizeErr);
  EXPECT_EQ(ippsFIR_32f(nullptr, x, 2, state), ippStsNullPtrErr);
  ASSERT_EQ(ippsFIR_32f_I(x, 2, state), ippStsNoErr);
  EXPECT_EQ(x[0], 1.0f);
  EXPECT_EQ(x[1], 4.0f);
  EXPECT_EQ(ippsFIRFree_32f(nullptr), ippStsNullPtrErr);
  EXPECT_EQ(ippsFIRFree_32f(state), ippStsNoErr);
}

}  // namespace
