// Measured plans taking over from estimated ones while callers run, and the
// wisdom file: replaced whole, read by a fresh process, left whole by a
// save that fails and by a process that ends while a size is measured.

#include "ipp/ipps.h"
#include "ipp/testing.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ipp_wisdom_test {

namespace fs = std::filesystem;

// A fresh wisdom folder named in the environment for one test, removed after it.
class WisdomFolder {
 public:
  explicit WisdomFolder(const std::string& name)
      : m_path(fs::temp_directory_path() / (name + "_" + std::to_string(getpid()))) {
    fs::remove_all(m_path);
    fs::create_directories(m_path);
    setenv("TAVIK_FFTW_WISDOM_DIR", m_path.c_str(), 1);
    ipp_testing::ForgetPlans();
    ipp_testing::LiftMeasureTimeLimit(true);
  }
  ~WisdomFolder() {
    ipp_testing::HoldMeasuredPlans(false);
    ipp_testing::WaitForPlanner(600000);
    ipp_testing::ForgetPlans();
    ipp_testing::LiftMeasureTimeLimit(false);
    unsetenv("TAVIK_FFTW_WISDOM_DIR");
    fs::remove_all(m_path);
  }
  const fs::path& Path() const { return m_path; }
  fs::path File() const { return m_path / "fftw3.wisdom"; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_path)) names.push_back(entry.path().filename().string());
    return names;
  }

 private:
  fs::path m_path;
};

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// a e^(i 2 pi 3 j / n) + b e^(-i 2 pi 11 j / n): a n in bin 3, b n in bin
// n - 11, zero elsewhere.
constexpr double kA = 0.75, kB = -1.5;
std::vector<Ipp64fc> TwoTones(int n) {
  std::vector<Ipp64fc> x(n);
  for (int j = 0; j < n; ++j) {
    const double p = 2 * M_PI * static_cast<double>((3LL * j) % n) / n;
    const double q = -2 * M_PI * static_cast<double>((11LL * j) % n) / n;
    x[j] = {kA * std::cos(p) + kB * std::cos(q), kA * std::sin(p) + kB * std::sin(q)};
  }
  return x;
}

// The largest distance of y from the two tones' spectrum.
double ErrorFromTwoTones(const std::vector<Ipp64fc>& y) {
  const int n = static_cast<int>(y.size());
  double worst = 0;
  for (int k = 0; k < n; ++k) {
    const double want = k == 3 ? kA * n : k == n - 11 ? kB * n : 0.0;
    worst = std::fmax(worst, std::hypot(y[k].re - want, y[k].im));
  }
  return worst;
}

// Makes the accurate double plan of n points measured (20 transforms, then
// the background measurement) and frees the set-up.
void Measure(int n) {
  const std::vector<Ipp64fc> x = TwoTones(n);
  std::vector<Ipp64fc> y(n);
  IppsDFTSpec_C_64fc* spec = nullptr;
  ASSERT_EQ(ippsDFTInitAlloc_C_64fc(&spec, n, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate), ippStsNoErr);
  for (int run = 0; run < 20; ++run) ASSERT_EQ(ippsDFTFwd_CToC_64fc(x.data(), y.data(), spec, nullptr), ippStsNoErr);
  ASSERT_TRUE(ipp_testing::WaitForPlanner(600000));
  ippsDFTFree_C_64fc(spec);
}

