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

// The function and mode keys.
inline constexpr int32_t KEY_FREQUENCY_CHANNEL = 111;
inline constexpr int32_t KEY_SPAN = 112;
inline constexpr int32_t KEY_AMPLITUDE = 113;
inline constexpr int32_t KEY_TIMING = 114;
inline constexpr int32_t KEY_LUX_ACQUISITION_ANALYSIS = 114;
inline constexpr int32_t KEY_MEASURE = 115;
inline constexpr int32_t KEY_RUN_STOP = 121;
inline constexpr int32_t KEY_TRIGGER = 122;
inline constexpr int32_t KEY_RBW_FFT = 123;
inline constexpr int32_t KEY_TRACE_AVG = 124;
inline constexpr int32_t KEY_MEAS_SETUP = 125;
inline constexpr int32_t KEY_MODE_SA = 131;
inline constexpr int32_t KEY_MODE_DEMOD = 132;
inline constexpr int32_t KEY_MODE_TIME = 133;
inline constexpr int32_t KEY_MARKER_LEFT = 134;
inline constexpr int32_t KEY_MARKER_TO = 135;
inline constexpr int32_t KEY_VIEW_SELECT = 141;
inline constexpr int32_t KEY_LUX_VIEW_LUX = 141;
inline constexpr int32_t KEY_VIEW_SCALE = 142;
inline constexpr int32_t KEY_LUX_VIEW_SCALE_LINES = 142;
inline constexpr int32_t KEY_MARKER_UP = 143;
inline constexpr int32_t KEY_MARKER_PEAK = 144;
inline constexpr int32_t KEY_MARKER_DOWN = 145;
inline constexpr int32_t KEY_VIEW_DEFINE = 151;
inline constexpr int32_t KEY_LUX_VIEW_SELECT = 151;
inline constexpr int32_t KEY_VIEW_LINES = 152;
inline constexpr int32_t KEY_LUX_VIEW_DEFINE = 152;
inline constexpr int32_t KEY_MARKER_SELECT = 153;
inline constexpr int32_t KEY_MARKER_RIGHT = 154;
inline constexpr int32_t KEY_MARKER_SETUP = 155;
inline constexpr int32_t KEY_HELP = 161;
inline constexpr int32_t KEY_INPUT = 162;
inline constexpr int32_t KEY_CAL = 163;
inline constexpr int32_t KEY_SYSTEM = 164;
inline constexpr int32_t KEY_MACRO = 165;
inline constexpr int32_t KEY_PRESET = 171;
inline constexpr int32_t KEY_LOAD = 172;
inline constexpr int32_t KEY_SAVE = 173;
inline constexpr int32_t KEY_PRINT = 174;
inline constexpr int32_t KEY_MACRO_SETUP = 175;

// The soft keys, the keypad, the unit keys, the arrows and the knob.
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

// Every named code (74 names), one row each, in the order the application
// module offers them; the persistence display's second names (KEY_LUX_*)
// share their codes with the plain keys.
struct KeyCodeRow {
  std::string_view name;
  int32_t code;
};
std::span<const KeyCodeRow> KeyCodeTable();

}  // namespace tavik
