#pragma once

// For tests only: seams into a framework copy. The state objects' own
// definitions come with the tests' include path (fsp_framework_testing for
// family B, "family_a_state.h" of a copy built with TESTING for family A);
// the family-A readers exist only in such copies.

#include <cstdint>

namespace fsp {

// Family B: the library's state (conditioning_state.h).
struct FspConditioningState;
FspConditioningState& fspConditioningState();

// Family A: the grid size (256 or 1024, 0 before the first one is set), and
// the correction or filter table (grid-size values each) copied into re/im
// when a grid exists, giving the table's valid flag (0 or 1).
int32_t fspGridSize();
int32_t fspCopyCorrectionTable(double* re, double* im);
int32_t fspCopyFilterTable(double* re, double* im);

}  // namespace fsp
