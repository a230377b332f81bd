// The IF normalization self-tests that read reference data: run from a copy
// inside a drive tree (see selftest/run_in_tree.cmake), so that their files
// are found at "..\..\test\unit\testdata\" next to the program.

#include "sorrel/IFNormalizationFilterGenerator.h"
#include "sorrel/UnitTestRecorder.h"

#include <gtest/gtest.h>

namespace Sorrel {
namespace {

TEST(IFNormalizationFilterGeneratorSelfTest, WordsMatchTheReference) {
  UnitTestRecorder recorder;
  EXPECT_TRUE(IFNormalizationFilterGenerator::UnitTest(recorder));
  EXPECT_EQ(recorder.GetTestCount(), 1);
  EXPECT_EQ(recorder.GetFailureCount(), 0);
}

}  // namespace
}  // namespace Sorrel
