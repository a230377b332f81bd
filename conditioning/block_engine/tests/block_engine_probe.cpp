// A test library running the two block engines on arrays the tests give,
// with the library's radix-2 transforms, for the comparisons with NumPy and
// SciPy through ctypes.

#include <cmath>
#include <vector>

#include "conditioning/fft_radix2.h"
#include "conditioning/overlap_add.h"
#include "conditioning/overlap_save.h"
#include "conditioning/spectrum_ops.h"

using namespace fsp;

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int32_t SlotTransform(void*, int32_t n, double* re, double* im) { return fspFftSlotInPlace(n, re, im); }
int32_t SlotTransformInto(void*, int32_t n, const double* inRe, const double* inIm, double* outRe, double* outIm) {
  return fspFftSlotCopy(n, inRe, inIm, outRe, outIm);
}
int32_t SlotOrder(void*, int32_t n, const double* inRe, const double* inIm, double* outRe, double* outIm) {
  return fspFftSlotOrder(n, inRe, inIm, outRe, outIm);
}
int32_t SlotOrdered(void*, int32_t n, double* re, double* im) { return fspFftSlotOrderedInPlace(n, re, im); }
int32_t Radix2Transform(void*, int32_t n, double* re, double* im) { return fspFftRadix2(n, re, im); }

// Stops the run after the block numbered *context; a negative number never stops.
bool StopAfter(void* context, int32_t block) { return block != *static_cast<int32_t*>(context); }

}  // namespace

// The overlap-add engine on grid G with margin M and P phases; the table
// (G bins, null for none) is applied once. stopAfter >= 0 stops after that
// block; with into >= 1 the inverse transforms run out of place, with
// into = 2 the phases also through the transform's two steps. Returns the
// engine's result.
PROBE_EXPORT int32_t probeOverlapAdd(int32_t grid, int32_t margin, int32_t phases, int32_t writeBack,
                                     const double* tableRe, const double* tableIm, double* inI, double* inQ,
                                     int32_t n, double* outI, double* outQ, int32_t stopAfter, int32_t into) {
  // into & 4: the phases are added onto the outputs a group at a time.
  const bool grouped = (into & 4) != 0;
  into &= 3;
  std::vector<double> work((12 + 2 * size_t(kFspFrameGroup)) * size_t(grid) + 2 * size_t(margin));
  double* w = work.data();
  FspOverlapAddSetup setup{};
  setup.grid = grid;
  setup.margin = margin;
  setup.phases = phases;
  setup.writeBack = writeBack != 0;
  setup.tableRe[0] = tableRe;
  setup.tableIm[0] = tableIm;
  setup.rampCos = w + 6 * grid;
  setup.rampSin = w + 7 * grid;
  if (phases > 1) fspMakeRampTable(grid, w + 6 * grid, w + 7 * grid, 2 * M_PI / (double(phases) * grid));
  setup.transform = {SlotTransform, nullptr};
  if (into >= 1) setup.transformInto = {SlotTransformInto, nullptr};
  if (into >= 2) setup.transformSteps = {SlotOrder, SlotOrdered, nullptr};
  double* ordered = w + 8 * grid + 2 * margin;
  setup.work = {w,
                w + grid,
                w + 2 * grid,
                w + 3 * grid,
                w + 4 * grid,
                w + 5 * grid,
                w + 8 * grid,
                w + 8 * grid + margin,
                ordered,
                ordered + grid,
                ordered + 2 * grid,
                ordered + 3 * grid,
                grouped ? ordered + 4 * grid : nullptr,
                grouped ? ordered + (4 + kFspFrameGroup) * grid : nullptr};
  setup.check = {StopAfter, &stopAfter};
  return fspOverlapAdd(setup, inI, inQ, n, outI, outQ);
}

// The overlap-save engine on grid N with P phases, the same way.
PROBE_EXPORT int32_t probeOverlapSave(int32_t grid, int32_t phases, int32_t writeBack, const double* tableRe,
                                      const double* tableIm, double* re, double* im, int32_t n, double* outRe,
                                      double* outIm, int32_t stopAfter) {
  const int32_t P = phases > 1 ? phases : 1;
  std::vector<double> work((2 * size_t(P) + 3) * grid + 2);
  std::vector<double*> blockRe(P), blockIm(P);
  for (int32_t j = 0; j < P; ++j) {
    blockRe[j] = work.data() + 2 * size_t(j) * grid;
    blockIm[j] = blockRe[j] + grid;
  }
  double* ramp = work.data() + 2 * size_t(P) * grid;
  FspOverlapSaveSetup setup{};
  setup.grid = grid;
  setup.phases = phases;
  setup.writeBack = writeBack != 0;
  setup.tableRe[0] = tableRe;
  setup.tableIm[0] = tableIm;
  setup.rampCos = ramp;
  setup.rampSin = ramp + grid;
  if (phases > 1) fspMakeRampTable(grid, ramp, ramp + grid, 2 * M_PI / (double(phases) * grid));
  setup.transform = {Radix2Transform, nullptr};
  setup.blockRe = blockRe.data();
  setup.blockIm = blockIm.data();
  setup.savedRe = ramp + 2 * grid;
  setup.savedIm = setup.savedRe + grid / 2 + 1;
  setup.check = {StopAfter, &stopAfter};
  return fspOverlapSave(setup, re, im, n, outRe, outIm);
}
