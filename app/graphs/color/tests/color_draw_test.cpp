/*
 * Checks how a spectrogram graph maps frames to plot rows and how few rows it requests again after
 * a change. Each test builds a ColorFixture and calls Header, which fills the header table and
 * opens the graph; the graph then calls back into the fixture, which logs row requests in fetches
 * and supplies the values. Clearing that log just before a step makes the counts belong to that
 * step alone. Picture checks read palette indices: values 0 to 100 land on 11 to 110, and 10
 * stands for blank rows and separators. The newest frame sits on the bottom line.
 */
#include <gtest/gtest.h>

#include "color_fixture.h"
#include "graphs/reasons.h"

namespace tavik::graphs {
namespace {

using testing::ColorFixture;

TEST(ColorTransformTest, RowsOfTheZGap) {
  ColorFixture f(200, 100);
  f.Header(200, 100);
  f.graph->SetMenuValue("ZGap", "3");
  // Rows count from 0 at the bottom. Rows 0 to 32 take 99 of the 100 lines at three lines each, so
  // the one line left belongs to row 33.
  EXPECT_EQ(f.graph->TopRow(), 33);
  f.graph->SetMenuValue("Scale:ZScale", "2");
  std::string size;
  f.graph->GetMenuValue("Scale:ZSize", size);
  // 33 rows times 2 frames a row.
  EXPECT_EQ(size, "66");
  struct Case {
    int zStart, z, row;
  };
  f.graph->SetMenuValue("Scale:ZStart", "0");
  // Two frames share a row: 0 and -1 in row 0, -2 and -3 in row 1, -4 and -5 in row 2. Going back
  // from row 2 gives the newer of its pair, -4.
  EXPECT_EQ(f.graph->ZnToZp(-5), 2);
  EXPECT_EQ(f.graph->ZpToZn(2), -4);
  f.graph->SetMenuValue("Scale:ZStart", "-3");
  EXPECT_EQ(f.graph->ZnToZp(-3), 0);
  // The pairs stay counted from frame 0, not from ZStart: -3 ends one pair and -4 begins the next,
  // so one frame further is already a new row.
  EXPECT_EQ(f.graph->ZnToZp(-4), 1);
  // Frames far beyond the plot are held at the top row.
  EXPECT_EQ(f.graph->ZnToZpClip(-500), 33);
}

TEST(ColorDrawTest, FetchesOnlyWhatTheViewNeeds) {
  ColorFixture f(100, 40);
  f.Header(100, 100);
  // Open drew every row of the plot.
  ASSERT_EQ(f.fetches.size(), 40u);
  EXPECT_EQ(f.fetches.front().reason, REASON_OPEN);
  EXPECT_EQ(f.fetches.front().z, 0);
  EXPECT_EQ(f.fetches.back().z, -39);

  f.graph->Stop();
  f.fetches.clear();
  f.graph->Draw();
  EXPECT_EQ(f.fetches.size(), 0u) << "after Stop the kept image is shown again";

  // The view moves from frames 0 to -39 to frames -1 to -40, so 39 rows can be kept.
  f.graph->SetMenuValue("Scale:ZStart", "-1");
  ASSERT_EQ(f.fetches.size(), 1u) << "one row scrolled in at the top";
  EXPECT_EQ(f.fetches[0].z, -40);
  EXPECT_EQ(f.fetches[0].reason, REASON_Z);

  f.fetches.clear();
  f.graph->SetMenuValue("Scale:ZStart", "0");
  ASSERT_EQ(f.fetches.size(), 1u) << "one row scrolled in at the bottom";
  EXPECT_EQ(f.fetches[0].z, 0);

  f.fetches.clear();
  f.graph->SetMenuValue("Compression", "Sample");
  EXPECT_EQ(f.fetches.size(), 40u) << "a new compression redraws every row";
  EXPECT_EQ(f.fetches.back().minMax, 0);
}

TEST(ColorDrawTest, UpdateBlockDrawsOnceAndRefetchesMovedColumns) {
  ColorFixture f(100, 40);
  f.Header(1000, 100);
  f.graph->SetMenuValue("Scale:XScale", "500");
  f.graph->BeginUpdate();
  f.graph->BeginUpdate();
  f.fetches.clear();
  // This change is what costs a full redraw; the ZStart step alone would need a single row.
  f.graph->SetMenuValue("Scale:XStart", "100");
  f.graph->SetMenuValue("Scale:ZStart", "-1");
  f.graph->EndUpdate();
  EXPECT_TRUE(f.fetches.empty()) << "the first EndUpdate draws nothing";
  EXPECT_EQ(f.graph->LabelText("LabelZB"), "0") << "labels wait as well";
  f.graph->EndUpdate();
  ASSERT_EQ(f.fetches.size(), 40u) << "moved columns make the kept rows stale too";
  EXPECT_EQ(f.fetches.front().reason, REASON_ENDUPDATE);
  EXPECT_EQ(f.fetches.front().z, -1);
  EXPECT_EQ(f.graph->LabelText("LabelZB"), "-1");
}

TEST(ColorDrawTest, DrawHandlerMarksAreErasedAtTheNextDraw) {
  ColorFixture f(100, 40);
  bool mark = true;
  // Set before Header because Open already draws. The handler captures mark by reference, so
  // clearing the flag later silences it without replacing it.
  f.graph->OnDraw = [&](TTavikColor&, ui::TCanvas& canvas, std::span<const int32_t> points) {
    EXPECT_EQ(points.size(), 101u);
    if (!mark) return;
    canvas.brush.color = ui::clWhite;
    canvas.FillRect(10, 10, 20, 20);
  };
  f.Header(100, 100);
  // This reference and the screen pointer below are read again after the second draw, so the test
  // relies on drawing into the same images.
  const QImage& shown = f.graph->ShowBitmap();
  EXPECT_EQ(shown.pixel(15, 15), qRgb(255, 255, 255));
  const QImage* screen = f.graph->PaintBoxGraph()->Canvas().Image();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->pixel(15, 15), qRgb(255, 255, 255)) << "the mark reached the screen";
  mark = false;
  f.graph->Stop();
  f.graph->Draw();
  // The handler painted only the shown picture, so the index image still holds the data colour
  // that the next draw brings back.
  EXPECT_EQ(shown.pixel(15, 15), f.graph->OwnPalette()[f.Index(15, 15)]);
  EXPECT_EQ(screen->pixel(15, 15), shown.pixel(15, 15));
}

TEST(ColorDrawTest, ScrolledImageKeepsTheRowsItHad) {
  ColorFixture f(50, 20);
  f.value = [](int z, int) { return 50.5 + z; };  // every frame its own step
  f.Header(50, 100);
  // Frame 0 has the value 50.5, which falls in step 50 and gives index 61. The half keeps values
  // away from a step's edge.
  EXPECT_EQ(f.Index(0, 19), 11 + 50);
  const int secondBefore = f.Index(0, 18);
  f.graph->SetMenuValue("Scale:ZStart", "-1");
  EXPECT_EQ(f.Index(0, 19), secondBefore) << "the rows moved down by one line";
  EXPECT_EQ(f.Index(0, 18), 11 + 48);
  EXPECT_EQ(f.Index(0, 0), 11 + 30) << "frame -20 fetched into the top row";
}

TEST(ColorDrawTest, RetBitsBlankRowsAndMarkTriggers) {
  ColorFixture f(50, 20);
  f.frameRet = [](int z) { return z == -2 ? 1 : z == -4 ? 16 : 0; };
  f.Header(50, 100);
  const QImage& trigger = f.graph->TriggerBitmap();
  for (int x : {0, 25, 49}) EXPECT_EQ(f.Index(x, 17), 10) << "frame -2 has no data";
  EXPECT_NE(f.Index(0, 16), 10);
  const QRgb font = ui::ToQColor(f.graph->Font().color).rgb();
  const QRgb strip = ui::ToQColor(f.graph->Color()).rgb();
  EXPECT_EQ(trigger.pixel(0, 15), font) << "frame -4 was triggered";
  EXPECT_EQ(trigger.pixel(1, 15), font);
  EXPECT_EQ(trigger.pixel(0, 16), strip);
  // The shown picture is the index image through the own palette.
  EXPECT_EQ(f.graph->ShowBitmap().pixel(3, 17), f.graph->OwnPalette()[10]);
  EXPECT_EQ(f.graph->ShowBitmap().pixel(3, 19), f.graph->OwnPalette()[f.Index(3, 19)]);
}

TEST(ColorDrawTest, BlockSeparatorsAndWarning) {
  {
    ColorFixture f(40, 30);
    f.Header(40, 100, 1, 4);
    f.warnings.clear();
    f.graph->SetMenuValue("ZGap", "3");
    EXPECT_TRUE(f.warnings.empty()) << "12 lines a block show their separators";
    // A separator is the bottom line of the newest frame of each block: frames 0, -4, -8.
    for (int r : {0, 4, 8}) EXPECT_EQ(f.Index(5, 30 - 3 * r - 1), 10) << "row " << r;
    for (int r : {0, 4, 8}) EXPECT_NE(f.Index(5, 30 - 3 * r - 2), 10) << "row " << r;
    for (int r : {1, 2, 3, 5}) EXPECT_NE(f.Index(5, 30 - 3 * r - 1), 10) << "row " << r;
  }
  {
    ColorFixture f(40, 30);
    f.Header(40, 100, 1, 4);
    f.warnings.clear();
    f.graph->SetMenuValue("ZGap", "2");
    ASSERT_EQ(f.warnings.size(), 1u) << "8 lines a block hide the separators";
    EXPECT_EQ(f.warnings[0], TTavikColor::kBlockWarning);
    EXPECT_NE(f.Index(5, 29), 10);
    f.warnings.clear();
    // Start reports the hidden separators again although no setting has changed.
    f.graph->Start();
    EXPECT_EQ(f.warnings.size(), 1u);
  }
}

TEST(ColorRollTest, SubFramesFillTheBottomRowThenANewRowStarts) {
  ColorFixture f(80, 20);
  f.header["BlockSize"] = "0";
  f.Header(20, 100, 4, 0);
  f.graph->Start();
  struct Step {
    int multiAddr, p0, p1;
  };
  // Four sub-frames share the 80 columns, 20 each, so sub-frame 2 fills columns 40 to 59.
  const Step steps[] = {{0, 0, 19}, {1, 20, 39}, {2, 40, 59}, {3, 60, 79}};
  int value = 0;
  f.value = [&value](int, int) { return value + 0.5; };
  for (const Step& s : steps) {
    f.header["MultiAddr"] = std::to_string(s.multiAddr);
    value = 10 * (s.multiAddr + 1);
    f.fetches.clear();
    f.graph->Roll();
    ASSERT_EQ(f.fetches.size(), 1u);
    EXPECT_EQ(f.fetches[0].p0, s.p0) << s.multiAddr;
    EXPECT_EQ(f.fetches[0].p1, s.p1) << s.multiAddr;
    EXPECT_EQ(f.fetches[0].z, -s.multiAddr);
    EXPECT_EQ(f.fetches[0].reason, REASON_ROLL);
  }
  for (int k = 0; k < 4; ++k) EXPECT_EQ(f.Index(20 * k + 5, 19), 11 + 10 * (k + 1)) << k;
  f.header["MultiAddr"] = "0";
  value = 90;
  f.graph->Roll();
  EXPECT_EQ(f.Index(5, 19), 11 + 90) << "the fifth roll starts a new row";
  // The source now returns 90.5 for every frame, so the old colours one line up must come from
  // moved pixels; a refetch would give 101.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(f.Index(20 * k + 5, 18), 11 + 10 * (k + 1)) << k;
}

TEST(ColorBlockTest, FetchesTheNewBlockOnly) {
  ColorFixture f(40, 30);
  f.Header(40, 100, 1, 4);
  f.graph->SetMenuValue("ZGap", "3");
  f.fetches.clear();
  f.graph->Block();
  ASSERT_EQ(f.fetches.size(), 4u);
  EXPECT_EQ(f.fetches[0].z, 0);
  EXPECT_EQ(f.fetches[3].z, -3);
  EXPECT_EQ(f.fetches[0].reason, REASON_BLOCK);
}

TEST(ColorRedrawAreaTest, RedrawsTheColumnsOfOneRow) {
  ColorFixture f(100, 40);
  f.Header(100, 100);
  f.fetches.clear();
  f.graph->RedrawArea(-3, -3, 10, 20);
  ASSERT_EQ(f.fetches.size(), 1u);
  EXPECT_EQ(f.fetches[0].z, -3);
  EXPECT_EQ(f.fetches[0].p0, 10);
  EXPECT_EQ(f.fetches[0].p1, 20);
  f.fetches.clear();
  // Both ends count: -2, -3, -4 and -5.
  f.graph->RedrawArea(-2, -5, 0, 99);
  EXPECT_EQ(f.fetches.size(), 4u) << "every row between the two frames";
}

TEST(ColorPaletteTest, ShownRangeRepaintsWithoutFetching) {
  ColorFixture f(50, 20);
  f.Header(50, 100);
  f.fetches.clear();
  const int index = f.Index(0, 19);
  f.graph->SetMenuValue("Scale:YScale", "50");
  f.graph->SetMenuValue("Monochrome", "On");
  EXPECT_TRUE(f.fetches.empty());
  EXPECT_EQ(f.Index(0, 19), index);
  // The palette is read after both settings, so the shown picture must have been repainted from
  // the unchanged indices.
  EXPECT_EQ(f.graph->ShowBitmap().pixel(0, 19), f.graph->OwnPalette()[index]);
}

}  // namespace
}  // namespace tavik::graphs
