/*
 * Checks the text and exit code of a failed assertion in death tests, whose statement runs in a
 * child process, and that a condition that holds lets the program continue.
 */
#include "assertfailed.h"

#include <gtest/gtest.h>

namespace {

TEST(AssertFailedDeathTest, WritesMessageFileAndLineThenExitsWithOne) {
  EXPECT_EXIT(vond::AssertFailed("dir/unit.cpp", 42, "count >= 0"),
              testing::ExitedWithCode(1),
              "^assert failed: count >= 0, file dir/unit\\.cpp, line 42\n$");
}

TEST(AssertFailedDeathTest, WithoutMessageWritesOnlyFileAndLine) {
  EXPECT_EXIT(vond::AssertFailed("unit.cpp", 7), testing::ExitedWithCode(1),
              "^assert failed: file unit\\.cpp, line 7\n$");
}

TEST(AssertFailedDeathTest, MacroPassesConditionText) {
  const int value = 3;
  // The path and line number depend on the build and the source, so the pattern leaves both open.
  EXPECT_EXIT(VOND_ASSERT(value == 4), testing::ExitedWithCode(1),
              "assert failed: value == 4, file .*assertfailed_test\\.cpp, line [0-9]+");
}

TEST(AssertFailedTest, MacroIsSilentWhenConditionHolds) {
  int evaluations = 0;
  // The counter shows that the condition is evaluated exactly once.
  VOND_ASSERT(++evaluations == 1);
  EXPECT_EQ(evaluations, 1);
}

}  // namespace
