// The TD-SCDMA analysis self test. This program runs in a drive tree of its
// own (C:\tavik\tdscdma\bin), where "..\..\src\analysis\tdscdma\testdata\"
// holds the records made at build time and their truth.

#include "TDSCDMA_SelfTestCases.h"
#include "self_test_cases.h"
#include "sorrel/SorrelException.h"
#include "sorrel/TDSCDMA_Analysis.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace Sorrel {
namespace {

bool ShortVersion(UnitTestRecorder& recorder) { return TDSCDMA_Analysis::UnitTest(recorder, false); }
bool CompleteVersion(UnitTestRecorder& recorder) { return TDSCDMA_Analysis::UnitTest(recorder, true); }

class TdscdmaSelfTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TAVIK_DRIVES", ANALYSIS_SELFTEST_DRIVES, 1); }
};

TEST_F(TdscdmaSelfTest, ShortAndCompleteVersionsPass) {
  ExpectSelfTestPasses(SelfTestCase{"ShortVersion", ShortVersion, 1});
  ExpectSelfTestPasses(SelfTestCase{"CompleteVersion", CompleteVersion, 1});
}

// Every expected EVM lies within a tenth of the EVM that the record's chip
// signal-to-noise ratio means.
TEST_F(TdscdmaSelfTest, ExpectedEvmFollowsTheTruthOfEachRecord) {
  std::ifstream truth(std::string(ANALYSIS_SELFTEST_DRIVES) + "/C/src/analysis/tdscdma/testdata/TdsSelfTestTruth.txt");
  ASSERT_TRUE(truth.good());
  for (const tds::SelfTestCase& c : tds::kSelfTest) {
    for (int slot = 0; slot < 7; ++slot) {
      float evm = 0;
      ASSERT_TRUE(truth >> evm);
      if (c.rfDetection || c.expectedEvm[slot] < 0) continue;
      EXPECT_NEAR(c.expectedEvm[slot], evm, 0.1 * evm) << c.caption << ", TS" << slot;
    }
  }
}

TEST_F(TdscdmaSelfTest, WithoutItsRecordsTheSelfTestThrows) {
  setenv("TAVIK_DRIVES", ANALYSIS_SELFTEST_DRIVES "/none", 1);  // no drive at all
  UnitTestRecorder recorder;
  EXPECT_THROW(TDSCDMA_Analysis::UnitTest(recorder, false), SorrelException);
}

}  // namespace
}  // namespace Sorrel
