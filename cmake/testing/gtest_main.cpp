// The main() of every GoogleTest program in the tree.
//
// When a test suite's SetUpTestSuite (or a global environment's SetUp)
// fails, GoogleTest marks the suite's tests as skipped, and CTest, which
// reads "[  SKIPPED ]" in the output, then counts them as skipped instead of
// failed. This main ends the program with a failure before such a test runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

class StopAfterFailedSetUp final : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& test) override {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    const ::testing::TestSuite* suite = unit.current_test_suite();
    const bool suiteFailed = suite != nullptr && suite->ad_hoc_test_result().Failed();
    if (!suiteFailed && !unit.ad_hoc_test_result().Failed()) return;
    std::fprintf(stderr, "Set-up of test suite %s failed; %s does not run.\n", test.test_suite_name(),
                 test.name());
    std::fflush(nullptr);
    std::_Exit(1);
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new StopAfterFailedSetUp);
  return RUN_ALL_TESTS();
}
