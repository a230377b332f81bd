#include "widgets/canvas_registry.h"

#include <cstdint>

namespace tavik::ui {

CanvasRegistry& CanvasRegistry::Instance() {
  static CanvasRegistry registry;
  return registry;
}

int32_t CanvasRegistry::Register(TCanvas* canvas) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Wraps only after two billion callbacks; 0 and negative numbers are never issued.
  int32_t handle = next_;
  next_ = next_ == INT32_MAX ? 1 : next_ + 1;
  live_[handle] = {canvas, std::this_thread::get_id()};
  return handle;
}

void CanvasRegistry::Unregister(int32_t handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  live_.erase(handle);
}

TCanvas* CanvasRegistry::Find(int32_t handle) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = live_.find(handle);
  if (found == live_.end() || found->second.owner != std::this_thread::get_id()) return nullptr;
  return found->second.canvas;
}

}  // namespace tavik::ui
