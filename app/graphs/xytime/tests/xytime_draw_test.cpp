#include <gtest/gtest.h>

#include "xytime_fixture.h"

namespace tavik::graphs::testing {
namespace {

constexpr uint32_t Header(uint32_t selector, uint32_t type, uint32_t length) {
  return selector << 16 | type << 12 | length;
}
constexpr uint32_t Point(uint32_t xRef, int xOffset, uint32_t yRef, int yOffset) {
  return (xRef << 12 | (uint32_t(xOffset) & 0xFFF)) << 16 | yRef << 12 | (uint32_t(yOffset) & 0xFFF);
}
constexpr uint32_t kCurrent = Point(SYMBOL_XY_TYPE_CURRENT, 0, SYMBOL_XY_TYPE_CURRENT, 0);
constexpr uint32_t kNext = Point(SYMBOL_XY_TYPE_NEXT, 0, SYMBOL_XY_TYPE_NEXT, 0);

// A 200 x 100 plot showing X 0..200 and Y 0..100: x is the column, 99 - y the row.
class XyDraw : public ::testing::Test {
 protected:
  void SetUp() override { f.Header(1, 3, 3, 200, 100); }
  ui::TColor At(int x, int y) const { return ui::FromQRgb(f.Pixel(x, y)); }

  XyFixture f{200, 100};
};

TEST_F(XyDraw, LineToNextFromEveryUnmaskedPointWithTheSymbol) {
  f.Points(1, {10, 50, 50}, {89, 89, 49});  // rows 10, 10, 50
  f.points[0].attribute = {7u << 16, 7u << 16, 7u << 16};
  f.points[0].program = {Header(SYMBOL_MASK_NOMASKED | 7, SYMBOL_TYPE_LINE, 4), uint32_t(ui::clDefault), kCurrent, kNext};
  f.graph->Draw(true);
  EXPECT_EQ(At(30, 10), ui::clYellow);
  EXPECT_EQ(At(50, 30), ui::clYellow);
  EXPECT_EQ(At(50, 50), ui::clBlack);  // a line leaves out its end point
  // A masked point runs no NOMASKED instruction.
  f.points[0].mask = {0, -1, 0};
  f.graph->Draw(true);
  EXPECT_EQ(At(30, 10), ui::clYellow);
  EXPECT_EQ(At(50, 30), ui::clBlack);
}

TEST_F(XyDraw, WrongLengthOfAMatchingInstructionEndsItsSelector) {
  f.Points(1, {10, 50, 50}, {89, 89, 49});
  f.points[0].attribute = {7u << 16, 7u << 16, 7u << 16};
  const uint32_t line[] = {Header(7, SYMBOL_TYPE_LINE, 4), uint32_t(ui::clRed), kCurrent, kNext};
  // Another selector's bad instruction is skipped by its length.
  f.points[0].program = {Header(9, 9, 4), 0, 0, 0};
  f.points[0].program.insert(f.points[0].program.end(), std::begin(line), std::end(line));
  f.graph->Draw(true);
  EXPECT_EQ(At(30, 10), ui::clRed);
  // Type 3 (rectangle) with length 4 ends selector 7: the line is not drawn.
  f.points[0].program = {Header(7, SYMBOL_TYPE_RECTANGLE, 4), 0, 0, 0};
  f.points[0].program.insert(f.points[0].program.end(), std::begin(line), std::end(line));
  f.graph->Draw(true);
  EXPECT_EQ(At(30, 10), ui::clBlack);
}

TEST_F(XyDraw, ColoursNoneAndDefaultAndFilledShapes) {
  f.Points(1, {20, 100, 150}, {79, 49, 49});
  f.points[0].attribute = {1u << 16, 2u << 16, 3u << 16};
  f.points[0].program = {
      Header(SYMBOL_MASK_BOTH | 1, SYMBOL_TYPE_FILLRECT, 4), uint32_t(ui::clDefault),
      Point(1, -3, 1, -3), Point(1, 4, 1, 4),
      Header(2, SYMBOL_TYPE_ELLIPSE, 5), uint32_t(ui::clBlue), uint32_t(ui::clNone),
      Point(1, -10, 1, -10), Point(1, 11, 1, 11),
      Header(3, SYMBOL_TYPE_CHORD, 7), uint32_t(ui::clRed), uint32_t(ui::clAqua),
      Point(1, -10, 1, -10), Point(1, 11, 1, 11), Point(1, 10, 1, 0), Point(1, -10, 1, 0)};
  f.graph->Draw(true);
  EXPECT_EQ(At(20, 20), ui::clYellow);   // filled rectangle in the trace colour
  EXPECT_EQ(At(23, 23), ui::clYellow);
  EXPECT_EQ(At(24, 24), ui::clBlack);    // right and bottom edges left out
  EXPECT_EQ(At(100, 50), ui::clBlack);   // ellipse filled with the background
  EXPECT_EQ(At(90, 50), ui::clBlue);     // its outline
  EXPECT_EQ(At(150, 45), ui::clAqua);    // upper half of the chord (counter-clockwise from right to left)
  EXPECT_EQ(At(150, 55), ui::clBlack);   // lower half left out
}

TEST(SymbolPoints, ReferencesAndOffsets) {
  const std::vector<int32_t> xp{5, 15, 25}, yp{50, 60, 70};
  const SymbolPlace place{xp, yp, 100, 40, 200, 80};
  struct Case {
    uint32_t word;
    int32_t i;
    bool valid;
    SymbolPixel pixel;
  } cases[] = {{Point(SYMBOL_XY_TYPE_LEFT, -1, SYMBOL_XY_TYPE_TOP, 0), 0, true, {-1, 0}},
               {Point(SYMBOL_XY_TYPE_RIGHT, 2047, SYMBOL_XY_TYPE_BOTTOM, -2048), 0, true, {199 + 2047, 79 - 2048}},
               {Point(SYMBOL_XY_TYPE_ORIGIN, 1, SYMBOL_XY_TYPE_ORIGIN, -1), 1, true, {101, 39}},
               {Point(SYMBOL_XY_TYPE_PREV, 0, SYMBOL_XY_TYPE_CURRENT, 0), 0, false, {}},
               {Point(SYMBOL_XY_TYPE_PREV, 0, SYMBOL_XY_TYPE_NEXT, 0), 1, true, {5, 70}},
               {Point(SYMBOL_XY_TYPE_CURRENT, 0, SYMBOL_XY_TYPE_NEXT, 0), 2, false, {}},
               {Point(0, 0, 1, 0), 1, false, {}},
               {Point(1, 0, 7, 0), 1, false, {}}};
  for (const Case& c : cases) {
    SymbolPixel pixel;
    EXPECT_EQ(ResolveSymbolPoint(c.word, place, c.i, pixel), c.valid) << std::hex << c.word;
    if (c.valid) {
      EXPECT_EQ(pixel.x, c.pixel.x) << std::hex << c.word;
      EXPECT_EQ(pixel.y, c.pixel.y) << std::hex << c.word;
    }
  }
}

TEST(SymbolProgramWalk, InstructionsReachingPastTheLastWordEndTheWalk) {
  std::array<uint32_t, MAX_SYMBOL_DATA_NUM> words{};
  // Word 0: a jump of 4090 words of an unused selector, then at 4090 a line
  // that fits, then at 4094 one that would end after word 4096.
  words[0] = Header(100, SYMBOL_TYPE_LINE, 0xFFF);  // length 4095: ends at 4095
  SymbolProgram program;
  program.Decode(words);
  EXPECT_TRUE(program.Empty());
  words[0] = Header(100, 9, 4090);
  words[4090] = Header(5, SYMBOL_TYPE_FILLRECT, 4);
  words[4094] = Header(5, SYMBOL_TYPE_LINE, 4);
  program.Decode(words);
  ASSERT_EQ(program.Instructions(5).size(), 1u);
  EXPECT_EQ(program.Instructions(5)[0].type, SYMBOL_TYPE_FILLRECT);
  // A length of 0 ends it at once.
  words[0] = Header(5, SYMBOL_TYPE_LINE, 0);
  program.Decode(words);
  EXPECT_TRUE(program.Empty());
}

TEST_F(XyDraw, ConnectingLinesByAttributeBitZero) {
  f.Header(1, 7, 7, 200, 100);
  f.Points(1, {10, 20, 30, 40, 50, 60, 70}, {49, 49, 49, 49, 49, 49, 49});  // row 50
  f.points[0].attribute = {1, 0, 1, 1, 0, 1, 1};
  f.points[0].mask = {0, 0, 0, 0, -1, 0, 0};
  f.graph->Draw(true);
  EXPECT_EQ(At(15, 50), ui::clBlack);   // point 1 not joined
  EXPECT_EQ(At(25, 50), ui::clYellow);  // 1-2
  EXPECT_EQ(At(40, 50), ui::clYellow);  // 2-3 with its end point set
  EXPECT_EQ(At(41, 50), ui::clBlack);
  EXPECT_EQ(At(55, 50), ui::clBlack);   // 4-5: point 4 masked
  EXPECT_EQ(At(65, 50), ui::clYellow);
  EXPECT_EQ(At(5, 50), ui::clBlack);    // bit 0 of point 0 joins nothing
}

TEST_F(XyDraw, DrawWithoutGridKeepsEarlierTraces) {
  f.Points(1, {10, 20, 30}, {49, 49, 49});
  f.points[0].attribute = {0, 1, 1};
  f.graph->Draw(true);
  f.Points(1, {10, 20, 30}, {19, 19, 19});
  f.graph->Draw(false);
  EXPECT_EQ(At(15, 50), ui::clYellow);
  EXPECT_EQ(At(15, 80), ui::clYellow);
  f.graph->Draw(true);
  EXPECT_EQ(At(15, 50), ui::clBlack);
  EXPECT_EQ(At(15, 80), ui::clYellow);
  EXPECT_EQ(ui::FromQRgb(f.graph->OutputBitmap().pixel(15, 80)), ui::clYellow);
}

TEST_F(XyDraw, FrontOrderAndValidity) {
  f.Header(2, 3, 3, 200, 100);
  f.Points(1, {10, 20, 30}, {49, 49, 49});
  f.Points(2, {10, 20, 30}, {49, 49, 49});
  f.points[0].attribute = f.points[1].attribute = {0, 1, 1};
  f.graph->Draw(true);
  EXPECT_EQ(At(15, 50), ui::clYellow);  // trace 1 on top
  f.Set("Trace:Front", "2");
  EXPECT_EQ(At(15, 50), ui::clLime);
  EXPECT_EQ(f.graph->Valid(), (std::array<bool, 2>{true, true}));
  f.points[1].ret = 9;  // bit 0: not drawn
  f.Set("Trace:Front", "1");
  EXPECT_EQ(f.graph->Valid(), (std::array<bool, 2>{true, false}));
  EXPECT_EQ(f.graph->Trace(2).traceRet, 9);
  // Without trace 1 nothing is drawn at all.
  f.header[0]["TNum"] = "0";
  f.graph->Change(1, false);
  f.Header(2, 3, 3, 200, 100);
  f.points[1].ret = 0;
  f.graph->Draw(true);
  EXPECT_EQ(At(15, 50), ui::clBlack);
}

}  // namespace
}  // namespace tavik::graphs::testing
