#pragma once

// A class's built-in self-test as a test case: it runs to its end, makes the
// expected number of records and every record passes. Instantiate with
// INSTANTIATE_TEST_SUITE_P(<prefix>, SelfTests, ::testing::Values(...)).

#include "sorrel/UnitTestRecorder.h"

#include <gtest/gtest.h>

#include <string>

namespace Sorrel {

struct SelfTest {
  const char* name;
  bool (*run)(UnitTestRecorder&);
  int records;
};

class SelfTests : public ::testing::TestWithParam<SelfTest> {};

TEST_P(SelfTests, RecordAndPass) {
  UnitTestRecorder recorder;
  EXPECT_TRUE(GetParam().run(recorder));
  EXPECT_EQ(recorder.GetTestCount(), GetParam().records);
  EXPECT_EQ(recorder.GetFailureCount(), 0);
}

inline std::string SelfTestName(const ::testing::TestParamInfo<SelfTest>& info) { return info.param.name; }

}  // namespace Sorrel
