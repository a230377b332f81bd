// Block processing: fast convolution of I/Q with the correction table and
// the filter response in blocks of 1024 samples on the 2048-point grid,
// overlap-added into outputs of one or more interpolation phases or back
// into the input.

#include "conditioning_state.h"
#include "fsp/conditioning.h"
#include "fsp/testing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fsp {

namespace {

void (*blockHook)(int block) = nullptr;

// Called after every block: false when the core run this loop belongs to
// was interrupted, so the loop abandons it.
bool fspCheckRunFlag(const FspConditioningState& state) {
  return !state.runActive || state.runFlag.load(std::memory_order_acquire) != 0;
}

// The write-back of one block into the input arrays (phase 0 only). The
// samples from this block's output that fall on the next block's input are
// held back in the tail until that block has read its input.
void WriteBack(const double* output, double* tail, double* in, bool first, int32_t c, int32_t addCount,
               int32_t copyCount, int32_t heldBefore, int32_t hold) {
  if (first) {
    const int32_t write = copyCount - hold;
    std::memcpy(in, output + kFspBlockMargin, sizeof(double) * std::max(write, 0));
    std::memcpy(tail, output + kFspBlockMargin + write, sizeof(double) * hold);
    return;
  }
  std::memcpy(in + c + kFspBlockMargin, tail, sizeof(double) * heldBefore);
  for (int32_t i = 0; i < addCount; ++i) in[c + i] += output[i];
  const int32_t write = std::max(copyCount - hold, 0);
  std::memcpy(in + c + addCount, output + addCount, sizeof(double) * write);
  std::memcpy(tail, output + addCount + write, sizeof(double) * hold);
}

// Makes the bin of the largest |X|^2 of the current block spectrum the
// carrier bin when it beats the largest of the run so far.
void NoteCarrier(FspConditioningState& st, double& largest) {
  int32_t bin = 0;
  double peak = -1.0;
  for (int32_t k = 0; k < kFspGridSize; ++k) {
    const double power = st.spectrumRe[k] * st.spectrumRe[k] + st.spectrumIm[k] * st.spectrumIm[k];
    if (power > peak) {
      peak = power;
      bin = k;
    }
  }
  if (peak > largest) {
    largest = peak;
    st.carrierBin = bin;
  }
}

}  // namespace

void fspTestingSetBlockHook(void (*hook)(int block)) { blockHook = hook; }

