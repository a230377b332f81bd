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

// A fixture's first base: sets the prefix before any member opens a block,
// which a prefix set in the constructor body or SetUp() would come after.
struct OwnObjectPrefix {
  explicit OwnObjectPrefix(const std::string& test) { UseOwnObjectPrefix(test); }
};

}  // namespace driver::testing
