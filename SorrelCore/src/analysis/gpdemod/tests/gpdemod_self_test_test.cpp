// The demodulator's built-in self test. This program runs in a drive tree of
// its own (C:\tavik\gpdemod\bin), where "..\..\src\analysis\gpdemod\testdata\"
// holds the reference records and "..\integration\gpdemod\profiles\" the
// user map, made at build time.

#include "self_test_cases.h"
#include "sorrel/GPDemodInterface.h"
#include "sorrel/SorrelException.h"

#include <cstdlib>
#include <filesystem>

namespace Sorrel {
namespace {

const std::filesystem::path kProfile =
    std::filesystem::path(ANALYSIS_SELFTEST_DRIVES) / "C/tavik/integration/gpdemod/profiles/symbol4.txt";

TEST(GPDemodSelfTest, ReferenceRecordsPass) {
  setenv("TAVIK_DRIVES", ANALYSIS_SELFTEST_DRIVES, 1);
  ExpectSelfTestPasses(SelfTestCase{"GPDemodInterface", GPDemodInterface::UnitTest, 4});
}

// A missing user map ends the test with "error opening file" after the
// records of the first three tests.
TEST(GPDemodSelfTest, MissingUserMapEndsTheTest) {
  setenv("TAVIK_DRIVES", ANALYSIS_SELFTEST_DRIVES, 1);
  const std::filesystem::path aside = kProfile.string() + ".aside";
  std::filesystem::rename(kProfile, aside);
  UnitTestRecorder recorder;
  try {
    GPDemodInterface::UnitTest(recorder);
    ADD_FAILURE() << "ran without its user map";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_FILE_OPEN_ERROR);
  }
  std::filesystem::rename(aside, kProfile);
  EXPECT_EQ(recorder.GetTestCount(), 3);
  EXPECT_EQ(recorder.GetFailureCount(), 0);
}

}  // namespace
}  // namespace Sorrel
