#pragma once

// What the two polyphase resamplers share: one real block resampled after
// its first `history` samples, and complex blocks as two real ones.

#include "sorrel/SorrelException.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VectorData.h"

#include "ipp/ipps.h"

namespace Sorrel {

// Resamples in.GetSize() - 2 history - 2 samples from the time `history` on
// into out, which first gets `room` values and then takes the produced
// count. A block of 2 history + 2 samples or fewer gives an empty out; out
// and in being one vector throws SORREL_INVALID_INPUT_PARAMETER (the output
// is sized before the input is read). run(src, count, dst, time, produced)
// is the platform call.
template <typename Run>
void ResampleBlock(VecReal32& out, const VecReal32& in, int history, int room, Run run) {
  if (&out == &in) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  const int count = in.GetSize() - 2 * history - 2;
  if (count < 1 || room < 1) {
    out.Resize(0);
    return;
  }
  out.Resize(room);
  double time = history;
  int produced = 0;
  if (run(ConstData(in), count, Data(out), &time, &produced) != ippStsNoErr || produced > room)
    SORREL_THROW(SORREL_UNEXPECTED_SOFTWARE_ERROR);
  out.Resize(produced);
}

// The real and imaginary parts resampled apart by applyReal(out, in) and
// joined; the output has the length of the real part's.
template <typename ApplyReal>
void ResampleComplex(VecCplx32& out, const VecCplx32& in, VecReal32 (&parts)[4], ApplyReal applyReal) {
  in.GetReal(parts[0]);
  in.GetImag(parts[1]);
  applyReal(parts[2], parts[0]);
  applyReal(parts[3], parts[1]);
  const int n = parts[2].GetSize();
  out.Resize(n);
  for (int i = 0; i < n; ++i) out[i] = {parts[2][i], i < parts[3].GetSize() ? parts[3][i] : 0.0f};
}

// Turns a refused platform initialisation into the library's exception.
inline void CheckInit(IppStatus status) {
  if (status == ippStsMemAllocErr) SORREL_THROW(SORREL_MEMORY_ALLOCATION_ERROR);
  if (status != ippStsNoErr) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
}

}  // namespace Sorrel
