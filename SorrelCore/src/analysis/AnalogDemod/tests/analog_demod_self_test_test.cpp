// The analog demodulation self test. This program runs in a drive tree of
// its own (C:\tavik\analog\bin), where "..\..\src\analysis\AnalogDemod\testdata\"
// holds the AM and FM records made at build time.

#include "self_test_cases.h"
#include "sorrel/AnalogDemod.h"
#include "sorrel/SorrelException.h"

#include <cstdlib>

namespace Sorrel {
namespace {

TEST(AnalogDemodSelfTest, BothCasesPass) {
  setenv("TAVIK_DRIVES", ANALYSIS_SELFTEST_DRIVES, 1);
  ExpectSelfTestPasses(SelfTestCase{"AnalogDemod", AnalogDemod::UnitTest, 2});
}

TEST(AnalogDemodSelfTest, WithoutItsRecordsTheSelfTestThrows) {
  setenv("TAVIK_DRIVES", ANALYSIS_SELFTEST_DRIVES "/none", 1);  // no drive at all
  UnitTestRecorder recorder;
  EXPECT_THROW(AnalogDemod::UnitTest(recorder), SorrelException);
  EXPECT_EQ(recorder.GetTestCount(), 0);
}

}  // namespace
}  // namespace Sorrel
