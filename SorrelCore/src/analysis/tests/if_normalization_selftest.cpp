// The IF normalization self-tests that read reference data: run from a copy
// inside a drive tree (see selftest/run_in_tree.cmake), so that their files
// are found at "..\..\test\unit\testdata\" next to the program.

#include "self_test_cases.h"
#include "sorrel/HiResIFNormalization.h"
#include "sorrel/IFNormalizationFilterGenerator.h"

namespace Sorrel {
namespace {

INSTANTIATE_TEST_SUITE_P(IFNormalization, SelfTests,
                         ::testing::Values(SelfTestCase{"FilterGenerator", IFNormalizationFilterGenerator::UnitTest, 1},
                                           SelfTestCase{"HiRes", HiResIFNormalization::UnitTest, 3}),
                         SelfTestCaseName);

}  // namespace
}  // namespace Sorrel
