#pragma once

// Four doubles in one register and the few operations the radix-2 pieces
// and the overlap-add group accumulation need on them, in GCC's vector
// extension, for code compiled for AVX (AVX2 for the radix-2 pieces) and
// chosen at run time (cpu/features.h): without AVX the compiler takes such
// vectors apart through memory. Every arithmetic operation works on each lane
// alone, so a lane computes exactly what scalar code computes.

#include <cstdint>

namespace fsp::radix2 {

typedef double Quad __attribute__((vector_size(32)));
typedef long long QuadMask __attribute__((vector_size(32)));

[[gnu::always_inline]] inline void LoadQuad(Quad& v, const double* p) { __builtin_memcpy(&v, p, sizeof v); }

[[gnu::always_inline]] inline void StoreQuad(double* p, const Quad& v) { __builtin_memcpy(p, &v, sizeof v); }

// Rows r0..r3 of a 4 x 4 matrix become its columns (shuffles in the form
// clang takes too: its fuzz builds compile the WLAN receiver with this).
[[gnu::always_inline]] inline void Transpose(Quad& r0, Quad& r1, Quad& r2, Quad& r3) {
  const Quad t0 = __builtin_shufflevector(r0, r1, 0, 4, 2, 6);
  const Quad t1 = __builtin_shufflevector(r0, r1, 1, 5, 3, 7);
  const Quad t2 = __builtin_shufflevector(r2, r3, 0, 4, 2, 6);
  const Quad t3 = __builtin_shufflevector(r2, r3, 1, 5, 3, 7);
  r0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  r1 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  r2 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  r3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

}  // namespace fsp::radix2
