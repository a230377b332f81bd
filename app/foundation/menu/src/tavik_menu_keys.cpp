// Pressing and selecting soft keys: the navigation items (sub-menus, select
// pages, select items and the "Go to page" key) and the knob binding of a
// scroll item.

#include "menu/tavik_menu.h"
#include "tavik/text_helpers.h"

namespace tavik {

namespace {

// The sub-page number behind "Go to page " in a caption; 1 when none.
int32_t GoToPageNumber(std::string_view caption) {
  static constexpr std::string_view kPrefix = "Go to page ";
  if (caption.substr(0, kPrefix.size()) != kPrefix) return 1;
  caption.remove_prefix(kPrefix.size());
  // At most nine digits are taken, which keeps the number within int32_t. "Go to page 12" gives
  // 12; with no digit behind the prefix the empty text falls to the default.
  size_t digits = 0;
  while (digits < caption.size() && digits < 9 && caption[digits] >= '0' && caption[digits] <= '9') ++digits;
  return StrToIntDef(caption.substr(0, digits), 1);
}

}  // namespace

// While knobLock_ holds a line the knob stays where it is. The tag carries the key as 10 * key,
// and KnobStep and GetButton get it back with tag / 10, so key 3 is stored as 30.
void TTavikMenu::BindKnobToKey(int key) {
  if (!knobLock_.empty()) return;
  knob_.tag = 10 * key;
  knob_.top = layout_.key[size_t(key)].top + 4;
  knob_.visible = true;
  Changed(MenuPart::Entry);
}

// Carries out a key press by the type of the key's line. A cell of 0 means the key itself and
// matters for TRadio alone. Types tested with "white" do nothing unless the key's value box has
// the Window color.
void TTavikMenu::ActivateMenuItem(int key, int cell) {
  if (busy_) return;
  const std::string text = PageKeyLine(key);
  if (text.empty()) return;
  const MenuLine line = ParseMenuLine(text);
  const KeyState& state = keys_[size_t(key)];
  const bool white = state.valueBoxColor == BoxColor::Window;
  const std::string& type = line.type;
  if (SameText(type, "TPage")) {
    CloseEntry();
    SetStepLines("", "");
    // Sets the sub-page directly, without a pageHistory_ entry, so BackPage does not return to the
    // sub-page left here.
    subPage_ = GoToPageNumber(LastLevel(line.path));
    RunPage();
  } else if (SameText(type, "TSelectItem")) {
    // The value is written before going back, so that the rebuilt page reads the new one. The busy
    // panel still stands where the last PrepareBusyPanel put it, normally at the TSelect key that
    // opened this page.
    WriteNameAndValue(line.name);
    BackPage();
    ShowBusyPanel();
  } else if (SameText(type, "TMenu")) {
    SetPage(line.path);
  } else if (SameText(type, "TSelect") && white) {
    // Must come before SetPage: it copies the caption and position of the pressed key, and the
    // page built next has other keys.
    PrepareBusyPanel(key);
    SetPage(line.path);
  } else if (SameText(type, "TRadio") && white) {
    PrepareBusyPanel(key);
    WriteValue(line.name, state.cells[size_t(ChosenRadioCell(state, cell) - 1)].text);
    RunPage();
    ShowBusyPanel();
  } else if (SameText(type, "TExecute")) {
    // The panel covers the key while the script runs the command.
    PrepareBusyPanel(key);
    busyPanel_.panelVisible = true;
    busyPanel_.labelVisible = true;
    Changed(MenuPart::Busy);
    WriteNameAndValue(line.name);
    RunPage();
    ShowBusyPanel();
  } else if (SameText(type, "TScroll")) {
    entry_.visible = false;
    Changed(MenuPart::Entry);
    BindKnobToKey(key);
    NotifyKnob(line.path, type, "", "");
    SetStepLines("", "");
    WriteValue(line.name, "0");
    RunPage();
  } else if ((SameText(type, "TNumber") || SameText(type, "TText")) && white) {
    OpenEntry(key, line);
  }
}

// Splits a field at its first space into name and value: "MODE FAST" writes FAST to MODE.
void TTavikMenu::WriteNameAndValue(const std::string& field) {
  std::string value = field;
  std::string valueName;
  SplitFirst(value, " ", valueName);
  WriteValue(valueName, value);
}

int TTavikMenu::ChosenRadioCell(const KeyState& state, int cell) {
  int chosen = cell;
  if (chosen < 1 || chosen > kRadioCellCount) {
    // The key itself: the cell after the white one, the first after the last.
    chosen = 1;
    // The loop ends before the last cell, so a white last cell, or no white cell, leaves the
    // choice at 1.
    for (int i = 1; i < kRadioCellCount; ++i)
      if (state.cells[size_t(i - 1)].color == BoxColor::Window) {
        chosen = i + 1;
        break;
      }
  }
  // A cell without text cannot be chosen: with cell 1 white and cell 2 empty, the press chooses
  // cell 1 again.
  if (state.cells[size_t(chosen - 1)].text.empty()) chosen = 1;
  return chosen;
}

// Out-of-range cells are dropped here because ActivateMenuItem would take them as a press of the
// key itself and move to the next cell.
void TTavikMenu::ClickRadioCell(int32_t key, int32_t cell) {
  if (key >= 1 && key <= kMenuKeyCount && cell >= 1 && cell <= kRadioCellCount) ActivateMenuItem(key, cell);
}

// The radio list wins when both lists exist; radio is set in either case and tells OpenEntry which
// kind of line to make.
size_t TTavikMenu::StepChoiceCount(const std::string& name, bool& radio) {
  const std::string radioChoices = ReadValue(MetaKey(name, ":_StepRadio_:_Items_"));
  radio = !radioChoices.empty();
  return SplitItems(radio ? radioChoices : ReadValue(MetaKey(name, ":_StepSelect_:_Items_"))).size();
}

// Equal step bounds leave only one size, so the size key is offered then only beside a step
// choice. The bounds are compared as text.
bool TTavikMenu::StepSizeWanted(const std::string& name, bool choiceSet) {
  const RangeFields step = SplitRange(ReadValue(MetaKey(name, ":_Step_:_Range_")));
  const std::string& maximum = step.UpperBound();
  return !step.minimum.empty() && !maximum.empty() && (choiceSet || step.minimum != maximum);
}

void TTavikMenu::OpenEntry(int key, const MenuLine& line) {
  entryEdited_ = false;
  entry_.tag = 10 * key;
  entry_.text = keys_[size_t(key)].valueText;
  entry_.selStart = 0;
  entry_.selLength = static_cast<int>(entry_.text.size());
  entry_.smallFont = SmallFont(entry_.text);
  entry_.top = layout_.valueBox[size_t(key)].top;
  entry_.visible = true;
  Changed(MenuPart::Entry);
  BindKnobToKey(key);
  NotifyKnob(line.path, line.type, entry_.text, line.name);
  if (SameText(line.type, "TText")) {
    SetStepLines("", "");
    return;
  }
  // The "Step Size" key itself keeps the step keys it belongs to.
  if (EndsWithText(line.name, ":_Step_")) return;
  // The old lines are kept for the comparison at the end, so the page is rebuilt only when the
  // step keys really change.
  const std::string oldSize = stepSizeLine_;
  const std::string oldChoice = stepChoiceLine_;
  SetStepLines("", "");
  bool radio = false;
  if (StepChoiceCount(line.name, radio) > 1)
    stepChoiceLine_ = LastLevel(line.path) + (radio ? " Step=TRadio," : " Step=TSelect,") + line.name +
                      (radio ? ":_StepRadio_" : ":_StepSelect_");
  // For path "Setup:Width" and name W the line is "Setup:Width:Step Size=TNumber,W:_Step_". The
  // choice line above starts at the last level, "Width Step", and is not put in menuTable_;
  // PageLine finds it through its fallback.
  if (StepSizeWanted(line.name, !stepChoiceLine_.empty()))
    stepSizeLine_ = line.path + ":Step Size=TNumber," + line.name + ":_Step_";
  if (stepSizeLine_ != oldSize || stepChoiceLine_ != oldChoice) RunPage();
}

// Selecting a scroll item binds the knob but, unlike pressing it, writes no "0" to the item.
// Number and text items open their entry as on a press; other types ignore selection.
void TTavikMenu::SelectMenuItem(int key) {
  if (busy_) return;
  const std::string text = PageKeyLine(key);
  if (text.empty()) return;
  const MenuLine line = ParseMenuLine(text);
  if (SameText(line.type, "TScroll")) {
    entry_.visible = false;
    BindKnobToKey(key);
    NotifyKnob(line.path, line.type, "", "");
  } else if (SameText(line.type, "TNumber") || SameText(line.type, "TText")) {
    ActivateMenuItem(key, 0);
  }
}

}  // namespace tavik
