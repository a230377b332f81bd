// Writes 8-bit images with the bitmap writer for the readers' test: for each
// image <name>.bmp, and <name>.rgb with the image's pixels as Qt itself reads
// them (RGB, 3 bytes a pixel, rows top-down).
#include <QImage>

#include <cstdio>
#include <string>

#include "shell/bitmap_file.h"

namespace {

constexpr int kWidth = 37, kHeight = 11;

// Long runs and single pixels of the first `colours` indexes.
QImage Pattern(int colours) {
  QImage image(kWidth, kHeight, QImage::Format_Indexed8);
  for (int y = 0; y < kHeight; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < kWidth; ++x) row[x] = uchar(x < kWidth / 2 ? (y * 7) % colours : (x * 13 + y) % colours);
  }
  return image;
}

QImage WithTable(int colours) {
  QImage image = Pattern(colours);
  QList<QRgb> table;
  for (int i = 0; i < colours; ++i) table.append(qRgb((i * 53) % 256, 255 - i % 256, (i * 91 + 17) % 256));
  image.setColorTable(table);
  return image;
}

bool WriteCase(const std::string& folder, const std::string& name, const QImage& image) {
  if (tavik::bitmap::SaveBitmapFile(image, folder + "/" + name + ".bmp") != 0) return false;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  std::FILE* out = std::fopen((folder + "/" + name + ".rgb").c_str(), "wb");
  if (!out) return false;
  bool written = true;
  for (int y = 0; y < rgb.height(); ++y)
    written = written && std::fwrite(rgb.constScanLine(y), 3, size_t(rgb.width()), out) == size_t(rgb.width());
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bitmap_probe <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const bool ok = WriteCase(folder, "four_colours", WithTable(4)) && WriteCase(folder, "full_table", WithTable(256)) &&
                  WriteCase(folder, "no_table", Pattern(256));
  return ok ? 0 : 1;
}
