/*
 * Lets one holder of a named mutex run at a time: Acquire tries the mutex without waiting and
 * returns an owner object, or null when another holder has it, and the destructor gives it up.
 */
#include "shell/single_instance.h"

#include <cstdio>

#include "win/named_objects.h"

namespace tavik {

std::unique_ptr<SingleInstance> SingleInstance::Acquire(const std::string& name) {
  std::unique_ptr<win::NamedMutex> mutex = win::NamedMutex::Create(name);
  if (!mutex) {
    std::fprintf(stderr, "The program mutex cannot be made (%s); running without it.\n",
                 win::LastObjectError().c_str());
    // A failed creation still yields an object, with a null mutex_, so only a null result means
    // refusal.
    return std::unique_ptr<SingleInstance>(new SingleInstance(nullptr));
  }
  // Free, or left by a program that died: ours. Held: another program runs.
  const win::DWORD taken = mutex->Wait(0);
  if (taken != win::WAIT_OBJECT_0 && taken != win::WAIT_ABANDONED) return nullptr;
  return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(mutex)));
}

SingleInstance::~SingleInstance() {
  if (mutex_) mutex_->Release();
}

}  // namespace tavik