int32_t fspOverlapProcessBlocks(double* inI, double* inQ, int32_t flags, int32_t phases, const FspFilterState* filter,
                                int32_t n, double* outI, double* outQ) {
  FspConditioningState& st = fspConditioningState();
  const bool correction = (flags & kFspApplyCorrection) != 0 && st.correctionValid != 0;
  if (filter != nullptr && filter->shape == nullptr) filter = nullptr;
  const bool search = (flags & kFspCarrierSearch) != 0;
  if (!correction && filter == nullptr && phases < 1 && !search) return 0;
  if (n > 0 && (inI == nullptr || (phases >= 1 && outI == nullptr))) return -1;
  const int32_t P = phases;
  if (P > 1 && P != st.shiftPhases) {
    fspMakeShiftTable(st.shiftCos, st.shiftSin, 2 * M_PI / (double(P) * kFspGridSize));
    st.shiftPhases = P;
  }
  const bool writeBack = (flags & kFspWriteBack) != 0;

  int32_t c = 0, s = 0, remaining = n, held = 0;
  double carrierPeak = -1.0;  // the largest |X|^2 of this run so far
  for (int block = 0; remaining > 0; ++block) {
    const int32_t b = std::min(remaining, kFspBlockSize);
    std::fill(st.spectrumRe, st.spectrumRe + kFspGridSize, 0.0);
    std::fill(st.spectrumIm, st.spectrumIm + kFspGridSize, 0.0);
    std::memcpy(st.spectrumRe + kFspBlockMargin, inI + s, sizeof(double) * b);
    if (inQ != nullptr) std::memcpy(st.spectrumIm + kFspBlockMargin, inQ + s, sizeof(double) * b);

    fspTransformInPlace(kFspGridSize, st.spectrumRe, st.spectrumIm);
    if (correction) fspMultiplyTable2048(st.spectrumRe, st.spectrumIm, st.correctionRe, st.correctionIm);
    if (filter != nullptr) fspMultiplyTable2048(st.spectrumRe, st.spectrumIm, filter->responseRe, filter->responseIm);
    if (search) NoteCarrier(st, carrierPeak);
    fspTransform(-kFspGridSize, st.spectrumRe, st.spectrumIm, st.outputRe, st.outputIm);
    remaining -= b;

    const bool first = c == 0;
    const int32_t addCount = first ? kFspBlockMargin : std::min(b + kFspBlockMargin, kFspBlockSize);
    const int32_t copyCount = first ? std::min(b + remaining, kFspBlockSize + kFspBlockMargin)
                                    : std::min(b + remaining - kFspBlockMargin, kFspBlockSize);
    if (P >= 1) {
      fspAccumulateStrided(st.outputRe, outI + c * P, P, addCount, copyCount, c);
      if (outQ != nullptr) fspAccumulateStrided(st.outputIm, outQ + c * P, P, addCount, copyCount, c);
      for (int32_t k = 1; k < P; ++k) {
        // Phase k carries the ramp k times: the signal advanced by k/P sample.
        fspMultiplyTable2048(st.spectrumRe, st.spectrumIm, st.shiftCos, st.shiftSin);
        fspTransform(-kFspGridSize, st.spectrumRe, st.spectrumIm, st.phaseRe, st.phaseIm);
        fspAccumulateStrided(st.phaseRe, outI + c * P + k, P, addCount, copyCount, c);
        if (outQ != nullptr) fspAccumulateStrided(st.phaseIm, outQ + c * P + k, P, addCount, copyCount, c);
      }
    }
    if (writeBack) {
      const int32_t hold = std::min(remaining, kFspBlockMargin);
      WriteBack(st.outputRe, st.tailRe, inI, first, c, addCount, copyCount, held, hold);
      if (inQ != nullptr) WriteBack(st.outputIm, st.tailIm, inQ, first, c, addCount, copyCount, held, hold);
      held = hold;
    }
    c = first ? kFspBlockMargin : c + kFspBlockSize;
    s += kFspBlockSize;

    if (blockHook != nullptr) blockHook(block);
    if (!fspCheckRunFlag(st)) return -1;
  }
  return 0;
}

int32_t fspOverlapProcessCore(const double* inI, const double* inQ, int32_t flags, int32_t phases, int32_t n,
                              double* outI, double* outQ) {
  FspConditioningState& st = fspConditioningState();
  const FspFilterState* filter = (flags & kFspApplyFilter) != 0 ? &st.filter : nullptr;
  flags &= kFspApplyCorrection | kFspWriteBack | kFspCarrierSearch;
  if ((flags & (kFspWriteBack | kFspCarrierSearch)) == 0 && phases <= 0) return 0;
  if (n <= 0) return 0;
  if (inI == nullptr || (phases >= 1 && outI == nullptr)) return -1;

  // The input arrays are written only with the write-back flag.
  st.runFlag.store(1, std::memory_order_release);
  st.runActive = true;
  const int32_t result = fspOverlapProcessBlocks(const_cast<double*>(inI), const_cast<double*>(inQ), flags, phases,
                                                 filter, n, outI, outQ);
  st.runActive = false;
  // An interrupt that came after the last block still counts.
  const bool interrupted = st.runFlag.exchange(0, std::memory_order_acq_rel) == 0;
  return result != 0 || interrupted ? -1 : 0;
}

int32_t fspOverlapProcessInPlace(double* i, double* q, int32_t flags, const FspFilterState* filter, int32_t n) {
  flags &= kFspApplyCorrection | kFspWriteBack | kFspCarrierSearch;
  return fspOverlapProcessBlocks(i, q, flags, 0, filter, n, nullptr, nullptr);
}

int32_t fspInterruptRun() {
  int expected = 1;
  return fspConditioningState().runFlag.compare_exchange_strong(expected, 0, std::memory_order_acq_rel) ? 0 : -1;
}

}  // namespace fsp
