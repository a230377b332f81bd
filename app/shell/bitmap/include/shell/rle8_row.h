#pragma once

// Run-length encoding of one row of 8-bit pixels (the RLE8 form of Windows
// bitmap files): runs of three or more equal pixels as (count, index),
// other stretches as absolute runs or short encoded runs, then the
// end-of-row code. No delta codes.

#include <cstdint>

namespace tavik::bitmap {

// The largest encoding of a row of `width` pixels, end-of-row code included.
constexpr int Rle8RowCapacity(int width) { return 2 * width + 2; }

// Encodes `width` pixels (at least 1) of `row` into `out`, which holds at
// least Rle8RowCapacity(width) bytes; returns the number of bytes written.
int PackRle8Row(uint8_t* out, const uint8_t* row, int width);

// Writes `length` pixels of a stretch that belongs to no long run: absolute
// runs of up to 254 pixels, a remainder of one or two pixels as encoded
// runs, and a pad byte when the count written is odd. Returns the number of
// bytes written.
int WriteRle8Literal(uint8_t* out, const uint8_t* pixels, int length);

}  // namespace tavik::bitmap
