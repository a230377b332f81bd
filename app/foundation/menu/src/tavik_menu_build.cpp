// The page build of the soft-key menu: which items a page shows and on which
// keys (sub-pages, pinned items, the "Go to page" key and the keys of a
// number's step), and which keys are drawn afresh or updated in place.

#include <algorithm>

#include "menu/tavik_menu.h"
#include "tavik/text_helpers.h"

namespace tavik {

namespace {

constexpr int kMaxPinnedItems = 4;

// Gives the whole line if there is no comma. On the step lines the last field is the name, which
// DropStaleEntry compares.
std::string AfterLastComma(std::string_view line) {
  const size_t at = line.rfind(',');
  return std::string(at == std::string_view::npos ? line : line.substr(at + 1));
}

bool HasListText(std::string_view items) { return !items.empty() && items != kNotAvailableItems; }

}  // namespace

// Sets the title from its alias or the last path level, then builds the keys according to the type
// of the page's own line. A page without a row in the menu table is read from stepChoiceLine_,
// which is how the choice list of a step gets its page.
void TTavikMenu::BuildMenuPage() {
  const std::string title = pageTitleAliases_.IndexOfName(currentPage_) >= 0 && !currentPage_.empty()
                                ? pageTitleAliases_.Value(currentPage_)
                                : LastLevel(currentPage_);
  if (title != title_.title) {
    title_.title = title;
    Changed(MenuPart::Title);
  }
  const int pageIndex = currentPage_.empty() ? -1 : menuTable_.IndexOfName(currentPage_);
  const MenuLine page = ParseMenuLine(pageIndex >= 0 ? menuTable_.Get(pageIndex) : stepChoiceLine_);
  if (SameText(page.type, "TSelect"))
    BuildSelectPage(page);
  else if (SameText(page.type, "TMenu"))
    BuildMenuItems(pageIndex);
  // Cleared last, because the key updates above still ask which values were set since the previous
  // build.
  setSinceBuild_.Clear();
}

// Leaves exactly kMenuKeyCount entries, with empty text behind the last item, so that callers can
// Put lines by index afterwards. keysPerPage_ and subPage_ must be set first.
void TTavikMenu::FillPageKeys(const std::vector<std::string>& items) {
  pageKeys_.Clear();
  for (int key = 1; key <= kMenuKeyCount; ++key) {
    // subPage_ counts from 1, and 0 is treated as 1. With 5 keys per page, key 1 of sub-page 2
    // shows items[5].
    const size_t index = size_t(keysPerPage_) * size_t(std::max(subPage_ - 1, 0)) + size_t(key - 1);
    pageKeys_.Add(key <= keysPerPage_ && index < items.size() ? items[index] : std::string());
  }
}

std::string TTavikMenu::GoToPageLine() const {
  // Rounded up: 13 items at 6 per page make (13 + 5) / 6 = 3 pages, and page 3 leads back to page
  // 1.
  const int32_t pages = (itemCount_ + keysPerPage_ - 1) / keysPerPage_;
  const int32_t next = subPage_ == pages ? 1 : subPage_ + 1;
  return "Go to page " + std::to_string(next) + " \n(of " + std::to_string(pages) + ")=TPage";
}

// ---- Select page ------------------------------------------------------------

void TTavikMenu::BuildSelectPage(const MenuLine& page) {
  const std::string current = ReadValue(page.name);
  std::vector<std::string> lines;
  for (const std::string& item : SplitItems(ReadValue(MetaKey(page.name, ":_Items_"))))
    lines.push_back(currentPage_ + ":" + item + "=TSelectItem," + page.name + " " + item + "," + page.extra);
  // The item count decides whether the last key is given up for "Go to page", so it has to be
  // known before FillPageKeys runs.
  itemCount_ = static_cast<int32_t>(lines.size());
  keysPerPage_ = itemCount_ > kMenuKeyCount ? kMenuKeyCount - 1 : kMenuKeyCount;
  FillPageKeys(lines);
  if (keysPerPage_ < itemCount_) pageKeys_.Put(kMenuKeyCount - 1, GoToPageLine());
  for (int key = 1; key <= kMenuKeyCount; ++key) {
    KeyState s = keys_[size_t(key)];
    s.valueBoxVisible = false;
    for (RadioCellState& cell : s.cells) cell.visible = false;
    const std::string text = PageKeyLine(key);
    if (text.empty()) {
      s.caption.clear();
      s.enabled = false;
      s.captionGrey = false;
      s.captionUnderlined = false;
    } else {
      const MenuLine line = ParseMenuLine(text);
      s.caption = DecodeEscapes(PathCaption(line.path));
      s.enabled = line.disabled.empty();
      s.captionGrey = !s.enabled;
      // The name field holds the value's name, a blank and the item. Cutting at the first blank
      // keeps blanks inside the item; the "Go to page" line has no name and is not underlined.
      const size_t blank = line.name.find(' ');
      s.captionUnderlined = blank != std::string::npos && SameText(line.name.substr(blank + 1), current);
    }
    SetCaptionHeight(key, s);
    SetKey(key, s);
  }
}

// ---- Menu page --------------------------------------------------------------

void TTavikMenu::BuildMenuItems(int pageIndex) {
  const int itemLevels = PathLevels(currentPage_) + 1;
  bool stepChoiceWanted = false;
  bool stepSizeWanted = false;
  std::vector<std::string> items;
  std::vector<std::string> pinned;
  for (int i = pageIndex + 1; i < menuTable_.Count(); ++i) {
    const MenuLine line = ParseMenuLine(menuTable_.Get(i));
    const int levels = PathLevels(line.path);
    // The rows below a page follow it directly. For page A, the rows A:B, A:B:C, A:D, E give the
    // items A:B and A:D: the third level is skipped and E ends the walk.
    if (levels < itemLevels) break;
    if (levels > itemLevels || !line.hidden.empty()) continue;
    const std::string listText = SameText(line.type, "TNumber") || SameText(line.type, "TRadio") ||
                                         SameText(line.type, "TSelect")
                                     ? ReadValue(MetaKey(line.name, ":_Items_"))
                                     : std::string();
    if (SameText(line.type, "TNumber")) {
      // A number needs either a list with items or a range with a minimum; without them it gets no
      // key and asks for no step keys.
      if (HasListText(listText)) {
        if (SplitItems(listText).empty()) continue;
      } else if (SplitRange(ReadValue(MetaKey(line.name, ":_Range_"))).minimum.empty()) {
        continue;
      }
      bool radio = false;
      if (StepChoiceCount(line.name, radio) > 1) stepChoiceWanted = true;
      if (StepSizeWanted(line.name, stepChoiceWanted)) stepSizeWanted = true;
    } else if (SameText(line.type, "TRadio") || SameText(line.type, "TSelect")) {
      if (SplitItems(listText).empty()) continue;
    }
    // Pinned items beyond kMaxPinnedItems are listed among the ordinary ones.
    if (IsPinnedCaption(PathCaption(line.path)) && pinned.size() < kMaxPinnedItems)
      pinned.push_back(JoinMenuLine(line));
    else
      items.push_back(JoinMenuLine(line));
  }

  itemCount_ = static_cast<int32_t>(items.size());
  keysPerPage_ = kMenuKeyCount - (stepChoiceWanted ? 1 : 0) - (stepSizeWanted ? 1 : 0) -
                 static_cast<int32_t>(pinned.size());
  // One more key goes to "Go to page" if the items do not fit. Were there 8 keys, a step choice
  // and two pinned items would leave 5, and six items would then get 4 per sub-page.
  if (keysPerPage_ < itemCount_) --keysPerPage_;

  // Copied before FillPageKeys clears the list; the loop below compares each key with its old
  // line.
  const TMyStringList old = pageKeys_;
  FillPageKeys(items);
  int lowest = kMenuKeyCount;
  auto place = [&](const std::string& line) {
    // Fills from the lowest key upwards, so "Go to page" is at the bottom, then the pinned items,
    // the step size and the step choice. Lines that find no key left are dropped.
    if (lowest >= 1) pageKeys_.Put(lowest-- - 1, line);
  };
  if (keysPerPage_ < itemCount_) place(GoToPageLine());
  for (const std::string& line : pinned) place(line);
  if (!stepSizeLine_.empty()) place(stepSizeLine_);
  if (!stepChoiceLine_.empty()) place(stepChoiceLine_);

  for (int key = 1; key <= kMenuKeyCount; ++key) {
    const std::string text = PageKeyLine(key);
    const MenuLine line = ParseMenuLine(text);
    KeyState s = keys_[size_t(key)];
    // An unchanged line means the same item is on the same key. Empty keys, and pages built while
    // the old list was not complete, take the other branch.
    if (old.Count() == kMenuKeyCount && !text.empty() && text == old.Get(key - 1)) {
      UpdateKeyInPlace(key, s, line);
    } else {
      BuildKeyAfresh(key, s, line, text.empty());
      DropStaleEntry(key, s, line);
    }
    SetKey(key, s);
  }
}

// Either sign is enough: SetSince, or a value that differs from the one remembered in
// previousValues_.
bool TTavikMenu::MetaChanged(const std::string& metaKey) {
  return SetSince(metaKey) || previousValues_.Value(metaKey) != ReadValue(metaKey);
}

// Redraws as little as possible: the full cell if the items or range changed, just the value if
// that changed, otherwise nothing. The enabled state and caption text need no refresh from the
// line, as the line is the same as before.
void TTavikMenu::UpdateKeyInPlace(int key, KeyState& s, const MenuLine& line) {
  const std::string& name = line.name;
  const std::string items = MetaKey(name, ":_Items_");
  if (SameText(line.type, "TNumber")) {
    if (MetaChanged(items) || MetaChanged(MetaKey(name, ":_Range_")))
      FullNumberCell(key, s, line);
    else if (SetSince(name) || s.valueText != DisplayedNumber(line))
      NumberValueUpdate(key, s, line);
  } else if (SameText(line.type, "TText")) {
    if (SetSince(name) || s.valueText != ReadValue(name)) TextValueUpdate(key, s, line);
  } else if (SameText(line.type, "TRadio")) {
    if (MetaChanged(items))
      FullRadioCell(key, s, line);
    else if (SetSince(name) || s.valueText != ReadValue(name))
      RadioHighlightUpdate(s, line);
  } else if (SameText(line.type, "TSelect")) {
    if (MetaChanged(items))
      FullSelectCell(s, line);
    else if (SetSince(name) || s.valueText != DecodeEscapes(ReadValue(name)))
      SelectValueUpdate(s, line);
  } else if (SameText(line.type, "TExecute")) {
    s.captionUnderlined = ExecuteUnderlined(line);
  }
  // Must come before SetCaptionText, which fits the unit into s.captionHeight.
  SetCaptionHeight(key, s);
  if (name.empty()) return;
  const std::string unitKey = MetaKey(name, ":_Unit_");
  if (MetaChanged(unitKey)) SetCaptionText(key, s, line, ReadValue(unitKey));
}

void TTavikMenu::BuildKeyAfresh(int key, KeyState& s, const MenuLine& line, bool empty) {
  auto hideValue = [&s] {
    s.valueBoxVisible = false;
    for (RadioCellState& cell : s.cells) cell.visible = false;
  };
  if (empty) {
    hideValue();
    s.caption.clear();
    s.enabled = false;
    s.captionGrey = false;
    s.captionUnderlined = false;
    SetCaptionHeight(key, s);
    return;
  }
  const std::string& type = line.type;
  if (SameText(type, "TNumber")) {
    FullNumberCell(key, s, line);
  } else if (SameText(type, "TText")) {
    FullTextCell(key, s, line);
  } else if (SameText(type, "TRadio")) {
    FullRadioCell(key, s, line);
  } else if (SameText(type, "TSelect")) {
    FullSelectCell(s, line);
  } else {
    hideValue();
    s.captionUnderlined = SameText(type, "TExecute") && ExecuteUnderlined(line);
  }
  SetCaptionHeight(key, s);
  std::string unit;
  // A step key shows in brackets the path level above its own, in place of a unit.
  if (EndsWithText(line.name, ":_Step_"))
    unit = SecondToLastLevel(line.path);
  else if (!line.name.empty())
    unit = ReadValue(MetaKey(line.name, ":_Unit_"));
  SetCaptionText(key, s, line, unit);
  s.enabled = line.disabled.empty();
  // A disabled key turns its caption grey only if it has no value part; the value cells show their
  // state by the box colour.
  s.captionGrey = !s.enabled && !SameText(type, "TNumber") && !SameText(type, "TText") &&
                  !SameText(type, "TRadio") && !SameText(type, "TSelect");
}

// A key drawn afresh that can no longer be edited takes the open entry and
// the step keys of its value with it.
void TTavikMenu::DropStaleEntry(int key, const KeyState& s, const MenuLine& line) {
  // A select box can be window-coloured too, but it takes no typed entry. Radio keys hide the
  // value box and so do not count as editable either.
  const bool editable =
      !SameText(line.type, "TSelect") && s.valueBoxVisible && s.valueBoxColor == BoxColor::Window;
  if (editable) return;
  if (EntryOpenOn(key)) CloseEntry();
  // The last field of a step line is the name it acts on, so this finds out whether the step
  // belongs to the value on this key.
  if (!stepSizeLine_.empty() && AfterLastComma(stepSizeLine_) == MetaKey(line.name, ":_Step_")) stepSizeLine_.clear();
  if (!stepChoiceLine_.empty()) {
    const std::string stepName = AfterLastComma(stepChoiceLine_);
    if (stepName == MetaKey(line.name, ":_StepRadio_") || stepName == MetaKey(line.name, ":_StepSelect_"))
      stepChoiceLine_.clear();
  }
}

// The name field reads "value argument"; the key is underlined while the value already equals the
// argument. Without an argument there is nothing to compare.
bool TTavikMenu::ExecuteUnderlined(const MenuLine& line) {
  std::string rest = line.name;
  std::string valueName;
  SplitFirst(rest, " ", valueName);
  return !rest.empty() && SameText(ReadValue(valueName), rest);
}

// ---- Caption ----------------------------------------------------------------

void TTavikMenu::SetCaptionHeight(int key, KeyState& s) const {
  const Rect& frame = layout_.key[size_t(key)];
  // Radio cells are shown from the first one on, so cells[0] stands for the whole row. With a
  // value part below, the caption gets just the space above the value box.
  s.captionAtTop = s.valueBoxVisible || s.cells[0].visible;
  s.captionHeight = s.captionAtTop ? layout_.valueBox[size_t(key)].top - frame.top - 4 : frame.height - 8;
}

// Adds the unit in the longest form that fits. For "Gain" and "dB per division" it tries the unit
// on a line of its own, then "Gain (dB per division)", "Gain (dB per ...)", "Gain (dB ...)" and at
// last "Gain" alone.
void TTavikMenu::SetCaptionText(int key, KeyState& s, const MenuLine& line, const std::string& unit) const {
  std::string caption = PathCaption(line.path);
  if (IsBlankCaption(caption)) {
    caption.clear();
  } else {
    if (IsPinnedCaption(caption)) caption.erase(0, 3);
    if (SameText(line.type, "TMenu") || SameText(line.type, "TSelect")) caption += "...";
  }
  std::string text = caption;
  if (!unit.empty()) {
    const int width = layout_.caption[size_t(key)].width;
    auto tooTall = [&](const std::string& candidate) {
      // Measured decoded, because an escape takes more characters in the source text than on the
      // key.
      return view_->CaptionTextHeight(DecodeEscapes(candidate), width) > s.captionHeight;
    };
    text = caption + "\n(" + unit + ")";
    if (tooTall(text)) {
      std::string shortUnit = unit;
      text = caption + " (" + shortUnit + ")";
      while (!shortUnit.empty() && tooTall(text)) {
        const size_t blank = shortUnit.rfind(' ');
        // Drops the last word; when no blank is left the unit becomes empty, which ends the loop.
        shortUnit.erase(blank == std::string::npos ? 0 : blank);
        text = shortUnit.empty() ? caption : caption + " (" + shortUnit + " ...)";
      }
    }
  }
  s.caption = DecodeEscapes(text);
}

}  // namespace tavik
