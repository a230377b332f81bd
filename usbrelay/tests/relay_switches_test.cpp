#include <gtest/gtest.h>

#include "relay_switches.h"

namespace tarnwick {
namespace {

struct SwitchCase {
  std::vector<std::string> arguments;
  bool s, f, r, v;
};

TEST(RelaySwitches, EachArgumentNamesOneSwitchByItsFirstLetter) {
  const SwitchCase cases[] = {
      {{}, false, false, false, false},
      {{"-s"}, true, false, false, false},
      {{"/s"}, true, false, false, false},
      {{"s"}, true, false, false, false},
      {{"-simulate"}, true, false, false, false},
      {{"-sv"}, true, false, false, false},
      {{"vv"}, false, false, false, true},
      {{"/x"}, false, false, false, false},
      {{"-S", "-V", "F"}, false, false, false, false},
      {{"--v"}, false, false, false, false},
      {{"-", "/", ""}, false, false, false, false},
      {{"-f", "/r", "v", "-s"}, true, true, true, true},
  };
  for (const SwitchCase& c : cases) {
    RelaySwitches got = ParseSwitches(c.arguments);
    std::string where = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(got.s, c.s) << where;
    EXPECT_EQ(got.f, c.f) << where;
    EXPECT_EQ(got.r, c.r) << where;
    EXPECT_EQ(got.v, c.v) << where;
  }
}

}  // namespace
}  // namespace tarnwick
