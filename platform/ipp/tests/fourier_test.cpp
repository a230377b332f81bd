// The transforms against a direct evaluation of the DFT sums in long double.

#include "ipp/ipps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <thread>
#include <vector>

namespace {

using Cl = std::complex<long double>;

// Evaluates out[k] as the sum over j of x[j] e^(sign i 2 pi j k / n), with sign -1 for the forward
// transform and +1 for the inverse. The sums are not scaled, so callers divide by Divisor()
// themselves.
std::vector<Cl> DirectDft(const std::vector<Cl>& x, int sign) {
  const int n = static_cast<int>(x.size());
  std::vector<Cl> out(n);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j) {
      // Reducing j k modulo n keeps the angle within one turn, where cos and sin lose no digits to
      // a large argument: for n = 100 and j = k = 99, 9801 becomes 1. The product is taken in long
      // long so that it can't overflow an int.
      const long double a = sign * 2.0L * 3.14159265358979323846264338L * ((static_cast<long long>(j) * k) % n) / n;
      out[k] += x[j] * Cl(std::cos(a), std::sin(a));
    }
  return out;
}

std::vector<Cl> RandomSignal(int n, bool real, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<Cl> x(n);
  for (auto& v : x) v = Cl(u(gen), real ? 0.0 : u(gen));
  return x;
}

// The number an unscaled sum is divided by under a flag. For n = 64, division by the square root
// gives 8 in both directions, division by n gives 64 in the flag's own direction and 1 in the
// other, and no division gives 1.
long double Divisor(int flag, int n, bool forward) {
  if (flag == IPP_FFT_DIV_BY_SQRTN) return std::sqrt(static_cast<long double>(n));
  if ((flag == IPP_FFT_DIV_FWD_BY_N && forward) || (flag == IPP_FFT_DIV_INV_BY_N && !forward)) return n;
  return 1;
}

const int kFlags[] = {IPP_FFT_DIV_FWD_BY_N, IPP_FFT_DIV_INV_BY_N, IPP_FFT_DIV_BY_SQRTN, IPP_FFT_NODIV_BY_ANY};
// Length 1, powers of two, primes and a composite. Odd and even both matter: the CCS layout has a
// bin n/2 only for even n.
const int kLengths[] = {1, 2, 3, 8, 13, 64, 97, 100};

// want sets how many bins are compared, so a shortened want checks just the leading ones; got must
// hold at least that many.
template <typename C>
void ExpectNear(const C* got, const std::vector<Cl>& want, double tol) {
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_NEAR(got[k].re, static_cast<double>(want[k].real()), tol) << "bin " << k;
    EXPECT_NEAR(got[k].im, static_cast<double>(want[k].imag()), tol) << "bin " << k;
  }
}

TEST(IppDft, ComplexDoubleEveryFlagAndLengthBothDirections) {
  for (int flag : kFlags)
    for (int n : kLengths) {
      SCOPED_TRACE(testing::Message() << "flag " << flag << " n " << n);
      IppsDFTSpec_C_64fc* spec = nullptr;
      ASSERT_EQ(ippsDFTInitAlloc_C_64fc(&spec, n, flag, ippAlgHintAccurate), ippStsNoErr);
      int bytes = 0;
      ASSERT_EQ(ippsDFTGetBufSize_C_64fc(spec, &bytes), ippStsNoErr);
      std::vector<Ipp8u> buffer(bytes);
      const auto x = RandomSignal(n, false, n + flag);
      std::vector<Ipp64fc> src(n), dst(n);
      for (int i = 0; i < n; ++i) src[i] = {static_cast<double>(x[i].real()), static_cast<double>(x[i].imag())};
      // The inverse is given x again, not the forward result, so an error in one direction can't
      // be cancelled by the other. One set-up and buffer serve both.
      for (bool forward : {true, false}) {
        auto want = DirectDft(x, forward ? -1 : 1);
        for (auto& v : want) v /= Divisor(flag, n, forward);
        ASSERT_EQ((forward ? ippsDFTFwd_CToC_64fc : ippsDFTInv_CToC_64fc)(src.data(), dst.data(), spec, buffer.data()),
                  ippStsNoErr);
        ExpectNear(dst.data(), want, 1e-12);
      }
      EXPECT_EQ(ippsDFTFree_C_64fc(spec), ippStsNoErr);
    }
}

