// Which items a page shows on which keys, and how each key is drawn.

#include "menu_fixture.h"

namespace tavik {
namespace {

// Gives the type that Captions() returns, so that a whole page is compared at once. All eight keys
// must be listed, with "" for the empty ones, or the sizes differ.
std::vector<std::string> Expected(std::initializer_list<const char*> captions) {
  return std::vector<std::string>(captions.begin(), captions.end());
}

// Nine items do not fit on eight keys, so key 8 becomes "Go to page" and seven remain for items,
// which makes two sub-pages. From the last sub-page the key leads back to the first.
TEST_F(MenuTest, SubPagesWithTheGoToPageKey) {
  menu.AddButton("Main=TMenu");
  for (int i = 1; i <= 9; ++i) menu.AddButton("Main:I" + std::to_string(i) + "=TMenu");
  menu.SetPage("Main");
  EXPECT_EQ(menu.ItemCount(), 9);
  EXPECT_EQ(menu.KeysPerPage(), 7);
  EXPECT_EQ(Captions(), Expected({"I1...", "I2...", "I3...", "I4...", "I5...", "I6...", "I7...",
                                  "Go to page 2 \n(of 2)"}));
  // The key list counts from 0 while soft keys count from 1, so index 7 is key 8.
  EXPECT_EQ(menu.PageKeys().Get(7), "Go to page 2 \n(of 2)=TPage");
  menu.SetSubPage(2);
  EXPECT_EQ(Captions(), Expected({"I8...", "I9...", "", "", "", "", "", "Go to page 1 \n(of 2)"}));
  for (int key = 3; key <= 7; ++key) EXPECT_FALSE(menu.SoftKey(key).enabled) << key;
  EXPECT_TRUE(menu.SoftKey(8).enabled);

  // Eight items fill the keys exactly. No key has to be given up for turning pages, and
  // KeysPerPage goes back to 8.
  menu.DeleteButtons("Main:I9");
  menu.SetPage("Main");
  EXPECT_EQ(menu.KeysPerPage(), 8);
  EXPECT_EQ(Captions(), Expected({"I1...", "I2...", "I3...", "I4...", "I5...", "I6...", "I7...", "I8..."}));
}

// Two blanks and a star pin an item. Pinned items fill the keys from the bottom up in the order
// they were added, so P1 stands on key 8 and P2 above it, while the others start at key 1.
TEST_F(MenuTest, PinnedItemsStandOnTheLowestKeys) {
  Add({"Main=TMenu", "Main:A=TExecute", "Main:  *P1=TExecute", "Main:B=TExecute", "Main:  *P2=TExecute"});
  menu.SetPage("Main");
  EXPECT_EQ(Captions(), Expected({"A", "B", "", "", "", "", "P2", "P1"}));

  // Deleting "Main" takes the items below it along with the page line, so the page itself must be
  // added again before its items.
  menu.DeleteButtons("Main");
  menu.AddButton("Main=TMenu");
  for (int i = 1; i <= 7; ++i) menu.AddButton("Main:I" + std::to_string(i) + "=TExecute");
  Add({"Main:  *P1=TExecute", "Main:  *P2=TExecute"});
  menu.SetPage("Main");  // 8 - 2 pinned = 6 < 7 items: 5 per sub-page and "Go to page"
  EXPECT_EQ(menu.KeysPerPage(), 5);
  // "Go to page" claims key 8 and pushes the pinned items up by one, to keys 7 and 6.
  EXPECT_EQ(Captions(), Expected({"I1", "I2", "I3", "I4", "I5", "P2", "P1", "Go to page 2 \n(of 2)"}));

  // A fifth pinned item is placed like an ordinary one.
  menu.DeleteButtons("Main");
  Add({"Main=TMenu", "Main:  *P1=TExecute", "Main:  *P2=TExecute", "Main:  *P3=TExecute",
       "Main:  *P4=TExecute", "Main:  *P5=TExecute"});
  menu.SetPage("Main");
  EXPECT_EQ(Captions(), Expected({"P5", "", "", "", "P4", "P3", "P2", "P1"}));
}

// A number needs a minimum or at least one item: N0 has neither, N2 lacks the minimum, and the
// list of N4 is empty from its start. N5 stays although it has no maximum. R1 and S1 have only
// blanks as choices, H is marked hidden, and "Main:Deep:Er" lies a level too deep. The items that
// remain close up without gaps.
TEST_F(MenuTest, ItemsWithoutChoicesOrBoundsAreLeftOff) {
  script.values = {
      {"N1:_Range_", "INT,0,10"}, {"N2:_Range_", "INT,,10"}, {"N3:_Items_", "5,1"},
      {"N4:_Items_", ","},        {"N5:_Range_", "INT,3"},   {"R1:_Items_", "   "},
      {"R2:_Items_", "A,B"},      {"S1:_Items_", "   "},     {"S2:_Items_", "X"},
  };
  Add({"Main=TMenu", "Main:N0=TNumber,N0", "Main:N1=TNumber,N1", "Main:N2=TNumber,N2", "Main:N3=TNumber,N3",
       "Main:N4=TNumber,N4", "Main:N5=TNumber,N5", "Main:R1=TRadio,R1", "Main:R2=TRadio,R2",
       "Main:S1=TSelect,S1", "Main:S2=TSelect,S2", "Main:H=TExecute,,,x", "Main:Deep:Er=TExecute"});
  menu.SetPage("Main");
  EXPECT_EQ(Captions(), Expected({"N1", "N3", "N5", "R2", "S2...", "", "", ""}));
}

TEST_F(MenuTest, CaptionsGoThroughTheEscapeRule) {
  Add({"Main=TMenu", "Main:Temp \\260C=TExecute", "Main:a\\,b=TExecute", "Main:   Blank=TExecute"});
  menu.SetPage("Main");
  // The literal is split after \xB0 because the compiler would otherwise take the C as a further
  // hex digit.
  EXPECT_EQ(Captions(), Expected({"Temp \xB0" "C", "a,b", "", "", "", "", "", ""}));
  EXPECT_TRUE(menu.SoftKey(3).enabled);  // a blank caption still has its item
}

// A key is set aside for the step size only if its range has two different bounds. N and the six
// plain items then just fit on the remaining seven keys, so no further key goes to "Go to page".
TEST_F(MenuTest, StepRangeReservesAKey) {
  struct Case {
    const char* stepRange;
    int keysPerPage;
  };
  const Case cases[] = {{"ENG,1,1k", 7}, {"ENG,1", 8}, {"ENG,1,1", 8}, {"", 8}};
  for (const Case& c : cases) {
    // Replaces the whole map, so that nothing from the previous case remains.
    script.values = {{"N:_Range_", "ENG,0,1M"}, {"N:_Step_:_Range_", c.stepRange}};
    menu.DeleteButtons("Main");
    menu.AddButton("Main=TMenu");
    menu.AddButton("Main:N=TNumber,N");
    for (int i = 2; i <= 7; ++i) menu.AddButton("Main:I" + std::to_string(i) + "=TExecute");
    menu.SetPage("Main");
    EXPECT_EQ(menu.KeysPerPage(), c.keysPerPage) << c.stepRange;
    EXPECT_EQ(menu.PageKeys().Get(7), "") << c.stepRange;  // stays empty until an entry asks for it
  }
  // More than one step choice reserves a key, and then a step size with equal
  // bounds reserves one too.
  struct ChoiceCase {
    const char* choices;
    const char* stepRange;
    int keysPerPage;
  };
  const ChoiceCase choiceCases[] = {
      {"1,10", "", 7},
      {"1,10", "ENG,1,1", 5},  // 6 keys for 7 items: one more for "Go to page"
      {"1", "ENG,1,1", 8},
  };
  // The page lines and the range of N from the last case above are still in place; only the step
  // choices and the step range change. A single choice reserves nothing, as the last case shows.
  for (const ChoiceCase& c : choiceCases) {
    script.values["N:_StepSelect_:_Items_"] = c.choices;
    script.values["N:_Step_:_Range_"] = c.stepRange;
    menu.SetPage("Main");
    EXPECT_EQ(menu.KeysPerPage(), c.keysPerPage) << c.choices << " " << c.stepRange;
  }
}

// ENG and MAG shorten the value with a letter, so 0.00002 becomes 20 with the micro sign. HEX
// converts to base 16, FLT drops trailing zeros and INT shows the text as it is. The box is silver
// when the value cannot be changed: no maximum, equal bounds or a single item.
TEST_F(MenuTest, NumberCellsShowTheValueByTheirRangeType) {
  struct Case {
    const char* range;
    const char* items;
    const char* value;
    const char* shown;
    BoxColor color;
  };
  const Case cases[] = {
      {"ENG,0,10M", nullptr, "1500", "1.5k", BoxColor::Window},
      {"MAG,1u,1", nullptr, "0.00002", "20\xB5", BoxColor::Window},
      {"HEX,0,65535", nullptr, "255", "ff", BoxColor::Window},
      {"FLT,0,1", nullptr, "0.5000", "0.5", BoxColor::Window},
      {"INT,0,10", nullptr, "12.50", "12.50", BoxColor::Window},
      {"INT,5", nullptr, "5", "5", BoxColor::Silver},
      {"INT,5,5", nullptr, "5", "5", BoxColor::Silver},
      {"ENG,0,1", "100,50", "", "", BoxColor::Window},
      {nullptr, "100", "100", "100", BoxColor::Silver},
  };
  Add({"Main=TMenu", "Main:N=TNumber,N"});
  // N has neither a range nor items yet, so the page is still empty here. RedrawPage in the loop
  // chooses the items anew, and that brings N onto key 1.
  menu.SetPage("Main");
  for (const Case& c : cases) {
    script.values = {{"N", c.value}};
    if (c.range) script.values["N:_Range_"] = c.range;
    if (c.items) script.values["N:_Items_"] = c.items;
    menu.RedrawPage();
    const KeyState& key = menu.SoftKey(1);
    EXPECT_TRUE(key.valueBoxVisible) << c.range;
    EXPECT_EQ(key.valueText, c.shown) << c.value;
    EXPECT_EQ(key.valueBoxColor, c.color) << c.value;
    EXPECT_TRUE(key.captionAtTop);
  }
}

TEST_F(MenuTest, RadioCellsShareTheBoxWidth) {
  // The value is "bb" but the item is "BB": the match ignores case, so the middle cell is the
  // white one.
  script.values = {{"R", "bb"}, {"R:_Items_", "A,BB,CCC"}};
  Add({"Main=TMenu", "Main:R=TRadio,R"});
  menu.SetPage("Main");
  const KeyState& key = menu.SoftKey(1);
  const Rect box = menu.Layout().valueBox[1];
  // The widths below hold only for this box, which follows from the size the fixture gives the
  // menu.
  ASSERT_EQ(box.width, 134);
  EXPECT_FALSE(key.valueBoxVisible);
  // Text widths 8, 16, 24 (+4 each) = 60; each grows by (134 - 60) div 3 = 24,
  // the last takes the rest.
  const int lefts[] = {4, 40, 84};
  // 12 + 24 is 36 and 20 + 24 is 44. The last cell gets 134 - 36 - 44 = 54, two more than its own
  // share of 52, so that it ends flush with the box.
  const int widths[] = {36, 44, 54};
  const BoxColor colors[] = {BoxColor::BtnFace, BoxColor::Window, BoxColor::BtnFace};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(key.cells[i].visible) << i;
    EXPECT_EQ(key.cells[i].outer.left, lefts[i]) << i;
    EXPECT_EQ(key.cells[i].outer.width, widths[i]) << i;
    EXPECT_EQ(key.cells[i].color, colors[i]) << i;
  }
  EXPECT_EQ(key.cells[2].outer.Right(), box.Right());
  for (int i = 3; i < kRadioCellCount; ++i) EXPECT_FALSE(key.cells[i].visible) << i;
  EXPECT_TRUE(key.captionAtTop);
  EXPECT_EQ(key.valueBoxColor, BoxColor::Window);
}

TEST_F(MenuTest, UnitsAreFittedIntoTheCaption) {
  // Caption labels are 134 wide (16 cells of 8) and 39 high under a value box
  // (68 - 2 - 23 - 4): two lines of 16.
  struct Case {
    const char* caption;
    const char* unit;
    const char* shown;
  };
  // A short caption leaves the second line to the unit. "Reference Level" and "Offset (dBm)"
  // already need both lines, so the unit follows the caption directly. "Offset (dBm per Hz)" would
  // be 19 cells wide, so the unit is cut until "Offset (dBm ...)" fills exactly 16. The fourth
  // caption wraps to three lines by itself, and its unit is left out.
  const Case cases[] = {
      {"Center", "Hz", "Center\n(Hz)"},
      {"Reference Level Offset", "dBm", "Reference Level Offset (dBm)"},
      {"Reference Level Offset", "dBm per Hz", "Reference Level Offset (dBm ...)"},
      {"Very Long Caption Text Here Too", "V", "Very Long Caption Text Here Too"},
      {"  *Pinned", "s", "Pinned\n(s)"},
      {"Deg", "\\260", "Deg\n(\xB0)"},
  };
  for (const Case& c : cases) {
    script.values = {{"N", "1"}, {"N:_Range_", "INT,0,9"}, {"N:_Unit_", c.unit}};
    menu.DeleteButtons("Main");
    menu.AddButton("Main=TMenu");
    menu.AddButton(std::string("Main:") + c.caption + "=TNumber,N");
    menu.SetPage("Main");
    // The only item of the page stands on key 8 if it is pinned and on key 1 otherwise.
    const int key = IsPinnedCaption(c.caption) ? 8 : 1;
    EXPECT_EQ(menu.SoftKey(key).caption, c.shown) << c.caption << " / " << c.unit;
    EXPECT_EQ(menu.SoftKey(key).captionHeight, 39);
  }
  // Without a value box the caption is centred in 68 - 8.
  Add({"Main:Sub=TMenu"});
  menu.SetPage("Main");
  EXPECT_EQ(menu.SoftKey(2).caption, "Sub...");
  EXPECT_FALSE(menu.SoftKey(2).captionAtTop);
  EXPECT_EQ(menu.SoftKey(2).captionHeight, 60);
}

// The view counts the draws of each key. A key may be reported only when something it shows has
// changed, so comparing the whole map also catches needless draws of its neighbours.
TEST_F(MenuTest, UnchangedKeysKeepTheirDrawing) {
  script.values = {{"A", "1"}, {"A:_Range_", "INT,0,9"}, {"B", "2"}, {"B:_Range_", "INT,0,9"},
                   {"M", "x"}, {"M:_Items_", "x,y"}};
  Add({"Main=TMenu", "Main:A=TNumber,A", "Main:B=TNumber,B", "Main:M=TRadio,M", "Main:Go=TExecute,M y"});
  menu.SetPage("Main");
  // "M y" makes the key underlined while M has the value y; M is still x.
  EXPECT_FALSE(menu.SoftKey(4).captionUnderlined);
  // Building the page has drawn its keys, so the count starts again from here.
  view.keyDraws.clear();
  menu.UpdatePage();
  menu.RedrawPage();
  EXPECT_TRUE(view.keyDraws.empty());

  menu.SetValue("B", "7");
  menu.UpdatePage();
  EXPECT_EQ(view.keyDraws, (std::map<int, int>{{2, 1}}));
  EXPECT_EQ(menu.SoftKey(2).valueText, "7");

  // The script changes a value on its own: a redraw reads it afresh.
  view.keyDraws.clear();
  // The capital Y still matches the item y. Both keys that depend on M are drawn once: the radio
  // key 3 and key 4, whose underline follows M.
  script.values["M"] = "Y";
  menu.RedrawPage();
  EXPECT_EQ(view.keyDraws, (std::map<int, int>{{3, 1}, {4, 1}}));
  EXPECT_EQ(menu.SoftKey(3).cells[1].color, BoxColor::Window);
  EXPECT_TRUE(menu.SoftKey(4).captionUnderlined);

  // A changed range redraws the whole cell.
  view.keyDraws.clear();
  script.values["A:_Range_"] = "INT,1,1";
  // UpdatePage would not do here, since it works with values already read; RedrawPage asks the
  // script again.
  menu.RedrawPage();
  EXPECT_EQ(view.keyDraws, (std::map<int, int>{{1, 1}}));
  EXPECT_EQ(menu.SoftKey(1).valueBoxColor, BoxColor::Silver);
}

// Being disabled shows in different ways. Items without a value box get a grey caption. Those with
// a box keep their caption colour; the box of the text and of the item list turns silver, while
// that of the number with a range stays white. Keys 2 and 6 share the value T, so their difference
// comes from the disabled field alone.
TEST_F(MenuTest, DisabledKeysAndCaptionColours) {
  script.values = {{"N", "1"}, {"N:_Range_", "INT,0,9"}, {"T", "abc"}, {"L", "5"}, {"L:_Items_", "5,1"}};
  Add({"Main=TMenu", "Main:N=TNumber,N,,,0", "Main:T=TText,T,,,0", "Main:X=TExecute,,,,0", "Main:S=TMenu,,,,0",
       "Main:L=TNumber,L,,,0", "Main:E=TText,T"});
  menu.SetPage("Main");
  struct Expect {
    bool enabled;
    bool grey;
    BoxColor color;
  };
  const Expect expected[] = {{false, false, BoxColor::Window}, {false, false, BoxColor::Silver},
                             {false, true, BoxColor::BtnFace}, {false, true, BoxColor::BtnFace},
                             {false, false, BoxColor::Silver}, {true, false, BoxColor::Window}};
  for (int key = 1; key <= 6; ++key) {
    const KeyState& s = menu.SoftKey(key);
    EXPECT_EQ(s.enabled, expected[key - 1].enabled) << key;
    EXPECT_EQ(s.captionGrey, expected[key - 1].grey) << key;
    // The colour listed for the two items without a value box is therefore not compared.
    if (s.valueBoxVisible) {
      EXPECT_EQ(s.valueBoxColor, expected[key - 1].color) << key;
    }
  }
  EXPECT_EQ(menu.SoftKey(6).valueText, "abc");
}

}  // namespace
}  // namespace tavik

