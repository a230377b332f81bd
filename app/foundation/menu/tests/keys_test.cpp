/*
 * Sends key codes to a menu and checks what they do to the open entry and to the values written to
 * the recorded script. The usual path is to change script.values, call RedrawPage so that the menu
 * reads them again, open an entry with SetButton, send codes through Key, and then compare Entry()
 * or script.writes. The menu and the script live in the fixture, so within one test a value
 * written by one table row is still there for the next. Rows that need a fresh start therefore
 * reset the value, change the page or clear the writes themselves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "menu_fixture.h"
#include "tavik/key_codes.h"

namespace tavik {
namespace {

using Writes = std::vector<std::pair<std::string, std::string>>;

// Page "Main" has the number N on key 1, the text T on key 2 and the scroll item S on key 3, and
// the tests address them by these positions.
class KeysTest : public MenuTest {
 protected:
  KeysTest() {
    // T has an empty value but must be present: the script stores a write only under a name it
    // already has, and the multi-tap test reads T back from the map.
    script.values = {{"N", "100"},       {"N:_Range_", "ENG,0,100G"}, {"N:_Step_", "10"},
                     {"N:_Unit_", "Hz"}, {"T", ""},                   {"S", "0"}};
    Add({"Other=TMenu", "Main=TMenu", "Main:N=TNumber,N", "Main:T=TText,T", "Main:S=TScroll,S",
         "Main:R=TRadio,R", "Main:Off=TNumber,N,,,0"});
    // "Other" is shown first so that KEY_ESC has a page to go back to; the escape test expects to
    // land there.
    menu.SetPage("Other");
    menu.SetPage("Main");
  }
  void Press(const std::vector<int32_t>& codes) {
    for (int32_t code : codes) menu.Key(code);
  }
  // A selStart beyond the text would make substr throw, while a selection running past the end is
  // simply cut off.
  std::string Selected() const {
    const EntryState& e = menu.Entry();
    return e.text.substr(size_t(e.selStart), size_t(e.selLength));
  }
  std::string LastWriteOf(const std::string& name) const {
    for (auto it = script.writes.rbegin(); it != script.writes.rend(); ++it)
      if (it->first == name) return it->second;
    return "<none>";
  }
};

// Repeated presses of one key replace the pending letter, which stays selected. KEY_8 runs through
// A, B, C, 8 and then A again, so three presses give "C" and five give "A". Another key ends the
// pending letter and starts its own: KEY_9 after the fifth press gives "AD" with just "D"
// selected.
TEST_F(KeysTest, MultiTapLettersInATextEntry) {
  const struct {
    const char* listKey;  // an own letter list for the digit 2, or null
    const char* list;
    std::vector<int32_t> codes;
    const char* text;
    const char* selected;
  } kRows[] = {
      {nullptr, "", {KEY_8, KEY_8, KEY_8}, "C", "C"},
      {nullptr, "", {KEY_8, KEY_8, KEY_8, KEY_8}, "8", "8"},
      {nullptr, "", {KEY_8, KEY_8, KEY_8, KEY_8, KEY_8}, "A", "A"},
      {nullptr, "", {KEY_8, KEY_8, KEY_8, KEY_8, KEY_8, KEY_9}, "AD", "D"},
      {nullptr, "", {KEY_1, KEY_1, KEY_1, KEY_1, KEY_1}, "1", "1"},
      {nullptr, "", {KEY_PERIOD, KEY_PERIOD, KEY_PERIOD}, ":", ":"},
      // The case key: "b" pending becomes "B" and the cycle goes on from it.
      {nullptr, "", {KEY_MINUS, KEY_8, KEY_8}, "b", "b"},
      {nullptr, "", {KEY_MINUS, KEY_8, KEY_8, KEY_MINUS}, "B", "B"},
      {nullptr, "", {KEY_MINUS, KEY_8, KEY_8, KEY_MINUS, KEY_8}, "C", "C"},
      // A single-character list leaves nothing pending.
      {nullptr, "", {KEY_7, KEY_7}, "77", ""},
      {nullptr, "", {KEY_8, KEY_9, KEY_BS}, "A", ""},
      {"T:_CHARLIST2_", "XYZ", {KEY_2, KEY_2}, "Y", "Y"},
      {"T:_CHARLIST2_", "XYZ", {KEY_2, KEY_2, KEY_2, KEY_2}, "X", "X"},
      {"T:_CHARLIST2_", "XYZ", {KEY_MINUS, KEY_2}, "x", "x"},
      // A list in small letters is looked up in capitals: it always restarts.
      {"T:_CHARLIST2_", "xyz", {KEY_2, KEY_2, KEY_2}, "X", "X"},
  };
  bool upper = true;
  // The menu reports its letter case through this event. An empty text says nothing about the
  // case, so the last known one is kept for the check before the next row.
  menu.OnAbcChange = [&upper](TTavikMenu&, const std::string& text) {
    if (!text.empty()) upper = text == "ABC";
  };
  for (const auto& row : kRows) {
    script.values["T"] = "";
    // The name is erased, not emptied, so that the read goes unanswered and a list from an earlier
    // row cannot leak into this one.
    script.values.erase("T:_CHARLIST2_");
    if (row.listKey) script.values[row.listKey] = row.list;
    // Leaving "Main" closes the entry of the previous row, and coming back makes the menu read T
    // and its letter list again.
    menu.SetPage("Other");
    menu.SetPage("Main");
    menu.SetButton(2);
    ASSERT_TRUE(menu.Entry().visible);
    ASSERT_EQ(menu.Entry().text, "");
    if (!upper) menu.Key(KEY_MINUS);  // every row starts in capitals
    ASSERT_TRUE(upper);
    Press(row.codes);
    EXPECT_EQ(menu.Entry().text, row.text) << row.text;
    EXPECT_EQ(Selected(), row.selected) << row.text;
    // Texts are written as they are typed.
    EXPECT_EQ(script.values["T"], row.text) << row.text;
  }
}

// The entry opens with the whole "100" selected, so the first key replaces it: KEY_1 and KEY_2
// give "12", and KEY_BS alone leaves it empty. KEY_MINUS toggles the sign at the front of the
// text, wherever the caret stands.
TEST_F(KeysTest, KeypadEditsANumberEntry) {
  const struct {
    std::vector<int32_t> codes;
    const char* text;
  } kRows[] = {
      {{KEY_1, KEY_2}, "12"},
      {{KEY_1, KEY_2, KEY_MINUS}, "-12"},
      {{KEY_1, KEY_2, KEY_MINUS, KEY_MINUS}, "12"},
      {{KEY_MINUS}, "-"},  // the whole text was selected
      {{KEY_1, KEY_2, KEY_3, KEY_BS}, "12"},
      {{KEY_PERIOD, KEY_5}, ".5"},
      {{KEY_BS}, ""},
  };
  for (const auto& row : kRows) {
    menu.SetPage("Other");
    menu.SetPage("Main");
    menu.SetButton(1);
    ASSERT_EQ(menu.Entry().text, "100");
    Press(row.codes);
    EXPECT_EQ(menu.Entry().text, row.text) << row.text;
    EXPECT_EQ(menu.Entry().selLength, 0) << row.text;
  }
  // Stands for an edit made in the entry itself, with the caret at 2 and nothing selected. A
  // leading plus is exchanged for the minus, not kept behind it.
  menu.EntryTextChanged("+5", 2, 0);
  menu.Key(KEY_MINUS);
  EXPECT_EQ(menu.Entry().text, "-5");
  // Nothing is written before ENT.
  EXPECT_EQ(LastWriteOf("N"), "<none>");
}

// A unit key ends the entry without KEY_ENT. The letter depends on the unit: for "Hz" the four
// keys give G, M, k and nothing, for "s" they give nothing, m, u and n. The range of the fixture
// reaches 100G, so "12G" is not clamped.
TEST_F(KeysTest, UnitKeysAppendTheLetterOfTheUnitAndCommit) {
  const struct {
    const char* unit;
    int32_t code;
    const char* written;
  } kRows[] = {
      {"Hz", KEY_GHZ, "12G"}, {"Hz", KEY_MHZ, "12M"}, {"Hz", KEY_KHZ, "12k"}, {"Hz", KEY_HZ, "12"},
      {"s", KEY_GHZ, "12"},   {"s", KEY_MHZ, "12m"},  {"s", KEY_KHZ, "12u"},  {"s", KEY_HZ, "12n"},
  };
  for (const auto& row : kRows) {
    script.values["N:_Unit_"] = row.unit;
    menu.RedrawPage();
    menu.SetButton(1);
    // Cleared after the entry is open, so that the comparison of the whole list also proves that
    // the unit key wrote exactly once.
    script.writes.clear();
    Press({KEY_1, KEY_2, row.code});
    EXPECT_EQ(script.writes, (Writes{{"N", row.written}})) << row.unit << " " << row.code;
  }
}

// The typed text is checked against the range before it is written. "5M" falls to the maximum 1M,
// "3" and the unreadable "abc" both end at the minimum 10, and an INT range rounds 12.5 to 13. HEX
// input is read in base 16 but written in decimal: ff is 15 * 16 + 15 = 255. An empty maximum sets
// no upper limit.
TEST_F(KeysTest, EnterChecksAndWritesTheNumber) {
  const struct {
    const char* range;
    const char* typed;
    const char* written;
  } kRows[] = {
      {"ENG,0,1M", "5M", "1M"},     {"ENG,10,1k", "3", "10"},   {"ENG,10,1k", "abc", "10"},
      {"INT,0,100", "12.5", "13"},  {"FLT,0,100", "0.25", "0.25"}, {"HEX,0,1000", "ff", "255"},
      {"ENG,0,", "1.5k", "1.5k"},
  };
  for (const auto& row : kRows) {
    script.values["N:_Range_"] = row.range;
    menu.RedrawPage();
    menu.SetButton(1);
    // The tag is ten times the key number, here 1 * 10; the step size key 8 has 80.
    ASSERT_EQ(menu.Entry().tag, 10) << row.range;
    script.writes.clear();
    menu.EntryTextChanged(row.typed, 0, 0);
    menu.Key(KEY_ENT);
    EXPECT_EQ(script.writes, (Writes{{"N", row.written}})) << row.range << " " << row.typed;
    // The script has accepted the write, so the start value is put back for the next row.
    script.values["N"] = "100";
  }
}

// An empty entry counts as "no change": the current value comes back in the notation of the range
// and nothing is written. For HEX, 100 is 6 * 16 + 4, shown as "64". The text is selected in full,
// so that the next digit replaces it.
TEST_F(KeysTest, EnterOnAnEmptyEntryRefillsTheValue) {
  const struct {
    const char* range;
    const char* refill;
  } kRows[] = {{"ENG,0,1M", "100"}, {"HEX,0,1000", "64"}};
  for (const auto& row : kRows) {
    script.values["N:_Range_"] = row.range;
    menu.RedrawPage();
    menu.SetButton(1);
    script.writes.clear();
    menu.Key(KEY_BS);
    ASSERT_EQ(menu.Entry().text, "");
    menu.Key(KEY_ENT);
    EXPECT_TRUE(script.writes.empty());
    EXPECT_EQ(menu.Entry().text, row.refill);
    EXPECT_EQ(menu.Entry().selLength, int(std::string(row.refill).size()));
  }
}

// With an item list the limits come from its largest and smallest items, whatever their order: 500
// lies within the range of the fixture but still becomes 100, and 2 becomes 10.
TEST_F(KeysTest, EnterClampsToAnItemList) {
  script.values["N:_Items_"] = "100,50,20,10";
  menu.RedrawPage();
  menu.SetButton(1);
  menu.EntryTextChanged("500", 0, 0);
  menu.Key(KEY_ENT);
  EXPECT_EQ(LastWriteOf("N"), "100");
  menu.EntryTextChanged("2", 0, 0);
  menu.Key(KEY_ENT);
  EXPECT_EQ(LastWriteOf("N"), "10");
}

// The first KEY_ESC only takes back the typed digits and keeps the entry open with its old value
// selected. With nothing typed, the second one leaves the page, which also closes the entry.
TEST_F(KeysTest, EscapeFirstDiscardsTheEntryThenGoesBack) {
  menu.SetButton(1);
  Press({KEY_4, KEY_2});
  ASSERT_EQ(menu.Entry().text, "42");
  menu.Key(KEY_ESC);
  EXPECT_EQ(menu.GetPage(), "Main");
  EXPECT_EQ(menu.Entry().text, "100");
  EXPECT_EQ(menu.Entry().selLength, 3);
  EXPECT_TRUE(menu.Entry().visible);
  menu.Key(KEY_ESC);
  EXPECT_EQ(menu.GetPage(), "Other");
  EXPECT_FALSE(menu.Entry().visible);
  EXPECT_EQ(LastWriteOf("N"), "<none>");
}

TEST_F(KeysTest, SoftKeysPressTheirKeyAndIgnoreDisabledOnes) {
  menu.Key(KEY_F1 + 4);  // key 5 is disabled
  EXPECT_FALSE(menu.Entry().visible);
  // KEY_F1 + n presses key n + 1, so this opens the number on key 1.
  menu.Key(KEY_F1);
  EXPECT_TRUE(menu.Entry().visible);
  EXPECT_EQ(menu.Entry().tag, 10);
  // Keypad keys without an entry change nothing.
  menu.Key(KEY_ESC);
  menu.Key(KEY_ESC);
  ASSERT_FALSE(menu.Entry().visible);
  script.writes.clear();
  Press({KEY_1, KEY_MHZ, KEY_UP, KnobCode(KEY_SCROLL_UP, 1)});
  EXPECT_TRUE(script.writes.empty());
}

TEST_F(KeysTest, WhileBusyTheKeypadEditsButNothingIsWritten) {
  menu.SetButton(1);
  menu.SetBusy(true);
  script.writes.clear();
  // Each code after KEY_7 would write if the menu were not busy: KEY_ENT the typed 7, the knob a
  // stepped value, and key 3 the "0" that pressing a scroll item sends.
  Press({KEY_7, KEY_ENT, KnobCode(KEY_SCROLL_UP, 1), KEY_F1 + 2});
  EXPECT_EQ(menu.Entry().text, "7");
  EXPECT_TRUE(script.writes.empty());
}

// ---- Knob -------------------------------------------------------------------

struct KnobRow {
  const char* range;
  const char* items;
  const char* scroll;
  const char* value;
  int32_t code;
  const char* written;
};

// Plain ranges add the scroll step, or the step 10 of the fixture if there is none. The count is
// accelerated: 3 clicks make 4 steps, so 1500 + 4 * 100 is 1.9k, while 2 clicks make 2. MAG
// doubles or halves, so 8 becomes 16, clamped to 10, or 4. STP moves to the next of 1, 2, 5 and
// their decades, also from 3, which lies between. An item list moves to the next larger or smaller
// item and stays at its ends.
TEST_F(KeysTest, KnobStepsEveryKindOfNumber) {
  const int32_t up = KnobCode(KEY_SCROLL_UP, 1);
  const int32_t down = KnobCode(KEY_SCROLL_DOWN, 1);
  const KnobRow kRows[] = {
      {"ENG,0,1M", "", "100", "1.5k", up, "1.6k"},
      {"ENG,0,1M", "", "100", "1.5k", KnobCode(KEY_SCROLL_UP, 3), "1.9k"},
      {"ENG,0,1M", "", "100", "1.5k", KnobCode(KEY_SCROLL_DOWN, 2), "1.3k"},
      {"ENG,0,1M", "", "", "100", up, "110"},  // no scroll step: the step
      {"ENG,0,1M", "", "100", "100", KEY_UP, "110"},  // arrows take the step
      {"ENG,0,1M", "", "100", "100", KEY_DOWN, "90"},
      {"ENG,0,1M", "", "100", "50", down, "0"},  // clamped
      {"INT,0,10", "", "3", "9", up, "10"},
      {"FLT,0,10", "", "0.25", "1", down, "0.75"},
      {"HEX,0,1000", "", "1", "255", up, "256"},
      {"MAG,1,10", "", "", "8", up, "10"},
      {"MAG,1,10", "", "", "8", down, "4"},
      {"STP,0.1,1k", "", "", "2", up, "5"},
      {"STP,0.1,1k", "", "", "5", down, "2"},
      {"STP,0.1,1k", "", "", "3", up, "5"},
      {"STP,0.1,1k", "", "", "3", down, "2"},
      {"STP,0.1,1k", "", "", "20", up, "50"},
      {"ENG,10,100", "100,50,20,10", "", "20", up, "50"},
      {"ENG,10,100", "100,50,20,10", "", "20", down, "10"},
      {"ENG,10,100", "100,50,20,10", "", "10", down, "10"},
      {"ENG,10,100", "100,50,20,10", "", "100", up, "100"},
  };
  for (const KnobRow& row : kRows) {
    script.values["N"] = row.value;
    script.values["N:_Range_"] = row.range;
    script.values["N:_Items_"] = row.items;
    script.values["N:_Scroll_"] = row.scroll;
    menu.RedrawPage();
    menu.SetButton(1);
    ASSERT_TRUE(menu.Entry().visible) << row.range;
    script.writes.clear();
    menu.Key(row.code);
    EXPECT_EQ(LastWriteOf("N"), row.written) << row.range << " " << row.value << " " << row.code;
  }
}

// The comparison covers the order too: the begin marker, then 100 + 100, then the end marker. The
// markers carry no value of their own.
TEST_F(KeysTest, KnobWritesLinearStepsBetweenScrollMarkers) {
  script.values["N:_Scroll_"] = "100";
  script.values["N:_BeginScroll_"] = "";
  script.values["N:_EndScroll_"] = "";
  menu.RedrawPage();
  menu.SetButton(1);
  script.writes.clear();
  menu.Key(KnobCode(KEY_SCROLL_UP, 1));
  EXPECT_EQ(script.writes, (Writes{{"N:_BeginScroll_", ""}, {"N", "200"}, {"N:_EndScroll_", ""}}));
}

// The step size key exists only while the entry of N is open, so key 1 must be pressed before key
// 8. From 10 one turn up gives 100, and two turns down give 10 and then 1.
TEST_F(KeysTest, KnobOnTheStepSizeKeyMultipliesByTen) {
  script.values["N:_Step_:_Range_"] = "ENG,1,1k";
  menu.RedrawPage();
  menu.SetButton(1);
  ASSERT_EQ(menu.StepSizeLine(), "Main:N:Step Size=TNumber,N:_Step_");
  menu.SetButton(8);
  ASSERT_EQ(menu.Entry().tag, 80);
  menu.Key(KnobCode(KEY_SCROLL_UP, 1));
  EXPECT_EQ(LastWriteOf("N:_Step_"), "100");
  menu.Key(KnobCode(KEY_SCROLL_DOWN, 1));
  menu.Key(KnobCode(KEY_SCROLL_DOWN, 1));
  EXPECT_EQ(LastWriteOf("N:_Step_"), "1");
}

// A scroll item receives the clicks themselves, without acceleration and with the sign turned: 3
// up is "-3", one arrow down is "1".
TEST_F(KeysTest, KnobOnAScrollItemWritesTheSignedCount) {
  script.values["S:_BeginScroll_"] = "";
  script.values["S:_EndScroll_"] = "";
  menu.SetButton(3);
  EXPECT_EQ(LastWriteOf("S"), "0");
  script.writes.clear();
  menu.Key(KnobCode(KEY_SCROLL_UP, 3));
  EXPECT_EQ(script.writes, (Writes{{"S:_BeginScroll_", ""}, {"S", "-3"}, {"S:_EndScroll_", ""}}));
  script.writes.clear();
  menu.Key(KEY_DOWN);
  EXPECT_EQ(LastWriteOf("S"), "1");
}

TEST_F(KeysTest, KnobMovesTheCaretOfATextEntry) {
  script.values["T"] = "abcd";
  menu.RedrawPage();
  menu.SetButton(2);
  // The caret moves on from the end of the selection: 1 + 1 is 2, and one click up makes it 3. The
  // move also drops the selection.
  menu.SetEntrySelection(1, 1);
  menu.Key(KnobCode(KEY_SCROLL_UP, 1));
  EXPECT_EQ(menu.Entry().selStart, 3);
  menu.Key(KEY_DOWN);
  EXPECT_EQ(menu.Entry().selStart, 2);
  EXPECT_EQ(menu.Entry().selLength, 0);
}

// Refusing the change keeps the indicator where it is, so it can be clicked without end. The
// amount is accelerated as for the knob: 4 makes 8 steps, so 101 becomes 93.
TEST_F(KeysTest, TheIndicatorNeverMovesAndStepsTheValue) {
  script.values["N:_Scroll_"] = "1";
  menu.RedrawPage();
  menu.SetButton(1);
  bool allow = true;
  menu.UpDownChanging(allow, -1, true);
  EXPECT_FALSE(allow);
  EXPECT_EQ(LastWriteOf("N"), "101");
  menu.UpDownChanging(allow, 4, false);
  EXPECT_EQ(LastWriteOf("N"), "93");
}

// The cell that matches the current value is the white one, and the choice wraps from the last
// cell to the first, as C to A shows.
TEST_F(KeysTest, RadioKeyAdvancesToTheCellAfterTheWhiteOne) {
  script.values["R:_Items_"] = "A,B,C";
  const struct {
    const char* value;
    const char* written;
  } kRows[] = {{"B", "C"}, {"C", "A"}, {"A", "B"}};
  for (const auto& row : kRows) {
    script.values["R"] = row.value;
    menu.RedrawPage();
    menu.Key(KEY_F1 + 3);
    EXPECT_EQ(LastWriteOf("R"), row.written) << row.value;
  }
}

}  // namespace
}  // namespace tavik
