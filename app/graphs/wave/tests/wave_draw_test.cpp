/*
 * Checks which columns the graph requests for each kind of draw, and which pixels it paints. The
 * fixture records the requests, so most tests change a header entry or a menu value, clear the
 * record, trigger a draw and compare the column ranges. The remaining tests read colours back from
 * the output image or the trigger image. Plot widths are chosen to divide evenly, which keeps the
 * expected columns easy to work out.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "wave_fixture.h"
#include "widgets/app_palette.h"

namespace tavik::graphs {
namespace {

using testing::FetchRecord;
using testing::WaveFixture;

// Keeps the order of the requests, so comparisons cover sequence as well as ranges.
std::vector<std::pair<int, int>> Ranges(const std::vector<FetchRecord>& fetches, int trace = 1) {
  std::vector<std::pair<int, int>> ranges;
  for (const FetchRecord& r : fetches)
    if (r.trace == trace) ranges.emplace_back(r.p0, r.p1);
  return ranges;
}

TEST(WaveDraw, PartialUpdatesWaitForCompleteColumns) {
  WaveFixture f(500);
  // 1000 points on 500 columns put two indices in each, so column c is complete once index 2c + 1
  // has arrived. Position 9 therefore adds columns 2 to 4, carrying on after column 1 because -1
  // did not reset the progress.
  f.Spectrum(1000);
  f.header1["PartialUpdate"] = "On";
  f.graph->Open();
  ASSERT_EQ(f.graph->PlotWidth(), 500);
  struct Step {
    const char* position;
    std::vector<std::pair<int, int>> fetched;
  } steps[] = {
      {"1", {{0, 0}}},  // indices 0 and 1 complete column 0
      {"2", {}},        // column 1 still lacks index 3
      {"3", {{1, 1}}},
      {"-1", {}},       // nothing new; the last position stays
      {"9", {{2, 4}}},
  };
  for (const Step& s : steps) {
    f.header1["UpdatePosition"] = s.position;
    f.fetches.clear();
    f.graph->Monitor(true);
    EXPECT_EQ(Ranges(f.fetches), s.fetched) << "UpdatePosition " << s.position;
    for (const FetchRecord& r : f.fetches) EXPECT_EQ(r.reason, REASON_MONITOR);
  }
}

TEST(WaveDraw, MultiFrameUpdatesDrawTheNewFrames) {
  WaveFixture f(400);
  f.Spectrum(100);
  f.header1["MultiFrames"] = "4";
  f.header1["MultiAddr"] = "1";
  f.graph->Open();
  const auto& frames = f.graph->Frames();
  ASSERT_EQ(frames.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(frames[i].firstColumn, 100 * i);
    EXPECT_EQ(frames[i].lastColumn, 100 * i + 99);
  }
  f.graph->Release();
  f.graph->Roll(false);  // nothing drawn before: from frame 0 to frame 1
  // The record still holds the requests made by Open, so just the last one is compared.
  EXPECT_EQ(Ranges(f.fetches).back(), (std::pair<int, int>{0, 199}));
  // Frame 1 was drawn last, so address 3 brings in frames 2 and 3, which are columns 200 to 399.
  f.header1["MultiAddr"] = "3";
  f.fetches.clear();
  f.graph->Roll(false);
  EXPECT_EQ(Ranges(f.fetches), (std::vector<std::pair<int, int>>{{200, 399}}));
  EXPECT_EQ(f.fetches[0].reason, REASON_ROLL);
  // The address drops from 3 to 0, so the sequence has wrapped round and frame 0 alone is new.
  f.header1["MultiAddr"] = "0";
  f.fetches.clear();
  f.graph->BlockDraw(true);
  EXPECT_EQ(Ranges(f.fetches), (std::vector<std::pair<int, int>>{{0, 99}}));
  EXPECT_EQ(f.fetches[0].reason, REASON_BLOCK);
  EXPECT_EQ(f.fetches[0].z, -0);
}

TEST(WaveDraw, TraceOrderAndUnits) {
  WaveFixture f(200);
  f.Spectrum(200);
  f.graph->Open();
  f.graph->Open2();
  f.fetches.clear();
  f.graph->Draw(true);
  // Traces are fetched in the order they are painted, so the later request is the one in front.
  ASSERT_EQ(f.fetches.size(), 2u);
  EXPECT_EQ(f.fetches[0].trace, 2);  // behind trace 1
  EXPECT_EQ(f.fetches[1].trace, 1);
  f.graph->SetMenuValue("Trace:Front", "2");
  f.fetches.clear();
  f.graph->Draw(true);
  ASSERT_EQ(f.fetches.size(), 2u);
  EXPECT_EQ(f.fetches[0].trace, 1);
  EXPECT_EQ(f.fetches[1].trace, 2);
  // Trace 1 stays in dB; once the units differ, trace 2 is no longer requested at all.
  f.header2["YUnit"] = "V";
  f.graph->Change2();
  f.fetches.clear();
  f.graph->Draw(true);
  ASSERT_EQ(f.fetches.size(), 1u);
  EXPECT_EQ(f.fetches[0].trace, 1);
}

TEST(WaveDraw, CompressionSetsTheMinMaxArgument) {
  WaveFixture f(100);
  f.Spectrum(1000);
  f.graph->Open();
  f.graph->SetMenuValue("Trace1:Compression", "Sample");
  EXPECT_EQ(f.fetches.back().minMax, 0);
  f.graph->SetMenuValue("Trace1:Compression", "Max");
  // The menu change redraws by itself, so the newest request already carries the new mode.
  EXPECT_EQ(f.fetches.back().minMax, -1);
  // The count matches the 100 plot columns, not the 1000 data points.
  EXPECT_EQ(f.fetches.back().pointNum, 100);
}

TEST(WaveDraw, InvalidFetchDrawsNoTraceButKeepsTheGrid) {
  WaveFixture f(100, 100);
  f.Spectrum(100);
  // Starts as true so that the false checked below has to come from OnDraw.
  bool valid = true;
  f.graph->OnDraw = [&](TTavikWave&, bool v1, bool, ui::TCanvas&, std::span<const int32_t>) { valid = v1; };
  f.graph->OnGetPointsWithMask = nullptr;
  f.graph->Open();
  EXPECT_FALSE(valid);
  const QImage& out = f.graph->OutputBitmap();
  std::set<QRgb> colours;
  // The alpha byte is masked off so that colours compare as plain RGB.
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) colours.insert(out.pixel(x, y) & 0xFFFFFF);
  EXPECT_EQ(colours.count(0xFFFF00), 0u);  // no yellow trace
  EXPECT_EQ(colours.count(0x808080), 1u);  // grey grid
  EXPECT_EQ(colours.count(0x008080), 1u);  // teal zero line
}

TEST(WaveDraw, RedrawAreaFetchesTheColumnsOfTheIndices) {
  WaveFixture f(250);
  f.Spectrum(1000);
  f.graph->Open();
  f.fetches.clear();
  // 1000 points on 250 columns make four per column, so 100 / 4 = 25 and 199 / 4 = 49.
  f.graph->RedrawArea(100, 199);
  EXPECT_EQ(Ranges(f.fetches), (std::vector<std::pair<int, int>>{{25, 49}}));
}

TEST(WaveDraw, ColourBarOnlyWithPersistenceAndRoom) {
  WaveFixture f(400);
  f.Spectrum(100);
  f.graph->Open();
  f.graph->SetMenuValue("Lux", "On");
  f.graph->SetBounds(0, 0, 464, 300);  // relayout with the taller trigger area
  // The reference is kept across the later draw, which must therefore repaint this same image.
  const QImage& bar = f.graph->TriggerBitmap();
  ASSERT_GT(bar.height(), 18);
  int x0 = f.graph->PaintBoxTrigger()->Width() - 155;
  QList<QRgb> palette = ui::CreateAppPalette().ColorTable();
  EXPECT_EQ(bar.pixel(x0, 10), palette[10]);       // the empty colour first
  EXPECT_EQ(bar.pixel(x0 + 1, 10), palette[12]);   // then the scale upwards
  // In integer arithmetic 121 * 98 / 99 is 119, so the last pixel has index 131, one short of the
  // top colour 132.
  EXPECT_EQ(bar.pixel(x0 + 99, 10), palette[12 + 121 * 98 / 99]);  // 99 steps over 121 colours
  f.graph->SetMenuValue("Lux", "Off");
  f.graph->Draw(true);
  EXPECT_EQ(bar.pixel(x0 + 99, 10) & 0xFFFFFF, 0u);  // blank while persistence is off
}

}  // namespace
}  // namespace tavik::graphs

namespace tavik::graphs {
namespace {

TEST(WaveDraw, ZeroBandForAWideZeroSampleElseAZeroLine) {
  struct Case {
    const char* xNum;
    // X starts at -500 and spans 1000, which puts zero at column 250. With 10 points a sample is
    // 50 columns wide, so column 260 lies in the band and 320 beyond it; with 1000 points just the
    // line at 250 is left.
    int column;       // a column inside the zero sample, off the grid lines
    QRgb colour;
  } cases[] = {{"10", 260, 0x004040}, {"1000", 250, 0x008080}};
  for (const Case& c : cases) {
    WaveFixture f(500, 200);
    f.Spectrum(1000);
    f.header1["XNum"] = c.xNum;
    f.header1["XStart"] = "-500";
    // Trace 1 and the Y grid are off so that neither can colour the pixels read on row 10.
    f.graph->SetMenuValue("Trace1", "Off");
    f.graph->SetMenuValue("Grid:Y", "Off");
    f.graph->Open();
    EXPECT_EQ(f.graph->OutputBitmap().pixel(c.column, 10) & 0xFFFFFF, c.colour) << c.xNum;
    EXPECT_EQ(f.graph->OutputBitmap().pixel(c.column + 60, 10) & 0xFFFFFF, 0u) << c.xNum;
  }
}

}  // namespace
}  // namespace tavik::graphs