TEST(IppDft, SinglePrecisionInPlaceAndUnalignedWithoutBuffer) {
  for (int n : kLengths) {
    SCOPED_TRACE(n);
    IppsDFTSpec_C_32fc* spec = nullptr;
    ASSERT_EQ(ippsDFTInitAlloc_C_32fc(&spec, n, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast), ippStsNoErr);
    const auto x = RandomSignal(n, false, 7 * n);
    // One float past an aligned block: 4-byte aligned only.
    std::vector<float> storage(2 * n + 1);
    // The extra float leaves room for n pairs after the shift: n = 3 takes 7 floats, with the
    // pairs in 1 to 6.
    auto* data = reinterpret_cast<Ipp32fc*>(storage.data() + 1);
    for (int i = 0; i < n; ++i) data[i] = {static_cast<float>(x[i].real()), static_cast<float>(x[i].imag())};
    ASSERT_EQ(ippsDFTFwd_CToC_32fc(data, data, spec, nullptr), ippStsNoErr);
    ExpectNear(data, DirectDft(x, -1), 2e-5 * n);
    // Runs on the spectrum the forward call left in data. The flag divides by n in this direction,
    // so the result is x itself and not n times x.
    ASSERT_EQ(ippsDFTInv_CToC_32fc(data, data, spec, nullptr), ippStsNoErr);
    ExpectNear(data, x, 2e-6 * n);
    ippsDFTFree_C_32fc(spec);
  }
}

// Orders outside 0 .. 27, an unknown flag and a null result are refused,
// leaving no set-up.
template <typename Spec>
void ExpectOrderSetUpRefusals(IppStatus (*initAlloc)(Spec**, int, int, IppHintAlgorithm)) {
  Spec* spec = nullptr;
  EXPECT_EQ(initAlloc(&spec, -1, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone), ippStsFftOrderErr);
  EXPECT_EQ(initAlloc(&spec, 28, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone), ippStsFftOrderErr);
  EXPECT_EQ(initAlloc(&spec, 4, 3, ippAlgHintNone), ippStsFftFlagErr);
  EXPECT_EQ(spec, nullptr);
  EXPECT_EQ(initAlloc(nullptr, 4, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone), ippStsNullPtrErr);
}

TEST(IppFft, PowerOfTwoMatchesTheSumsAndRejectsBadArguments) {
  ExpectOrderSetUpRefusals(ippsFFTInitAlloc_C_32fc);
  IppsFFTSpec_C_32fc* spec = nullptr;
  ASSERT_EQ(ippsFFTInitAlloc_C_32fc(&spec, 5, IPP_FFT_DIV_BY_SQRTN, ippAlgHintAccurate), ippStsNoErr);
  const auto x = RandomSignal(32, false, 3);
  std::vector<Ipp32fc> src(32), dst(32);
  for (int i = 0; i < 32; ++i) src[i] = {static_cast<float>(x[i].real()), static_cast<float>(x[i].imag())};
  // A missing destination is an error, while the null work buffer in the last argument is allowed,
  // as the next call shows.
  EXPECT_EQ(ippsFFTFwd_CToC_32fc(src.data(), nullptr, spec, nullptr), ippStsNullPtrErr);
  ASSERT_EQ(ippsFFTFwd_CToC_32fc(src.data(), dst.data(), spec, nullptr), ippStsNoErr);
  auto want = DirectDft(x, -1);
  for (auto& v : want) v /= std::sqrt(32.0L);
  ExpectNear(dst.data(), want, 1e-5);
  ippsFFTFree_C_32fc(spec);

  IppsDFTSpec_R_64f* real = nullptr;
  EXPECT_EQ(ippsDFTInitAlloc_R_64f(&real, 0, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone), ippStsSizeErr);
}

