#pragma once

// TTavikMenu: the soft-key menu of the instrument screen. The scripts
// describe the menu tree as lines of a menu table and own the values behind
// the keys; the component builds the page on screen (a title cell and eight
// soft keys), reads every value through a cache and its OnGetValue event,
// checks and writes values through OnSetValue, keeps a page history and
// reports page changes. What it shows is kept as plain state (KeyState and
// friends) that a MenuView draws.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "menu/menu_layout.h"
#include "menu/menu_line.h"
#include "menu/menu_view.h"
#include "tavik/string_list.h"

namespace tavik {

// Result codes of the value operations.
enum MenuResult : int32_t {
  kMenuDone = 0,
  kMenuUnknownName = -100,
  kMenuNotAvailable = -200,
  kMenuNotAccepted = -220,
};

class TTavikMenu {
 public:
  // Events, fired only when assigned. Value and ErrorCode are in-out.
  using TGetValue = std::function<void(TTavikMenu& sender, const std::string& name, std::string& value,
                                       int32_t& errorCode)>;
  using TSetValue = std::function<void(TTavikMenu& sender, const std::string& name, const std::string& value,
                                       int32_t& errorCode)>;
  using TPageChange = std::function<void(TTavikMenu& sender, const std::string& oldPage,
                                         const std::string& newPage)>;
  using TKnobChange = std::function<void(TTavikMenu& sender, const std::string& titleStr,
                                         const std::string& unitStr, const std::string& valueStr,
                                         const std::string& valueStr1, const std::string& valueStr2)>;
  using TNotifyEvent = std::function<void(TTavikMenu& sender)>;
  using TSoftkeyClick = std::function<void(TTavikMenu& sender, int32_t btn)>;
  using TAbcChange = std::function<void(TTavikMenu& sender, const std::string& abc)>;

  TGetValue OnGetValue;
  TSetValue OnSetValue;
  TPageChange OnPageChanging;
  TPageChange OnPageChange;
  TKnobChange OnKnobChange;
  TNotifyEvent OnCancelClick;
  TSoftkeyClick OnSoftkeyClick;
  TAbcChange OnAbcChange;

  // Without a view the component measures with a CharCellView and draws
  // nothing. The view must outlive the component.
  explicit TTavikMenu(MenuView* view = nullptr);
  TTavikMenu(const TTavikMenu&) = delete;
  TTavikMenu& operator=(const TTavikMenu&) = delete;

  // Menu table.
  void AddButton(std::string_view line);
  void SetButtonEnable(std::string_view path, bool enabled);
  void SetButtonVisible(std::string_view path, bool visible);
  void DeleteButtons(std::string_view path);

  // Values.
  void AddValue(std::string_view name, std::string_view value);
  void ChangeValue(std::string_view name, std::string_view value);
  void DeleteValues(std::string_view path);
  std::string GetValue(std::string_view name);
  std::string GetValueAlias(std::string_view name, std::string_view alias);
  int32_t SetValue(std::string_view name, std::string_view value);
  int32_t SetValueAlias(std::string_view name, std::string_view alias, std::string_view value);
  int32_t ErrorCode() const { return errorCode_; }

  // Pages.
  const std::string& GetPage() const { return currentPage_; }
  void SetPage(std::string_view path);
  int32_t GetSubPage() const { return subPage_; }
  void SetSubPage(int32_t n);
  void BackPage();
  void ClearPageHistory() { pageHistory_.Clear(); }
  bool CheckPage(std::string_view path) const;
  void UpdatePage();
  void RedrawPage();
  void SetPageTitleAlias(std::string_view path, std::string_view title);

  // Keys by number and by item index over all sub-pages.
  int32_t GetButton() const;
  void SetCurrentButton(int32_t key);
  void SetButton(int32_t key);
  int32_t GetButtonIndex() const;
  void SetCurrentButtonIndex(int32_t n, bool turn);
  void SetButtonIndex(int32_t n, bool turn);

  // States.
  void SetBusy(bool busy);
  bool IsBusy() const { return busy_; }
  void SetPanelLock(bool locked);
  bool PanelLock() const { return panelLock_; }
  void SetLockKnobAssignment(std::string_view line);
  const std::string& KnobLock() const { return knobLock_; }

  // The component's client area changed: new layout and a page build.
  void Resize(int width, int height);
  const MenuLayout& Layout() const { return layout_; }

