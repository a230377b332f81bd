#pragma once

#include <cstdint>

namespace win {

// The integer types of the Windows interfaces this layer stands in for.
using DWORD = uint32_t;
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;

// Results of the waits on named objects and processes.
inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
inline constexpr DWORD WAIT_ABANDONED = 0x00000080;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// A time-out that never runs out.
inline constexpr DWORD INFINITE = 0xFFFFFFFF;

}  // namespace win
