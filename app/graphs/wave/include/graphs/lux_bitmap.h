#pragma once

// TLuxBitmap: the persistence (signal density) picture, 501 × 201 cells as an
// 8-bit index image whose pixels are entries of the application palette, and
// the tables that turn delivered cell values into palette indices.

#include <array>
#include <cstdint>
#include <span>

#include <QImage>

namespace tavik::graphs {

inline constexpr int kLuxColumns = 501;
inline constexpr int kLuxRows = 201;
// 32-bit words of the delivered cell array (enough for 16-bit cells).
inline constexpr int kLuxWords = 50351;

// Bits of the delivered result.
inline constexpr int32_t kLuxFormatMask = 0x0F;   // 1: 8-bit cells, other non-zero: 16-bit
inline constexpr int32_t kLuxVariantBit = 0x10;   // the variant tables

class TLuxBitmap {
 public:
  TLuxBitmap();

  // T8[0] and T16[0] take the colour scheme; T8[1] and T16[1] keep their
  // defaults.
  std::array<uint8_t, 256>& T8(int variant) { return t8_[variant & 1]; }
  std::array<uint8_t, 65536>& T16(int variant) { return t16_[variant & 1]; }
  const std::array<uint8_t, 256>& T8(int variant) const { return t8_[variant & 1]; }
  const std::array<uint8_t, 65536>& T16(int variant) const { return t16_[variant & 1]; }

  // Writes every pixel from the cells: column by column from the left, each
  // column from the bottom row up; 8-bit cells four to a word (most
  // significant byte first), 16-bit cells two (high half first). Words
  // beyond the array read as 0.
  void LoadCells(int32_t ret, std::span<const int32_t> words);

  QImage& Image() { return image_; }
  const QImage& Image() const { return image_; }

 private:
  std::array<std::array<uint8_t, 256>, 2> t8_;
  std::array<std::array<uint8_t, 65536>, 2> t16_;
  QImage image_;
};

}  // namespace tavik::graphs
