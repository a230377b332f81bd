// The soft-key menu's table operations, page navigation with its history,
// the knob display, the busy, panel-lock and knob-lock states, the key index
// operations and the layout.

#include "menu/put_entry.h"
#include "menu/tavik_menu.h"
#include "tavik/text_helpers.h"

namespace tavik {

namespace {

// The types that can be opened as a page; ChangePage ignores lines of other types.
bool IsPageType(std::string_view type) { return SameText(type, "TMenu") || SameText(type, "TSelect"); }

}  // namespace

// A null view is replaced by defaultView_, so Changed can call view_ without a test. Keys are
// numbered from 1, and keys_ is indexed by that number.
TTavikMenu::TTavikMenu(MenuView* view) : view_(view ? view : &defaultView_) {
  for (int key = 1; key <= kMenuKeyCount; ++key) keys_[size_t(key)].captionHeight = kMenuKeyHeight - 4;
}

void TTavikMenu::Changed(MenuPart part, int key) { view_->PartChanged(part, key); }

void TTavikMenu::SetKey(int key, const KeyState& state) {
  KeyState& current = keys_[size_t(key)];
  // An unchanged key is not reported, which spares the view needless repaints when a page is
  // rebuilt.
  if (current == state) return;
  current = state;
  Changed(MenuPart::Key, key);
}

// ---- Menu table -------------------------------------------------------------

void TTavikMenu::AddButton(std::string_view line) {
  if (!line.empty()) menuTable_.Add(line);
}

// Changes one field of the table line stored under path; an unknown path is ignored. The shown
// page stays as it is until its next build.
void TTavikMenu::RewriteField(std::string_view path, std::string MenuLine::*field, bool clear) {
  const int index = menuTable_.IndexOfName(path);
  if (index < 0) return;
  MenuLine line = ParseMenuLine(menuTable_.Get(index));
  std::string& value = line.*field;
  // Assigns either no character or one "0": clear empties the field, otherwise it becomes "0".
  // Enabling a button therefore empties its disabled field, and disabling it writes "0" there.
  value.assign(clear ? 0 : 1, '0');
  menuTable_.Put(index, JoinMenuLine(line));
}

void TTavikMenu::SetButtonEnable(std::string_view path, bool enabled) {
  RewriteField(path, &MenuLine::disabled, enabled);
}

void TTavikMenu::SetButtonVisible(std::string_view path, bool visible) {
  RewriteField(path, &MenuLine::hidden, visible);
}

void TTavikMenu::DeleteByPath(TMyStringList& table, std::string_view path) {
  if (path.empty()) return;
  // The colon limits the match to whole levels: "Ch1" deletes "Ch1" and "Ch1:Scale" but leaves
  // "Ch10".
  const std::string below = std::string(path) + ":";
  // Runs from the end, because a deletion moves the later entries down and would make a forward
  // loop skip one.
  for (int i = table.Count() - 1; i >= 0; --i) {
    const std::string name = table.Name(i);
    if (name == path || name.compare(0, below.size(), below) == 0) table.Delete(i);
  }
}

void TTavikMenu::DeleteButtons(std::string_view path) { DeleteByPath(menuTable_, path); }

// A path not found in the table yields the step choice line, which is how SetPage can open the
// step list that OpenEntry made up.
std::string TTavikMenu::PageLine(std::string_view path) const {
  const int index = path.empty() ? -1 : menuTable_.IndexOfName(path);
  return index >= 0 ? menuTable_.Get(index) : stepChoiceLine_;
}

// Turns the key number, counted from 1, into the list index, counted from 0. A key with no line
// gives an empty string, which callers take as nothing to do.
std::string TTavikMenu::PageKeyLine(int key) const {
  if (key < 1 || key > pageKeys_.Count()) return {};
  return pageKeys_.Get(key - 1);
}

void TTavikMenu::SetStepLines(std::string_view sizeLine, std::string_view choiceLine) {
  stepSizeLine_ = sizeLine;
  stepChoiceLine_ = choiceLine;
}

// ---- Pages ------------------------------------------------------------------

bool TTavikMenu::CheckPage(std::string_view path) const { return !path.empty() && path == currentPage_; }

// Keeps shownValues_, so the build reads again only names that are marked as changed or not yet
// cached.
void TTavikMenu::RunPage() {
  previousValues_ = shownValues_;
  BuildMenuPage();
}

void TTavikMenu::UpdatePage() { RunPage(); }

void TTavikMenu::RedrawPage() {
  // The copy must be taken before the clearing, or the previous values would be lost. With both
  // caches empty, each value the build reads is fetched anew.
  previousValues_ = shownValues_;
  shownValues_.Clear();
  shownCodes_.Clear();
  BuildMenuPage();
}

void TTavikMenu::ChangePage(std::string_view path, int32_t subPage, bool addHistory) {
  // The line is looked up before anything is changed: the page may be the step choice line itself,
  // which SetStepLines clears.
  const MenuLine line = ParseMenuLine(PageLine(path));
  if (!IsPageType(line.type)) return;
  CloseEntry();
  // A TSelect page keeps the step lines, since it may have been opened from one of them.
  if (SameText(line.type, "TMenu")) SetStepLines("", "");
  // Reopening a page that already shows its first sub-page adds no history entry.
  if (addHistory && !currentPage_.empty() && (currentPage_ != path || subPage_ != 1))
    pageHistory_.Add(currentPage_ + "=" + std::to_string(subPage_));
  const std::string oldPage = currentPage_;
  currentPage_ = path;
  subPage_ = subPage;
  previousValues_ = shownValues_;
  shownValues_.Clear();
  shownCodes_.Clear();
  // At this point the new page is current but not yet built, so a handler can still alter the
  // tables for it. OnPageChange follows once the keys are built.
  if (OnPageChanging) OnPageChanging(*this, oldPage, currentPage_);
  BuildMenuPage();
  if (OnPageChange) OnPageChange(*this, oldPage, currentPage_);
}

void TTavikMenu::SetPage(std::string_view path) { ChangePage(path, 1, true); }

void TTavikMenu::SetSubPage(int32_t n) {
  // The limit is the item count divided by the keys per page, rounded up: 13 items at 6 keys give
  // (6 + 13 - 1) / 6 = 3. With no items every number is refused.
  if (keysPerPage_ <= 0 || n < 1 || n > (keysPerPage_ + itemCount_ - 1) / keysPerPage_) return;
  CloseEntry();
  SetStepLines("", "");
  if (!currentPage_.empty() && n != subPage_) pageHistory_.Add(currentPage_ + "=" + std::to_string(subPage_));
  subPage_ = n;
  RunPage();
}

void TTavikMenu::BackPage() {
  if (pageHistory_.Count() == 0) return;
  std::string entry = pageHistory_.Get(pageHistory_.Count() - 1);
  // The entry is removed first and ChangePage is told to add none, so repeated calls walk further
  // back instead of swapping between two pages. "Setup=2" returns to page Setup, sub-page 2.
  pageHistory_.Delete(pageHistory_.Count() - 1);
  std::string page;
  SplitFirst(entry, "=", page);
  ChangePage(page, StrToIntDef(entry, 1), false);
}

void TTavikMenu::SetPageTitleAlias(std::string_view path, std::string_view title) {
  pageTitleAliases_.SetValue(path, title);
}

// ---- Knob display and entry -------------------------------------------------

void TTavikMenu::NotifyKnob(std::string_view path, std::string_view type, std::string_view valueText,
                            std::string_view name) {
  // A locked knob keeps its display, so nothing is reported until the lock is lifted.
  if (!knobLock_.empty()) return;
  const std::string titleStr = ReplaceChar(LastLevel(path), '\n', ' ');
  std::string unitStr = name.empty() ? std::string() : ReadValue(std::string(name) + ":_Unit_");
  std::string valueStr1;
  std::string valueStr2;
  if (SameText(type, "TNumber") && !name.empty()) {
    const std::string rangeType = SplitRange(ReadValue(std::string(name) + ":_Range_")).type;
    if (rangeType == "ENG" || rangeType == "STP" || rangeType == "MAG") {
      // Splits the display text into its parts: the value "12.5m" with unit V becomes "12.5 mV",
      // giving unit "mV", valueStr1 "12." and valueStr2 "5". Without decimals the point is left
      // out.
      std::string spaced = IsoSpace(std::string(valueText) + unitStr);
      std::string number;
      SplitFirst(spaced, " ", number);
      unitStr = spaced;
      std::string integerPart;
      SplitFirst(number, ".", integerPart);
      valueStr1 = integerPart + (number.empty() ? "" : ".");
      valueStr2 = number;
    }
  }
  if (OnKnobChange) OnKnobChange(*this, titleStr, unitStr, std::string(valueText), valueStr1, valueStr2);
  if (OnAbcChange) OnAbcChange(*this, type == "TText" ? (upperCaseMode_ ? "ABC" : "abc") : "");
}

// Hiding the knob makes GetButton return 0 even though the tag keeps the last key. The empty
// NotifyKnob call blanks the knob display.
void TTavikMenu::CloseEntry() {
  entry_.visible = false;
  knob_.visible = false;
  pendingLetterKey_ = 0;
  Changed(MenuPart::Entry);
  NotifyKnob("", "", "", "");
}

// ---- Busy, panel lock and knob lock -----------------------------------------

void TTavikMenu::SetBusy(bool busy) {
  busy_ = busy;
  // Only the end of the busy state touches the panel. Its start leaves the panel hidden until
  // ShowBusyPanel is called.
  if (!busy) {
    busyPanel_.panelVisible = false;
    busyPanel_.labelVisible = false;
    Changed(MenuPart::Busy);
  }
}

// Copies the look and position of the key, so it has to run before a page build replaces that
// key's state.
void TTavikMenu::PrepareBusyPanel(int key) {
  const KeyState& state = keys_[size_t(key)];
  busyPanel_.panelVisible = false;
  busyPanel_.labelVisible = false;
  busyPanel_.label = state.caption;
  busyPanel_.labelHeight = state.captionHeight;
  busyPanel_.labelAtTop = state.captionAtTop;
  busyPanel_.top = layout_.key[size_t(key)].top;
  Changed(MenuPart::Busy);
}

// Callers need not test busy_ themselves: if nothing set it during the write, this hides the panel
// again, including the one a TExecute key showed early.
void TTavikMenu::ShowBusyPanel() {
  busyPanel_.panelVisible = busy_;
  busyPanel_.labelVisible = busy_;
  if (busy_) busyPanel_.label = "Press Cancel to Abort";
  Changed(MenuPart::Busy);
}

void TTavikMenu::SetPanelLock(bool locked) {
  panelLock_ = locked;
  title_.panelLock = locked;
  title_.cancelText = locked ? "PANEL LOCK" : "Cancel - Back";
  Changed(MenuPart::Title);
}

// NotifyKnob is silent while a lock is set. Unlocking therefore clears knobLock_ before the call,
// and locking sets it after the call.
void TTavikMenu::SetLockKnobAssignment(std::string_view line) {
  if (line.empty()) {
    knobLock_.clear();
    NotifyKnob("", "", "", "");
    return;
  }
  const MenuLine fields = ParseMenuLine(line);
  NotifyKnob(fields.path, fields.type, "", fields.name);
  knobLock_ = line;
}

// ---- Keys and item indexes --------------------------------------------------

int32_t TTavikMenu::GetButton() const { return knob_.visible ? knob_.tag / 10 : 0; }

// Gives the item's number over all sub-pages: key 2 on sub-page 3 with 6 keys per page is 2 + 2 *
// 6 = 14. Keys beyond keysPerPage_ are not items and give 0.
int32_t TTavikMenu::GetButtonIndex() const {
  const int32_t key = GetButton();
  if (key <= 0 || key > keysPerPage_) return 0;
  return key + (subPage_ - 1) * keysPerPage_;
}

void TTavikMenu::SetCurrentButton(int32_t key) {
  if (key < 1 || key > kMenuKeyCount) {
    CloseEntry();
    return;
  }
  // A disabled key is not selected, but unlike an out-of-range key it leaves an open entry alone.
  if (keys_[size_t(key)].enabled) SelectMenuItem(key);
  Changed(MenuPart::Foreground);
}

void TTavikMenu::SetButton(int32_t key) {
  if (key < 1 || key > kMenuKeyCount) {
    CloseEntry();
    return;
  }
  if (keys_[size_t(key)].enabled) ActivateMenuItem(key, 0);
  Changed(MenuPart::Foreground);
}

// The reverse of GetButtonIndex: item 14 with 6 keys per page is sub-page 13 / 6 + 1 = 3, key 13 %
// 6 + 1 = 2. An item on another sub-page is reached only with turn set; otherwise the entry is
// closed.
void TTavikMenu::PickItemIndex(int32_t n, bool turn, void (TTavikMenu::*pick)(int32_t)) {
  if (n >= 1 && n <= itemCount_ && keysPerPage_ > 0) {
    const int32_t page = (n - 1) / keysPerPage_ + 1;
    const int32_t key = (n - 1) % keysPerPage_ + 1;
    if (page == subPage_) return (this->*pick)(key);
    if (turn) {
      // The sub-page has to be built first, because pick works on the keys then shown.
      SetSubPage(page);
      return (this->*pick)(key);
    }
  }
  CloseEntry();
}

void TTavikMenu::SetCurrentButtonIndex(int32_t n, bool turn) {
  PickItemIndex(n, turn, &TTavikMenu::SetCurrentButton);
}

void TTavikMenu::SetButtonIndex(int32_t n, bool turn) { PickItemIndex(n, turn, &TTavikMenu::SetButton); }

void TTavikMenu::ClickKey(int32_t key) {
  // Only reports the click; the press itself is left to the handler, which can call SetButton.
  if (!busy_ && OnSoftkeyClick) OnSoftkeyClick(*this, key);
}

// Not blocked by busy_, so a cancel still gets through while a command runs.
void TTavikMenu::ClickTitle() {
  if (OnCancelClick) OnCancelClick(*this);
}

// ---- Layout -----------------------------------------------------------------

void TTavikMenu::Resize(int width, int height) {
  width_ = width;
  height_ = height;
  layout_ = ComputeMenuLayout(width, height, view_->EntryFieldHeight(),
                              view_->CaptionTextHeight(title_.cancelText, width - 8));
  // Gives 0 for a tag that names no key, and the field then keeps its place: tag 30 is key 3, tag
  // 0 is none.
  auto keyOfTag = [](int tag) { return tag >= 10 && tag <= 10 * kMenuKeyCount ? tag / 10 : 0; };
  if (const int key = keyOfTag(knob_.tag)) knob_.top = layout_.key[size_t(key)].top + 2;
  if (const int key = keyOfTag(entry_.tag)) entry_.top = layout_.valueBox[size_t(key)].top;
  Changed(MenuPart::Layout);
  UpdatePage();
}

}  // namespace tavik
