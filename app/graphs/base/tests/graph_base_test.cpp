#include <gtest/gtest.h>

#include <QApplication>

#include <string>
#include <utility>
#include <vector>

#include "graphs/graph_base.h"

namespace tavik::graphs {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "graph_base_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// A graph with a small table; its one setter stores the value and records
// the reason and the linked flag it saw.
class SmallGraph : public TTavikGraph {
 public:
  SmallGraph() : TTavikGraph(nullptr) { ApplyDefaults(); }
  void ClearHeader() override { ++clears; }
  void FillDefaultSettings(TMyStringList& s) override {
    ClearHeader();
    s.Add("Mode:_Items_=Off,On,Auto");
    s.Add("Mode=Off");
    s.Add("Level:_Range_=INT,-5,5");
    s.Add("Level=2");
    s.Add("Level:_Unit_=dB");
    s.Add("Gain:_Range_=ENG,1m,10k");
    s.Add("Gain=1");
    s.Add("Ratio:_Range_=FLT,0,1");
    s.Add("Ratio=0.5");
    s.Add("Name=x");
  }
  void FillHeaderRanges(TMyStringList&) override {}
  int DispatchMenuValue(const std::string& name, const std::string& value) override {
    calls.emplace_back(name, Linked());
    if (name == "Nested") {
      ReasonScope inner(*this, REASON_ROLL);
      seenReasons.push_back(GetReason());
      return 0;
    }
    std::string v = value;
    for (const char* key : {"Mode", "Level", "Gain", "Ratio", "Name"})
      if (name == key) return StoreMenuValue(name, v);
    return kMenuUnknownKey;
  }
  using TTavikGraph::ReasonScope;
  using TTavikGraph::TimestampScope;
  int clears = 0;
  std::vector<std::pair<std::string, bool>> calls;
  std::vector<int> seenReasons;
};

TEST(GraphBase, DefaultsApplyEveryValueLineButNoMetaEntry) {
  App();
  SmallGraph g;
  std::vector<std::string> keys;
  for (const auto& call : g.calls) keys.push_back(call.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"Mode", "Level", "Gain", "Ratio", "Name"}));
  EXPECT_EQ(g.clears, 1);
}

TEST(GraphBase, StoreFollowsItemsAndRanges) {
  App();
  SmallGraph g;
  std::vector<std::pair<std::string, std::string>> echoes;
  g.OnChangeMenuValue = [&](TTavikGraph&, const std::string& n, const std::string& v) {
    echoes.emplace_back(n, v);
  };
  struct Case {
    const char* key;
    const char* value;
    int result;
    const char* stored;  // table value afterwards
    const char* echoed;
  } cases[] = {
      {"Mode", "auto", 0, "Auto", "Auto"},     // the item in its own case
      {"Mode", "Maybe", -220, "Auto", "Maybe"},  // refused, still echoed
      {"Mode", "", -220, "Auto", ""},
      {"Level", "3.5", 0, "4", "4"},           // INT: nearest, ties to even
      {"Level", "2.5", 0, "2", "2"},
      {"Level", "99", 0, "5", "5"},            // clamped
      {"Gain", "0.0000001", 0, "1m", "1m"},    // ENG
      {"Gain", "2500", 0, "2.5k", "2.5k"},
      {"Ratio", "0.25", 0, "0.25", "0.25"},    // FLT general form
      {"Name", "free text", 0, "free text", "free text"},
  };
  for (const Case& c : cases) {
    echoes.clear();
    EXPECT_EQ(g.SetMenuValue(c.key, c.value), c.result) << c.key << "=" << c.value;
    EXPECT_EQ(g.Settings().Value(c.key), c.stored) << c.key << "=" << c.value;
    ASSERT_EQ(echoes.size(), 1u);
    EXPECT_EQ(echoes[0].second, c.echoed);
  }
  EXPECT_EQ(g.SetMenuValue("Unknown", "1"), kMenuUnknownKey);
  EXPECT_EQ(g.ErrorCode(), kMenuUnknownKey);
}

TEST(GraphBase, LinkPrefixIsStrippedAndFlagsOnlyThatCall) {
  App();
  SmallGraph g;
  std::vector<std::string> echoed;
  g.OnChangeMenuValue = [&](TTavikGraph&, const std::string& n, const std::string&) { echoed.push_back(n); };
  g.calls.clear();
  EXPECT_EQ(g.SetMenuValue("lInK:Mode", "On"), 0);
  EXPECT_EQ(g.SetMenuValue("Mode", "Off"), 0);
  ASSERT_EQ(g.calls.size(), 2u);
  EXPECT_EQ(g.calls[0], (std::pair<std::string, bool>{"Mode", true}));
  EXPECT_EQ(g.calls[1], (std::pair<std::string, bool>{"Mode", false}));
  EXPECT_EQ(echoed, (std::vector<std::string>{"Mode", "Mode"}));
}

TEST(GraphBase, EntriesKeepEmptyUnitsOnly) {
  App();
  SmallGraph g;
  int events = 0;
  g.OnChangeMenuValue = [&](TTavikGraph&, const std::string&, const std::string&) { ++events; };
  g.SetMenuEntry("Level:_Unit_", "");
  g.SetMenuEntry("PixelWidth", "");
  EXPECT_EQ(g.Settings().IndexOf("Level:_Unit_="), g.Settings().IndexOfName("Level:_Unit_"));
  EXPECT_GE(g.Settings().IndexOfName("Level:_Unit_"), 0);
  EXPECT_LT(g.Settings().IndexOfName("PixelWidth"), 0);
  EXPECT_EQ(events, 2);
}

TEST(GraphBase, OutermostReasonStaysVisibleAndTimestampRestores) {
  App();
  SmallGraph g;
  {
    SmallGraph::ReasonScope outer(g, REASON_OPEN);
    g.SetMenuValue("Nested", "1");
    EXPECT_EQ(g.GetReason(), REASON_OPEN);
    {
      SmallGraph::TimestampScope stamp(g);
      EXPECT_EQ(g.GetReason(), REASON_TIMESTAMP);
    }
    EXPECT_EQ(g.GetReason(), REASON_OPEN);
  }
  EXPECT_EQ(g.seenReasons, std::vector<int>{REASON_OPEN});
  EXPECT_EQ(g.GetReason(), REASON_NONE);
  g.SetMenuValue("Nested", "1");
  EXPECT_EQ(g.seenReasons.back(), REASON_ROLL);
  EXPECT_EQ(g.GetReason(), REASON_NONE);
}

}  // namespace
}  // namespace tavik::graphs
