#pragma once

// The rotary knob as the forms draw it: the front panel's knob and the small
// knob beside the status and entry line's value.

#include <QImage>

namespace tavik::ui {

// A knob of that size on the background colour (RGB32): a round grey dial
// with a rim, a grip ring and a mark on top.
QImage KnobPicture(int width, int height, QRgb background);

}  // namespace tavik::ui
