#pragma once

#include <memory>
#include <string>

#include "win/mutex.h"

namespace tavik {

// The name of the mutex that a running main program holds.
inline constexpr const char* kProgramMutexName = "Tavik_exe_mutex";

// The hold of the named mutex that lets only one main program run. The
// running program owns the mutex for its whole life; the system gives it up
// when the program ends, also when it dies, so a crashed program never locks
// the next one out.
class SingleInstance {
 public:
  // The hold, or null when another running program holds the mutex. When
  // the mutex cannot be made at all the program runs unguarded (a hold
  // without a mutex) rather than not at all.
  static std::unique_ptr<SingleInstance> Acquire(const std::string& name = kProgramMutexName);

  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

 private:
  explicit SingleInstance(std::unique_ptr<win::NamedMutex> mutex) : mutex_(std::move(mutex)) {}
  std::unique_ptr<win::NamedMutex> mutex_;
};

}  // namespace tavik
