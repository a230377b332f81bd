#pragma once

// A paint box: an area whose owner draws on its canvas. The canvas draws on a
// backing RGB32 image of the box's size, so drawing works at any time, not
// only while painting; a paint shows the image after OnPaint had its turn.

#include <functional>

#include <QImage>
#include <QWidget>

#include "widgets/canvas.h"
#include "widgets/control.h"

namespace tavik::ui {

class TPaintBox : public QWidget, public TControl {
 public:
  explicit TPaintBox(QWidget* parent);

  TCanvas& Canvas() { return canvas_; }
  const QImage& BackingImage() const { return backing_; }
  // Shows the backing image again (after drawing outside OnPaint).
  void Refresh() { update(); }
  void Refresh(const QRect& area) { update(area); }

  // Called at every paint, before the backing image is shown.
  std::function<void()> OnPaint;
  // The part of the box being painted while OnPaint runs, else all of it.
  QRect PaintArea() const { return paintArea_.isNull() ? rect() : paintArea_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void Resized() override;

 private:
  QImage backing_;
  TCanvas canvas_;
  QRect paintArea_;
};

}  // namespace tavik::ui
