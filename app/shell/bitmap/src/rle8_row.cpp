#include "shell/rle8_row.h"

#include <algorithm>

namespace tavik::bitmap {
namespace {

constexpr int kLongestRun = 255;
constexpr int kLongestAbsoluteRun = 254;
// Runs of this length and more are written as encoded runs.
constexpr int kShortestEncodedRun = 3;

int WriteRun(uint8_t* out, int count, uint8_t value) {
  out[0] = uint8_t(count);
  out[1] = value;
  return 2;
}

}  // namespace

int WriteRle8Literal(uint8_t* out, const uint8_t* pixels, int length) {
  int written = 0;
  while (length >= kShortestEncodedRun) {
    const int count = std::min(length, kLongestAbsoluteRun);
    out[written++] = 0;
    out[written++] = uint8_t(count);
    std::copy(pixels, pixels + count, out + written);
    written += count;
    pixels += count;
    length -= count;
  }
  if (length == 2) {
    if (pixels[0] == pixels[1]) {
      written += WriteRun(out + written, 2, pixels[0]);
    } else {
      written += WriteRun(out + written, 1, pixels[0]);
      written += WriteRun(out + written, 1, pixels[1]);
    }
  } else if (length == 1) {
    written += WriteRun(out + written, 1, pixels[0]);
  }
  if (written % 2 != 0) out[written++] = 0;
  return written;
}

int PackRle8Row(uint8_t* out, const uint8_t* row, int width) {
  int written = 0;
  uint8_t value = row[0];
  int run = 1;
  int literalStart = 0;
  int literalLength = 0;
  for (int i = 1; i < width; ++i) {
    const uint8_t pixel = row[i];
    if (pixel == value) {
      ++run;
      if (run == kShortestEncodedRun) {
        written += WriteRle8Literal(out + written, row + literalStart, literalLength);
        literalLength = 0;
      }
      if (run > kLongestRun) {
        written += WriteRun(out + written, kLongestRun, value);
        run = 1;
        literalStart = i;
        literalLength = 0;
      }
    } else {
      if (run >= kShortestEncodedRun) {
        written += WriteRun(out + written, run, value);
        literalStart = i;
      } else {
        literalLength += run;
      }
      value = pixel;
      run = 1;
    }
  }
  if (run >= kShortestEncodedRun) {
    written += WriteRun(out + written, run, value);
  } else {
    literalLength += run;
    written += WriteRle8Literal(out + written, row + literalStart, literalLength);
  }
  out[written++] = 0;
  out[written++] = 0;
  return written;
}

}  // namespace tavik::bitmap
