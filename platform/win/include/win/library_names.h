#pragma once

#include <string>

#include "win/export.h"

namespace win {

// The file name a library name stands for on this system: the name without
// its folder and without a ".dll" or ".so" ending (any case), then ".so".
// "qvDrvC.dll" gives "qvDrvC.so".
WIN_API std::string LibraryFileName(const std::string& name);

// The file in the folder that a library name finds: "qvDrvC.dll", "QVDRVC"
// and "qvDrvC" all find "qvDrvC.so" (an exact-case match wins). "" when the
// folder holds no such file.
WIN_API std::string FindLibraryFile(const std::string& folder, const std::string& name);

}  // namespace win
