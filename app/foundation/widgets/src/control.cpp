#include "widgets/control.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace tavik::ui {
namespace {

std::atomic<unsigned long long> creationCounter{0};

// Layout passes one parent runs again when its children's bounds change
// while it lays them out; a bound against controls that keep pushing back.
constexpr int kMaxAlignPasses = 8;

int AlignRank(Align align) {
  switch (align) {
    case Align::Top: return 0;
    case Align::Bottom: return 1;
    case Align::Left: return 2;
    case Align::Right: return 3;
    case Align::Client: return 4;
    case Align::None: break;
  }
  return 5;
}

std::vector<TControl*> ChildControls(QWidget* parent) {
  std::vector<TControl*> children;
  for (QObject* child : parent->children())
    if (TControl* control = dynamic_cast<TControl*>(child)) children.push_back(control);
  return children;
}

}  // namespace

TControl::TControl(QWidget* self) : self_(self), creationOrder_(creationCounter++) {}

TControl* TControl::ParentControl() const {
  return self_->isWindow() ? nullptr : dynamic_cast<TControl*>(self_->parentWidget());
}

void TControl::SetBounds(int left, int top, int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  QRect old = self_->geometry();
  QRect wanted(left, top, width, height);
  if (old == wanted) return;
  self_->setGeometry(wanted);
  if (old.size() != wanted.size()) {
    int grown = width - old.width();
    if (grown != 0)
      for (TControl* child : ChildControls(self_))
        if (child->anchorRight && child->align_ == Align::None) child->SetLeft(child->Left() + grown);
    Resized();
    AlignChildren();
    if (OnResize) OnResize();
  }
  if (align_ != Align::None) RealignParent();
}

void TControl::SetAlign(Align align) {
  if (align_ == align) return;
  align_ = align;
  RealignParent();
}

void TControl::SetVisible(bool visible) {
  if (Visible() == visible) return;
  self_->setVisible(visible);
  if (align_ != Align::None) RealignParent();
}

void TControl::RealignParent() {
  if (TControl* parent = ParentControl()) parent->AlignChildren();
}

void TControl::Realign() { AlignChildren(); }

void TControl::AlignChildren() {
  if (aligning_ > 0) {
    realignPending_ = true;
    return;
  }
  ++aligning_;
  for (int pass = 0; pass < kMaxAlignPasses; ++pass) {
    realignPending_ = false;
    std::vector<TControl*> docked;
    for (TControl* child : ChildControls(self_))
      if (child->align_ != Align::None && child->Visible()) docked.push_back(child);
    std::stable_sort(docked.begin(), docked.end(), [](const TControl* a, const TControl* b) {
      int ra = AlignRank(a->align_), rb = AlignRank(b->align_);
      return ra != rb ? ra < rb : a->creationOrder_ < b->creationOrder_;
    });
    int l = 0, t = 0, r = ClientWidth(), b = ClientHeight();
    for (TControl* child : docked) {
      int w = child->Width(), h = child->Height();
      switch (child->align_) {
        case Align::Top:
          child->SetBounds(l, t, r - l, h);
          t += h;
          break;
        case Align::Bottom:
          child->SetBounds(l, b - h, r - l, h);
          b -= h;
          break;
        case Align::Left:
          child->SetBounds(l, t, w, b - t);
          l += w;
          break;
        case Align::Right:
          child->SetBounds(r - w, t, w, b - t);
          r -= w;
          break;
        case Align::Client:
          child->SetBounds(l, t, r - l, b - t);
          break;
        case Align::None:
          break;
      }
    }
    if (!realignPending_) break;
  }
  --aligning_;
}

TColor TControl::Color() const {
  if (parentColor_)
    if (TControl* parent = ParentControl()) return parent->Color();
  return color_;
}

void TControl::SetColor(TColor color) {
  color_ = color;
  parentColor_ = false;
  ChangedWithChildren();
}

const TFont& TControl::Font() const {
  if (parentFont_)
    if (TControl* parent = ParentControl()) return parent->Font();
  return font_;
}

void TControl::SetFont(const TFont& font) {
  font_ = font;
  parentFont_ = false;
  ChangedWithChildren();
}

void TControl::SetFontColor(TColor color) {
  TFont font = Font();
  font.color = color;
  SetFont(font);
}

void TControl::ChangedWithChildren() {
  Changed();
  for (TControl* child : ChildControls(self_)) child->ChangedWithChildren();
}

}  // namespace tavik::ui
