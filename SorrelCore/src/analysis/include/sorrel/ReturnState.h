#pragma once

namespace Sorrel {

// Outcome of the measurement classes' analysis calls.
enum ReturnState {
  RETURN_STATE_FINISHED = 1000,
  RETURN_STATE_INTERRUPTED = 1001,
  RETURN_STATE_BAD_INPUT = 1002,
  RETURN_STATE_FAILED = 1003,
};

}  // namespace Sorrel
