#include "win/mutex.h"

#include <pthread.h>

#include <cerrno>

#include "deadline.h"
#include "shared_segment.h"

namespace win {

using detail::SegmentKind;
using detail::SharedSegment;

namespace {

pthread_mutex_t* MutexOf(const std::unique_ptr<SharedSegment>& segment) {
  return static_cast<pthread_mutex_t*>(segment->Payload());
}

DWORD ResultOfLock(pthread_mutex_t* mutex, int rc) {
  switch (rc) {
    case 0:
      return WAIT_OBJECT_0;
    case EOWNERDEAD:
      pthread_mutex_consistent(mutex);
      return WAIT_ABANDONED;
    case EBUSY:
    case ETIMEDOUT:
      return WAIT_TIMEOUT;
    default:
      return WAIT_FAILED;
  }
}

}  // namespace

NamedMutex::NamedMutex(std::unique_ptr<SharedSegment> segment) : segment_(std::move(segment)) {}

NamedMutex::~NamedMutex() {
  // A lock left in memory that is about to be unmapped would corrupt the
  // thread's list of robust locks.
  pthread_mutex_t* mutex = MutexOf(segment_);
  for (int i = 0; i < (1 << 20) && pthread_mutex_unlock(mutex) == 0; ++i) {
  }
}

std::unique_ptr<NamedMutex> NamedMutex::Create(const std::string& name, bool initialOwner,
                                               bool* existed) {
  auto initialize = [initialOwner](void* payload) {
    auto* mutex = static_cast<pthread_mutex_t*>(payload);
    detail::InitRobustMutex(mutex, true);
    if (initialOwner) pthread_mutex_lock(mutex);
  };
  // A new mutex that loses the race for the name is thrown away: its hold
  // must not stay on the thread's list of robust locks.
  auto discard = [initialOwner](void* payload) {
    if (initialOwner) pthread_mutex_unlock(static_cast<pthread_mutex_t*>(payload));
  };
  auto segment = SharedSegment::Open(
      {name, SegmentKind::Mutex, sizeof(pthread_mutex_t), true, initialize, discard}, existed);
  if (!segment) return nullptr;
  return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(segment)));
}

std::unique_ptr<NamedMutex> NamedMutex::Open(const std::string& name) {
  auto segment = detail::OpenExistingSegment(name, SegmentKind::Mutex, sizeof(pthread_mutex_t));
  if (!segment) return nullptr;
  return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(segment)));
}

DWORD NamedMutex::Wait(DWORD timeoutMs) {
  pthread_mutex_t* mutex = MutexOf(segment_);
  if (timeoutMs == INFINITE) return ResultOfLock(mutex, pthread_mutex_lock(mutex));
  if (timeoutMs == 0) return ResultOfLock(mutex, pthread_mutex_trylock(mutex));
  detail::Deadline deadline = detail::Deadline::After(timeoutMs);
  if (deadline.KernelTimed()) {
    timespec at = deadline.MonotonicTime();
    return ResultOfLock(mutex, pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &at));
  }
  // A stand-in clock: try, and let its time pass between tries.
  while (true) {
    int rc = pthread_mutex_trylock(mutex);
    if (rc != EBUSY || deadline.Passed()) return ResultOfLock(mutex, rc);
    deadline.PassSlice();
  }
}

bool NamedMutex::Release() { return pthread_mutex_unlock(MutexOf(segment_)) == 0; }

}  // namespace win
