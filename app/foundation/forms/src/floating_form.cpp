/*
 * Places a form at an offset from the main window's left edge and client top, and keeps the offset
 * to place it again from the window's current position.
 */
#include "forms/floating_form.h"

namespace tavik {

void TFloatingForm::SetRelativeBounds(int left, int top, int width, int height) {
  offsetX_ = left;
  offsetY_ = top;
  MainWindowOrigin origin = shell_.MainWindowPlacement();
  SetBounds(origin.left + left, origin.clientTop + top, width, height);
}

void TFloatingForm::UpdateRelativeBounds() {
  // An offset of -1 still moves the form; -2 or less on either axis leaves it where it is.
  if (offsetX_ < -1 || offsetY_ < -1) return;
  MainWindowOrigin origin = shell_.MainWindowPlacement();
  SetBounds(origin.left + offsetX_, origin.clientTop + offsetY_, Width(), Height());
}

}  // namespace tavik
