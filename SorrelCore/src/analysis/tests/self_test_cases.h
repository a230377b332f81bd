#pragma once

// A class's built-in self test as a test case: it runs to its end, makes the
// expected number of records and every record passes. A table of them is
// instantiated with
//   INSTANTIATE_TEST_SUITE_P(<prefix>, SelfTests, ::testing::Values(...), SelfTestCaseName);
// a single one is run with ExpectSelfTestPasses.

#include "sorrel/UnitTestRecorder.h"

#include <gtest/gtest.h>

#include <string>

namespace Sorrel {

struct SelfTestCase {
  const char* name;
  bool (*run)(UnitTestRecorder&);
  int records;
};

inline void ExpectSelfTestPasses(const SelfTestCase& c) {
  UnitTestRecorder recorder;
  EXPECT_TRUE(c.run(recorder));
  EXPECT_EQ(recorder.GetTestCount(), c.records);
  EXPECT_EQ(recorder.GetFailureCount(), 0);
}

inline std::string SelfTestCaseName(const ::testing::TestParamInfo<SelfTestCase>& info) { return info.param.name; }

class SelfTests : public ::testing::TestWithParam<SelfTestCase> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SelfTests);

TEST_P(SelfTests, RecordAndPass) { ExpectSelfTestPasses(GetParam()); }

}  // namespace Sorrel
