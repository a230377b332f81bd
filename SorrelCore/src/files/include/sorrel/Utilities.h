#pragma once

#include "sorrel/SorrelApi.h"

namespace Sorrel {

class SORREL_API Utilities {
 public:
  // The drive path of a data file named relative to the library's
  // installation: the folder above the program's folder, one folder further
  // up for every leading "..\" or "../", then the path with "\" separators.
  // A path with a drive ("C:...") or a leading "\" comes back as it is. The
  // result is new text that the caller frees with delete[].
  // Throws 8005 when the program is not on a drive, the path climbs above the
  // drive root or the result is longer than 259 characters.
  static char* GetAbsolutePath(const char* path);
};

}  // namespace Sorrel
