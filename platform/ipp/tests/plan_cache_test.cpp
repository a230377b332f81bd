// The Fourier transform set-ups' plans: made on first use only, bounded when transform set-ups come
// and go, measured in the background for the accurate hint and remembered
// as wisdom; overlapping arrays transformed without a buffer.

#include "ipp/ipps.h"
#include "ipp/testing.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<Ipp64fc> Signal(int n) {
  std::vector<Ipp64fc> x(n);
  for (int i = 0; i < n; ++i) x[i] = {std::sin(0.37 * i) + 0.25, std::cos(1.3 * i * i / n)};
  return x;
}

// X[k] = sum x[j] e^(-i 2 pi j k / n), in long double.
std::vector<std::complex<long double>> Dft(const Ipp64fc* x, int n) {
  std::vector<std::complex<long double>> out(n);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j) {
      const long double a = -2.0L * 3.14159265358979323846264338L * ((static_cast<long long>(j) * k) % n) / n;
      out[k] += std::complex<long double>(x[j].re, x[j].im) * std::complex<long double>(std::cos(a), std::sin(a));
    }
  return out;
}

void ExpectSpectrum(const Ipp64fc* got, const std::vector<std::complex<long double>>& want, double tol) {
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_NEAR(got[k].re, static_cast<double>(want[k].real()), tol) << "bin " << k;
    EXPECT_NEAR(got[k].im, static_cast<double>(want[k].imag()), tol) << "bin " << k;
  }
}

TEST(IppPlans, ASpecMakesOnlyThePlansItRuns) {
  const int before = ipp_testing::CountPlans(true).plans;
  IppsDFTSpec_C_64fc* spec = nullptr;
  ASSERT_EQ(ippsDFTInitAlloc_C_64fc(&spec, 1031, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast), ippStsNoErr);
  EXPECT_EQ(ipp_testing::CountPlans(true).plans, before);
  Ipp64fc* src = ippsMalloc_64fc(1031);
  Ipp64fc* dst = ippsMalloc_64fc(1031);
  const auto x = Signal(1031);
  std::copy(x.begin(), x.end(), src);
  ASSERT_EQ(ippsDFTFwd_CToC_64fc(src, dst, spec, nullptr), ippStsNoErr);
  ASSERT_EQ(ippsDFTFwd_CToC_64fc(src, dst, spec, nullptr), ippStsNoErr);
  EXPECT_EQ(ipp_testing::CountPlans(true).plans, before + 1);  // forward, aligned, out of place
  ASSERT_EQ(ippsDFTInv_CToC_64fc(dst, dst, spec, nullptr), ippStsNoErr);
  EXPECT_EQ(ipp_testing::CountPlans(true).plans, before + 2);  // inverse, in place
  for (int i = 0; i < 1031; i += 50) EXPECT_NEAR(dst[i].re, x[i].re, 1e-12);
  ippsDFTFree_C_64fc(spec);
  ippsFree(src);
  ippsFree(dst);
}

// Runs one forward transform on a transform set-up, so that the transform set-up holds its plan.
IppsDFTSpec_C_64fc* SpecWithAPlan(int n) {
  IppsDFTSpec_C_64fc* spec = nullptr;
  if (ippsDFTInitAlloc_C_64fc(&spec, n, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast) != ippStsNoErr) return nullptr;
  std::vector<Ipp64fc> x = Signal(n), y(n);
  if (ippsDFTFwd_CToC_64fc(x.data(), y.data(), spec, nullptr) != ippStsNoErr) return nullptr;
  return spec;
}

void ReportPlansLeftAtExit() {
  const ipp_testing::PlanCounts counts = ipp_testing::CountPlans(true);
  std::fprintf(stderr, "plans left: %d, idle: %d\n", counts.plans, counts.idle);
}

