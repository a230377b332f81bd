#include "scripting/form_table.h"

namespace tavik {

bool FormTable::SetForm(int tag, FloatingForm* form) {
  if (tag < kFirstTag || tag > kLastTag) return false;
  tagged_[size_t(tag - kFirstTag)] = form;
  return true;
}

FloatingForm* FormTable::Form(int tag) const {
  if (tag < kFirstTag || tag > kLastTag) return nullptr;
  return tagged_[size_t(tag - kFirstTag)];
}

void FormTable::Clear() {
  menuForm_ = nullptr;
  fileForm_ = nullptr;
  tagged_.fill(nullptr);
}

void FormTable::UpdateRelativeBounds() const {
  if (menuForm_) menuForm_->UpdateRelativeBounds();
  if (fileForm_) fileForm_->UpdateRelativeBounds();
  for (FloatingForm* form : tagged_) {
    if (form) form->UpdateRelativeBounds();
  }
}

}  // namespace tavik
