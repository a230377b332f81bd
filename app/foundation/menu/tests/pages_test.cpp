// Page changes with their history and events, table edits, states and the
// key index operations.

#include "menu_fixture.h"

namespace tavik {
namespace {

// The table built here has 14 lines, and tests below read them by position: 0 Main, 1 Main:Freq, 2
// Center, 3 to 10 Item1 to Item8, 11 Scroll, 12 Mode, 13 Run. A line put in between shifts the
// indexes passed to MenuTable().Get.
class PagesTest : public MenuTest {
 protected:
  PagesTest() {
    Add({"Main=TMenu", "Main:Freq=TMenu", "Main:Freq:Center=TNumber,Center"});
    // Eight submenus together with Center and Scroll give Main:Freq 10 items, enough for a second
    // sub-page.
    for (int i = 1; i <= 8; ++i) menu.AddButton("Main:Freq:Item" + std::to_string(i) + "=TMenu");
    Add({"Main:Freq:Scroll=TScroll,Wheel", "Main:Mode=TSelect,Mode", "Main:Run=TExecute,Run 1"});
    script.values = {{"Center", "1k"}, {"Center:_Range_", "ENG,0,10k"}, {"Mode", "A"}, {"Mode:_Items_", "A,B,C"}};
  }
};

TEST_F(PagesTest, SetPageKeepsAHistoryAndFiresBothEvents) {
  menu.SetPage("Main");
  EXPECT_EQ(menu.PageHistory().Count(), 0);
  // The changing event comes before the change event, and keys=3 agrees with the three children of
  // Main: Freq, Mode and Run.
  EXPECT_EQ(script.pageEvents, (std::vector<std::string>{"changing >Main current=Main", "change >Main keys=3"}));
  menu.SetPage("Main:Freq");
  menu.SetSubPage(2);
  EXPECT_EQ(menu.GetSubPage(), 2);
  // A history line names the place that was left, not the one entered: leaving Main added Main=1,
  // and turning Main:Freq to sub-page 2 added Main:Freq=1.
  EXPECT_EQ(menu.PageHistory().Lines(), (std::vector<std::string>{"Main=1", "Main:Freq=1"}));

  // The page shown, again: no history line (sub-page 1 only), both events,
  // every value read afresh.
  menu.SetSubPage(1);
  // Turning back to sub-page 1 has just added Main:Freq=2, so the count kept here is 3.
  const int historyBefore = menu.PageHistory().Count();
  const int readsBefore = script.reads["Center"];
  script.pageEvents.clear();
  menu.SetPage("Main:Freq");
  EXPECT_EQ(menu.PageHistory().Count(), historyBefore);
  EXPECT_EQ(script.pageEvents.size(), 2u);
  EXPECT_EQ(script.reads["Center"], readsBefore + 1);

  // Back to the saved sub-page: the newest line is Main:Freq=2.
  menu.BackPage();
  EXPECT_EQ(menu.GetPage(), "Main:Freq");
  EXPECT_EQ(menu.GetSubPage(), 2);
  menu.BackPage();
  EXPECT_EQ(menu.GetSubPage(), 1);
  menu.BackPage();
  EXPECT_EQ(menu.GetPage(), "Main");
  // BackPage takes its line out of the history and adds none of its own, so three calls use up the
  // three lines.
  EXPECT_EQ(menu.PageHistory().Count(), 0);
  menu.BackPage();  // empty history: nothing
  EXPECT_EQ(menu.GetPage(), "Main");
}

TEST_F(PagesTest, OnlyMenuAndSelectLinesArePages) {
  menu.SetPage("Main");
  script.pageEvents.clear();
  // Center and Run are in the table, so it is their types, TNumber and TExecute, that keep them
  // from being pages; Nowhere and the empty path match no line at all.
  for (const char* path : {"Main:Freq:Center", "Main:Run", "Nowhere", ""}) {
    menu.SetPage(path);
    EXPECT_EQ(menu.GetPage(), "Main") << path;
  }
  // A refused path must not even raise the changing event, so the test for a page has to come
  // before the events.
  EXPECT_TRUE(script.pageEvents.empty());
  menu.SetPage("main:mode");  // found without regard to case, shown as written
  EXPECT_EQ(menu.GetPage(), "main:mode");
  // CheckPage compares with the path exactly as it was given to SetPage, so the table's own
  // spelling does not match here.
  EXPECT_FALSE(menu.CheckPage("Main:Mode"));
  EXPECT_TRUE(menu.CheckPage("main:mode"));
  EXPECT_FALSE(menu.CheckPage(""));
}

TEST_F(PagesTest, SubPageOutOfRangeChangesNothing) {
  menu.SetPage("Main:Freq");  // 10 items, 7 per sub-page
  ASSERT_EQ(menu.KeysPerPage(), 7);
  // Ten items at seven per sub-page make two sub-pages, so 3 is the first number too high, while 0
  // and -1 lie below the first.
  for (int n : {0, 3, -1}) {
    menu.SetSubPage(n);
    EXPECT_EQ(menu.GetSubPage(), 1) << n;
  }
  EXPECT_EQ(menu.PageHistory().Count(), 0);
  MenuProbe unbuilt;
  unbuilt.SetSubPage(1);  // before any page build
  EXPECT_EQ(unbuilt.GetSubPage(), 1);
  EXPECT_EQ(unbuilt.PageHistory().Count(), 0);
}

TEST_F(PagesTest, DeleteButtonsTakesThePathAndItsSubtreeOnly) {
  menu.AddButton("Main:Frequency=TMenu");
  menu.AddButton("Main:Freq2=TMenu");
  // A line goes when its path equals the argument or continues it with a colon. Main:Frequency and
  // Main:Freq2 merely start with the same letters and stay: of 16 lines, Main:Freq and its ten
  // children go and 5 remain.
  menu.DeleteButtons("Main:Freq");
  std::vector<std::string> paths;
  for (const std::string& line : menu.MenuTable().Lines()) paths.push_back(ParseMenuLine(line).path);
  EXPECT_EQ(paths, (std::vector<std::string>{"Main", "Main:Mode", "Main:Run", "Main:Frequency", "Main:Freq2"}));
  // Deletion is case-sensitive, unlike the lookup in SetPage, so this call finds nothing to
  // remove.
  menu.DeleteButtons("main:mode");  // exact case
  EXPECT_EQ(menu.MenuTable().Count(), 5);
}

TEST_F(PagesTest, EnableAndVisibleRewriteTheirField) {
  menu.SetButtonEnable("Main:Run", false);
  // The path is matched without regard to case, yet the rewritten line keeps the spelling of the
  // table.
  menu.SetButtonVisible("main:freq", false);
  // Counting the type as the first field, the fourth holds visible and the fifth enabled; 0
  // switches off and an empty field means on. The rewritten line is padded with commas up to the
  // fifth field.
  EXPECT_EQ(menu.MenuTable().Get(13), "Main:Run=TExecute,Run 1,,,0");
  EXPECT_EQ(menu.MenuTable().Get(1), "Main:Freq=TMenu,,,0,");
  menu.SetButtonEnable("Main:Run", true);
  // Switching on again empties the field but leaves the padding, so the line does not return to
  // its first text.
  EXPECT_EQ(menu.MenuTable().Get(13), "Main:Run=TExecute,Run 1,,,");
  // A path without a line is ignored; no line is added for it, and the count stays at 14.
  menu.SetButtonEnable("Main:None", false);
  EXPECT_EQ(menu.MenuTable().Count(), 14);
}

TEST_F(PagesTest, TitleAliasReplacesTheLastLevel) {
  menu.SetPage("Main:Freq");
  EXPECT_EQ(menu.Title().title, "Freq");
  menu.SetPageTitleAlias("Main:Freq", "Frequency");
  menu.UpdatePage();
  EXPECT_EQ(menu.Title().title, "Frequency");
  // An empty alias takes the entry away, and the title falls back to the last level of the path.
  menu.SetPageTitleAlias("Main:Freq", "");
  menu.UpdatePage();
  EXPECT_EQ(menu.Title().title, "Freq");
}

TEST_F(PagesTest, GoToPageKeyTurnsSubPagesWithoutHistoryOrEvents) {
  menu.SetPage("Main:Freq");
  script.pageEvents.clear();
  const int history = menu.PageHistory().Count();
  // With more items than fit, key 8 turns the sub-page and wraps from the last one to the first.
  // SetSubPage would add a history line for the same move.
  menu.SetButton(8);
  EXPECT_EQ(menu.GetSubPage(), 2);
  menu.SetButton(8);
  EXPECT_EQ(menu.GetSubPage(), 1);
  EXPECT_EQ(menu.PageHistory().Count(), history);
  EXPECT_TRUE(script.pageEvents.empty());
}

TEST_F(PagesTest, SelectPageWritesTheItemAndGoesBack) {
  menu.SetPage("Main");
  // Mode is the second child of Main, and its TSelect type makes the key open a page instead of
  // writing a value.
  menu.SetButton(2);  // Mode...
  EXPECT_EQ(menu.GetPage(), "Main:Mode");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"A", "B", "C", "", "", "", "", ""}));
  // The underline marks the item equal to the current value, here A.
  EXPECT_TRUE(menu.SoftKey(1).captionUnderlined);
  EXPECT_FALSE(menu.SoftKey(2).captionUnderlined);
  // Key 3 stands for the third item, C. The press writes it and returns to Main, where key 2 must
  // already show the new value.
  menu.SetButton(3);
  EXPECT_EQ(script.writes.back(), (std::pair<std::string, std::string>{"Mode", "C"}));
  EXPECT_EQ(menu.GetPage(), "Main");
  EXPECT_EQ(menu.SoftKey(2).valueText, "C");
}

