// The value parts of a soft key: number, text, radio and select cells, drawn
// in full or updated in place, and the open entry that follows its box.

#include <cstdio>

#include "menu/tavik_menu.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/text_helpers.h"

namespace tavik {

namespace {

void HideCells(KeyState& s) {
  for (RadioCellState& cell : s.cells) cell.visible = false;
}

}  // namespace

// The value labels have the same width on all keys, so key 1 stands for any of them. The text is
// measured in the normal font to see whether the small one is needed.
bool TTavikMenu::SmallFont(std::string_view text) const {
  return view_->ValueTextWidth(text, false) > layout_.valueLabel[1].width;
}

void TTavikMenu::SetValueText(KeyState& s, std::string text) const {
  s.valueSmallFont = SmallFont(text);
  s.valueText = std::move(text);
}

// Copies s.valueText, so the box text has to be set first. It replaces whatever was typed and
// selects all of it, so that the next digit or letter starts a new value. Does nothing if the
// entry is not open on this key.
void TTavikMenu::FillEntryFromBox(int key, const KeyState& s, const MenuLine& line) {
  if (!EntryOpenOn(key)) return;
  entry_.text = s.valueText;
  entry_.selStart = 0;
  entry_.selLength = static_cast<int>(entry_.text.size());
  entry_.smallFont = SmallFont(entry_.text);
  Changed(MenuPart::Entry);
  NotifyKnob(line.path, line.type, entry_.text, line.name);
}

void TTavikMenu::SetListColours(KeyState& s, const MenuLine& line, size_t choices) const {
  if (!line.disabled.empty()) {
    s.enabled = false;
    s.valueBoxColor = BoxColor::Silver;
  } else {
    s.enabled = true;
    // A list with a single choice leaves nothing to pick: the key stays enabled, but its box is
    // silver.
    s.valueBoxColor = choices > 1 ? BoxColor::Window : BoxColor::Silver;
  }
}

// ---- Number -----------------------------------------------------------------

std::string TTavikMenu::DisplayedNumber(const MenuLine& line) {
  const std::string value = ReadValue(line.name);
  // An empty value stays empty rather than being shown as a number.
  if (value.empty()) return value;
  const std::string type = SplitRange(ReadValue(MetaKey(line.name, ":_Range_"))).type;
  if (SameText(type, "FLT")) return FormatFloat("0.##########", EngToFloat(value));
  if (SameText(type, "ENG") || SameText(type, "MAG") || SameText(type, "STP"))
    return IsoFloatToEng(EngToFloat(value));
  if (SameText(type, "HEX")) {
    char hex[16];
    // The stored text is decimal and the key shows bare hex digits: 255 appears as "ff".
    // CommitNumber puts a "$" in front when it reads them back.
    std::snprintf(hex, sizeof hex, "%x", static_cast<uint32_t>(StrToIntDef(value, 0)));
    return hex;
  }
  return value;
}

void TTavikMenu::FullNumberCell(int key, KeyState& s, const MenuLine& line) {
  const std::string items = ReadValue(MetaKey(line.name, ":_Items_"));
  if (!items.empty() && items != kNotAvailableItems) {
    SetListColours(s, line, SplitItems(items).size());
  } else {
    const RangeFields range = SplitRange(ReadValue(MetaKey(line.name, ":_Range_")));
    // Equal limits leave nothing to adjust, so the box is silver. s.enabled is not touched in this
    // branch; BuildKeyAfresh sets it from the line.
    s.valueBoxColor = range.minimum != range.UpperBound() ? BoxColor::Window : BoxColor::Silver;
  }
  SetValueText(s, DisplayedNumber(line));
  FillEntryFromBox(key, s, line);
  s.valueBoxVisible = true;
  HideCells(s);
  s.captionUnderlined = false;
}

void TTavikMenu::NumberValueUpdate(int key, KeyState& s, const MenuLine& line) {
  SetValueText(s, DisplayedNumber(line));
  // entryEdited_ protects a half-typed number from a value that changes meanwhile. ENT and ESC
  // reset it. FullNumberCell has no such check and refills the entry in any case.
  if (!entryEdited_) FillEntryFromBox(key, s, line);
}

// ---- Text -------------------------------------------------------------------

void TTavikMenu::FullTextCell(int key, KeyState& s, const MenuLine& line) {
  s.enabled = line.disabled.empty();
  s.valueBoxColor = s.enabled ? BoxColor::Window : BoxColor::Silver;
  s.valueBoxVisible = true;
  HideCells(s);
  s.captionUnderlined = false;
  // Closed before the value update, which would otherwise refill an entry that may no longer be
  // edited.
  if (s.valueBoxColor != BoxColor::Window && EntryOpenOn(key)) CloseEntry();
  TextValueUpdate(key, s, line);
}

// Needs no check of entryEdited_, because EntryChange writes text as it is typed and the value is
// up to date.
void TTavikMenu::TextValueUpdate(int key, KeyState& s, const MenuLine& line) {
  SetValueText(s, ReadValue(line.name));
  FillEntryFromBox(key, s, line);
}

// ---- Radio ------------------------------------------------------------------

void TTavikMenu::FullRadioCell(int key, KeyState& s, const MenuLine& line) {
  const std::vector<std::string> items = SplitItems(ReadValue(MetaKey(line.name, ":_Items_")));
  // Items beyond kRadioCellCount get no cell, though they still count as choices for the colours
  // below.
  const size_t shown = std::min<size_t>(items.size(), kRadioCellCount);
  const Rect& box = layout_.valueBox[size_t(key)];
  const Rect& row = layout_.radioRow[size_t(key)];
  int total = 0;
  // Runs over all cells, not just the shown ones, so that cells left from a longer list are
  // emptied and hidden.
  for (size_t i = 0; i < s.cells.size(); ++i) {
    RadioCellState& cell = s.cells[i];
    cell.text = i < items.size() ? items[i] : std::string();
    cell.visible = i < shown;
    if (!cell.visible) continue;
    cell.outer = {0, row.top, view_->ValueTextWidth(cell.text, false) + 4, row.height};
    total += cell.outer.width;
  }
  if (shown > 0) {
    // The cells share the box's width edge to edge; the last one takes the rest.
    const int grow = (box.width - total) / static_cast<int>(shown);
    int left = box.left;
    for (size_t i = 0; i < shown; ++i) {
      Rect& outer = s.cells[i].outer;
      outer.left = left;
      // In a box 100 wide, cells of 20, 30 and 24 add up to 74, so each grows by 26 / 3 = 8. The
      // first two become 28 and 38, and the last takes the remaining 34, rounding included. If the
      // texts are too wide, grow is negative and the cells shrink.
      outer.width = i + 1 < shown ? outer.width + grow : box.Right() - left;
      left = outer.Right();
    }
  }
  SetListColours(s, line, items.size());
  s.valueBoxVisible = false;
  s.captionUnderlined = false;
  // Comes after the cell texts are set, since the highlight compares them with the value.
  RadioHighlightUpdate(s, line);
}

void TTavikMenu::RadioHighlightUpdate(KeyState& s, const MenuLine& line) {
  // No value box is drawn here, so the font size is left alone. The text is still kept, as
  // UpdateKeyInPlace compares it to notice a change.
  s.valueText = ReadValue(line.name);
  for (RadioCellState& cell : s.cells)
    cell.color = SameText(cell.text, s.valueText) ? BoxColor::Window : BoxColor::BtnFace;
}

// ---- Select -----------------------------------------------------------------

void TTavikMenu::FullSelectCell(KeyState& s, const MenuLine& line) {
  SetListColours(s, line, SplitItems(ReadValue(MetaKey(line.name, ":_Items_"))).size());
  s.valueBoxVisible = true;
  HideCells(s);
  s.captionUnderlined = false;
  SelectValueUpdate(s, line);
}

void TTavikMenu::SelectValueUpdate(KeyState& s, const MenuLine& line) {
  // UpdateKeyInPlace compares against the same decoded form; storing the raw text would make
  // values with escapes look changed at every build.
  SetValueText(s, DecodeEscapes(ReadValue(line.name)));
}

}  // namespace tavik
