#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "win/mutex.h"

namespace driver::familyb {

// The named mutex that every process holds while it loads or unloads a
// family-B driver, so that no process attaches to the shared blocks while
// their creator is still initialising them, or while the last holder frees
// them. Taken for the lifetime of the object, waiting at most kLimitMs.
class LoadLock {
 public:
  static constexpr const char* kName = "Tavik_Tavik_DriverLoad";
  static constexpr uint32_t kLimitMs = 10000;

  LoadLock();
  ~LoadLock();
  LoadLock(const LoadLock&) = delete;
  LoadLock& operator=(const LoadLock&) = delete;

  bool Held() const { return held_; }

 private:
  std::unique_ptr<win::NamedMutex> mutex_;
  bool held_ = false;
};

// Runs body while holding the load lock (also taken around the card-window
// fetches of every process); false, without running it, when the lock was
// not free within kLimitMs.
bool WithLoadLock(const std::function<void()>& body);

}  // namespace driver::familyb
