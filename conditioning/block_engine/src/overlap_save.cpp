// The overlap-save block engine.

#include "conditioning/overlap_save.h"

#include <algorithm>
#include <cstring>

#include "conditioning/spectrum_ops.h"

using fsp::fspMultiplyBins;

namespace {

// The overlap with the next block, for `remaining` samples from the current
// block's start: 0 for the last block, else N/2, or more so that the next
// block ends exactly at the last sample.
int32_t NextOverlap(int32_t remaining, int32_t N) {
  if (remaining == N) return 0;
  if (remaining < N + N / 2) return 2 * N - remaining;
  return N / 2;
}

}  // namespace

int32_t fspOverlapSave(const FspOverlapSaveSetup& setup, double* re, double* im, int32_t n, double* outRe,
                       double* outIm) {
  const int32_t N = setup.grid;
  if (n < N) return -1;
  const int32_t phases = setup.phases;
  const int32_t P = std::max(phases, 1);  // spectra to transform back
  const FspBlockTransform& fft = setup.transform;

  int32_t start = 0;      // the block's first sample in the record
  int32_t remaining = n;  // samples from the block's start to the end
  int32_t first = 0;      // the block's first valid output index
  int32_t saved = 0;      // samples of this block's head taken from the save area
  for (int32_t block = 0;; ++block) {
    double* re0 = setup.blockRe[0];
    double* im0 = setup.blockIm[0];
    std::memcpy(re0, setup.savedRe, sizeof(double) * saved);
    std::memcpy(im0, setup.savedIm, sizeof(double) * saved);
    std::memcpy(re0 + saved, re + start + saved, sizeof(double) * (N - saved));
    std::memcpy(im0 + saved, im + start + saved, sizeof(double) * (N - saved));

    const int32_t overlap = NextOverlap(remaining, N);
    const int32_t advance = N - overlap;
    const int32_t end = N - overlap / 2;  // one past the block's last valid output
    if (setup.writeBack) {
      // The next block's head, which the write-backs overwrite, from this
      // block's input as it was read: the part of it that earlier blocks
      // wrote back came from the save area, so it is the original too.
      saved = (overlap + 1) / 2;
      std::memcpy(setup.savedRe, re0 + advance, sizeof(double) * saved);
      std::memcpy(setup.savedIm, im0 + advance, sizeof(double) * saved);
    }

    if (fft.run(fft.context, N, re0, im0) < 0) return -1;
    for (int t = 0; t < 2; ++t) {
      if (setup.tableRe[t] != nullptr) fspMultiplyBins(N, re0, im0, re0, im0, setup.tableRe[t], setup.tableIm[t]);
    }
    // Phase j carries the ramp j times: the signal advanced by j/P sample.
    for (int32_t j = 1; j < P; ++j) {
      fspMultiplyBins(N, setup.blockRe[j - 1], setup.blockIm[j - 1], setup.blockRe[j], setup.blockIm[j],
                      setup.rampCos, setup.rampSin);
    }
    for (int32_t j = 0; j < P; ++j) {
      if (fft.run(fft.context, -N, setup.blockRe[j], setup.blockIm[j]) < 0) return -1;
    }

    if (setup.writeBack) {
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
          outRe[at + j] = setup.blockRe[j][i];
          outIm[at + j] = setup.blockIm[j][i];
        }
      }
    }
    if (setup.check.afterBlock != nullptr && !setup.check.afterBlock(setup.check.context, block)) return -1;
    if (overlap < 1) break;
    remaining -= advance;
    first = (overlap + 1) / 2;
    start += advance;
  }
  return 0;
}
