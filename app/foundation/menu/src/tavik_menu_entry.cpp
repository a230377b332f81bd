// Front-panel keys of the soft-key menu and the value entry: soft keys, ENT
// and ESC, the keypad with its multi-tap letters in text entries, the unit
// keys and backspace.

#include <algorithm>
#include <cstdio>

#include "menu/tavik_menu.h"
#include "tavik/eng_format.h"
#include "tavik/key_codes.h"
#include "tavik/number_format.h"
#include "tavik/rounding.h"
#include "tavik/text_helpers.h"

namespace tavik {

namespace {

// ENT and ESC are passed on as these characters, so the panel keys and typed characters share
// EntryKeyPress.
constexpr char kEnter = 13;
constexpr char kEscape = 27;

// The default letters of the keypad keys in a text entry.
struct LetterRow {
  int32_t code;
  std::string_view letters;
};
// Letters come in tapping order and in upper case, because NextLetter looks up the selected letter
// in upper case and applies the case mode afterwards.
constexpr LetterRow kLetterRows[] = {
    {KEY_7, "7"},     {KEY_8, "ABC8"},  {KEY_9, "DEF9"},   {KEY_4, "GHI4"},
    {KEY_5, "JKL5"},  {KEY_6, "MNO6"},  {KEY_1, "PQRS1"},  {KEY_2, "TUV2"},
    {KEY_3, "WXYZ3"}, {KEY_0, "0"},     {KEY_PERIOD, "._:*@#%&/"},
};

// Unit letters of the unit keys for a value in seconds and for any other unit.
struct UnitRow {
  int32_t code;
  std::string_view seconds;
  std::string_view other;
};
// An empty string adds no letter, but the key still enters the value. After "5", KEY_KHZ makes
// "5u" for a value in seconds and "5k" for others.
constexpr UnitRow kUnitRows[] = {
    {KEY_GHZ, "", "G"},
    {KEY_MHZ, "m", "M"},
    {KEY_KHZ, "u", "k"},
    {KEY_HZ, "n", ""},
};

bool IsLetterKey(int32_t code) { return code == KEY_PERIOD || DigitOfKey(code) >= 0; }

const UnitRow* UnitRowOf(int32_t code) {
  for (const UnitRow& row : kUnitRows)
    if (row.code == code) return &row;
  return nullptr;
}

// Latin-1 case conversion (A-Z and the accented letters).
char ToUpper(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  // Upper and lower case lie 32 apart: 0xE9 becomes 0xC9. 0xF7 and 0xD7 are the division and
  // multiplication signs, and 0xDF and 0xFF have no partner in Latin-1, so these four stay as they
  // are.
  if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) return static_cast<char>(u - 32);
  return c;
}
char ToLower(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) return static_cast<char>(u + 32);
  return c;
}
std::string InCase(std::string text, bool upper) {
  for (char& c : text) c = upper ? ToUpper(c) : ToLower(c);
  return text;
}

// A name without a trailing ":_Step_" (any case): the value a step key belongs to.
std::string StepOwner(const std::string& name) {
  static constexpr std::string_view kStep = ":_Step_";
  return EndsWithText(name, kStep) ? name.substr(0, name.size() - kStep.size()) : name;
}

bool IsText(const MenuLine& line) { return SameText(line.type, "TText"); }
bool IsNumber(const MenuLine& line) { return SameText(line.type, "TNumber"); }

}  // namespace

// ---- Key --------------------------------------------------------------------

