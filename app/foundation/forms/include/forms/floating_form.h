#pragma once

// A borderless form placed at offsets from the main window: x from the main
// window's outer left edge, y from the top of its client area.

#include "scripting/shell_services.h"
#include "widgets/controls.h"

namespace tavik {

// The font the application's forms are designed with (Tahoma, 15 pixels).
inline ui::TFont FormFont(ui::TColor color = ui::clWindowText, bool bold = false) {
  ui::TFont font;
  font.name = "Tahoma";
  font.height = -15;
  font.color = color;
  font.bold = bold;
  return font;
}

// A label of the forms' font with its caption.
inline ui::TLabel* MakeFormLabel(QWidget* parent, const std::string& caption, ui::TColor fontColor, bool bold) {
  auto* label = new ui::TLabel(parent);
  label->SetFont(FormFont(fontColor, bold));
  label->SetCaption(caption);
  return label;
}

class TFloatingForm : public ui::TForm, public FloatingForm {
 public:
  explicit TFloatingForm(ShellServices& shell) : shell_(shell) {}

  // Remembers left and top as the offsets and places the form there with the
  // given size.
  void SetRelativeBounds(int left, int top, int width, int height);
  // Moves the form to its offsets, keeping its size; nothing while an offset
  // is below −1 (never placed).
  void UpdateRelativeBounds() override;
  void Repaint() override { repaint(); }
  void DisposeLater() override { deleteLater(); }

  int OffsetX() const { return offsetX_; }
  int OffsetY() const { return offsetY_; }

 protected:
  ShellServices& Shell() const { return shell_; }

 private:
  ShellServices& shell_;
  int offsetX_ = -2;
  int offsetY_ = -2;
};

}  // namespace tavik
