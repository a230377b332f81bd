// The family-A block filter: blocks of N samples overlapping by N/2, each
// filtered by one forward and one inverse transform per phase.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "family_a_state.h"
#include "fsp/fft_radix2.h"
#include "fsp/spectrum_ops.h"

namespace fsp {

namespace {

// The overlap with the next block, for `remaining` samples from the current
// block's start: 0 for the last block, else N/2, or more so that the next
// block ends exactly at the last sample.
int32_t NextOverlap(int32_t remaining, int32_t N) {
  if (remaining == N) return 0;
  if (remaining < N + N / 2) return 2 * N - remaining;
  return N / 2;
}

void RebuildRampIfNeeded(FspAState& st, int32_t P, int32_t N) {
  if (st.rampPhases == P && st.rampGrid == N) return;
  fspMakeRampTable(N, st.rampCos, st.rampSin, 2 * M_PI / (double(P) * N));
  st.rampPhases = P;
  st.rampGrid = N;
}

}  // namespace

int32_t fspFilterBlocks(double* re, double* im, int32_t flags, int32_t phases, int32_t n, double* outRe,
                        double* outIm) {
  if (phases > kFspAMaxPhases) return -1;
  FspAState& st = fspAState();
  const bool gridWasSet = st.gridSize > 0;
  if (!gridWasSet) fspBuildCorrectionTable(nullptr, nullptr, kFspAGridLarge);
  const int32_t N = st.gridSize;
  if (n < N) return gridWasSet && kFspAShortRecordFails ? -1 : 0;
  if (re == nullptr || im == nullptr || (phases >= 1 && (outRe == nullptr || outIm == nullptr))) return -1;

  const bool correction = (flags & kFspACorrection) != 0 && st.correctionValid;
  const bool filter = (flags & kFspAFilter) != 0 && st.filterValid;
  const bool writeBack = (flags & kFspAWriteBack) != 0;
  const int32_t P = std::max(phases, 1);  // spectra to transform back
  if (P > 1) RebuildRampIfNeeded(st, P, N);

  int32_t start = 0;      // the block's first sample in the record
  int32_t remaining = n;  // samples from the block's start to the end
  int32_t first = 0;      // the block's first valid output index
  int32_t saved = 0;      // samples of this block's head taken from the save area
  for (;;) {
    double* re0 = st.blockRe[0];
    double* im0 = st.blockIm[0];
    std::memcpy(re0, st.savedRe, sizeof(double) * saved);
    std::memcpy(im0, st.savedIm, sizeof(double) * saved);
    std::memcpy(re0 + saved, re + start + saved, sizeof(double) * (N - saved));
    std::memcpy(im0 + saved, im + start + saved, sizeof(double) * (N - saved));

    const int32_t overlap = NextOverlap(remaining, N);
    const int32_t advance = N - overlap;
    const int32_t end = N - overlap / 2;  // one past the block's last valid output
    if (writeBack) {
      // The next block's head, which the write-backs overwrite, from this
      // block's input as it was read: the part of it that earlier blocks
      // wrote back came from the save area, so it is the original too.
      saved = (overlap + 1) / 2;
      std::memcpy(st.savedRe, re0 + advance, sizeof(double) * saved);
      std::memcpy(st.savedIm, im0 + advance, sizeof(double) * saved);
    }

    if (fspFftRadix2(N, re0, im0) != 0) return -1;
    if (correction) fspMultiplyBins(N, re0, im0, re0, im0, st.correctionRe, st.correctionIm);
    if (filter) fspMultiplyBins(N, re0, im0, re0, im0, st.filterRe, st.filterIm);
    // Phase j carries the ramp j times: the signal advanced by j/P sample.
    for (int32_t j = 1; j < P; ++j) {
      fspMultiplyTable(st.blockRe[j - 1], st.blockIm[j - 1], N, st.blockRe[j], st.blockIm[j], st.rampCos,
                       st.rampSin);
    }
    for (int32_t j = 0; j < P; ++j) fspFftRadix2(-N, st.blockRe[j], st.blockIm[j]);

    if (writeBack) {
      std::memcpy(re + start + first, re0 + first, sizeof(double) * (end - first));
      std::memcpy(im + start + first, im0 + first, sizeof(double) * (end - first));
    }
    if (phases == 1) {
      std::memcpy(outRe + start + first, re0 + first, sizeof(double) * (end - first));
      std::memcpy(outIm + start + first, im0 + first, sizeof(double) * (end - first));
    } else if (phases > 1) {
      for (int32_t i = first; i < end; ++i) {
        const int64_t at = (int64_t(start) + i) * P;
        for (int32_t j = 0; j < P; ++j) {
          outRe[at + j] = st.blockRe[j][i];
          outIm[at + j] = st.blockIm[j][i];
        }
      }
    }
    if (overlap < 1) break;
    remaining -= advance;
    first = (overlap + 1) / 2;
    start += advance;
  }
  return 0;
}

}  // namespace fsp
