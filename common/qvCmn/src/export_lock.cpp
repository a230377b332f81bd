// The system-wide mutex "Tavik" that Lock and Unlock take and give, created
// (not owned) when the library is loaded and closed when it is unloaded.

#include <memory>

#include "qvcmn_exports.h"
#include "win/mutex.h"

namespace {

// A plain pointer, not a static object: its life is exactly the load and the
// unload below, with no destructor of its own running in between.
win::NamedMutex* tavikMutex = nullptr;

__attribute__((constructor)) void openTavikMutex() {
  tavik::Guarded([] { tavikMutex = win::NamedMutex::Create("Tavik", false).release(); });
}

__attribute__((destructor)) void closeTavikMutex() {
  tavik::Guarded([] {
    delete tavikMutex;
    tavikMutex = nullptr;
  });
}

}  // namespace

TAVIK_C_EXPORT void Unlock() {
  tavik::Guarded([] {
    if (tavikMutex) tavikMutex->Release();
  });
}

TAVIK_C_EXPORT uint32_t Lock(uint32_t dwMilliseconds) {
  return tavik::Guarded(win::WAIT_FAILED, [&] {
    return tavikMutex ? tavikMutex->Wait(dwMilliseconds) : win::WAIT_FAILED;
  });
}