void TTavikMenu::Key(int32_t code) {
  if (const int key = SoftKeyOfCode(code)) {
    if (keys_[size_t(key)].enabled) ActivateMenuItem(key, 0);
  } else if (code == KEY_ENT) {
    // EntryKeyPress zeroes a character it has handled, so it needs a variable of its own.
    char c = kEnter;
    EntryKeyPress(c);
  } else if (code == KEY_ESC) {
    char c = kEscape;
    EntryKeyPress(c);
  }

  if (knob_.visible || !knobLock_.empty()) {
    bool allow = false;
    if (code == KEY_UP)
      KnobStep(-1, KEY_UP);
    else if (code == KEY_DOWN)
      KnobStep(+1, KEY_DOWN);
    else if (KnobKey(code) == KEY_SCROLL_UP)
      UpDownChanging(allow, -KnobAcceleration(code), true);
    else if (KnobKey(code) == KEY_SCROLL_DOWN)
      UpDownChanging(allow, +KnobAcceleration(code), false);
  }

  // Any key that does not set this ends the multi-tap, so the next letter starts afresh.
  int32_t pending = 0;
  if (entry_.visible) {
    // The tag divided by 10 is the number of the soft key the entry is open on: 30 to 39 mean key
    // 3.
    const std::string text = PageKeyLine(entry_.tag / 10);
    if (!text.empty()) {
      const MenuLine line = ParseMenuLine(text);
      EditEntry(code, line);
      if (IsText(line) && IsLetterKey(code)) pending = code;
      // The minus key flips the case and must not end a tap sequence, so a pending key stays
      // pending. With none pending it takes that place itself, which makes the next letter go
      // behind a selection instead of replacing it.
      if (IsText(line) && code == KEY_MINUS) pending = pendingLetterKey_ != 0 ? pendingLetterKey_ : code;
    }
  }
  // Visibility is tested again because the edit may have closed the entry.
  pendingLetterKey_ = entry_.visible ? pending : 0;
}

void TTavikMenu::EditEntry(int32_t code, const MenuLine& line) {
  if (IsLetterKey(code) || code == KEY_MINUS) {
    if (IsText(line))
      EditText(code, line);
    else
      EditNumber(code, line);
  } else if (UnitRowOf(code)) {
    if (!IsText(line)) AppendUnitLetter(code, line);
  } else if (code == KEY_BS) {
    DeleteBackwards(line);
  }
}

// ---- Entry text helpers -----------------------------------------------------

void TTavikMenu::ReplaceSelection(std::string_view text) {
  const int size = static_cast<int>(entry_.text.size());
  // Clamped first, since the text may have become shorter and std::string::replace throws if the
  // start lies beyond the end.
  entry_.selStart = std::clamp(entry_.selStart, 0, size);
  entry_.selLength = std::clamp(entry_.selLength, 0, size - entry_.selStart);
  entry_.text.replace(size_t(entry_.selStart), size_t(entry_.selLength), text);
  entry_.selStart += static_cast<int>(text.size());
  entry_.selLength = 0;
  Changed(MenuPart::Entry);
  EntryChange();
}

void TTavikMenu::SelectAllOfEntry() {
  entry_.selStart = 0;
  entry_.selLength = static_cast<int>(entry_.text.size());
  Changed(MenuPart::Entry);
}

void TTavikMenu::NotifyEntry(const MenuLine& line) { NotifyKnob(line.path, line.type, entry_.text, line.name); }

void TTavikMenu::SetEntrySelection(int selStart, int selLength) {
  const int size = static_cast<int>(entry_.text.size());
  entry_.selStart = std::clamp(selStart, 0, size);
  entry_.selLength = std::clamp(selLength, 0, size - entry_.selStart);
}

void TTavikMenu::EntryTextChanged(std::string_view text, int selStart, int selLength) {
  entry_.text = text;
  // Set after the text, because the selection is clamped to the new length.
  SetEntrySelection(selStart, selLength);
  EntryChange();
}

// ---- Number entry -----------------------------------------------------------

void TTavikMenu::EditNumber(int32_t code, const MenuLine& line) {
  if (code == KEY_MINUS) {
    std::string& text = entry_.text;
    // With everything selected, or an empty text, minus starts a new negative number. Otherwise it
    // toggles the leading sign: "12" becomes "-12" and then "12" again, while "+12" becomes "-12".
    if (entry_.selStart <= 0 && entry_.selLength >= static_cast<int>(text.size()))
      text.assign(1, '-');
    else if (!text.empty() && text[0] == '-')
      text.erase(0, 1);
    else if (!text.empty() && text[0] == '+')
      text[0] = '-';
    else
      text.insert(text.begin(), '-');
    entry_.selStart = static_cast<int>(text.size());
    entry_.selLength = 0;
    Changed(MenuPart::Entry);
    EntryChange();
  } else {
    const int digit = DigitOfKey(code);
    // Minus is handled above, so a key without a digit can only be the period.
    ReplaceSelection(digit >= 0 ? std::string(1, char('0' + digit)) : std::string("."));
  }
  NotifyEntry(line);
  if (IsNumber(line)) entryEdited_ = true;
}

