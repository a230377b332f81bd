#include <gtest/gtest.h>

#include <QFontMetrics>

#include <algorithm>

#include "color_fixture.h"
#include "graphs/graph_panels.h"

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

// The side labels are one line of their font high and stand kLabelStep
// apart: the fixed (right-justified) ones too, which no caption sizes.
TEST(ColorLabelsTest, SideLabelsAreOneLineOfTheirFontHigh) {
  ColorFixture f(400, 300);
  f.Header(100, 10);
  for (const char* name : {"LabelZT", "LabelZTU", "LabelZB", "LabelZBU", "LabelYT", "LabelYTU", "LabelYB",
                           "LabelYBU"}) {
    const ui::TLabel* label = f.graph->Label(name);
    EXPECT_EQ(label->Height(), QFontMetrics(ui::ToQFont(label->Font())).height()) << name;
  }
  EXPECT_EQ(f.graph->Label("LabelZTU")->Top() - f.graph->Label("LabelZT")->Top(), kLabelStep);
  EXPECT_EQ(f.graph->Label("LabelZBU")->Top() - f.graph->Label("LabelZB")->Top(), kLabelStep);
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

// The colour bar stays inside its own area, between the bar's top and bottom
// labels, at every height: a short graph hides it instead of leaving it at
// a size of its own over the labels; a graph tall again shows it.
TEST(ColorLabelsTest, ColourBarKeepsInsideItsAreaOrHides) {
  ColorFixture f(400, 300);
  f.Header(100, 10);
  f.graph->show();
  TTavikColor& g = *f.graph;
  ui::TPaintBox* bar = g.PaintBoxColorBar();
  auto area = [&] {
    QWidget* panel = bar->parentWidget();
    const int top = g.Label("LabelYTU")->y() + g.Label("LabelYTU")->height();
    return QRect(0, top, panel->width(), g.Label("LabelYB")->y() - top);
  };
  // The bar's panel shows from 70 rows between the Z labels on and the bar
  // from 10 rows between its own labels on: with labels h high (one line),
  // graphs of 160 + 2 h and 128 + 4 h pixels. With labels taller than 16
  // pixels the panel shows before the bar has room.
  const int h = LineHeight(*g.Label("LabelYT"));
  const int panelFrom = 160 + 2 * h, barFrom = std::max(panelFrom, 128 + 4 * h);
  struct Case {
    int height;  // of the whole graph
    bool shown;
  } cases[] = {{362, true},           {barFrom - 1, false}, {panelFrom - 1, false}, {barFrom, true},
               {(panelFrom + barFrom) / 2, barFrom == panelFrom}, {362, true}, {barFrom + 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    g.SetBounds(0, 0, 464, c.height);
    EXPECT_EQ(bar->isVisibleTo(&g), c.shown);
    if (!bar->isVisibleTo(&g)) continue;
    EXPECT_TRUE(area().contains(bar->geometry())) << bar->geometry().y() << "+" << bar->height();
    EXPECT_EQ(g.BarBitmap().height(), bar->height());
  }
  // A graph made short from the start never shows the bar at its own size.
  ColorFixture shortGraph(400, barFrom - 1 - (2 + 45 + 15));
  shortGraph.Header(100, 10);
  shortGraph.graph->show();
  EXPECT_FALSE(shortGraph.graph->PaintBoxColorBar()->isVisibleTo(shortGraph.graph.get()));
}

}  // namespace
}  // namespace tavik::graphs
