#pragma once

#include "sorrel/VecCplx32.h"

namespace Sorrel {

// The ACLR self tests' reference record "ACLR.iqt": 65 frames of 1024
// samples, read through the installation-relative path. False, with the
// fault on the error stream, when it cannot be read.
bool ReadACLRRecord(VecCplx32& samples);

}  // namespace Sorrel
