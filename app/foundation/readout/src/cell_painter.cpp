#include "readout/cell_painter.h"

#include <algorithm>

namespace tavik {

void PaintCell(ui::TCanvas& canvas, const QRect& cell, const std::string& text, ui::TColor background,
               ui::TColor textColor, const std::vector<ColorChange>& changes) {
  const ui::TCanvas::State saved = canvas.Save();
  canvas.brush.color = background;
  canvas.brush.style = ui::BrushStyle::Solid;
  canvas.FillRect(cell);
  canvas.font.color = textColor;
  canvas.opaqueBackground = false;
  const int x0 = cell.left() + 2;
  const int y0 = cell.top() + 2;
  if (changes.empty()) {
    canvas.TextOut(x0, y0, text);
    canvas.Restore(saved);
    return;
  }
  const int32_t length = int32_t(text.size());
  int x = x0;
  int32_t from = 0;  // 0-based start of the current piece
  auto writePiece = [&](int32_t to) {
    to = std::clamp(to, from, length);
    if (to > from) {
      std::string piece = text.substr(size_t(from), size_t(to - from));
      canvas.TextOut(x, y0, piece);
      x += canvas.TextWidth(piece);
    }
    from = to;
  };
  for (const ColorChange& change : changes) {
    int32_t position = change.position < 0 ? length + 1 + change.position : change.position;
    writePiece(position - 1);
    canvas.font.color = change.color;
  }
  writePiece(length);
  canvas.Restore(saved);
}

}  // namespace tavik