// Runs the probe program with this process's environment; its exit code,
// or -1 when it did not exit normally.
int RunProbe(const std::string& mode, int n) {
  const std::string size = std::to_string(n);
  std::vector<char*> argv{const_cast<char*>(TAVIK_IPP_WISDOM_PROBE), const_cast<char*>(mode.c_str()),
                          const_cast<char*>(size.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, TAVIK_IPP_WISDOM_PROBE, nullptr, nullptr, argv.data(), environ) != 0) return -2;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Callers of one set-up keep running the estimated plan while its
// measurement is held back, and the measured plan takes over under them:
// every transform, before and after, gives the spectrum.
TEST(IppWisdom, MeasuredPlanTakesOverWhileCallersRun) {
  WisdomFolder folder("tavik_wisdom_swap");
  ipp_testing::HoldMeasuredPlans(true);
  const int n = 4096;
  const std::vector<Ipp64fc> x = TwoTones(n);
  IppsDFTSpec_C_64fc* spec = nullptr;
  ASSERT_EQ(ippsDFTInitAlloc_C_64fc(&spec, n, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate), ippStsNoErr);

  std::atomic<bool> stop{false};
  std::atomic<int> whileHeld{0}, afterSwap{0}, wrong{0};
  std::atomic<bool> swapped{false};
  std::vector<std::thread> callers;
  for (int t = 0; t < 3; ++t)
    callers.emplace_back([&] {
      std::vector<Ipp64fc> y(n);
      while (!stop.load()) {
        const bool measuredBefore = swapped.load();
        if (ippsDFTFwd_CToC_64fc(x.data(), y.data(), spec, nullptr) != ippStsNoErr ||
            ErrorFromTwoTones(y) > 1e-9 * n)
          ++wrong;
        ++(measuredBefore ? afterSwap : whileHeld);
      }
    });
  // The callers have run past the measuring threshold and go on while the
  // measurement waits.
  while (whileHeld.load() < 500) std::this_thread::yield();
  ipp_testing::PlanCounts counts = ipp_testing::CountPlans(true);
  EXPECT_EQ(counts.pending, 1);
  EXPECT_EQ(counts.measured, 0);

  ipp_testing::HoldMeasuredPlans(false);
  ASSERT_TRUE(ipp_testing::WaitForPlanner(600000));
  counts = ipp_testing::CountPlans(true);
  EXPECT_EQ(counts.measured, 1);
  EXPECT_EQ(counts.pending, 0);
  swapped.store(true);
  while (afterSwap.load() < 500) std::this_thread::yield();
  stop.store(true);
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(wrong.load(), 0);
  ippsDFTFree_C_64fc(spec);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"fftw3.wisdom"});
}

// The measured plan's wisdom, saved once the measurement is done, gives a
// fresh process the measured plan at once.
TEST(IppWisdom, AFreshProcessReadsTheSavedWisdom) {
  WisdomFolder folder("tavik_wisdom_fresh");
  EXPECT_EQ(RunProbe("reload", 2048), 2);  // nothing measured yet
  Measure(2048);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"fftw3.wisdom"});  // no temporary file left
  EXPECT_EQ(RunProbe("reload", 2048), 0);
}

// A wisdom folder whose file holds the measured plan of 1024 points.
class IppWisdomSaved : public testing::Test {
 protected:
  void SetUp() override {
    Measure(1024);
    before = Contents(folder.File());
    ASSERT_FALSE(before.empty());
  }
  WisdomFolder folder{"tavik_wisdom_saved"};
  std::string before;
};

// A save that cannot be written (here: a folder stands where the new
// file is written first) leaves the previous file as it was.
TEST_F(IppWisdomSaved, AFailedSaveLeavesThePreviousFileWhole) {
  fs::create_directory(folder.File().string() + ".tmp" + std::to_string(getpid()));
  Measure(2048);
  EXPECT_EQ(Contents(folder.File()), before);
  EXPECT_EQ(RunProbe("reload", 1024), 0);
  EXPECT_EQ(RunProbe("reload", 2048), 2);
}

// A process that ends while a large size is measured ends normally, stops
// the measurement and leaves the wisdom file it started with, whole.
TEST_F(IppWisdomSaved, ExitWhileMeasuringLeavesTheWisdomFileWhole) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "builds with the address sanitizer measure in this process: no child to stop";
#endif
  EXPECT_EQ(RunProbe("exit-while-measuring", 1 << 20), 0);
  EXPECT_EQ(Contents(folder.File()), before);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"fftw3.wisdom"});
  EXPECT_EQ(RunProbe("reload", 1024), 0);
}

}  // namespace ipp_wisdom_test
