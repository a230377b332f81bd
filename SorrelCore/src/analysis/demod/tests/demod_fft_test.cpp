#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

#include "GPDemodEngine.h"

namespace Sorrel {
namespace {

class DemodFftTest : public ::testing::Test {
 protected:
  void Fill(int n) {
    std::mt19937 random(7);
    std::normal_distribution<double> normal;
    re_.resize(n);
    im_.resize(n);
    for (int k = 0; k < n; ++k) {
      re_[k] = normal(random);
      im_[k] = normal(random);
    }
  }
  std::unique_ptr<DemodFft> fft_ = std::make_unique<DemodFft>();
  std::vector<double> re_, im_;
};

TEST_F(DemodFftTest, SizesOutsideTheirRangeAreRefused) {
  Fill(100000);
  for (int size : {100, 32, 16384, 0, -100})
    EXPECT_EQ(fft_->Fft(size, re_.data(), im_.data()), -1) << size;
  EXPECT_EQ(fft_->FftRadix2(100, re_.data(), im_.data()), -1);
  EXPECT_EQ(fft_->FftRadix2(131072, re_.data(), im_.data()), -1);
  EXPECT_EQ(fft_->FftLarge(1024, re_.data(), im_.data()), -1);
  EXPECT_EQ(fft_->FftLarge(3072, re_.data(), im_.data()), -1);
  EXPECT_EQ(fft_->RealFft(100, re_.data(), im_.data(), im_.data()), -1);
}

TEST_F(DemodFftTest, ForwardThenInverseGivesTheInputBack) {
  for (int n : {64, 1024, 8192}) {
    Fill(n);
    const std::vector<double> re = re_, im = im_;
    ASSERT_EQ(fft_->Fft(n, re_.data(), im_.data()), 0);
    ASSERT_EQ(fft_->Fft(-n, re_.data(), im_.data()), 0);
    for (int k = 0; k < n; ++k) {
      ASSERT_NEAR(re_[k], re[k], 1e-12) << n;
      ASSERT_NEAR(im_[k], im[k], 1e-12) << n;
    }
  }
}

TEST_F(DemodFftTest, TheFourTransformsAgree) {
  Fill(8192);
  std::vector<double> reference(re_), referenceIm(im_);
  std::vector<double> fromRe(8192), fromIm(8192), r2(re_), r2Im(im_), large(re_), largeIm(im_);
  fft_->Fft(-8192, reference.data(), referenceIm.data());
  fft_->FftFromArrays(-8192, re_.data(), im_.data(), fromRe.data(), fromIm.data());
  fft_->FftRadix2(-8192, r2.data(), r2Im.data());
  fft_->FftLarge(-8192, large.data(), largeIm.data());
  for (int k = 0; k < 8192; ++k) {
    ASSERT_NEAR(fromRe[k], reference[k], 1e-9);
    ASSERT_NEAR(r2Im[k], referenceIm[k], 1e-9);
    ASSERT_NEAR(large[k], reference[k], 1e-9);
    ASSERT_NEAR(largeIm[k], referenceIm[k], 1e-9);
  }
}

}  // namespace
}  // namespace Sorrel
