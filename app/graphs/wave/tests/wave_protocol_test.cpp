/*
 * Checks what the graph asks of its host and what it makes of the answers: the order of header
 * questions, the frame, scale and time arithmetic, the reason reported during a fetch or draw, and
 * how draws are held back and settings echoed. The fixture answers from a header table and records
 * each question and fetch. Most tests fill that table first and then open the graph, because
 * opening is what reads it; later changes take effect through Change or Change2.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tavik/eng_format.h"
#include "wave_fixture.h"

namespace tavik::graphs {
namespace {

using testing::WaveFixture;

// Reads a property as a number whether it is held as an integer or a double. A missing property or
// another type gives -12345, a value that the tests do not expect, so the comparison fails instead
// of crashing.
double Number(const TTavikWave& g, const char* name) {
  auto v = g.GetProperty(name);
  if (!v) return -12345;
  if (auto* i = std::get_if<int32_t>(&*v)) return *i;
  if (auto* d = std::get_if<double>(&*v)) return *d;
  return -12345;
}

// A group of keys is first compared with the known values; the first difference ends the
// comparison and the whole group is read anew. On opening XStart is equal and XNum differs, so the
// X group starts over after two questions.
TEST(WaveProtocol, HeaderKeysAreAskedInProtocolOrder) {
  WaveFixture f;
  f.Spectrum(1000);
  f.asked.clear();
  f.graph->Open();
  std::vector<std::string> open{
      "XStart", "XNum",                                          // comparison: first X key differs
      "XNum", "MultiFrames", "XStart", "XScale", "XDiv",         // X group read
      "XUnit", "XMiddleUnit", "XFormat", "XLeftLabel", "XRightLabel", "PartialUpdate",
      "XShift", "YStart", "YScale",                              // comparison: first Y key differs
      "YScale", "YStart", "YDiv", "YUnit", "YMiddleUnit", "YFormat",
      "ZNum", "ZUnit",
      "ZNum"};                                                    // the draw's frame count
  EXPECT_EQ(f.AskedNames(), open);
  for (const auto& a : f.asked) EXPECT_EQ(a.first, 1);

  f.asked.clear();
  // With nothing changed, each compared key is asked once and no group is read again; the format
  // keys and ZUnit do not take part.
  f.graph->Change(false);
  std::vector<std::string> unchanged{"XStart", "XNum", "MultiFrames", "XScale", "XDiv", "XUnit",
                                     "XMiddleUnit", "XLeftLabel", "XRightLabel", "PartialUpdate",
                                     "XShift", "YStart", "YScale", "YDiv", "YUnit", "YMiddleUnit",
                                     "ZNum"};
  EXPECT_EQ(f.AskedNames(), unchanged);

  // MultiFrames comes before XDiv in the comparison, so it is the difference that ends it and the
  // X group is read from XNum on. With two frames MultiAddr is asked as well.
  f.header1["XDiv"] = "8";
  f.header1["MultiFrames"] = "2";
  f.asked.clear();
  f.graph->Change(false);
  std::vector<std::string> names = f.AskedNames();
  // Stops the test here if the list is short, as the next line reads four entries.
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
            (std::vector<std::string>{"XStart", "XNum", "MultiFrames", "XNum"}));
  EXPECT_NE(std::find(names.begin(), names.end(), "MultiAddr"), names.end());

  f.asked.clear();
  // The second channel is asked for its units and frame count alone, not for its scales.
  f.graph->Change2();
  EXPECT_EQ(f.AskedNames(), (std::vector<std::string>{"XUnit", "XUnit", "XMiddleUnit", "YUnit",
                                                     "YUnit", "YMiddleUnit", "ZNum", "ZNum"}));
  for (const auto& a : f.asked) EXPECT_EQ(a.first, 2);
}

// The point count stays 0, and the transforms answer 0 for an empty axis whatever they are given.
// No points are fetched.
TEST(WaveProtocol, WithoutHeaderHandlerTheGraphHasNoData) {
  WaveFixture f;
  f.graph->OnGetHeader = nullptr;
  f.graph->Open();
  EXPECT_EQ(f.graph->Header().xNum, 0);
  EXPECT_EQ(f.graph->Settings().Value("Trace1:Z"), "0");
  EXPECT_EQ(f.graph->XnToXpFree(10), 0);
  EXPECT_EQ(f.graph->ZeroXToXnFree(5), 0);
  EXPECT_EQ(f.graph->XnToX(7), 0);
  EXPECT_EQ(f.graph->LabelText("LabelXL"), "");
  EXPECT_TRUE(f.fetches.empty());
}

// Frame counts below 1 count as 1. The lowest Z is 1 minus the number of groups, rounded up: 10
// frames in fours make 3 groups and give -2, 12 give -2 too, and 13 start a fourth and give -3.
// With no frames the range is 0 .. 0.
TEST(WaveProtocol, MultiFramesAndZRange) {
  struct Case {
    const char* multiFrames;
    const char* zNum;
    int expectedFrames;
    const char* range;
  } cases[] = {{"0", "3", 1, "INT,-2,0"}, {"-3", "0", 1, "INT,0,0"}, {"4", "10", 4, "INT,-2,0"},
               {"4", "12", 4, "INT,-2,0"}, {"4", "13", 4, "INT,-3,0"}};
  for (const Case& c : cases) {
    WaveFixture f;
    f.Spectrum(100);
    f.header1["MultiFrames"] = c.multiFrames;
    f.header1["ZNum"] = c.zNum;
    f.graph->Open();
    EXPECT_EQ(f.graph->Header().multiFrames, c.expectedFrames) << c.multiFrames;
    EXPECT_EQ(f.graph->Settings().Value("Trace1:Z:_Range_"), c.range) << c.multiFrames << " " << c.zNum;
  }
}

// The range runs from the full scale divided by the given divisor up to the full scale: 1024
// points allow 1000 / 64 = 15.625 to 1000. The divisor is the same 8 for 16 points and for 2.
TEST(WaveProtocol, XScaleRangeFollowsThePointCount) {
  struct Case {
    int xNum;
    double divisor;
  } cases[] = {{1024, 64}, {16, 8}, {2, 8}, {100000000, 2097152}};
  for (const Case& c : cases) {
    WaveFixture f;
    f.Spectrum(c.xNum, 1000);
    f.graph->Open();
    std::string expected = "MAG," + FloatToEng(1000 / c.divisor) + "," + FloatToEng(1000);
    EXPECT_EQ(f.graph->Settings().Value("Scale:XScale:_Range_"), expected) << c.xNum;
  }
}

// Two frames of 101 points have a step of 100 / 101. With Span on they share one point: 2 * 101 -
// 1 = 201 points and 200 steps between the ends. With it off the 202 points stay separate and both
// scales are 200.
TEST(WaveProtocol, SpanSharesTheFrameEnds) {
  for (bool span : {true, false}) {
    WaveFixture f;
    f.Spectrum(101, 100);
    f.header1["MultiFrames"] = "2";
    // Set before opening, so that the first reading of the header already uses it.
    f.graph->SetMenuValue("Scale:Span", span ? "On" : "Off");
    f.graph->Open();
    const WaveHeader& h = f.graph->Header();
    if (span) {
      EXPECT_EQ(h.xNum, 201);
      EXPECT_DOUBLE_EQ(h.xScale, 100.0 / 101 * 201);
      EXPECT_DOUBLE_EQ(h.spanXScale, 100.0 / 101 * 200);
    } else {
      EXPECT_EQ(h.xNum, 202);
      EXPECT_DOUBLE_EQ(h.xScale, 200);
      EXPECT_DOUBLE_EQ(h.spanXScale, 200);
    }
  }
}

// On an axis in seconds the time stamp is added to the start, 0.5 + 2.5 = 3, and taken off again
// on the way back to an index. The Zero variant leaves it out.
TEST(WaveProtocol, SecondsCarryTheTimeStamp) {
  WaveFixture f;
  f.Spectrum(100, 1, "s");
  f.header1["XStart"] = "0.5";
  f.stamp = 2.5;
  f.graph->Open();
  EXPECT_DOUBLE_EQ(f.graph->XnToX(0), 3.0);
  EXPECT_DOUBLE_EQ(f.graph->ZeroXnToX(0), 0.5);
  EXPECT_EQ(f.graph->XToXn(3.0), 0);
  EXPECT_DOUBLE_EQ(Number(*f.graph, "XStart"), 3.0);
  EXPECT_DOUBLE_EQ(Number(*f.graph, "T"), 2.5);
}

// A Roll called from within a fetch must not replace the reason of the Open around it. The first
// fetch is a single point for the time stamp; the later ones, including those of the nested roll,
// report REASON_OPEN.
TEST(WaveProtocol, ReasonsInsideOpen) {
  WaveFixture f;
  f.Spectrum(100);
  bool rolled = false;
  f.duringFetch = [&](TTavikWave& g) {
    if (!rolled && g.GetReason() == REASON_OPEN) {
      // Set before the call, because Roll fetches again and comes back into this handler.
      rolled = true;
      g.Roll(true);
    }
  };
  f.graph->Open();
  ASSERT_GE(f.fetches.size(), 3u);
  EXPECT_EQ(f.fetches[0].reason, REASON_TIMESTAMP);
  EXPECT_EQ(f.fetches[0].pointNum, 1);
  for (size_t i = 1; i < f.fetches.size(); ++i) EXPECT_EQ(f.fetches[i].reason, REASON_OPEN) << i;
  EXPECT_TRUE(rolled);
  EXPECT_EQ(f.graph->GetReason(), REASON_NONE);
}

// Two nested holds: the inner EndUpdate draws nothing, and the outer one draws once and gives its
// own reason instead of that of the held Draw.
TEST(WaveProtocol, UpdateCounterDrawsOnceAtTheOutermostEnd) {
  WaveFixture f;
  f.Spectrum(100);
  f.graph->Open();
  int draws = 0;
  std::vector<int> reasons;
  f.graph->OnDraw = [&](TTavikWave& g, bool, bool, ui::TCanvas&, std::span<const int32_t>) {
    ++draws;
    reasons.push_back(g.GetReason());
  };
  f.graph->BeginUpdate();
  f.graph->BeginUpdate();
  f.graph->Draw(true);
  f.graph->EndUpdate(true);
  EXPECT_EQ(draws, 0);
  f.graph->EndUpdate(true);
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(reasons, std::vector<int>{REASON_ENDUPDATE});
  f.graph->EndUpdate(true);  // unmatched: below zero, no draw, drawing goes on
  EXPECT_EQ(draws, 1);
  f.graph->Draw(true);
  EXPECT_EQ(draws, 2);
}

// Keys and values match whatever their case, and the echo carries the normal spelling without the
// link prefix. The graph is not opened here, so there is no frame -1 to select.
TEST(WaveProtocol, LinkedSettingsEchoWithoutThePrefix) {
  WaveFixture f;
  std::vector<std::pair<std::string, std::string>> echoes;
  f.graph->OnChangeMenuValue = [&](TTavikGraph&, const std::string& n, const std::string& v) {
    echoes.emplace_back(n, v);
  };
  EXPECT_EQ(f.graph->SetMenuValue("lINK:trace1:compression", "sample"), 0);
  ASSERT_EQ(echoes.size(), 1u);
  EXPECT_EQ(echoes[0], (std::pair<std::string, std::string>{"Trace1:Compression", "Sample"}));
  EXPECT_EQ(f.graph->SetMenuValue("No:Such:Key", "1"), kMenuUnknownKey);
  EXPECT_EQ(f.graph->SetMenuValue("Trace1:Z", "-1"), kMenuNotAvailable);
}

// The left label shows the start of the axis, the right one the scale per division: 10000 / 10 = 1
// kHz. On the Y axis the top is 0 + 100, the bottom 0, and the middle label gives the 10 dB of one
// division.
TEST(WaveProtocol, FormatsAndLabelsFromTheHeader) {
  WaveFixture f;
  f.Spectrum(1000, 10000);
  f.header1["XStart"] = "1000";
  f.header1["XDiv"] = "10";
  f.header1["XLeftLabel"] = "Start";
  f.header1["XRightLabel"] = "Scale";
  f.graph->Open();
  EXPECT_EQ(f.graph->Header().xFormat, "ENG;0.##########");
  EXPECT_EQ(f.graph->Header().yFormat, "FLT;0.###");
  EXPECT_EQ(f.graph->LabelText("LabelXL"), "Start: 1 kHz");
  EXPECT_EQ(f.graph->LabelText("LabelXR"), "Scale: 1 kHz/");
  EXPECT_EQ(f.graph->LabelText("LabelYT"), "100");
  EXPECT_EQ(f.graph->LabelText("LabelYTU"), "dB");
  EXPECT_EQ(f.graph->LabelText("LabelYM"), "10");
  EXPECT_EQ(f.graph->LabelText("LabelYMU"), "dB/");
  EXPECT_EQ(f.graph->LabelText("LabelYB"), "0");
}

}  // namespace
}  // namespace tavik::graphs