TEST_F(PagesTest, ItemIndexesCountOverAllSubPages) {
  menu.SetPage("Main:Freq");  // Center, Item1 .. Item8, Scroll: 10 items
  ASSERT_EQ(menu.ItemCount(), 10);
  // Item 10 is the third of sub-page 2 (10 - 7 = 3). Without leave to turn the sub-page the call
  // does nothing.
  menu.SetCurrentButtonIndex(10, false);  // on sub-page 2, not turned
  EXPECT_EQ(menu.GetSubPage(), 1);
  EXPECT_EQ(menu.GetButton(), 0);
  menu.SetCurrentButtonIndex(10, true);
  EXPECT_EQ(menu.GetSubPage(), 2);
  EXPECT_EQ(menu.GetButton(), 3);
  EXPECT_EQ(menu.GetButtonIndex(), 10);
  menu.SetCurrentButtonIndex(11, true);  // out of range closes the knob binding
  EXPECT_EQ(menu.GetButton(), 0);
  EXPECT_EQ(menu.GetButtonIndex(), 0);
}

TEST_F(PagesTest, BusyStopsKeyClicksButNotCancel) {
  std::vector<int> clicks;
  int cancels = 0;
  menu.OnSoftkeyClick = [&](TTavikMenu&, int32_t btn) { clicks.push_back(btn); };
  menu.OnCancelClick = [&](TTavikMenu&) { ++cancels; };
  menu.ClickKey(3);
  menu.SetBusy(true);
  menu.ClickKey(4);
  menu.ClickTitle();
  menu.SetPage("Main");
  // Key 1 would open Main:Freq, so a page that is still Main shows the press was dropped, although
  // SetPage itself works while busy.
  menu.SetButton(1);  // no activation while busy
  EXPECT_EQ(menu.GetPage(), "Main");
  menu.SetBusy(false);
  menu.ClickKey(0);
  // Key 4 was clicked inside the busy span and is missing; 3 and 0 were clicked outside it.
  EXPECT_EQ(clicks, (std::vector<int>{3, 0}));
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(menu.Busy().panelVisible);
}

