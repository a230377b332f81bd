// Writes the spectrogram's colour mapping and palettes for the NumPy checks:
//   color_probe map YStart YScale Deg in.f64 out.i32
//   color_probe palette YStart YScale AreaYStart AreaYScale Mono White out.u32
// Raw little-endian arrays: float64 values in, int32 indexes or 256 QRgb
// words (0xAARRGGBB) out.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "graphs/color_mapping.h"

using namespace tavik::graphs;

int main(int argc, char** argv) {
  if (argc == 7 && std::strcmp(argv[1], "map") == 0) {
    ValueRange range{std::atof(argv[2]), std::atof(argv[3]), std::atoi(argv[4]) != 0};
    std::ifstream in(argv[5], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<double> values(bytes.size() / sizeof(double));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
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
  std::fprintf(stderr, "usage: color_probe map|palette ...\n");
  return 2;
}
