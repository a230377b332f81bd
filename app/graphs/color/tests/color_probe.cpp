// Writes the spectrogram's colour mapping and palettes for the NumPy checks:
//   color_probe map YStart YScale Deg in.f64 out.i32
//   color_probe palette YStart YScale AreaYStart AreaYScale Mono White out.u32
//   color_probe rows YStart YScale RowLength in.f64 mask.i32|- out.u8
// Raw little-endian arrays: float64 values and int32 masks in, int32 indexes,
// 256 QRgb words (0xAARRGGBB) or uint8 indexes out. "rows" maps the values
// as rows of RowLength (the last one shorter) the way a frame is mapped, "-"
// for no mask.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "graphs/color_mapping.h"

using namespace tavik::graphs;

namespace {

template <typename T>
std::vector<T> ReadArray(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<T> items(bytes.size() / sizeof(T));
  std::memcpy(items.data(), bytes.data(), items.size() * sizeof(T));
  return items;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::strcmp(argv[1], "map") == 0) {
    ValueRange range{std::atof(argv[2]), std::atof(argv[3]), std::atoi(argv[4]) != 0};
    const std::vector<double> values = ReadArray<double>(argv[5]);
    std::vector<int32_t> indexes;
    for (double v : values) indexes.push_back(DataToC(range, v));
    std::ofstream(argv[6], std::ios::binary)
        .write(reinterpret_cast<const char*>(indexes.data()), std::streamsize(indexes.size() * 4));
    return 0;
  }
  if (argc == 9 && std::strcmp(argv[1], "palette") == 0) {
    PaletteView view;
    view.range = {std::atof(argv[2]), std::atof(argv[3]), false};
    view.areaYStart = std::atof(argv[4]);
    view.areaYScale = std::atof(argv[5]);
    view.monochrome = std::atoi(argv[6]) != 0;
    view.whiteBackground = std::atoi(argv[7]) != 0;
    ColorPalette palette = BuildPalette(view);
    std::ofstream(argv[8], std::ios::binary)
        .write(reinterpret_cast<const char*>(palette.data()), std::streamsize(palette.size() * 4));
    return 0;
  }
  if (argc == 8 && std::strcmp(argv[1], "rows") == 0) {
    const ValueRange range{std::atof(argv[2]), std::atof(argv[3]), false};
    const int rowLength = std::atoi(argv[4]);
    const std::vector<double> values = ReadArray<double>(argv[5]);
    const bool masked = std::strcmp(argv[6], "-") != 0;
    const std::vector<int32_t> mask = masked ? ReadArray<int32_t>(argv[6]) : std::vector<int32_t>();
    if (rowLength < 1 || (masked && mask.size() != values.size())) return 2;
    std::vector<uint8_t> indexes(values.size());
    for (size_t first = 0; first < values.size(); first += size_t(rowLength)) {
      const int count = int(std::min(values.size() - first, size_t(rowLength)));
      MapValues(range, values.data() + first, masked ? mask.data() + first : nullptr, count, indexes.data() + first);
    }
    std::ofstream(argv[7], std::ios::binary)
        .write(reinterpret_cast<const char*>(indexes.data()), std::streamsize(indexes.size()));
    return 0;
  }
  std::fprintf(stderr, "usage: color_probe map|palette|rows ...\n");
  return 2;
}
