// Operations on spectra of the grid: phase ramps, table products and the
// strided overlap-add that interleaves interpolation phases.

#include "conditioning/conditioning.h"
#include "conditioning/overlap_add.h"
#include "conditioning/spectrum_ops.h"

namespace fsp {

void fspMakeShiftTable(double* cosTable, double* sinTable, double step) {
  fspMakeRampTable(kFspGridSize, cosTable, sinTable, step);
}

void fspMultiplyTable2048(double* re, double* im, const double* tableRe, const double* tableIm) {
  fspMultiplyBins(kFspGridSize, re, im, re, im, tableRe, tableIm);
}

void fspMultiplyTableTo(const double* inRe, const double* inIm, int32_t, double* outRe, double* outIm,
                        const double* tableRe, const double* tableIm) {
  fspMultiplyBins(kFspGridSize, inRe, inIm, outRe, outIm, tableRe, tableIm);
}

void fspAccumulateStrided(const double* src, double* dst, int32_t stride, int32_t addCount, int32_t copyCount,
                          int32_t position) {
  fspOverlapAccumulate(src, dst, stride, addCount, copyCount, position <= 0);
}

}  // namespace fsp
