#include "graphs/lux_bitmap.h"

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
  auto word = [&](size_t index) -> uint32_t {
    return index < words.size() ? static_cast<uint32_t>(words[index]) : 0u;
  };
  size_t k = 0;
  for (int column = 0; column < kLuxColumns; ++column) {
    for (int fromBottom = 0; fromBottom < kLuxRows; ++fromBottom, ++k) {
      uint8_t index;
      if (eightBit) {
        uint32_t cell = (word(k / 4) >> (24 - 8 * (k % 4))) & 0xFF;
        index = t8_[variant][cell];
      } else {
        uint32_t cell = (word(k / 2) >> ((k % 2) ? 0 : 16)) & 0xFFFF;
        index = t16_[variant][cell];
      }
      image_.scanLine(kLuxRows - 1 - fromBottom)[column] = index;
    }
  }
}

}  // namespace tavik::graphs
