// Single-rate FIR filtering with a persistent delay line.

#include "ipp/ipps.h"
#include "ipp/lanes.h"

#include <algorithm>
#include <new>
#include <vector>

// The taps and a history buffer: history holds the last tapsLen - 1 inputs,
// oldest first, followed by room for the next block, so that every output is
// one dot product over contiguous memory.
struct IppsFIRState_32f {
  std::vector<Ipp32f> taps;     // reversed: taps[k] weighs x[n - (len - 1) + k]
  std::vector<Ipp32f> history;  // len - 1 past inputs, oldest first
  std::vector<Ipp32f> work;     // history followed by the current chunk
};

namespace {

constexpr int kChunk = 4096;

// Runs the filter over up to kChunk inputs. src and dst may be the same array.
void FilterChunk(IppsFIRState_32f& s, const Ipp32f* src, Ipp32f* dst, int n) {
  const int len = static_cast<int>(s.taps.size());
  const int past = len - 1;
  Ipp32f* w = s.work.data();
  std::copy(s.history.begin(), s.history.end(), w);
  std::copy(src, src + n, w + past);
  // Each output sums its taps in ascending order from zero; blocks of
  // neighbouring outputs in lanes (four sums in flight, in the widest lanes
  // the processor has), the rest one at a time. dst never overlaps the
  // state's own buffers.
  const Ipp32f* h = s.taps.data();
  int i = ipp_lanes::RunOfBlocks<1>(h, len, w, dst, n);
  for (; i < n; ++i) {
    Ipp32f sum = 0.0f;
    for (int k = 0; k < len; ++k) sum += h[k] * w[i + k];
    dst[i] = sum;
  }
  std::copy(w + n, w + n + past, s.history.begin());
}

}  // namespace

IppStatus ippsFIRInitAlloc_32f(IppsFIRState_32f** ppState, const Ipp32f* pTaps, int tapsLen, const Ipp32f* pDlyLine) {
  if (ppState == nullptr || pTaps == nullptr) return ippStsNullPtrErr;
  if (tapsLen < 1) return ippStsSizeErr;
  auto* s = new (std::nothrow) IppsFIRState_32f;
  if (s == nullptr) return ippStsMemAllocErr;
  try {
    s->taps.assign(pTaps, pTaps + tapsLen);
    std::reverse(s->taps.begin(), s->taps.end());
    s->history.assign(static_cast<std::size_t>(tapsLen - 1), 0.0f);
    s->work.assign(static_cast<std::size_t>(tapsLen - 1 + kChunk), 0.0f);
  } catch (const std::bad_alloc&) {
    delete s;
    return ippStsMemAllocErr;
  }
  *ppState = s;
  if (pDlyLine != nullptr) ippsFIRSetDlyLine_32f(s, pDlyLine);
  return ippStsNoErr;
}

IppStatus ippsFIRFree_32f(IppsFIRState_32f* pState) {
  if (pState == nullptr) return ippStsNullPtrErr;
  delete pState;
  return ippStsNoErr;
}

IppStatus ippsFIR_32f(const Ipp32f* pSrc, Ipp32f* pDst, int numIters, IppsFIRState_32f* pState) {
  if (pSrc == nullptr || pDst == nullptr || pState == nullptr) return ippStsNullPtrErr;
  if (numIters < 1) return ippStsSizeErr;
  for (int done = 0; done < numIters; done += kChunk)
    FilterChunk(*pState, pSrc + done, pDst + done, std::min(kChunk, numIters - done));
  return ippStsNoErr;
}

IppStatus ippsFIR_32f_I(Ipp32f* pSrcDst, int numIters, IppsFIRState_32f* pState) {
  return ippsFIR_32f(pSrcDst, pSrcDst, numIters, pState);
}

IppStatus ippsFIRGetDlyLine_32f(const IppsFIRState_32f* pState, Ipp32f* pDlyLine) {
  if (pState == nullptr || pDlyLine == nullptr) return ippStsNullPtrErr;
  const int past = static_cast<int>(pState->history.size());
  for (int k = 0; k < past; ++k) pDlyLine[k] = pState->history[past - 1 - k];
  pDlyLine[past] = 0.0f;
  return ippStsNoErr;
}

IppStatus ippsFIRSetDlyLine_32f(IppsFIRState_32f* pState, const Ipp32f* pDlyLine) {
  if (pState == nullptr || pDlyLine == nullptr) return ippStsNullPtrErr;
  const int past = static_cast<int>(pState->history.size());
  for (int k = 0; k < past; ++k) pState->history[past - 1 - k] = pDlyLine[k];
  return ippStsNoErr;
}
