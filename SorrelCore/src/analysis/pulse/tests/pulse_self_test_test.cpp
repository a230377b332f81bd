// The pulse train's built-in self test. This program runs in a drive tree
// of its own (C:\tavik\pulse\bin), where "..\..\src\analysis\pulse\testdata\"
// holds the reference record made at build time.

#include "self_test_cases.h"
#include "sorrel/PulseTrain.h"
#include "sorrel/SorrelException.h"
#include "sorrel/VecCplx32.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace Sorrel {
namespace {

TEST(PulseTrainSelfTest, ReferenceRecordAndFragments) {
  setenv("TAVIK_DRIVES", ANALYSIS_SELFTEST_DRIVES, 1);
  ExpectSelfTestPasses(SelfTestCase{"PulseTrain", PulseTrain::UnitTest1, 2});
  UnitTestRecorder recorder;
  EXPECT_TRUE(PulseTrain::UnitTest(recorder));
  EXPECT_EQ(recorder.GetFailureCount(), 0);
}

TEST(PulseTrainSelfTest, MissingRecordThrows) {
  setenv("TAVIK_DRIVES", ANALYSIS_SELFTEST_DRIVES "/none", 1);
  UnitTestRecorder recorder;
  EXPECT_THROW(PulseTrain::UnitTest1(recorder), SorrelException);
  EXPECT_EQ(recorder.GetTestCount(), 0);
}

// The diagnostic runs read their vectors from the working folder.
TEST(PulseTrainSelfTest, DiagnosticRunsOnStoredVectors) {
  const std::filesystem::path home = std::filesystem::current_path();
  char pattern[] = "/tmp/pulse_vectors_XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern);
  std::filesystem::create_directory(folder / "pulseDetection");
  std::filesystem::create_directory(folder / "save_good_results1");
  VecCplx32 pulses(8000);
  for (int i = 0; i < pulses.GetSize(); ++i) pulses[i] = {(i % 200) < 60 ? 1.0f : 0.01f, 0.0f};
  pulses.Store((folder / "pulseDetection" / "iqData.vec").c_str());
  pulses.Store((folder / "save_good_results1" / "pulseIQDump.vec").c_str());
  std::filesystem::current_path(folder);
  UnitTestRecorder recorder;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(PulseTrain::UnitTestWB(recorder));
  EXPECT_TRUE(PulseTrain::UnitTestNB(recorder));
  const std::string printed = testing::internal::GetCapturedStdout();
  std::filesystem::current_path(home);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(recorder.GetTestCount(), 0);
  EXPECT_NE(printed.find("\n Status rc=1000"), std::string::npos) << printed;
  // Wideband: the window to 749 holds the rises at 200, 400 and 600 (the
  // pulse on at 0 is passed over); narrowband: the first quarter, rises
  // 200 .. 1800.
  EXPECT_NE(printed.find("\nCumuNofPulses=2\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\nCumuNofPulses=8\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\n 0 width="), std::string::npos) << printed;
}

}  // namespace
}  // namespace Sorrel
