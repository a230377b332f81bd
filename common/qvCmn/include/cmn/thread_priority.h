#pragma once

#include <cstdint>

namespace cmn {

// Gives the calling thread the scheduling weight of a Windows thread priority
// (-15 idle, -2 lowest, -1 below normal, 0 normal, 1 above normal, 2 highest,
// 15 time critical) as its nice value. Other values, and a change the system
// refuses, change nothing; false then.
bool SetCurrentThreadPriority(int32_t priority);

}  // namespace cmn
