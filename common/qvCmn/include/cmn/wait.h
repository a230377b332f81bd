#pragma once

#include <cstdint>

namespace cmn {

// Busy-waits until more than ms milliseconds of the millisecond clock
// (win::timeGetTime) have passed, without sleeping: it holds one processor
// for the whole time. Returns at once for ms <= 0.
void WaitMilliSecond(int32_t ms);

}  // namespace cmn