// Split complex data in every placement: separate arrays, the same arrays,
// and outputs that cross the inputs (real out onto imaginary in), with and
// without a work buffer.
TEST(IppFft, SplitComplexEveryFlagAndPlacement) {
  enum Placement { kSeparate, kSame, kCrossedWithBuffer, kCrossedWithoutBuffer };
  for (int flag : kFlags)
    for (int order : {0, 1, 3, 6})
      for (Placement placement : {kSeparate, kSame, kCrossedWithBuffer, kCrossedWithoutBuffer}) {
        const int n = 1 << order;
        SCOPED_TRACE(testing::Message() << "flag " << flag << " n " << n << " placement " << placement);
        IppsFFTSpec_C_32f* spec = nullptr;
        ASSERT_EQ(ippsFFTInitAlloc_C_32f(&spec, order, flag, ippAlgHintAccurate), ippStsNoErr);
        int bytes = 0;
        ASSERT_EQ(ippsFFTGetBufSize_C_32f(spec, &bytes), ippStsNoErr);
        EXPECT_GE(bytes, static_cast<int>(2 * n * sizeof(float)));
        std::vector<Ipp8u> buffer(bytes);
        Ipp8u* work = placement == kCrossedWithoutBuffer ? nullptr : buffer.data();
        const auto x = RandomSignal(n, false, 13 * n + flag);
        for (bool forward : {true, false}) {
          // Three arrays: a = re in, b = im in, c = spare.
          std::vector<float> a(n), b(n), c(n, -99.0f), d(n, -99.0f);
          for (int i = 0; i < n; ++i) {
            a[i] = static_cast<float>(x[i].real());
            b[i] = static_cast<float>(x[i].imag());
          }
          // The spare arrays start at -99, which can't pass for a result: with parts of at most 1
          // in size and n up to 64, no bin exceeds 64 times the square root of 2, about 90.5.
          float *outRe = c.data(), *outIm = d.data();
          if (placement == kSame) outRe = a.data(), outIm = b.data();
          // The real output replaces the imaginary input, so a transform that wrote real results
          // before it had read all of b would spoil its own input.
          if (placement == kCrossedWithBuffer || placement == kCrossedWithoutBuffer) outRe = b.data(), outIm = c.data();
          auto run = forward ? ippsFFTFwd_CToC_32f : ippsFFTInv_CToC_32f;
          ASSERT_EQ(run(a.data(), b.data(), outRe, outIm, spec, work), ippStsNoErr);
          auto want = DirectDft(x, forward ? -1 : 1);
          for (auto& v : want) v /= Divisor(flag, n, forward);
          for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(outRe[k], static_cast<double>(want[k].real()), 1e-5 * n) << "bin " << k;
            EXPECT_NEAR(outIm[k], static_cast<double>(want[k].imag()), 1e-5 * n) << "bin " << k;
          }
          if (placement == kSeparate) {
            for (int i = 0; i < n; ++i) ASSERT_EQ(a[i], static_cast<float>(x[i].real())) << "input changed";
          }
        }
        EXPECT_EQ(ippsFFTFree_C_32f(spec), ippStsNoErr);
      }
}

