#pragma once

// Pieces the interpolators share: the status of a step that may fail to
// allocate, the one-point forms over a one-element query, and the table
// checks of the linear and nearest interpolators.

#include "sorrel/SorrelErrorCode.h"
#include "sorrel/SorrelException.h"

namespace Sorrel {

// Runs f, which returns a status; a SorrelException it throws (a vector that
// could not be had) becomes its code.
template <typename F>
SorrelErrorCodeTag StatusOf(F f) {
  try {
    return f();
  } catch (const SorrelException& e) {
    return static_cast<SorrelErrorCodeTag>(e.code);
  }
}

// yi := the vector form on the one-element query xi, held in in; out takes
// the vector result.
template <typename T, typename V, typename VectorForm>
SorrelErrorCodeTag InterpolateOnePoint(T& yi, T xi, V& in, V& out, VectorForm vectorForm) {
  return StatusOf([&] {
    in.Resize(1);
    in[0] = xi;
    SorrelErrorCodeTag status = vectorForm(out, in);
    if (status == SORREL_NO_ERROR && out.GetSize() == 1) yi = out[0];
    return status;
  });
}

// The checks of the interpolators that use the table directly: fewer than
// two points 8005, a y shorter than x 8037.
template <typename V>
SorrelErrorCodeTag CheckTable(V const& x, V const& y) {
  if (x.GetSize() < 2) return SORREL_INVALID_INPUT_PARAMETER;
  if (y.GetSize() < x.GetSize()) return SORREL_INTERPOLATION_LENGTH_MISMATCH;
  return SORREL_NO_ERROR;
}

// The first element of the view, or null for an empty vector.
template <typename V>
auto* DataOf(V const& v) {
  return v.GetSize() > 0 ? &const_cast<V&>(v)[0] : nullptr;
}

}  // namespace Sorrel
