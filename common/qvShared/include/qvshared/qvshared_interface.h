#pragma once

// The exports of qvShared.so: sixteen numbered channels (bid 0 to 15) that
// hand blocks of bytes between processes. Every function gives 0 on success
// and a negative result when it fails (tavik/c_interface.h for the rows).

#include <cstdint>

#include "tavik/c_interface.h"

#define QVSHARED_INTERFACE(X)                                                                     \
  X(int32_t, ReadSharedData, (int32_t bid, int32_t size, void* buf), (bid, size, buf), ())        \
  X(int32_t, SetSharedBreak, (int32_t bid), (bid), ())                                            \
  X(int32_t, ResetSharedBreak, (int32_t bid), (bid), ())                                          \
  X(int32_t, WaitSharedData, (int32_t bid), (bid), ())                                            \
  X(int32_t, WaitSharedDataTimeout, (int32_t bid, int32_t msTimeout), (bid, msTimeout), ())       \
  X(int32_t, WriteSharedData, (int32_t bid, int32_t size, const void* buf), (bid, size, buf), ()) \
  X(int32_t, GetSharedMem, (int32_t bid, int32_t size), (bid, size), ())                          \
  X(int32_t, FreeSharedMem, (int32_t bid), (bid), ())

namespace qvshared {
TAVIK_C_INTERFACE(QVSHARED_INTERFACE)
}  // namespace qvshared
