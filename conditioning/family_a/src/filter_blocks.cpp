// The family-A block filter: the overlap-save engine on the copy's grid,
// tables and work area, with the copy's own argument rules.

#include <cmath>

#include "family_a_state.h"
#include "conditioning/fft_radix2.h"
#include "conditioning/overlap_save.h"
#include "conditioning/spectrum_ops.h"

namespace fsp {

namespace {

void RebuildRampIfNeeded(FspAState& st, int32_t P, int32_t N) {
  // The ramp depends on P and N together, so a change of either rebuilds it. With P = 4 and N =
  // 1024 the angle grows by 2 pi / 4096 per bin, a quarter-sample shift.
  if (st.rampPhases == P && st.rampGrid == N) return;
  fspMakeRampTable(N, st.rampCos, st.rampSin, 2 * M_PI / (double(P) * N));
  st.rampPhases = P;
  st.rampGrid = N;
}

int32_t RunRadix2(void*, int32_t n, double* re, double* im) { return fspFftRadix2(n, re, im); }

}  // namespace

int32_t fspFilterBlocks(double* re, double* im, int32_t flags, int32_t phases, int32_t n, double* outRe,
                        double* outIm) {
  if (phases > kFspAMaxPhases) return -1;
  FspAState& st = fspAState();
  // Read before the default grid is set up, because the result for a short record depends on it.
  // The default grid stays set even when the record then proves too short.
  const bool gridWasSet = st.gridSize > 0;
  if (!gridWasSet) {
    if (kFspADefaultLargestGrid) {
      st.gridSize = kFspAGridMax;
    } else {
      fspBuildCorrectionTable(nullptr, nullptr, kFspAGridLarge);
    }
  }
  const int32_t N = st.gridSize;
  // A short record is left as it is, outputs untouched.
  if (n < N) return kFspAFirstShortRecordFails || (gridWasSet && kFspAShortRecordFails) ? -1 : 0;
  // Checked after the length, so a short record with null arrays gets the short-record result.
  // Outputs are required only from one phase up.
  if (re == nullptr || im == nullptr || (phases >= 1 && (outRe == nullptr || outIm == nullptr))) return -1;
  if (phases > 1) RebuildRampIfNeeded(st, phases, N);

  double* blockRe[kFspAMaxPhases];
  double* blockIm[kFspAMaxPhases];
  // The block pointers lead into the copy's one work area, so runs on the same copy must not
  // overlap in time.
  for (int32_t j = 0; j < kFspAMaxPhases; ++j) {
    blockRe[j] = st.blockRe[j];
    blockIm[j] = st.blockIm[j];
  }
  FspOverlapSaveSetup setup{};
  setup.grid = N;
  setup.phases = phases;
  setup.writeBack = (flags & kFspAWriteBack) != 0;
  // A table is passed on only when it is both asked for and valid; otherwise its pointers stay
  // null from the initialisation above.
  if ((flags & kFspACorrection) != 0 && st.correctionValid) {
    setup.tableRe[0] = st.correctionRe;
    setup.tableIm[0] = st.correctionIm;
  }
  if ((flags & kFspAFilter) != 0 && st.filterValid) {
    setup.tableRe[1] = st.filterRe;
    setup.tableIm[1] = st.filterIm;
  }
  setup.rampCos = st.rampCos;
  setup.rampSin = st.rampSin;
  setup.transform = {RunRadix2, nullptr};
  setup.blockRe = blockRe;
  setup.blockIm = blockIm;
  setup.savedRe = st.savedRe;
  setup.savedIm = st.savedIm;
  return fspOverlapSave(setup, re, im, n, outRe, outIm);
}

}  // namespace fsp
