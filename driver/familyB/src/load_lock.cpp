#include "familyb/load_lock.h"

namespace driver::familyb {

LoadLock::LoadLock() : mutex_(win::NamedMutex::Create(kName)) {
  if (!mutex_) return;
  // A holder that ended without releasing it leaves the mutex to the next.
  const win::DWORD result = mutex_->Wait(kLimitMs);
  held_ = result == win::WAIT_OBJECT_0 || result == win::WAIT_ABANDONED;
}

LoadLock::~LoadLock() {
  if (held_) mutex_->Release();
}

bool WithLoadLock(const std::function<void()>& body) {
  LoadLock lock;
  if (!lock.Held()) return false;
  body();
  return true;
}

}  // namespace driver::familyb
