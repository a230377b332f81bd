#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "win/named_objects.h"

namespace driver::testing {

// Gives this test process's named objects a prefix of their own, so that the
// shared blocks of parallel tests and of a running instrument never meet.
inline void UseOwnObjectPrefix(const std::string& test) {
  const std::string prefix = "fbtest-" + test + "-" + std::to_string(::getpid()) + "-";
  ::setenv(win::kObjectPrefixVariable, prefix.c_str(), 1);
}

}  // namespace driver::testing
