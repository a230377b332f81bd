/*
 * Checks how persistence densities become palette indices and how the frame rate is measured.
 * Packed 32-bit words go through LoadCells into an indexed image that Cell reads back, while the
 * scale builders fill density tables straight from a named scheme, a percent window and a
 * background. The rate test installs a settable clock, so elapsed time depends on the test alone.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "graphs/color_schema.h"
#include "graphs/frame_update_rate.h"
#include "graphs/lux_bitmap.h"
#include "win/clock.h"

namespace tavik::graphs {
namespace {

// The index of a cell counted from the bottom of a column.
int Cell(const TLuxBitmap& bitmap, int column, int fromBottom) {
  return bitmap.Image().constScanLine(kLuxRows - 1 - fromBottom)[column];
}

TEST(LuxBitmap, EightBitCellsMostSignificantByteFirst) {
  TLuxBitmap bitmap;
  std::vector<int32_t> words(kLuxWords, 0);
  // The word unpacks to densities 255, 128, 64 and 0 going up column 0; the empty cell must give
  // index 10.
  words[0] = int32_t(0xFF804000u);
  bitmap.LoadCells(1, words);
  const auto& t8 = bitmap.T8(0);
  EXPECT_EQ(Cell(bitmap, 0, 0), t8[255]);
  EXPECT_EQ(Cell(bitmap, 0, 1), t8[128]);
  EXPECT_EQ(Cell(bitmap, 0, 2), t8[64]);
  EXPECT_EQ(Cell(bitmap, 0, 3), 10);
  EXPECT_EQ(t8[255], 132);
}

TEST(LuxBitmap, SixteenBitCellsWithTheVariantTable) {
  TLuxBitmap bitmap;
  std::vector<int32_t> words(kLuxWords, 0);
  words[0] = int32_t(0x012000F0u);  // cell 0 = $0120, cell 1 = $00F0
  bitmap.LoadCells(0x12, words);
  EXPECT_EQ(Cell(bitmap, 0, 0), 0x20);
  EXPECT_EQ(Cell(bitmap, 0, 1), 10);
}

TEST(ColorSchema, SchemeExamples) {
  struct Case {
    const char* scheme;
    int min, max;
    uint32_t background;
    // With 20..80 the window ends at densities 51 and 204, since 255 * 20 / 100 = 51 and 255 * 80
    // / 100 = 204. From 204 on the plain scheme holds index 132, while the blanked one returns to
    // 10.
    std::vector<std::pair<int, int>> densityToIndex;
  } cases[] = {
      {"Temperature", 0, 100, 0, {{0, 10}, {1, 12}, {255, 132}}},
      {"Temperature", 0, 100, 0xFFFFFF, {{0, 11}, {1, 12}, {255, 132}}},
      {"Temperature", 20, 80, 0, {{0, 10}, {51, 10}, {52, 12}, {204, 132}, {205, 132}, {255, 132}}},
      {"Blanked Temperature", 20, 80, 0, {{51, 10}, {52, 12}, {203, 132}, {204, 10}, {255, 10}}},
      {"Spectral", 0, 100, 0, {{0, 10}, {1, 152}, {255, 32}}},
      {"Gray", 0, 100, 0, {{1, 165}, {255, 238}}},
      {"Binary Cyan", 0, 100, 0, {{0, 10}, {1, 239}, {128, 239}, {255, 239}}},
  };
  for (const Case& c : cases) {
    TColorSchema schema;
    schema.SetName(c.scheme);
    schema.SetMaximum(c.max);
    schema.SetMinimum(c.min);
    std::array<uint8_t, 256> table{};
    schema.BuildScale(c.background, table, 255);
    for (auto [density, index] : c.densityToIndex)
      EXPECT_EQ(table[density], index) << c.scheme << " " << c.min << ".." << c.max << " density " << density;
  }
}

TEST(ColorSchema, RisingScaleRunsThroughEveryStepInOrder) {
  TColorSchema schema;
  std::array<uint8_t, 256> table{};
  schema.BuildScale(0, table, 255);
  // Starts at 2 because density 0 is the empty entry and not a step of the scale.
  for (int v = 2; v < 256; ++v) EXPECT_GE(table[v], table[v - 1]);
}

TEST(ColorSchema, UnknownNameLeavesTheTable) {
  TColorSchema schema;
  schema.SetName("Plasma");
  std::array<uint8_t, 100> bar;
  bar.fill(77);
  schema.BuildFullScale(0, bar, 99);
  EXPECT_EQ(bar[50], 77);
  EXPECT_EQ(TColorSchema::ItemsText(), "Temperature,Spectral,Gray,Binary Cyan");
}

TEST(ColorSchema, BoundsPushEachOther) {
  TColorSchema a;
  a.SetMaximum(99);
  // The minimum stops at 99 and must stay below the maximum, so it pushes that from 99 to 100.
  a.SetMinimum(100);
  EXPECT_EQ(a.MinPercent(), 99);
  EXPECT_EQ(a.MaxPercent(), 100);
  TColorSchema b;
  b.SetMaximum(0);
  EXPECT_EQ(b.MaxPercent(), 1);
  EXPECT_EQ(b.MinPercent(), 0);
}

class StepClock : public win::Clock {
 public:
  uint64_t Milliseconds() override { return now; }
  void SleepMilliseconds(win::DWORD ms) override { now += ms; }
  uint64_t now = 5000;
};

TEST(FrameUpdateRate, HundredFrameMeasurementsOnTheReplaceableClock) {
  StepClock clock;
  win::SetClock(&clock);
  TLuxFrameUpdateRate rate;
  rate.SetFormat(1);
  EXPECT_EQ(rate.RateText(), "---");
  // It takes 100 ticks to start the measurement and 100 more to finish it, so 199 leave it one
  // frame short.
  for (int i = 0; i < 199; ++i) {
    clock.now += 10;
    rate.Tick();
  }
  EXPECT_EQ(rate.RateText(), "---");  // the 100th tick only started the clock
  clock.now += 10;
  rate.Tick();
  EXPECT_EQ(rate.RateText(), "100");  // 100 frames in 1000 ms
  // 100 frames at 4 ms take 400 ms, which makes 250 per second.
  for (int i = 0; i < 100; ++i) {
    clock.now += 4;
    rate.Tick();
  }
  EXPECT_EQ(rate.RateText(), "250");
  rate.SetFormat(0x11);  // still 8-bit cells
  EXPECT_EQ(rate.RateText(), "250");
  rate.SetFormat(2);
  EXPECT_EQ(rate.RateText(), "---");
  // The clock is a local object installed by pointer, so it is detached before it goes out of
  // scope.
  win::SetClock(nullptr);
}

}  // namespace
}  // namespace tavik::graphs
