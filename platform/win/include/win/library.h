#pragma once

#include <string>

#include "win/export.h"

namespace win {

// A loaded library; null when loading failed.
using HMODULE = void*;

// Loads a library by path, or by bare name ("qvCmn.so", "qvCmn.dll",
// "QVCMN"): first from this layer's own folder through the library name map,
// then through the system's search.
WIN_API HMODULE LoadLibrary(const std::string& name);

// Loads a library from one folder only, the name found through the library
// name map ("qvDrvC.dll" loads "qvDrvC.so").
WIN_API HMODULE LoadLibraryFromFolder(const std::string& folder, const std::string& name);

// The address of an exported name, or null.
WIN_API void* GetProcAddress(HMODULE module, const std::string& name);

// Unloads a library loaded by one of the functions above; false on failure.
WIN_API bool FreeLibrary(HMODULE module);

// What the last failed call of this thread above went wrong with.
WIN_API std::string LastLibraryError();

}  // namespace win