// Parts transformed in place where they lie as the plan wants them (the
// imaginary parts n numbers after the real ones; for the inverse, which runs
// on the swapped parts, the real parts after the imaginary ones) give what
// the same transform gives through the work buffer, to the bit.
TEST(IppFft, SplitComplexInPlaceAdjacentPartsAsThroughTheBuffer) {
  for (int flag : kFlags)
    for (int order : {1, 3, 6, 11}) {
      const int n = 1 << order;
      IppsFFTSpec_C_32f* spec = nullptr;
      ASSERT_EQ(ippsFFTInitAlloc_C_32f(&spec, order, flag, ippAlgHintAccurate), ippStsNoErr);
      int bytes = 0;
      ASSERT_EQ(ippsFFTGetBufSize_C_32f(spec, &bytes), ippStsNoErr);
      std::vector<Ipp8u> buffer(bytes);
      const auto x = RandomSignal(n, false, 7 * n + flag);
      for (bool forward : {true, false}) {
        SCOPED_TRACE(testing::Message() << "flag " << flag << " n " << n << " forward " << forward);
        std::vector<float> re(n), im(n), both(2 * n);
        // For n = 8 the forward case has the real parts at 0 to 7 and the imaginary ones at 8 to
        // 15, the inverse the other way round. Swapping the parts on the way in and out turns an
        // unscaled forward transform into an unscaled inverse.
        float* const adjacentRe = forward ? both.data() : both.data() + n;
        float* const adjacentIm = forward ? both.data() + n : both.data();
        for (int i = 0; i < n; ++i) {
          re[i] = adjacentRe[i] = static_cast<float>(x[i].real());
          im[i] = adjacentIm[i] = static_cast<float>(x[i].imag());
        }
        auto run = forward ? ippsFFTFwd_CToC_32f : ippsFFTInv_CToC_32f;
        ASSERT_EQ(run(re.data(), im.data(), re.data(), im.data(), spec, buffer.data()), ippStsNoErr);
        ASSERT_EQ(run(adjacentRe, adjacentIm, adjacentRe, adjacentIm, spec, buffer.data()), ippStsNoErr);
        for (int k = 0; k < n; ++k) {
          ASSERT_EQ(adjacentRe[k], re[k]) << "bin " << k;
          ASSERT_EQ(adjacentIm[k], im[k]) << "bin " << k;
        }
        // The direct sums for n = 2048 would take over four million sine and cosine pairs per
        // direction and flag, so that length is checked only by comparing the two placements.
        if (n <= 64) {
          auto want = DirectDft(x, forward ? -1 : 1);
          for (auto& v : want) v /= Divisor(flag, n, forward);
          for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(adjacentRe[k], static_cast<double>(want[k].real()), 1e-5 * n) << "bin " << k;
            EXPECT_NEAR(adjacentIm[k], static_cast<double>(want[k].imag()), 1e-5 * n) << "bin " << k;
          }
        }
      }
      EXPECT_EQ(ippsFFTFree_C_32f(spec), ippStsNoErr);
    }
}

TEST(IppFft, SplitComplexRejectsBadArguments) {
  ExpectOrderSetUpRefusals(ippsFFTInitAlloc_C_32f);
  IppsFFTSpec_C_32f* spec = nullptr;
  ASSERT_EQ(ippsFFTInitAlloc_C_32f(&spec, 2, IPP_FFT_DIV_INV_BY_N, ippAlgHintAccurate), ippStsNoErr);
  float re[4] = {}, im[4] = {};
  EXPECT_EQ(ippsFFTFwd_CToC_32f(re, nullptr, re, im, spec, nullptr), ippStsNullPtrErr);
  EXPECT_EQ(ippsFFTInv_CToC_32f(re, im, re, im, nullptr, nullptr), ippStsNullPtrErr);
  EXPECT_EQ(ippsFFTFree_C_32f(nullptr), ippStsNullPtrErr);
  EXPECT_EQ(ippsFFTFree_C_32f(spec), ippStsNoErr);
}