// A unit key finishes the number: its letter goes to the end, wherever the cursor was, and the
// value is then entered as with ENT.
void TTavikMenu::AppendUnitLetter(int32_t code, const MenuLine& line) {
  const UnitRow* row = UnitRowOf(code);
  // A step key has the unit of the value it belongs to.
  const std::string unit = ReadValue(StepOwner(line.name) + ":_Unit_");
  entry_.selStart = static_cast<int>(entry_.text.size());
  entry_.selLength = 0;
  ReplaceSelection(unit == "s" ? row->seconds : row->other);
  char c = kEnter;
  EntryKeyPress(c);
}

void TTavikMenu::DeleteBackwards(const MenuLine& line) {
  // Without a selection, the character before the cursor is selected and then deleted. At the
  // start of the text nothing is removed.
  if (entry_.selLength == 0 && entry_.selStart > 0) {
    entry_.selStart -= 1;
    entry_.selLength = 1;
  }
  ReplaceSelection("");
  NotifyEntry(line);
  if (IsNumber(line)) entryEdited_ = true;
}

// ---- Text entry -------------------------------------------------------------

std::string TTavikMenu::LetterList(int32_t code, const std::string& name) {
  const int digit = DigitOfKey(code);
  std::string listKey = StepOwner(name) + ":_CHARLIST" + (digit >= 0 ? std::to_string(digit) : "") + "_";
  std::string list = ReadValue(listKey);
  if (!list.empty()) return list;
  for (const LetterRow& row : kLetterRows)
    if (row.code == code) return std::string(row.letters);
  return {};
}

void TTavikMenu::EditText(int32_t code, const MenuLine& line) {
  if (code == KEY_MINUS)
    FlipLetterCase(line);
  else
    NextLetter(code, line);
}

void TTavikMenu::FlipLetterCase(const MenuLine& line) {
  upperCaseMode_ = !upperCaseMode_;
  if (OnAbcChange) OnAbcChange(*this, upperCaseMode_ ? "ABC" : "abc");
  // With no letter pending, just the mode for the following letters changes.
  if (pendingLetterKey_ == 0) return;
  const int start = entry_.selStart;
  const int length = entry_.selLength;
  ReplaceSelection(InCase(entry_.text.substr(size_t(std::clamp(start, 0, int(entry_.text.size()))),
                                             size_t(std::max(length, 0))),
                          upperCaseMode_));
  // ReplaceSelection has dropped the selection; the letter is selected again so that the next tap
  // can still replace it.
  SetEntrySelection(start, length);
  Changed(MenuPart::Entry);
  NotifyEntry(line);
}

// The letter being tapped stays selected, so the next tap of the same key replaces it, while
// another key moves behind it first. pendingLetterKey_ still holds the previous key here, as Key
// updates it after the edit.
void TTavikMenu::NextLetter(int32_t code, const MenuLine& line) {
  const std::string list = LetterList(code, line.name);
  if (list.empty()) return;
  SetEntrySelection(entry_.selStart, entry_.selLength);
  // Serves a first tap and also the wrap after the last letter: KEY_8 gives A, B, C, 8 and then A
  // again.
  char next = list[0];
  if (code == pendingLetterKey_) {
    const std::string selected = InCase(entry_.text.substr(size_t(entry_.selStart), size_t(entry_.selLength)), true);
    const size_t at = selected.empty() ? std::string::npos : list.find(selected);
    if (at != std::string::npos && at + 1 < list.size()) next = list[at + 1];
  } else if (pendingLetterKey_ != 0) {
    // The pending letter stays; the new one goes behind it.
    entry_.selStart += entry_.selLength;
    entry_.selLength = 0;
  }
  const char c = upperCaseMode_ ? ToUpper(next) : ToLower(next);
  ReplaceSelection(std::string(1, c));
  // A key with a single character has nothing to cycle through, so nothing is selected and tapping
  // KEY_7 twice gives "77".
  if (list.size() > 1 && entry_.selStart > 0) {
    entry_.selStart -= 1;
    entry_.selLength = 1;
    Changed(MenuPart::Entry);
  }
  NotifyEntry(line);
}

// ---- ENT, ESC and typed characters ------------------------------------------

