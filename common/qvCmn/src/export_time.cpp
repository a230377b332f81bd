// Millisecond clock, waits, local date and time, thread priority.

#include <cstdint>

#include "cmn/local_time.h"
#include "cmn/thread_priority.h"
#include "cmn/wait.h"
#include "qvcmn_exports.h"
#include "win/clock.h"

namespace {

using Field = int32_t cmn::LocalDateTime::*;

// Three fields of the local time now into the caller's variables.
void putNow(int32_t* a, int32_t* b, int32_t* c, Field fa, Field fb, Field fc) {
  tavik::Guarded([&] {
    const cmn::LocalDateTime now = cmn::LocalNow();
    if (a) *a = now.*fa;
    if (b) *b = now.*fb;
    if (c) *c = now.*fc;
  });
}

}  // namespace

TAVIK_C_EXPORT void SetCurrentThreadPriority(int32_t nPriority) {
  // Outside the control-word guard, as it always ran: it leaves the caller's
  // pending floating-point flags alone.
  try {
    cmn::SetCurrentThreadPriority(nPriority);
  } catch (...) {
  }
}

TAVIK_C_EXPORT int32_t SetTime(int32_t hour, int32_t minute, int32_t second) {
  return tavik::Guarded(0, [&] { return cmn::SetLocalTime(hour, minute, second) ? 1 : 0; });
}

TAVIK_C_EXPORT void GetTime(int32_t* hour, int32_t* minute, int32_t* second) {
  putNow(hour, minute, second, &cmn::LocalDateTime::hour, &cmn::LocalDateTime::minute,
         &cmn::LocalDateTime::second);
}

TAVIK_C_EXPORT int32_t SetDate(int32_t year, int32_t month, int32_t day) {
  return tavik::Guarded(0, [&] { return cmn::SetLocalDate(year, month, day) ? 1 : 0; });
}

TAVIK_C_EXPORT void GetDate(int32_t* year, int32_t* month, int32_t* day) {
  putNow(year, month, day, &cmn::LocalDateTime::year, &cmn::LocalDateTime::month,
         &cmn::LocalDateTime::day);
}

TAVIK_C_EXPORT void Sleep(int32_t MilliSecond) {
  tavik::Guarded([&] {
    if (MilliSecond >= 0) win::Sleep(win::DWORD(MilliSecond));
  });
}

TAVIK_C_EXPORT void WaitMilliSecond(int32_t MilliSecond) {
  tavik::Guarded([&] { cmn::WaitMilliSecond(MilliSecond); });
}

TAVIK_C_EXPORT int32_t timeGetTime() {
  return tavik::Guarded(0, [] { return int32_t(win::timeGetTime()); });
}
