// A process of its own for the wisdom tests (wisdom_test.cpp), with the
// wisdom folder of its environment:
//   wisdom_probe reload <n>
//     plans an accurate double transform of n points, runs it once and
//     exits 0 when the plan came measured from the wisdom at once (none
//     pending) and the spectrum of a tone is right, 2 when the plan was not
//     measured, 3 when the spectrum is wrong;
//   wisdom_probe exit-while-measuring <n>
//     runs an accurate double transform of n points until its measurement
//     is under way, then exits 0 through exit() with the measurement still
//     running (4 when no measurement was under way).

#include "ipp/ipps.h"
#include "ipp/testing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kToneBin = 5;

// e^(i 2 pi 5 j / n): n in bin 5, zero elsewhere.
std::vector<Ipp64fc> Tone(int n) {
  std::vector<Ipp64fc> x(n);
  for (int j = 0; j < n; ++j) {
    const double a = 2 * M_PI * static_cast<double>((static_cast<long long>(kToneBin) * j) % n) / n;
    x[j] = {std::cos(a), std::sin(a)};
  }
  return x;
}

bool IsTone(const std::vector<Ipp64fc>& y) {
  const int n = static_cast<int>(y.size());
  for (int k = 0; k < n; ++k) {
    const double want = k == kToneBin ? n : 0.0;
    if (std::fabs(y[k].re - want) > 1e-9 * n || std::fabs(y[k].im) > 1e-9 * n) return false;
  }
  return true;
}

int Reload(int n) {
  const std::vector<Ipp64fc> x = Tone(n);
  std::vector<Ipp64fc> y(n);
  IppsDFTSpec_C_64fc* spec = nullptr;
  if (ippsDFTInitAlloc_C_64fc(&spec, n, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate) != ippStsNoErr) return 1;
  if (ippsDFTFwd_CToC_64fc(x.data(), y.data(), spec, nullptr) != ippStsNoErr) return 1;
  const ipp_testing::PlanCounts counts = ipp_testing::CountPlans(true);
  std::printf("plans %d measured %d pending %d\n", counts.plans, counts.measured, counts.pending);
  ippsDFTFree_C_64fc(spec);
  if (counts.measured != 1 || counts.pending != 0) return 2;
  return IsTone(y) ? 0 : 3;
}

int ExitWhileMeasuring(int n) {
  const std::vector<Ipp64fc> x = Tone(n);
  std::vector<Ipp64fc> y(n);
  IppsDFTSpec_C_64fc* spec = nullptr;
  if (ippsDFTInitAlloc_C_64fc(&spec, n, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate) != ippStsNoErr) return 1;
  for (int run = 0; run < 20; ++run)
    if (ippsDFTFwd_CToC_64fc(x.data(), y.data(), spec, nullptr) != ippStsNoErr) return 1;
  if (ipp_testing::CountPlans(true).pending != 1) return 4;
  std::exit(0);  // the set-up stays allocated, as a program ending in a hurry leaves it
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 64;
  const int n = std::atoi(argv[2]);
  if (n < 1) return 64;
  if (std::strcmp(argv[1], "reload") == 0) return Reload(n);
  if (std::strcmp(argv[1], "exit-while-measuring") == 0) return ExitWhileMeasuring(n);
  return 64;
}
