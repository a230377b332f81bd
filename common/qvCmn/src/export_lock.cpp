// The system-wide mutex "Tavik" that Lock and Unlock take and give, created
// (not owned) when the library is loaded and closed when it is unloaded.

#include <memory>

#include "export_support.h"
#include "win/mutex.h"

namespace {

// A plain pointer, not a static object: its life is exactly the load and the
// unload below, with no destructor of its own running in between.
win::NamedMutex* tavikMutex = nullptr;

__attribute__((constructor)) void openTavikMutex() {
  cmn::Guarded([] { tavikMutex = win::NamedMutex::Create("Tavik", false).release(); });
}

__attribute__((destructor)) void closeTavikMutex() {
  cmn::Guarded([] {
    delete tavikMutex;
    tavikMutex = nullptr;
  });
}

}  // namespace

QVCMN_API void Unlock() {
  cmn::Guarded([] {
    if (tavikMutex) tavikMutex->Release();
  });
}

QVCMN_API uint32_t Lock(uint32_t dwMilliseconds) {
  return cmn::Guarded(win::WAIT_FAILED, [&] {
    return tavikMutex ? tavikMutex->Wait(dwMilliseconds) : win::WAIT_FAILED;
  });
}
