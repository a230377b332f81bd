// The gprf classes' built-in self tests. This program runs in a drive tree
// of its own (C:\tavik\gprf\bin), where "..\..\src\analysis\gprf\testdata\"
// holds the CCDF record made at build time.

#include "sorrel/CCDF.h"
#include "sorrel/ChannelPower.h"
#include "sorrel/InstantVectorMeas.h"
#include "sorrel/SWZeroSpan.h"
#include "self_test_cases.h"

#include <cstdlib>

namespace Sorrel {
namespace {

// The records are found through the drive tree of this program.
class GprfSelfTests : public SelfTests {
 protected:
  void SetUp() override { setenv("TAVIK_DRIVES", ANALYSIS_SELFTEST_DRIVES, 1); }
};

TEST_P(GprfSelfTests, RecordAndPass) { ExpectSelfTestPasses(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Classes, GprfSelfTests,
                         ::testing::Values(SelfTestCase{"CCDF", CCDF::UnitTest, 3},
                                           SelfTestCase{"SWZeroSpan", SWZeroSpan::UnitTest, 6},
                                           SelfTestCase{"ChannelPower", ChannelPower::UnitTest, 1},
                                           SelfTestCase{"InstantVectorMeas", InstantVectorMeas::UnitTest, 3}),
                         SelfTestCaseName);

// Without the record the CCDF's "Apply" case fails; the others still pass.
TEST(CCDFSelfTest, MissingRecordFailsTheApplyCase) {
  setenv("TAVIK_DRIVES", ANALYSIS_SELFTEST_DRIVES "/none", 1);
  UnitTestRecorder recorder;
  EXPECT_FALSE(CCDF::UnitTest(recorder));
  EXPECT_EQ(recorder.GetTestCount(), 3);
  EXPECT_EQ(recorder.GetFailureCount(), 1);
}

}  // namespace
}  // namespace Sorrel
