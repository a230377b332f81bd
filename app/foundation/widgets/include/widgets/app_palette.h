#pragma once

// The application's 256-entry logical palette: the graphs draw index images
// whose pixels are entries of it, and every view shows them through it.

#include <array>
#include <cstdint>

#include <QList>
#include <QRgb>

namespace tavik::ui {

// Entry flag: the entry keeps its own colour instead of collapsing onto an
// equal colour of the system palette.
inline constexpr uint8_t PC_NOCOLLAPSE = 4;

struct PaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t flags = 0;
  bool operator==(const PaletteEntry&) const = default;
};

struct LogicalPalette {
  uint16_t version = 0x300;
  std::array<PaletteEntry, 256> entries{};

  // The colours as an index image's colour table.
  QList<QRgb> ColorTable() const;
};

// Indices the graphs rely on.
inline constexpr int kPaletteBlack = 10;   // black of its own (empty persistence cells)
inline constexpr int kPaletteWhite = 11;   // white of its own
inline constexpr int kPaletteRampFirst = 12;
inline constexpr int kPaletteRampLast = 164;
inline constexpr int kPaletteGreyFirst = 165;
inline constexpr int kPaletteGreyLast = 238;
inline constexpr int kPaletteCyan = 239;

// A new palette: 0-9 and 246-255 the system's static colours, 10 a black and
// 11 a white of their own, 12-164 the colour ramp (blue, the colour scale,
// red, green-yellow steps), 165-238 grey steps, 239-242 four further colours,
// 243-245 black; entries 10 to 245 never collapse.
LogicalPalette CreateAppPalette();

}  // namespace tavik::ui
