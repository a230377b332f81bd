#pragma once

#include <memory>
#include <string>

#include "win/export.h"
#include "win/types.h"

namespace win {

namespace detail {
class SharedSegment;
}

// A named mutex shared by every process that opens the name. Owned by one
// thread at a time and recursive within it; when its owner ends without
// releasing it, the next waiter gets it with WAIT_ABANDONED.
class WIN_API NamedMutex {
 public:
  // Creates the mutex (owned by the calling thread when initialOwner is set)
  // or opens the existing one (initialOwner is then ignored). nullptr on
  // failure (LastObjectError says why).
  static std::unique_ptr<NamedMutex> Create(const std::string& name, bool initialOwner = false,
                                            bool* existed = nullptr);

  // Opens an existing mutex; nullptr when there is none.
  static std::unique_ptr<NamedMutex> Open(const std::string& name);

  // Releases every hold the calling thread still has before letting go.
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // WAIT_OBJECT_0 when taken, WAIT_ABANDONED when taken from an owner that
  // ended, WAIT_TIMEOUT, or WAIT_FAILED. INFINITE waits without limit.
  DWORD Wait(DWORD timeoutMs);

  // Gives up one hold; false when the calling thread does not own it.
  bool Release();

 private:
  explicit NamedMutex(std::unique_ptr<detail::SharedSegment> segment);
  std::unique_ptr<detail::SharedSegment> segment_;
};

}  // namespace win