void TTavikMenu::EntryKeyPress(char& character) {
  if (busy_) return;
  const int key = entry_.visible ? entry_.tag / 10 : 0;
  const std::string text = key > 0 ? PageKeyLine(key) : std::string();
  if (character == kEscape) {
    character = 0;
    if (text.empty()) return BackPage();
    const MenuLine line = ParseMenuLine(text);
    if (IsNumber(line)) entryEdited_ = false;
    const std::string& boxText = keys_[size_t(key)].valueText;
    // The first ESC puts the box text back, and leaving the page takes an entry that already
    // matches its box.
    if (boxText == entry_.text) return BackPage();
    entry_.text = boxText;
    SelectAllOfEntry();
    NotifyEntry(line);
  } else if (character == kEnter) {
    character = 0;
    if (text.empty()) return;
    const MenuLine line = ParseMenuLine(text);
    if (IsNumber(line)) entryEdited_ = false;
    if (IsText(line)) {
      // Text is already written while typing, so ENT merely moves the cursor one place past the
      // selection, at most to the end.
      entry_.selStart = std::min(entry_.selStart + entry_.selLength + 1, static_cast<int>(entry_.text.size()));
      entry_.selLength = 0;
      Changed(MenuPart::Entry);
      return;
    }
    SelectAllOfEntry();
    if (IsNumber(line)) CommitNumber(key, line);
  } else if (character != 0 && !text.empty()) {
    // Marks the number as being edited, so a value change does not overwrite it.
    if (IsNumber(ParseMenuLine(text))) entryEdited_ = true;
  }
}

// The result says whether a list is given, and items receives its entries. CommitNumber uses it to
// choose between the list and the range.
bool TTavikMenu::ItemsListed(const std::string& name, std::vector<std::string>& items) {
  const std::string list = ReadValue(MetaKey(name, ":_Items_"));
  items = SplitItems(list);
  return !list.empty() && list != kNotAvailableItems;
}

void TTavikMenu::RefillEntry(const MenuLine& line, bool hex) {
  std::string value = ReadValue(line.name);
  if (hex) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", static_cast<uint32_t>(StrToIntDef(value, 0)));
    value = buffer;
  }
  entry_.text = value;
  SelectAllOfEntry();
  NotifyEntry(line);
}

// Limits the typed number to the item list or the range, writes it and runs the page. An empty
// entry brings the current value back instead of writing zero. PrepareBusyPanel comes before
// RunPage, and each path ends in ShowBusyPanel.
void TTavikMenu::CommitNumber(int key, const MenuLine& line) {
  PrepareBusyPanel(key);
  const bool empty = Trim(entry_.text).empty();
  std::vector<std::string> items;
  if (ItemsListed(line.name, items)) {
    if (empty) {
      RefillEntry(line, false);
    } else {
      const long double x = ClampToItems(EngToFloatDef(entry_.text, 0), items);
      WriteValue(line.name, FloatToEng(x));
      RunPage();
    }
  } else {
    const RangeFields range = SplitRange(ReadValue(MetaKey(line.name, ":_Range_")));
    const bool hex = SameText(range.type, "HEX");
    if (empty) {
      RefillEntry(line, hex);
    } else {
      // The "$" makes StrToIntDef read hex digits: "ff" becomes 255, is clamped as a number and
      // stored as "255".
      const long double x =
          ClampToRange(hex ? StrToIntDef("$" + entry_.text, 0) : EngToFloatDef(entry_.text, 0), range);
      const std::string value = RangeValueText(range.type, x);
      WriteValue(line.name, value);
      RunPage();
    }
  }
  ShowBusyPanel();
}

// ---- Text written as it is typed --------------------------------------------

void TTavikMenu::EntryChange() {
  if (busy_ || !entry_.visible) return;
  const int key = entry_.tag / 10;
  const std::string text = PageKeyLine(key);
  if (text.empty()) return;
  const MenuLine line = ParseMenuLine(text);
  if (!IsText(line)) return;
  WriteValue(line.name, entry_.text);
  KeyState state = keys_[size_t(key)];
  // Read back rather than taken from the entry, so that box and entry both show the text as it is
  // now stored.
  SetValueText(state, ReadValue(line.name));
  SetKey(key, state);
  entry_.text = state.valueText;
  // The stored text may be shorter than the typed one, so the cursor is clamped to it.
  SetEntrySelection(entry_.selStart, 0);
  Changed(MenuPart::Entry);
  NotifyEntry(line);
  const int since = setSinceBuild_.IndexOfName(line.name);
  // Without its mark, and with the box already matching, the next build leaves this key alone.
  // Otherwise TextValueUpdate would select the whole text and the next letter would replace it.
  if (since >= 0) setSinceBuild_.Delete(since);
}

}  // namespace tavik
