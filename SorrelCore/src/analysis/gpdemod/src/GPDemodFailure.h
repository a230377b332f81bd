#pragma once

#include "sorrel/SorrelException.h"

namespace Sorrel::GPDemodFailure {

// Throws the code with its message from the demodulator front at line.
[[noreturn]] inline void Throw(SorrelErrorCodeTag code, int line) {
  throw SorrelException{code, SorrelErrorMessage(code), "SorrelCore/src/analysis/gpdemod/GPDemodInterface", line};
}

}  // namespace Sorrel::GPDemodFailure
