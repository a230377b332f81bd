// The windows: worked coefficients, normalisation, noise bandwidths, the
// Kaiser presets and the factory's records. SciPy comparisons in oracle/.

#include "sorrel/UnitTestRecorder.h"
#include "sorrel/WindowFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace Sorrel {
namespace {

// Only the Gauss and Kaiser cases use parameter. GaussWindow gets its shape through SetParameters,
// which takes the size again; types without a case, such as WINDOW_RECTANGULAR, become a plain
// Window.
std::unique_ptr<Window> Make(WindowType type, int size, float parameter) {
  switch (type) {
    case WINDOW_BLACKMAN_HARRIS: return std::make_unique<BlackmanHarrisWindow>(size);
    case WINDOW_FLAT_TOP: return std::make_unique<FlatTopWindow>(size);
    case WINDOW_HANN: return std::make_unique<HannWindow>(size);
    case WINDOW_GAUSS: {
      auto w = std::make_unique<GaussWindow>(size);
      w->SetParameters(size, parameter);
      return w;
    }
    case WINDOW_KAISER: return std::make_unique<KaiserWindow>(size, parameter);
    default: return std::make_unique<Window>(size, 0.0f);
  }
}

// c5 is the centre of the eleven coefficients and c7 lies two steps to its right. For Hann the raw
// values 0.5 * (1 - cos(2 * pi * k / 10)) add up to 5, so c5 is 1 / 5 = 0.2 and c7 is 0.6545085 /
// 5 = 0.1309017.
struct Size11Row {
  WindowType type;
  float parameter;
  float c5;
  float c7;
};
const Size11Row kSize11[] = {
    {WINDOW_BLACKMAN_HARRIS, 0, 0.27874097f, 0.1075641f},
    {WINDOW_FLAT_TOP, 0, 0.46893606f, 0.022537457f},
    {WINDOW_GAUSS, 3.5f, 0.253967f, 0.112988f},
    {WINDOW_HANN, 0, 0.2f, 0.1309017f},
    {WINDOW_KAISER, 3.5f, 0.153515f, 0.120357f},
};

TEST(Window, SizeElevenCoefficientsAreSymmetricAndAddUpToOne) {
  for (const auto& row : kSize11) {
    SCOPED_TRACE(row.type);
    auto w = Make(row.type, 11, row.parameter);
    VecReal32 c;
    w->GetCoefficients(c);
    ASSERT_EQ(c.GetSize(), 11);
    EXPECT_NEAR(c[5], row.c5, 9e-6);
    EXPECT_NEAR(c[7], row.c7, 9e-6);
    EXPECT_EQ(c[4], c[6]);
    double sum = 0;
    for (int k = 0; k < 11; ++k) sum += c[k];
    EXPECT_NEAR(sum, 1.0, 1e-6);
  }
}

struct EnbwRow {
  WindowType type;
  float parameter;
  float enbw;
};
// Bandwidths in bins: size * sum of squares / square of the sum. Hann gives 1.5 * 1024 / 1023 =
// 1.5015, not 1.5, because both its end points are zero. The two Kaiser shapes are those of modes
// 0 and 1.
const EnbwRow kEnbw1024[] = {
    {WINDOW_RECTANGULAR, 0, 1.0f},     {WINDOW_BLACKMAN_HARRIS, 0, 2.006f}, {WINDOW_FLAT_TOP, 0, 3.826f},
    {WINDOW_HANN, 0, 1.501f},          {WINDOW_GAUSS, 3.5f, 1.977f},        {WINDOW_KAISER, 16.71f, 2.354f},
    {WINDOW_KAISER, 14.6f, 2.207f},
};

TEST(Window, EquivalentNoiseBandwidthAtSize1024) {
  for (const auto& row : kEnbw1024) {
    SCOPED_TRACE(testing::Message() << row.type << " " << row.parameter);
    auto w = Make(row.type, 1024, row.parameter);
    EXPECT_NEAR(w->GetENBW(), row.enbw, 0.001);
    EXPECT_NEAR(w->GetPowerAdjustIndB(), 10 * std::log10(w->GetENBW()), 1e-6);
  }
  Window rect(1024, 0.0f);
  EXPECT_FLOAT_EQ(rect.GetPowerAdjustIndB(), 0.0f);
}

TEST(Window, ApplyWeightsComplexAndRealBlocks) {
  // Ten equal weights adding up to one are 0.1 apiece, hence the factor 10 below. The block is two
  // samples longer than the window to reach the tail case.
  Window rect(10, 0.0f);
  VecCplx32 block(12), out;
  for (int k = 0; k < 12; ++k) block[k] = {static_cast<float>(k), static_cast<float>(9 - k)};
  rect.Apply(out, block);
  ASSERT_EQ(out.GetSize(), 12);
  for (int k = 0; k < 10; ++k) {
    EXPECT_NEAR(out[k].re * 10, block[k].re, 1e-5);
    EXPECT_NEAR(out[k].im * 10, block[k].im, 1e-5);
  }
  EXPECT_EQ(out[11].re, 11);  // past the window: copied unweighted

  HannWindow hann(5);
  VecReal32 coeffs, ones(5), weighted;
  hann.GetCoefficients(coeffs);
  for (int k = 0; k < 5; ++k) ones[k] = 2.0f;
  hann.Apply(weighted, ones);
  for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(weighted[k], 2 * coeffs[k]);
  // Sample 2 of the block is (2, 7) and the centre weight of a five-point Hann is 0.5, so the
  // parts become 1 and 3.5.
  VecCplx32 inPlace(block);
  hann.Apply(inPlace);
  EXPECT_FLOAT_EQ(inPlace[2].re, 2 * coeffs[2]);
  EXPECT_FLOAT_EQ(inPlace[2].im, 7 * coeffs[2]);
}

TEST(Window, ScalingsOfEachClass) {
  // A Kaiser window built from a size alone scales like mode 0, from a mode like that preset, and
  // from an explicit shape like the plain window, 0.89.
  const struct {
    std::unique_ptr<Window> w;
    float scaling;
  } rows[] = {
      {std::make_unique<Window>(), 0.89f},          {std::make_unique<BlackmanHarrisWindow>(), 1.9f},
      {std::make_unique<FlatTopWindow>(8), 3.77f},  {std::make_unique<HannWindow>(), 1.44f},
      {std::make_unique<GaussWindow>(8), 1.86f},    {std::make_unique<KaiserWindow>(8), 2.2292f},
      {std::make_unique<KaiserWindow>(KAISER_WINDOW_MODE_1), 2.0859f},
      {std::make_unique<KaiserWindow>(8, 3.0f), 0.89f},
  };
  for (const auto& row : rows) EXPECT_FLOAT_EQ(row.w->GetEffectiveRBWScaling(), row.scaling);
}

TEST(KaiserWindow, ModePresets) {
  KaiserWindow a(16, KAISER_WINDOW_MODE_1);
  EXPECT_EQ(a.GetMode(), KAISER_WINDOW_MODE_1);
  EXPECT_FLOAT_EQ(a.GetPara(), 14.6f);
  // Leaving out the second argument selects mode 0, even on a window built with mode 1.
  a.SetParameters(16);
  EXPECT_EQ(a.GetMode(), KAISER_WINDOW_MODE_0);
  EXPECT_FLOAT_EQ(a.GetPara(), 16.71f);
  EXPECT_FLOAT_EQ(a.GetEffectiveRBWScaling(), 2.2292f);

  KaiserWindow b(16, KAISER_WINDOW_MODE_1);
  b.SetParameters(16, KAISER_WINDOW_MODE_1);
  EXPECT_EQ(b.GetMode(), KAISER_WINDOW_MODE_1);
  EXPECT_FLOAT_EQ(b.GetPara(), 14.6f);
  // Mode and scaling stay as they were, so the shape no longer tells the preset; the copy below
  // has to carry both.
  b.SetParameters(16, 5.0f);  // shape only
  EXPECT_EQ(b.GetMode(), KAISER_WINDOW_MODE_1);
  EXPECT_FLOAT_EQ(b.GetEffectiveRBWScaling(), 2.0859f);

  KaiserWindow copy(b);
  EXPECT_EQ(copy.GetMode(), KAISER_WINDOW_MODE_1);
  EXPECT_FLOAT_EQ(copy.GetPara(), 5.0f);
}

TEST(WindowFactory, MakesByTypeAndRecordsTheLastRequest) {
  WindowFactory factory;
  // The factory records the requested 2.0, but the new window keeps its default 3.5 until
  // SetParameters passes the shape on. The caller owns the result.
  std::unique_ptr<Window> gauss(factory.MakeWindow(WINDOW_GAUSS, 1024, 2.0f));
  ASSERT_NE(dynamic_cast<GaussWindow*>(gauss.get()), nullptr);
  EXPECT_FLOAT_EQ(gauss->GetPara(), 3.5f);
  EXPECT_FLOAT_EQ(factory.GetPara(), 2.0f);
  EXPECT_EQ(factory.GetSize(), 1024);
  factory.SetParameters(gauss.get(), 1024, 2.0f);
  EXPECT_FLOAT_EQ(gauss->GetPara(), 2.0f);
  // Equal bandwidths show that the coefficients were recomputed, not just the stored shape.
  GaussWindow alpha2(1024);
  alpha2.SetParameters(1024, 2.0f);
  EXPECT_FLOAT_EQ(gauss->GetENBW(), alpha2.GetENBW());

  std::unique_ptr<Window> hann(factory.MakeWindow(WINDOW_HANN));
  ASSERT_NE(dynamic_cast<HannWindow*>(hann.get()), nullptr);
  EXPECT_EQ(hann->GetSize(), 0);
  // An unknown type returns the previous window, so this result must not get a second owner. The
  // type is recorded all the same, and SetParameters goes by that record, not by the object's
  // class.
  EXPECT_EQ(factory.MakeWindow(static_cast<WindowType>(7)), hann.get());
  EXPECT_EQ(factory.GetType(), 7);
  factory.SetParameters(hann.get(), 64);
  EXPECT_EQ(hann->GetSize(), 0);  // unknown type recorded: nothing set
  EXPECT_EQ(factory.GetSize(), 64);

  std::unique_ptr<Window> kaiser(factory.MakeWindow(WINDOW_KAISER));
  ASSERT_NE(dynamic_cast<KaiserWindow*>(kaiser.get()), nullptr);
  factory.SetParameters(kaiser.get(), 32);
  EXPECT_EQ(kaiser->GetSize(), 32);
  EXPECT_FLOAT_EQ(kaiser->GetPara(), 16.71f);
}

TEST(Window, SelfTestsRecordOnlyPasses) {
  UnitTestRecorder recorder;
  EXPECT_TRUE(Window::UnitTest(recorder));
  EXPECT_TRUE(WindowFactory::UnitTest(recorder));
  // The minimum count matters because a self-test that recorded nothing would show no failure
  // either.
  EXPECT_GE(recorder.GetTestCount(), 3);
  EXPECT_EQ(recorder.GetFailureCount(), 0);
}

}  // namespace
}  // namespace Sorrel
