#pragma once

// What the soft-key menu shows, as plain data the component keeps, and the
// narrow interface to whatever draws it. The component decides every text,
// colour and size; a view draws the state it is told has changed and answers
// the few font measurements the component needs.

#include <array>
#include <string>
#include <string_view>

namespace tavik {

inline constexpr int kMenuKeyCount = 8;
inline constexpr int kRadioCellCount = 10;

// Colours that carry state: clBtnFace, clWindow (a value that can be changed)
// and clSilver (one that cannot).
enum class BoxColor { BtnFace, Window, Silver };

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int Bottom() const { return top + height; }
  int Right() const { return left + width; }
  bool operator==(const Rect&) const = default;
};

struct RadioCellState {
  std::string text;
  bool visible = false;
  BoxColor color = BoxColor::BtnFace;
  // Outer bevel; the raised bevel is inset 1 (2 narrower), the label 2 (4 narrower).
  Rect outer;
  bool operator==(const RadioCellState&) const = default;
};

// One soft key: its frame, caption, value box and radio cells.
struct KeyState {
  bool enabled = true;  // key frame
  std::string caption;  // the text drawn (escapes decoded)
  bool captionUnderlined = false;
  bool captionGrey = false;  // disabled key of a type without a value box
  bool captionAtTop = false; // laid out at the top, else centred vertically
  int captionHeight = 0;
  bool valueBoxVisible = false;
  BoxColor valueBoxColor = BoxColor::BtnFace;
  std::string valueText;
  bool valueSmallFont = false;  // one point less: the text is wider than the box
  std::array<RadioCellState, kRadioCellCount> cells;
  bool operator==(const KeyState&) const = default;
};

// The hidden edit placed over the value box of the key being edited.
struct EntryState {
  bool visible = false;
  int tag = 0;  // 10 x the key it edits
  std::string text;
  int selStart = 0;
  int selLength = 0;
  bool smallFont = false;
  int top = 0;
};

// The knob indicator beside the key whose value the knob changes.
struct KnobIndicatorState {
  bool visible = false;
  bool enabled = true;
  int tag = 0;  // 10 x the key
  int top = 0;
};

struct BusyState {
  bool panelVisible = false;
  bool labelVisible = false;
  std::string label;
  int top = 0;          // of the panel, at the key concerned
  int labelHeight = 0;
  bool labelAtTop = false;
};

struct TitleState {
  std::string title;
  bool panelLock = false;  // "PANEL LOCK" centred, white on blue
  std::string cancelText = "Cancel - Back";
};

// Which part of the menu a view has to draw again; Foreground asks for the
// window of the component's parent to be brought to the foreground.
enum class MenuPart { Key, Title, Entry, Busy, Layout, Foreground };

class MenuView {
 public:
  virtual ~MenuView() = default;

  // Height of a word-wrapping bold caption label sized automatically at the
  // given fixed width; "\n" breaks a line.
  virtual int CaptionTextHeight(std::string_view text, int width) const = 0;
  // Width of a value text in the component's font (one point less when small).
  virtual int ValueTextWidth(std::string_view text, bool small) const = 0;
  // Height of the entry field; the value boxes take it.
  virtual int EntryFieldHeight() const = 0;

  // The part changed; key is 1 to 8 for MenuPart::Key, 0 otherwise.
  virtual void PartChanged(MenuPart part, int key) = 0;
};

// Metrics of a fixed character cell, for use without a font (and in tests):
// every character is charWidth wide, lines lineHeight high; a caption wraps
// at blanks, a word wider than the label stands on a line of its own.
class CharCellView : public MenuView {
 public:
  CharCellView(int charWidth = 8, int lineHeight = 16, int entryHeight = 23)
      : charWidth_(charWidth), lineHeight_(lineHeight), entryHeight_(entryHeight) {}
  int CaptionTextHeight(std::string_view text, int width) const override;
  int ValueTextWidth(std::string_view text, bool small) const override;
  int EntryFieldHeight() const override { return entryHeight_; }
  void PartChanged(MenuPart, int) override {}

 private:
  int charWidth_;
  int lineHeight_;
  int entryHeight_;
};

}  // namespace tavik
