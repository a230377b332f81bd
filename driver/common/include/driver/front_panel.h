#pragma once

// What the front panel sends and how it is read: the key of each character,
// the knob's direction and acceleration from its position texts, the
// keystroke that stands for a key when no main window is there, and the
// panel's identity reply.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "win/keystroke.h"

namespace driver {

// The knob's direction codes.
inline constexpr int32_t kKnobDown = 212;
inline constexpr int32_t kKnobUp = 222;
inline constexpr int32_t kNoDirection = -1;

// The key code of a character the panel sends for a key press; 0 for a
// character that is no key.
int32_t PanelKeyCode(unsigned char character);

// The keystroke that stands for a key or knob code; none for other codes.
std::optional<win::Keystroke> PanelKeystroke(int32_t code);

// The direction from knob position previous to position next (-1 for none
// known): a step across the wrap between 0..255 and 768..1023 goes the
// short way.
int32_t KnobDirection(int32_t previous, int32_t next);

// Turns the knob's position texts into steps. The acceleration (1 to 5)
// grows when steps in one direction follow each other quickly: it comes
// from the times of the two events before this one.
class KnobTracker {
 public:
  // The step's event parameter (acceleration << 16 | direction) for the new
  // position (-1 when the text was no number), or none when the position
  // gives no step; either way the position and time become the history.
  std::optional<int32_t> Step(int32_t position, uint32_t now);

 private:
  int32_t position_ = -1;
  int32_t direction_ = kNoDirection;
  uint32_t olderTime_ = 0;
  uint32_t previousTime_ = 0;
};

// The six 10-character lines of the panel's memory and the texts voted from
// them. A line holds its characters up to the first empty column.
struct PanelIdentity {
  std::array<std::string, 6> lines;
  std::string product;  // voted over lines 1 to 3
  std::string serial;   // voted over lines 4 to 6
};

// The identity in the reply to "Q": lines end with a carriage return (line
// feeds are skipped), lines 1 to 6 follow the first carriage return, and
// each keeps at most 10 characters.
PanelIdentity ParsePanelIdentity(const std::string& reply);

// The text on which the three copies agree, column by column: a character
// is valid when it is a digit, a capital letter, "_" or "-"; the vote ends
// at the first column with no valid character.
std::string VotePanelText(const std::string& a, const std::string& b, const std::string& c);

}  // namespace driver
