// The TD-SCDMA analysis self test. This program runs in a drive tree of its
// own (C:\tavik\tdscdma\bin), where "..\..\src\analysis\tdscdma\testdata\"
// holds the records made at build time and their truth.

#include "TDSCDMA_SelfTestCases.h"
#include "self_test_cases.h"
#include "sorrel/IQTReader.h"
#include "sorrel/SorrelException.h"
#include "sorrel/TDSCDMA_Analysis.h"

#include <cstdlib>
#include <fstream>
#include <memory>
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

// Every expected EVM is the EVM that the generator's chip signal-to-noise
// ratio for the record means (written with four decimals).
TEST_F(TdscdmaSelfTest, ExpectedEvmIsTheTruthOfEachRecord) {
  std::ifstream truth(std::string(ANALYSIS_SELFTEST_DRIVES) + "/C/src/analysis/tdscdma/testdata/TdsSelfTestTruth.txt");
  ASSERT_TRUE(truth.good());
  for (const tds::SelfTestCase& c : tds::kSelfTest) {
    for (int slot = 0; slot < 7; ++slot) {
      float evm = 0;
      ASSERT_TRUE(truth >> evm);
      if (c.rfDetection || c.expectedEvm[slot] < 0) continue;
      EXPECT_NEAR(c.expectedEvm[slot], evm, 5e-5) << c.caption << ", TS" << slot;
    }
  }
}

// One object analysing the same record again gives the same results: no
// estimate of a run carries into the next.
TEST_F(TdscdmaSelfTest, RunsAgainOnOneObjectGiveTheSameResults) {
  const tds::SelfTestCase& c = tds::kSelfTest[0];
  IQTReader reader((std::string(ANALYSIS_SELFTEST_DRIVES) + "/C/src/analysis/tdscdma/testdata/" + c.file).c_str());
  const int frames = reader.GetNofValidFrames();
  std::unique_ptr<FrameHeader[]> headers(new FrameHeader[frames]);
  VecCplx32 samples;
  ASSERT_TRUE(reader.GetIQData(0, frames, headers.get(), samples));
  TDSCDMA_Analysis analysis;
  tds::ApplySettings(analysis, c);
  TDSCDMA_Results first;
  for (int run = 0; run < 2; ++run) {
    analysis.SetSourceIQData(samples, 0);
    ASSERT_EQ(analysis.DoAnalysis(), TDS_OK);
    if (run == 0) first = *analysis.GetResults();
  }
  const TDSCDMA_Results& second = *analysis.GetResults();
  for (int slot = 0; slot < 7; ++slot) {
    EXPECT_EQ(second.evmRms[slot], first.evmRms[slot]) << slot;
    EXPECT_EQ(second.freqErrorHz[slot], first.freqErrorHz[slot]) << slot;
    EXPECT_EQ(second.timingErrorChips[slot], first.timingErrorChips[slot]) << slot;
    EXPECT_EQ(second.channelCount[slot], first.channelCount[slot]) << slot;
  }
  EXPECT_GT(first.evmRms[0], 0.0f);
}

TEST_F(TdscdmaSelfTest, WithoutItsRecordsTheSelfTestThrows) {
  setenv("TAVIK_DRIVES", ANALYSIS_SELFTEST_DRIVES "/none", 1);  // no drive at all
  UnitTestRecorder recorder;
  EXPECT_THROW(TDSCDMA_Analysis::UnitTest(recorder, false), SorrelException);
}

}  // namespace
}  // namespace Sorrel
