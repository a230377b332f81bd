// The eight exported functions of the channel library. Each one brackets its
// work with the floating-point guard and lets no exception out.

#include <cstdint>

#include "channels.h"
#include "tavik/fpu_control.h"

#define QVSHARED_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Set up at load, released at unload, both inside the guard.
struct LoadedLibrary {
  LoadedLibrary() {
    tavik::FpuGuard guard;
    try {
      channels = std::make_unique<qvshared::Channels>();
    } catch (...) {
      channels.reset();
    }
  }
  ~LoadedLibrary() {
    tavik::FpuGuard guard;
    channels.reset();
  }
  std::unique_ptr<qvshared::Channels> channels;
};

LoadedLibrary library;

template <typename Call>
int32_t Guarded(Call call) {
  tavik::FpuGuard guard;
  if (!library.channels) return qvshared::kFailed;
  try {
    return call(*library.channels);
  } catch (...) {
    return qvshared::kFailed;
  }
}

}  // namespace

QVSHARED_EXPORT int32_t ReadSharedData(int32_t bid, int32_t size, void* buf) {
  return Guarded([&](qvshared::Channels& c) { return c.Read(bid, size, buf); });
}

QVSHARED_EXPORT int32_t SetSharedBreak(int32_t bid) {
  return Guarded([&](qvshared::Channels& c) { return c.SetBreak(bid); });
}

QVSHARED_EXPORT int32_t ResetSharedBreak(int32_t bid) {
  return Guarded([&](qvshared::Channels& c) { return c.ResetBreak(bid); });
}

QVSHARED_EXPORT int32_t WaitSharedData(int32_t bid) {
  return Guarded([&](qvshared::Channels& c) { return c.Wait(bid, -1); });
}

QVSHARED_EXPORT int32_t WaitSharedDataTimeout(int32_t bid, int32_t msTimeout) {
  return Guarded([&](qvshared::Channels& c) { return c.Wait(bid, msTimeout); });
}

QVSHARED_EXPORT int32_t WriteSharedData(int32_t bid, int32_t size, const void* buf) {
  return Guarded([&](qvshared::Channels& c) { return c.Write(bid, size, buf); });
}

QVSHARED_EXPORT int32_t GetSharedMem(int32_t bid, int32_t size) {
  return Guarded([&](qvshared::Channels& c) { return c.GetMem(bid, size); });
}

QVSHARED_EXPORT int32_t FreeSharedMem(int32_t bid) {
  return Guarded([&](qvshared::Channels& c) { return c.FreeMem(bid); });
}
