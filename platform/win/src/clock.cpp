/*
 * Routes time reads and sleeps through one atomic, process-wide clock pointer, which starts at the
 * built-in monotonic clock and can be swapped while other threads run.
 */
#include "win/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "clock_source.h"

namespace win {
namespace {

// steady_clock reads CLOCK_MONOTONIC, so the kernel can wait for its times.
class SystemClock final : public Clock {
 public:
  uint64_t Milliseconds() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  void SleepMilliseconds(DWORD milliseconds) override {
    if (milliseconds == 0) {
      std::this_thread::yield();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

SystemClock systemClock;
std::atomic<Clock*> currentClock{&systemClock};

}  // namespace

namespace detail {

Clock& CurrentClock() { return *currentClock.load(); }

bool IsSystemClock(const Clock& clock) { return &clock == &systemClock; }

}  // namespace detail

// The pointer is stored, not owned, so a replacement must outlive its use by any thread.
void SetClock(Clock* clock) { currentClock.store(clock ? clock : &systemClock); }

// Keeps the low 32 bits, so the value wraps after about 49.7 days; unsigned differences stay right
// across one wrap.
DWORD timeGetTime() { return static_cast<DWORD>(currentClock.load()->Milliseconds()); }

void Sleep(DWORD milliseconds) { currentClock.load()->SleepMilliseconds(milliseconds); }

}  // namespace win