// Real forward: bins 0 .. n/2 as (re, im) pairs; real inverse reads only
// those and ignores what a caller leaves in the imaginary parts of bin 0
// and bin n/2.
TEST(IppDft, RealTransformsUseTheCcsLayout) {
  for (int flag : kFlags)
    for (int n : kLengths) {
      SCOPED_TRACE(testing::Message() << "flag " << flag << " n " << n);
      IppsDFTSpec_R_64f* spec = nullptr;
      ASSERT_EQ(ippsDFTInitAlloc_R_64f(&spec, n, flag, ippAlgHintAccurate), ippStsNoErr);
      int bytes = 0;
      ippsDFTGetBufSize_R_64f(spec, &bytes);
      std::vector<Ipp8u> buffer(bytes);
      const auto x = RandomSignal(n, true, 11 * n + flag);
      // The n / 2 + 1 bins of two numbers need n + 2 places for even n and n + 1 for odd n: 10 for
      // n = 8, 14 for n = 13.
      std::vector<double> src(n), ccs(n + 2, -99.0), back(n);
      for (int i = 0; i < n; ++i) src[i] = static_cast<double>(x[i].real());
      ASSERT_EQ(ippsDFTFwd_RToCCS_64f(src.data(), ccs.data(), spec, buffer.data()), ippStsNoErr);
      auto want = DirectDft(x, -1);
      for (auto& v : want) v /= Divisor(flag, n, true);
      // For real input bin n - k is the conjugate of bin k, so the upper bins are not stored and
      // are cut from the expected values; ExpectNear then stops after bin n / 2.
      want.resize(n / 2 + 1);
      ExpectNear(reinterpret_cast<const Ipp64fc*>(ccs.data()), want, 1e-12);

      ccs[1] = 5.0;
      // Bin n / 2 has its imaginary part at 2 (n / 2) + 1 = n + 1, which is 9 for n = 8. Odd
      // lengths have no such bin.
      if (n % 2 == 0) ccs[n + 1] = -5.0;
      ASSERT_EQ(ippsDFTInv_CCSToR_64f(ccs.data(), back.data(), spec, buffer.data()), ippStsNoErr);
      // Forward and inverse without scaling multiply the signal by n, and the two divisors reduce
      // that. The gain is 1 for the three dividing flags, as in n / (sqrt(n) sqrt(n)), and n
      // without division, so 100 for n = 100.
      const long double gain = n / (Divisor(flag, n, true) * Divisor(flag, n, false));
      for (int i = 0; i < n; ++i) EXPECT_NEAR(back[i], static_cast<double>(src[i] * gain), 1e-12);
      ippsDFTFree_R_64f(spec);
    }
}

TEST(IppDft, SinglePrecisionRealForwardInPlaceAndConjCcsExpansion) {
  const int n = 9;
  IppsDFTSpec_R_32f* spec = nullptr;
  ASSERT_EQ(ippsDFTInitAlloc_R_32f(&spec, n, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast), ippStsNoErr);
  const auto x = RandomSignal(n, true, 5);
  // Nine complex values are 18 floats. The input fills the first 9, but the forward result needs
  // 10 for its 5 bins, so a block sized for the input alone would be overrun.
  std::vector<Ipp32fc> block(n);
  auto* parts = reinterpret_cast<float*>(block.data());
  for (int i = 0; i < n; ++i) parts[i] = static_cast<float>(x[i].real());
  ASSERT_EQ(ippsDFTFwd_RToCCS_32f(parts, parts, spec, nullptr), ippStsNoErr);
  // Fills bins 5 to 8 with the conjugates of bins 4 to 1, so all 9 can be compared with the direct
  // sums.
  ASSERT_EQ(ippsConjCcs_32fc_I(block.data(), n), ippStsNoErr);
  ExpectNear(block.data(), DirectDft(x, -1), 1e-5);
  EXPECT_EQ(ippsConjCcs_32fc_I(block.data(), 0), ippStsSizeErr);
  ippsDFTFree_R_32f(spec);
}

