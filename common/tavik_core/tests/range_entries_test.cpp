/*
 * Checks the range lines that set a menu entry's limits and step in a TMyStringList keyed by
 * "name:_Range_" and the like. The setters choose the step lines from the decade of the span, or
 * take explicit step bounds, and most tests compare the whole text so that order and number format
 * count too. SpanDecade is then checked alone, since the derived steps rest on it.
 */
#include <gtest/gtest.h>

#include "tavik/range_entries.h"

namespace {

using tavik::TMyStringList;

TEST(RangeEntries, FltRangeWithDecadeSteps) {
  TMyStringList t;
  // The span is 20, so the decade is 10: steps may run from 10/1000 = 0.01 to 10, starting at
  // 10/10 = 1.
  tavik::SetFltRange(t, "Gain", -10, 10);
  EXPECT_EQ(t.Text(),
            "Gain:_Range_=FLT,-10,10\r\n"
            "Gain:_Step_:_Range_=ENG,0.01,10\r\n"
            "Gain:_Step_=1\r\n"
            "Gain:_Scroll_=1\r\n");
}

TEST(RangeEntries, EngRangeWithDecadeSteps) {
  TMyStringList t;
  tavik::SetEngRange(t, "Span", 100, 3e9);
  EXPECT_EQ(t.Text(),
            "Span:_Range_=ENG,100,3G\r\n"
            "Span:_Step_:_Range_=ENG,1M,1G\r\n"
            "Span:_Step_=100M\r\n"
            "Span:_Scroll_=100M\r\n");
  // Bounds in the given order; the decade does not depend on the order.
  TMyStringList swapped;
  tavik::SetEngRange(swapped, "Span", 3e9, 100);
  EXPECT_EQ(swapped.Value("Span:_Range_"), "ENG,3G,100");
  EXPECT_EQ(swapped.Value("Span:_Step_:_Range_"), "ENG,1M,1G");
  EXPECT_EQ(swapped.Value("Span:_Step_"), "100M");
}

TEST(RangeEntries, IntRangeAndMenuRangeRounding) {
  TMyStringList t;
  // Integer bounds round half to even, so 0.5 gives 0 and 2.5 gives 2.
  tavik::SetMenuRange(t, "Avg", tavik::kRangeInt, 0.5, 2.5);
  EXPECT_EQ(t.Text(),
            "Avg:_Range_=INT,0,2\r\n"
            "Avg:_Step_:_Range_=INT,1,1\r\n"
            "Avg:_Step_=1\r\n"
            "Avg:_Scroll_=1\r\n");
  // Repeating the call replaces the four lines instead of adding more.
  tavik::SetMenuRange(t, "Avg", tavik::kRangeInt, 1.5, -3.5);
  EXPECT_EQ(t.Value("Avg:_Range_"), "INT,2,-4");
  EXPECT_EQ(t.Count(), 4);
}

TEST(RangeEntries, MenuRangeTypeCodes) {
  const struct {
    int32_t type;
    const char* range;
    int lines;
  } cases[] = {
      {0, "INT,1,2000", 4},         {1, "FLT,1,2000", 4},    {2, "ENG,1,2k", 4},
      {3, "MAG,1,2k", 1},           {4, "STP,1,2k", 1},      {5, "", 0},
      {-1, "", 0},
  };
  for (const auto& c : cases) {
    TMyStringList t;
    tavik::SetMenuRange(t, "X", c.type, 1, 2000);
    // The lower-case key also checks that lookup ignores case; unknown codes leave the list empty.
    EXPECT_EQ(t.Value("x:_range_"), c.range) << c.type;
    EXPECT_EQ(t.Count(), c.lines) << c.type;
  }
}

TEST(RangeEntries, MenuRangeStepReplacesStepLines) {
  TMyStringList t;
  t.Add("Scale:XStart=5");
  t.Add("Scale:XStart:_Range_=ENG,0,0");
  // The old range line gives way to one in the caller's spelling, while the entry's value line
  // stays.
  tavik::SetMenuRangeStep(t, "scale:xstart", tavik::kRangeInt, 0, 100, 1e-7, 100);
  EXPECT_EQ(t.Text(),
            "Scale:XStart=5\r\n"
            "scale:xstart:_Range_=INT,0,100\r\n"
            "scale:xstart:_Step_:_Range_=ENG,100n,100\r\n"
            "scale:xstart:_Step_=100n\r\n"
            "scale:xstart:_Scroll_=100n\r\n");
  tavik::SetMenuRangeStep(t, "Scale:XStart", tavik::kRangeMag, 1e-3, 1, 0.25, 0.5);
  EXPECT_EQ(t.Value("Scale:XStart:_Range_"), "MAG,1m,1");
  EXPECT_EQ(t.Value("Scale:XStart:_Step_:_Range_"), "ENG,250m,500m");
  EXPECT_EQ(t.Count(), 5);
}

TEST(RangeEntries, SpanDecade) {
  // The sign is ignored and zero gives 1. A span just short of a power of ten counts as that
  // power: 9999.6 gives 1e4, 9999.4 still 1e3.
  const struct {
    long double span;
    double decade;
  } cases[] = {
      {3e9L - 100, 1e9}, {20, 10},   {0.0047L, 0.001}, {-0.0047L, 0.001},
      {9999.6L, 1e4},    {9999.4L, 1e3}, {1, 1},       {0.999999L, 1},
      {0, 1},            {1e-300L, 1e-300},
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<double>(tavik::SpanDecade(c.span)), c.decade)
        << static_cast<double>(c.span);
}

}  // namespace
