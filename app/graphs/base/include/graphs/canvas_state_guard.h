#pragma once

#include "widgets/canvas.h"

namespace tavik::graphs {

// Restores a canvas after a handler drew on it (also when it throws).
class CanvasStateGuard {
 public:
  explicit CanvasStateGuard(ui::TCanvas& canvas) : canvas_(canvas), saved_(canvas.Save()) {}
  ~CanvasStateGuard() {
    canvas_.Restore(saved_);
    canvas_.opaqueBackground = true;
  }
  CanvasStateGuard(const CanvasStateGuard&) = delete;
  CanvasStateGuard& operator=(const CanvasStateGuard&) = delete;

 private:
  ui::TCanvas& canvas_;
  ui::TCanvas::State saved_;
};

}  // namespace tavik::graphs
