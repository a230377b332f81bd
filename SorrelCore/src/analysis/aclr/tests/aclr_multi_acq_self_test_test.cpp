// ACLRMultiAcq's self test in a drive tree of its own (C:\tavik\aclr\bin),
// where "..\..\src\analysis\ACLR\testdata\ACLR.iqt" is a noise record whose
// power in the test's channel is the value the self test expects.

#include "sorrel/ACLRMultiAcq.h"
#include "self_test_cases.h"

#include <cstdlib>

namespace Sorrel {
namespace {

TEST(ACLRMultiAcqSelfTest, PowerOfTheRecordPasses) {
  setenv("TAVIK_DRIVES", ANALYSIS_SELFTEST_DRIVES, 1);
  ExpectSelfTestPasses(SelfTestCase{"ACLRMultiAcq", ACLRMultiAcq::UnitTest, 1});
}

}  // namespace
}  // namespace Sorrel
