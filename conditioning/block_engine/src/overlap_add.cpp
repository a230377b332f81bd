// The overlap-add block engine.

#include "conditioning/overlap_add.h"

#include <algorithm>
#include <cstring>

#include "conditioning/radix2_vectors.h"
#include "conditioning/spectrum_ops.h"
#include "cpu/features.h"

using fsp::fspMultiplyBins;
using fsp::radix2::LoadQuad;
using fsp::radix2::Quad;
using fsp::radix2::StoreQuad;
using fsp::radix2::Transpose;

namespace {

// The write-back of one block's phase-0 frame into the input array. `c` is
// the record position of frame index 0 (later blocks) and `margin` the M of
// the setup; results on input the next block has not read yet (the last
// `hold` of them) go to the tail, and the previous block's tail (`held`
// values) goes back to this block's input place, which its frame has read.
void WriteBack(const double* output, double* tail, double* in, bool first, int32_t c, int32_t margin,
               int32_t addCount, int32_t copyCount, int32_t held, int32_t hold) {
  const int32_t write = std::max(copyCount - hold, 0);
  if (first) {
    std::memcpy(in, output + margin, sizeof(double) * write);
    std::memcpy(tail, output + margin + write, sizeof(double) * hold);
    return;
  }
  std::memcpy(in + c + margin, tail, sizeof(double) * held);
  for (int32_t i = 0; i < addCount; ++i) in[c + i] += output[i];
  std::memcpy(in + c + addCount, output + addCount, sizeof(double) * write);
  std::memcpy(tail, output + addCount + write, sizeof(double) * hold);
}

// The inverse transform of a block spectrum into separate arrays, the
// spectrum kept for the next phase.
bool InverseInto(const FspOverlapAddSetup& setup, int32_t G, const double* re, const double* im, double* outRe,
                 double* outIm) {
  const FspBlockTransformInto& into = setup.transformInto;
  if (into.run != nullptr) return into.run(into.context, -G, re, im, outRe, outIm) >= 0;
  std::memcpy(outRe, re, sizeof(double) * G);
  std::memcpy(outIm, im, sizeof(double) * G);
  return setup.transform.run(setup.transform.context, -G, outRe, outIm) >= 0;
}

// The next phase's spectrum: spectrum times ramp bin by bin, kept for the
// phase after it and copied into the phase arrays in the same pass. The
// product is fspMultiplyBins's, term for term. The six arrays are apart
// (restrict lets the loop vectorise without overlap checks).
void MultiplyAndKeep(int32_t G, double* __restrict re, double* __restrict im, const double* __restrict rampRe,
                     const double* __restrict rampIm, double* __restrict outRe, double* __restrict outIm) {
  for (int32_t k = 0; k < G; ++k) {
    const double r = re[k], i = im[k];
    const double productRe = rampRe[k] * r - rampIm[k] * i;
    const double productIm = rampIm[k] * r + rampRe[k] * i;
    re[k] = outRe[k] = productRe;
    im[k] = outIm[k] = productIm;
  }
}

}  // namespace

namespace {

// The frames src[0 .. count-1] onto dst + j (kCount > 0: count is kCount).
// The inner loop over the frames writes the values of one time together.
template <int32_t kCount>
void AccumulateFrames(const double* const* src, int32_t count, double* dst, int32_t stride, int32_t addCount,
                      int32_t copyCount, bool skipLead) {
  const int32_t m = kCount > 0 ? kCount : count;
  const int32_t add = std::max(addCount, 0);
  int64_t at = 0;
  // Unrolled: a strided store keeps the loop from being vectorised, and its
  // counting is most of the work of an element.
  if (!skipLead) {
#pragma GCC unroll 4
    for (int32_t i = 0; i < add; ++i, at += stride) {
      for (int32_t j = 0; j < m; ++j) dst[at + j] += src[j][i];
    }
  }
#pragma GCC unroll 4
  for (int32_t i = 0; i < copyCount; ++i, at += stride) {
    for (int32_t j = 0; j < m; ++j) dst[at + j] = src[j][add + i];
  }
}

}  // namespace

void fspOverlapAccumulate(const double* src, double* dst, int32_t stride, int32_t addCount, int32_t copyCount,
                          bool skipLead) {
  AccumulateFrames<1>(&src, 1, dst, stride, addCount, copyCount, skipLead);
}

