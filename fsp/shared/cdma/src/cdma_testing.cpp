// The test readers of a CDMA conditioning copy (fsp/shared/cdma/testing.h).

#include "fsp/shared/cdma/testing.h"

#include <cstring>

#include "cdma_conditioning_state.h"

namespace fsp::cdma {

int32_t CopySlotResponse(int32_t slot, double* re, double* im) {
  if (slot != 1 && slot != 2) return -1;
  const ConditioningState& st = State();
  const FilterSlot& s = st.slots[slot - 1];
  if (st.grid > 0 && re != nullptr && im != nullptr) {
    std::memcpy(re, s.re, sizeof(double) * st.grid);
    std::memcpy(im, s.im, sizeof(double) * st.grid);
  }
  return s.enabled ? 1 : 0;
}

int64_t ResponseFills() { return State().responseFills; }

}  // namespace fsp::cdma
