#pragma once

// Pieces the interpolators share: the status of a step that may fail to
// allocate, the one-point forms over a one-element query, and the table
// checks of the linear and nearest interpolators.

#include "InPlace.h"
#include "sorrel/SorrelErrorCode.h"
#include "sorrel/SorrelException.h"
#include "sorrel/VecReal64.h"

#include <initializer_list>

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

// Sizes yi to the query and runs body(x, y) on a table that stays as it was
// given: x and y are copied first when yi is one of them, and a yi that is
// the query is settled so that each query point is read before its result
// is written in its place.
template <typename V, typename Body>
SorrelErrorCodeTag WithStableTable(V& yi, V const& x, V const& y, V const& xi, Body body) {
  StableSource<V> xs(yi, x), ys(yi, y);
  SettleIfSame(yi, xi);
  yi.Resize(xi.GetSize());
  return body(xs.get(), ys.get());
}

// The example table of the self tests, x = 1, 3, 5, 9, 14, 15 and
// y = 0, 1, -1, 4, 10, 0, with the given query points.
struct ExampleTable {
  VecReal64 x{6}, y{6}, xi;
  explicit ExampleTable(std::initializer_list<double> queries) : xi(static_cast<int>(queries.size())) {
    const double xs[] = {1, 3, 5, 9, 14, 15}, ys[] = {0, 1, -1, 4, 10, 0};
    for (int k = 0; k < 6; ++k) x[k] = xs[k], y[k] = ys[k];
    int i = 0;
    for (double q : queries) xi[i++] = q;
  }
};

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
