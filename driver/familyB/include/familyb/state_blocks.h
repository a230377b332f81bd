#pragma once

#include <array>
#include <cstdint>

#include "familyb/shared_block.h"

namespace driver::familyb {

// The shared blocks of the units whose records live in shared memory beside
// the run state: each unit opens its block(s) when it is created, and the
// creating process initialises what the unit's record needs.

// Acquisition memory: MemControlState, which holds nothing in use.
class TMemControl {
 public:
  TMemControl() : state_("MemControlState", 4) {}

 private:
  SharedBlock state_;
};

// The block start's two millisecond marks in StartState.
struct StartRecord {
  uint32_t StartTime;
  uint32_t PretriggerEnd;
};
static_assert(sizeof(StartRecord) == 8);

// Block start: the creator sets both marks to the time of creation.
class TStart {
 public:
  explicit TStart(uint32_t nowMs) : state_("StartState") {
    if (state_.Created()) *state_ = {nowMs, nowMs};
  }
  const StartRecord& Record() const { return *state_; }

 private:
  SharedRecord<StartRecord> state_;
};

// Frame data: the data source and current frame in Data66State.
class TData66 {
 public:
  TData66() : state_("Data66State", 24) {}
  bool CreatedState() const { return state_.Created(); }

 private:
  SharedBlock state_;
};

}  // namespace driver::familyb
