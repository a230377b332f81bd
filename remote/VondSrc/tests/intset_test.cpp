#include "intset.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

using vond::IntSet;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct AddCase {
  const char* name;
  int32_t capacity;
  std::vector<std::pair<int32_t, int32_t>> ranges;  // added in order
  std::vector<bool> results;
  const char* printed;
};

TEST(IntSet, AddRangeTable) {
  const AddCase cases[] = {
      {"single range", 32, {{-499, -100}}, {true}, "-499:-100"},
      {"touching from above merges and compacts", 4, {{5, 5}, {7, 7}, {6, 6}}, {true, true, true}, "5:7"},
      {"ends are ordered", 4, {{10, 3}}, {true}, "3:10"},
      {"touching from below", 4, {{5, 9}, {1, 4}}, {true, true}, "1:9"},
      {"covering range replaces", 4, {{5, 9}, {1, 20}}, {true, true}, "1:20"},
      {"covered range changes nothing", 4, {{1, 20}, {5, 9}}, {true, true}, "1:20"},
      {"disjoint ranges keep insertion order", 4, {{5, 7}, {-3, -3}}, {true, true}, "5:7,-3"},
      {"full set refuses a new range", 2, {{1, 1}, {10, 10}, {20, 20}}, {true, true, false}, "1,10"},
      {"full set still merges", 2, {{1, 1}, {10, 10}, {11, 15}}, {true, true, true}, "1,10:15"},
      {"range at int32 maximum never merges", 4, {{kMax - 5, kMax}, {kMax - 8, kMax - 6}},
       {true, true}, "2147483642:2147483647,2147483639:2147483641"},
      {"range at int32 minimum never merges", 4, {{kMin, kMin + 2}, {kMin + 3, kMin + 3}},
       {true, true}, "-2147483648:-2147483646,-2147483645"},
      {"growth swallows several later slots", 4, {{1, 1}, {3, 3}, {5, 5}, {0, 6}},
       {true, true, true, true}, "0:6"},
  };
  for (const AddCase& c : cases) {
    IntSet set(c.capacity);
    for (std::size_t i = 0; i < c.ranges.size(); ++i) {
      EXPECT_EQ(set.AddRange(c.ranges[i].first, c.ranges[i].second), c.results[i])
          << c.name << " step " << i;
    }
    EXPECT_EQ(set.Print(), c.printed) << c.name;
    set.CheckInvariants();
  }
}

TEST(IntSet, CompactionFreesTheMergedSlot) {
  IntSet set(4);
  set.Add(5);
  set.Add(7);
  set.Add(6);
  ASSERT_EQ(set.UsedCount(), 1);
  EXPECT_EQ(set.Slot(0).low, 5);
  EXPECT_EQ(set.Slot(0).high, 7);
  // The freed slot takes a new range.
  EXPECT_TRUE(set.Add(100));
  EXPECT_EQ(set.UsedCount(), 2);
}

TEST(IntSet, ContainsTheEnabledErrorCodes) {
  IntSet set(32);
  set.AddRange(-499, -100);
  const std::pair<int32_t, bool> cases[] = {
      {-350, true}, {-100, true}, {-499, true}, {-99, false}, {-500, false}, {0, false}, {100, false}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(set.Contains(value), expected) << value;
}

TEST(IntSet, FullSetFailureChangesNothing) {
  IntSet set(2);
  set.AddRange(1, 2);
  set.AddRange(10, 12);
  EXPECT_FALSE(set.AddRange(20, 30));
  EXPECT_EQ(set.Print(), "1:2,10:12");
  EXPECT_FALSE(set.Contains(25));
}

// Membership agrees with a plain set of the added values, whatever the order.
TEST(IntSet, MembershipMatchesAReferenceSet) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> value(-60, 60);
  for (int round = 0; round < 200; ++round) {
    IntSet set(64);
    std::set<int32_t> reference;
    for (int i = 0; i < 12; ++i) {
      const int32_t a = value(random);
      const int32_t b = a + value(random) % 4;
      ASSERT_TRUE(set.AddRange(a, b));
      for (int32_t v = std::min(a, b); v <= std::max(a, b); ++v) reference.insert(v);
    }
    for (int32_t v = -70; v <= 70; ++v) ASSERT_EQ(set.Contains(v), reference.count(v) == 1) << v;
  }
}

TEST(IntSet, AssignCopiesAndClear) {
  IntSet source(4);
  source.AddRange(5, 7);
  source.Add(-3);
  IntSet target(32);
  target.AddRange(100, 200);
  target.Assign(source);
  EXPECT_EQ(target.Print(), "5:7,-3");
  EXPECT_FALSE(target.Contains(150));
  target.Clear();
  EXPECT_EQ(target.UsedCount(), 0);
  EXPECT_FALSE(target.Contains(0));
}

TEST(IntSetDeathTest, ProgrammingErrors) {
  EXPECT_EXIT(IntSet(0), testing::ExitedWithCode(1), "assert failed");
  IntSet big(4);
  IntSet small(2);
  EXPECT_EXIT(small.Assign(big), testing::ExitedWithCode(1), "assert failed");
}

}  // namespace
