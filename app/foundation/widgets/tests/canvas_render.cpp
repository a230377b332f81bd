// Draws the canvas test cases into PNG files of a folder, with a JSON file
// of the values the checks need (text extents).

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <string>

#include "widgets/app_palette.h"
#include "widgets/canvas.h"
#include "widgets/palette_draw.h"

using namespace tavik::ui;

namespace {

QImage White(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

bool Save(const QImage& image, const std::string& folder, const char* name) {
  return image.save(QString::fromStdString(folder + "/" + name), "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: canvas_render <folder>\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  std::string folder = argv[1];
  bool ok = true;

  QImage lines = White(40, 40);
  TCanvas canvas(&lines);
  canvas.MoveTo(2, 5);
  canvas.LineTo(12, 5);
  canvas.MoveTo(5, 10);
  canvas.LineTo(5, 20);
  canvas.MoveTo(20, 20);
  canvas.LineTo(30, 30);
  canvas.pen.color = clRed;
  canvas.MoveTo(38, 2);
  canvas.LineTo(28, 7);
  ok &= Save(lines, folder, "lines.png");

  QImage rects = White(40, 40);
  canvas.SetImage(&rects);
  canvas.pen.color = clBlue;
  canvas.brush.color = clRed;
  canvas.Rectangle(5, 5, 15, 12);
  canvas.brush.color = clLime;
  canvas.FillRect(QRect(20, 20, 10, 5));
  canvas.pen.width = 3;
  canvas.brush.style = BrushStyle::Clear;
  canvas.Rectangle(2, 25, 14, 38);
  ok &= Save(rects, folder, "rects.png");

  QImage poly = White(20, 20);
  canvas.SetImage(&poly);
  canvas.pen = TPen{};
  PalettePolyline(nullptr, canvas, {{1, 1}, {10, 1}, {10, 10}});
  ok &= Save(poly, folder, "polyline.png");

  QImage indexes(16, 16, QImage::Format_Indexed8);
  QList<QRgb> grey;
  for (int i = 0; i < 256; ++i) grey.push_back(qRgb(i, i, i));
  indexes.setColorTable(grey);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) indexes.setPixel(x, y, uint(y * 16 + x));
  QImage shown = White(16, 32);
  canvas.SetImage(&shown);
  LogicalPalette palette = CreateAppPalette();
  PaletteDraw(&palette, canvas, 0, 0, indexes);
  ok &= canvas.SelectedPalette() == nullptr;
  canvas.Draw(0, 16, indexes);  // without a selected palette: the image's own colours
  ok &= Save(shown, folder, "palette.png");

  QImage text = White(120, 40);
  canvas.SetImage(&text);
  canvas.brush = TBrush{clYellow, BrushStyle::Solid};
  canvas.font.color = clBlue;
  canvas.font.height = -15;
  canvas.TextOut(10, 8, "Hello");
  int width = canvas.TextWidth("Hello"), height = canvas.TextHeight("Hello");
  ok &= canvas.PenPos() == QPoint(10 + width, 8);
  ok &= Save(text, folder, "text.png");

  std::FILE* json = std::fopen((folder + "/cases.json").c_str(), "w");
  if (!json) return 1;
  std::fprintf(json, "{\"text\": {\"x\": 10, \"y\": 8, \"width\": %d, \"height\": %d}}\n", width, height);
  std::fclose(json);
  return ok ? 0 : 1;
}
