#include <gtest/gtest.h>

#include "widgets/app_palette.h"

namespace tavik::ui {
namespace {

struct Expected {
  int index;
  int r, g, b;
};

TEST(CreateAppPalette, CheckValuesOfTheRamps) {
  const Expected kRows[] = {
      {12, 0, 0, 101},   {31, 0, 0, 194},   {32, 0, 0, 200},    {57, 0, 200, 200},  {82, 0, 200, 0},
      {107, 200, 200, 0}, {132, 200, 0, 0}, {133, 194, 0, 0},   {152, 101, 0, 0},   {165, 113, 113, 113},
      {238, 222, 222, 222},
  };
  LogicalPalette palette = CreateAppPalette();
  for (const Expected& row : kRows) {
    const PaletteEntry& e = palette.entries[row.index];
    EXPECT_EQ((std::array<int, 3>{e.red, e.green, e.blue}), (std::array<int, 3>{row.r, row.g, row.b}))
        << "entry " << row.index;
  }
}

TEST(CreateAppPalette, FixedEntriesAndFlags) {
  const Expected kRows[] = {
      {0, 0, 0, 0},         {1, 128, 0, 0},       {7, 192, 192, 192},   {8, 192, 220, 192},
      {9, 166, 202, 240},   {10, 0, 0, 1},        {11, 255, 255, 254},  {153, 8, 200, 96},
      {164, 96, 200, 8},    {239, 0, 224, 224},   {240, 128, 128, 255}, {241, 224, 128, 128},
      {242, 128, 255, 128}, {243, 0, 0, 0},       {245, 0, 0, 0},       {246, 255, 251, 240},
      {247, 160, 160, 164}, {249, 255, 0, 0},     {255, 255, 255, 255},
  };
  LogicalPalette palette = CreateAppPalette();
  EXPECT_EQ(palette.version, 0x300);
  for (const Expected& row : kRows) {
    const PaletteEntry& e = palette.entries[row.index];
    EXPECT_EQ((std::array<int, 3>{e.red, e.green, e.blue}), (std::array<int, 3>{row.r, row.g, row.b}))
        << "entry " << row.index;
  }
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(palette.entries[i].flags, (i >= 10 && i <= 245) ? PC_NOCOLLAPSE : 0) << "entry " << i;
}

TEST(CreateAppPalette, ColourScaleStepsByEight) {
  LogicalPalette palette = CreateAppPalette();
  // Each step of the scale changes exactly one channel by 8, except at the
  // four corners where the ramp turns (192 -> 200 and the start of a fall).
  int changedByEight = 0;
  for (int i = 33; i <= 132; ++i) {
    const PaletteEntry& a = palette.entries[i - 1];
    const PaletteEntry& b = palette.entries[i];
    int dr = std::abs(a.red - b.red), dg = std::abs(a.green - b.green), db = std::abs(a.blue - b.blue);
    if (dr + dg + db == 8 && (dr == 8 || dg == 8 || db == 8)) ++changedByEight;
  }
  EXPECT_GE(changedByEight, 95);
  QList<QRgb> table = palette.ColorTable();
  ASSERT_EQ(table.size(), 256);
  EXPECT_EQ(table[57], qRgb(0, 200, 200));
}

}  // namespace
}  // namespace tavik::ui
