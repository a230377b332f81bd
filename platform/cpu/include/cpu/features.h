#pragma once

// Whether the processor has the register sets that code built for them
// (target attributes) needs, for the choice between such code and the
// x86-64 baseline. Each feature is asked once; the processor's features are
// read first, in case a static initialiser asks before the runtime has read
// them.

namespace cpu {

// AVX: eight floats or four doubles in one register.
inline bool HasAvx() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
  }();
  return has;
}

// AVX2: AVX with integer lanes and full-width shuffles.
inline bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

}  // namespace cpu
