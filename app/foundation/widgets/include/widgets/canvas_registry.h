#pragma once

// Canvases reach scripts as integer handles. A handle is issued for one
// drawing callback and withdrawn when it returns; handles are never reused,
// so a handle kept past its callback is refused like any unknown number.

#include <cstdint>
#include <map>
#include <mutex>

namespace tavik::ui {

class TCanvas;

class CanvasRegistry {
 public:
  // The process's registry.
  static CanvasRegistry& Instance();

  // Issues a new handle for the canvas.
  int32_t Register(TCanvas* canvas);
  // Withdraws a handle; unknown handles are ignored.
  void Unregister(int32_t handle);
  // The canvas of a live handle, null for any other number.
  TCanvas* Find(int32_t handle) const;

 private:
  mutable std::mutex mutex_;
  std::map<int32_t, TCanvas*> live_;
  int32_t next_ = 1;
};

// A handle valid for the lifetime of this object (one callback).
class CanvasHandle {
 public:
  explicit CanvasHandle(TCanvas& canvas) : handle_(CanvasRegistry::Instance().Register(&canvas)) {}
  ~CanvasHandle() { CanvasRegistry::Instance().Unregister(handle_); }
  CanvasHandle(const CanvasHandle&) = delete;
  CanvasHandle& operator=(const CanvasHandle&) = delete;
  int32_t Value() const { return handle_; }

 private:
  int32_t handle_;
};

}  // namespace tavik::ui
