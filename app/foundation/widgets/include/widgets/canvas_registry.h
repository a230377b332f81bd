#pragma once

// Canvases reach scripts as integer handles. A handle is issued for one
// drawing callback and withdrawn when it returns; handles are never reused,
// so a handle kept past its callback is refused like any unknown number. A
// handle belongs to the thread that registered it (the GUI thread, inside
// the interpreter lock): a lookup from any other thread is refused too, so a
// script worker cannot draw on a canvas the GUI thread owns.

#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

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
  // The canvas of a live handle registered by the calling thread; null for
  // any other number and on any other thread.
  TCanvas* Find(int32_t handle) const;

 private:
  struct Entry {
    TCanvas* canvas;
    std::thread::id owner;
  };
  mutable std::mutex mutex_;
  std::map<int32_t, Entry> live_;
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
