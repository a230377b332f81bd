#pragma once

// Elapsed time on the 32-bit millisecond tick count of the multimedia timer.

#include <cstdint>

namespace tavik {

// Milliseconds from a stored tick count to now. A stored time that lies in
// the future (the counter wrapped since it was taken) is first lowered to
// now, so a wrap delays a wait instead of ending it at once.
inline uint32_t TicksSince(uint32_t& stored, uint32_t now) {
  if (now < stored) stored = now;
  return now - stored;
}

}  // namespace tavik
