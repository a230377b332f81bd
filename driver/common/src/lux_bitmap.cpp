#include "driver/lux_bitmap.h"

#include <cmath>
#include <limits>

namespace driver {

int32_t LuxWordCount(int32_t size) {
  switch (size) {
    case 1:
      return kLuxWords1;
    case 2:
      return kLuxWords2;
    case 4:
      return kLuxWords4;
    default:
      return 0;
  }
}

std::vector<uint32_t> PackLuxCells(std::span<const uint32_t> cells, int32_t size) {
  const int32_t perWord = size == 1 ? 4 : size == 2 ? 2 : size == 4 ? 1 : 0;
  if (perWord == 0) return {};
  const int32_t bits = 32 / perWord;
  const int32_t dropped = size == 1 ? 8 : 0;  // size 1 keeps the high byte of the 16-bit density
  const uint32_t mask = size == 1 ? 0xFF : 0xFFFF;
  std::vector<uint32_t> words(static_cast<size_t>(LuxWordCount(size)), 0);
  for (size_t c = 0; c < cells.size() && c / perWord < words.size(); ++c) {
    const int32_t shift = 32 - bits * (1 + static_cast<int32_t>(c % perWord));
    words[c / perWord] |= ((cells[c] >> dropped) & mask) << shift;
  }
  return words;
}

std::vector<uint32_t> UnpackLuxCells(std::span<const uint32_t> words, int32_t size) {
  const int32_t perWord = size == 1 ? 4 : size == 2 ? 2 : size == 4 ? 1 : 0;
  std::vector<uint32_t> cells(static_cast<size_t>(kLuxCells), 0);
  if (perWord == 0) return cells;
  const int32_t bits = 32 / perWord;
  const uint32_t mask = size == 1 ? 0xFF : 0xFFFF;
  const int32_t raised = size == 1 ? 8 : 0;
  for (size_t c = 0; c < cells.size() && c / perWord < words.size(); ++c) {
    const int32_t shift = 32 - bits * (1 + static_cast<int32_t>(c % perWord));
    cells[c] = ((words[c / perWord] >> shift) & mask) << raised;
  }
  return cells;
}

uint64_t LuxAccumulatorOf(uint32_t average, int32_t count) {
  // count * A^2 / 2^16 exactly, then rounded half to even.
  const unsigned __int128 x = static_cast<unsigned __int128>(count > 0 ? count : 0) * average * average;
  unsigned __int128 q = x >> 16;
  const uint32_t r = static_cast<uint32_t>(x & 0xFFFF);
  if (r > 0x8000 || (r == 0x8000 && (q & 1))) ++q;
  return q > std::numeric_limits<uint64_t>::max() ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(q);
}

uint32_t LuxAverageOf(uint64_t accumulator, int32_t count) {
  if (count <= 0) return 0;
  const double a = std::nearbyint(std::sqrt(static_cast<double>(accumulator) / count / 0x1p44) * 0x1p30);
  return a >= 0x1p32 ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(a);
}

}  // namespace driver