TEST(IppPlansDeathTest, PlansAreDestroyedAtExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process with a fresh cache
  EXPECT_EXIT(
      {
        // Registered before the cache exists, so it reports after the cache
        // closed at exit.
        std::atexit(ReportPlansLeftAtExit);
        // A static object older than the cache frees its transform set-up after the cache
        // closed: that plan goes at once too.
        // (Made before its transform set-up, so that it is older than the cache.)
        static struct LateHolder {
          IppsDFTSpec_C_64fc* spec = nullptr;
          ~LateHolder() { ippsDFTFree_C_64fc(spec); }
        } late;
        late.spec = SpecWithAPlan(1024);
        if (late.spec == nullptr) std::_Exit(3);
        IppsDFTSpec_C_64fc* freed = SpecWithAPlan(1000);
        if (freed == nullptr) std::_Exit(3);
        ippsDFTFree_C_64fc(freed);  // its plan stays cached, unheld
        if (ipp_testing::CountPlans(true).plans != 2) std::_Exit(4);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "plans left: 0, idle: 0");
}

TEST(IppPlans, CacheStaysBoundedOverTwoThousandLengths) {
  std::vector<Ipp32fc> data(2 * 3000);
  for (int n = 1000; n < 3000; ++n) {
    IppsDFTSpec_C_32fc* spec = nullptr;
    ASSERT_EQ(ippsDFTInitAlloc_C_32fc(&spec, n, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone), ippStsNoErr);
    ASSERT_EQ(ippsDFTFwd_CToC_32fc(data.data(), data.data() + n, spec, nullptr), ippStsNoErr);
    ippsDFTFree_C_32fc(spec);
  }
  const ipp_testing::PlanCounts counts = ipp_testing::CountPlans(false);
  EXPECT_LE(counts.plans, 32);
  EXPECT_EQ(counts.idle, counts.plans);  // no transform set-up holds any
  // A held plan is never released: a transform set-up kept across the churn still runs.
  IppsDFTSpec_C_32fc* kept = nullptr;
  ASSERT_EQ(ippsDFTInitAlloc_C_32fc(&kept, 777, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone), ippStsNoErr);
  std::vector<Ipp32fc> x(777, Ipp32fc{1.0f, 0.0f}), y(777);
  ASSERT_EQ(ippsDFTFwd_CToC_32fc(x.data(), y.data(), kept, nullptr), ippStsNoErr);
  for (int n = 100; n < 200; ++n) {
    IppsDFTSpec_C_32fc* spec = nullptr;
    ASSERT_EQ(ippsDFTInitAlloc_C_32fc(&spec, n, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone), ippStsNoErr);
    ASSERT_EQ(ippsDFTFwd_CToC_32fc(data.data(), data.data() + n, spec, nullptr), ippStsNoErr);
    ippsDFTFree_C_32fc(spec);
  }
  ASSERT_EQ(ippsDFTFwd_CToC_32fc(x.data(), y.data(), kept, nullptr), ippStsNoErr);
  EXPECT_NEAR(y[0].re, 777.0f, 1e-3f);
  EXPECT_NEAR(y[5].re, 0.0f, 1e-3f);
  ippsDFTFree_C_32fc(kept);
}

// The accurate hint: an estimated plan at once, the measured one after a few
// transforms and the background measurement, which is saved as wisdom; a
// process that reads the wisdom has the measured plan at once.
TEST(IppPlans, AccurateHintMeasuresOnceAndRemembersItAsWisdom) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tavik_wisdom_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  ASSERT_EQ(setenv("TAVIK_FFTW_WISDOM_DIR", folder.c_str(), 1), 0);
  ipp_testing::ForgetPlans();
  ipp_testing::LiftMeasureTimeLimit(true);

  const int n = 2048;
  const auto x = Signal(n);
  const auto want = Dft(x.data(), n);
  std::vector<Ipp64fc> y(n);
  IppsDFTSpec_C_64fc* spec = nullptr;
  ASSERT_EQ(ippsDFTInitAlloc_C_64fc(&spec, n, IPP_FFT_DIV_INV_BY_N, ippAlgHintAccurate), ippStsNoErr);
  ASSERT_EQ(ippsDFTFwd_CToC_64fc(x.data(), y.data(), spec, nullptr), ippStsNoErr);
  ExpectSpectrum(y.data(), want, 1e-9);
  ASSERT_TRUE(ipp_testing::WaitForPlanner(120000));
  EXPECT_EQ(ipp_testing::CountPlans(true).measured, 0);  // one transform: not worth measuring
  for (int run = 0; run < 20; ++run) ASSERT_EQ(ippsDFTFwd_CToC_64fc(x.data(), y.data(), spec, nullptr), ippStsNoErr);
  ASSERT_TRUE(ipp_testing::WaitForPlanner(120000));
  EXPECT_EQ(ipp_testing::CountPlans(true).measured, 1);
  ASSERT_EQ(ippsDFTFwd_CToC_64fc(x.data(), y.data(), spec, nullptr), ippStsNoErr);
  ExpectSpectrum(y.data(), want, 1e-9);
  ippsDFTFree_C_64fc(spec);
  EXPECT_GT(std::filesystem::file_size(folder / "fftw3.wisdom"), 0u);

  ipp_testing::ForgetPlans();
  EXPECT_EQ(ipp_testing::CountPlans(true).plans, 0);
  ASSERT_EQ(ippsDFTInitAlloc_C_64fc(&spec, n, IPP_FFT_DIV_INV_BY_N, ippAlgHintAccurate), ippStsNoErr);
  ASSERT_EQ(ippsDFTFwd_CToC_64fc(x.data(), y.data(), spec, nullptr), ippStsNoErr);
  const ipp_testing::PlanCounts counts = ipp_testing::CountPlans(true);
  EXPECT_EQ(counts.measured, 1);
  EXPECT_EQ(counts.pending, 0);
  ExpectSpectrum(y.data(), want, 1e-9);
  ippsDFTFree_C_64fc(spec);

  ipp_testing::LiftMeasureTimeLimit(false);
  unsetenv("TAVIK_FFTW_WISDOM_DIR");
  std::filesystem::remove_all(folder);
}

