#pragma once

#include <cstdint>

#include "familyb/shared_block.h"

namespace driver::familyb {

// The shared blocks of the units whose records live in shared memory beside
// the run state: each unit opens its block(s) when it is created, and the
// creating process initialises what the unit's record needs.

// Frame data: the data source and current frame in Data66State.
class TData66 {
 public:
  TData66() : state_("Data66State", 24) {}
  bool CreatedState() const { return state_.Created(); }

 private:
  SharedBlock state_;
};

}  // namespace driver::familyb