namespace {

// Values from .. from + count - 1 of the 8 frames src[j] onto (kAdd) or
// into dst[i stride + j], i = 0 .. count - 1: four times of four frames at
// a time, read along the frames and transposed. dst + src, the scalar sum's
// operand order.
template <bool kAdd>
__attribute__((target("avx"))) void EightFramesAvx(const double* const* src, int32_t from, int32_t count,
                                                   double* dst, int64_t stride) {
  const double* s[kFspFrameGroup];
  for (int32_t j = 0; j < kFspFrameGroup; ++j) s[j] = src[j] + from;
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    for (int32_t h = 0; h < kFspFrameGroup; h += 4) {
      Quad r0, r1, r2, r3;
      LoadQuad(r0, s[h] + i);
      LoadQuad(r1, s[h + 1] + i);
      LoadQuad(r2, s[h + 2] + i);
      LoadQuad(r3, s[h + 3] + i);
      Transpose(r0, r1, r2, r3);
      double* d = dst + i * stride + h;
      if (kAdd) {
        Quad d0, d1, d2, d3;
        LoadQuad(d0, d);
        LoadQuad(d1, d + stride);
        LoadQuad(d2, d + 2 * stride);
        LoadQuad(d3, d + 3 * stride);
        r0 = d0 + r0;
        r1 = d1 + r1;
        r2 = d2 + r2;
        r3 = d3 + r3;
      }
      StoreQuad(d, r0);
      StoreQuad(d + stride, r1);
      StoreQuad(d + 2 * stride, r2);
      StoreQuad(d + 3 * stride, r3);
    }
  }
  for (; i < count; ++i) {
    for (int32_t j = 0; j < kFspFrameGroup; ++j) {
      if (kAdd)
        dst[i * stride + j] += s[j][i];
      else
        dst[i * stride + j] = s[j][i];
    }
  }
}

}  // namespace

void fspOverlapAccumulateGroup(const double* const* src, int32_t count, double* dst, int32_t stride,
                               int32_t addCount, int32_t copyCount, bool skipLead) {
  if (count == kFspFrameGroup && cpu::HasAvx()) {
    const int32_t add = std::max(addCount, 0);
    if (!skipLead) EightFramesAvx<true>(src, 0, add, dst, stride);
    EightFramesAvx<false>(src, add, copyCount, dst + (skipLead ? 0 : int64_t(add) * stride), stride);
  } else if (count == kFspFrameGroup) {
    AccumulateFrames<kFspFrameGroup>(src, count, dst, stride, addCount, copyCount, skipLead);
  } else if (count > 0) {
    AccumulateFrames<0>(src, count, dst, stride, addCount, copyCount, skipLead);
  }
}