TEST_F(PagesTest, PanelLockShowsOnTheCancelLabel) {
  menu.SetPanelLock(true);
  // Text and flag change together: the widget's paintEvent chooses the blue box from the flag and
  // draws whatever the text holds.
  EXPECT_EQ(menu.Title().cancelText, "PANEL LOCK");
  EXPECT_TRUE(menu.Title().panelLock);
  menu.SetPanelLock(false);
  EXPECT_EQ(menu.Title().cancelText, "Cancel - Back");
  EXPECT_FALSE(menu.Title().panelLock);
}

// Records the menu's knob and letter reports, one row of title, unit, value and two value parts
// per call. The handlers capture this, so the object must not be moved after Attach while reports
// can still come.
struct KnobDisplay {
  std::vector<std::vector<std::string>> shown;
  std::vector<std::string> abc;
  void Attach(TTavikMenu& menu) {
    menu.OnKnobChange = [this](TTavikMenu&, const std::string& t, const std::string& u, const std::string& v,
                               const std::string& v1, const std::string& v2) { shown.push_back({t, u, v, v1, v2}); };
    menu.OnAbcChange = [this](TTavikMenu&, const std::string& a) { abc.push_back(a); };
  }
};

TEST_F(PagesTest, KnobDisplaySplitsEngineeringNumbers) {
  script.values["Span"] = "1.5k";
  script.values["Span:_Unit_"] = "Hz";
  script.values["Span:_Range_"] = "ENG,0,1M";
  script.values["Gain:_Range_"] = "FLT,0,10";
  script.values["Gain:_Unit_"] = "dB";
  KnobDisplay display;
  display.Attach(menu);
  struct Case {
    const char* path;
    const char* type;
    const char* value;
    const char* name;
    std::vector<std::string> shown;
    const char* abc;
  };
  // With an ENG range the suffix moves to the unit and the digits split after the point: 1.5k in
  // Hz gives kHz, "1." and "5". A plain 20 stays whole in the first part, and a FLT value leaves
  // both parts empty. The title is the last path level with its line break turned into a space,
  // and a text value comes back in capitals for the letter report.
  const Case cases[] = {
      {"Main:Freq\nSpan", "tnumber", "1.5k", "Span", {"Freq Span", "kHz", "1.5k", "1.", "5"}, ""},
      {"Main:Span", "TNumber", "20", "Span", {"Span", "Hz", "20", "20", ""}, ""},
      {"Main:Gain", "TNumber", "2.5", "Gain", {"Gain", "dB", "2.5", "", ""}, ""},
      {"Main:Title", "TText", "abc", "", {"Title", "", "abc", "", ""}, "ABC"},
      {"", "", "", "", {"", "", "", "", ""}, ""},
  };
  for (const Case& c : cases) {
    display.shown.clear();
    display.abc.clear();
    menu.NotifyKnob(c.path, c.type, c.value, c.name);
    // Both handlers fire exactly once per call, even when there is nothing to show, so that an old
    // display gets cleared.
    ASSERT_EQ(display.shown.size(), 1u) << c.path;
    EXPECT_EQ(display.shown[0], c.shown) << c.path;
    EXPECT_EQ(display.abc, std::vector<std::string>{c.abc}) << c.path;
  }
}

