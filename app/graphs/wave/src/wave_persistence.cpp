// TTavikWave: the persistence picture behind the traces and its colour bar.

#include <algorithm>
#include <array>

#include "graphs/graph_colors.h"
#include "graphs/tavik_wave.h"
#include "widgets/app_palette.h"

namespace tavik::graphs {

int32_t TTavikWave::GetLuxBitmap() {
  int ret = 0;
  if (OnGetLuxBitmap) OnGetLuxBitmap(*this, luxWords_, ret);
  frameRate_.SetFormat(ret);
  if (ret != 0) lux_.LoadCells(ret, luxWords_);
  return ret;
}

// The picture stretched over the work bitmap through its colour table; the
// grid shows through empty cells (the palette's own black and white). The
// source column of every work column and the colour of every index are found
// once a frame, not once a pixel.
void TTavikWave::StretchLuxOverWork() {
  const QImage& cells = lux_.Image();
  int w = workImage_.width(), h = workImage_.height();
  if (w <= 0 || h <= 0) return;
  std::array<int, kMaxPlotColumns> sourceColumn;
  for (int x = 0; x < w; ++x) sourceColumn[size_t(x)] = int(int64_t(x) * kLuxColumns / w);
  const QList<QRgb> table = cells.colorTable();
  std::array<QRgb, 256> colors{};
  for (int i = 0; i < 256 && i < table.size(); ++i) colors[size_t(i)] = table[i];
  const uchar* cellBits = cells.constBits();
  const qsizetype cellLine = cells.bytesPerLine();
  const uchar* gridBits = gridImage_.constBits();
  const qsizetype gridLine = gridImage_.bytesPerLine();
  uchar* workBits = workImage_.bits();
  const qsizetype workLine = workImage_.bytesPerLine();
  for (int y = 0; y < h; ++y) {
    const uchar* source = cellBits + int64_t(y) * kLuxRows / h * cellLine;
    const QRgb* grid = reinterpret_cast<const QRgb*>(gridBits + y * gridLine);
    QRgb* work = reinterpret_cast<QRgb*>(workBits + y * workLine);
    for (int x = 0; x < w; ++x) {
      uchar index = source[sourceColumn[size_t(x)]];
      work[x] = (index == ui::kPaletteBlack || index == ui::kPaletteWhite) ? grid[x] : colors[index];
    }
  }
}

void TTavikWave::RebuildLuxTables() {
  colorSchema_.BuildScale(backgroundColor_, lux_.T8(0), 255);
  colorSchema_.BuildScale(backgroundColor_, lux_.T16(0), 65535);
}

void TTavikWave::DrawColorBar() {
  if (!luxOn_ || triggerImage_.height() <= 18) return;
  const BackgroundScheme& scheme = SchemeOfBackground(backgroundColor_);
  ui::TCanvas& canvas = triggerCanvas_;
  int w = paintBoxTrigger_->Width();
  int x0 = w - 155;
  canvas.brush = ui::TBrush{backgroundColor_, ui::BrushStyle::Solid};
  canvas.FillRect(triggerImage_.rect());
  canvas.font.color = scheme.font;
  canvas.TextOut(w - 297, 3, "Signal Density");
  canvas.TextOut(w - 197, 3, std::to_string(colorSchema_.MinPercent()) + " %");
  canvas.TextOut(w - 50, 3, std::to_string(colorSchema_.MaxPercent()) + " %");
  canvas.pen = ui::TPen{scheme.font, 1, ui::PenStyle::Solid};
  canvas.Rectangle(x0 - 1, 5, x0 + 101, 20);
  std::array<uint8_t, 100> bar{};
  colorSchema_.BuildFullScale(backgroundColor_, bar, 99);
  const QImage& cells = lux_.Image();
  for (int y = 6; y <= 18; ++y) {
    if (y >= triggerImage_.height()) break;
    QRgb* row = reinterpret_cast<QRgb*>(triggerImage_.scanLine(y));
    for (int i = 0; i < 100; ++i) {
      int x = x0 + i;
      if (x >= 0 && x < triggerImage_.width()) row[x] = cells.color(bar[i]);
    }
  }
  if (QImage* shown = paintBoxTrigger_->Canvas().Image()) {
    shown->fill(ui::ToQColor(backgroundColor_));
    paintBoxTrigger_->Canvas().Draw(0, 0, triggerImage_);
  }
  paintBoxTrigger_->Refresh();
}

}  // namespace tavik::graphs