namespace tavik {
namespace {

// The step range of N sets one key aside on "Main", and the sub-menu offers a page to leave to
// while an entry is open.
class EntryTest : public MenuTest {
 protected:
  EntryTest() {
    script.values = {{"N", "100"},        {"N:_Range_", "ENG,0,1M"}, {"N:_Step_:_Range_", "ENG,1,1k"},
                     {"N:_Step_", "10"},  {"N:_Unit_", "Hz"},        {"T", "abc"}};
    Add({"Main=TMenu", "Main:N=TNumber,N", "Main:T=TText,T", "Main:A=TExecute", "Main:B=TExecute",
         "Main:Sub=TMenu", "Main:Sub:X=TExecute"});
    menu.SetPage("Main");
  }
};

// Key 8 is reserved when the page is built but stays blank until the entry of N opens, so the
// other items do not move when the step size appears.
TEST_F(EntryTest, ANumberEntryBringsItsStepKeys) {
  EXPECT_EQ(menu.KeysPerPage(), 7);
  EXPECT_EQ(menu.SoftKey(8).caption, "");
  menu.SetButton(1);
  EXPECT_TRUE(menu.Entry().visible);
  EXPECT_EQ(menu.Entry().tag, 10);
  EXPECT_EQ(menu.Entry().text, "100");
  EXPECT_EQ(menu.Entry().selLength, 3);
  EXPECT_EQ(menu.GetButton(), 1);
  EXPECT_EQ(menu.StepSizeLine(), "Main:N:Step Size=TNumber,N:_Step_");
  EXPECT_EQ(menu.StepChoiceLine(), "");
  // The step key shows the stepped item's caption as its unit.
  EXPECT_EQ(menu.SoftKey(8).caption, "Step Size\n(N)");
  EXPECT_EQ(menu.SoftKey(8).valueText, "10");
  EXPECT_EQ(menu.SoftKey(8).valueBoxColor, BoxColor::Window);

  // A menu page change ends the entry and its step keys.
  menu.SetPage("Main:Sub");
  EXPECT_FALSE(menu.Entry().visible);
  EXPECT_EQ(menu.GetButton(), 0);
  EXPECT_EQ(menu.StepSizeLine(), "");
}

// Two keys are reserved, 8 - 2 = 6, and the five items still fit. The step size takes the lowest
// key and the choices the one above it. Cells count from 0, so cell 1 is the current step 10 and
// cell 2 is 100.
TEST_F(EntryTest, StepChoicesStandBelowTheStepSize) {
  script.values["N:_StepRadio_:_Items_"] = "1,10,100";
  script.values["N:_StepRadio_"] = "10";
  menu.RedrawPage();
  EXPECT_EQ(menu.KeysPerPage(), 6);
  menu.SetButton(1);
  EXPECT_EQ(menu.StepChoiceLine(), "N Step=TRadio,N:_StepRadio_");
  EXPECT_EQ(menu.SoftKey(8).caption, "Step Size\n(N)");
  EXPECT_EQ(menu.SoftKey(7).caption, "N Step");
  EXPECT_EQ(menu.SoftKey(7).cells[1].color, BoxColor::Window);
  EXPECT_EQ(menu.SoftKey(7).cells[2].text, "100");
}

// Typing marks the entry as edited. Until then a redraw brings the new value into the entry as
// well; afterwards only the cell on the key follows the script, and the typed text survives.
TEST_F(EntryTest, AnOpenEntryFollowsTheValueUntilDigitsAreTyped) {
  menu.SetButton(1);
  script.values["N"] = "200";
  menu.RedrawPage();
  EXPECT_EQ(menu.Entry().text, "200");
  menu.TypeIntoEntry("12");
  script.values["N"] = "300";
  menu.RedrawPage();
  EXPECT_EQ(menu.SoftKey(1).valueText, "300");
  EXPECT_EQ(menu.Entry().text, "12");
  EXPECT_TRUE(menu.Entry().visible);
}

// Disabling the key takes effect with UpdatePage, which closes the entry as well, because a silver
// box cannot be edited. GetButton then returns 0, meaning that no key is selected.
TEST_F(EntryTest, AKeyThatCanNoLongerBeEditedClosesItsEntry) {
  menu.SetButton(2);  // the text entry
  EXPECT_TRUE(menu.Entry().visible);
  EXPECT_EQ(menu.Entry().text, "abc");
  menu.SetButtonEnable("Main:T", false);
  menu.UpdatePage();
  EXPECT_EQ(menu.SoftKey(2).valueBoxColor, BoxColor::Silver);
  EXPECT_FALSE(menu.Entry().visible);
  EXPECT_EQ(menu.GetButton(), 0);
}

}  // namespace
}  // namespace tavik