TEST_F(PagesTest, KnobLockSilencesTheKnobDisplay) {
  script.values["Span:_Unit_"] = "Hz";
  KnobDisplay display;
  display.Attach(menu);
  // The lock takes a whole table line; the name after the comma leads to Span:_Unit_. The value
  // stays empty because the script has none for Span.
  menu.SetLockKnobAssignment("Main:Span=TNumber,Span");
  ASSERT_EQ(display.shown.size(), 1u);
  EXPECT_EQ(display.shown[0], (std::vector<std::string>{"Span", "Hz", "", "", ""}));
  EXPECT_EQ(menu.KnobLock(), "Main:Span=TNumber,Span");
  menu.NotifyKnob("Main:Other", "TNumber", "1", "");
  menu.SetPage("Main");  // closes the entry: no display change while locked
  EXPECT_EQ(display.shown.size(), 1u);
  // Releasing the lock reports one blank row, which wipes the locked display.
  menu.SetLockKnobAssignment("");
  EXPECT_EQ(menu.KnobLock(), "");
  ASSERT_EQ(display.shown.size(), 2u);
  EXPECT_EQ(display.shown[1], (std::vector<std::string>(5, "")));
}

TEST(MenuLayoutTest, KeysSpreadEvenlyBelowTheTitle) {
  // 598 high: gap (598 - 46 - 544) / 8 = 1, keys every 69 from 47.
  const MenuLayout layout = ComputeMenuLayout(142, 598, 23, 16);
  for (int i = 1; i <= 8; ++i) {
    // Key 8 starts at 47 + 7 * 69 = 530 and with its height of 68 ends exactly at 598.
    EXPECT_EQ(layout.key[i].top, 47 + (i - 1) * 69) << i;
    EXPECT_EQ(layout.key[i].height, 68);
    EXPECT_EQ(layout.separator[i].Bottom(), layout.key[i].top);
    EXPECT_EQ(layout.valueBox[i].Bottom(), layout.key[i].Bottom() - 2);
    EXPECT_EQ(layout.radioRow[i].Bottom(), layout.key[i].Bottom() - 2);
  }
  EXPECT_EQ(layout.separator[1].top, 46);
  EXPECT_EQ(layout.valueBox[1].width, 134);
  EXPECT_EQ(layout.valueLabel[1].width, 128);
  EXPECT_EQ(layout.radioRow[1].height, 21);  // value label (17) + 4
  EXPECT_EQ(layout.cancelLabel.Bottom(), 44);
  EXPECT_EQ(layout.knobLeft, 142 - 4 - 15);
  // A fractional gap is floored per key: 600 high gives gap 1.25.
  const MenuLayout odd = ComputeMenuLayout(142, 600, 23, 16);
  EXPECT_EQ(odd.key[1].top, 47);   // 1.25 + 46
  EXPECT_EQ(odd.key[2].top, 116);  // 69.25 + 47.25 = 116.5
  // The fraction is carried along to the last key. Rounding the gap to 1 first would put key 8 at
  // 530.
  EXPECT_EQ(odd.key[8].top, 532);  // 7 * 69.25 + 47.25 = 532
}

}  // namespace
}  // namespace tavik

