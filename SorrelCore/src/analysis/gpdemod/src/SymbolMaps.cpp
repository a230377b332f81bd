/*
 * Supplies the constant tables that give each constellation position its symbol value, and the
 * sizes that go with them. PSK tables follow the sectors anticlockwise, QAM tables run row by row
 * from the top, which is how the decoder computes its indexes. The returned pointers refer to
 * static arrays, so callers must not free them.
 */
#include "SymbolMaps.h"

namespace Sorrel::SymbolMaps {

namespace {

// Sectors 0 to 3 from phase 0 onwards. Neighbours differ in one bit, also from the last back to
// the first, so a slip into the next sector costs a single bit.
constexpr short kQpsk[] = {3, 1, 0, 2};
constexpr short k8psk[] = {0, 1, 3, 2, 6, 7, 5, 4};
constexpr short kPi4Dqpsk[] = {0, 1, 3, 2};
constexpr short kBinary[] = {0, 1};
// Used for two-level FSK, where FSKDecoder reads entry 0 for a negative real part and so yields 1.
constexpr short kBinaryInverted[] = {1, 0};

// 4 x 4 grid, index col + 4 row, row 0 on top: 4 row + 3 - col.
constexpr short k16qam[] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12};

// 6 x 6 grid whose corners are not points.
constexpr short k32qam[] = {33, 3,  2,  1,  0,  32, 9,  8,  7,  6,  5,  4,  15, 14, 13, 12, 11, 10,
                            21, 20, 19, 18, 17, 16, 27, 26, 25, 24, 23, 22, 35, 31, 30, 29, 28, 34};

// 8 x 8 grid: 8 row + 7 - col.
constexpr auto k64qam = [] {
  // The array sits in a struct because a function cannot return a plain array.
  struct Table {
    short v[64];
  } t{};
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) t.v[col + 8 * row] = static_cast<short>(8 * row + 7 - col);
  return t;
}();

// 16 x 16 grid read as col + 16 row, so 239 is the top left point and 254 the bottom right.
constexpr short k256qam[] = {
    239, 253, 235, 249, 231, 245, 227, 241, 15,  63,  79,  127, 143, 191, 207, 255,  //
    206, 220, 202, 216, 198, 212, 194, 208, 12,  60,  76,  124, 140, 188, 204, 252,  //
    175, 189, 171, 185, 167, 181, 163, 177, 11,  59,  75,  123, 139, 187, 203, 251,  //
    142, 156, 138, 152, 134, 148, 130, 144, 8,   56,  72,  120, 136, 184, 200, 248,  //
    111, 125, 107, 121, 103, 117, 99,  113, 7,   55,  71,  119, 135, 183, 199, 247,  //
    78,  92,  74,  88,  70,  84,  66,  80,  4,   52,  68,  116, 132, 180, 196, 244,  //
    47,  61,  43,  57,  39,  53,  35,  49,  3,   51,  67,  115, 131, 179, 195, 243,  //
    14,  28,  10,  24,  6,   20,  2,   16,  0,   48,  64,  112, 128, 176, 192, 240,  //
    225, 209, 161, 145, 97,  81,  33,  17,  1,   19,  5,   23,  9,   27,  13,  31,   //
    226, 210, 162, 146, 98,  82,  34,  18,  32,  50,  36,  54,  40,  58,  44,  62,   //
    229, 213, 165, 149, 101, 85,  37,  21,  65,  83,  69,  87,  73,  91,  77,  95,   //
    230, 214, 166, 150, 102, 86,  38,  22,  96,  114, 100, 118, 104, 122, 108, 126,  //
    233, 217, 169, 153, 105, 89,  41,  25,  129, 147, 133, 151, 137, 155, 141, 159,  //
    234, 218, 170, 154, 106, 90,  42,  26,  160, 178, 164, 182, 168, 186, 172, 190,  //
    237, 221, 173, 157, 109, 93,  45,  29,  193, 211, 197, 215, 201, 219, 205, 223,  //
    238, 222, 174, 158, 110, 94,  46,  30,  224, 242, 228, 246, 232, 250, 236, 254,  //
};

// The length is deduced from the array and so cannot disagree with it.
template <int N>
constexpr MapTable Table(const short (&values)[N]) {
  return {values, N};
}

// Indexed by the type's number; the bound in Mary must grow along with this list.
constexpr short kMary[] = {4, 8, 8, 4, 4, 2, 4, 16, 32, 64, 128, 256, 2, 2, 2, 4};

}  // namespace

MapTable DefaultMap(int type) {
  switch (type) {
    case GP_QPSK:
    case GP_OQPSK:
      return Table(kQpsk);
    case GP_8PSK:
    case GP_D8PSK:
      return Table(k8psk);
    case GP_PI4_DQPSK:
      return Table(kPi4Dqpsk);
    case GP_BPSK:
    case GP_MSK:
      return Table(kBinary);
    case GP_16QAM:
      return Table(k16qam);
    case GP_32QAM:
      return Table(k32qam);
    case GP_64QAM:
      return Table(k64qam.v);
    case GP_256QAM:
      return Table(k256qam);
    case GP_GFSK:
    case GP_FSK:
      return Table(kBinaryInverted);
    default:
      return {nullptr, 0};
  }
}

int Mary(int type) { return type >= 0 && type <= 15 ? kMary[type] : 0; }

// 32QAM has 32 points but is indexed as a 6 x 6 grid. Its corners hold 32 to 35, so all 36 values
// differ and a turned map converts one to one.
int MapSize(int type) { return type == GP_32QAM ? 36 : Mary(type); }

}  // namespace Sorrel::SymbolMaps