// A size being measured keeps only the measuring child busy: meanwhile a
// new transform set-up of another size gets its plan and runs, and the
// measurement is still under way when it has. The measured plan then
// replaces the estimated one (no time limit, so the wisdom holds it).
TEST(IppPlans, OtherSizesArePlannedWhileALargeSizeIsMeasured) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "builds with the address sanitizer measure in this process, not in a child";
#endif
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tavik_wisdom_apart_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  ASSERT_EQ(setenv("TAVIK_FFTW_WISDOM_DIR", folder.c_str(), 1), 0);
  ipp_testing::ForgetPlans();

  // A tone in bin 9 of 65536: 65536 at bin 9 (unscaled), zero elsewhere.
  const int n = 65536;
  std::vector<Ipp64fc> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * ((9LL * i) % n) / n;
    x[i] = {std::cos(a), std::sin(a)};
  }
  IppsDFTSpec_C_64fc* large = nullptr;
  ASSERT_EQ(ippsDFTInitAlloc_C_64fc(&large, n, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate), ippStsNoErr);
  for (int run = 0; run < 20; ++run) ASSERT_EQ(ippsDFTFwd_CToC_64fc(x.data(), y.data(), large, nullptr), ippStsNoErr);
  ASSERT_EQ(ipp_testing::CountPlans(true).pending, 1);

  // An impulse at 3 of 1000 points: e^(-i 2 pi 3 k / 1000).
  IppsDFTSpec_C_64fc* small = nullptr;
  ASSERT_EQ(ippsDFTInitAlloc_C_64fc(&small, 1000, IPP_FFT_NODIV_BY_ANY, ippAlgHintFast), ippStsNoErr);
  std::vector<Ipp64fc> impulse(1000, Ipp64fc{0.0, 0.0}), spectrum(1000);
  impulse[3] = {1.0, 0.0};
  ASSERT_EQ(ippsDFTFwd_CToC_64fc(impulse.data(), spectrum.data(), small, nullptr), ippStsNoErr);
  EXPECT_EQ(ipp_testing::CountPlans(true).pending, 1);  // the measurement did not hold it up
  for (int k = 0; k < 1000; k += 111) {
    EXPECT_NEAR(spectrum[k].re, std::cos(2 * M_PI * 3 * k / 1000), 1e-12) << k;
    EXPECT_NEAR(spectrum[k].im, -std::sin(2 * M_PI * 3 * k / 1000), 1e-12) << k;
  }
  ippsDFTFree_C_64fc(small);

  ASSERT_TRUE(ipp_testing::WaitForPlanner(600000));
  EXPECT_GE(ipp_testing::CountPlans(true).measured, 1);
  ASSERT_EQ(ippsDFTFwd_CToC_64fc(x.data(), y.data(), large, nullptr), ippStsNoErr);
  for (int k = 0; k < n; k += 997) {
    EXPECT_NEAR(y[k].re, k == 9 ? n : 0.0, 1e-8) << k;
    EXPECT_NEAR(y[k].im, 0.0, 1e-8) << k;
  }
  EXPECT_NEAR(y[9].re, n, 1e-8);
  ippsDFTFree_C_64fc(large);
  EXPECT_GT(std::filesystem::file_size(folder / "fftw3.wisdom"), 0u);

  ipp_testing::ForgetPlans();
  unsetenv("TAVIK_FFTW_WISDOM_DIR");
  std::filesystem::remove_all(folder);
}

