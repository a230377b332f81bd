#pragma once

// The per-trace symbol programs of the XY-time graph: a flat array of
// instruction words that the script fills, each instruction drawing one
// primitive (line, filled rectangle, rectangle, ellipse, arc, chord) at
// pixels taken relative to a data point, its neighbours, the origin or the
// plot's edges. A point of symbol id k runs the instructions whose selector
// is k with a mask class (both, masked only, unmasked only, default).
//
// The program is decoded once into one instruction list per selector, so
// drawing a point costs only its own selectors' instructions.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tavik::graphs {

inline constexpr int32_t MAX_SYMBOL_DATA_NUM = 4096;

inline constexpr uint32_t SYMBOL_MASK_DEFAULT = 0x0000;
inline constexpr uint32_t SYMBOL_MASK_NOMASKED = 0x4000;
inline constexpr uint32_t SYMBOL_MASK_MASKED = 0x8000;
inline constexpr uint32_t SYMBOL_MASK_BOTH = 0xC000;

inline constexpr int SYMBOL_TYPE_LINE = 1;
inline constexpr int SYMBOL_TYPE_FILLRECT = 2;
inline constexpr int SYMBOL_TYPE_RECTANGLE = 3;
inline constexpr int SYMBOL_TYPE_ELLIPSE = 4;
inline constexpr int SYMBOL_TYPE_ARC = 5;
inline constexpr int SYMBOL_TYPE_CHORD = 6;

inline constexpr int SYMBOL_LENGTH_LINE = 4;
inline constexpr int SYMBOL_LENGTH_FILLRECT = 4;
inline constexpr int SYMBOL_LENGTH_RECTANGLE = 5;
inline constexpr int SYMBOL_LENGTH_ELLIPSE = 5;
inline constexpr int SYMBOL_LENGTH_ARC = 6;
inline constexpr int SYMBOL_LENGTH_CHORD = 7;

inline constexpr int SYMBOL_XY_TYPE_CURRENT = 1;
inline constexpr int SYMBOL_XY_TYPE_PREV = 2;
inline constexpr int SYMBOL_XY_TYPE_NEXT = 3;
inline constexpr int SYMBOL_XY_TYPE_ORIGIN = 4;
inline constexpr int SYMBOL_XY_TYPE_LEFT = 5;
inline constexpr int SYMBOL_XY_TYPE_TOP = 5;
inline constexpr int SYMBOL_XY_TYPE_RIGHT = 6;
inline constexpr int SYMBOL_XY_TYPE_BOTTOM = 6;

// One decoded instruction: its type, colours (0 where the type has none)
// and point words (as many as the type uses).
struct SymbolInstruction {
  int type = 0;
  int32_t pen = 0;
  int32_t brush = 0;
  int pointCount = 0;
  std::array<uint32_t, 4> points{};
};

// The instructions of one program, grouped by selector in program order.
class SymbolProgram {
 public:
  SymbolProgram();

  // Walks words[0 .. MAX_SYMBOL_DATA_NUM - 1] from word 0, each instruction
  // by the length in its header: the walk ends at a length of 0 or one that
  // reaches past the last word. An instruction with a known type and that
  // type's length joins its selector's list; an unknown type or a wrong
  // length closes that selector's list (later instructions of the selector
  // are left out); the other selectors go on.
  void Decode(std::span<const uint32_t, MAX_SYMBOL_DATA_NUM> words);

  std::span<const SymbolInstruction> Instructions(uint32_t selector) const;
  bool Empty() const { return instructions_.empty(); }

 private:
  struct Found {
    uint16_t selector;
    uint32_t place;
    SymbolInstruction instruction;
  };
  std::vector<SymbolInstruction> instructions_;
  std::vector<Found> found_;
  // Per selector: first instruction << 16 | count (programs hold at most
  // 1024 instructions).
  std::vector<uint32_t> index_;
  std::vector<uint16_t> used_;
};

// Where the points of a trace lie in the plot, for the point references.
struct SymbolPlace {
  std::span<const int32_t> xp, yp;  // pixel of every point
  int32_t originX = 0, originY = 0;  // pixel of the value 0
  int32_t width = 0, height = 0;
};

struct SymbolPixel {
  int32_t x = 0, y = 0;
  bool operator==(const SymbolPixel&) const = default;
};

// The pixel of a point word for point i: false when a half names no
// reference (0 or above 6) or a neighbour that point i does not have.
bool ResolveSymbolPoint(uint32_t word, const SymbolPlace& place, int32_t i, SymbolPixel& pixel);

// A primitive with its pixels resolved; colours as the program gives them.
struct SymbolPrimitive {
  int type = 0;
  int32_t pen = 0;
  int32_t brush = 0;
  int pointCount = 0;
  std::array<SymbolPixel, 4> points{};
};

class SymbolSink {
 public:
  virtual ~SymbolSink() = default;
  virtual void Draw(const SymbolPrimitive& primitive) = 0;
};

// The symbols of point i: id = bits 29..16 of the attribute; the selectors
// id + BOTH, then id + MASKED for a masked point, else id + NOMASKED and id.
// Instructions with a point that does not resolve are left out.
void DrawPointSymbols(const SymbolProgram& program, const SymbolPlace& place, int32_t i,
                      uint32_t attribute, int32_t mask, SymbolSink& sink);

}  // namespace tavik::graphs