// Several threads plan the same and different lengths at once and transform
// with their transform set-ups concurrently; every result is right.
TEST(IppDft, PlanningAndExecutionFromManyThreads) {
  std::vector<std::thread> threads;
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &failures] {
      // Lengths 48, 49 and 50: threads 0, 3 and 6 share the first, so both equal and differing
      // lengths are planned at the same time.
      const int n = 48 + (t % 3);
      const auto x = RandomSignal(n, false, t);
      const auto want = DirectDft(x, -1);
      for (int round = 0; round < 20; ++round) {
        IppsDFTSpec_C_64fc* spec = nullptr;
        // Failures are counted because ASSERT_EQ would only return from the lambda. A failed
        // set-up counts once and skips the round, so no transform runs on it.
        if (ippsDFTInitAlloc_C_64fc(&spec, n, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone) != ippStsNoErr) {
          ++failures[t];
          continue;
        }
        std::vector<Ipp64fc> src(n), dst(n);
        for (int i = 0; i < n; ++i) src[i] = {static_cast<double>(x[i].real()), static_cast<double>(x[i].imag())};
        ippsDFTFwd_CToC_64fc(src.data(), dst.data(), spec, nullptr);
        for (int k = 0; k < n; ++k)
          if (std::abs(dst[k].re - static_cast<double>(want[k].real())) > 1e-12) ++failures[t];
        ippsDFTFree_C_64fc(spec);
      }
    });
  // Joining comes first: until a thread has ended, its counter may still change.
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

TEST(IppWindow, KaiserMatchesTheBesselFormula) {
  const int len = 11;
  const float alpha = 0.7f;
  std::vector<double> w(len, 2.0);
  ASSERT_EQ(ippsWinKaiser_64f_I(w.data(), len, alpha), ippStsNoErr);
  // This is about 3.5. alpha is widened from float, because 0.7f differs from 0.7 by far more than
  // the tolerances below allow.
  const double beta = static_cast<double>(alpha) * (len - 1) / 2.0;
  // At the end of the window the Bessel argument is 0 and I0(0) = 1, so the sample of 2 becomes 2
  // / I0(beta).
  EXPECT_NEAR(w[0], 2.0 * std::cyl_bessel_i(0.0, 0.0) / std::cyl_bessel_i(0.0, beta), 1e-14);
  EXPECT_NEAR(w[5], 2.0, 1e-14);
  // Position of sample 3 on a scale from -1 to 1: 6 / 10 - 1 = -0.4.
  const double t = 2.0 * 3 / (len - 1) - 1.0;
  EXPECT_NEAR(w[3], 2.0 * std::cyl_bessel_i(0.0, beta * std::sqrt(1 - t * t)) / std::cyl_bessel_i(0.0, beta), 1e-13);
  EXPECT_EQ(ippsWinKaiser_32f_I(nullptr, len, alpha), ippStsNullPtrErr);
}

TEST(IppFirDesign, RefusesShortFiltersAndFrequenciesOutsideTheBand) {
  std::vector<double> taps(9, -1.0);
  EXPECT_EQ(ippsFIRGenLowpass_64f(0.1, taps.data(), 4, ippWinHamming, ippTrue), ippStsSizeErr);
  // 0.5 itself is already outside the band, and in the next call a band whose lower edge exceeds
  // its upper one is refused with the same status.
  EXPECT_EQ(ippsFIRGenHighpass_64f(0.5, taps.data(), 9, ippWinHamming, ippTrue), ippStsSizeErr);
  EXPECT_EQ(ippsFIRGenBandpass_64f(0.3, 0.2, taps.data(), 9, ippWinHamming, ippTrue), ippStsSizeErr);
  EXPECT_EQ(ippsFIRGenLowpass_64f(0.1, nullptr, 9, ippWinHamming, ippTrue), ippStsNullPtrErr);
  EXPECT_EQ(taps[0], -1.0);
  // Normalised low pass: unit gain at 0, the taps add up to 1.
  ASSERT_EQ(ippsFIRGenLowpass_64f(0.1, taps.data(), 9, ippWinHann, ippTrue), ippStsNoErr);
  double sum = 0;
  for (double t : taps) sum += t;
  EXPECT_NEAR(sum, 1.0, 1e-14);
  EXPECT_EQ(taps[0], taps[8]);
}

}  // namespace