namespace tavik {
namespace {

// Pressing a TSelect item opens a page with one key for each of its items. Only what is shown is
// decoded; the page lines and the write keep the backslash form, so the script gets back exactly
// the text it listed.
TEST_F(MenuTest, SelectItemsAndValuesGoThroughTheEscapeRule) {
  script.values = {{"U", "\\260C"}, {"U:_Items_", "\\260C,\\260F,K"}};
  Add({"Main=TMenu", "Main:Unit=TSelect,U,extra"});
  menu.SetPage("Main");
  EXPECT_EQ(menu.SoftKey(1).caption, "Unit...");
  EXPECT_EQ(menu.SoftKey(1).valueText, "\xB0" "C");
  menu.SetButton(1);
  EXPECT_EQ(menu.GetPage(), "Main:Unit");
  EXPECT_EQ(Captions(), Expected({"\xB0" "C", "\xB0" "F", "K", "", "", "", "", ""}));
  // The line carries the name and the item separated by a blank, followed by the extra field of
  // the select item.
  EXPECT_EQ(menu.PageKeys().Get(1), "Main:Unit:\\260F=TSelectItem,U \\260F,extra");
  EXPECT_TRUE(menu.SoftKey(1).captionUnderlined);
  menu.SetButton(2);
  EXPECT_EQ(script.writes.back(), (std::pair<std::string, std::string>{"U", "\\260F"}));
  // Key 1 has a value box again, so choosing an item has led back to "Main" with the new value.
  EXPECT_EQ(menu.SoftKey(1).valueText, "\xB0" "F");
}

// The items of a select page follow the same rule as menu items: ten do not fit, so seven are
// shown at a time. The current value 9 stands on key 9 - 7 = 2 of the second sub-page, and its
// underline has to follow it there.
TEST_F(MenuTest, ASelectPageOfManyItemsTurnsSubPages) {
  std::string items;
  for (int i = 1; i <= 10; ++i) {
    if (i > 1) items += ",";
    items += std::to_string(i);
  }
  script.values = {{"S", "9"}, {"S:_Items_", items}};
  Add({"Main=TMenu", "Main:S=TSelect,S"});
  menu.SetPage("Main:S");
  EXPECT_EQ(menu.KeysPerPage(), 7);
  EXPECT_EQ(Captions(), Expected({"1", "2", "3", "4", "5", "6", "7", "Go to page 2 \n(of 2)"}));
  menu.SetButton(8);
  EXPECT_EQ(Captions(), Expected({"8", "9", "10", "", "", "", "", "Go to page 1 \n(of 2)"}));
  EXPECT_TRUE(menu.SoftKey(2).captionUnderlined);
}

}  // namespace
}  // namespace tavik

