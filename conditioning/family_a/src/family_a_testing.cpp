// The test seam's readers of a family-A copy (conditioning/testing.h), compiled only
// into the copies tests build (fsp_add_family_a ... TESTING).

#include <cstring>

#include "family_a_state.h"
#include "conditioning/testing.h"

namespace fsp {
namespace {

int32_t CopyTable(const double* fromRe, const double* fromIm, int32_t valid, double* re, double* im) {
  const FspAState& state = fspAState();
  if (state.gridSize > 0 && re != nullptr && im != nullptr) {
    std::memcpy(re, fromRe, sizeof(double) * state.gridSize);
    std::memcpy(im, fromIm, sizeof(double) * state.gridSize);
  }
  return valid;
}

}  // namespace

int32_t fspGridSize() { return fspAState().gridSize; }

int32_t fspCopyCorrectionTable(double* re, double* im) {
  const FspAState& state = fspAState();
  return CopyTable(state.correctionRe, state.correctionIm, state.correctionValid, re, im);
}

int32_t fspCopyFilterTable(double* re, double* im) {
  const FspAState& state = fspAState();
  return CopyTable(state.filterRe, state.filterIm, state.filterValid, re, im);
}

}  // namespace fsp
