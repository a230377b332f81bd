#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace driver {

// The persistence display's density bitmap: 501 columns of 201 cells
// (cell = 201 * column + row, row 0 the lowest level), each a 16-bit
// density, exchanged packed 4, 2 or 1 cells to a 32-bit word.
inline constexpr int32_t kLuxColumns = 501;
inline constexpr int32_t kLuxRows = 201;
inline constexpr int32_t kLuxCells = kLuxColumns * kLuxRows;  // 100701
inline constexpr int32_t kLuxWords1 = (kLuxCells + 3) / 4;    // 25176
inline constexpr int32_t kLuxWords2 = (kLuxCells + 1) / 2;    // 50351
inline constexpr int32_t kLuxWords4 = kLuxCells;

// The words of a bitmap in the packing of size (bytes per cell: 1, 2 or 4);
// 0 for any other size.
int32_t LuxWordCount(int32_t size);

// Packs cells into size 1 (bits 8..15 of each cell, four to a word, the
// first in bits 24..31), size 2 (bits 0..15, two to a word, the first in
// bits 16..31) or size 4 (bits 0..15, one to a word). Missing cells of the
// last word are zero.
std::vector<uint32_t> PackLuxCells(std::span<const uint32_t> cells, int32_t size);
// The 16-bit densities of every cell from a packed bitmap; size 1 gives
// byte * 256.
std::vector<uint32_t> UnpackLuxCells(std::span<const uint32_t> words, int32_t size);

// The 64-bit average accumulator of a column from the average trace value
// (2^30 full scale): round(count * (average / 2^30)^2 * 2^44), ties to
// even, limited to 64 bits.
uint64_t LuxAccumulatorOf(uint32_t average, int32_t count);
// The average trace value of an accumulator: round(sqrt(acc / count /
// 2^44) * 2^30) as the trace's 32 bits.
uint32_t LuxAverageOf(uint64_t accumulator, int32_t count);

}  // namespace driver
