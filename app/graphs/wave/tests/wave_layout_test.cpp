/*
 * Checks how the plot, its labels and the persistence picture respond to the size of the panel.
 * The layout tests open a graph, resize it with SetBounds and compare the plot width, the label
 * texts and the requested columns. The persistence test sizes the plot to exactly one pixel per
 * cell, so each packed cell can be looked up as a single output pixel.
 */
#include <gtest/gtest.h>

#include <vector>

#include "wave_fixture.h"
#include "widgets/app_palette.h"

namespace tavik::graphs {
namespace {

using testing::WaveFixture;

TEST(WaveLayout, PlotFollowsThePanelUpToTheBufferWidth) {
  WaveFixture f(300);
  f.Spectrum(1000);
  f.graph->Open();
  std::vector<int> reasons;
  // Installed after Open, so the list holds just the draws caused by resizing.
  f.graph->OnDraw = [&](TTavikWave& g, bool, bool, ui::TCanvas&, std::span<const int32_t>) {
    reasons.push_back(g.GetReason());
  };
  EXPECT_FALSE(f.graph->Label("LabelMarkerTitle2")->Visible());  // marker panel below 454
  EXPECT_TRUE(f.graph->Label("LabelMarkerTitle")->Visible());
  f.graph->SetBounds(0, 0, 700, 250);
  EXPECT_EQ(f.graph->PlotWidth(), 700 - 64);
  EXPECT_EQ(f.graph->OutputBitmap().width(), 700 - 64);
  EXPECT_EQ(reasons, std::vector<int>{REASON_RESIZE});
  EXPECT_TRUE(f.graph->Label("LabelMarkerTitle2")->Visible());
  f.graph->SetBounds(0, 0, 3000, 250);
  EXPECT_EQ(f.graph->PlotWidth(), kMaxPlotColumns);
  EXPECT_EQ(f.graph->OutputBitmap().width(), kMaxPlotColumns);
  // There is one entry more than there are columns: the last closes the final column and equals
  // the number of points, 1000.
  EXPECT_EQ(f.graph->Points().size(), size_t(kMaxPlotColumns) + 1);
  EXPECT_EQ(f.graph->Points().back(), 1000);
  EXPECT_EQ(f.fetches.back().p1, kMaxPlotColumns - 1);
}

TEST(WaveLayout, NarrowPlotsDropTheLabelPrefixes) {
  WaveFixture f(400);
  f.Spectrum(1000);
  f.header1["XLeftLabel"] = "Start";
  f.header1["XRightLabel"] = "Stop";
  f.graph->Open();
  EXPECT_EQ(f.graph->LabelText("LabelXL"), "Start: 0 Hz");
  // This leaves a plot 40 columns wide, where the labels keep their values and lose the prefixes.
  f.graph->SetBounds(0, 0, 64 + 40, 250);
  EXPECT_EQ(f.graph->LabelText("LabelXL"), "0 Hz");
  EXPECT_EQ(f.graph->LabelText("LabelXR"), "1 kHz");
}

// 8-bit cells: the density of a cell given by column and row from the bottom.
void PutCell(std::span<int32_t> words, int column, int fromBottom, uint32_t density) {
  // Cells run up one column and then on to the next, four to a word with the first in the top
  // byte. Row 1 of column 0 gives k = 1, hence word 0 and shift 16.
  size_t k = size_t(column) * kLuxRows + fromBottom;
  uint32_t word = uint32_t(words[k / 4]);
  int shift = 24 - 8 * int(k % 4);
  // The old byte is cleared first and its three neighbours stay; density must not exceed 255 or it
  // would spill into them.
  word = (word & ~(0xFFu << shift)) | (density << shift);
  words[k / 4] = int32_t(word);
}

TEST(WavePersistence, PictureBehindTheTracesWithTheGridInEmptyCells) {
  WaveFixture f(kLuxColumns, kLuxRows);
  f.Spectrum(1000);
  int pictures = 0;
  f.graph->OnGetLuxBitmap = [&](TTavikWave&, std::span<int32_t> words, int& ret) {
    // Clearing on each call makes the two cells set next the only filled ones.
    std::fill(words.begin(), words.end(), 0);
    PutCell(words, 3, 0, 255);
    PutCell(words, 251, 101, 1);
    ret = 1;
    ++pictures;
  };
  f.graph->SetMenuValue("Lux", "On");
  // The last term is 40 where the fixture uses 15, because the trigger area is taller with
  // persistence on.
  f.graph->SetBounds(0, 0, kLuxColumns + 64, kLuxRows + 2 + 30 + 40);
  ASSERT_EQ(f.graph->PlotWidth(), kLuxColumns);
  ASSERT_EQ(f.graph->PlotHeight(), kLuxRows);
  // Both traces are off so that they cannot cover the pixels compared below.
  f.graph->SetMenuValue("Trace1", "Off");
  f.graph->SetMenuValue("Trace2", "Off");
  f.graph->SetMenuValue("Trace1:Bitmap", "On");
  f.graph->Open();
  QList<QRgb> palette = ui::CreateAppPalette().ColorTable();
  const QImage& out = f.graph->OutputBitmap();
  EXPECT_EQ(out.pixel(3, kLuxRows - 1), palette[132]);  // full density at the bottom
  // Density 1 takes the lowest scale colour, index 12; image rows count from the top, hence the
  // mirrored y.
  EXPECT_EQ(out.pixel(251, kLuxRows - 1 - 101), palette[12]);
  EXPECT_EQ(out.pixel(kLuxColumns - 1, 50) & 0xFFFFFF, 0x808080u);  // border shows through
  EXPECT_EQ(out.pixel(0, 50) & 0xFFFFFF, 0x008080u);    // and the zero line at X = 0
  EXPECT_EQ(out.pixel(252, 99) & 0xFFFFFF, 0u);         // background shows through
  EXPECT_GT(pictures, 0);
  // The counter is compared with its value at this point, as the draws made so far may already
  // have moved it.
  uint32_t frames = f.graph->FrameRate().Frames();
  f.graph->Draw(true);
  EXPECT_EQ(f.graph->FrameRate().Frames(), frames);     // full draws do not count
  f.graph->Monitor(true);
  EXPECT_EQ(f.graph->FrameRate().Frames(), frames + 1);  // block-style draws do
}

}  // namespace
}  // namespace tavik::graphs