  // Mouse clicks reported by the view: a key part (key 1 to 8, 0 for the busy
  // panel) and the title cell.
  void ClickKey(int32_t key);
  void ClickTitle();
  // A radio cell (1 to 10) of a key activates its item directly.
  void ClickRadioCell(int32_t key, int32_t cell);

  // One front-panel key code (soft keys, keypad, unit keys, ENT, ESC, arrows
  // and knob detents).
  void Key(int32_t code);
  // The entry field's key press (13 ENT, 27 ESC, any other character typed);
  // a character the menu consumes becomes 0.
  void EntryKeyPress(char& character);
  // The entry field's text changed by the user: the view reports the new
  // text and selection, then the change is handled.
  void EntryTextChanged(std::string_view text, int selStart, int selLength);
  // The user moved the caret or the selection of the entry field.
  void SetEntrySelection(int selStart, int selLength);
  // One knob step of n (signed; negative increases a number) asked for by the
  // key code (arrows 221 and 211, knob 222 and 212).
  void KnobStep(int32_t n, int32_t code);
  // The knob indicator's arrows: the position never moves, the step is taken.
  void UpDownChanging(bool& allowChange, int32_t newValue, bool up);
  void UpDownMouseMove(int x, int y);

  // What the view draws.
  const KeyState& SoftKey(int key) const { return keys_.at(static_cast<size_t>(key)); }
  const TitleState& Title() const { return title_; }
  const EntryState& Entry() const { return entry_; }
  const KnobIndicatorState& KnobIndicator() const { return knob_; }
  const BusyState& Busy() const { return busyPanel_; }

  // Tables, read-only for inspection.
  const TMyStringList& MenuTable() const { return menuTable_; }
  const TMyStringList& PageKeys() const { return pageKeys_; }
  const TMyStringList& ValueTable() const { return valueTable_; }
  const TMyStringList& PageHistory() const { return pageHistory_; }
  int32_t ItemCount() const { return itemCount_; }
  int32_t KeysPerPage() const { return keysPerPage_; }
  const std::string& StepSizeLine() const { return stepSizeLine_; }
  const std::string& StepChoiceLine() const { return stepChoiceLine_; }

 protected:
  // The plain cached read of a value or meta key, without availability test.
  std::string ReadValue(std::string_view name, int32_t& errorCode);
  std::string ReadValue(std::string_view name);
  // The unchecked write (entry, knob and key changes use it too).
  void WriteValue(std::string_view name, std::string_view value);
  // The check of a script's write; may rewrite the value.
  int32_t NormalizeValue(std::string_view name, std::string& value);

  // Feeds the knob display; all texts empty clear it.
  void NotifyKnob(std::string_view path, std::string_view type, std::string_view valueText,
                  std::string_view name);
  // Hides the entry field and the knob indicator and clears the knob display.
  void CloseEntry();
  bool EntryOpenOn(int key) const { return entry_.visible && entry_.tag == 10 * key; }
  // Busy panel around a change made from a key.
  void PrepareBusyPanel(int key);
  void ShowBusyPanel();
  // A change the knob makes, bracketed by the scroll markers.
  void WriteScrollValue(std::string_view name, std::string_view value);

  // Presses a key (cell 0) or one of its radio cells, or selects a key
  // without pressing it.
  void ActivateMenuItem(int key, int cell);
  void SelectMenuItem(int key);

  // The page build.
  void BuildMenuPage();

  // The menu-table line of a path, or StepChoiceLine when the table has none.
  std::string PageLine(std::string_view path) const;
  std::string PageKeyLine(int key) const;
  void SetStepLines(std::string_view sizeLine, std::string_view choiceLine);
  void Changed(MenuPart part, int key = 0);
  void SetKey(int key, const KeyState& state);

  // The menu table; the other tables are private.
  TMyStringList menuTable_;
  TMyStringList pageKeys_;
  TMyStringList shownValues_;
  TMyStringList shownCodes_;
  TMyStringList previousValues_;
  TMyStringList changedNames_;
  TMyStringList setSinceBuild_;

  std::string currentPage_;
  int32_t subPage_ = 1;
  int32_t itemCount_ = 0;
  int32_t keysPerPage_ = 0;
  std::string stepSizeLine_;
  std::string stepChoiceLine_;
  int32_t pendingLetterKey_ = 0;
  bool upperCaseMode_ = true;
  int32_t errorCode_ = 0;
  bool busy_ = false;
  bool panelLock_ = false;
  bool entryEdited_ = false;
  std::string knobLock_;

