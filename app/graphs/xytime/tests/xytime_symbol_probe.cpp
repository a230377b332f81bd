// Runs a symbol program over given points and prints every primitive:
//   xytime_symbol_probe in.bin
// in.bin: int32 width, height, originX, originY, n; int32 xp[n], yp[n],
// mask[n]; uint32 attribute[n]; uint32 program[4096] (little-endian).
// One line a primitive: "i type pen brush x0 y0 x1 y1 ...".

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "graphs/symbol_program.h"

using namespace tavik::graphs;

namespace {

class Printer : public SymbolSink {
 public:
  int32_t point = 0;
  void Draw(const SymbolPrimitive& p) override {
    std::printf("%d %d %d %d", point, p.type, p.pen, p.brush);
    for (int k = 0; k < p.pointCount; ++k) std::printf(" %d %d", p.points[size_t(k)].x, p.points[size_t(k)].y);
    std::printf("\n");
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xytime_symbol_probe in.bin\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  auto word = [&](size_t k) {
    uint32_t w = 0;
    for (int b = 3; b >= 0; --b) w = w << 8 | uint8_t(bytes[4 * k + size_t(b)]);
    return w;
  };
  if (bytes.size() < 20) return 2;
  const int32_t width = int32_t(word(0)), height = int32_t(word(1)), n = int32_t(word(4));
  const size_t need = 5 + 4 * size_t(n) + MAX_SYMBOL_DATA_NUM;
  if (n < 1 || bytes.size() != 4 * need) return 2;
  std::vector<int32_t> xp(static_cast<size_t>(n)), yp(static_cast<size_t>(n)), mask(static_cast<size_t>(n));
  std::vector<uint32_t> attribute(static_cast<size_t>(n));
  std::array<uint32_t, MAX_SYMBOL_DATA_NUM> words{};
  for (size_t i = 0; i < size_t(n); ++i) {
    xp[i] = int32_t(word(5 + i));
    yp[i] = int32_t(word(5 + size_t(n) + i));
    mask[i] = int32_t(word(5 + 2 * size_t(n) + i));
    attribute[i] = word(5 + 3 * size_t(n) + i);
  }
  for (size_t k = 0; k < words.size(); ++k) words[k] = word(5 + 4 * size_t(n) + k);
  SymbolProgram program;
  program.Decode(words);
  const SymbolPlace place{xp, yp, int32_t(word(2)), int32_t(word(3)), width, height};
  Printer printer;
  for (int32_t i = 0; i < n; ++i) {
    printer.point = i;
    DrawPointSymbols(program, place, i, attribute[size_t(i)], mask[size_t(i)], printer);
  }
  return 0;
}
