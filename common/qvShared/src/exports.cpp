// The eight exported functions of the channel library. Each one brackets its
// work with the floating-point guard and lets no exception out.

#include <cstdint>

#include "channels.h"
#include "qvshared/qvshared_interface.h"
#include "tavik/c_export.h"

namespace {

// Set up at load, released at unload, both inside the guard.
struct LoadedLibrary {
  LoadedLibrary() {
    tavik::Guarded([&] { channels = std::make_unique<qvshared::Channels>(); });
  }
  ~LoadedLibrary() {
    tavik::Guarded([&] { channels.reset(); });
  }
  std::unique_ptr<qvshared::Channels> channels;
};

LoadedLibrary library;

// Runs one export's work on the channels; kFailed without them (their set-up
// failed at load) or when the work throws.
template <typename Call>
int32_t WithChannels(Call call) {
  return tavik::Guarded(qvshared::kFailed, [&] {
    return library.channels ? call(*library.channels) : qvshared::kFailed;
  });
}

}  // namespace

TAVIK_C_EXPORT int32_t ReadSharedData(int32_t bid, int32_t size, void* buf) {
  return WithChannels([&](qvshared::Channels& c) { return c.Read(bid, size, buf); });
}

TAVIK_C_EXPORT int32_t SetSharedBreak(int32_t bid) {
  return WithChannels([&](qvshared::Channels& c) { return c.SetBreak(bid); });
}

TAVIK_C_EXPORT int32_t ResetSharedBreak(int32_t bid) {
  return WithChannels([&](qvshared::Channels& c) { return c.ResetBreak(bid); });
}

TAVIK_C_EXPORT int32_t WaitSharedData(int32_t bid) {
  return WithChannels([&](qvshared::Channels& c) { return c.Wait(bid, -1); });
}

TAVIK_C_EXPORT int32_t WaitSharedDataTimeout(int32_t bid, int32_t msTimeout) {
  return WithChannels([&](qvshared::Channels& c) { return c.Wait(bid, msTimeout); });
}

TAVIK_C_EXPORT int32_t WriteSharedData(int32_t bid, int32_t size, const void* buf) {
  return WithChannels([&](qvshared::Channels& c) { return c.Write(bid, size, buf); });
}

TAVIK_C_EXPORT int32_t GetSharedMem(int32_t bid, int32_t size) {
  return WithChannels([&](qvshared::Channels& c) { return c.GetMem(bid, size); });
}

TAVIK_C_EXPORT int32_t FreeSharedMem(int32_t bid) {
  return WithChannels([&](qvshared::Channels& c) { return c.FreeMem(bid); });
}

TAVIK_CHECK_C_EXPORTS(QVSHARED_INTERFACE)