namespace tavik {
namespace {

// Main is shown before each test starts, with the radio on key 1, the execute line on key 2 and
// the scroll line on key 3.
class PressTest : public MenuTest {
 protected:
  PressTest() {
    script.values = {{"R", "B"}, {"R:_Items_", "A,B,C"}, {"Mode", "x"}, {"Wheel", ""}};
    Add({"Main=TMenu", "Main:R=TRadio,R", "Main:Go=TExecute,Mode y", "Main:Wheel=TScroll,Wheel"});
    menu.SetPage("Main");
  }
};

TEST_F(PressTest, ARadioKeyChoosesTheNextItem) {
  struct Case {
    const char* current;
    int cell;
    const char* written;
  };
  // Cell 0 stands for a press on the key itself: it moves to the next item, wraps from C to A, and
  // takes the first item when the current value is not in the list. A cell number writes that item
  // whatever the current value is.
  const Case cases[] = {{"B", 0, "C"}, {"C", 0, "A"}, {"A", 0, "B"}, {"none", 0, "A"}, {"A", 3, "C"}, {"C", 1, "A"}};
  for (const Case& c : cases) {
    script.values["R"] = c.current;
    // The script's value was changed behind the cache; without a redraw the key would count on
    // from the old one.
    menu.RedrawPage();
    script.writes.clear();
    if (c.cell == 0)
      menu.SetButton(1);
    else
      menu.ClickRadioCell(1, c.cell);
    ASSERT_EQ(script.writes.size(), 1u) << c.current << " " << c.cell;
    EXPECT_EQ(script.writes[0].second, c.written) << c.current << " " << c.cell;
    EXPECT_EQ(menu.SoftKey(1).valueText, c.written);
  }
}

TEST_F(PressTest, AnExecuteKeyWritesBehindTheBusyPanel) {
  bool panelShownDuringWrite = false;
  // The fixture's handler is kept and called from the wrapper, so the write is still recorded
  // while the busy state is sampled in the middle of it.
  auto setter = menu.OnSetValue;
  menu.OnSetValue = [&](TTavikMenu& m, const std::string& name, const std::string& value, int32_t& code) {
    panelShownDuringWrite = m.Busy().panelVisible && m.Busy().label == "Go";
    setter(m, name, value, code);
  };
  // The line's "Mode y" names the value and the text to write. The underline shows that Mode
  // already holds y, which is not so until the key is pressed.
  EXPECT_FALSE(menu.SoftKey(2).captionUnderlined);
  menu.SetButton(2);
  EXPECT_EQ(script.writes.back(), (std::pair<std::string, std::string>{"Mode", "y"}));
  EXPECT_TRUE(panelShownDuringWrite);
  EXPECT_FALSE(menu.Busy().panelVisible);
  EXPECT_TRUE(menu.SoftKey(2).captionUnderlined);
  // A script that stays busy leaves the panel up with its hint.
  menu.OnSetValue = [&](TTavikMenu& m, const std::string&, const std::string&, int32_t& code) {
    m.SetBusy(true);
    code = 0;
  };
  menu.SetButton(2);
  EXPECT_TRUE(menu.Busy().panelVisible);
  EXPECT_EQ(menu.Busy().label, "Press Cancel to Abort");
}

TEST_F(PressTest, AScrollKeyTakesTheKnob) {
  menu.SetButton(3);
  // Wheel starts out empty, and taking the knob writes it as 0.
  EXPECT_EQ(script.writes.back(), (std::pair<std::string, std::string>{"Wheel", "0"}));
  EXPECT_EQ(menu.GetButton(), 3);
  EXPECT_FALSE(menu.Entry().visible);
  menu.SetButton(1);  // a radio key leaves the knob where it is
  EXPECT_EQ(menu.GetButton(), 3);
}

}  // namespace
}  // namespace tavik