// Source and destination overlapping without being the same array: the
// source is moved onto the destination and transformed there, scaled on the
// way; no buffer is needed.
TEST(IppPlans, OverlappingArraysWithoutABuffer) {
  const int n = 50;
  const auto x = Signal(n);
  const auto want = Dft(x.data(), n);
  for (int shift : {-3, 1, 7}) {
    // Room for the source at 5 and the destination up to 7 further on.
    std::vector<Ipp64fc> block(n + 12);
    Ipp64fc* src = block.data() + 5;
    Ipp64fc* dst = src + shift;
    std::copy(x.begin(), x.end(), src);
    IppsDFTSpec_C_64fc* spec = nullptr;
    ASSERT_EQ(ippsDFTInitAlloc_C_64fc(&spec, n, IPP_FFT_DIV_FWD_BY_N, ippAlgHintNone), ippStsNoErr);
    ASSERT_EQ(ippsDFTFwd_CToC_64fc(src, dst, spec, nullptr), ippStsNoErr);
    std::vector<std::complex<long double>> scaled(want);
    for (auto& v : scaled) v /= n;
    ExpectSpectrum(dst, scaled, 1e-13);
    ippsDFTFree_C_64fc(spec);
  }
}

// The real inverse without a buffer leaves its input as it was.
TEST(IppPlans, RealInverseWithoutABufferKeepsItsInput) {
  const int n = 12;
  std::vector<double> spectrum(n + 2), saved, out(n);
  for (int i = 0; i < n + 2; ++i) spectrum[i] = std::cos(0.7 * i);
  saved = spectrum;
  IppsDFTSpec_R_64f* spec = nullptr;
  ASSERT_EQ(ippsDFTInitAlloc_R_64f(&spec, n, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone), ippStsNoErr);
  std::vector<double> withBuffer(n);
  int bytes = 0;
  ASSERT_EQ(ippsDFTGetBufSize_R_64f(spec, &bytes), ippStsNoErr);
  Ipp8u* buffer = ippsMalloc_8u(bytes);
  ASSERT_EQ(ippsDFTInv_CCSToR_64f(spectrum.data(), withBuffer.data(), spec, buffer), ippStsNoErr);
  ASSERT_EQ(ippsDFTInv_CCSToR_64f(spectrum.data(), out.data(), spec, nullptr), ippStsNoErr);
  EXPECT_EQ(spectrum, saved);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(out[i], withBuffer[i], 1e-14);
  ippsFree(buffer);
  ippsDFTFree_R_64f(spec);
}

}  // namespace

