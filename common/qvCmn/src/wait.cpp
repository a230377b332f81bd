#include "cmn/wait.h"

#include "win/clock.h"

namespace cmn {

void WaitMilliSecond(int32_t ms) {
  if (ms <= 0) return;
  int64_t start = win::timeGetTime();
  for (;;) {
    const int64_t now = win::timeGetTime();
    if (now < start) start = now;  // the 32-bit clock wrapped
    if (now - start > ms) return;
  }
}

}  // namespace cmn
