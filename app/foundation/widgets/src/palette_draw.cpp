#include "widgets/palette_draw.h"

#include "widgets/canvas.h"

namespace tavik::ui {

PaletteSelection::PaletteSelection(TCanvas& canvas, const LogicalPalette* palette)
    : canvas_(canvas), previous_(canvas.SelectPalette(palette)) {}

PaletteSelection::~PaletteSelection() { canvas_.SelectPalette(previous_); }

void PaletteCopyRect(const LogicalPalette* palette, TCanvas& canvas, const QRect& destRect,
                     const TCanvas& sourceCanvas, const QRect& sourceRect) {
  PaletteSelection selection(canvas, palette);
  canvas.CopyRect(destRect, sourceCanvas, sourceRect);
}

void PaletteDraw(const LogicalPalette* palette, TCanvas& canvas, int x, int y, const QImage& bitmap) {
  PaletteSelection selection(canvas, palette);
  canvas.Draw(x, y, bitmap);
}

void PalettePolyline(const LogicalPalette* palette, TCanvas& canvas, const std::vector<QPoint>& points) {
  PaletteSelection selection(canvas, palette);
  canvas.Polyline(points);
}

}  // namespace tavik::ui
