// Operations on spectra of the grid: phase ramps, table products and the
// strided overlap-add that interleaves interpolation phases.

#include "fsp/conditioning.h"

#include <cmath>

void fspMakeShiftTable(double* cosTable, double* sinTable, double step) {
  cosTable[0] = 1.0;
  sinTable[0] = 0.0;
  for (int k = 1; k < kFspGridSize / 2; ++k) {
    const double c = std::cos(k * step), s = std::sin(k * step);
    cosTable[k] = c;
    sinTable[k] = s;
    cosTable[kFspGridSize - k] = c;
    sinTable[kFspGridSize - k] = -s;
  }
  cosTable[kFspGridSize / 2] = std::cos(kFspGridSize / 2 * step);
  sinTable[kFspGridSize / 2] = -std::sin(kFspGridSize / 2 * step);
}

void fspMultiplyTable2048(double* re, double* im, const double* tableRe, const double* tableIm) {
  fspMultiplyTableTo(re, im, kFspGridSize, re, im, tableRe, tableIm);
}

void fspMultiplyTableTo(const double* inRe, const double* inIm, int32_t, double* outRe, double* outIm,
                        const double* tableRe, const double* tableIm) {
  for (int k = 0; k < kFspGridSize; ++k) {
    const double r = inRe[k], i = inIm[k];
    outRe[k] = tableRe[k] * r - tableIm[k] * i;
    outIm[k] = tableIm[k] * r + tableRe[k] * i;
  }
}

void fspAccumulateStrided(const double* src, double* dst, int32_t stride, int32_t addCount, int32_t copyCount,
                          int32_t position) {
  const int32_t add = addCount > 0 ? addCount : 0;
  if (position > 0) {
    for (int32_t i = 0; i < add; ++i) dst[i * stride] += src[i];
    dst += add * stride;
  }
  src += add;
  for (int32_t i = 0; i < copyCount; ++i) dst[i * stride] = src[i];
}