// Split data in caller arrays that lie anywhere (not n numbers apart, as the
// plan was made): measured plans, which may rely on that distance (those of
// the wisdom the test starts from do, on a machine with AVX), still give the
// transform in both directions and write nothing outside the outputs.
TEST(IppPlans, MeasuredSplitPlansTakeArraysAtAnyDistance) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tavik_split_wisdom_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(std::filesystem::path(TAVIK_IPP_TEST_DATA) / "split_plans_fftw3f.wisdom",
                             folder / "fftw3f.wisdom");
  ASSERT_EQ(setenv("TAVIK_FFTW_WISDOM_DIR", folder.c_str(), 1), 0);
  ipp_testing::ForgetPlans();
  ipp_testing::LiftMeasureTimeLimit(true);

  constexpr float kCanary = 12345.0f;
  for (int order : {6, 8, 10}) {
    const int n = 1 << order;
    const auto x = Signal(n);
    const auto want = Dft(x.data(), n);
    // Inputs and outputs in one block, each with a canary gap before it.
    const int gap = 37;
    std::vector<float> block(4 * (n + gap) + gap, kCanary);
    float* srcRe = block.data() + gap;
    float* srcIm = srcRe + n + gap;
    float* dstRe = srcIm + n + gap;
    float* dstIm = dstRe + n + gap;
    IppsFFTSpec_C_32f* spec = nullptr;
    ASSERT_EQ(ippsFFTInitAlloc_C_32f(&spec, order, IPP_FFT_DIV_INV_BY_N, ippAlgHintAccurate), ippStsNoErr);
    std::vector<Ipp8u> buffer(2 * n * sizeof(float));
    auto forward = [&] {
      for (int i = 0; i < n; ++i) srcRe[i] = static_cast<float>(x[i].re), srcIm[i] = static_cast<float>(x[i].im);
      return ippsFFTFwd_CToC_32f(srcRe, srcIm, dstRe, dstIm, spec, buffer.data());
    };
    for (int run = 0; run < 20; ++run) ASSERT_EQ(forward(), ippStsNoErr);
    ASSERT_TRUE(ipp_testing::WaitForPlanner(120000));
    ASSERT_EQ(forward(), ippStsNoErr);
    std::vector<Ipp64fc> got(n);
    for (int k = 0; k < n; ++k) got[k] = {dstRe[k], dstIm[k]};
    ExpectSpectrum(got.data(), want, 2e-5 * n);
    // Back again, the inverse scaled by 1/n, into the source arrays.
    ASSERT_EQ(ippsFFTInv_CToC_32f(dstRe, dstIm, srcRe, srcIm, spec, buffer.data()), ippStsNoErr);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(srcRe[i], x[i].re, 1e-4) << "sample " << i;
      EXPECT_NEAR(srcIm[i], x[i].im, 1e-4) << "sample " << i;
    }
    for (float* part : {srcRe, srcIm, dstRe, dstIm})
      for (int i = 1; i <= gap; ++i) EXPECT_EQ(part[-i], kCanary) << "order " << order;
    for (int i = 0; i < gap; ++i) EXPECT_EQ(dstIm[n + i], kCanary) << "order " << order;
    ippsFFTFree_C_32f(spec);
  }

  ipp_testing::LiftMeasureTimeLimit(false);
  unsetenv("TAVIK_FFTW_WISDOM_DIR");
  std::filesystem::remove_all(folder);
}
