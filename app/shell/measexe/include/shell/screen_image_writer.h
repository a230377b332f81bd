#pragma once

// The write call SaveScreenImage's bitmap writer uses; tests put in a
// failing one to stand for a write-protected or full medium.

#include "shell/bitmap_file.h"

namespace tavik {

// Null: the system's write.
void SetScreenImageWriteCall(bitmap::WriteCall write);

}  // namespace tavik
