#pragma once

#include <functional>

#include "win/export.h"
#include "win/types.h"

namespace win {

// Virtual-key codes of the keys a synthesized keystroke can press.
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;  // Page Up
inline constexpr UINT VK_NEXT = 0x22;   // Page Down
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_NUMPAD0 = 0x60;  // VK_NUMPAD0 + n for the pad's digit n
inline constexpr UINT VK_SUBTRACT = 0x6D;
inline constexpr UINT VK_DECIMAL = 0x6E;
inline constexpr UINT VK_F6 = 0x75;

// One key press and release for whatever has the keyboard focus. extended
// marks the keys of the extended set (arrows, page keys).
struct Keystroke {
  UINT virtualKey = 0;
  bool extended = false;
};

// Delivers a keystroke to the desktop's focus; false when it cannot. Called
// on the thread that synthesizes the keystroke; must not block.
using KeystrokeSink = std::function<bool(const Keystroke&)>;

// Installs the process's sink (empty removes it). The GUI installs one while
// it runs; there is no desktop to switch to otherwise.
WIN_API void SetKeystrokeSink(KeystrokeSink sink);

// Presses and releases the key through the installed sink; false without a
// sink or when the sink refused it. Safe from any thread.
WIN_API bool SendKeystroke(const Keystroke& keystroke);

}  // namespace win
