#include <gtest/gtest.h>

#include "color_fixture.h"

namespace tavik::graphs {
namespace {

using testing::ColorFixture;

TEST(ColorLabelsTest, AxisBarAndFrameLabels) {
  ColorFixture f(400, 300);
  f.header = {{"XNum", "1000"},  {"XScale", "1000"},   {"XStart", "0"},   {"XUnit", "Hz"},
              {"YScale", "20k"}, {"YStart", "-10k"},   {"YUnit", "Hz"},   {"ZNum", "100"},
              {"ZUnit", "fr"},   {"XLeftLabel", "Start"}};
  f.graph->Open();
  EXPECT_EQ(f.graph->LabelText("LabelXL"), "Start: 0 Hz");
  EXPECT_EQ(f.graph->LabelText("LabelXR"), "1 kHz");
  EXPECT_EQ(f.graph->LabelText("LabelYB"), "-10");
  EXPECT_EQ(f.graph->LabelText("LabelYBU"), "kHz");
  EXPECT_EQ(f.graph->LabelText("LabelYT"), "10");
  EXPECT_EQ(f.graph->LabelText("LabelYTU"), "kHz");
  EXPECT_EQ(f.graph->LabelText("LabelZB"), "0");
  EXPECT_EQ(f.graph->LabelText("LabelZT"), "-299");
  EXPECT_EQ(f.graph->LabelText("LabelZTU"), "fr");
  f.graph->SetMenuValue("ZGap", "3");
  f.graph->SetMenuValue("Scale:ZStart", "-5");
  EXPECT_EQ(f.graph->LabelText("LabelZB"), "-5");
  EXPECT_EQ(f.graph->LabelText("LabelZT"), "-104") << "the newest frame of the top row";
}

TEST(ColorLabelsTest, BarRunsFromTheLowestStepAtTheBottom) {
  ColorFixture f(400, 300);
  f.Header(100, 10);
  const QImage& bar = f.graph->BarBitmap();
  ASSERT_GT(bar.height(), 50);
  EXPECT_EQ(bar.pixelIndex(3, bar.height() - 1), 11);
  EXPECT_EQ(bar.pixelIndex(3, 0), 110);
  for (int y = 1; y < bar.height(); ++y) EXPECT_LE(bar.pixelIndex(0, y), bar.pixelIndex(0, y - 1));
}

TEST(ColorLabelsTest, EmptyGraphEmptiesTheLabels) {
  ColorFixture f(400, 300);
  f.Header(100, 10);
  f.header.clear();
  f.graph->Open();
  for (const char* name : {"LabelXL", "LabelXR", "LabelYB", "LabelYT", "LabelZB", "LabelZT"})
    EXPECT_EQ(f.graph->LabelText(name), "") << name;
  EXPECT_EQ(f.graph->BarBitmap().pixelIndex(3, 3), 10);
}

}  // namespace
}  // namespace tavik::graphs
