#pragma once

// The front-panel key codes of the application: the soft keys, the keypad,
// the unit keys, the arrows and the knob, and the codes the main window and
// the menu form post of their own. The knob's codes carry the acceleration
// in bits 16 to 20 (KnobCode).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tavik {

inline constexpr int32_t KEY_F1 = 312;
inline constexpr int32_t KEY_F8 = 319;
inline constexpr int32_t KEY_ENT = 272;
inline constexpr int32_t KEY_ESC = 311;
inline constexpr int32_t KEY_BS = 271;
inline constexpr int32_t KEY_MINUS = 254;
inline constexpr int32_t KEY_PERIOD = 244;
inline constexpr int32_t KEY_0 = 234;
inline constexpr int32_t KEY_1 = 233;
inline constexpr int32_t KEY_2 = 243;
inline constexpr int32_t KEY_3 = 253;
inline constexpr int32_t KEY_4 = 232;
inline constexpr int32_t KEY_5 = 242;
inline constexpr int32_t KEY_6 = 252;
inline constexpr int32_t KEY_7 = 231;
inline constexpr int32_t KEY_8 = 241;
inline constexpr int32_t KEY_9 = 251;
inline constexpr int32_t KEY_GHZ = 261;
inline constexpr int32_t KEY_MHZ = 262;
inline constexpr int32_t KEY_KHZ = 263;
inline constexpr int32_t KEY_HZ = 264;
inline constexpr int32_t KEY_UP = 221;
inline constexpr int32_t KEY_DOWN = 211;
inline constexpr int32_t KEY_SCROLL_UP = 222;
inline constexpr int32_t KEY_SCROLL_DOWN = 212;
inline constexpr int32_t KEY_ENT_DIRECT = 1001;
inline constexpr int32_t KEY_ESC_DIRECT = 1002;
inline constexpr int32_t KEY_ESC_HELP = 1003;

// The application event class of a key event: WM_USER posted to the main
// window with this class and the key code.
inline constexpr int32_t kEventClassKey = 12;

// The keypad's digit keys by digit (0 to 9).
inline constexpr int32_t kDigitKeys[10] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4,
                                           KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};

// The digit of a digit key, -1 for any other code.
constexpr int DigitOfKey(int32_t code) {
  for (int digit = 0; digit < 10; ++digit)
    if (kDigitKeys[digit] == code) return digit;
  return -1;
}

// The soft key (1 to 8) of an F-key code, 0 for any other code.
constexpr int SoftKeyOfCode(int32_t code) { return code >= KEY_F1 && code <= KEY_F8 ? code - KEY_F1 + 1 : 0; }

// A knob code with its acceleration (1 to 31; 0 counts as 1), and the two
// parts of one.
constexpr int32_t KnobCode(int32_t key, int32_t acceleration) { return key | ((acceleration & 0x1F) << 16); }
constexpr int32_t KnobKey(int32_t code) { return code & 0xFFFF; }
constexpr int32_t KnobAcceleration(int32_t code) {
  const int32_t a = (code >> 16) & 0x1F;
  return a == 0 ? 1 : a;
}

// Every named code, one row each, as the application module offers them.
struct KeyCodeRow {
  std::string_view name;
  int32_t code;
};
std::span<const KeyCodeRow> KeyCodeTable();

}  // namespace tavik
