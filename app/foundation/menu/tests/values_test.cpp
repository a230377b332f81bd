// Reads through the value cache, the availability test and the checked write.

#include "menu_fixture.h"

namespace tavik {
namespace {

// A menu of its own whose script has the value X with the given meta keys.
struct OwnedX {
  MenuProbe menu;
  RecordingScript owner;
  OwnedX(const char* value, const char* range, const char* items) {
    owner.values = {{"X", value}};
    if (range) owner.values["X:_Range_"] = range;
    if (items) owner.values["X:_Items_"] = items;
    owner.Attach(menu);
  }
};

TEST_F(MenuTest, ReadsAskTheScriptOnceUntilAWriteOrANewPage) {
  script.values = {{"Freq", "1k"}};
  Add({"Main=TMenu", "Main:Other=TMenu"});
  menu.GetValue("Freq");
  menu.GetValue("Freq");
  EXPECT_EQ(script.reads["Freq"], 1);
  // Each of these makes the next read of the name ask again.
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"ChangeValue", [&] { menu.ChangeValue("Freq", "2k"); }},
      {"SetValue", [&] { menu.SetValue("Freq", "3k"); }},
      {"write from a key", [&] { menu.WriteValue("Freq", "4k"); }},
      {"RedrawPage", [&] { menu.RedrawPage(); }},
      {"SetPage", [&] { menu.SetPage("Main"); }},
      {"BackPage", [&] { menu.SetPage("Main:Other"); menu.GetValue("Freq"); script.reads["Freq"] = 0; menu.BackPage(); }},
  };
  for (const auto& [what, step] : steps) {
    script.reads["Freq"] = 0;
    step();
    menu.GetValue("Freq");
    menu.GetValue("Freq");
    EXPECT_EQ(script.reads["Freq"], 1) << what;
  }
  // UpdatePage keeps the cache.
  script.reads["Freq"] = 0;
  menu.UpdatePage();
  menu.GetValue("Freq");
  EXPECT_EQ(script.reads["Freq"], 0);
}

TEST_F(MenuTest, ACachedEmptyValueCountsAsKnown) {
  script.values = {{"Label", ""}};
  EXPECT_EQ(menu.GetValue("Label"), "");
  EXPECT_EQ(menu.ErrorCode(), 0);
  EXPECT_EQ(menu.GetValue("Label"), "");
  EXPECT_EQ(menu.ErrorCode(), 0);
  EXPECT_EQ(script.reads["Label"], 1);
  // An unknown name is cached with its code too.
  menu.GetValue("Nobody");
  EXPECT_EQ(menu.ErrorCode(), -100);
  menu.GetValue("Nobody");
  EXPECT_EQ(menu.ErrorCode(), -100);
  EXPECT_EQ(script.reads["Nobody"], 1);
}

