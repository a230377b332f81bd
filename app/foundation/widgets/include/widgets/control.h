#pragma once

// The class library's control model over Qt widgets: bounds set in one call
// with a resize notification that also fires while hidden, the align layout of
// a parent's children, inherited colour and font, and visibility as the
// control's own flag.

#include <functional>

#include <QRect>
#include <QWidget>

#include "widgets/canvas.h"
#include "widgets/colors.h"

namespace tavik::ui {

// How a control docks in its parent's client area. Docked controls are laid
// out by kind (top, bottom, left, right, then client), each kind in creation
// order; every docked control takes its side of what is left, and controls
// may overlap when the space runs out.
enum class Align { None, Top, Bottom, Left, Right, Client };

class TControl {
 public:
  explicit TControl(QWidget* self);
  virtual ~TControl() = default;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  QWidget* Widget() const { return self_; }
  // The parent control, null at the top.
  TControl* ParentControl() const;

  // Where SetBounds puts the control: for a window, the top left of its
  // inside (the frame lies outside it).
  int Left() const { return self_->geometry().x(); }
  int Top() const { return self_->geometry().y(); }
  int Width() const { return self_->width(); }
  int Height() const { return self_->height(); }
  QRect BoundsRect() const { return self_->geometry(); }
  QRect ClientRect() const { return QRect(0, 0, Width(), Height()); }
  int ClientWidth() const { return Width(); }
  int ClientHeight() const { return Height(); }

  // Moves and sizes the control; when the size changes, its children are laid
  // out again, right-anchored children keep their distance to the right edge,
  // and OnResize fires. The parent's layout runs again for a docked control.
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
  void SetClientSize(int width, int height) { SetBounds(Left(), Top(), width, height); }

  Align GetAlign() const { return align_; }
  void SetAlign(Align align);
  // Keeps the distance to the parent's right edge when the parent is resized.
  bool anchorRight = false;

  // The control's own visibility flag (a shown control of a hidden form is
  // visible in this sense).
  bool Visible() const { return !self_->isHidden(); }
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }

  // Colour and font, taken from the parent while the control has none of its own.
  TColor Color() const;
  void SetColor(TColor color);
  const TFont& Font() const;
  void SetFont(const TFont& font);
  void SetFontColor(TColor color);
  bool ParentColor() const { return parentColor_; }
  bool ParentFont() const { return parentFont_; }

  // Lays the docked children out again.
  void Realign();

  std::function<void()> OnResize;

 protected:
  // Told after every change of the control's look that needs a repaint.
  virtual void Changed() { self_->update(); }
  // Told after the size changed, before the children are laid out and
  // OnResize fires.
  virtual void Resized() {}

 private:
  void AlignChildren();
  void RealignParent();
  void ChangedWithChildren();

  QWidget* self_;
  Align align_ = Align::None;
  unsigned long long creationOrder_;
  bool parentColor_ = true;
  bool parentFont_ = true;
  TColor color_ = clBtnFace;
  TFont font_;
  int aligning_ = 0;
  bool realignPending_ = false;
};

}  // namespace tavik::ui