  int width_ = 0;
  int height_ = 0;
  std::array<KeyState, kMenuKeyCount + 1> keys_;
  TitleState title_;
  EntryState entry_;
  KnobIndicatorState knob_;
  BusyState busyPanel_;
  MenuLayout layout_;
  MenuView* view_;  // the given view or defaultView_

 private:
  void ChangePage(std::string_view path, int32_t subPage, bool addHistory);
  void PickItemIndex(int32_t n, bool turn, void (TTavikMenu::*pick)(int32_t));
  void BindKnobToKey(int key);
  // Opens the number or text entry on a key; a number entry computes its step keys.
  void OpenEntry(int key, const MenuLine& line);
  // The radio cell a press chooses: the given cell, or for the key itself
  // (cell 0) the one after the white cell; cell 1 when that cell is empty.
  static int ChosenRadioCell(const KeyState& state, int cell);
  // Writes a name field of the form value name, one blank, value.
  void WriteNameAndValue(const std::string& field);
  // Step choices of a number (radio when they come from ":_StepRadio_") and
  // whether it wants a "Step Size" key (a step range with two different
  // bounds, or any step range when a step choice is wanted as well).
  size_t StepChoiceCount(const std::string& name, bool& radio);
  bool StepSizeWanted(const std::string& name, bool choiceSet);
  void DeleteByPath(TMyStringList& table, std::string_view path);
  void RewriteField(std::string_view path, std::string MenuLine::*field, bool clear);
  void RunPage();

  // Value entry and knob parts.
  void EditEntry(int32_t code, const MenuLine& line);
  void EditNumber(int32_t code, const MenuLine& line);
  void EditText(int32_t code, const MenuLine& line);
  void FlipLetterCase(const MenuLine& line);
  void NextLetter(int32_t code, const MenuLine& line);
  void AppendUnitLetter(int32_t code, const MenuLine& line);
  void DeleteBackwards(const MenuLine& line);
  std::string LetterList(int32_t code, const std::string& name);
  void ReplaceSelection(std::string_view text);
  void SelectAllOfEntry();
  void NotifyEntry(const MenuLine& line);
  // The entry field's text changed: a text is written as it is typed.
  void EntryChange();
  void CommitNumber(int key, const MenuLine& line);
  void RefillEntry(const MenuLine& line, bool hex);
  void StepNumber(int32_t n, int32_t code, const MenuLine& line);
  std::string KnobStepSize(const std::string& name, int32_t code);
  bool ItemsListed(const std::string& name, std::vector<std::string>& items);

  // Page build parts; each works on a copy of one key's state.
  void BuildSelectPage(const MenuLine& page);
  void BuildMenuItems(int pageIndex);
  void FillPageKeys(const std::vector<std::string>& items);
  std::string GoToPageLine() const;
  void UpdateKeyInPlace(int key, KeyState& s, const MenuLine& line);
  void BuildKeyAfresh(int key, KeyState& s, const MenuLine& line, bool empty);
  void DropStaleEntry(int key, const KeyState& s, const MenuLine& line);
  bool MetaChanged(const std::string& metaKey);
  bool SetSince(const std::string& name) const { return setSinceBuild_.IndexOfName(name) >= 0; }
  void SetCaptionHeight(int key, KeyState& s) const;
  void SetCaptionText(int key, KeyState& s, const MenuLine& line, const std::string& unit) const;
  bool ExecuteUnderlined(const MenuLine& line);
  void FullNumberCell(int key, KeyState& s, const MenuLine& line);
  void NumberValueUpdate(int key, KeyState& s, const MenuLine& line);
  void FullTextCell(int key, KeyState& s, const MenuLine& line);
  void TextValueUpdate(int key, KeyState& s, const MenuLine& line);
  void FullRadioCell(int key, KeyState& s, const MenuLine& line);
  void RadioHighlightUpdate(KeyState& s, const MenuLine& line);
  void FullSelectCell(KeyState& s, const MenuLine& line);
  void SelectValueUpdate(KeyState& s, const MenuLine& line);
  // Frame and box colour of an item with a list of choices.
  void SetListColours(KeyState& s, const MenuLine& line, size_t choices) const;
  void SetValueText(KeyState& s, std::string text) const;
  std::string DisplayedNumber(const MenuLine& line);
  void FillEntryFromBox(int key, const KeyState& s, const MenuLine& line);
  bool SmallFont(std::string_view text) const;

  TMyStringList valueTable_;
  TMyStringList pageHistory_;
  TMyStringList pageTitleAliases_;
  CharCellView defaultView_;
};

}  // namespace tavik
