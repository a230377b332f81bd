#include "gpiblibrary.h"

#include <type_traits>

#include "win/library.h"

namespace gpib {

namespace {

// Set by a call whose function could not be bound, until the thread's next
// call: the error code then reads EDVR and the status ERR.
thread_local bool unbound = false;

}  // namespace

GpibLibrary::GpibLibrary(std::string name) : name_(std::move(name)) {}

GpibLibrary::~GpibLibrary() {
  if (module_) win::FreeLibrary(module_);
}

void* GpibLibrary::Bind(const char* name, std::atomic<void*>& slot) {
  if (void* fn = slot.load()) return fn;
  std::lock_guard<std::mutex> hold(loadLock_);
  if (!loadTried_) {
    loadTried_ = true;
    module_ = win::LoadLibrary(name_);
  }
  if (!module_) return nullptr;
  void* fn = win::GetProcAddress(module_, name);
  slot.store(fn);
  return fn;
}

template <class Fn, class... Args>
int GpibLibrary::Call(const char* name, std::atomic<void*>& slot, Args... args) {
  void* fn = Bind(name, slot);
  unbound = fn == nullptr;
  // ibfind answers a descriptor, -1 when it fails; the others their status.
  if (unbound) return std::is_same_v<Fn, GpibFind> ? -1 : ERR;
  return reinterpret_cast<Fn>(fn)(args...);
}

int32_t GpibLibrary::ThreadValue(const char* name, std::atomic<void*>& slot, int32_t missing) {
  void* fn = Bind(name, slot);
  if (!fn) return missing;
  return reinterpret_cast<GpibThreadValue>(fn)();
}

int GpibLibrary::ibfind(const char* name) { return Call<GpibFind>("ibfind", find_, name); }
int GpibLibrary::ibconfig(int ud, int option, int value) {
  return Call<GpibConfig>("ibconfig", config_, ud, option, value);
}
int GpibLibrary::ibpad(int ud, int value) { return Call<GpibSet>("ibpad", pad_, ud, value); }
int GpibLibrary::ibsad(int ud, int value) { return Call<GpibSet>("ibsad", sad_, ud, value); }
int GpibLibrary::ibtmo(int ud, int value) { return Call<GpibSet>("ibtmo", tmo_, ud, value); }
int GpibLibrary::ibeot(int ud, int value) { return Call<GpibSet>("ibeot", eot_, ud, value); }
int GpibLibrary::ibeos(int ud, int value) { return Call<GpibSet>("ibeos", eos_, ud, value); }
int GpibLibrary::ibrsv(int ud, int value) { return Call<GpibSet>("ibrsv", rsv_, ud, value); }
int GpibLibrary::ibwait(int ud, int mask) { return Call<GpibWait>("ibwait", wait_, ud, mask); }
int GpibLibrary::ibrd(int ud, void* buffer, int32_t count) { return Call<GpibRead>("ibrd", rd_, ud, buffer, count); }
int GpibLibrary::ibwrt(int ud, const void* buffer, int32_t count) {
  return Call<GpibWrite>("ibwrt", wrt_, ud, buffer, count);
}

int32_t GpibLibrary::ThreadIbsta() { return unbound ? ERR : ThreadValue("ThreadIbsta", ibsta_, ERR); }
int32_t GpibLibrary::ThreadIberr() { return unbound ? EDVR : ThreadValue("ThreadIberr", iberr_, EDVR); }
int32_t GpibLibrary::ThreadIbcntl() { return unbound ? 0 : ThreadValue("ThreadIbcntl", ibcntl_, 0); }

}  // namespace gpib