namespace tavik {
namespace {

// Values read during a build are kept and shared by the keys that need them. UpdatePage works from
// the kept values, so the counts stay at 1, while RedrawPage drops them and asks for each name
// once more. The script counts a read even when it has no such name, so unanswered questions are
// covered too.
TEST_F(MenuTest, APageBuildAsksForEachNameOnce) {
  script.values = {{"N", "1k"},          {"N:_Range_", "ENG,0,1M"}, {"N:_Unit_", "Hz"}, {"N:_Step_:_Range_", "ENG,1,10"},
                   {"R", "A"},           {"R:_Items_", "A,B"},      {"S", "X"},         {"S:_Items_", "X,Y"},
                   {"T", "text"},        {"E", "on"}};
  Add({"Main=TMenu", "Main:N=TNumber,N", "Main:R=TRadio,R", "Main:S=TSelect,S", "Main:T=TText,T",
       "Main:E=TExecute,E on", "Main:Sub=TMenu"});
  menu.SetPage("Main");
  // Without any reads the loops below would pass without checking anything.
  ASSERT_FALSE(script.reads.empty());
  for (const auto& [name, count] : script.reads) EXPECT_EQ(count, 1) << name;
  const size_t names = script.reads.size();
  menu.UpdatePage();
  for (const auto& [name, count] : script.reads) EXPECT_EQ(count, 1) << name;
  menu.RedrawPage();
  for (const auto& [name, count] : script.reads) EXPECT_EQ(count, 2) << name;
  // The redraw asks for the same names as the first build and adds no new ones.
  EXPECT_EQ(script.reads.size(), names);
  EXPECT_EQ(script.reads.count("N"), 1u);
  EXPECT_EQ(script.reads.count(":_Unit_"), 0u);  // items without a name ask for nothing
}

}  // namespace
}  // namespace tavik
