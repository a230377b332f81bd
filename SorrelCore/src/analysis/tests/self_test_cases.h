#pragma once

// A table of the built-in self tests a class offers: each row runs one into
// a fresh recorder and expects it to pass with its number of records.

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

}  // namespace Sorrel
