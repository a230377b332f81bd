#pragma once

// Drawing with the application palette selected into the target canvas: the
// palette is selected before the operation and the previously selected one
// put back afterwards, also when the operation throws.

#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>

namespace tavik::ui {

struct LogicalPalette;
class TCanvas;

void PaletteCopyRect(const LogicalPalette* palette, TCanvas& canvas, const QRect& destRect,
                     const TCanvas& sourceCanvas, const QRect& sourceRect);
void PaletteDraw(const LogicalPalette* palette, TCanvas& canvas, int x, int y, const QImage& bitmap);
void PalettePolyline(const LogicalPalette* palette, TCanvas& canvas, const std::vector<QPoint>& points);

// Keeps a palette selected into a canvas for a scope.
class PaletteSelection {
 public:
  PaletteSelection(TCanvas& canvas, const LogicalPalette* palette);
  ~PaletteSelection();
  PaletteSelection(const PaletteSelection&) = delete;
  PaletteSelection& operator=(const PaletteSelection&) = delete;

 private:
  TCanvas& canvas_;
  const LogicalPalette* previous_;
};

}  // namespace tavik::ui
