// Kelm coefficient generation: results, the mode-1 fallback, the fixed-point
// and rounding rules, the Vr scaling and copies. The tables against NumPy
// and SciPy in oracle/.

#include "sorrel/CorvidKelmSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace Sorrel {
namespace {

// Reaches the protected helpers and fields.
class KelmProbe : public HornfelsKelmSupport {
 public:
  // The longest window these sizes allow is 1024 - 501 + 1 = 524 samples, the limit the tests
  // below rely on.
  KelmProbe() : HornfelsKelmSupport(501, 0, 16, 1024) {}
  using CorvidKelmSupport::RoundDownRBW;
  using CorvidKelmSupport::RoundUpRBW;
  using CorvidKelmSupport::ToFixedPoint;
  int WindowLength() const { return m_windowLength; }
  KaiserWindowModeTag Mode() const { return m_window->GetMode(); }
  float VrScale() const { return m_vrScale; }
  // Returns the largest complex magnitude in m_vr, or 0 when the vector is empty.
  float VrPeak() const {
    float peak = 0;
    for (int i = 0; i < m_vr.GetSize(); ++i) peak = std::max(peak, std::hypot(m_vr[i].re, m_vr[i].im));
    return peak;
  }
};

constexpr float kFs = 1e8f;

TEST(KelmSupportTest, Results) {
  KelmProbe kelm;
  EXPECT_EQ(kelm.SetMeasurementParameters(kFs, kFs, 1e6f, 4, WINDOW_KAISER), KELM_SUCCESS);
  // A span equal to the sample rate passes above; one 0.01% wider is already refused.
  EXPECT_EQ(kelm.SetMeasurementParameters(kFs, kFs * 1.0001f, 1e6f, 4, WINDOW_KAISER), KELM_SPAN_TOO_WIDE);
  EXPECT_EQ(kelm.SetMeasurementParameters(kFs, 5e7f, 1e6f, 4, WINDOW_HANN), KELM_WINDOW_NOT_SUPPORTED);
  // An RBW equal to the sample rate would give a window of about 2 samples, and 1e4 below would
  // need over 20000, far beyond 524. Both ends, and an RBW of zero, report the same code.
  EXPECT_EQ(kelm.SetMeasurementParameters(kFs, 5e7f, kFs, 4, WINDOW_KAISER), KELM_WINDOW_LENGTH_OUT_OF_RANGE);
  EXPECT_EQ(kelm.SetMeasurementParameters(kFs, 5e7f, 1e4f, 4, WINDOW_KAISER), KELM_WINDOW_LENGTH_OUT_OF_RANGE);
  EXPECT_EQ(kelm.SetMeasurementParameters(kFs, 5e7f, 0.0f, 4, WINDOW_KAISER), KELM_WINDOW_LENGTH_OUT_OF_RANGE);

  float low = 0, high = 0;
  EXPECT_EQ(CorvidKelmSupport::FindRBWRange(low, high, kFs, 501, 0, 1024, WINDOW_FLAT_TOP), KELM_WINDOW_NOT_SUPPORTED);
  EXPECT_EQ(CorvidKelmSupport::FindRBWRange(low, high, kFs, 501, 0, 1024, WINDOW_KAISER), KELM_SUCCESS);
  // The lowest RBW belongs to the longest window, 524 samples, with the mode 1 factor 2.0859:
  // about 398 kHz. The highest belongs to 20 samples (1 / 0.05) with the mode 0 factor 2.2292:
  // 11.146 MHz.
  EXPECT_FLOAT_EQ(low, kFs / 524 * 2.0859f);
  EXPECT_FLOAT_EQ(high, kFs * 2.2292f * 0.05f);
}

TEST(KelmSupportTest, TooLongForModeZeroFallsBackToModeOne) {
  KelmProbe kelm;
  const float rbw = kFs / 245;  // mode 0 needs 546 samples, more than 524; mode 1 needs 511
  ASSERT_EQ(kelm.SetMeasurementParameters(kFs, 5e7f, rbw, 4, WINDOW_KAISER), KELM_SUCCESS);
  EXPECT_EQ(kelm.Mode(), KAISER_WINDOW_MODE_1);
  // 2.0859 * 245 is about 511.05, so adding 0.5 and truncating gives 511. The actual RBW is then
  // recomputed from that whole length, about 408.20 kHz for the 408.16 kHz requested.
  EXPECT_EQ(kelm.WindowLength(), static_cast<int>(2.0859f * kFs / rbw + 0.5f));
  EXPECT_FLOAT_EQ(kelm.GetActualRBW(), 2.0859f * kFs / kelm.WindowLength());

  // The same object returns to mode 0 once the window fits again, so the fallback must not stick.
  // Here 2.2292 * 100 = 222.92 rounds to 223.
  ASSERT_EQ(kelm.SetMeasurementParameters(kFs, 5e7f, 1e6f, 4, WINDOW_KAISER), KELM_SUCCESS);
  EXPECT_EQ(kelm.Mode(), KAISER_WINDOW_MODE_0);
  EXPECT_EQ(kelm.WindowLength(), 223);
}

TEST(KelmSupportTest, VrPeakAndGains) {
  KelmProbe kelm;
  ASSERT_EQ(kelm.SetMeasurementParameters(kFs, 5e7f, 1e6f, 4, WINDOW_KAISER), KELM_SUCCESS);
  EXPECT_NEAR(kelm.VrPeak(), 0.9801f, 1e-6f);
  // The gain has to undo the scaling of the Vr vector, so the product stays fixed whatever scale
  // was chosen to reach the peak above.
  EXPECT_NEAR(kelm.GetGain2() * kelm.VrScale(), 7.875, 1e-6);
  EXPECT_EQ(kelm.GetWindowGain(), 8388608);
  int start = 0, step = 0;
  kelm.GetNCOParameters(start, step);
  // The start is the phase of minus half the span, about a quarter turn back, on a full scale of
  // pi. The step spreads the whole span over 4 * 501 = 2004 parts, 1/4008 of a turn each, and
  // keeps 32 bits where the start has 16.
  EXPECT_EQ(start, KelmProbe::ToFixedPoint(2 * 3.1415927f * -2.5e7f / kFs, 3.1415927f, 16));
  EXPECT_EQ(step, KelmProbe::ToFixedPoint(2 * 3.1415927f * 5e7f / (kFs * 4 * 501), 3.1415927f, 32));
}

// A value is clamped to plus or minus full scale, multiplied by 2^(bits-1) - 1, rounded, and
// placed in the top bits of the 32-bit word. So -2 on 16 bits gives -32767, not -32768, shifted
// left by 16. NaN becomes 0. The 32-bit rows matter because single precision cannot hold
// 2147483647 and would round it up past the int range.
TEST(KelmSupportTest, FixedPoint) {
  const struct {
    float x;
    float full;
    int bits;
    int expected;
  } rows[] = {
      {1.0f, 1.0f, 16, static_cast<int>(32767u << 16)},
      {-2.0f, 1.0f, 16, static_cast<int>(static_cast<unsigned>(-32767) << 16)},
      {3.1415927f, 3.1415927f, 32, 2147483647},
      {-3.1415927f, 3.1415927f, 32, -2147483647},
      {0.5f, 1.0f, 8, 64 << 24},                                       // 63.5 rounds away from zero
      {-0.5f, 1.0f, 8, static_cast<int>(static_cast<unsigned>(-64) << 24)},
      {0.0f, 1.0f, 12, 0},
      {std::nanf(""), 1.0f, 16, 0},
  };
  for (const auto& row : rows) EXPECT_EQ(KelmProbe::ToFixedPoint(row.x, row.full, row.bits), row.expected) << row.x;
  EXPECT_EQ(KelmProbe::ToFixedPoint(1.0f, 16), KelmProbe::ToFixedPoint(1.0f, 1.0f, 16));
  VecReal32 in(3);
  in[0] = 0.25f;
  in[1] = -1.5f;
  in[2] = 0.0f;
  VecInt32 out;
  KelmProbe::ToFixedPoint(out, in, 16);
  ASSERT_EQ(out.GetSize(), 3);
  EXPECT_EQ(out[0], KelmProbe::ToFixedPoint(0.25f, 16));
  // The vector form clamps as well: -1.5 gives the same word as -1.
  EXPECT_EQ(out[1], KelmProbe::ToFixedPoint(-1.0f, 16));
  EXPECT_EQ(out[2], 0);
}

// Up and down are not mirror images at members of the sequence: 1000 goes up to 2000 but stays
// when rounded down, while 5000 stays both ways. Above 5 the next step up is the following decade,
// so 7000 becomes 10000.
TEST(KelmSupportTest, RoundingToTheOneTwoThreeFiveSequence) {
  const struct {
    float x;
    float up;
    float down;
  } rows[] = {
      {1000, 2000, 1000}, {2500, 3000, 2000}, {4000, 5000, 3000}, {5000, 5000, 5000}, {7000, 10000, 5000},
      {0.3f, 0.3f, 0.3f},  // 3d and the single-precision 0.3 compare equal
      {0.5f, 0.5f, 0.5f},
      {2e-3f, 3e-3f, 2e-3f},  // 2d is compared in double, below the single-precision 0.002
  };
  for (const auto& row : rows) {
    EXPECT_FLOAT_EQ(KelmProbe::RoundUpRBW(row.x), row.up) << row.x;
    EXPECT_FLOAT_EQ(KelmProbe::RoundDownRBW(row.x), row.down) << row.x;
  }
}

TEST(KelmSupportTest, CopiesOutliveTheirOriginals) {
  auto original = std::make_unique<HornfelsKelmSupport>(501, 0, 16, 1024);
  ASSERT_EQ(original->SetMeasurementParameters(kFs, 5e7f, 1e6f, 4, WINDOW_KAISER), KELM_SUCCESS);
  VecInt32 re, im;
  original->GetWnVector(re, im);
  HornfelsKelmSupport copy(*original);
  // Built with 11 instead of 501, so assignment has to replace the sizes too, not only the
  // computed tables.
  HornfelsKelmSupport assigned(11, 0, 16, 1024);
  assigned = *original;
  // The original dies before the copies are used; a copy that shared its window object would now
  // hold a dangling pointer. Setting the parameters again makes the copies recompute with their
  // own state.
  original.reset();
  for (HornfelsKelmSupport* k : {&copy, &assigned}) {
    ASSERT_EQ(k->SetMeasurementParameters(kFs, 5e7f, 1e6f, 4, WINDOW_KAISER), KELM_SUCCESS);
    VecInt32 re2, im2;
    k->GetWnVector(re2, im2);
    ASSERT_EQ(re2.GetSize(), 1024);
    for (int i = 0; i < 1024; ++i) EXPECT_EQ(re2[i], re[i]);
  }
}

}  // namespace
}  // namespace Sorrel
