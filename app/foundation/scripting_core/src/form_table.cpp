#include "scripting/form_table.h"

#include <vector>

namespace tavik {

bool FormTable::SetForm(int tag, FloatingForm* form) {
  if (tag < kFirstTag || tag > kLastTag) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  tagged_[size_t(tag - kFirstTag)] = form;
  return true;
}

bool FormTable::Adopt(int tag, std::unique_ptr<FloatingForm> form) {
  if (!form || tag < kFirstTag || tag > kLastTag) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  tagged_[size_t(tag - kFirstTag)] = form.get();
  owned_.push_back(std::move(form));
  return true;
}

bool FormTable::Release(int tag) {
  if (tag < kFirstTag || tag > kLastTag) return false;
  std::unique_ptr<FloatingForm> leaving;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    FloatingForm*& slot = tagged_[size_t(tag - kFirstTag)];
    if (!slot) return false;
    leaving = Disown(slot);
    slot = nullptr;
  }
  if (leaving) leaving.release()->DisposeLater();
  return true;
}

FloatingForm* FormTable::Form(int tag) const {
  if (tag < kFirstTag || tag > kLastTag) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  return tagged_[size_t(tag - kFirstTag)];
}

void FormTable::SetMenuForm(MenuFormAccess* form) {
  std::lock_guard<std::mutex> lock(mutex_);
  menuForm_ = form;
}

void FormTable::AdoptMenuForm(std::unique_ptr<MenuFormAccess> form) {
  std::lock_guard<std::mutex> lock(mutex_);
  menuForm_ = form.get();
  if (form) owned_.push_back(std::move(form));
}

std::unique_ptr<MenuFormAccess> FormTable::TakeMenuForm() {
  std::lock_guard<std::mutex> lock(mutex_);
  MenuFormAccess* leaving = menuForm_;
  menuForm_ = nullptr;
  return std::unique_ptr<MenuFormAccess>(static_cast<MenuFormAccess*>(Disown(leaving).release()));
}

MenuFormAccess* FormTable::MenuForm() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return menuForm_;
}

void FormTable::SetFileForm(FloatingForm* form) {
  std::lock_guard<std::mutex> lock(mutex_);
  fileForm_ = form;
}

FloatingForm* FormTable::FileForm() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fileForm_;
}

void FormTable::AdoptFileForm(std::unique_ptr<FloatingForm> form) {
  std::lock_guard<std::mutex> lock(mutex_);
  fileForm_ = form.get();
  if (form) owned_.push_back(std::move(form));
}

std::unique_ptr<FloatingForm> FormTable::TakeFileForm() {
  std::lock_guard<std::mutex> lock(mutex_);
  FloatingForm* leaving = fileForm_;
  fileForm_ = nullptr;
  return Disown(leaving);
}

std::unique_ptr<FloatingForm> FormTable::Disown(FloatingForm* form) {
  if (!form) return nullptr;
  for (auto owned = owned_.begin(); owned != owned_.end(); ++owned) {
    if (owned->get() == form) {
      std::unique_ptr<FloatingForm> leaving = std::move(*owned);
      owned_.erase(owned);
      return leaving;
    }
  }
  return nullptr;
}

void FormTable::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  menuForm_ = nullptr;
  fileForm_ = nullptr;
  tagged_.fill(nullptr);
}

void FormTable::UpdateRelativeBounds() const {
  std::vector<FloatingForm*> present;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    present.push_back(menuForm_);
    present.push_back(fileForm_);
    present.insert(present.end(), tagged_.begin(), tagged_.end());
  }
  for (FloatingForm* form : present)
    if (form) form->UpdateRelativeBounds();
}

}  // namespace tavik