TEST_F(MenuTest, AvailabilityOfAValue) {
  struct Case {
    const char* range;
    const char* items;
    int code;
  };
  const Case cases[] = {
      {nullptr, "   ", -200},          // the not-available mark
      {"INT,0,10", "   ", -200},
      {"INT,,10", nullptr, -200},      // a range without minimum
      {"INT,0,", nullptr, -200},       // or without maximum
      {"INT,,", "1,2", 0},             // items make the range bounds irrelevant
      {"INT,0,10", nullptr, 0},
      {nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    OwnedX x("5", c.range, c.items);
    MenuProbe& fresh = x.menu;
    RecordingScript& owner = x.owner;
    const std::string value = fresh.GetValue("X");
    EXPECT_EQ(fresh.ErrorCode(), c.code) << (c.range ? c.range : "-") << " " << (c.items ? c.items : "-");
    EXPECT_EQ(value, c.code == 0 ? "5" : "");
    EXPECT_EQ(owner.reads["X"], c.code == 0 ? 1 : 0);
  }
  menu.GetValue("");
  EXPECT_EQ(menu.ErrorCode(), -100);
  EXPECT_TRUE(script.reads.empty());
}

TEST_F(MenuTest, SetValueNormalisesAndClamps) {
  struct Case {
    const char* range;
    const char* items;
    const char* written;
    int code;
    const char* stored;
  };
  const Case cases[] = {
      {"INT,0,10", nullptr, "12.7", 0, "10"},
      {"INT,0,10", nullptr, "3.5", 0, "4"},
      {"INT,0,10", nullptr, "-3.5", 0, "0"},
      {"HEX,0,300", nullptr, "2.5", 0, "3"},
      {"FLT,0,1", nullptr, "0.25", 0, "0.25"},
      {"FLT,0,1", nullptr, "7", 0, "1"},
      {"ENG,0,10M", nullptr, "1500", 0, "1.5k"},
      {"ENG,1k,10M", nullptr, "garbage", 0, "1k"},  // unreadable counts as 0, then clamped
      {"INT,0,10", nullptr, "", -220, nullptr},
      {"INT,,10", nullptr, "5", -200, nullptr},
      {"ENG,0,1", "100,50,20,10", "5", 0, "10"},
      {"ENG,0,1", "100,50,20,10", "500", 0, "100"},
      {"ENG,0,1", "100,50,20,10", "30", 0, "30"},
      {nullptr, "Off,On", "on", 0, "On"},
      {nullptr, "Off,On", "Maybe", -220, nullptr},
      {nullptr, "Off,On", "", -220, nullptr},
      {nullptr, "   ", "On", -200, nullptr},
      {nullptr, nullptr, "anything", 0, "anything"},
  };
  for (const Case& c : cases) {
    OwnedX x("old", c.range, c.items);
    MenuProbe& fresh = x.menu;
    RecordingScript& owner = x.owner;
    const std::string label = std::string(c.range ? c.range : "-") + " " + (c.items ? c.items : "-") + " " + c.written;
    EXPECT_EQ(fresh.SetValue("X", c.written), c.code) << label;
    EXPECT_EQ(fresh.ErrorCode(), c.code) << label;
    if (c.stored) {
      ASSERT_EQ(owner.writes.size(), 1u) << label;
      EXPECT_EQ(owner.writes[0].second, c.stored) << label;
    } else {
      EXPECT_TRUE(owner.writes.empty()) << label;
    }
  }
}

TEST_F(MenuTest, AliasTakesPartOnlyInTheCheck) {
  script.values = {{"A", "x"}, {"B:_Items_", "Off,On"}};
  // The name has no check, the alias refuses the value.
  EXPECT_EQ(menu.SetValueAlias("A", "B", "Maybe"), -220);
  EXPECT_TRUE(script.writes.empty());
  // The alias accepts and normalises; the write goes to the name only.
  EXPECT_EQ(menu.SetValueAlias("A", "B", "on"), 0);
  ASSERT_EQ(script.writes.size(), 1u);
  EXPECT_EQ(script.writes[0], (std::pair<std::string, std::string>{"A", "On"}));
  // GetValueAlias falls back when the name does not answer.
  script.values["B"] = "Off";
  EXPECT_EQ(menu.GetValueAlias("Missing", "B"), "Off");
  EXPECT_EQ(menu.ErrorCode(), 0);
}

TEST(MenuValueTable, AnswersWhenNoScriptKnowsTheName) {
  MenuProbe menu;
  menu.AddValue("Local", "1");
  EXPECT_EQ(menu.GetValue("Local"), "1");
  EXPECT_EQ(menu.ErrorCode(), 0);
  EXPECT_EQ(menu.SetValue("Local", "2"), 0);
  EXPECT_EQ(menu.ValueTable().Value("Local"), "2");
  EXPECT_EQ(menu.SetValue("Unknown", "2"), -100);
  EXPECT_EQ(menu.ValueTable().IndexOfName("Unknown"), -1);
  // With a script that does not know the name, the table still answers.
  RecordingScript script;
  script.Attach(menu);
  EXPECT_EQ(menu.SetValue("Local", "3"), 0);
  EXPECT_EQ(menu.GetValue("Local"), "3");
  EXPECT_EQ(menu.ErrorCode(), 0);
  EXPECT_EQ(script.reads["Local"], 1);
  // DeleteValues takes the name and everything below it.
  menu.AddValue("Local:Sub", "4");
  menu.AddValue("Locally", "5");
  menu.DeleteValues("Local");
  EXPECT_EQ(menu.ValueTable().Lines(), (std::vector<std::string>{"Locally=5"}));
}

}  // namespace
}  // namespace tavik
