#pragma once

// The transform a block engine runs on: complex, in place on separate real
// and imaginary arrays of doubles; n > 0 the forward and n < 0 the inverse
// transform of |n| points. The engines need only that a forward transform
// followed by the inverse gives the block back (how the 1/N is split between
// the two is the caller's); a negative result is a failure.

#include <cstdint>

struct FspBlockTransform {
  int32_t (*run)(void* context, int32_t n, double* re, double* im);
  void* context;
};

// The same transform from input arrays into separate output arrays, giving
// the values `run` gives in place on a copy of the input (so an engine may
// use either; this one saves the copy).
struct FspBlockTransformInto {
  int32_t (*run)(void* context, int32_t n, const double* inRe, const double* inIm, double* outRe, double* outIm);
  void* context;
};

// The inverse transform in two steps, for an engine that transforms many
// bin-by-bin products of one spectrum: `order` writes an array of n points
// (a spectrum, or a table multiplied onto it) in the order `runOrdered`
// reads, and `runOrdered` transforms such an array in place (n < 0 the
// inverse). runOrdered(n, order(x)) gives the values run(n, x) gives, and
// as the order only moves bins, order(x) times order(t) bin by bin is
// order(x t). Negative results are failures.
struct FspBlockTransformSteps {
  int32_t (*order)(void* context, int32_t n, const double* inRe, const double* inIm, double* outRe, double* outIm);
  int32_t (*runOrdered)(void* context, int32_t n, double* re, double* im);
  void* context;
};

// The per-block check of an engine: called after every block with its
// number (from 0); false stops the run, which then returns -1. Null: none.
struct FspBlockCheck {
  bool (*afterBlock)(void* context, int32_t block);
  void* context;
};
