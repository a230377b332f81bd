#include "graphs/lux_bitmap.h"

#include <algorithm>

#include "widgets/app_palette.h"

namespace tavik::graphs {

TLuxBitmap::TLuxBitmap() : image_(kLuxColumns, kLuxRows, QImage::Format_Indexed8) {
  for (int v = 0; v < 256; ++v) {
    t8_[0][v] = v == 0 ? ui::kPaletteBlack : uint8_t(12 + v * 121 / 256);
    t8_[1][v] = (v >= 17 && v <= 243) ? uint8_t(255 - v) : ui::kPaletteBlack;
  }
  for (int v = 0; v < 65536; ++v) {
    t16_[0][v] = v == 0 ? ui::kPaletteBlack : uint8_t(12 + v * 121 / 65536);
    int low = v % 256;
    t16_[1][v] = (low >= 12 && low <= 238) ? uint8_t(low) : ui::kPaletteBlack;
  }
  image_.setColorCount(256);
  image_.fill(ui::kPaletteBlack);
}

void TLuxBitmap::LoadCells(int32_t ret, std::span<const int32_t> words) {
  int variant = (ret & kLuxVariantBit) ? 1 : 0;
  bool eightBit = (ret & kLuxFormatMask) == 1;
  // The cells run up each column from the bottom row: a pointer that climbs
  // a row at every cell and starts again at the bottom of the next column.
  uchar* bits = image_.bits();
  const qsizetype bytesPerLine = image_.bytesPerLine();
  uchar* const bottom = bits + (kLuxRows - 1) * bytesPerLine;
  uchar* pixel = bottom;
  int row = 0, column = 0;
  auto put = [&](uint8_t index) {
    *pixel = index;
    if (++row < kLuxRows) {
      pixel -= bytesPerLine;
    } else {
      row = 0;
      pixel = bottom + ++column;
    }
  };
  constexpr size_t kCells = size_t(kLuxColumns) * kLuxRows;
  const int perWord = eightBit ? 4 : 2;
  const size_t wordsNeeded = (kCells + perWord - 1) / perWord;
  const size_t given = std::min(words.size(), wordsNeeded);
  // Whole words first; the last one may hold cells beyond the picture.
  size_t cell = 0;
  if (eightBit) {
    const std::array<uint8_t, 256>& table = t8_[variant];
    for (size_t w = 0; w < given; ++w) {
      uint32_t v = static_cast<uint32_t>(words[w]);
      for (int shift = 24; shift >= 0 && cell < kCells; shift -= 8, ++cell) put(table[(v >> shift) & 0xFF]);
    }
    for (; cell < kCells; ++cell) put(table[0]);  // words beyond the array read as 0
  } else {
    const std::array<uint8_t, 65536>& table = t16_[variant];
    for (size_t w = 0; w < given; ++w) {
      uint32_t v = static_cast<uint32_t>(words[w]);
      put(table[v >> 16]);
      if (++cell < kCells) put(table[v & 0xFFFF]);
      ++cell;
    }
    for (; cell < kCells; ++cell) put(table[0]);
  }
}

}  // namespace tavik::graphs
