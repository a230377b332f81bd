#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphs/stale_areas.h"

namespace tavik::graphs {
namespace {

std::vector<QRect> Listed(const StaleAreas& areas) { return {areas.Rects().begin(), areas.Rects().end()}; }

TEST(StaleAreas, KeepsFewRectanglesThatCoverAllAdded) {
  struct Case {
    const char* what;
    std::vector<QRect> added;
    std::vector<QRect> kept;
  } cases[] = {
      {"empty ones are ignored", {QRect(), QRect(5, 5, 0, 3)}, {}},
      {"inside a kept one", {QRect(0, 0, 500, 200), QRect(10, 10, 32, 32)}, {QRect(0, 0, 500, 200)}},
      {"a new column beside the drawn one", {QRect(100, 0, 1, 200), QRect(99, 0, 2, 200)}, {QRect(99, 0, 2, 200)}},
      {"two sprites far apart", {QRect(10, 10, 32, 32), QRect(400, 150, 32, 32)},
       {QRect(10, 10, 32, 32), QRect(400, 150, 32, 32)}},
      {"covering the kept ones", {QRect(10, 10, 32, 32), QRect(400, 150, 32, 32), QRect(0, 0, 500, 200)},
       {QRect(0, 0, 500, 200)}},
  };
  for (const Case& c : cases) {
    StaleAreas areas;
    for (const QRect& r : c.added) areas.Add(r);
    EXPECT_EQ(Listed(areas), c.kept) << c.what;
  }
}

TEST(StaleAreas, RandomRectanglesStayCoveredAndTheListBounded) {
  std::mt19937 random(5);
  for (int round = 0; round < 50; ++round) {
    StaleAreas areas;
    std::vector<QRect> added;
    for (int i = 0; i < 40; ++i) {
      QRect r(int(random() % 500), int(random() % 200), 1 + int(random() % 40), 1 + int(random() % 40));
      added.push_back(r);
      areas.Add(r);
      ASSERT_LE(areas.Rects().size(), 16u);
    }
    for (const QRect& r : added) {
      bool covered = false;
      for (const QRect& kept : areas.Rects()) covered |= kept.contains(r);
      ASSERT_TRUE(covered) << "round " << round;
    }
    areas.Clear();
    EXPECT_TRUE(areas.Empty());
  }
}

}  // namespace
}  // namespace tavik::graphs
