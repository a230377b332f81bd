// A processor fault on a caller's array inside fft, left by a jump as the
// scripts' fault guard leaves it, keeps no reference to the transform tables.
#include <gtest/gtest.h>
#include <malloc.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>

#include <cstdint>
#include <vector>

#include "qvmath/qvmath_interface.h"
#include "tavik/c_export.h"

TAVIK_DECLARE_C_EXPORTS(QVMATH_INTERFACE)

namespace qvmath_fft_fault_test {
namespace {

sigjmp_buf faultReturn;
void OnFault(int) { siglongjmp(faultReturn, 1); }

// Transforms into y and tells whether the call faulted.
bool TransformFaulted(int32_t n, double* x, double* y) {
  struct sigaction fault {}, previous {};
  fault.sa_handler = OnFault;
  sigemptyset(&fault.sa_mask);
  sigaction(SIGSEGV, &fault, &previous);
  bool faulted = true;
  if (sigsetjmp(faultReturn, 1) == 0) {
    fft(n, x, y);
    faulted = false;
  }
  sigaction(SIGSEGV, &previous, nullptr);
  return faulted;
}

TEST(FftFault, AFaultOnTheCallersArrayKeepsNoTables) {
  constexpr int32_t kPoints = 1 << 20;  // tables of about 14 MB
  std::vector<double> x(kPoints), y(kPoints);
  const size_t bytes = kPoints * sizeof(double);
  void* readOnly = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(readOnly, MAP_FAILED);
  ASSERT_EQ(fft(0, nullptr, nullptr), 0);  // no tables kept
  const size_t before = mallinfo2().hblkhd;

  EXPECT_TRUE(TransformFaulted(kPoints, x.data(), static_cast<double*>(readOnly)));
  ASSERT_EQ(fft(0, nullptr, nullptr), 0);  // the cache lets its tables go
  EXPECT_LT(mallinfo2().hblkhd, before + bytes / 8) << "the tables outlived the cache";
  munmap(readOnly, bytes);

  // The transform works as before: an impulse at 0 gives a flat, real
  // spectrum.
  x.assign(kPoints, 0.0);
  x[0] = 1.0;
  ASSERT_FALSE(TransformFaulted(kPoints, x.data(), y.data()));
  EXPECT_GT(x[0], 0.0);
  EXPECT_EQ(x[kPoints / 2], x[0]);
  EXPECT_EQ(x[kPoints / 3], x[0]);
  EXPECT_EQ(y[kPoints / 3], 0.0);
  ASSERT_EQ(fft(0, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace qvmath_fft_fault_test
