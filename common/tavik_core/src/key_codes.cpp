#include "tavik/key_codes.h"

namespace tavik {

namespace {

constexpr KeyCodeRow kRows[] = {
    {"KEY_F1", KEY_F1},
    {"KEY_F2", KEY_F1 + 1},
    {"KEY_F3", KEY_F1 + 2},
    {"KEY_F4", KEY_F1 + 3},
    {"KEY_F5", KEY_F1 + 4},
    {"KEY_F6", KEY_F1 + 5},
    {"KEY_F7", KEY_F1 + 6},
    {"KEY_F8", KEY_F8},
    {"KEY_ENT", KEY_ENT},
    {"KEY_ESC", KEY_ESC},
    {"KEY_BS", KEY_BS},
    {"KEY_MINUS", KEY_MINUS},
    {"KEY_PERIOD", KEY_PERIOD},
    {"KEY_0", KEY_0},
    {"KEY_1", KEY_1},
    {"KEY_2", KEY_2},
    {"KEY_3", KEY_3},
    {"KEY_4", KEY_4},
    {"KEY_5", KEY_5},
    {"KEY_6", KEY_6},
    {"KEY_7", KEY_7},
    {"KEY_8", KEY_8},
    {"KEY_9", KEY_9},
    {"KEY_GHZ", KEY_GHZ},
    {"KEY_MHZ", KEY_MHZ},
    {"KEY_KHZ", KEY_KHZ},
    {"KEY_HZ", KEY_HZ},
    {"KEY_UP", KEY_UP},
    {"KEY_DOWN", KEY_DOWN},
    {"KEY_SCROLL_UP", KEY_SCROLL_UP},
    {"KEY_SCROLL_DOWN", KEY_SCROLL_DOWN},
    {"KEY_ENT_DIRECT", KEY_ENT_DIRECT},
    {"KEY_ESC_DIRECT", KEY_ESC_DIRECT},
    {"KEY_ESC_HELP", KEY_ESC_HELP},
};

}  // namespace

std::span<const KeyCodeRow> KeyCodeTable() { return kRows; }

}  // namespace tavik
