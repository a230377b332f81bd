#include <gtest/gtest.h>

#include "readout/readout_layout.h"

namespace tavik {
namespace {

TEST(PlacePartTest, AlignTextsValuesAndLimits) {
  struct Case {
    PartLayout layout;
    ui::Align align;
    int32_t depth;
    bool partVisible, otherVisible;
  };
  const Case cases[] = {
      {{"Client", 100, false}, ui::Align::Client, 0, true, false},
      {{"none", 100, false}, ui::Align::None, 0, false, true},
      {{"Top", 500, true}, ui::Align::Top, 300, true, true},     // pixels at most the height
      {{"Top", 150, false}, ui::Align::Top, 300, true, true},    // percent at most 100
      {{"Bottom", 25, false}, ui::Align::Bottom, 75, true, true},
      {{"Bottom", -5, true}, ui::Align::Bottom, 0, true, true},  // negative counts as 0
      {{"Left", 40, true}, ui::Align::Left, 40, true, true},
      {{"RIGHT", 50, false}, ui::Align::Right, 100, true, true},  // of the width 200
  };
  for (const Case& c : cases) {
    std::optional<PartPlacement> placement = PlacePart(c.layout, 200, 300);
    ASSERT_TRUE(placement) << c.layout.align;
    EXPECT_EQ(placement->align, c.align) << c.layout.align;
    EXPECT_EQ(placement->depth, c.depth) << c.layout.align << " " << c.layout.value;
    EXPECT_EQ(placement->partVisible, c.partVisible) << c.layout.align;
    EXPECT_EQ(placement->otherVisible, c.otherVisible) << c.layout.align;
  }
  EXPECT_FALSE(PlacePart({"Middle", 50, false}, 200, 300));
}

TEST(LabelOriginTest, NamedCornerAtItsOffsets) {
  struct Case {
    const char* corner;
    int x, y;
  };
  // A 40x18 label in a 200x100 area, offsets 5 and 10.
  const Case cases[] = {
      {"TopLeft", 5, 10}, {"TopRight", 155, 10}, {"BottomLeft", 5, 72}, {"BottomRight", 155, 72},
      {"Centre", 5, 10},  // any other corner is top left
  };
  for (const Case& c : cases) {
    QPoint origin = LabelOrigin(CornerFromText(c.corner), 5, 10, 200, 100, 40, 18);
    EXPECT_EQ(origin, QPoint(c.x, c.y)) << c.corner;
  }
  EXPECT_EQ(CornerToText(CornerFromText(" bottomright ")), "BottomRight");
}

}  // namespace
}  // namespace tavik
