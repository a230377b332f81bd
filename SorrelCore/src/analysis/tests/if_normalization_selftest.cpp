// The IF normalization self-tests that read reference data: run from a copy
// inside a drive tree (see selftest/run_in_tree.cmake), so that their files
// are found at "..\..\test\unit\testdata\" next to the program.

#include "sorrel/HiResIFNormalization.h"
#include "sorrel/IFNormalizationFilterGenerator.h"
#include "sorrel/UnitTestRecorder.h"

#include <gtest/gtest.h>

namespace Sorrel {
namespace {

struct SelfTest {
  const char* name;
  bool (*run)(UnitTestRecorder&);
  int records;
};

class ReferenceSelfTests : public ::testing::TestWithParam<SelfTest> {};

TEST_P(ReferenceSelfTests, RecordAndPass) {
  UnitTestRecorder recorder;
  EXPECT_TRUE(GetParam().run(recorder));
  EXPECT_EQ(recorder.GetTestCount(), GetParam().records);
  EXPECT_EQ(recorder.GetFailureCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(IFNormalization, ReferenceSelfTests,
                         ::testing::Values(SelfTest{"FilterGenerator", IFNormalizationFilterGenerator::UnitTest, 1},
                                           SelfTest{"HiRes", HiResIFNormalization::UnitTest, 3}),
                         [](const ::testing::TestParamInfo<SelfTest>& info) { return info.param.name; });

}  // namespace
}  // namespace Sorrel
