// A test program whose suite set-up fails: the test main must report it as a
// failure, never as skipped tests.
#include <gtest/gtest.h>

namespace {

class Broken : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { FAIL() << "set-up fails on purpose"; }
};

TEST_F(Broken, NeverRuns) { SUCCEED(); }

}  // namespace