int32_t fspOverlapAdd(const FspOverlapAddSetup& setup, double* inI, double* inQ, int32_t n, double* outI,
                      double* outQ) {
  const int32_t G = setup.grid, M = setup.margin, B = G - 2 * M, P = setup.phases;
  const FspOverlapAddWork& w = setup.work;
  const FspBlockTransform& fft = setup.transform;
  const FspBlockTransformSteps& steps = setup.transformSteps;
  const bool ordered = P > 1 && steps.order != nullptr && steps.runOrdered != nullptr && w.orderedRe != nullptr &&
                       w.orderedIm != nullptr && w.rampOrderedRe != nullptr && w.rampOrderedIm != nullptr;
  if (ordered && n > 0 &&
      steps.order(steps.context, G, setup.rampCos, setup.rampSin, w.rampOrderedRe, w.rampOrderedIm) < 0)
    return -1;
  // Only the wanted phases are transformed back when the frames alone are
  // made (no outputs, no write-back); the ramp is applied up to the last of
  // them, beyond which no phase is read.
  const bool framesOnly = outI == nullptr && !setup.writeBack && setup.phaseWanted != nullptr;
  const auto wanted = [&](int32_t k) { return !framesOnly || setup.phaseWanted[k]; };
  int32_t lastPhase = P - 1;
  while (framesOnly && lastPhase > 0 && !wanted(lastPhase)) --lastPhase;
  // Without outputs and write-back, the frames may go straight into the
  // caller's arrays (a wanted phase's only): where phase k is transformed
  // back into, the work arrays given otherwise.
  const bool direct = outI == nullptr && !setup.writeBack && setup.frameRe != nullptr && setup.frameIm != nullptr;
  const auto frameRe = [&](int32_t k, double* work) { return direct && wanted(k) ? setup.frameRe[k] : work; };
  const auto frameIm = [&](int32_t k, double* work) { return direct && wanted(k) ? setup.frameIm[k] : work; };
  // With the group arrays, phases 1 .. P-1 are transformed back into
  // them and added onto the outputs a group at a time (phase 0 from the
  // phase-0 output).
  const bool grouped = outI != nullptr && P > 1 && w.groupRe != nullptr && w.groupIm != nullptr;
  const auto groupSlot = [&](double* group, int32_t k) { return group + size_t(k % kFspFrameGroup) * size_t(G); };
  const double* groupFrameRe[kFspFrameGroup];
  const double* groupFrameIm[kFspFrameGroup];
  double* const zeroRe = frameRe(0, w.outputRe);
  double* const zeroIm = frameIm(0, w.outputIm);
  int32_t c = 0, s = 0, remaining = n, held = 0;
  for (int32_t block = 0; remaining > 0; ++block) {
    const int32_t b = std::min(remaining, B);
    // The frame: M zeros, the block, zeros to G.
    std::fill(w.spectrumRe, w.spectrumRe + M, 0.0);
    std::memcpy(w.spectrumRe + M, inI + s, sizeof(double) * b);
    std::fill(w.spectrumRe + M + b, w.spectrumRe + G, 0.0);
    std::fill(w.spectrumIm, w.spectrumIm + M, 0.0);
    if (inQ != nullptr) {
      std::memcpy(w.spectrumIm + M, inQ + s, sizeof(double) * b);
      std::fill(w.spectrumIm + M + b, w.spectrumIm + G, 0.0);
    } else {
      std::fill(w.spectrumIm + M, w.spectrumIm + G, 0.0);
    }

    if (fft.run(fft.context, G, w.spectrumRe, w.spectrumIm) < 0) return -1;
    for (int t = 0; t < 2; ++t) {
      if (setup.tableRe[t] != nullptr)
        fspMultiplyBins(G, w.spectrumRe, w.spectrumIm, w.spectrumRe, w.spectrumIm, setup.tableRe[t], setup.tableIm[t]);
    }
    if (setup.spectrumHook != nullptr) setup.spectrumHook(setup.spectrumContext, w.spectrumRe, w.spectrumIm);
    if (wanted(0) && !InverseInto(setup, G, w.spectrumRe, w.spectrumIm, zeroRe, zeroIm)) return -1;
    remaining -= b;

    // The frame spans the record times s - M .. s + b + M - 1. The first
    // block skips the M values before time 0; later ones add their first 2M
    // values onto the previous frame's end. Nothing beyond the record end.
    const bool first = block == 0;
    const int32_t toEnd = b + remaining;  // record samples from this block's start on
    const int32_t addCount = first ? M : std::min(toEnd + M, 2 * M);
    const int32_t copyCount = first ? std::min(toEnd, G - M) : std::min(toEnd + M - addCount, B);
    if (P >= 1) {
      const int64_t at = int64_t(c) * P;
      // Phase k's frame added onto the outputs.
      const auto take = [&](int32_t k, const double* re, const double* im) {
        if (outI == nullptr) return;
        if (grouped) {
          const int32_t slot = k % kFspFrameGroup;
          groupFrameRe[slot] = re;
          groupFrameIm[slot] = im;
          if (slot != kFspFrameGroup - 1 && k != P - 1) return;
          const int32_t k0 = k - slot;
          fspOverlapAccumulateGroup(groupFrameRe, slot + 1, outI + at + k0, P, addCount, copyCount, first);
          if (outQ != nullptr)
            fspOverlapAccumulateGroup(groupFrameIm, slot + 1, outQ + at + k0, P, addCount, copyCount, first);
          return;
        }
        fspOverlapAccumulate(re, outI + at + k, P, addCount, copyCount, first);
        if (outQ != nullptr) fspOverlapAccumulate(im, outQ + at + k, P, addCount, copyCount, first);
      };
      if (wanted(0)) take(0, zeroRe, zeroIm);
      if (ordered && steps.order(steps.context, G, w.spectrumRe, w.spectrumIm, w.orderedRe, w.orderedIm) < 0)
        return -1;
      for (int32_t k = 1; k <= lastPhase; ++k) {
        // Phase k carries the ramp k times: the signal advanced by k/P sample.
        double* const re = grouped ? groupSlot(w.groupRe, k) : frameRe(k, w.phaseRe);
        double* const im = grouped ? groupSlot(w.groupIm, k) : frameIm(k, w.phaseIm);
        if (ordered) {
          MultiplyAndKeep(G, w.orderedRe, w.orderedIm, w.rampOrderedRe, w.rampOrderedIm, re, im);
          if (!wanted(k)) continue;
          if (steps.runOrdered(steps.context, -G, re, im) < 0) return -1;
        } else {
          fspMultiplyBins(G, w.spectrumRe, w.spectrumIm, w.spectrumRe, w.spectrumIm, setup.rampCos, setup.rampSin);
          if (!wanted(k)) continue;
          if (!InverseInto(setup, G, w.spectrumRe, w.spectrumIm, re, im)) return -1;
        }
        take(k, re, im);
      }
    }
    if (setup.writeBack) {
      const int32_t hold = std::min(remaining, M);
      WriteBack(w.outputRe, w.tailRe, inI, first, c, M, addCount, copyCount, held, hold);
      if (inQ != nullptr) WriteBack(w.outputIm, w.tailIm, inQ, first, c, M, addCount, copyCount, held, hold);
      held = hold;
    }
    s += b;
    c = s - M;
    if (setup.check.afterBlock != nullptr && !setup.check.afterBlock(setup.check.context, block)) return -1;
  }
  return 0;
}
