// The knob of the soft-key menu: steps on scroll items, text carets and
// numbers (item lists, doubling, the 1-2-5 sequence and linear steps with
// acceleration), and the knob indicator's arrows.

#include <algorithm>
#include <cmath>

#include "menu/tavik_menu.h"
#include "tavik/eng_format.h"
#include "tavik/key_codes.h"
#include "tavik/number_format.h"
#include "tavik/rounding.h"
#include "tavik/text_helpers.h"

namespace tavik {

namespace {

// The value snapped up to the 1-2-5 sequence.
long double Snap125(long double x) { return Trunc1_2_5(x / 10) * 10; }

}  // namespace

// Frames the value with two empty writes, so a receiver of the writes can tell where a scroll step
// begins and ends. errorCode_ is left as the last of the three writes set it.
void TTavikMenu::WriteScrollValue(std::string_view name, std::string_view value) {
  WriteValue(std::string(name) + ":_BeginScroll_", "");
  WriteValue(name, value);
  WriteValue(std::string(name) + ":_EndScroll_", "");
}

// The control's own change is always refused; its new value is used only as the step count for
// KnobStep.
void TTavikMenu::UpDownChanging(bool& allowChange, int32_t newValue, bool up) {
  allowChange = false;
  KnobStep(newValue, up ? KEY_SCROLL_UP : KEY_SCROLL_DOWN);
}

void TTavikMenu::UpDownMouseMove(int x, int y) {
  if (busy_) return;
  const bool outside = x < 0 || x > width_ - 1 || y < 0 || y > height_ - 1;
  if (!outside || !knob_.enabled) return;
  // Disabling lets go of the mouse the arrows hold.
  knob_.enabled = false;
  // The view is told of each state separately; a single call after both assignments would show it
  // no change.
  Changed(MenuPart::Entry);
  knob_.enabled = true;
  Changed(MenuPart::Entry);
}

void TTavikMenu::KnobStep(int32_t n, int32_t code) {
  // Only the low 16 bits count, read as signed: 65535 becomes -1, and 65536 becomes 0 and is
  // ignored.
  n = static_cast<int16_t>(n & 0xFFFF);
  if (busy_ || n == 0) return;
  int key = 0;
  std::string text;
  // A locked knob works on the line stored in knobLock_, whatever keys the current page shows.
  if (!knobLock_.empty()) {
    key = GetButton();
    text = knobLock_;
  } else {
    key = knob_.tag / 10;
    if (key < 1 || key > pageKeys_.Count()) return;
    text = PageKeyLine(key);
  }
  if (text.empty()) return;
  const MenuLine line = ParseMenuLine(text);
  if (SameText(line.type, "TScroll")) {
    PrepareBusyPanel(key);
    WriteScrollValue(line.name, std::to_string(n));
    RunPage();
    ShowBusyPanel();
  } else if (SameText(line.type, "TText")) {
    // The caret moves one place from the end of the selection, whatever the size of n: right for a
    // negative n, left for a positive one. With "ABC" fully selected, n = 1 gives 3 - 1 = 2, while
    // n = -1 gives 4, cut to 3.
    const int caret = entry_.selStart + entry_.selLength + (n < 0 ? 1 : -1);
    entry_.selStart = std::max(0, std::min(caret, static_cast<int>(entry_.text.size())));
    entry_.selLength = 0;
    Changed(MenuPart::Entry);
  } else if (SameText(line.type, "TNumber")) {
    PrepareBusyPanel(key);
    StepNumber(n, code, line);
    ShowBusyPanel();
  }
}

// For the two scroll codes the ":_Scroll_" value comes first, then the minimum of the step range,
// and ":_Step_" only when both are missing. Other codes go straight to ":_Step_".
std::string TTavikMenu::KnobStepSize(const std::string& name, int32_t code) {
  if (code == KEY_SCROLL_UP || code == KEY_SCROLL_DOWN) {
    std::string step = ReadValue(MetaKey(name, ":_Scroll_"));
    if (!step.empty()) return step;
    const std::string range = ReadValue(MetaKey(name, ":_Step_:_Range_"));
    if (!range.empty()) return SplitRange(range).minimum;
  }
  return ReadValue(MetaKey(name, ":_Step_"));
}

// Writes the next value of a number item. A negative n raises the value and a positive n lowers
// it, in every branch.
void TTavikMenu::StepNumber(int32_t n, int32_t code, const MenuLine& line) {
  const std::string& name = line.name;
  const RangeFields range = SplitRange(ReadValue(MetaKey(name, ":_Range_")));
  const bool hex = SameText(range.type, "HEX");
  std::vector<std::string> items;
  if (ItemsListed(name, items)) {
    if (Trim(entry_.text).empty()) RefillEntry(line, false);
    long double q = EngToFloatDef(entry_.text, 0);
    // Lists run from the largest value to the smallest.
    if (n < 0) {
      // The search starts at the smallest item and takes the first one above q. For the list 100,
      // 50, 20 and q = 50 it gives 100, and the downward search gives 20. Past either end q stays
      // as it is.
      for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (EngToFloatDef(*it, 0) > q) {
          q = EngToFloatDef(*it, 0);
          break;
        }
    } else {
      for (const std::string& item : items)
        if (EngToFloatDef(item, 0) < q) {
          q = EngToFloatDef(item, 0);
          break;
        }
    }
    WriteValue(name, FloatToEng(q));
    RunPage();
    return;
  }
  if (Trim(entry_.text).empty()) RefillEntry(line, hex);
  // The "$" makes StrToIntDef read the text as hexadecimal: 1F becomes 31.
  const long double v = hex ? StrToIntDef("$" + entry_.text, 0) : EngToFloatDef(entry_.text, 0);
  if (range.type == "MAG") {
    WriteValue(name, FloatToEng(ClampToRange(n < 0 ? v * 2 : v / 2, range)));
    RunPage();
  } else if (range.type == "STP") {
    // Values are compared as displayed text, because the entry holds a formatted number that need
    // not equal the computed one exactly.
    auto shown = [this](long double x) { return IsoFloatToEng(x) == entry_.text; };
    long double q = Snap125(v);
    // Snapping has moved an off-sequence value up, so a downward step must go below it: 30 snaps
    // to 50, and 50 / 3 = 16.7 snaps to 20.
    if (n > 0 && !shown(q)) q = Snap125(q / 3);
    q = ClampToRange(q, range);
    // Taken when the value was already on the sequence or the clamp brought it back. From 20,
    // doubling gives 40, which snaps to 50; dividing by 3 gives 6.7, which snaps to 10.
    if (shown(q)) q = ClampToRange(Snap125(n < 0 ? q * 2 : q / 3), range);
    WriteValue(name, FloatToEng(q));
    RunPage();
  } else if (hex || SameText(range.type, "INT") || SameText(range.type, "FLT") || SameText(range.type, "ENG")) {
    long double q = v;
    if (!(name.size() >= 7 && name.compare(name.size() - 7, 7, ":_Step_") == 0)) {
      const long double s = EngToFloatDef(KnobStepSize(name, code), 0);
      // Acceleration doubles the step with each further count: n = -3 with a step of 0.5 adds 0.5
      // * 4 = 2.
      const long double m = std::ldexp(1.0L, std::abs(n) - 1);
      q = n < 0 ? v + s * m : v - s * m;
    } else {
      // A step size is scaled by one digit of its number base instead of being stepped linearly,
      // and the size of n does not matter.
      const long double factor = hex ? 16 : 10;
      q = n < 0 ? v * factor : v / factor;
    }
    const std::string text = RangeValueText(range.type, ClampToRange(q, range));
    WriteScrollValue(name, text);
    RunPage();
  }
}

}  // namespace tavik
