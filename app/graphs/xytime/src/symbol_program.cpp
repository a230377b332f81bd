#include "graphs/symbol_program.h"

namespace tavik::graphs {
namespace {

constexpr int kSelectorCount = 1 << 16;

// Length, pen and brush operands of each type (index = type).
struct TypeShape {
  int length;
  bool pen;
  bool brush;
};
constexpr std::array<TypeShape, 7> kShapes{{{0, false, false},
                                           {SYMBOL_LENGTH_LINE, true, false},
                                           {SYMBOL_LENGTH_FILLRECT, false, true},
                                           {SYMBOL_LENGTH_RECTANGLE, true, true},
                                           {SYMBOL_LENGTH_ELLIPSE, true, true},
                                           {SYMBOL_LENGTH_ARC, true, false},
                                           {SYMBOL_LENGTH_CHORD, true, true}}};

SymbolInstruction DecodeOne(const uint32_t* words, int type) {
  const TypeShape& shape = kShapes[size_t(type)];
  SymbolInstruction instruction;
  instruction.type = type;
  int k = 1;
  if (shape.pen) instruction.pen = int32_t(words[k++]);
  if (shape.brush) instruction.brush = int32_t(words[k++]);
  instruction.pointCount = shape.length - k;
  for (int p = 0; p < instruction.pointCount; ++p) instruction.points[size_t(p)] = words[k + p];
  return instruction;
}

// One half of a point word: the reference in bits 15..12, a signed offset
// in bits 11..0.
bool ResolveHalf(uint32_t code, int32_t current, int32_t previous, int32_t next, bool hasPrevious,
                 bool hasNext, int32_t origin, int32_t far, int32_t& pixel) {
  const int reference = int(code >> 12) & 0xF;
  const int32_t offset = int32_t(code & 0x7FF) - int32_t(code & 0x800);
  switch (reference) {
    case SYMBOL_XY_TYPE_CURRENT: pixel = current; break;
    case SYMBOL_XY_TYPE_PREV:
      if (!hasPrevious) return false;
      pixel = previous;
      break;
    case SYMBOL_XY_TYPE_NEXT:
      if (!hasNext) return false;
      pixel = next;
      break;
    case SYMBOL_XY_TYPE_ORIGIN: pixel = origin; break;
    case SYMBOL_XY_TYPE_LEFT: pixel = 0; break;
    case SYMBOL_XY_TYPE_RIGHT: pixel = far; break;
    default: return false;
  }
  pixel += offset;
  return true;
}

}  // namespace

SymbolProgram::SymbolProgram() : index_(kSelectorCount, 0) {
  instructions_.reserve(MAX_SYMBOL_DATA_NUM / SYMBOL_LENGTH_LINE);
}

void SymbolProgram::Decode(std::span<const uint32_t, MAX_SYMBOL_DATA_NUM> words) {
  for (uint16_t selector : used_) index_[selector] = 0;
  used_.clear();
  found_.clear();
  // First pass: the accepted instructions in program order, each with its
  // place in its selector's list; index_ counts them, its top bit marks a
  // closed list.
  constexpr uint32_t kClosed = 0x80000000u, kUsed = 0x40000000u, kCount = 0xFFFF;
  int32_t position = 0;
  while (true) {
    const uint32_t header = words[size_t(position)];
    const int32_t length = int32_t(header & 0xFFF);
    if (length == 0 || position + length < 1 || position + length > MAX_SYMBOL_DATA_NUM) break;
    const uint16_t selector = uint16_t(header >> 16);
    uint32_t& entry = index_[selector];
    if (entry == 0) {
      used_.push_back(selector);
      entry = kUsed;
    }
    if (!(entry & kClosed)) {
      const int type = int(header >> 12) & 0xF;
      if (type < SYMBOL_TYPE_LINE || type > SYMBOL_TYPE_CHORD || length != kShapes[size_t(type)].length) {
        entry |= kClosed;
      } else {
        found_.push_back({selector, entry & kCount, DecodeOne(&words[size_t(position)], type)});
        ++entry;
      }
    }
    position += length;
    if (position > MAX_SYMBOL_DATA_NUM - 1) break;
  }
  // Second pass: the lists one after the other.
  uint32_t next = 0;
  for (uint16_t selector : used_) {
    const uint32_t count = index_[selector] & kCount;
    index_[selector] = (next << 16) | count;
    next += count;
  }
  instructions_.resize(next);
  for (const Found& f : found_) instructions_[(index_[f.selector] >> 16) + f.place] = f.instruction;
}

std::span<const SymbolInstruction> SymbolProgram::Instructions(uint32_t selector) const {
  const uint32_t entry = index_[selector & 0xFFFF];
  return {instructions_.data() + (entry >> 16), size_t(entry & 0xFFFF)};
}

}  // namespace tavik::graphs

namespace tavik::graphs {

bool ResolveSymbolPoint(uint32_t word, const SymbolPlace& place, int32_t i, SymbolPixel& pixel) {
  const int32_t last = int32_t(place.xp.size()) - 1;
  const bool hasPrevious = i > 0, hasNext = i < last;
  const int32_t xPrev = hasPrevious ? place.xp[size_t(i - 1)] : 0, yPrev = hasPrevious ? place.yp[size_t(i - 1)] : 0;
  const int32_t xNext = hasNext ? place.xp[size_t(i + 1)] : 0, yNext = hasNext ? place.yp[size_t(i + 1)] : 0;
  return ResolveHalf(word >> 16, place.xp[size_t(i)], xPrev, xNext, hasPrevious, hasNext, place.originX,
                     place.width - 1, pixel.x) &&
         ResolveHalf(word & 0xFFFF, place.yp[size_t(i)], yPrev, yNext, hasPrevious, hasNext, place.originY,
                     place.height - 1, pixel.y);
}

void DrawPointSymbols(const SymbolProgram& program, const SymbolPlace& place, int32_t i,
                      uint32_t attribute, int32_t mask, SymbolSink& sink) {
  const uint32_t id = (attribute >> 16) & 0x3FFF;
  std::array<uint32_t, 3> selectors{id | SYMBOL_MASK_BOTH, 0, 0};
  int count = 1;
  if (mask != 0) {
    selectors[count++] = id | SYMBOL_MASK_MASKED;
  } else {
    selectors[count++] = id | SYMBOL_MASK_NOMASKED;
    selectors[count++] = id;
  }
  SymbolPrimitive primitive;
  for (int s = 0; s < count; ++s)
    for (const SymbolInstruction& instruction : program.Instructions(selectors[size_t(s)])) {
      bool valid = true;
      for (int p = 0; p < instruction.pointCount && valid; ++p)
        valid = ResolveSymbolPoint(instruction.points[size_t(p)], place, i, primitive.points[size_t(p)]);
      if (!valid) continue;
      primitive.type = instruction.type;
      primitive.pen = instruction.pen;
      primitive.brush = instruction.brush;
      primitive.pointCount = instruction.pointCount;
      sink.Draw(primitive);
    }
}

}  // namespace tavik::graphs
